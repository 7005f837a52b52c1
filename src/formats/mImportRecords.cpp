#include "mImportRecords.h"

#include "formats/mExportText.h"

#include <new>

using namespace mImportFile;

namespace mImportRecords {

namespace {

constexpr int kCSV = 1;
constexpr int kXML = 4;

// A text value with its escapes undone; never null, so that an empty text is
// stored as an empty text, not as no value.
QString text(QStringView value)
{
    QString out = mExportText::unescape(value, lineEnd());
    if (out.isNull()) out = QStringLiteral("");
    return out;
}

// The column of the character at `at` of a line: the characters before it, plus one.
int columnAt(QStringView line, qsizetype at)
{
    int column = 1;
    for (qsizetype k = 0; k < at; ++k)
        if (!line[k].isLowSurrogate()) ++column;
    return column;
}

QString failText(QLatin1StringView what, QLatin1StringView column, const QString &value)
{
    return QStringLiteral("The %1 \"%2\" is not %3").arg(QString(column), value, QString(what));
}

// One checked value into a typed field; false with failure set.
struct Checker {
    Failure &failure;
    int line = 0;
    int col = 0;
    bool fail(QLatin1StringView what, QLatin1StringView name, QStringView value)
    {
        failure = {failText(what, name, value.left(40).toString()), line, col};
        return false;
    }
    bool key(QLatin1StringView name, QStringView v, qint32 &out)
    {
        return readKey(v, out) || fail(QLatin1StringView("a whole number"), name, v);
    }
    bool flag(QLatin1StringView name, QStringView v, bool &out)
    {
        return readBool(v, out) || fail(QLatin1StringView("\"true\" or \"false\""), name, v);
    }
    bool optionalDate(QLatin1StringView name, QStringView v, QString &out)
    {
        return readOptionalDate(v, out) || fail(QLatin1StringView("a date that exists"), name, v);
    }
    // A text value as it is stored (its escapes undone), refused when it holds
    // the escape of a NUL, which no stored text keeps: at the escape's own
    // column when the value is a field of the CSV line `csvLine`.
    bool text(QLatin1StringView name, QStringView v, QString &out)
    {
        out = mImportRecords::text(v);
        // Only a text that came out holding a NUL is looked at again for the escape that made it.
        const qsizetype at = out.contains(QChar(0)) ? mExportText::escapedNulAt(v) : -1;
        if (at >= 0) {
            int column = col;
            if (!csvLine.isEmpty() && v.data() >= csvLine.data() && v.data() <= csvLine.data() + csvLine.size())
                column = columnAt(csvLine, v.data() - csvLine.data() + at);
            failure = {QStringLiteral("The %1 holds \"\\x00\", a NUL character, which no stored text can keep")
                           .arg(QString(name)),
                       line, column};
            return false;
        }
        return true;
    }
    QStringView csvLine = {};
};

// Column indices of a block, all required.
bool columnsOf(const Lines &lines, const Block &block, std::initializer_list<QLatin1StringView> names, QList<int> &at,
               Failure &failure)
{
    at.clear();
    for (QLatin1StringView name : names) {
        const int k = column(block.columns, name);
        if (k < 0) {
            failure = {QStringLiteral("The column line has no column \"%1\"").arg(QString(name)),
                       lines[block.start + 1].number};
            return false;
        }
        at.append(k);
    }
    return true;
}

// The lines of a CSV file of the program: refused whole when it is empty or
// holds no block of the program's tables, and as damaged at the first byte
// that is no UTF-8. (Once its records are read, a block left without its
// closing line refuses it too: a record cut short is told at its own line.)
bool loadCsv(const QByteArray &bytes, Lines &lines, Failure &failure)
{
    if (bytes.isEmpty()) {
        failure = emptyFile();
        return false;
    }
    Failure notText;
    const bool text = csvLines(bytes, lines, notText);
    if (!hasProgramBlock(lines)) {
        failure = foreignFile();
        return false;
    }
    if (!text) failure = notText;
    return text;
}

// Whether XML bytes may be a file of the program: refused whole when they
// are empty or do not begin with markup.
bool xmlStart(const QByteArray &bytes, Failure &failure)
{
    if (bytes.isEmpty()) {
        failure = emptyFile();
        return false;
    }
    const bool utf16 = bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE");
    if (!utf16) {
        qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
        if (i >= bytes.size() || bytes[i] != '<') {
            failure = foreignFile();
            return false;
        }
    }
    return true;
}

bool isProgramRoot(QStringView name) { return name == QLatin1String("Halvorn"); }

// The document of an XML file of the program: refused whole when it is empty,
// does not begin with markup or its root element is not the program's.
bool loadXml(const QByteArray &bytes, Node &root, Failure &failure)
{
    if (!xmlStart(bytes, failure) || !xmlDocument(bytes, root, failure)) return false;
    if (!isProgramRoot(root.name)) {
        failure = foreignFile();
        return false;
    }
    return true;
}

// The records of sections of an XML file of the program, read as the file
// streams by, with the answers a walk over the whole document would give: the
// file is refused whole when it is empty, does not begin with markup or its
// root is not the program's; a section is a child of the root whose name
// stands there once (what was read from a name that comes again is dropped);
// each child of a section is a record, whose children are its fields. A
// refusal stops the reading of its section; a file that is no well-formed XML
// is refused as such, else the first section (in the order given) that
// refused a record is told.
class SectionWalk : public XmlHandler {
public:
    bool read(const QByteArray &bytes, Failure &failure)
    {
        if (!xmlStart(bytes, failure) || !xmlStream(bytes, *this, failure)) return false;
        if (!m_programRoot) {
            failure = foreignFile();
            return false;
        }
        for (const Section &sec : m_sections)
            if (sec.count == 1 && sec.failure.isSet()) {
                failure = sec.failure;
                return false;
            }
        return true;
    }

protected:
    explicit SectionWalk(std::initializer_list<QLatin1StringView> names)
    {
        for (QLatin1StringView name : names) {
            Section sec;
            sec.name = name;
            m_sections.append(sec);
        }
    }
    // A record of section `k` starts (its owner read); false when refused.
    // `wantText`: whether recordEnd needs the record's text.
    virtual bool record(int k, const XmlStart &element, qint32 owner, Checker &check, bool &wantText) = 0;
    // A field of the record starts; true when fieldEnd needs its text.
    virtual bool field(int, const XmlStart &) { return false; }
    // The field ends (checked at its own place); false when refused.
    virtual bool fieldEnd(int, QString &, Checker &) { return true; }
    // The record ends (checked at its own place); false when refused.
    virtual bool recordEnd(int k, QString &text, Checker &check) = 0;
    // Section `k` stands twice: it is none.
    virtual void drop(int k) = 0;

    void restart() override
    {
        for (int k = 0; k < m_sections.size(); ++k) {
            drop(k);
            Section fresh;
            fresh.name = m_sections[k].name;
            m_sections[k] = fresh;
        }
        m_programRoot = m_inRecord = m_inField = false;
        m_open = -1;
    }

    bool start(const XmlStart &e) override
    {
        switch (e.depth) {
        case 1: m_programRoot = isProgramRoot(e.name); return false;
        case 2: return openSection(e);
        case 3: {
            m_inRecord = false;
            if (m_open < 0) return false;
            Section &sec = m_sections[m_open];
            if (sec.failure.isSet()) return false;
            Checker check{sec.failure, sec.line, sec.column};
            if (!sec.ownerRead && !check.key(QLatin1StringView("ownr"), sec.ownr, sec.owner)) return false;
            sec.ownerRead = true;
            check.line = m_recordLine = e.line;
            check.col = m_recordColumn = e.column;
            bool wantText = false;
            m_inRecord = record(m_open, e, sec.owner, check, wantText);
            return m_inRecord && wantText;
        }
        case 4:
            m_inField = m_inRecord && !m_sections[m_open].failure.isSet();
            if (!m_inField) return false;
            m_fieldLine = e.line;
            m_fieldColumn = e.column;
            return field(m_open, e);
        default: return false;
        }
    }

    void end(int depth, QString &text) override
    {
        if (depth == 2) m_open = -1;
        if ((depth != 3 && depth != 4) || !m_inRecord) return;
        Section &sec = m_sections[m_open];
        if (sec.failure.isSet()) return;
        if (depth == 3) {
            Checker check{sec.failure, m_recordLine, m_recordColumn};
            m_inRecord = false;
            recordEnd(m_open, text, check);
        } else if (m_inField) {
            Checker check{sec.failure, m_fieldLine, m_fieldColumn};
            m_inField = false;
            fieldEnd(m_open, text, check);
        }
    }

private:
    struct Section {
        QLatin1StringView name;
        int count = 0; // times it stands as a child of the root
        Failure failure;
        int line = 0, column = 0;
        QString ownr; // its owner attribute, read at its first record
        bool ownerRead = false;
        qint32 owner = 0;
    };

    bool openSection(const XmlStart &e)
    {
        m_open = -1;
        if (!m_programRoot) return false;
        for (int k = 0; k < m_sections.size(); ++k) {
            Section &sec = m_sections[k];
            if (e.name != sec.name) continue;
            if (++sec.count == 1) {
                sec.line = e.line;
                sec.column = e.column;
                sec.ownr = e.attribute(QLatin1StringView("ownr")).toString();
                m_open = k;
            } else if (sec.count == 2) {
                sec.failure = Failure();
                drop(k);
            }
        }
        return false;
    }

    QList<Section> m_sections;
    bool m_programRoot = false;
    int m_open = -1; // the section being read
    bool m_inRecord = false, m_inField = false;
    int m_recordLine = 0, m_recordColumn = 0, m_fieldLine = 0, m_fieldColumn = 0;
};

// The text of a note as the export writes it, on a line of its own between
// its element's tags: the line end and indentation before it and the line end
// and indentation after it are layout. The note's own line ends are written
// escaped, so any line end in the element is layout; blanks and tabs that are
// the note's own stay. A text without a line end is taken whole.
QString noteText(QStringView text)
{
    constexpr int kIndent = 3; // tabs before a note's text
    auto isEnd = [](QChar c) { return c == u'\r' || c == u'\n'; };
    auto blank = [](QStringView t) {
        for (QChar c : t)
            if (c != u' ' && c != u'\t') return false;
        return true;
    };
    qsizetype last = text.size() - 1;
    while (last >= 0 && !isEnd(text[last])) --last;
    if (last < 0) return text.toString();
    if (blank(text.mid(last + 1))) {
        if (last > 0 && text[last] == u'\n' && text[last - 1] == u'\r') --last;
        text = text.left(last);
    }
    qsizetype first = 0;
    while (first < text.size() && !isEnd(text[first])) ++first;
    if (first < text.size() && blank(text.left(first))) {
        qsizetype from = first + 1;
        if (text[first] == u'\r' && from < text.size() && text[from] == u'\n') ++from;
        for (int k = 0; k < kIndent && from < text.size() && text[from] == u'\t'; ++k) ++from;
        text = text.mid(from);
    }
    return text.toString();
}

// ---- journal ----------------------------------------------------------------------------

bool csvJournal(const Lines &lines, Journal &out, Failure &failure)
{
    Block block;
    if (!tableBlock(lines, QLatin1StringView("main"), 0, BlockEnd::Closed, block, failure)) return false;
    if (block.found) {
        QList<int> c;
        if (!columnsOf(lines, block,
                       {QLatin1StringView("id"), QLatin1StringView("ownr"), QLatin1StringView("desc"),
                        QLatin1StringView("evnt"), QLatin1StringView("sdat"), QLatin1StringView("edat"),
                        QLatin1StringView("dunk"), QLatin1StringView("clas"), QLatin1StringView("priv")},
                       c, failure))
            return false;
        out.entries.reserve(block.rows.size());
        QList<QStringView> f;
        for (int row : block.rows) {
            fields(lines[row].text, f);
            Checker check{failure, lines[row].number, 0, lines[row].text};
            Entry e;
            if (!check.key(QLatin1StringView("id"), f[c[0]], e.id)
                || !check.key(QLatin1StringView("ownr"), f[c[1]], e.ownr)
                || !check.text(QLatin1StringView("desc"), f[c[2]], e.desc)
                || !check.flag(QLatin1StringView("evnt"), f[c[3]], e.evnt)
                || !check.optionalDate(QLatin1StringView("sdat"), f[c[4]], e.sdat)
                || !check.optionalDate(QLatin1StringView("edat"), f[c[5]], e.edat)
                || !check.flag(QLatin1StringView("dunk"), f[c[6]], e.dunk)
                || !check.key(QLatin1StringView("clas"), f[c[7]], e.clas)
                || !check.flag(QLatin1StringView("priv"), f[c[8]], e.priv))
                return false;
            out.entries.append(std::move(e));
        }
    }
    if (!tableBlock(lines, QLatin1StringView("kvJL"), 0, BlockEnd::Closed, block, failure)) return false;
    if (block.found) {
        QList<int> c;
        if (!columnsOf(lines, block,
                       {QLatin1StringView("id"), QLatin1StringView("ownr"), QLatin1StringView("main"),
                        QLatin1StringView("desc")},
                       c, failure))
            return false;
        QList<QStringView> f;
        for (int row : block.rows) {
            fields(lines[row].text, f);
            Checker check{failure, lines[row].number, 0, lines[row].text};
            Note n;
            if (!check.key(QLatin1StringView("id"), f[c[0]], n.id)
                || !check.key(QLatin1StringView("ownr"), f[c[1]], n.ownr)
                || !check.key(QLatin1StringView("main"), f[c[2]], n.main)
                || !check.text(QLatin1StringView("desc"), f[c[3]], n.desc))
                return false;
            out.notes.append(std::move(n));
        }
    }
    return true;
}

// The entries ("LogEntries") and notes ("LogNotes") of a journal file.
class JournalWalk : public SectionWalk {
public:
    explicit JournalWalk(Journal &out)
        : SectionWalk({QLatin1StringView("LogEntries"), QLatin1StringView("LogNotes")}), m_out(out)
    {}

private:
    enum { Entries, Notes };
    // What a field of an entry holds, by its "field" attribute.
    enum class Field { Type, Category, Start, End, Text, Other };

    bool record(int k, const XmlStart &e, qint32 owner, Checker &check, bool &wantText) override
    {
        if (k == Entries) {
            m_entry = Entry();
            m_entry.ownr = owner;
            m_haveEvnt = m_haveSdat = false;
            return check.key(QLatin1StringView("id"), e.attribute(QLatin1StringView("id")), m_entry.id)
                   && check.flag(QLatin1StringView("priv"), e.attribute(QLatin1StringView("priv")), m_entry.priv);
        }
        m_note = Note();
        m_note.ownr = owner;
        wantText = true;
        return check.key(QLatin1StringView("id"), e.attribute(QLatin1StringView("id")), m_note.id)
               && check.key(QLatin1StringView("main"), e.attribute(QLatin1StringView("main")), m_note.main);
    }

    bool field(int k, const XmlStart &e) override
    {
        if (k != Entries) return false;
        const QStringView name = e.attribute(QLatin1StringView("field"));
        auto is = [&](const char *n) { return name.compare(QLatin1StringView(n), Qt::CaseInsensitive) == 0; };
        m_attribute.clear();
        if (name.isEmpty()) {
            m_field = Field::Type;
            m_attribute = e.attribute(QLatin1StringView("evnt")).toString();
        } else if (is("clas")) {
            m_field = Field::Category;
            m_attribute = e.attribute(QLatin1StringView("id")).toString();
        } else if (is("sdat")) {
            m_field = Field::Start;
            m_attribute = e.attribute(QLatin1StringView("dunk")).toString();
        } else if (is("edat")) m_field = Field::End;
        else if (is("desc")) m_field = Field::Text;
        else m_field = Field::Other;
        return m_field != Field::Type && m_field != Field::Other;
    }

    bool fieldEnd(int, QString &value, Checker &check) override
    {
        switch (m_field) {
        case Field::Type: m_haveEvnt = true; return check.flag(QLatin1StringView("evnt"), m_attribute, m_entry.evnt);
        case Field::Category:
            if (!check.key(QLatin1StringView("clas"), m_attribute, m_entry.clas)) return false;
            m_entry.hasClasName = true;
            return check.text(QLatin1StringView("category name"), value, m_entry.clasName);
        case Field::Start:
            m_haveSdat = true;
            return check.optionalDate(QLatin1StringView("sdat"), value, m_entry.sdat)
                   && check.flag(QLatin1StringView("dunk"), m_attribute, m_entry.dunk);
        case Field::End: return check.optionalDate(QLatin1StringView("edat"), value, m_entry.edat);
        case Field::Text: return check.text(QLatin1StringView("desc"), value, m_entry.desc);
        case Field::Other: return true;
        }
        return true;
    }

    bool recordEnd(int k, QString &value, Checker &check) override
    {
        if (k == Notes) {
            if (!check.text(QLatin1StringView("desc"), noteText(value), m_note.desc)) return false;
            m_out.notes.append(std::move(m_note));
            return true;
        }
        if (!m_haveEvnt || !m_haveSdat) {
            check.failure = {QStringLiteral("The entry has no %1")
                                 .arg(m_haveEvnt ? QStringLiteral("start date") : QStringLiteral("type")),
                             check.line, check.col};
            return false;
        }
        m_out.entries.append(std::move(m_entry));
        return true;
    }

    void drop(int k) override
    {
        if (k == Entries) m_out.entries.clear();
        else m_out.notes.clear();
    }

    Journal &m_out;
    Entry m_entry;
    Note m_note;
    bool m_haveEvnt = false, m_haveSdat = false;
    Field m_field = Field::Other;
    QString m_attribute; // the field's attribute its check reads
};

// ---- categories -------------------------------------------------------------------------

bool csvCategories(const Lines &lines, QList<Category> &out, Failure &failure)
{
    Block block;
    if (!tableBlock(lines, QLatin1StringView("clas"), 0, BlockEnd::Closed, block, failure)) return false;
    if (!block.found) return true;
    QList<int> c;
    if (!columnsOf(lines, block, {QLatin1StringView("id"), QLatin1StringView("ownr"), QLatin1StringView("name")}, c,
                   failure))
        return false;
    QList<QStringView> f;
    for (int row : block.rows) {
        fields(lines[row].text, f);
        Checker check{failure, lines[row].number, 0, lines[row].text};
        Category cat;
        if (!check.key(QLatin1StringView("id"), f[c[0]], cat.id)
            || !check.key(QLatin1StringView("ownr"), f[c[1]], cat.ownr)
            || !check.text(QLatin1StringView("name"), f[c[2]], cat.name))
            return false;
        out.append(std::move(cat));
    }
    return true;
}

// The custom categories ("CustomCategories") of a categories file.
class CategoryWalk : public SectionWalk {
public:
    explicit CategoryWalk(QList<Category> &out) : SectionWalk({QLatin1StringView("CustomCategories")}), m_out(out) {}

private:
    bool record(int, const XmlStart &e, qint32 owner, Checker &check, bool &wantText) override
    {
        m_category = Category();
        m_category.ownr = owner;
        wantText = true;
        return check.key(QLatin1StringView("id"), e.attribute(QLatin1StringView("id")), m_category.id);
    }
    bool recordEnd(int, QString &value, Checker &check) override
    {
        if (!check.text(QLatin1StringView("name"), value, m_category.name)) return false;
        m_out.append(std::move(m_category));
        return true;
    }
    void drop(int) override { m_out.clear(); }

    QList<Category> &m_out;
    Category m_category;
};

// ---- bio data ----------------------------------------------------------------------------

enum class Kind { Text, Key, Whole, Flag, Date, Number };

Kind kindOf(const QString &name)
{
    static const QHash<QString, Kind> kinds = {
        {QStringLiteral("id"), Kind::Key},      {QStringLiteral("stat"), Kind::Key},
        {QStringLiteral("hunt"), Kind::Whole},  {QStringLiteral("wunt"), Kind::Whole},
        {QStringLiteral("blut"), Kind::Whole},  {QStringLiteral("type"), Kind::Key},
        {QStringLiteral("male"), Kind::Flag},   {QStringLiteral("mspn"), Kind::Flag},
        {QStringLiteral("rhes"), Kind::Flag},   {QStringLiteral("thrm"), Kind::Flag},
        {QStringLiteral("adir"), Kind::Flag},   {QStringLiteral("adnr"), Kind::Flag},
        {QStringLiteral("bday"), Kind::Date},   {QStringLiteral("mnum"), Kind::Whole},
        {QStringLiteral("hval"), Kind::Number}, {QStringLiteral("wval"), Kind::Number},
    };
    return kinds.value(name, Kind::Text);
}

// Checks one bio value by its column's kind and stores its canonical text.
bool bioValue(Section &sec, const QString &key, QStringView value, bool keepFirst, Checker &check)
{
    const QString name = key.toLower();
    if (keepFirst && sec.contains(name)) return true;
    auto bad = [&](const char *what) {
        return check.fail(QLatin1StringView(what), QLatin1StringView("bio value"), name + u'=' + value.toString());
    };
    QString out = value.toString();
    switch (kindOf(name)) {
    case Kind::Text:
        if (!check.text(QLatin1StringView(name.toLatin1()), value, out)) return false;
        break;
    case Kind::Key: {
        qint32 v;
        if (!readKey(value, v)) return bad("a whole number");
        break;
    }
    case Kind::Whole: { // a 32-bit whole number, or none (a unit or blood group the export wrote for NULL)
        qint32 v;
        if (!value.isEmpty() && !readKey(value, v)) return bad("a whole number");
        break;
    }
    case Kind::Flag: { // "true", "false", or none (a column without a value)
        bool v;
        if (!value.isEmpty() && !readBool(value, v)) return bad("\"true\" or \"false\"");
        break;
    }
    case Kind::Date:
        if (!readOptionalDate(value, out)) return bad("a date that exists");
        break;
    case Kind::Number: {
        double v;
        if (!value.isEmpty() && !readNumber(value, v)) return bad("a number");
        break;
    }
    }
    sec.insert(name, out);
    return true;
}

bool csvBioBlock(const Lines &lines, const Block &block, Section &sec, Failure &failure)
{
    const int row = block.rows.first();
    QList<QStringView> f;
    fields(lines[row].text, f);
    Checker check{failure, lines[row].number, 0, lines[row].text};
    for (int k = 0; k < block.columns.size(); ++k)
        if (!bioValue(sec, block.columns[k], f[k], true, check)) return false;
    return true;
}

bool csvBio(const Lines &lines, Bio &out, Failure &failure)
{
    Block block;
    // Login data: every "table,logn" block before the first "table,end".
    for (int i = 0; i < lines.size();) {
        if (isLine(lines[i].text, QLatin1StringView("table,end"))) break;
        if (!isLine(lines[i].text, QLatin1StringView("table,logn"))) {
            ++i;
            continue;
        }
        if (!tableBlock(lines, QLatin1StringView("logn"), i, BlockEnd::OneRow, block, failure)) return false;
        if (!csvBioBlock(lines, block, out.logn, failure)) return false;
        i = block.next;
    }
    const std::pair<QLatin1StringView, Section *> parts[] = {{QLatin1StringView("gnrl"), &out.gnrl},
                                                             {QLatin1StringView("medi"), &out.medi},
                                                             {QLatin1StringView("refr"), &out.refr}};
    for (const auto &part : parts) {
        if (!tableBlock(lines, part.first, 0, BlockEnd::OneRow, block, failure)) return false;
        if (block.found && !csvBioBlock(lines, block, *part.second, failure)) return false;
    }
    return true;
}

bool xmlBioSection(const Node &root, QStringView name, QLatin1StringView coded, Section &sec, Failure &failure)
{
    const Node *node = section(root, QString(QStringLiteral("/Halvorn/UserBio/") + name.toString()));
    if (!node) return true;
    Checker check{failure, node->line, node->column};
    if (const Node *bio = section(root, u"/Halvorn/UserBio"))
        if (!bioValue(sec, QStringLiteral("id"), bio->attribute(QLatin1StringView("id")), false, check)) return false;
    for (const Node &child : node->children) {
        check.line = child.line;
        check.col = child.column;
        const QString field = child.attribute(QLatin1StringView("field")).toLower();
        if (field.isEmpty()) continue;
        const QString value =
            (!coded.isEmpty() && field == coded) ? child.attribute(QLatin1StringView("key")) : child.text;
        if (!bioValue(sec, field, value, false, check)) return false;
        static const QList<std::pair<QString, QString>> extras = {
            {QStringLiteral("mnum"), QStringLiteral("mspn")}, {QStringLiteral("hval"), QStringLiteral("hunt")},
            {QStringLiteral("wval"), QStringLiteral("wunt")}, {QStringLiteral("blut"), QStringLiteral("rhes")},
            {QStringLiteral("name"), QStringLiteral("adir")}, {QStringLiteral("name"), QStringLiteral("adnr")}};
        for (const auto &extra : extras) {
            if (extra.first != field) continue;
            // "name" carries adir/adnr only in the contact section.
            if (field == QLatin1String("name") && name != u"Contact") continue;
            const QByteArray attr = extra.second.toLatin1();
            if (!bioValue(sec, extra.second, child.attribute(QLatin1StringView(attr)), false, check)) return false;
        }
    }
    return true;
}

bool xmlBio(const Node &root, Bio &out, Failure &failure)
{
    if (!xmlBioSection(root, u"Login", QLatin1StringView(), out.logn, failure)
        || !xmlBioSection(root, u"General", QLatin1StringView("stat"), out.gnrl, failure)
        || !xmlBioSection(root, u"Medical", QLatin1StringView("blut"), out.medi, failure)
        || !xmlBioSection(root, u"Contact", QLatin1StringView("type"), out.refr, failure))
        return false;
    // The sections' id is the account's; only a file with login data names an owner.
    if (!section(root, u"/Halvorn/UserBio/Login")) out.logn.clear();
    return true;
}

} // namespace

const Note *Journal::noteOf(qint32 entryId) const
{
    const auto it = firstNote.constFind(entryId);
    return it == firstNote.cend() ? nullptr : &notes[*it];
}

static void indexNotes(Journal &j)
{
    j.firstNote.clear();
    for (int k = 0; k < j.notes.size(); ++k)
        if (!j.firstNote.contains(j.notes[k].main)) j.firstNote.insert(j.notes[k].main, k);
}

namespace {
bool readJournalWhole(const QByteArray &bytes, int format, Journal &out, Failure &failure)
{
    out = Journal();
    bool ok = false;
    if (format == kCSV) {
        Lines lines;
        ok = loadCsv(bytes, lines, failure) && csvJournal(lines, out, failure) && blocksClosed(lines, failure);
    } else if (format == kXML) {
        JournalWalk walk(out);
        ok = walk.read(bytes, failure);
    } else {
        failure = {QStringLiteral("The file is neither CSV nor XML")};
    }
    if (!ok) out = Journal();
    indexNotes(out);
    return ok;
}

bool readCategoriesWhole(const QByteArray &bytes, int format, QList<Category> &out, Failure &failure)
{
    out.clear();
    bool ok = false;
    if (format == kCSV) {
        Lines lines;
        ok = loadCsv(bytes, lines, failure) && csvCategories(lines, out, failure) && blocksClosed(lines, failure);
    } else if (format == kXML) {
        CategoryWalk walk(out);
        ok = walk.read(bytes, failure);
    } else {
        failure = {QStringLiteral("The file is neither CSV nor XML")};
    }
    if (!ok) out.clear();
    return ok;
}

bool readBioWhole(const QByteArray &bytes, int format, Bio &out, Failure &failure)
{
    out = Bio();
    bool ok = false;
    if (format == kCSV) {
        Lines lines;
        ok = loadCsv(bytes, lines, failure) && csvBio(lines, out, failure) && blocksClosed(lines, failure);
    } else if (format == kXML) {
        Node root;
        ok = loadXml(bytes, root, failure) && xmlBio(root, out, failure);
    } else {
        failure = {QStringLiteral("The file is neither CSV nor XML")};
    }
    if (ok && out.logn.contains(QStringLiteral("id"))) {
        out.hasLogin = readKey(out.logn.value(QStringLiteral("id")), out.loginId);
    }
    if (!ok) out = Bio();
    return ok;
}
} // namespace

namespace {
// A reading the memory could not hold is refused as that, and hands out nothing.
template <class Read, class Clear>
bool withinMemory(Failure &failure, Read read, Clear clear)
{
    try {
        return read();
    } catch (const std::bad_alloc &) {
        clear();
        failure = outOfMemory();
        return false;
    }
}
} // namespace

bool readJournal(const QByteArray &bytes, int format, Journal &out, Failure &failure)
{
    return withinMemory(failure, [&] { return readJournalWhole(bytes, format, out, failure); }, [&] { out = Journal(); });
}

bool readCategories(const QByteArray &bytes, int format, QList<Category> &out, Failure &failure)
{
    return withinMemory(failure, [&] { return readCategoriesWhole(bytes, format, out, failure); }, [&] { out.clear(); });
}

bool readBio(const QByteArray &bytes, int format, Bio &out, Failure &failure)
{
    return withinMemory(failure, [&] { return readBioWhole(bytes, format, out, failure); }, [&] { out = Bio(); });
}

} // namespace mImportRecords
