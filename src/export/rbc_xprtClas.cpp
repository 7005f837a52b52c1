/*
 * Turns category rows into one framed document by filling a text template per format. exportBegin
 * writes the head, exportCategory handles one row at a time and exportEnd writes the foot. CSV,
 * XHTML and XML rows go to the stream as they come, while iCalendar names collect in pICS until
 * the foot, because that format holds them all on a single line.
 */
#include "rbc_xprtClas.h"

#include "core/kvJL_logn.h"
#include "formats/mExportStream.h"
#include "formats/mExportText.h"

using namespace mExportText;

namespace {
const QString kKey = QStringLiteral("%KEY%");
const QString kVal = QStringLiteral("%VAL%");
const QString kVer = QStringLiteral("%VER%");
const QString kNom = QStringLiteral("%NOM%");
const QString kVersion = QStringLiteral("1.0");

const QString kCsvHead = QStringLiteral("table,clas\rid,ownr,name\r");
// After the generic head: the calendar is named after the account's holder.
const QString kICalHead = QStringLiteral("COMMENT:custom header information\rX-WR-CALNAME;VALUE=TEXT:%NOM%\r"
                                         "COMMENT: custom categories\r");
const QString kHtmlTitle = QStringLiteral("Halvorn Custom Categories");
const QString kHtmlHeading = QStringLiteral("<center>\r\t<h1>Patient: %NOM%</h1>\r</center>\r\r<ul>\r");
const QString kXmlSection = QStringLiteral("\t<CustomCategories table=\"clas\" ownr=\"%KEY%\" vers=\"%VER%\">\r");

// The columns follow kCsvHead: id, ownr, name. The first %KEY% is the category's id and the second
// its owner.
const QString kCsvRecord = QStringLiteral("%KEY%,%KEY%,%VAL%\r");
const QString kHtmlRecord = QStringLiteral("\t<li>%VAL%</li>\r");
const QString kXmlRecord = QStringLiteral("\t\t<Category id=\"%KEY%\">%VAL%</Category>\r");

const QString kCsvFoot = QStringLiteral("table,end\r");
const QString kICalFoot = QStringLiteral("X-KVJL-USER-CATEGORIES:%VAL%\r");
const QString kHtmlFoot = QStringLiteral("</ul>\r\r</body>\r</html>\r");
const QString kXmlFoot = QStringLiteral("\t</CustomCategories>\r\r</Halvorn>\r");

// The owner written is the logged-in user, whatever owner a row itself may carry.
QString ownerKey() { return App()->key2str(App()->userID()); }
} // namespace

bool rbc_xprtClas::exportBegin(mExportStream &out, qint32 format)
{
    switch (format) {
    case CSV: out.write(kCsvHead); break;
    case ICal:
        out.write(head(ICal) + fill(kICalHead, {{kNom, icalText(App()->userFull())}}));
        // Drops names gathered by an earlier export, which would otherwise turn up in this one's
        // foot.
        pICS.clear();
        break;
    case HTML: out.write(xhtmlHead(kHtmlTitle) + fill(kHtmlHeading, {{kNom, htmlText(App()->userFull())}})); break;
    case XML: out.write(xmlHead() + fill(kXmlSection, {{kVer, kVersion}, {kKey, ownerKey()}})); break;
    default: break;
    }
    // True even for a format the switch doesn't know, so the base never adds its generic head to
    // this document.
    return true;
}

void rbc_xprtClas::exportCategory(const Dictionary &row)
{
    if (row.isEmpty()) return;
    mExportStream *out = xoutStream();
    const QString id = row.text(QStringLiteral("id"));
    const QString name = row.text(QStringLiteral("name"));
    switch (xoutFormat()) {
    case CSV:
        // %KEY% is given twice, and the order matters: id first, owner second, as the template's
        // columns stand.
        if (out) out->write(fill(kCsvRecord, {{kKey, csvValue(id)}, {kVal, csvValue(name)}, {kKey, ownerKey()}}));
        break;
    case ICal:
        // The comma goes in only between names: "Flu" and then "Work" give "Flu,Work", with none
        // at either end. This case needs no open stream, since nothing is written yet.
        if (!pICS.isEmpty()) pICS += QLatin1Char(',');
        pICS += icalText(name);
        break;
    case HTML:
        if (out) out->write(fill(kHtmlRecord, {{kVal, htmlText(name)}}));
        break;
    case XML:
        if (out) out->write(fill(kXmlRecord, {{kKey, markupAttribute(id)}, {kVal, markup(name)}}));
        break;
    default: break;
    }
}

bool rbc_xprtClas::exportEnd(mExportStream &out, qint32 format)
{
    switch (format) {
    case CSV: out.write(kCsvFoot); break;
    // The gathered names go out as one property ahead of the generic iCalendar foot, which must
    // come last.
    case ICal: out.write(fill(kICalFoot, {{kVal, pICS}}) + foot(ICal)); break;
    case HTML: out.write(kHtmlFoot); break;
    case XML: out.write(kXmlFoot); break;
    default: break;
    }
    return true;
}
