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

bool isContinuation(uchar c) { return (c & 0xC0) == 0x80; }

// The offset of the first byte that starts no well-formed UTF-8 sequence (an
// overlong form, a surrogate, a value past U+10FFFF, a cut or stray sequence);
// -1 when every byte is UTF-8.
qsizetype firstInvalidUtf8(QByteArrayView bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        uchar low = 0x80, high = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else return i;
        if (i + more >= n || b[i + 1] < low || b[i + 1] > high) return i;
        for (int k = 2; k <= more; ++k)
            if (!isContinuation(b[i + k])) return i;
        i += more + 1;
    }
    return -1;
}

// The refusal of a byte that is no UTF-8, at its line (CR, LF and CR LF each
// end one, as an editor counts them) and column (characters before it on its
// line, plus one).
Failure notUtf8(QByteArrayView bytes, qsizetype at)
{
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < at; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    int column = 1;
    for (qsizetype i = lineStart; i < at; ++i)
        if (!isContinuation(uchar(bytes[i]))) ++column;
    return {QStringLiteral("The file holds a byte that is not UTF-8 text"), line, column};
}
} // namespace

QString Failure::text() const
{
    if (line <= 0 || kind != Kind::Damaged) return what;
    if (column <= 0) return QStringLiteral("%1 (line %2)").arg(what).arg(line);
    return QStringLiteral("%1 (line %2, column %3)").arg(what).arg(line).arg(column);
}

QStringView lineEnd()
{
    return u"\n";
}

Failure emptyFile()
{
    return {QStringLiteral("The file is empty"), 0, 0, Failure::Kind::Empty};
}

Failure foreignFile()
{
    return {QStringLiteral("The file is not an export of Halvorn"), 0, 0, Failure::Kind::Foreign};
}

// ---- CSV -----------------------------------------------------------------------------

bool csvLines(const QByteArray &bytes, Lines &out, Failure &failure)
{
    out.clear();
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
    const qsizetype bad = firstInvalidUtf8(bytes);
    if (bad < 0) return true;
    failure = notUtf8(bytes, bad);
    return false;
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

bool hasProgramBlock(const Lines &lines)
{
    static const QLatin1StringView starts[] = {
        QLatin1StringView("table,main"), QLatin1StringView("table,kvJL"), QLatin1StringView("table,clas"),
        QLatin1StringView("table,logn"), QLatin1StringView("table,gnrl"), QLatin1StringView("table,medi"),
        QLatin1StringView("table,refr")};
    for (const Line &line : lines)
        for (QLatin1StringView start : starts)
            if (isLine(line.text, start)) return true;
    return false;
}

bool blocksClosed(const Lines &lines, Failure &failure)
{
    int open = -1; // the last start line not yet closed
    for (int i = 0; i < lines.size(); ++i) {
        if (isLine(lines[i].text, QLatin1StringView("table,end"))) open = -1;
        else if (isStartLine(lines[i].text)) open = i;
    }
    if (open < 0) return true;
    failure = {QStringLiteral("The block \"%1\" has no closing line \"table,end\"").arg(lines[open].text.left(40)),
               lines[open].number};
    return false;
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

QStringView XmlStart::attribute(QLatin1StringView key) const
{
    for (const QXmlStreamAttribute &a : *attributes)
        if (a.qualifiedName() == key) return a.value();
    return {};
}

bool xmlStream(const QByteArray &bytes, XmlHandler &handler, Failure &failure)
{
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    // The open elements, the root first; a closed element's room is kept for
    // the next one at its depth.
    struct Open {
        QString text;
        bool wanted = false;
        bool hasChildren = false;
    };
    Open open[kMaxDepth];
    int depth = 0;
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
            if (depth >= kMaxDepth) return fail(QStringLiteral("The elements nest too deeply"));
            if (depth == 0) {
                if (haveRoot) return fail(QStringLiteral("The document has more than one root element"));
                haveRoot = true;
            } else if (Open &parent = open[depth - 1]; !parent.hasChildren) {
                // White space before an element's first child is layout.
                parent.hasChildren = true;
                if (allBlank(parent.text)) parent.text.truncate(0);
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            const XmlStart element{depth + 1, xml.name(), &attributes, int(xml.lineNumber()), int(xml.columnNumber())};
            Open &now = open[depth++];
            now.text.truncate(0);
            now.hasChildren = false;
            now.wanted = handler.start(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth > 0) {
                Open &now = open[--depth];
                if (now.hasChildren && allBlank(now.text)) now.text.truncate(0);
                handler.end(depth + 1, now.text);
            }
            break;
        case QXmlStreamReader::Characters:
            // White space between child elements is layout; the text of an
            // element without children is kept whole, blanks only included.
            if (depth > 0) {
                Open &now = open[depth - 1];
                if (now.wanted && (!now.hasChildren || xml.isCDATA() || !allBlank(xml.text()))) now.text += xml.text();
            }
            break;
        default: // comments, processing instructions, the declaration: no nodes
            break;
        }
    }
    if (xml.hasError()) {
        // The reader tells a byte that is no UTF-8 at a place of its own; the
        // byte's own place is the one worth telling.
        const bool utf16 = bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE");
        const QStringView declared = xml.documentEncoding();
        if (!utf16 && (declared.isEmpty() || declared.compare(u"UTF-8", Qt::CaseInsensitive) == 0)) {
            const qsizetype bad = firstInvalidUtf8(bytes);
            if (bad >= 0) {
                failure = notUtf8(bytes, bad);
                return false;
            }
        }
        QString why = xml.errorString();
        while (why.endsWith(QLatin1Char('.'))) why.chop(1);
        return fail(QStringLiteral("The file is not well-formed XML (%1)").arg(why));
    }
    if (!haveRoot) return fail(QStringLiteral("The document has no element"));
    return true;
}

namespace {
// The tree of the whole document, built from the stream.
class TreeBuilder : public XmlHandler {
public:
    explicit TreeBuilder(Node &root) : m_root(root) {}
    bool start(const XmlStart &element) override
    {
        Node *node = &m_root;
        if (!m_open.isEmpty()) {
            m_open.last()->children.append(Node());
            node = &m_open.last()->children.last();
        }
        node->name = element.name.toString();
        node->line = element.line;
        node->column = element.column;
        node->attributes.reserve(element.attributes->size());
        for (const QXmlStreamAttribute &a : *element.attributes)
            node->attributes.append({a.qualifiedName().toString(), a.value().toString()});
        m_open.append(node);
        return true;
    }
    void end(int, QString &text) override
    {
        Node *node = m_open.takeLast();
        if (!text.isEmpty()) node->text = std::move(text);
    }

private:
    Node &m_root;
    QList<Node *> m_open;
};
} // namespace

bool xmlDocument(const QByteArray &bytes, Node &root, Failure &failure)
{
    root = Node();
    TreeBuilder builder(root);
    return xmlStream(bytes, builder, failure);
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
