/*
 * Turns one bio record into text for iCalendar, HTML, XML or CSV. part() is the whole path: the
 * head, the sections chosen by the mask in a fixed order, then the foot. A section function first
 * works out its words, numbers and blanks, then hands fill the format's template with a list of
 * placeholder and value pairs. Pairs for the same placeholder stand in the order of its places in
 * the template, so a template and its list must be changed together. A section whose row is
 * absent, or a format not listed, gives an empty text.
 */
#include "formats/mExportBiod.h"

#include "formats/mExportText.h"

using namespace mExportText;

namespace mExportBiod {

namespace {
// A placeholder names a kind of value, not a field, and may occur several times in one template;
// the lists below hold one pair for each occurrence. In kGnrlCsv, for example, %KEY% occurs three
// times: twice for the id, then for stat.
const QString kKey = QStringLiteral("%KEY%");
const QString kVal = QStringLiteral("%VAL%");
const QString kVer = QStringLiteral("%VER%");
const QString kClk = QStringLiteral("%CLK%");
const QString kFlg = QStringLiteral("%FLG%");
// %TYP% and %UNT% occur only in the iCalendar medical template, where they keep the number's kind
// and the units apart from the %VAL% on the same line.
const QString kTyp = QStringLiteral("%TYP%");
const QString kUnt = QStringLiteral("%UNT%");
const QString kNom = QStringLiteral("%NOM%");
// The version of the bio rows, written in the XML sections.
const QString kRowVersion = QStringLiteral("1.2");

// ---- head and foot
const QString kICalHead = QStringLiteral("COMMENT: user bio\r");
// Each template, like this one, ends with "\r", so part() can join head, sections and foot without
// adding separators.
const QString kHtmlHead = QStringLiteral("<center>\r\t<h1>Patient: %NOM%</h1>\r</center>\r\r");
// Opens the element that kXmlFoot closes; the sections in between are indented one level deeper.
// Changing the tag here means changing it there.
const QString kXmlHead = QStringLiteral("\t<UserBio id=\"%KEY%\">\r");
const QString kCsvFoot = QStringLiteral("table,end\r");
const QString kXmlFoot = QStringLiteral("\t</UserBio>\r\r");

// ---- general
const QString kGnrlXml = QStringLiteral("\t\t<Login table=\"logn\">\r"
                                        "\t\t\t<ProName field=\"pnom\">%VAL%</ProName>\r"
                                        "\t\t\t<MidName field=\"mnom\">%VAL%</MidName>\r"
                                        "\t\t\t<SurName field=\"snom\">%VAL%</SurName>\r"
                                        "\t\t\t<PHN field=\"phn\">%VAL%</PHN>\r"
                                        "\t\t</Login>\r"
                                        "\t\t\r"
                                        "\t\t<General table=\"gnrl\" vers=\"%VER%\">\r"
                                        "\t\t\t<BirthDate field=\"bday\">%CLK%</BirthDate>\r"
                                        "\t\t\t<Male field=\"male\">%FLG%</Male>\r"
                                        "\t\t\t<MaritalStatus field=\"stat\" key=\"%KEY%\">%VAL%</MaritalStatus>\r"
                                        "\t\t</General>\r");
// Its places come in the same order as in kGnrlHtml: name, birth date, gender, status. The two
// lists in general() differ only in how they escape the stored texts.
const QString kGnrlICal = QStringLiteral("X-LOGN-USER-NAME:%VAL%\r"
                                         "X-KVJL-BIOD-GNRL-DTBIRTH:%CLK%\r"
                                         "X-KVJL-BIOD-GNRL-GENDER:%VAL%\r"
                                         "X-KVJL-BIOD-GNRL-STATUS:%VAL%\r");
const QString kGnrlHtml = QStringLiteral("<h2>General</h2>\r"
                                         "<dl>\r"
                                         "\t<dt>Name</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Birth Date</dt>\r"
                                         "\t\t<dd>%CLK%</dd>\r"
                                         "\t<dt>Gender</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Status</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "</dl>\r");
// Two tables in one section, each with its own name line, column line and row. The last %KEY% is
// the marital status key under "stat", not the id again.
const QString kGnrlCsv = QStringLiteral("table,logn\r"
                                        "id,pnom,mnom,snom\r"
                                        "%KEY%,%VAL%,%VAL%,%VAL%\r"
                                        "table,gnrl\r"
                                        "id,bday,male,stat\r"
                                        "%KEY%,%CLK%,%FLG%,%KEY%\r");

// ---- medical
const QString kMediXml =
    QStringLiteral("\t\t<Medical table=\"medi\" vers=\"%VER%\">\r"
                   "\t\t\t<PhysicianName field=\"mphy\">%VAL%</PhysicianName>\r"
                   "\t\t\t<PhysicianID field=\"mnum\" mspn=\"%FLG%\">%VAL%</PhysicianID>\r"
                   "\t\t\t<Height field=\"hval\" hunt=\"%KEY%\">%VAL%</Height>\r"
                   "\t\t\t<Weight field=\"wval\" wunt=\"%KEY%\">%VAL%</Weight>\r"
                   "\t\t\t<BloodType field=\"blut\" key=\"%KEY%\" rhes=\"%FLG%\">%VAL%</BloodType>\r"
                   "\t\t\t<Thermometre field=\"thrm\">%FLG%</Thermometre>\r"
                   "\t\t</Medical>\r");
// The PHN goes out with the medical section here, as in HTML and CSV, but with the general section
// in XML. Exporting only one of the two therefore includes or omits it depending on the format.
const QString kMediICal = QStringLiteral("X-LOGN-USER-PHN:%VAL%\r"
                                         "X-KVJL-BIOD-MEDI-PRO:%VAL%\r"
                                         "X-KVJL-BIOD-MEDI-MSP:%VAL%;%TYP%\r"
                                         "X-KVJL-BIOD-MEDI-HGT:%VAL%;%UNT%\r"
                                         "X-KVJL-BIOD-MEDI-WGT:%VAL%;%UNT%\r"
                                         "X-KVJL-BIOD-MEDI-BLD:%VAL%;%VAL%\r"
                                         "X-KVJL-BIOD-MEDI-THR:%FLG%\r");
const QString kMediHtml = QStringLiteral("<h2>Medical</h2>\r"
                                         "<dl>\r"
                                         "\t<dt>PHN</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Primary Physician</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Physician ID</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Height</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Weight</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Blood Type</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Has Home Thermometer</dt>\r"
                                         "\t\t<dd>%FLG%</dd>\r"
                                         "</dl>\r");
// The PHN belongs to table logn, so it gets a small table of its own before medi. The medi row
// must keep the eleven places of its column line, in that order, as a value's column is known only
// by its position.
const QString kMediCsv = QStringLiteral("table,logn\r"
                                        "id,phn\r"
                                        "%KEY%,%VAL%\r"
                                        "table,medi\r"
                                        "id,mphy,mnum,mspn,hval,hunt,wval,wunt,blut,rhes,thrm\r"
                                        "%KEY%,%VAL%,%VAL%,%FLG%,%VAL%,%KEY%,%VAL%,%KEY%,%KEY%,%FLG%,%FLG%\r");

// ---- contact
const QString kRefrXml =
    QStringLiteral("\t\t<Contact table=\"refr\" vers=\"%VER%\">\r"
                   "\t\t\t<ContactName field=\"name\" adir=\"%FLG%\" adnr=\"%FLG%\">%VAL%</ContactName>\r"
                   "\t\t\t<ContactType field=\"type\" key=\"%KEY%\">%VAL%</ContactType>\r"
                   "\t\t\t<ContactNumber field=\"phon\">%VAL%</ContactNumber>\r"
                   "\t\t\t<ContactEmail field=\"mail\">%VAL%</ContactEmail>\r"
                   "\t\t</Contact>\r");
// contact() fills this template and kRefrHtml from one list, so both must keep the same places in
// the same order: four %VAL%, then two %FLG%.
const QString kRefrICal = QStringLiteral("X-KVJL-BIOD-REFR-NOM:%VAL%\r"
                                         "X-KVJL-BIOD-REFR-TYP:%VAL%\r"
                                         "X-KVJL-BIOD-REFR-PHN:%VAL%\r"
                                         "X-KVJL-BIOD-REFR-EML:%VAL%\r"
                                         "X-KVJL-BIOD-REFR-ADR:%FLG%\r"
                                         "X-KVJL-BIOD-REFR-DNR:%FLG%\r");
const QString kRefrHtml = QStringLiteral("<h2>Contact</h2>\r"
                                         "<dl>\r"
                                         "\t<dt>Name</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Relationship</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Phone Number</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>E-Mail Address</dt>\r"
                                         "\t\t<dd>%VAL%</dd>\r"
                                         "\t<dt>Authority</dt>\r"
                                         "\t\t<dd>Advanced Directives: %FLG%</dd>\r"
                                         "\t\t<dd>Do Not Resuscitate: %FLG%</dd>\r"
                                         "</dl>\r");
// The second %KEY% is the relation's number under "type"; only XML writes that number together
// with its word.
const QString kRefrCsv = QStringLiteral("table,refr\r"
                                        "id,name,type,phon,mail,adir,adnr\r"
                                        "%KEY%,%VAL%,%KEY%,%VAL%,%VAL%,%FLG%,%FLG%\r");

QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// A Boolean column's text: empty for a NULL column.
QString flag(const mBiodata::Record &rec, const char *column, bool b)
{
    // Keeps "not answered" apart from "no": a NULL column gives an empty text, a stored false
    // gives "false". The column name and the value are paired by hand at each call, so they must
    // name the same field.
    return rec.isNull(QLatin1String(column)) ? QString() : flag(b);
}
QString num(qint64 n) { return QString::number(n); }
// A list key's text (a unit, the blood group): empty for a NULL column.
QString listKey(const mBiodata::Record &rec, const char *column, qint64 key)
{
    // Only NULL is blank here: a stored key 0 is written as "0". given() differs, since there 0
    // itself counts as not given.
    return rec.isNull(QLatin1String(column)) ? QString() : num(key);
}
QString choice(bool b, const char *yes, const char *no) { return QString::fromLatin1(b ? yes : no); }
// The gender's flag and word: empty when none was chosen.
QString flag(const std::optional<bool> &b) { return b ? flag(*b) : QString(); }
QString choice(const std::optional<bool> &b, const char *yes, const char *no)
{
    // *b is a plain bool, so this calls the first choice() and not itself again.
    return b ? choice(*b, yes, no) : QString();
}
// A number or measure never given (0; a NULL reads as 0) is written empty.
QString given(const QString &text, double value) { return mBiodata::given(value) ? text : QString(); }

// The display name: family name, ", ", given name, " ", middle name.
QString displayName(const mBiodata::Names &n)
{
    // The separators are written whatever the parts hold: "S", "P" and an empty middle name give
    // "S, P " with the blank at the end.
    return n.snom + QStringLiteral(", ") + n.pnom + QLatin1Char(' ') + n.mnom;
}
} // namespace

QString measureText(double value) { return mBiodata::measureText(value); }

QString keyedItem(const QString &list, qint32 key) { return mBiodata::listItem(list, key); }

QString head(int format, const QString &fullName, const QString &idText)
{
    // CSV falls to the default and has no head, because its sections name their own tables. Only
    // HTML uses fullName and only XML uses idText here.
    switch (format) {
    case ICal: return kICalHead;
    case HTML: return fill(kHtmlHead, {{kNom, htmlText(fullName)}});
    // The id stands inside a quoted attribute, so it takes markupAttribute, not the markup used
    // for text between tags.
    case XML: return fill(kXmlHead, {{kKey, markupAttribute(idText)}});
    default: return {};
    }
}

QString foot(int format)
{
    // Only CSV and XML need closing; iCalendar and HTML end with their last section.
    switch (format) {
    case CSV: return kCsvFoot;
    case XML: return kXmlFoot;
    default: return {};
    }
}

QString general(const mBiodata::Record &rec, int format, const QString &idText)
{
    // The names come from rec.names, but they share the template with the gnrl row, so without
    // that row they are left out too.
    if (!rec.hasGnrl) return {};
    const mBiodata::Names &n = rec.names;
    const mBiodata::General &g = rec.gnrl;
    const QString status = keyedItem(mBiodata::maritalList(), g.stat);
    // The gender goes out as a word in iCalendar and HTML and as the flag "true" or "false" in XML
    // and CSV. All of them leave it empty when none was chosen.
    const QString gender = choice(g.male, "male", "female");
    const QString male = flag(g.male);
    switch (format) {
    case XML:
        // Stored texts pass through markup(); the flag, the key and the word from the marital list
        // go in as they are.
        return fill(kGnrlXml, {{kVer, kRowVersion},
                               {kVal, markup(n.pnom)},
                               {kVal, markup(n.mnom)},
                               {kVal, markup(n.snom)},
                               {kVal, markup(n.phn)},
                               {kClk, markup(g.bday)},
                               {kFlg, male},
                               {kKey, num(g.stat)},
                               {kVal, status}});
    case ICal:
        return fill(kGnrlICal,
                    {{kVal, icalText(displayName(n))}, {kClk, icalText(g.bday)}, {kVal, gender}, {kVal, status}});
    case HTML:
        return fill(kGnrlHtml,
                    {{kVal, htmlText(displayName(n))}, {kClk, htmlText(g.bday)}, {kVal, gender}, {kVal, status}});
    case CSV:
        // The id is given twice, once for the logn row and once for the gnrl row; dropping either
        // pair would put stat in an id column.
        return fill(kGnrlCsv, {{kKey, csvValue(idText)},
                               {kVal, csvValue(n.pnom)},
                               {kVal, csvValue(n.mnom)},
                               {kVal, csvValue(n.snom)},
                               {kKey, csvValue(idText)},
                               {kClk, csvValue(g.bday)},
                               {kFlg, male},
                               {kKey, num(g.stat)}});
    default: return {};
    }
}

QString medical(const mBiodata::Record &rec, int format, const QString &idText)
{
    // Tests the medi row only. The PHN comes from rec.names, yet outside XML it is written here,
    // so without a medi row it is left out as well.
    if (!rec.hasMedi) return {};
    const QString &phn = rec.names.phn;
    const mBiodata::Medical &m = rec.medi;
    // What was never given is left blank: the physician's number with its
    // kind, a measure with its unit, a blood group with its rhesus factor.
    const QString blood = keyedItem(mBiodata::bloodGroups(), m.blut);
    // Without a blood group the sign would stand alone, so it is dropped with the group. A group
    // "A" with rhes true gives "A+" in HTML and "A;+" in iCalendar.
    const QString rhesus = blood.isEmpty() ? QString() : choice(m.rhes, "+", "-");
    const QString number = given(num(m.mnum), m.mnum);
    // The kind depends on the number's text, not on its own column: mnum 0 leaves both blank,
    // while mnum 123 with mspn true reads "123 (MSP)" in HTML and "123;MSP" in iCalendar.
    const QString mspn = number.isEmpty() ? QString() : choice(m.mspn, "MSP", "College");
    const QString height = given(measureText(m.hval), m.hval);
    const QString weight = given(measureText(m.wval), m.wval);
    // These unit words are used by iCalendar only. XML and CSV write the unit's key, and HTML has
    // measureWithUnit join value and unit.
    const QString hunit = height.isEmpty() ? QString() : keyedItem(mBiodata::heightUnits(), m.hunt);
    const QString wunit = weight.isEmpty() ? QString() : keyedItem(mBiodata::weightUnits(), m.wunt);

    switch (format) {
    case XML:
        // The order counts among pairs of one placeholder, not between different ones: the
        // physician's number precedes its mspn flag here, although the template has the flag
        // first. The keys and flags are blank only for NULL columns, so hval 0 with a stored hunt
        // of 1 gives an empty height with hunt="1".
        return fill(kMediXml, {{kVer, kRowVersion},
                               {kVal, markup(m.mphy)},
                               {kVal, number},
                               {kFlg, flag(rec, "mspn", m.mspn)},
                               {kVal, height},
                               {kKey, listKey(rec, "hunt", m.hunt)},
                               {kVal, weight},
                               {kKey, listKey(rec, "wunt", m.wunt)},
                               {kKey, listKey(rec, "blut", m.blut)},
                               {kVal, blood},
                               {kFlg, flag(rec, "rhes", m.rhes)},
                               {kFlg, flag(rec, "thrm", m.thrm)}});
    case ICal:
        // Seven %VAL% pairs: PHN, physician, number, height, weight, blood group and rhesus. The
        // last two fill the two places of the BLD line, so an empty group leaves just ";" there.
        return fill(kMediICal, {{kVal, icalText(phn)},
                                {kVal, icalText(m.mphy)},
                                {kVal, number},
                                {kTyp, mspn},
                                {kVal, height},
                                {kUnt, hunit},
                                {kVal, weight},
                                {kUnt, wunit},
                                {kVal, blood},
                                {kVal, rhesus},
                                {kFlg, flag(rec, "thrm", m.thrm)}});
    case HTML:
        // The brackets are added only with a number; otherwise an ungiven number would show as "
        // ()".
        return fill(kMediHtml, {{kVal, htmlText(phn)},
                                {kVal, htmlText(m.mphy)},
                                {kVal, number.isEmpty() ? QString() : number + QStringLiteral(" (") + mspn + QLatin1Char(')')},
                                {kVal, mBiodata::measureWithUnit(m.hval, m.hunt, mBiodata::heightUnits())},
                                {kVal, mBiodata::measureWithUnit(m.wval, m.wunt, mBiodata::weightUnits())},
                                {kVal, blood + rhesus},
                                {kFlg, choice(m.thrm, "Yes", "No")}});
    case CSV:
        // Blanks keep their place in the row, so a missing measure leaves an empty column and the
        // ones after it don't shift.
        return fill(kMediCsv, {{kKey, csvValue(idText)},
                               {kVal, csvValue(phn)},
                               {kKey, csvValue(idText)},
                               {kVal, csvValue(m.mphy)},
                               {kVal, number},
                               {kFlg, flag(rec, "mspn", m.mspn)},
                               {kVal, height},
                               {kKey, listKey(rec, "hunt", m.hunt)},
                               {kVal, weight},
                               {kKey, listKey(rec, "wunt", m.wunt)},
                               {kKey, listKey(rec, "blut", m.blut)},
                               {kFlg, flag(rec, "rhes", m.rhes)},
                               {kFlg, flag(rec, "thrm", m.thrm)}});
    default: return {};
    }
}

QString contact(const mBiodata::Record &rec, int format, const QString &idText)
{
    // Unlike the other two sections, this one takes all its fields from its own row, so nothing
    // from rec.names depends on it.
    if (!rec.hasRefr) return {};
    const mBiodata::Contact &c = rec.refr;
    const QString relation = keyedItem(mBiodata::relations(), c.type);
    switch (format) {
    case XML:
        return fill(kRefrXml, {{kVer, kRowVersion},
                               {kVal, markup(c.name)},
                               {kFlg, flag(rec, "adir", c.adir)},
                               {kFlg, flag(rec, "adnr", c.adnr)},
                               {kKey, num(c.type)},
                               {kVal, relation},
                               {kVal, markup(c.phon)},
                               {kVal, markup(c.mail)}});
    case ICal:
    case HTML: {
        // The two formats differ here only in template and escaping, so the escaping function is
        // picked once and applied to the three stored texts; the relation's word goes in as it is.
        const auto esc = format == ICal ? icalText : htmlText;
        return fill(format == ICal ? kRefrICal : kRefrHtml, {{kVal, esc(c.name)},
                                                             {kVal, relation},
                                                             {kVal, esc(c.phon)},
                                                             {kVal, esc(c.mail)},
                                                             {kFlg, flag(rec, "adir", c.adir)},
                                                             {kFlg, flag(rec, "adnr", c.adnr)}});
    }
    case CSV:
        // CSV gives the relation only as its number, so relation is not used here.
        return fill(kRefrCsv, {{kKey, csvValue(idText)},
                               {kVal, csvValue(c.name)},
                               {kKey, num(c.type)},
                               {kVal, csvValue(c.phon)},
                               {kVal, csvValue(c.mail)},
                               {kFlg, flag(rec, "adir", c.adir)},
                               {kFlg, flag(rec, "adnr", c.adnr)}});
    default: return {};
    }
}

QString part(const mBiodata::Record &rec, qint32 mask, int format, const QString &fullName, const QString &idText)
{
    // Without this test a mask of 0 would still write a head and foot around nothing, and a
    // negative mask would choose sections, since -1 has all bits set.
    if (mask <= 0) return {};
    QString s = head(format, fullName, idText);
    // Each bit is tested by itself, so mask 5 gives general and contact without medical. The order
    // is fixed by these lines, not by the mask.
    if (mask & General) s += general(rec, format, idText);
    if (mask & Medical) s += medical(rec, format, idText);
    if (mask & Contact) s += contact(rec, format, idText);
    // The foot follows even when the chosen sections had no rows, so an XML head's opening tag is
    // closed in that case too.
    return s + foot(format);
}

} // namespace mExportBiod
