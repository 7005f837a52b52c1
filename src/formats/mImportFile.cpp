#include "mImportFile.h"

#include "store/mPathKind.h"

#include <QDate>
#include <QLocale>
#include <QFile>
#include <QStringConverter>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <cstring>
#include <new>
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace mImportFile {

namespace {
constexpr int kMaxDepth = 32; // the program's files nest four elements deep
const QString kDocumentType = QStringLiteral("The document has a document type declaration, which is not accepted");

// XML's own white space: blank, tab, line feed, carriage return (not every
// character Unicode calls a space: a no-break space is text).
bool isXmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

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
            // ASCII eight bytes at a time
            quint64 word;
            while (i + 8 <= n && (memcpy(&word, b + i, 8), (word & 0x8080808080808080ull) == 0)) i += 8;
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

// A refusal at the byte `at` of UTF-8 bytes: its line (CR, LF and CR LF each
// end one, as an editor counts them) and column (characters before it on its
// line, plus one).
Failure refusedAt(QByteArrayView bytes, qsizetype at, const QString &what)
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
    return {what, line, column};
}

// The refusal of a byte that is no UTF-8, at its own place.
Failure notUtf8(QByteArrayView bytes, qsizetype at)
{
    return refusedAt(bytes, at, QStringLiteral("The file holds a byte that is not UTF-8 text"));
}
} // namespace

QString Failure::text() const
{
    if (line <= 0 || kind != Kind::Damaged) return what;
    if (column <= 0) return QStringLiteral("%1 (line %2)").arg(what).arg(line);
    return QStringLiteral("%1 (line %2, column %3)").arg(what).arg(line).arg(column);
}

QStringView lineEnd() { return u"\n"; }

namespace {
// Where the reading of bytes [from, to) of a file of `kind` stops: the offset
// just after the first byte that is no text (a NUL; in UTF-8 also a byte that
// starts no sequence), or -1 when none is there. A sequence cut at `to` is
// no fault while more is to come (`more`): `from` is moved back to it.
qsizetype textStop(const QByteArray &bytes, TextKind kind, qsizetype &from, qsizetype to, bool more)
{
    const char *b = bytes.constData();
    if (kind == TextKind::Markup) {
        const void *nul = memchr(b + from, 0, size_t(to - from));
        from = to;
        return nul ? static_cast<const char *>(nul) - b + 1 : -1;
    }
    qsizetype bad = firstInvalidUtf8(QByteArrayView(b + from, to - from));
    if (bad >= 0) bad += from;
    const void *nul = memchr(b + from, 0, size_t((bad < 0 ? to : bad) - from));
    if (nul) return static_cast<const char *>(nul) - b + 1;
    if (bad < 0) {
        from = to;
        return -1;
    }
    if (more && to - bad < 4) {
        from = bad; // perhaps a sequence the next part completes
        return -1;
    }
    return bad + 1;
}

QString sizeText(qint64 bytes) { return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); }
} // namespace

Failure tooLarge(qint64 bytes)
{
    return {QStringLiteral("The file is %1, larger than any file Halvorn imports (1 GB at most)").arg(sizeText(bytes)), 0,
            0, Failure::Kind::TooLarge};
}

Failure outOfMemory() { return {QStringLiteral("There is not enough memory to read it")}; }

bool readFile(const QString &path, QByteArray &bytes, Failure &failure, TextKind kind)
{
    bytes.clear();
    // A regular file only: never read through a link, never waited on (a named pipe).
    QFile file;
    QString why;
    if (!mPathKind::openToRead(file, path, &why, QIODevice::Unbuffered)) {
        failure = {mPathKind::of(path) == mPathKind::Kind::File ? why : QStringLiteral("it ") + why};
        return false;
    }
    // Told by its size before a byte is read.
    const qint64 size = file.size();
    if (size > kMaxFileBytes) {
        failure = tooLarge(size);
        return false;
    }
    try {
        bytes.resize(qsizetype(size));
    } catch (const std::bad_alloc &) {
        failure = outOfMemory();
        return false;
    }
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr qint64 kLarge = qint64(8) << 20;
    if (size >= kLarge) {
        // Advice only: the whole 2 MB pages inside the buffer, before the
        // first write touches them.
        constexpr quintptr kPage = quintptr(2) << 20;
        const quintptr from = (quintptr(bytes.data()) + kPage - 1) & ~(kPage - 1);
        const quintptr to = (quintptr(bytes.data()) + quintptr(size)) & ~(kPage - 1);
        if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    }
#endif
    // In parts, each looked at as it comes: the first byte that is no text ends the reading.
    constexpr qsizetype kPart = qsizetype(4) << 20;
    bool check = kind != TextKind::Bytes, first = true;
    qsizetype got = 0, checked = 0;
    for (;;) {
        if (got == bytes.size()) {
            // All its size held: it may have grown since, within the bound.
            char next = 0;
            const qint64 n = file.read(&next, 1);
            if (n <= 0) break;
            if (qint64(got) + 1 > kMaxFileBytes) {
                failure = tooLarge(qint64(got) + 1);
                bytes.clear();
                return false;
            }
            try {
                bytes.resize(qsizetype(qMin<qint64>(kMaxFileBytes, qint64(got) + kPart)) + 1);
            } catch (const std::bad_alloc &) {
                failure = outOfMemory();
                bytes.clear();
                return false;
            }
            bytes[got++] = next;
        }
        const qint64 n = file.read(bytes.data() + got, qMin<qsizetype>(kPart, bytes.size() - got));
        if (n < 0) break;
        got += qsizetype(n);
        const bool end = n == 0;
        if (first && kind == TextKind::Markup) {
            // A document in UTF-16 or UTF-32 (by its first bytes) has NULs of its own.
            using E = QStringConverter::Encoding;
            const E e = QStringConverter::encodingForData(QByteArrayView(bytes.constData(), qMin<qsizetype>(got, 4)), u'<')
                            .value_or(E::Utf8);
            check = e != E::Utf16LE && e != E::Utf16BE && e != E::Utf32LE && e != E::Utf32BE;
        }
        first = false;
        if (check) {
            const qsizetype stop = textStop(bytes, kind, checked, got, !end);
            if (stop >= 0) {
                got = stop;
                break;
            }
        }
        if (end) break;
    }
    if (file.error() != QFileDevice::NoError) {
        failure = {file.errorString()};
        bytes.clear();
        return false;
    }
    bytes.truncate(got);
    return true;
}

Failure emptyFile() { return {QStringLiteral("The file is empty"), 0, 0, Failure::Kind::Empty}; }

Failure foreignFile() { return {QStringLiteral("The file is not an export of Halvorn"), 0, 0, Failure::Kind::Foreign}; }

// ---- CSV -----------------------------------------------------------------------------

bool csvLines(const QByteArray &bytes, Lines &out, Failure &failure)
{
    out.clear();
    // A NUL is no character of any text the program keeps (a stored text
    // would end at it): refused as a byte that is no UTF-8 is, whichever
    // comes first. Either ends the reading where it stands: the lines before
    // it are read (so that the caller can tell whether the file is of its
    // kind at all), nothing after it.
    const qsizetype bad = firstInvalidUtf8(bytes);
    const qsizetype n = bad < 0 ? bytes.size() : bad;
    const char *nul = static_cast<const char *>(memchr(bytes.constData(), 0, size_t(n)));
    const qsizetype stop = nul ? nul - bytes.constData() : n;
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) i = 3;
    int number = 1;
    while (i < stop) {
        qsizetype j = i;
        while (j < stop && bytes[j] != '\r' && bytes[j] != '\n') ++j;
        if (j > i) out.append({QString::fromUtf8(bytes.constData() + i, j - i), number});
        if (j < stop && bytes[j] == '\r' && j + 1 < stop && bytes[j + 1] == '\n') ++j;
        i = j + 1;
        ++number;
    }
    if (nul) {
        failure = refusedAt(bytes, stop, QStringLiteral("The file holds a NUL character, which no stored text can keep"));
        return false;
    }
    if (bad < 0) return true;
    failure = notUtf8(bytes, bad);
    return false;
}

QStringList fields(const QString &line) { return line.split(QLatin1Char(','), Qt::KeepEmptyParts); }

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

bool isLine(const QString &line, QLatin1StringView text) { return line.compare(text, Qt::CaseInsensitive) == 0; }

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

static bool isStartLine(const QString &line) { return line.startsWith(QLatin1String("table,"), Qt::CaseInsensitive); }

bool hasProgramBlock(const Lines &lines)
{
    static const QLatin1StringView starts[] = {QLatin1StringView("table,main"), QLatin1StringView("table,kvJL"),
                                               QLatin1StringView("table,clas"), QLatin1StringView("table,logn"),
                                               QLatin1StringView("table,gnrl"), QLatin1StringView("table,medi"),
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

bool tableBlock(const Lines &lines, QLatin1StringView name, int from, BlockEnd end, Block &block, Failure &failure)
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
    for (qsizetype k = 0; k < attributeCount; ++k)
        if (attributes[k].first == key) return attributes[k].second;
    return {};
}

namespace {

// The reader of plain XML (see xmlStream): a strict part of XML, read much
// faster than QXmlStreamReader reads it, handed over as QXmlStreamReader
// would (places as its line and column: CR, LF and CR LF end a line, a column
// counts UTF-16 units up to the end of the start tag; text with every CR LF
// or CR as LF, references resolved). The bytes must be valid UTF-8. read()
// answers false for anything outside that part; the handler must then forget
// what it was handed.
class PlainXml {
public:
    PlainXml(const QByteArray &bytes, XmlHandler &handler)
        : m_b(reinterpret_cast<const uchar *>(bytes.constData())), m_n(bytes.size()), m_handler(handler)
    {}

    bool read()
    {
        if (!declaration()) return false;
        skipSpace();
        if (m_i >= m_n || m_b[m_i] != '<') return false;
        bool rootClosed = false;
        while (m_i < m_n && !rootClosed) {
            if (m_b[m_i] != '<') {
                if (!text()) return false;
            } else if (m_i + 1 < m_n && m_b[m_i + 1] == '/') {
                if (!endTag()) return false;
                rootClosed = m_depth == 0;
            } else {
                if (!startTag()) return false;
                rootClosed = m_depth == 0;
            }
        }
        if (!rootClosed) return false;
        skipSpace();
        return m_i == m_n;
    }

private:
    struct Open {
        qsizetype nameAt = 0, nameSize = 0;
        QString text;
        bool wanted = false, hasChildren = false, nonBlank = false;
    };
    struct Span {
        qsizetype nameAt, nameSize, valueAt, valueSize;
    };

    static bool isSpace(uchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Eight bytes at a time: the word at `k` (k + 8 <= m_n), and whether it
    // holds a byte outside printable ASCII (below 0x20 or from 0x80) or the byte `c`.
    static constexpr quint64 kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    quint64 word(qsizetype k) const
    {
        quint64 w;
        memcpy(&w, m_b + k, 8);
        return w;
    }
    static bool notPrintable(quint64 w) { return ((w - 0x20 * kOnes) | w) & kHigh; }
    static bool holds(quint64 w, uchar c)
    {
        const quint64 x = w ^ (c * kOnes);
        return (x - kOnes) & ~x & kHigh;
    }
    static bool isNameStart(uchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool isName(uchar c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

    void skipSpace()
    {
        while (m_i < m_n && isSpace(m_b[m_i])) ++m_i;
    }
    bool at(const char *text) const { return at(m_i, text); }
    bool at(qsizetype k, const char *text) const
    {
        const qsizetype size = qsizetype(strlen(text));
        return m_n - k >= size && memcmp(m_b + k, text, size_t(size)) == 0;
    }

    // None, or the declaration as the export writes it.
    bool declaration()
    {
        if (!at("<?")) return true;
        static const char *const forms[] = {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" standalone=\"yes\"?>",
                                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"};
        for (const char *form : forms)
            if (at(form)) {
                m_i += qsizetype(strlen(form));
                return true;
            }
        return false;
    }

    qsizetype name()
    {
        const qsizetype from = m_i;
        if (m_i >= m_n || !isNameStart(m_b[m_i])) return 0;
        while (m_i < m_n && isName(m_b[m_i])) ++m_i;
        return m_i - from;
    }

    // A reference at m_i ('&'): its character, or 0 when it is none this reader takes.
    char32_t reference() { return reference(m_i); }
    // The same at `at`, which moves past it.
    char32_t reference(qsizetype &i) const
    {
        static const std::pair<const char *, char32_t> named[] = {
            {"&amp;", U'&'}, {"&lt;", U'<'}, {"&gt;", U'>'}, {"&quot;", U'"'}, {"&apos;", U'\''}};
        for (const auto &[text, c] : named)
            if (at(i, text)) {
                i += qsizetype(strlen(text));
                return c;
            }
        if (!at(i, "&#")) return 0;
        qsizetype k = i + 2;
        const bool hex = k < m_n && m_b[k] == 'x';
        if (hex) ++k;
        const qsizetype digitsFrom = k;
        char32_t c = 0;
        for (; k < m_n && k - digitsFrom < 7; ++k) {
            const uchar d = m_b[k];
            int v;
            if (d >= '0' && d <= '9') v = d - '0';
            else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
            else break;
            c = c * (hex ? 16 : 10) + char32_t(v);
        }
        if (k == digitsFrom || k >= m_n || m_b[k] != ';') return 0;
        const bool isChar = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
                            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!isChar) return 0;
        i = k + 1;
        return c;
    }

    // A character that XML does not take (a control character, U+FFFE, U+FFFF) at m_i.
    bool forbidden() const
    {
        const uchar c = m_b[m_i];
        if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
        return c == 0xEF && m_i + 2 < m_n && m_b[m_i + 1] == 0xBF && (m_b[m_i + 2] == 0xBE || m_b[m_i + 2] == 0xBF);
    }

    // Appends the bytes [from, to) (valid UTF-8, references and line ends as
    // found there) to `out` as a text.
    void decode(QString &out, qsizetype from, qsizetype to) const
    {
        qsizetype w = out.size();
        out.resize(w + (to - from));
        QChar *d = out.data();
        for (qsizetype k = from; k < to;) {
            // printable ASCII without '&' widened eight bytes at a time
            while (k + 8 <= to) {
                const quint64 v = word(k);
                if (notPrintable(v) || holds(v, '&')) break;
                for (int m = 0; m < 8; ++m) d[w + m] = QChar(char16_t(m_b[k + m]));
                w += 8;
                k += 8;
            }
            if (k >= to) break;
            const uchar c = m_b[k];
            if (c < 0x80) {
                if (c == '&') {
                    const char32_t r = reference(k);
                    if (r > 0xFFFF) {
                        d[w++] = QChar::highSurrogate(r);
                        d[w++] = QChar::lowSurrogate(r);
                    } else d[w++] = QChar(char16_t(r));
                    continue;
                }
                if (c == '\r') {
                    d[w++] = u'\n';
                    k += (k + 1 < to && m_b[k + 1] == '\n') ? 2 : 1;
                    continue;
                }
                d[w++] = QChar(c);
                ++k;
                continue;
            }
            char32_t u;
            int more;
            if (c < 0xE0) u = c & 0x1F, more = 1;
            else if (c < 0xF0) u = c & 0x0F, more = 2;
            else u = c & 0x07, more = 3;
            for (int m = 1; m <= more; ++m) u = (u << 6) | (m_b[k + m] & 0x3F);
            k += more + 1;
            if (u > 0xFFFF) {
                d[w++] = QChar::highSurrogate(u);
                d[w++] = QChar::lowSurrogate(u);
            } else d[w++] = QChar(char16_t(u));
        }
        out.truncate(w);
    }

    // Appends the ASCII bytes [from, from + size) to `out`.
    void appendAscii(QString &out, qsizetype from, qsizetype size) const
    {
        const qsizetype w = out.size();
        out.resize(w + size);
        QChar *d = out.data() + w;
        for (qsizetype k = 0; k < size; ++k) d[k] = QChar(char16_t(m_b[from + k]));
    }

    // The line and column at byte `to`, counted on from the last place asked for.
    void advance(qsizetype to)
    {
        qsizetype k = m_at;
        int line = m_line, column = m_column;
        while (k < to) {
            while (k + 8 <= to && !notPrintable(word(k))) {
                column += 8;
                k += 8;
            }
            if (k >= to) break;
            const uchar c = m_b[k];
            if (c >= 0x20 && c < 0x80) ++column;
            else if (c == '\r' || (c == '\n' && (k == 0 || m_b[k - 1] != '\r'))) {
                ++line;
                column = 0;
            } else if (c == '\n') {
            } else if (c < 0x80 || (c >= 0xC0 && c < 0xF0)) ++column;
            else if (c >= 0xF0) column += 2;
            ++k;
        }
        m_at = k;
        m_line = line;
        m_column = column;
    }

    bool startTag()
    {
        ++m_i; // '<'
        const qsizetype nameAt = m_i, nameSize = name();
        if (nameSize == 0 || m_depth >= kMaxDepth
            || (nameSize >= 3 && qstrnicmp(reinterpret_cast<const char *>(m_b + nameAt), "xml", 3) == 0))
            return false;
        QVarLengthArray<Span, 8> spans;
        bool empty = false;
        for (;;) {
            const qsizetype before = m_i;
            while (m_i < m_n && (m_b[m_i] == ' ' || m_b[m_i] == '\t')) ++m_i;
            if (m_i >= m_n) return false;
            if (m_b[m_i] == '>') {
                ++m_i;
                break;
            }
            if (at("/>")) {
                m_i += 2;
                empty = true;
                break;
            }
            if (m_i == before) return false; // attributes are set apart by blanks
            // More than any file of the program could have: refused (by the
            // first pass, which the reader's failure hands it to) at its start.
            if (spans.size() >= kMaxAttributes) return false;
            Span a{m_i, name(), 0, 0};
            if (a.nameSize == 0
                || (a.nameSize >= 3 && qstrnicmp(reinterpret_cast<const char *>(m_b + a.nameAt), "xml", 3) == 0))
                return false;
            for (const Span &o : spans)
                if (o.nameSize == a.nameSize && memcmp(m_b + o.nameAt, m_b + a.nameAt, size_t(a.nameSize)) == 0)
                    return false;
            while (m_i < m_n && (m_b[m_i] == ' ' || m_b[m_i] == '\t')) ++m_i;
            if (m_i >= m_n || m_b[m_i] != '=') return false;
            ++m_i;
            while (m_i < m_n && (m_b[m_i] == ' ' || m_b[m_i] == '\t')) ++m_i;
            if (m_i >= m_n || (m_b[m_i] != '"' && m_b[m_i] != '\'')) return false;
            const uchar quote = m_b[m_i++];
            a.valueAt = m_i;
            while (m_i < m_n && m_b[m_i] != quote) {
                const uchar c = m_b[m_i];
                if (c == '<' || c == '\t' || c == '\r' || c == '\n' || forbidden()) return false;
                if (c == '&') {
                    if (at("&#") || !reference()) return false;
                } else ++m_i;
            }
            if (m_i >= m_n) return false;
            a.valueSize = m_i - a.valueAt;
            ++m_i;
            spans.append(a);
        }
        if (m_depth > 0) {
            Open &parent = m_open[m_depth - 1];
            if (parent.nonBlank) return false;
            parent.hasChildren = true;
            parent.text.truncate(0);
        }
        advance(m_i);
        // The names and values into one text first, then views into it.
        m_names.truncate(0);
        appendAscii(m_names, nameAt, nameSize);
        QVarLengthArray<Span, 8> decoded; // offsets into m_names
        for (const Span &a : spans) {
            Span d{m_names.size(), a.nameSize, 0, 0};
            appendAscii(m_names, a.nameAt, a.nameSize);
            d.valueAt = m_names.size();
            decode(m_names, a.valueAt, a.valueAt + a.valueSize);
            d.valueSize = m_names.size() - d.valueAt;
            decoded.append(d);
        }
        const QStringView all(m_names);
        QVarLengthArray<XmlStart::Attribute, 8> views;
        for (const Span &d : decoded) views.append({all.mid(d.nameAt, d.nameSize), all.mid(d.valueAt, d.valueSize)});
        const XmlStart element{m_depth + 1, all.left(nameSize), views.constData(), views.size(), m_line, m_column};
        const bool wanted = m_handler.start(element);
        Open &now = m_open[m_depth++];
        now.nameAt = nameAt;
        now.nameSize = nameSize;
        now.text.truncate(0);
        now.wanted = wanted;
        now.hasChildren = now.nonBlank = false;
        if (empty) close();
        return true;
    }

    void close()
    {
        Open &now = m_open[--m_depth];
        if (now.hasChildren) now.text.truncate(0);
        m_handler.end(m_depth + 1, now.text);
    }

    bool endTag()
    {
        m_i += 2; // "</"
        if (m_depth == 0) return false;
        const Open &now = m_open[m_depth - 1];
        const qsizetype nameAt = m_i, nameSize = name();
        if (nameSize != now.nameSize || memcmp(m_b + nameAt, m_b + now.nameAt, size_t(nameSize)) != 0) return false;
        while (m_i < m_n && (m_b[m_i] == ' ' || m_b[m_i] == '\t')) ++m_i;
        if (m_i >= m_n || m_b[m_i] != '>') return false;
        ++m_i;
        close();
        return true;
    }

    bool text()
    {
        if (m_depth == 0) return false;
        Open &now = m_open[m_depth - 1];
        const qsizetype from = m_i;
        bool nonBlank = false;
        while (m_i < m_n && m_b[m_i] != '<') {
            // printable ASCII without '<', '&' or ']' eight bytes at a time
            while (m_i + 8 <= m_n) {
                const quint64 w = word(m_i);
                if (notPrintable(w) || holds(w, '<') || holds(w, '&') || holds(w, ']')) break;
                if (w != ' ' * kOnes) nonBlank = true;
                m_i += 8;
            }
            if (m_i >= m_n || m_b[m_i] == '<') break;
            const uchar c = m_b[m_i];
            if (forbidden()) return false;
            if (c == '&') {
                if (!reference()) return false;
                nonBlank = true;
                continue;
            }
            if (c == ']' && at("]]>")) return false;
            if (!isSpace(c)) nonBlank = true;
            ++m_i;
        }
        if (nonBlank) {
            if (now.hasChildren) return false;
            now.nonBlank = true;
        }
        if (now.wanted && !now.hasChildren) decode(now.text, from, m_i);
        return true;
    }

    const uchar *m_b;
    qsizetype m_n;
    qsizetype m_i = 0;
    XmlHandler &m_handler;
    Open m_open[kMaxDepth];
    int m_depth = 0;
    QString m_names; // the names and values of the start tag being handed over
    qsizetype m_at = 0;
    int m_line = 1, m_column = 0;
};

bool qtStream(const QByteArray &bytes, XmlHandler &handler, Failure &failure)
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
            return fail(kDocumentType);
        case QXmlStreamReader::EntityReference: return fail(QStringLiteral("The document names an undeclared entity"));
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
            QVarLengthArray<XmlStart::Attribute, 8> views;
            for (const QXmlStreamAttribute &a : attributes) views.append({a.qualifiedName(), a.value()});
            const XmlStart element{
                depth + 1, xml.name(), views.constData(), views.size(), int(xml.lineNumber()), int(xml.columnNumber())};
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

// ---- the refusals made before a reader runs ----
// A reader compares each attribute of an element with those before it, and
// each declaration of a document type with those before it, so an element of
// very many attributes, or a document type of very many declarations, takes
// time in their square. One pass over the document first refuses an element
// with more attributes than any element of the program's files has, at its
// start ('<'), and a document type, which is never accepted, at its start.

// The document's characters as code units of 1, 2 or 4 bytes.
template <int Width, bool Big>
struct Units {
    const uchar *b;
    qsizetype n; // units
    char32_t operator[](qsizetype k) const
    {
        const uchar *p = b + k * Width;
        char32_t u = 0;
        for (int m = 0; m < Width; ++m) u |= char32_t(p[Big ? Width - 1 - m : m]) << (8 * m);
        return u;
    }
    // The first `c` at `from` or later; n when none.
    qsizetype find(qsizetype from, char32_t c) const
    {
        if constexpr (Width == 1) {
            const void *at = from < n ? memchr(b + from, int(c), size_t(n - from)) : nullptr;
            return at ? static_cast<const uchar *>(at) - b : n;
        } else {
            while (from < n && (*this)[from] != c) ++from;
            return from;
        }
    }
    bool at(qsizetype k, const char *text) const
    {
        for (; *text; ++text, ++k)
            if (k >= n || (*this)[k] != char32_t(uchar(*text))) return false;
        return true;
    }
    // The index after the first `text` at `from` or later; n when none.
    qsizetype after(qsizetype from, const char *text) const
    {
        for (qsizetype k = find(from, uchar(text[0])); k < n; k = find(k + 1, uchar(text[0])))
            if (at(k, text)) return k + qsizetype(strlen(text));
        return n;
    }
};

// The line and column of unit `at` (CR, LF and CR LF each end a line; a
// column counts characters: `utf8` bytes and UTF-16 units that start one).
template <class U>
std::pair<int, int> placeOf(const U &u, qsizetype at, bool utf8, bool utf16)
{
    int line = 1, column = 1;
    for (qsizetype k = 0; k < at; ++k) {
        const char32_t c = u[k];
        if (c == '\n' || (c == '\r' && (k + 1 >= u.n || u[k + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (c != '\r' && !(utf8 && (c & 0xC0) == 0x80) && !(utf16 && c >= 0xDC00 && c <= 0xDFFF)) ++column;
    }
    return {line, column};
}

enum class Refused { Nothing, DocumentType, Attributes };

// The first refusal and its start ('<'): a document type before the first
// element, or an element with more than kMaxAttributes attributes. Comments,
// processing instructions, CDATA and declarations are passed over, and so are
// quoted values: only an equals sign between an element's name and its end
// counts.
template <class U>
std::pair<Refused, qsizetype> firstRefused(const U &u)
{
    const qsizetype n = u.n;
    bool inProlog = true; // no element yet
    for (qsizetype i = u.find(0, '<'); i < n; i = u.find(i, '<')) {
        const qsizetype tag = i;
        if (u.at(i, "<!--")) i = u.after(i + 4, "-->");
        else if (u.at(i, "<![CDATA[")) i = u.after(i + 9, "]]>");
        else if (u.at(i, "<?")) i = u.after(i + 2, "?>");
        else if (inProlog && u.at(i, "<!DOCTYPE")) return {Refused::DocumentType, tag};
        else {
            // an element's start or end, or a declaration: up to its '>'
            const bool element = i + 1 < n && u[i + 1] != '/' && u[i + 1] != '!';
            inProlog = inProlog && !element;
            int attributes = 0;
            for (++i; i < n && u[i] != '>'; ++i) {
                const char32_t c = u[i];
                if (c == '"' || c == '\'') i = u.find(i + 1, c);
                else if (c == '=' && element && ++attributes > kMaxAttributes) return {Refused::Attributes, tag};
                else if (c == '<') break; // no '>' closed it: the reader tells that
            }
        }
    }
    return {Refused::Nothing, -1};
}

template <class U>
bool refusedFirst(const U &u, bool utf8, bool utf16, Failure &failure)
{
    const auto [refused, at] = firstRefused(u);
    if (refused == Refused::Nothing) return false;
    const auto [line, column] = placeOf(u, at, utf8, utf16);
    const QString what =
        refused == Refused::DocumentType
            ? kDocumentType
            : QStringLiteral("The element has more than %1 attributes, more than any file of Halvorn's could have")
                  .arg(kMaxAttributes);
    failure = {what, line, column};
    return true;
}

// The refusals made first, over the document in the encoding its first bytes
// show (UTF-16 or UTF-32 by their byte-order mark or a first '<'; else bytes,
// UTF-8 or another ASCII-based encoding).
bool refusedFirst(const QByteArray &bytes, bool utf8, Failure &failure)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    using E = QStringConverter::Encoding;
    switch (QStringConverter::encodingForData(bytes, u'<').value_or(E::Utf8)) {
    case E::Utf16LE: return refusedFirst(Units<2, false>{b, n / 2}, false, true, failure);
    case E::Utf16BE: return refusedFirst(Units<2, true>{b, n / 2}, false, true, failure);
    case E::Utf32LE: return refusedFirst(Units<4, false>{b, n / 4}, false, false, failure);
    case E::Utf32BE: return refusedFirst(Units<4, true>{b, n / 4}, false, false, failure);
    default: return refusedFirst(Units<1, false>{b, n}, utf8, false, failure);
    }
}

} // namespace

bool xmlStream(const QByteArray &bytes, XmlHandler &handler, Failure &failure, XmlReader reader)
{
    const bool utf8 = firstInvalidUtf8(bytes) < 0;
    // The reader of plain XML takes no document type and counts the
    // attributes as it goes: a document it reads needs no first pass.
    if (reader == XmlReader::Fastest && utf8) {
        if (PlainXml(bytes, handler).read()) return true;
        handler.restart();
    }
    if (refusedFirst(bytes, utf8, failure)) return false;
    return qtStream(bytes, handler, failure);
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
        node->attributes.reserve(element.attributeCount);
        for (qsizetype k = 0; k < element.attributeCount; ++k)
            node->attributes.append({element.attributes[k].first.toString(), element.attributes[k].second.toString()});
        m_open.append(node);
        return true;
    }
    void end(int, QString &text) override
    {
        Node *node = m_open.takeLast();
        if (!text.isEmpty()) node->text = std::move(text);
    }
    void restart() override
    {
        m_root = Node();
        m_open.clear();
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
