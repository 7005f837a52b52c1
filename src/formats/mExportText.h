#pragma once
// The texts of the export files, byte for byte: the format codes, the generic
// document heads and feet, the escapes of values and the filling of record
// templates. Every export writer builds its text here; the import undoes the
// value escapes with `unescape`.
//
// Files are UTF-8 without a byte-order mark and every line end is a single CR
// (mExportStream writes them), but for iCalendar, whose texts here end their
// lines with CR too and whose stream makes them content lines (`appendIcalLine`).
//
// Bytes (widget-free, src/formats): `mExportText` holds the format codes (1 CSV, 2 iCalendar, 3 XHTML, 4 XML),
// `extension`, the generic heads and feet (`head`, `foot`, `xhtmlHead(title)`, `xmlHead()`; the XML root's
// `bundleId()` is a setting, `setBundleId`), the value escapes and `fill`. `mExportStream` is the file: UTF-8, no
// byte-order mark, `write` (text as it is) and `writeLine` (text and one CR); it writes beside the target and
// replaces it only in `commit`, which answers false (target untouched) after any failed write.
//
// iCalendar is written for other programs (RFC 5545; nothing reads it back): the texts end their lines with CR like
// every export text, and the stream of an .ics file (`setContentLines`, set by `rbc_xprtCore::open`) writes each
// line folded at 75 octets with CR LF and leaves empty lines out (`appendIcalLine`). An entry is a VEVENT of whole
// days (DTEND the day after the stop date; a date not held, or in 9999, left out), a note a VJOURNAL related to its
// entry; UIDs "main-<key>-<owner>@" / "note-<key>-<owner>@" + `bundleId()`.
//
// XHTML values through `htmlText` (`appendHtmlText`): the text as typed, "&" "<" ">" as entities, line ends as "<br
// />", no "\xNN" escape (nobody imports an .htm).
//
// Escapes: XML values through `markup` (element content) or `markupAttribute`; besides the entities, the control
// characters XML 1.0 can't hold become "\xNN" and a backslash that would read as such an escape becomes "\x5C". CSV
// values through `csvValue`: quote "\x22", comma "\x2C", backslash "\x5C", each line end "\x0D"; a journal entry's
// description the same, but for its comma "\x2c" (`appendCsvDescription`). No double quote is left in a CSV file: a
// reader would take it for a quoted field. iCalendar TEXT values through `icalText` (the format's own backslash
// escapes). The import undoes the "\xNN" escapes of CSV and XML values with `mExportText::unescape` (one pass,
// either letter case). The same escapes on UTF-8 bytes (`appendMarkup`, `appendCsvValue`, `appendCsvDescription`,
// `appendIcalText`) share one implementation with the text forms; a writer of many records builds its bytes with
// them into an `mExportText::ByteSink` (appends through a pointer, no call into QByteArray per piece) and hands them
// over with `mExportStream::writeUtf8` a chunk (`mExportStream::kChunk`) at a time.
//
// Templates: `fill(templ, {{"%KEY%", a}, {"%VAL%", b}, {"%KEY%", c}})` fills each placeholder occurrence with the
// next value given for it, in one pass over the template: a value's text is never searched again.
// (`mRecordKey::fill` replaces the first remaining placeholder: never use it for export records.)
#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QList>
#include <QPair>
#include <QString>

#include <cstring>

namespace mExportText {

// Format codes, shared with the export assistant and the preference "xfmt".
enum Format : int { CSV = 1, ICal = 2, HTML = 3, XML = 4 };

// The extension of a format's file: ".csv", ".ics", ".htm", ".xml", or ".txt"
// for any other code.
QString extension(int format);

// ---- document frame --------------------------------------------------------------
// The generic head and foot of a format (written with no line end added):
// CSV none; iCalendar, XHTML 1.0 Strict and XML as the export files begin and
// end; any other code a comment placeholder.
QString head(int format);
QString foot(int format);
// The XHTML head with the given title text (already escaped), ending with the
// empty line after <body>.
QString xhtmlHead(const QString &title);
// The XML declaration, the root start tag with the application identifier, an empty line.
QString xmlHead();

// The reverse-domain identifier in the XML root's bundle-id (a setting of the
// application; "net.brondwick.halvorn" unless the program sets another); the
// iCalendar UIDs end with "@" and it. `bundleIdUtf8` is the same as UTF-8.
QString bundleId();
const QByteArray &bundleIdUtf8();
void setBundleId(const QString &id);

// ---- value escapes ------------------------------------------------------------------
// XML 1.0 escape for element content: "&" "<" ">" as entities, a CR as
// "&#13;" (a parser would read it as a line feed). A character
// that XML 1.0 cannot hold (U+0000-U+0008, U+000B, U+000C, U+000E-U+001F) is
// written as the four characters "\xNN" (upper-case hex), and a backslash that
// would otherwise read as such an escape (one followed by "x" and two hex
// digits) as "\x5C", so `unescape` gives the value back exactly; every other
// backslash stays. Non-characters U+FFFE, U+FFFF and lone surrogates become U+FFFD.
QString markup(const QString &text);
// The same for an attribute value in double quotes: also '"' as "&quot;",
// a line feed as "&#10;" and a tab as "&#9;" (kept from the parser's blanking).
QString markupAttribute(const QString &text);

// A CSV value: every double quote as "\x22", comma as "\x2C", backslash as
// "\x5C", and every line end (CR, LF or the pair CR LF, each one line end) as
// "\x0D", so that a value is one field of one line and reads back exactly.
QString csvValue(const QString &text);

// An iCalendar TEXT value by the format's own rules: backslash as "\\",
// semicolon as "\;", comma as "\,", a line end (CR, LF or CR LF) as "\n";
// other control characters but the tab are left out.
QString icalText(const QString &text);

// An XHTML text as the person typed it: "&" "<" ">" as entities and each line
// end (CR, LF or CR LF) as "<br />"; nothing else is escaped (a double quote,
// a backslash, "\x2C" stay as they are). A character XML 1.0 can't hold (a
// control character but the tab) is left out, and U+FFFE, U+FFFF and lone
// surrogates become U+FFFD, so the document stays well formed. For element
// content only: the XHTML exports put no value in an attribute.
QString htmlText(const QString &text);

// Bytes appended to a QByteArray at the cost of a copy each, for writers that
// build many records: the array is grown ahead and written through a pointer.
// It holds exactly the bytes written (and its old ones before them) after
// `finish()`, which the destructor calls; meanwhile use the sink only.
class ByteSink {
public:
    explicit ByteSink(QByteArray &out);
    ~ByteSink() { finish(); }
    ByteSink(const ByteSink &) = delete;
    ByteSink &operator=(const ByteSink &) = delete;

    void append(const char *bytes, qsizetype n)
    {
        if (n <= 0) return; // an empty view may carry no pointer at all
        if (m_end - m_at < n) grow(n);
        std::memcpy(m_at, bytes, size_t(n));
        m_at += n;
    }
    void append(QByteArrayView bytes) { append(bytes.data(), bytes.size()); }
    void append(char c)
    {
        if (m_at == m_end) grow(1);
        *m_at++ = c;
    }
    qsizetype size() const { return m_at - m_begin; }
    // The bytes so far; `clear` drops them and keeps the room.
    QByteArrayView bytes() const { return QByteArrayView(m_begin, size()); }
    void clear() { m_at = m_begin; }
    void finish();

private:
    void grow(qsizetype n);
    QByteArray &m_out;
    char *m_begin = nullptr, *m_at = nullptr, *m_end = nullptr;
};

// The same escapes appended to UTF-8 bytes, for writers that build their files
// as bytes: each appends the UTF-8 of what the text form above gives for the
// text whose (valid) UTF-8 is `utf8`. `appendMarkup` is `markup`; with a
// `lineEnd`, each line end (CR, LF or CR LF) is written as that text instead.
// `appendCsvDescription` is the CSV form of a journal entry's description:
// that of `csvValue` but for the comma, written "\x2c".
void appendMarkup(ByteSink &out, QByteArrayView utf8, QLatin1StringView lineEnd = {});
void appendHtmlText(ByteSink &out, QByteArrayView utf8);
void appendCsvValue(ByteSink &out, QByteArrayView utf8);
void appendCsvDescription(ByteSink &out, QByteArrayView utf8);
void appendIcalText(ByteSink &out, QByteArrayView utf8);
void appendMarkup(QByteArray &out, QByteArrayView utf8, QLatin1StringView lineEnd = {});
void appendCsvValue(QByteArray &out, QByteArrayView utf8);
void appendCsvDescription(QByteArray &out, QByteArrayView utf8);
void appendIcalText(QByteArray &out, QByteArrayView utf8);

// One iCalendar content line: the line's bytes (UTF-8, no line end), folded
// so that no line is longer than 75 octets (a continuation line starts with
// one blank; a character is never split), then CR LF. An empty line adds
// nothing: the format has no blank lines.
void appendIcalLine(QByteArray &out, QByteArrayView line);

// Undoes the "\xNN" escapes of csvValue and markup in one pass: each backslash,
// "x" (either case) and two hex digits (either case) becomes the character they
// name; nothing that results is looked at again. Other text stays as it is.
// With a `lineEnd`, the line-end escape "\x0D" gives that text instead of a CR.
QString unescape(const QString &text, QStringView lineEnd = {});
QString unescape(QStringView text, QStringView lineEnd = {});
// The offset of the first escape that unescape turns into a NUL (U+0000),
// which no stored text keeps; -1 when there is none.
qsizetype escapedNulAt(QStringView text);

// ---- templates -------------------------------------------------------------------------
// Fills a template in one pass over the template only: each placeholder
// occurrence, from left to right, takes the next value given for that
// placeholder (so {"%KEY%", a}, {"%VAL%", b}, {"%KEY%", c} fills
// "%KEY%,%KEY%,%VAL%" as "a,c,b"). A placeholder with no value left stays as
// it is; the values' own texts are never searched.
using Fills = QList<QPair<QString, QString>>;
QString fill(const QString &templ, const Fills &values);

} // namespace mExportText
