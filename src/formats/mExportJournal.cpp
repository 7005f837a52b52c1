/*
 * Builds the entries and the notes of a journal export as CSV, iCalendar, XHTML or XML text. Heads
 * and feet are plain strings, some with placeholders filled on each call, while CSV, XHTML and XML
 * records go through Template objects that are split once when the program starts and only read
 * after that. iCalendar records are put together property by property, with dateText deciding
 * whether a stored date counts as one. A section is its head, one append call per record, then its
 * foot, and the same format code must go to all of them. In XHTML the two sections point at each
 * other by number, so an entry's ntag has to equal its note's position plus 1.
 */
#include "mExportJournal.h"
#include "mExportText.h"
#include "store/mJournal.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <charconv>
#include <cstdio>

namespace mExportJournal {

using namespace mExportText;

namespace {
// These names serve fill() in the heads; the record templates spell their placeholders again as
// byte literals, because Template works on UTF-8 bytes.
const QString kKey = QStringLiteral("%KEY%");
const QString kGrp = QStringLiteral("%GRP%");
const QString kVer = QStringLiteral("%VER%");
const QString kNom = QStringLiteral("%NOM%");

const QString kGroup = QStringLiteral("RSVD");
const QString kVersion = QStringLiteral("1.2");

// ---- entries ----
const QString kCsvEntryHead = QStringLiteral("table,main\rid,ownr,desc,evnt,sdat,edat,dunk,clas,priv\r");
const QString kICalEntryHead = QStringLiteral("COMMENT:health journal\rX-KVJL-MAIN-GRP:%GRP%\r");
const QString kHtmlEntryHead =
    QStringLiteral("<center>\r"
                   "\t<h1>%NOM%'s Health Log</h1>\r"
                   "</center>\r"
                   "<table align=\"center\" border=\"0\" frame=\"hsides\" cellspacing=\"5\" width=\"100%\">\r"
                   "\t<col width=\"60%\" />\r"
                   "\t<col width=\"10%\" />\r"
                   "\t<col width=\"10%\" />\r"
                   "\t<col width=\"20%\" />\r"
                   "\t<tr>\r"
                   "\t\t<td align=\"center\">Log Entries</td>\r"
                   "\t\t<td align=\"center\">Start Date</td>\r"
                   "\t\t<td align=\"center\">Stop Date</td>\r"
                   "\t\t<td align=\"center\">Category</td>\r"
                   "\t</tr>\r"
                   "\t\r");
// The table, ownr, grup and vers attributes are fixed text around three placeholders; the two
// different notations of a tab and a CR are part of the bytes written, so a change here changes
// the format.
const QString kXmlEntryHead =
    QStringLiteral("\t<LogEntries table=\"main\" ownr=\"%KEY%\" grup=\"%GRP%\" vers=\"%VER%\">\r");

// ---- record templates, split once at their placeholders ----
// How a value goes into a record.
enum class Esc { None, CsvDescription, CsvValue, Markup, Html, MarkupEscapedEnds };

// Holds a view, not a copy: the bytes behind text must live until Template::append returns. That
// is why the callers keep their Numbers and built texts in named locals.
struct Value {
    QByteArrayView text;
    // None suits digits, true/false, dates, colours and XHTML that is already built; a text typed
    // by a user needs one of the other kinds, or its commas or angle brackets would break the
    // record.
    Esc how = Esc::None;
};

void appendValue(ByteSink &out, const Value &v)
{
    switch (v.how) {
    case Esc::None: out.append(v.text); break;
    case Esc::CsvDescription: appendCsvDescription(out, v.text); break;
    case Esc::CsvValue: appendCsvValue(out, v.text); break;
    case Esc::Markup: appendMarkup(out, v.text); break;
    case Esc::Html: appendHtmlText(out, v.text); break;
    // The argument is four characters, a backslash and x0D, not a CR byte.
    case Esc::MarkupEscapedEnds: appendMarkup(out, v.text, QLatin1StringView("\\x0D")); break;
    }
}

// A record template with its placeholders found once. The values are given in
// `order` (the placeholder each value fills); each placeholder occurrence, from
// left to right, takes the next value given for it (as mExportText::fill does),
// and a placeholder with no value left stays as it is.
class Template {
public:
    // Finds each placeholder from left to right and gives it a slot, the index of its value in
    // `order`. In kCsvEntry the three %KEY% take slots 0, 1 and 7 and the three %FLG% slots 3, 6
    // and 8. Only views of `text` are kept, so it must outlive the Template, as a string literal
    // does.
    Template(const char *text, std::initializer_list<const char *> order) : m_values(int(order.size()))
    {
        const QByteArrayView t(text);
        QList<QByteArrayView> names(order.begin(), order.end());
        // Counts the occurrences of a name met so far. The search below stops at the first match,
        // so a repeated name counts at its first index only: for %FLG% in kCsvEntry that is
        // seen[3].
        QList<int> seen(names.size(), 0);
        qsizetype start = 0;
        for (qsizetype i = 0; i < t.size();) {
            int slot = -1;
            qsizetype length = 0;
            for (qsizetype k = 0; k < names.size() && slot < 0; ++k) {
                if (!t.sliced(i).startsWith(names[k])) continue;
                length = names[k].size();
                // The value of this occurrence: the next one given for the name.
                int left = seen[k]++;
                // Walks the equal names and stops at the one numbered `left`. For the third %KEY%
                // of kCsvEntry left is 2, so indexes 0 and 1 are passed over and 7 is taken.
                for (qsizetype j = 0; j < names.size(); ++j)
                    if (names[j] == names[k] && left-- == 0) {
                        slot = int(j);
                        break;
                    }
                if (slot < 0) length = 0;
                break;
            }
            // No placeholder here, or one whose values are used up: the byte stays in the running
            // literal, since start doesn't move.
            if (slot < 0) {
                ++i;
                continue;
            }
            m_pieces.append({t.sliced(start, i - start), slot});
            i += length;
            start = i;
        }
        // The tail after the last placeholder, added even when empty. There is thus one piece more
        // than there are filled placeholders, and a template without any is a single piece.
        m_pieces.append({t.sliced(start), -1});
    }

    // The values come in the order given to the constructor, which need not be the order of the
    // text: kHtmlEntry takes the category as value 4, though its cell comes last.
    void append(ByteSink &out, std::initializer_list<Value> values) const
    {
        // Checked in debug builds only. Slots index the values directly, so a call must pass
        // exactly as many as `order` has names.
        Q_ASSERT(int(values.size()) == m_values);
        const Value *v = values.begin();
        for (const Piece &p : m_pieces) {
            out.append(p.literal);
            if (p.slot >= 0) appendValue(out, v[p.slot]);
        }
    }

private:
    struct Piece {
        QByteArrayView literal;
        int slot; // the value after the literal; -1 after the last
    };
    QList<Piece> m_pieces;
    int m_values;
};

// A key or number as decimal digits ("-" before a negative).
class Number {
public:
    // 24 bytes hold any qint64: the longest, the lowest negative value, takes 20 with its sign.
    // There is no terminating zero, so read the digits only through m_size.
    explicit Number(qint64 value)
        : m_size(int(std::to_chars(m_digits, m_digits + sizeof m_digits, value).ptr - m_digits))
    {}
    // Not copyable, because the views it hands out point into its own digits.
    Number(const Number &) = delete;
    operator QByteArrayView() const { return QByteArrayView(m_digits, m_size); }
    // The result points into this object, so the Number must outlive the append call that uses the
    // value.
    Value value() const { return {*this}; }

private:
    char m_digits[24];
    int m_size;
};

const Template kCsvEntry("%KEY%,%KEY%,%LOG%,%FLG%,%BGN%,%END%,%FLG%,%KEY%,%FLG%",
                         {"%KEY%", "%KEY%", "%LOG%", "%FLG%", "%BGN%", "%END%", "%FLG%", "%KEY%", "%FLG%"});
// The four %HUE% take the first four values, so all cells of a row get the same colour only if the
// caller repeats it four times.
const Template kHtmlEntry("\t<tr>\r"
                          "\t\t<td  align=\"left\" bgcolor=\"#%HUE%\">\r"
                          "\t\t\t%LOG%\r"
                          "\t\t\t%MRK%\r"
                          "\t\t</td>\r"
                          "\t\t<td  align=\"center\" bgcolor=\"#%HUE%\">%BGN%</td>\r"
                          "\t\t<td  align=\"center\" bgcolor=\"#%HUE%\">%END%</td>\r"
                          "\t\t<td  align=\"center\" bgcolor=\"#%HUE%\">%CLS%</td>\r"
                          "\t</tr>\r",
                          {"%HUE%", "%HUE%", "%HUE%", "%HUE%", "%CLS%", "%LOG%", "%MRK%", "%BGN%", "%END%"});
const Template kHtmlMarker("<sup id=\"log%MRK%\"><a href=\"#note%REF%\">[%NUM%]</a></sup>\r",
                           {"%MRK%", "%REF%", "%NUM%"});
// The three %FLG% are told apart by position alone: priv, then evnt, then dunk. Likewise the first
// %KEY% is the entry's key and the second its category's. Moving an attribute means moving its
// value in appendEntry too.
const Template kXmlEntry("\t\t<Log id=\"%KEY%\" priv=\"%FLG%\" dadd=\"%ADD%\" dmod=\"%MOD%\">\r"
                         "\t\t\t<Description field=\"desc\">%LOG%</Description>\r"
                         "\t\t\t<Type evnt=\"%FLG%\">%VAL%</Type>\r"
                         "\t\t\t<StartDate field=\"sdat\" dunk=\"%FLG%\">%BGN%</StartDate>\r"
                         "\t\t\t<EndDate field=\"edat\">%END%</EndDate>\r"
                         "\t\t\t<Category field=\"clas\" id=\"%KEY%\">%CLS%</Category>\r"
                         "\t\t</Log>\r"
                         "\t\t",
                         {"%KEY%", "%FLG%", "%ADD%", "%MOD%", "%LOG%", "%FLG%", "%VAL%", "%FLG%", "%BGN%", "%END%",
                          "%KEY%", "%CLS%"});
const QString kCsvEntryFoot = QStringLiteral("table,end\r");
const QString kHtmlEntryFoot = QStringLiteral("</table>\r");
const QString kXmlEntryFoot = QStringLiteral("\t</LogEntries>\r");

// ---- notes ----
const QString kCsvNoteHead = QStringLiteral("\rtable,kvJL\rid,ownr,main,desc\r");
const QString kHtmlNoteHead = QStringLiteral("\r<center>\r\t<h1>%NOM%'s Health Notes</h1>\r</center>\r<ol>\r");
const QString kXmlNoteHead = QStringLiteral("\r\t<LogNotes table=\"kvJL\" ownr=\"%KEY%\" vers=\"%VER%\">\r");

const Template kCsvNote("%KEY%,%KEY%,%KEY%,%VAL%", {"%KEY%", "%KEY%", "%KEY%", "%VAL%"});
const Template kHtmlNote("\t<li id=\"note%MRK%\"><b><a href=\"#log%REF%\" title=\"\">^</a></b>%VAL%</li>\r",
                         {"%MRK%", "%REF%", "%VAL%"});
const Template kXmlNote("\t\t<Note id=\"%KEY%\" main=\"%KEY%\" dadd=\"%ADD%\" dmod=\"%MOD%\">\r"
                        "\t\t\t%VAL%\r"
                        "\t\t</Note>\r",
                        {"%KEY%", "%KEY%", "%ADD%", "%MOD%", "%VAL%"});
const QString kCsvNoteFoot = QStringLiteral("table,end\r");
const QString kHtmlNoteFoot = QStringLiteral("</ol>\r");
const QString kXmlNoteFoot = QStringLiteral("\t</LogNotes>\r");

QByteArrayView flag(bool b) { return b ? QByteArrayView("true") : QByteArrayView("false"); }
QString key(qint32 k) { return QString::number(k); }
// Replaces an empty date only; a text that isn't a valid date passes through as stored.
QByteArrayView orNone(QByteArrayView date, QByteArrayView none) { return date.isEmpty() ? none : date; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr QByteArrayView kNoDate = "----";      // XML
constexpr QByteArrayView kNoDateHtml = "-----"; // XHTML
// After a date of an entry whose dates are uncertain, in XHTML: in words, for
// a reader who can't tell the row's colour.
constexpr QByteArrayView kUncertainHtml = " (uncertain)";

// A date of an entry in XHTML: "-----" when it holds none; marked in words
// when the entry's dates are uncertain.
QByteArray htmlDate(QByteArrayView date, bool uncertain)
{
    QByteArray out = (date.isEmpty() ? kNoDateHtml : date).toByteArray();
    if (uncertain && !date.isEmpty()) out.append(kUncertainHtml);
    return out;
}
constexpr QByteArrayView kPlainRow = "e6e6e6";
constexpr QByteArrayView kNotImplemented = "*NOT IMPLEMENTED*";

// ---- iCalendar values ----
// The date of an SQL date (yyyy-mm-dd) as "yyyymmdd".
void appendIcalDate(ByteSink &out, QByteArrayView sql)
{
    // Needs the ten bytes that dateText returns. Offsets 5 and 8 step over the dashes: 2024-03-05
    // becomes 20240305.
    out.append(sql.first(4));
    out.append(sql.sliced(5, 2));
    out.append(sql.sliced(8, 2));
}

// A date-time in UTC: the start of the stored day; the moment of the export
// for a record without the date (every writer of the journal sets it).
void appendIcalStamp(ByteSink &out, QByteArrayView sql)
{
    if (sql.isEmpty()) {
        out.append(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1());
        return;
    }
    appendIcalDate(out, sql);
    out.append(QByteArrayView("T000000Z"));
}

// The UID of a record, the same in every export of it: its kind, its key and
// its owner's at the program's domain, as "main-12-3@net.brondwick.halvorn".
void appendUid(ByteSink &out, QByteArrayView kind, qint32 id, qint32 owner)
{
    // Built from the key and owner only, so an entry's UID can be made again from a note, without
    // the entry at hand.
    const Number key(id), ownr(owner);
    out.append(kind);
    out.append('-');
    out.append(key);
    out.append('-');
    out.append(ownr);
    out.append('@');
    out.append(bundleIdUtf8());
}
constexpr QByteArrayView kEntryUid = "main";
constexpr QByteArrayView kNoteUid = "note";

// An SQL date's parts.
QDate sqlDate(QByteArrayView sql)
{
    // Reads digits without checking them, so pass only what dateText has accepted.
    const auto number = [&](int at, int digits) {
        int n = 0;
        for (int i = at; i < at + digits; ++i) n = n * 10 + (sql[i] - '0');
        return n;
    };
    return QDate(number(0, 4), number(5, 2), number(8, 2));
}

// An entry as a VEVENT of whole days: DTEND is the day after the stop date
// (the end is not part of the event); a date the entry doesn't hold, or a stop
// date in the year 9999 (no end) or before the start, is left out.
void appendICalEntry(ByteSink &out, const Entry &e)
{
    // Views into the entry's own bytes, cut to ten characters or empty; the helpers below rely on
    // that length.
    const QByteArrayView start = dateText(e.sdat), stop = dateText(e.edat);
    out.append(QByteArrayView("BEGIN:VEVENT\rUID:"));
    appendUid(out, kEntryUid, e.id, e.ownr);
    out.append(QByteArrayView("\rDTSTAMP:"));
    appendIcalStamp(out, dateText(e.dadd));
    if (const QByteArrayView changed = dateText(e.dmod); !changed.isEmpty()) {
        out.append(QByteArrayView("\rLAST-MODIFIED:"));
        appendIcalStamp(out, changed);
    }
    if (!start.isEmpty()) {
        out.append(QByteArrayView("\rDTSTART;VALUE=DATE:"));
        appendIcalDate(out, start);
    }
    // With a fixed width and leading zeros, comparing the bytes compares the dates. Leaving out
    // 9999 also keeps the next day within four year digits: the latest stop date let through,
    // 9998-12-31, gives 99990101.
    if (!stop.isEmpty() && !stop.startsWith("9999-") && stop >= start) {
        // Goes through QDate so that month ends and leap years come out right: 2024-02-28 gives
        // 20240229, and 2024-12-31 gives 20250101.
        const QDate end = sqlDate(stop).addDays(1);
        // Eight digits and the zero that snprintf adds; only the eight digits are written.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%04d%02d%02d", end.year(), end.month(), end.day());
        out.append(QByteArrayView("\rDTEND;VALUE=DATE:"));
        out.append(digits, 8);
    }
    out.append(e.priv ? QByteArrayView("\rCLASS:PRIVATE\rCATEGORIES:") : QByteArrayView("\rCLASS:PUBLIC\rCATEGORIES:"));
    appendIcalText(out, e.ctag);
    out.append(QByteArrayView("\rSUMMARY:"));
    appendIcalText(out, e.desc);
    out.append(QByteArrayView("\rX-KVJL-MAIN-EVENT:"));
    out.append(flag(e.evnt));
    out.append(QByteArrayView("\rX-KVJL-MAIN-UNKN:"));
    out.append(flag(e.dunk));
    out.append(QByteArrayView("\rX-KVJL-MAIN-ID:"));
    const Number id(e.id);
    out.append(id);
    out.append(QByteArrayView("\rEND:VEVENT\r"));
}

// A note as a VJOURNAL of its own, related to its entry's VEVENT.
void appendICalNote(ByteSink &out, const Note &n)
{
    out.append(QByteArrayView("BEGIN:VJOURNAL\rUID:"));
    appendUid(out, kNoteUid, n.id, n.ownr);
    out.append(QByteArrayView("\rDTSTAMP:"));
    appendIcalStamp(out, dateText(n.dadd));
    out.append(QByteArrayView("\rRELATED-TO:"));
    // Must give the same text as the entry's own UID. It takes the owner from the note, so the
    // link holds only while a note and its entry have the same owner.
    appendUid(out, kEntryUid, n.main, n.ownr);
    out.append(QByteArrayView("\rDESCRIPTION:"));
    appendIcalText(out, n.desc);
    out.append(QByteArrayView("\rEND:VJOURNAL\r"));
}
} // namespace

// Checks the shape first, then the calendar: 2024-03-05 10:20 gives 2024-03-05, while 2023-02-29
// and 2024-3-5 give nothing. The result is a view into `stored` and must not outlive it.
QByteArrayView dateText(QByteArrayView stored)
{
    if (stored.size() < 10) return {};
    // Must come before number() below, which subtracts '0' from each byte and would make a
    // meaningless number of anything else.
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isDigit(stored[i])) return {};
    if (stored[4] != '-' || stored[7] != '-') return {};
    const auto number = [&](int at, int digits) {
        int n = 0;
        for (int i = at; i < at + digits; ++i) n = n * 10 + (stored[i] - '0');
        return n;
    };
    if (!QDate::isValid(number(0, 4), number(5, 2), number(8, 2))) return {};
    return stored.first(10);
}

// The mask drops bits above the colour, such as an alpha byte, and the padding restores leading
// zeros: 0xFF00CC66 is cut to cc66 and comes out as 00cc66.
QByteArray colourText(unsigned rgb) { return QByteArray::number(rgb & 0xFFFFFFu, 16).rightJustified(6, '0'); }

// ---- entries ---------------------------------------------------------------------

QString entryHead(int format, qint32 owner, const QString &fullName)
{
    switch (format) {
    case CSV: return kCsvEntryHead;
    case ICal: return fill(kICalEntryHead, {{kGrp, kGroup}});
    // The name is escaped before filling, since fill puts a value in as it stands.
    case HTML: return fill(kHtmlEntryHead, {{kNom, htmlText(fullName)}});
    case XML: return fill(kXmlEntryHead, {{kGrp, kGroup}, {kKey, key(owner)}, {kVer, kVersion}});
    default: return {};
    }
}

void appendEntry(ByteSink &out, int format, const Entry &e, const Colours &colours)
{
    const Number id(e.id);
    switch (format) {
    case CSV: {
        const Number ownr(e.ownr), clas(e.clas);
        // Dates go out as stored, and a missing one leaves an empty field, unlike the dashes of
        // XHTML and XML.
        kCsvEntry.append(out, {id.value(),
                               ownr.value(),
                               {e.desc, Esc::CsvDescription},
                               {flag(e.evnt)},
                               {e.sdat},
                               {e.edat},
                               {flag(e.dunk)},
                               clas.value(),
                               {flag(e.priv)}});
        return;
    }
    case ICal: appendICalEntry(out, e); return;
    case HTML: {
        // Private wins over uncertain: a private entry with uncertain dates has the private
        // colour, and only the words after its dates tell of the uncertainty.
        const QByteArrayView hue = e.priv   ? QByteArrayView(colours.priv)
                                   : e.dunk ? QByteArrayView(colours.unsure)
                                            : kPlainRow;
        QByteArray marker;
        // One number makes both ends of the link: ntag 3 gives the id log3, the target #note3 and
        // the text [3]. With ntag 0 the marker stays empty and its line in the cell holds only
        // tabs.
        if (e.ntag > 0) {
            const Number n(e.ntag);
            ByteSink sink(marker);
            kHtmlMarker.append(sink, {n.value(), n.value(), n.value()});
        }
        const QByteArray start = htmlDate(e.sdat, e.dunk);
        // The stop date as shown can be a word instead of a date, so the raw edat goes in along
        // with the formatted text. Latin-1 is enough for both ways, as long as these texts are
        // ASCII.
        const QByteArray stop =
            mJournal::stopShown(e.evnt, QString::fromLatin1(e.edat), [&] { return QString::fromLatin1(htmlDate(e.edat, e.dunk)); })
                .toLatin1();
        // The marker goes in unescaped because it is XHTML already; escaping it would show its
        // tags as text. The description and category are escaped on the way in.
        kHtmlEntry.append(
            out, {{hue}, {hue}, {hue}, {hue}, {e.ctag, Esc::Html}, {e.desc, Esc::Html}, {marker}, {start}, {stop}});
        return;
    }
    case XML: {
        const Number clas(e.clas);
        kXmlEntry.append(out, {id.value(),
                               {flag(e.priv)},
                               {orNone(e.dadd, kNoDate)},
                               {orNone(e.dmod, kNoDate)},
                               {e.desc, Esc::Markup},
                               {flag(e.evnt)},
                               {e.evnt ? QByteArrayView("event") : QByteArrayView("milestone")},
                               {flag(e.dunk)},
                               {orNone(e.sdat, kNoDate)},
                               {orNone(e.edat, kNoDate)},
                               clas.value(),
                               {e.ctag, Esc::Markup}});
        return;
    }
    // An unknown code writes this text once for each record, while the heads and feet return
    // nothing for it.
    default: out.append(kNotImplemented);
    }
}

void appendEntry(QByteArray &out, int format, const Entry &entry, const Colours &colours)
{
    ByteSink sink(out);
    appendEntry(sink, format, entry, colours);
}

QString entryRecord(int format, const Entry &entry, const Colours &colours)
{
    QByteArray out;
    appendEntry(out, format, entry, colours);
    // Relies on the entry's texts being valid UTF-8; fromUtf8 would put replacement characters for
    // other bytes, and the result would no longer match what appendEntry wrote.
    return QString::fromUtf8(out);
}

QString entryFoot(int format)
{
    switch (format) {
    case CSV: return kCsvEntryFoot;
    case HTML: return kHtmlEntryFoot;
    case XML: return kXmlEntryFoot;
    default: return {}; // iCalendar has none
    }
}

// ---- notes -----------------------------------------------------------------------

QString noteHead(int format, qint32 owner, const QString &fullName)
{
    switch (format) {
    case CSV: return kCsvNoteHead;
    case HTML: return fill(kHtmlNoteHead, {{kNom, htmlText(fullName)}});
    case XML: return fill(kXmlNoteHead, {{kKey, key(owner)}, {kVer, kVersion}});
    // iCalendar ends up here as well: its notes follow the entries without a head, each being a
    // component of its own.
    default: return {};
    }
}

void appendNote(ByteSink &out, int format, int position, const Note &n)
{
    const Number id(n.id);
    switch (format) {
    case CSV: {
        const Number ownr(n.ownr), main(n.main);
        kCsvNote.append(out, {id.value(), ownr.value(), main.value(), {n.desc, Esc::CsvValue}});
        return;
    }
    case ICal: appendICalNote(out, n); return;
    case HTML: {
        // Position 2 gives number 3, hence the id note3 and a link back to log3, which the entry
        // with ntag 3 carries. Widening before the addition keeps the highest int from
        // overflowing.
        const Number number(qint64(position) + 1);
        kHtmlNote.append(out, {number.value(), number.value(), {n.desc, Esc::Html}});
        return;
    }
    case XML: {
        const Number main(n.main);
        // A missing date leaves an empty attribute here, where an entry writes four dashes.
        kXmlNote.append(out, {id.value(), main.value(), {n.dadd}, {n.dmod}, {n.desc, Esc::MarkupEscapedEnds}});
        return;
    }
    default: out.append(kNotImplemented);
    }
}

void appendNote(QByteArray &out, int format, int position, const Note &note)
{
    ByteSink sink(out);
    appendNote(sink, format, position, note);
}

QString noteRecord(int format, int position, const Note &note)
{
    QByteArray out;
    appendNote(out, format, position, note);
    return QString::fromUtf8(out);
}

QString noteFoot(int format)
{
    switch (format) {
    case CSV: return kCsvNoteFoot;
    case HTML: return kHtmlNoteFoot;
    case XML: return kXmlNoteFoot;
    default: return {};
    }
}

} // namespace mExportJournal
