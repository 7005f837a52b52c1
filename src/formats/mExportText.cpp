/*
 * Turns record values into the escaped text of four export formats, and turns the "\xNN" escapes
 * back into characters. Each escape is written once as a template: small overloads (`unit`, `put`,
 * `putRun`, `putReplacement`) let it run over UTF-16 into a QString or over UTF-8 into a ByteSink.
 * An escape gives `escapeRuns` a test for special units and a handler for them, and the plain
 * stretches between are copied whole. Forms that append to a QByteArray wrap it in a ByteSink,
 * whose destructor trims the array to the bytes written. The bundle identifier is the only state
 * that changes; it is held as text and as UTF-8, and both are set together.
 */
#include "mExportText.h"

namespace mExportText {

namespace {
QString g_bundleId = QStringLiteral("net.brondwick.halvorn");
// Must stay below `g_bundleId`: globals of one source file are initialised in the order they are
// defined, and this one reads the other.
QByteArray g_bundleIdUtf8 = g_bundleId.toUtf8();

const QString kICalHead = QStringLiteral("BEGIN:VCALENDAR\rVERSION:2.0\rPRODID:-//Brondwick//Halvorn 1.1//EN\r"
                                         "CALSCALE:GREGORIAN\rCOMMENT:basic header information\r");
const QString kXhtmlTitle = QStringLiteral("Halvorn Record Export");

// ---- escapes, one implementation for texts (UTF-16) and UTF-8 bytes ----
// Every escape concerns ASCII characters, which are single units in both
// forms; runs of other units are copied whole.
inline unsigned unit(char c) { return static_cast<unsigned char>(c); }
// Both forms answer a non-negative value. Without the cast in the char form, a byte such as 0xEF
// would be negative where char is signed and would miss every comparison and table lookup below.
inline unsigned unit(char16_t c) { return c; }

// A QChar is one 16-bit unit, so the pointer can be viewed as QChar without converting anything.
// The length may be 0, when two special units stand side by side.
inline void putRun(QString &out, const char16_t *p, qsizetype n) { out.append(reinterpret_cast<const QChar *>(p), n); }
inline void putRun(ByteSink &out, const char *p, qsizetype n) { out.append(p, n); }
inline void put(QString &out, QLatin1StringView s) { out.append(s); }
inline void put(ByteSink &out, QLatin1StringView s) { out.append(s.data(), s.size()); }
inline void putUnit(QString &out, unsigned u) { out.append(QChar(char16_t(u))); }
inline void putUnit(ByteSink &out, unsigned u) { out.append(char(u)); }
inline void putReplacement(QString &out) { out.append(QChar(0xFFFD)); }
inline void putReplacement(ByteSink &out) { out.append("\xEF\xBF\xBD", 3); }

bool isHex(unsigned u) { return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'); }

// Expects a hex digit; callers check with `isEscapeAt` first. Setting bit 0x20 makes a letter
// lower case: 'C' (0x43) becomes 0x63, less 'a' (0x61) is 2, plus 10 is 12.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= '9') return u - '0';
    return (u | 0x20) - 'a' + 10;
}

// "\x" and two hex digits start at i.
template <class Unit>
bool isEscapeAt(const Unit *p, qsizetype n, qsizetype i)
{
    // The length test comes first, so that the three units after the backslash are read only when
    // they exist.
    return i + 3 < n && unit(p[i]) == '\\' && (unit(p[i + 1]) == 'x' || unit(p[i + 1]) == 'X') && isHex(unit(p[i + 2]))
           && isHex(unit(p[i + 3]));
}
bool isEscapeAt(QStringView text, qsizetype i) { return isEscapeAt(text.utf16(), text.size(), i); }

// Writes the low eight bits of c as two upper-case digits: 0x0B gives "\x0B". The callers pass
// only ASCII characters.
template <class Out>
void appendEscape(Out &out, unsigned c)
{
    static const char digits[] = "0123456789ABCDEF";
    const char e[4] = {'\\', 'x', digits[(c >> 4) & 0xF], digits[c & 0xF]};
    put(out, QLatin1StringView(e, 4));
}

// How many units the line end at i takes (CR LF is one line end); 0 for none.
template <class Unit>
int lineEndAt(const Unit *p, qsizetype n, qsizetype i)
{
    // A CR that ends the text counts alone. In CR CR LF the first CR takes 1 and the pair takes 2,
    // so that is two line ends.
    if (unit(p[i]) == '\r') return i + 1 < n && unit(p[i + 1]) == '\n' ? 2 : 1;
    return unit(p[i]) == '\n' ? 1 : 0;
}

// The characters below 256 an escape looks at, as a table; `lead` adds the
// first byte of U+FFFE and U+FFFF in UTF-8 (0xEF).
struct CharSet {
    bool on[256] = {};
    constexpr CharSet(std::initializer_list<unsigned> chars, bool controls = false, bool lead = false)
    {
        // The sets below are constexpr, so a listed character of 256 or more would index past the
        // table and stop the build.
        for (const unsigned c : chars) on[c] = true;
        if (controls)
            for (unsigned c = 0; c < 0x20; ++c) on[c] = true;
        if (lead) on[0xEF] = true;
    }
    // The bound is needed for UTF-16, whose units go up to 0xFFFF.
    constexpr bool has(unsigned u) const { return u < 256 && on[u]; }
};

// Copies the text, calling `special(out, p, n, i)` for each unit that `isSpecial`
// names; it appends what stands there and answers how many units it took.
template <class Out, class Unit, class IsSpecial, class Special>
void escapeRuns(Out &out, const Unit *p, qsizetype n, IsSpecial isSpecial, Special special)
{
    // `start` is the first unit not yet copied. For "a&b" the run "a" is copied at i = 1, the
    // handler writes the entity and takes 1, and the run "b" follows after the loop.
    qsizetype start = 0, i = 0;
    while (i < n) {
        if (!isSpecial(unit(p[i]))) {
            ++i;
            continue;
        }
        putRun(out, p + start, i - start);
        // The handler must answer at least 1: with 0 the same unit would be looked at forever.
        i += special(out, p, n, i);
        start = i;
    }
    putRun(out, p + start, n - start);
}

// What a non-character, a lone surrogate (UTF-16) or the bytes of U+FFFE and
// U+FFFF (UTF-8) become in markup: U+FFFD. Answers the units taken, 0 for none.
int badCharacterAt(QString &out, const char16_t *p, qsizetype n, qsizetype i)
{
    const char16_t u = p[i];
    // `maybeBad` stops at every surrogate, so a proper pair arrives here too. It is copied whole
    // and both units are taken; otherwise its low half would next be seen as a lone one.
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
        putRun(out, p + i, 2);
        return 2;
    }
    if (QChar::isSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
        putReplacement(out);
        return 1;
    }
    return 0;
}
int badCharacterAt(ByteSink &out, const char *p, qsizetype n, qsizetype i)
{
    // 0xEF also starts many ordinary characters, so all three bytes are compared. U+FFFE ends in
    // 0xBE and U+FFFF in 0xBF; setting the lowest bit makes one comparison do for both.
    if (unit(p[i]) == 0xEF && i + 2 < n && unit(p[i + 1]) == 0xBF && (unit(p[i + 2]) | 1) == 0xBF) {
        putReplacement(out);
        return 3;
    }
    return 0;
}
bool maybeBad(char16_t u) { return u >= 0xD800 && (u <= 0xDFFF || u >= 0xFFFE); }
bool maybeBad(char) { return false; } // the table names the lead byte

// For markup: the ASCII characters it escapes, and in UTF-8 the lead byte of
// the non-characters (UTF-16 looks at surrogates and non-characters besides).
constexpr CharSet kMarkupText{{'&', '<', '>', '\r', '\n', '\\'}, true};
// The tab is in the element set as well, through the controls, so `escapeMarkup` meets it in both
// cases and decides by `attribute`.
constexpr CharSet kMarkupAttribute{{'&', '<', '>', '"', '\r', '\n', '\t', '\\'}, true};
constexpr CharSet kMarkupTextUtf8{{'&', '<', '>', '\r', '\n', '\\'}, true, true};
constexpr CharSet kMarkupAttributeUtf8{{'&', '<', '>', '"', '\r', '\n', '\t', '\\'}, true, true};
// The unnamed parameter carries no value: its type alone picks the table for UTF-16 or for UTF-8.
const CharSet &markupSet(bool attribute, char16_t) { return attribute ? kMarkupAttribute : kMarkupText; }
const CharSet &markupSet(bool attribute, char) { return attribute ? kMarkupAttributeUtf8 : kMarkupTextUtf8; }

// Markup of element content or an attribute value; with a `lineEnd`, each line
// end (CR, LF or CR LF) of element content is written as that text.
template <class Out, class Unit>
void escapeMarkup(Out &out, const Unit *p, qsizetype n, bool attribute, QLatin1StringView lineEnd)
{
    const CharSet &set = markupSet(attribute, Unit());
    escapeRuns(
        out, p, n, [&](unsigned u) { return set.has(u) || (u >= 0xD800 && maybeBad(Unit(u))); },
        [&](Out &o, const Unit *t, qsizetype len, qsizetype i) -> qsizetype {
            const unsigned u = unit(t[i]);
            // Must come before the switch, which would write the CR as "&#13;" and treat CR LF as
            // two characters. A null `lineEnd` means no replacement, while an empty one that isn't
            // null would remove the line ends.
            if (!lineEnd.isNull() && !attribute)
                if (const int end = lineEndAt(t, len, i)) {
                    put(o, lineEnd);
                    return end;
                }
            switch (u) {
            case '&': put(o, QLatin1StringView("&amp;")); return 1;
            case '<': put(o, QLatin1StringView("&lt;")); return 1;
            case '>': put(o, QLatin1StringView("&gt;")); return 1;
            case '"': put(o, QLatin1StringView("&quot;")); return 1;
            case '\r': put(o, QLatin1StringView("&#13;")); return 1;
            case '\n':
                if (attribute) put(o, QLatin1StringView("&#10;"));
                else putUnit(o, u);
                return 1;
            case '\t':
                if (attribute) put(o, QLatin1StringView("&#9;"));
                else putUnit(o, u);
                return 1;
            case '\\':
                // Only the backslash is taken; what follows is copied as plain text. A typed
                // "\x41" becomes "\x5Cx41", which `unescape` turns back into "\x41", while "\xyz"
                // stays as it is.
                if (isEscapeAt(t, len, i)) appendEscape(o, u);
                else putUnit(o, u);
                return 1;
            default: break;
            }
            // Tab, CR and LF have returned above, so only the control characters that XML 1.0
            // can't hold get here.
            if (u < 0x20) {
                appendEscape(o, u);
                return 1;
            }
            // Answers 0 for a 0xEF that starts an ordinary character; that byte is then copied
            // alone and its other bytes follow as a plain run.
            if (const int taken = badCharacterAt(o, t, len, i)) return taken;
            putUnit(o, u);
            return 1;
        });
}

// XHTML text: the entities, each line end as "<br />", characters XML can't
// hold left out (the tab stays), non-characters as U+FFFD.
constexpr CharSet kHtmlText{{'&', '<', '>', '\r', '\n'}, true};
constexpr CharSet kHtmlTextUtf8{{'&', '<', '>', '\r', '\n'}, true, true};
const CharSet &htmlSet(char16_t) { return kHtmlText; }
const CharSet &htmlSet(char) { return kHtmlTextUtf8; }

template <class Out, class Unit>
void escapeHtml(Out &out, const Unit *p, qsizetype n)
{
    const CharSet &set = htmlSet(Unit());
    // The tab is in the table through the controls, so the test exempts it and it is copied within
    // a run.
    escapeRuns(
        out, p, n, [&](unsigned u) { return (set.has(u) && u != '\t') || (u >= 0xD800 && maybeBad(Unit(u))); },
        [](Out &o, const Unit *t, qsizetype len, qsizetype i) -> qsizetype {
            if (const int end = lineEndAt(t, len, i)) {
                put(o, QLatin1StringView("<br />"));
                return end;
            }
            const unsigned u = unit(t[i]);
            switch (u) {
            case '&': put(o, QLatin1StringView("&amp;")); return 1;
            case '<': put(o, QLatin1StringView("&lt;")); return 1;
            case '>': put(o, QLatin1StringView("&gt;")); return 1;
            default: break;
            }
            // CR and LF were taken as line ends above. Answering 1 with nothing appended drops the
            // character.
            if (u < 0x20) return 1; // left out
            if (const int taken = badCharacterAt(o, t, len, i)) return taken;
            putUnit(o, u);
            return 1;
        });
}

// The controls are not in this set: a tab, for one, goes into the value unchanged.
constexpr CharSet kCsv{{'"', ',', '\\', '\r', '\n'}};

// A CSV value: each line end as "\x0D", a double quote, comma and backslash
// as their escapes; a journal entry's description writes its comma as "\x2c".
template <class Out, class Unit>
void escapeCsv(Out &out, const Unit *p, qsizetype n, bool description)
{
    escapeRuns(
        out, p, n, [](unsigned u) { return kCsv.has(u); },
        [&](Out &o, const Unit *t, qsizetype len, qsizetype i) -> qsizetype {
            // The pair CR LF becomes a single "\x0D", so a value reads back with one CR there,
            // whichever line end it had.
            if (const int end = lineEndAt(t, len, i)) {
                put(o, QLatin1StringView("\\x0D"));
                return end;
            }
            const unsigned u = unit(t[i]);
            // "a,b" gives "a\x2cb" in a description and "a\x2Cb" elsewhere; `unescape` reads both.
            // Unlike in markup, every backslash is escaped here, whatever follows it.
            if (description && u == ',') put(o, QLatin1StringView("\\x2c"));
            else appendEscape(o, u);
            return 1;
        });
}

// 0x7F is named by itself because the controls flag covers only the characters below 0x20.
constexpr CharSet kIcal{{'\\', ';', ',', 0x7F}, true};

template <class Out, class Unit>
void escapeIcal(Out &out, const Unit *p, qsizetype n)
{
    escapeRuns(
        out, p, n, [](unsigned u) { return kIcal.has(u) && u != '\t'; },
        [](Out &o, const Unit *t, qsizetype len, qsizetype i) -> qsizetype {
            if (const int end = lineEndAt(t, len, i)) {
                put(o, QLatin1StringView("\\n"));
                return end;
            }
            const unsigned u = unit(t[i]);
            if (u == '\\' || u == ';' || u == ',') {
                putUnit(o, '\\');
                putUnit(o, u);
            } // other control characters are left out
            return 1;
        });
}

// The pointer holds only while the string lives and is not changed.
const char16_t *units(const QString &text) { return reinterpret_cast<const char16_t *>(text.constData()); }
} // namespace

QString extension(int format)
{
    switch (format) {
    case CSV: return QStringLiteral(".csv");
    case ICal: return QStringLiteral(".ics");
    case HTML: return QStringLiteral(".htm");
    case XML: return QStringLiteral(".xml");
    default: return QStringLiteral(".txt");
    }
}

QString bundleId() { return g_bundleId; }
// The reference is to the global itself, so a later `setBundleId` changes what it shows.
const QByteArray &bundleIdUtf8() { return g_bundleIdUtf8; }
void setBundleId(const QString &id)
{
    g_bundleId = id;
    g_bundleIdUtf8 = id.toUtf8();
}

QString xhtmlHead(const QString &title)
{
    return QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\r"
                          "        \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\r"
                          "<head>\r"
                          "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />\r"
                          "\t<title>")
           + title
           + QStringLiteral("</title>\r"
                            "\t<meta name=\"generator\" content=\"Halvorn\" />\r"
                            "</head>\r"
                            "<body>\r"
                            "\r");
}

QString xmlHead()
{
    // The identifier stands between double quotes, so it needs the attribute form: a quote in it
    // would otherwise end the value.
    return QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>\r<Halvorn type=\"kvJl\" bundle-id=\"")
           + markupAttribute(bundleId()) + QStringLiteral("\">\r\r");
}

QString head(int format)
{
    switch (format) {
    case CSV: return {};
    case ICal: return kICalHead;
    case HTML: return xhtmlHead(kXhtmlTitle);
    case XML: return xmlHead();
    default: return QStringLiteral("<!-- YOUR HEADER GOES HERE -->");
    }
}

// Each foot closes what `head` leaves open for the same format, so a change to one needs its match
// in the other.
QString foot(int format)
{
    switch (format) {
    case CSV: return {};
    case ICal: return QStringLiteral("END:VCALENDAR\r");
    case HTML: return QStringLiteral("\r</body>\r</html>\r");
    case XML: return QStringLiteral("\r</Halvorn>\r");
    default: return QStringLiteral("<!-- YOUR FOOTER GOES HERE -->");
    }
}

QString markup(const QString &text)
{
    QString out;
    // Room for some growth through entities; a text with more of them just makes the string grow.
    out.reserve(text.size() + text.size() / 8);
    escapeMarkup(out, units(text), text.size(), false, {});
    return out;
}

QString markupAttribute(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    escapeMarkup(out, units(text), text.size(), true, {});
    return out;
}

QString htmlText(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    escapeHtml(out, units(text), text.size());
    return out;
}

QString csvValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    escapeCsv(out, units(text), text.size(), false);
    return out;
}

QString icalText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    escapeIcal(out, units(text), text.size());
    return out;
}

ByteSink::ByteSink(QByteArray &out) : m_out(out)
{
    const qsizetype used = out.size();
    // The array's size now covers unused room too, so it says nothing about the content until
    // `finish`. With 100 bytes and a capacity of 100 it becomes 356, and writing starts at offset
    // 100. The pointers are taken afterwards, since resizing may move the bytes.
    out.resize(qMax(out.capacity(), used + 256));
    m_begin = out.data() + used;
    m_at = m_begin;
    m_end = out.data() + out.size();
}

void ByteSink::grow(qsizetype n)
{
    // Taken as offsets before the resize, which may move the bytes and leave the old pointers
    // dangling.
    const qsizetype before = m_begin - m_out.constData(), written = size();
    // Doubling keeps the number of moves small over many appends. With size 356, 100 old bytes,
    // 250 written and 50 to come, the larger of 712 and 656 is taken.
    m_out.resize(qMax(2 * m_out.size(), before + written + n + 256));
    m_begin = m_out.data() + before;
    m_at = m_begin + written;
    m_end = m_out.data() + m_out.size();
}

void ByteSink::finish()
{
    const qsizetype used = (m_begin - m_out.constData()) + size();
    if (m_out.size() != used) m_out.resize(used);
    // Leaves no room, so an append after this goes through `grow` and needs another `finish`. A
    // second call with nothing appended changes nothing.
    m_end = m_at;
}

void appendMarkup(ByteSink &out, QByteArrayView utf8, QLatin1StringView lineEnd)
{
    escapeMarkup(out, utf8.data(), utf8.size(), false, lineEnd);
}
void appendHtmlText(ByteSink &out, QByteArrayView utf8) { escapeHtml(out, utf8.data(), utf8.size()); }
void appendCsvValue(ByteSink &out, QByteArrayView utf8) { escapeCsv(out, utf8.data(), utf8.size(), false); }
void appendCsvDescription(ByteSink &out, QByteArrayView utf8) { escapeCsv(out, utf8.data(), utf8.size(), true); }
void appendIcalText(ByteSink &out, QByteArrayView utf8) { escapeIcal(out, utf8.data(), utf8.size()); }

// The sink's destructor trims `out` on return. Each call enlarges and trims the array again, so a
// writer of many values does better with one sink of its own. `utf8` must not view `out`, whose
// bytes may move.
void appendMarkup(QByteArray &out, QByteArrayView utf8, QLatin1StringView lineEnd)
{
    ByteSink sink(out);
    appendMarkup(sink, utf8, lineEnd);
}
void appendCsvValue(QByteArray &out, QByteArrayView utf8)
{
    ByteSink sink(out);
    appendCsvValue(sink, utf8);
}
void appendCsvDescription(QByteArray &out, QByteArrayView utf8)
{
    ByteSink sink(out);
    appendCsvDescription(sink, utf8);
}
void appendIcalText(QByteArray &out, QByteArrayView utf8)
{
    ByteSink sink(out);
    appendIcalText(sink, utf8);
}

void appendIcalLine(QByteArray &out, QByteArrayView line)
{
    // The count includes a continuation line's blank but not the CR LF. A line of 200 ASCII bytes
    // is cut into pieces of 75, 74 and 51.
    constexpr qsizetype kOctets = 75;
    qsizetype at = 0, room = kOctets;
    while (line.size() - at > room) {
        // The loop condition leaves more than `room` bytes, so `line[cut]` exists. If a two-byte
        // character takes offsets 74 and 75, the cut moves from 75 to 74. It stays above `at`, so
        // each round takes at least one byte.
        qsizetype cut = at + room;
        // Never between the bytes of one character: back to its first byte.
        while (cut > at + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.sliced(at, cut - at));
        out.append("\r\n ", 3);
        at = cut;
        room = kOctets - 1; // after the continuation line's blank
    }
    if (line.size() > at) out.append(line.sliced(at));
    if (!line.isEmpty()) out.append("\r\n", 2);
}

namespace {
// Calls `f(i, c)` for each escape of `text` as unescape reads them (at offset
// i, standing for c), from left to right; stops when f answers false.
template <class F>
void eachEscape(QStringView text, F f)
{
    const qsizetype n = text.size();
    for (qsizetype i = text.indexOf(u'\\'); i >= 0 && i < n; i = text.indexOf(u'\\', i)) {
        if (!isEscapeAt(text, i)) {
            // Moves on by one only, as the next unit may be a backslash that does start an escape.
            ++i;
            continue;
        }
        // Two digits give 0 to 255: "2C" is 2 * 16 + 12 = 44, a comma.
        if (!f(i, char16_t(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3])))) return;
        i += 4;
    }
}
} // namespace

QString unescape(QStringView text, QStringView lineEnd)
{
    QString out;
    out.reserve(text.size());
    qsizetype done = 0; // text before `done` is in out
    eachEscape(text, [&](qsizetype i, char16_t c) {
        // Copies the plain text since the last escape. For "a\x2Cb" this adds "a", then the comma
        // is added and `done` becomes 5; the "b" is added after the walk.
        out += text.mid(done, i - done);
        if (c == 0x0D && !lineEnd.isNull()) out += lineEnd;
        else out += QChar(c);
        done = i + 4;
        return true;
    });
    out += text.mid(done);
    return out;
}

qsizetype escapedNulAt(QStringView text)
{
    qsizetype at = -1;
    eachEscape(text, [&](qsizetype i, char16_t c) {
        if (c == 0) at = i;
        // Answering false once an offset is set ends the walk, so the first NUL is the one
        // reported.
        return at < 0;
    });
    return at;
}

QString unescape(const QString &text, QStringView lineEnd)
{
    if (!text.contains(QLatin1Char('\\'))) return text;
    // The explicit view picks the other overload; passing `text` itself would call this function
    // again without end.
    return unescape(QStringView(text), lineEnd);
}

QString fill(const QString &templ, const Fills &values)
{
    // One flag for each value, so that a placeholder given twice takes its values in list order.
    QList<bool> used(values.size(), false);
    QString out;
    out.reserve(templ.size() + 64);
    const qsizetype n = templ.size();
    qsizetype i = 0;
    // The characters a placeholder may start with: any other is copied at once.
    QString starts;
    for (const auto &v : values)
        if (!v.first.isEmpty() && !starts.contains(v.first[0])) starts += v.first[0];
    while (i < n) {
        if (!starts.contains(templ[i])) {
            out += templ[i++];
            continue;
        }
        bool filled = false;
        for (qsizetype k = 0; k < values.size(); ++k) {
            if (used[k] || values[k].first.isEmpty()) continue;
            // The first unused entry that matches wins, so where one placeholder begins with
            // another, their order in the list decides.
            if (QStringView(templ).mid(i).startsWith(values[k].first)) {
                out += values[k].second;
                used[k] = true;
                // Steps over the placeholder in the template; the value went to `out` and is not
                // scanned.
                i += values[k].first.size();
                filled = true;
                break;
            }
        }
        // A start character that opens no placeholder is plain text. In "100%%KEY%" the first
        // percent sign is copied and the second starts the match.
        if (!filled) out += templ[i++];
    }
    return out;
}

} // namespace mExportText
