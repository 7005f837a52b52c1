#include "mExportJournal.h"
#include "mExportText.h"

#include <QDate>

namespace mExportJournal {

using namespace mExportText;

namespace {
const QString kKey = QStringLiteral("%KEY%");
const QString kGrp = QStringLiteral("%GRP%");
const QString kVer = QStringLiteral("%VER%");
const QString kNom = QStringLiteral("%NOM%");
const QString kLog = QStringLiteral("%LOG%");
const QString kFlg = QStringLiteral("%FLG%");
const QString kBgn = QStringLiteral("%BGN%");
const QString kEnd = QStringLiteral("%END%");
const QString kAdd = QStringLiteral("%ADD%");
const QString kMod = QStringLiteral("%MOD%");
const QString kCls = QStringLiteral("%CLS%");
const QString kHue = QStringLiteral("%HUE%");
const QString kMrk = QStringLiteral("%MRK%");
const QString kRef = QStringLiteral("%REF%");
const QString kNum = QStringLiteral("%NUM%");
const QString kVal = QStringLiteral("%VAL%");
const QString kClk = QStringLiteral("%CLK%");

const QString kGroup = QStringLiteral("RSVD");
const QString kVersion = QStringLiteral("1.2");
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kNotImplemented = QStringLiteral("*NOT IMPLEMENTED*");
const QString kNoDate = QStringLiteral("----");      // iCalendar and XML
const QString kNoDateHtml = QStringLiteral("-----"); // XHTML
const QString kPlainRow = QStringLiteral("e6e6e6");

// ---- entries ----
const QString kCsvEntryHead = QStringLiteral("table,main\rid,ownr,desc,evnt,sdat,edat,dunk,clas,priv\r");
const QString kICalEntryHead = QStringLiteral("COMMENT:health journal\rX-KVJL-MAIN-GRP:%GRP%\r");
const QString kHtmlEntryHead = QStringLiteral(
    "<center>\r"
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
const QString kXmlEntryHead = QStringLiteral("\t<LogEntries table=\"main\" ownr=\"%KEY%\" grup=\"%GRP%\" vers=\"%VER%\">\r");

const QString kCsvEntry = QStringLiteral("%KEY%,%KEY%,%LOG%,%FLG%,%BGN%,%END%,%FLG%,%KEY%,%FLG%");
const QString kICalEntry = QStringLiteral("BEGIN:VEVENT\r"
                                          "DTSTAMP:%ADD%\r"
                                          "LAST-MODIFIED:%MOD%\r"
                                          "DTSTART:%BGN%\r"
                                          "DTEND:%END%\r"
                                          "CLASS:%FLG%\r"
                                          "CATEGORIES:%CLS%\r"
                                          "SUMMARY:%LOG%\r"
                                          "X-KVJL-MAIN-EVENT:%FLG%\r"
                                          "X-KVJL-MAIN-UNKN:%FLG%\r"
                                          "X-KVJL-MAIN-ID:%KEY%\r"
                                          "END:VEVENT\r");
const QString kHtmlEntry = QStringLiteral("\t<tr>\r"
                                          "\t\t<td  align=\"left\" bgcolor=\"#%HUE%\">\r"
                                          "\t\t\t%LOG%\r"
                                          "\t\t\t%MRK%\r"
                                          "\t\t</td>\r"
                                          "\t\t<td  align=\"center\" bgcolor=\"#%HUE%\">%BGN%</td>\r"
                                          "\t\t<td  align=\"center\" bgcolor=\"#%HUE%\">%END%</td>\r"
                                          "\t\t<td  align=\"center\" bgcolor=\"#%HUE%\">%CLS%</td>\r"
                                          "\t</tr>\r");
const QString kHtmlMarker = QStringLiteral("<sup id=\"log%MRK%\"><a href=\"#note%REF%\">[%NUM%]</a></sup>\r");
const QString kXmlEntry = QStringLiteral("\t\t<Log id=\"%KEY%\" priv=\"%FLG%\" dadd=\"%ADD%\" dmod=\"%MOD%\">\r"
                                         "\t\t\t<Description field=\"desc\">%LOG%</Description>\r"
                                         "\t\t\t<Type evnt=\"%FLG%\">%VAL%</Type>\r"
                                         "\t\t\t<StartDate field=\"sdat\" dunk=\"%FLG%\">%BGN%</StartDate>\r"
                                         "\t\t\t<EndDate field=\"edat\">%END%</EndDate>\r"
                                         "\t\t\t<Category field=\"clas\" id=\"%KEY%\">%CLS%</Category>\r"
                                         "\t\t</Log>\r"
                                         "\t\t");

const QString kCsvEntryFoot = QStringLiteral("table,end\r");
const QString kHtmlEntryFoot = QStringLiteral("</table>\r");
const QString kXmlEntryFoot = QStringLiteral("\t</LogEntries>\r");

// ---- notes ----
const QString kCsvNoteHead = QStringLiteral("\rtable,kvJL\rid,ownr,main,desc\r");
const QString kICalNoteHead = QStringLiteral("BEGIN:VJOURNAL\r");
const QString kHtmlNoteHead = QStringLiteral("\r<center>\r\t<h1>%NOM%'s Health Notes</h1>\r</center>\r<ol>\r");
const QString kXmlNoteHead = QStringLiteral("\r\t<LogNotes table=\"kvJL\" ownr=\"%KEY%\" vers=\"%VER%\">\r");

const QString kCsvNote = QStringLiteral("%KEY%,%KEY%,%KEY%,%VAL%");
const QString kICalNote = QStringLiteral("UID:%KEY%\rDTSTAMP:%CLK%\rDESCRIPTION:%VAL%\r");
const QString kHtmlNote = QStringLiteral("\t<li id=\"note%MRK%\"><b><a href=\"#log%REF%\" title=\"\">^</a></b>%VAL%</li>\r");
const QString kXmlNote = QStringLiteral("\t\t<Note id=\"%KEY%\" main=\"%KEY%\" dadd=\"%ADD%\" dmod=\"%MOD%\">\r"
                                        "\t\t\t%VAL%\r"
                                        "\t\t</Note>\r");

const QString kCsvNoteFoot = QStringLiteral("table,end\r");
const QString kICalNoteFoot = QStringLiteral("END:VJOURNAL\r");
const QString kHtmlNoteFoot = QStringLiteral("</ol>\r");
const QString kXmlNoteFoot = QStringLiteral("\t</LogNotes>\r");

const QString &flag(bool b) { return b ? kTrue : kFalse; }
QString key(qint32 k) { return QString::number(k); }
QString orNone(const QString &date, const QString &none) { return date.isEmpty() ? none : date; }

// The text markup-escaped line by line, the line ends (CR, LF or CR LF) as `lineEnd`.
QString markupLines(const QString &text, QLatin1String lineEnd)
{
    QString out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        out += markup(text.mid(start, i - start));
        out += lineEnd;
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start == 0) return markup(text);
    out += markup(text.mid(start));
    return out;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
} // namespace

QString dateText(const QString &stored)
{
    if (stored.size() < 10) return {};
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isDigit(stored[i])) return {};
    if (stored[4] != QLatin1Char('-') || stored[7] != QLatin1Char('-')) return {};
    const int y = QStringView(stored).mid(0, 4).toInt(), m = QStringView(stored).mid(5, 2).toInt(),
              d = QStringView(stored).mid(8, 2).toInt();
    if (!QDate::isValid(y, m, d)) return {};
    return stored.size() == 10 ? stored : stored.left(10);
}

QString colourText(unsigned rgb) { return QString::asprintf("%06x", rgb & 0xFFFFFFu); }

QString csvEntry(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case ',': out += QLatin1String("\\x2c"); break;
        case '\\': out += QLatin1String("\\x5C"); break;
        case '\r':
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
            out += QLatin1String("\\x0D");
            break;
        case '\n': out += QLatin1String("\\x0D"); break;
        default: out += c;
        }
    }
    return out;
}

// ---- entries ---------------------------------------------------------------------

QString entryHead(int format, qint32 owner, const QString &fullName)
{
    switch (format) {
    case CSV: return kCsvEntryHead;
    case ICal: return fill(kICalEntryHead, {{kGrp, kGroup}});
    case HTML: return fill(kHtmlEntryHead, {{kNom, markup(fullName)}});
    case XML: return fill(kXmlEntryHead, {{kGrp, kGroup}, {kKey, key(owner)}, {kVer, kVersion}});
    default: return {};
    }
}

QString entryRecord(int format, const Entry &e, const Colours &colours)
{
    switch (format) {
    case CSV:
        return fill(kCsvEntry, {{kKey, key(e.id)},
                                {kKey, key(e.ownr)},
                                {kLog, csvEntry(e.desc)},
                                {kFlg, flag(e.evnt)},
                                {kBgn, e.sdat},
                                {kEnd, e.edat},
                                {kFlg, flag(e.dunk)},
                                {kKey, key(e.clas)},
                                {kFlg, flag(e.priv)}});
    case ICal:
        return fill(kICalEntry, {{kAdd, orNone(e.dadd, kNoDate)},
                                 {kMod, orNone(e.dmod, kNoDate)},
                                 {kBgn, orNone(e.sdat, kNoDate)},
                                 {kEnd, orNone(e.edat, kNoDate)},
                                 {kFlg, e.priv ? QStringLiteral("private") : QStringLiteral("public")},
                                 {kCls, icalText(e.ctag)},
                                 {kLog, icalText(e.desc)},
                                 {kFlg, flag(e.evnt)},
                                 {kFlg, flag(e.dunk)},
                                 {kKey, key(e.id)}});
    case HTML: {
        const QString &hue = e.priv ? colours.priv : e.dunk ? colours.unsure : kPlainRow;
        QString marker;
        if (e.ntag > 0) {
            const QString n = key(e.ntag);
            marker = fill(kHtmlMarker, {{kMrk, n}, {kRef, n}, {kNum, n}});
        }
        return fill(kHtmlEntry, {{kHue, hue},
                                 {kHue, hue},
                                 {kHue, hue},
                                 {kHue, hue},
                                 {kCls, markup(e.ctag)},
                                 {kLog, markup(e.desc)},
                                 {kMrk, marker},
                                 {kBgn, orNone(e.sdat, kNoDateHtml)},
                                 {kEnd, orNone(e.edat, kNoDateHtml)}});
    }
    case XML:
        return fill(kXmlEntry, {{kKey, key(e.id)},
                                {kFlg, flag(e.priv)},
                                {kAdd, orNone(e.dadd, kNoDate)},
                                {kMod, orNone(e.dmod, kNoDate)},
                                {kLog, markup(e.desc)},
                                {kFlg, flag(e.evnt)},
                                {kVal, e.evnt ? QStringLiteral("event") : QStringLiteral("milestone")},
                                {kFlg, flag(e.dunk)},
                                {kBgn, orNone(e.sdat, kNoDate)},
                                {kEnd, orNone(e.edat, kNoDate)},
                                {kKey, key(e.clas)},
                                {kCls, markup(e.ctag)}});
    default: return kNotImplemented;
    }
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
    case ICal: return kICalNoteHead;
    case HTML: return fill(kHtmlNoteHead, {{kNom, markup(fullName)}});
    case XML: return fill(kXmlNoteHead, {{kKey, key(owner)}, {kVer, kVersion}});
    default: return {};
    }
}

QString noteRecord(int format, int position, const Note &n)
{
    switch (format) {
    case CSV: return fill(kCsvNote, {{kKey, key(n.id)}, {kKey, key(n.ownr)}, {kKey, key(n.main)}, {kVal, csvValue(n.desc)}});
    case ICal:
        return fill(kICalNote, {{kKey, key(n.id)}, {kClk, orNone(n.dadd, kNoDate)}, {kVal, icalText(n.desc)}});
    case HTML: {
        const QString number = key(position + 1);
        return fill(kHtmlNote, {{kMrk, number}, {kRef, number}, {kVal, markupLines(n.desc, QLatin1String("<br />"))}});
    }
    case XML:
        return fill(kXmlNote, {{kKey, key(n.id)},
                               {kKey, key(n.main)},
                               {kAdd, n.dadd},
                               {kMod, n.dmod},
                               {kVal, markupLines(n.desc, QLatin1String("\\x0D"))}});
    default: return kNotImplemented;
    }
}

QString noteFoot(int format)
{
    switch (format) {
    case CSV: return kCsvNoteFoot;
    case ICal: return kICalNoteFoot;
    case HTML: return kHtmlNoteFoot;
    case XML: return kXmlNoteFoot;
    default: return {};
    }
}

} // namespace mExportJournal
