#include "mImportFile.h"

#include <QDate>
#include <QXmlStreamReader>

namespace mImportFile {

namespace {
constexpr int kMaxDepth = 32; // the program's files nest four elements deep

// XML's own white space: blank, tab, line feed, carriage return (not every
// character Unicode calls a space: a no-break space is text).
bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool allBlank(QStringView text)
{
    for (QChar c : text)
        if (!isXmlSpace(c)) return false;
    return true;
}
} // namespace

QString Failure::text() const
{
    if (line <= 0) return what;
    if (column <= 0) return QStringLiteral("%1 (line %2)").arg(what).arg(line);
    return QStringLiteral("%1 (line %2, column %3)").arg(what).arg(line).arg(column);
}

QStringView lineEnd()
{
    return u"\n";
}

QString trimBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isXmlSpace(text[from])) ++from;
    while (to > from && isXmlSpace(text[to - 1])) --to;
    return from == 0 && to == text.size() ? text : text.mid(from, to - from);
}

// ---- CSV -----------------------------------------------------------------------------

Lines csvLines(const QByteArray &bytes)
{
    Lines out;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF")) i = 3;
    int number = 1;
    while (i < n) {
        qsizetype j = i;
        while (j < n && bytes[j] != '\r' && bytes[j] != '\n') ++j;
        if (j > i) out.append({QString::fromUtf8(bytes.constData() + i, j - i), number});
        if (j < n && bytes[j] == '\r' && j + 1 < n && bytes[j + 1] == '\n') ++j;
        i = j + 1;
        ++number;
    }
    return out;
}

QStringList fields(const QString &line)
{
    return line.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

void fields(QStringView line, QList<QStringView> &out)
{
    out.clear();
    qsizetype from = 0;
    for (qsizetype comma = line.indexOf(u','); comma >= 0; comma = line.indexOf(u',', from)) {
        out.append(line.mid(from, comma - from));
        from = comma + 1;
    }
    out.append(line.mid(from));
}

bool isLine(const QString &line, QLatin1StringView text)
{
    return line.compare(text, Qt::CaseInsensitive) == 0;
}

int column(const QStringList &columns, QLatin1StringView name, bool last)
{
    int found = -1;
    for (int k = 0; k < columns.size(); ++k) {
        if (columns[k].compare(name, Qt::CaseInsensitive) != 0) continue;
        found = k;
        if (!last) break;
    }
    return found;
}

static bool isStartLine(const QString &line)
{
    return line.startsWith(QLatin1String("table,"), Qt::CaseInsensitive);
}

bool tableBlock(const Lines &lines, QLatin1StringView name, int from, BlockEnd end, Block &block,
                Failure &failure)
{
    block = Block();
    const QString start = QLatin1String("table,") + name;
    int i = qMax(0, from);
    while (i < lines.size() && lines[i].text.compare(start, Qt::CaseInsensitive) != 0) ++i;
    if (i >= lines.size()) return true;
    block.found = true;
    block.start = i;
    const int startLine = lines[i].number;
    if (i + 1 >= lines.size() || isStartLine(lines[i + 1].text)) {
        failure = {QStringLiteral("The block \"%1\" has no column line").arg(start), startLine};
        return false;
    }
    block.columns = fields(lines[i + 1].text);
    const qsizetype count = block.columns.size();
    int k = i + 2;
    for (; k < lines.size(); ++k) {
        const QString &text = lines[k].text;
        if (isLine(text, QLatin1StringView("table,end"))) break;
        if (end == BlockEnd::OneRow && !block.rows.isEmpty()) break;
        if (isStartLine(text)) {
            if (end == BlockEnd::OneRow) break;
            failure = {QStringLiteral("The block \"%1\" has no closing line \"table,end\"").arg(start),
                       lines[k].number};
            return false;
        }
        const qsizetype have = text.count(QLatin1Char(',')) + 1;
        if (have != count) {
            failure = {QStringLiteral("A line has %1 fields where its column line has %2").arg(have).arg(count),
                       lines[k].number};
            return false;
        }
        block.rows.append(k);
    }
    if (end == BlockEnd::Closed && k >= lines.size()) {
        failure = {QStringLiteral("The block \"%1\" has no closing line \"table,end\"").arg(start), startLine};
        return false;
    }
    if (end == BlockEnd::OneRow && block.rows.isEmpty()) {
        failure = {QStringLiteral("The block \"%1\" has no value line").arg(start), startLine};
        return false;
    }
    block.next = k;
    return true;
}

// ---- XML ----------------------------------------------------------------------------

QString Node::attribute(QLatin1StringView key) const
{
    for (const auto &a : attributes)
        if (a.first == key) return a.second;
    return {};
}

bool Node::hasAttribute(QLatin1StringView key) const
{
    for (const auto &a : attributes)
        if (a.first == key) return true;
    return false;
}

bool xmlDocument(const QByteArray &bytes, Node &root, Failure &failure)
{
    root = Node();
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    QList<Node *> open;
    bool haveRoot = false;
    auto fail = [&](const QString &what) {
        failure = {what, int(xml.lineNumber()), int(xml.columnNumber())};
        return false;
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return fail(QStringLiteral("The document has a document type declaration, which is not accepted"));
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("The document names an undeclared entity"));
        case QXmlStreamReader::StartElement: {
            if (open.size() >= kMaxDepth) return fail(QStringLiteral("The elements nest too deeply"));
            Node *node;
            if (open.isEmpty()) {
                if (haveRoot) return fail(QStringLiteral("The document has more than one root element"));
                haveRoot = true;
                node = &root;
            } else {
                // White space before an element's first child is layout.
                if (open.last()->children.isEmpty() && allBlank(open.last()->text)) open.last()->text.clear();
                open.last()->children.append(Node());
                node = &open.last()->children.last();
            }
            node->name = xml.name().toString();
            node->line = int(xml.lineNumber());
            node->column = int(xml.columnNumber());
            const QXmlStreamAttributes attrs = xml.attributes();
            node->attributes.reserve(attrs.size());
            for (const QXmlStreamAttribute &a : attrs)
                node->attributes.append({a.qualifiedName().toString(), a.value().toString()});
            open.append(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.isEmpty()) {
                Node *node = open.takeLast();
                if (!node->children.isEmpty() && allBlank(node->text)) node->text.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            // White space between child elements is layout; the text of an
            // element without children is kept whole, blanks only included.
            if (!open.isEmpty() && (open.last()->children.isEmpty() || xml.isCDATA() || !allBlank(xml.text())))
                open.last()->text += xml.text();
            break;
        default: // comments, processing instructions, the declaration: no nodes
            break;
        }
    }
    if (xml.hasError()) {
        QString why = xml.errorString();
        while (why.endsWith(QLatin1Char('.'))) why.chop(1);
        return fail(QStringLiteral("The file is not well-formed XML (%1)").arg(why));
    }
    if (!haveRoot) return fail(QStringLiteral("The document has no element"));
    return true;
}

const Node *section(const Node &root, QStringView path)
{
    const QList<QStringView> names = path.split(u'/', Qt::SkipEmptyParts);
    if (names.isEmpty() || root.name != names.first()) return nullptr;
    const Node *at = &root;
    for (qsizetype k = 1; k < names.size(); ++k) {
        const Node *match = nullptr;
        for (const Node &child : at->children) {
            if (child.name != names[k]) continue;
            if (match) return nullptr;
            match = &child;
        }
        if (!match) return nullptr;
        at = match;
    }
    return at;
}

// ---- strict values -------------------------------------------------------------------

bool readKey(QStringView text, qint32 &value)
{
    qsizetype i = 0;
    if (text.startsWith(u'-')) i = 1;
    if (i >= text.size() || text.size() - i > 10) return false;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9') return false;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
    value = qint32(v);
    return true;
}

bool readBool(QStringView text, bool &value)
{
    if (text.compare(u"true", Qt::CaseInsensitive) == 0) value = true;
    else if (text.compare(u"false", Qt::CaseInsensitive) == 0) value = false;
    else return false;
    return true;
}

bool readDate(QStringView text, QString &iso)
{
    // yyyy-mm-dd with exactly those digits
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return false;
    for (int k : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[k] < u'0' || text[k] > u'9') return false;
    const QDate d(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    if (!d.isValid()) return false;
    iso = text.toString();
    return true;
}

bool readOptionalDate(QStringView text, QString &iso)
{
    if (text.isEmpty() || text == u"----") {
        iso.clear();
        return true;
    }
    return readDate(text, iso);
}

bool readNumber(QStringView text, double &value)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    bool digits = false, point = false;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text[k] >= u'0' && text[k] <= u'9') digits = true;
        else if (text[k] == u'.' && !point) point = true;
        else return false;
    }
    if (!digits) return false;
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

} // namespace mImportFile
