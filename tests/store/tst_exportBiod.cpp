// The bio part of the export files without any window: each section's text
// per format byte for byte (a full record, an account with no bio rows), the
// section mask, the conversions of keys and measures, and the escapes of
// values (commas, line ends, markup, placeholders, control characters).
#include "../support/RamTemp.h"
#include "formats/mExportBiod.h"
#include "formats/mExportText.h"

#include <QtTest>

using namespace mExportText;

namespace {
const QString kId = QStringLiteral("42");

// Names with a comma, non-ASCII letters and markup; all three rows filled.
mBiodata::Record fullRecord()
{
    mBiodata::Record r;
    r.hasNames = r.hasGnrl = r.hasMedi = r.hasRefr = true;
    // The order is given name, middle name, family name, PHN. All four are strings, so a change of
    // the member order in the record would still compile and put the texts under the wrong names.
    r.names = {QStringLiteral("Zoë"), QStringLiteral("<Q>"), QStringLiteral("Doe, Jr"), QStringLiteral("982 114 305")};
    r.gnrl = {QStringLiteral("1970-03-05"), false, 3};
    r.medi = {QStringLiteral("North Clinic & Lab"), 807, true, 180, 2, 75.5, 2, 4, false, true};
    // The type key comes after the mail address here, while the CSV columns have it straight after
    // the name, so the expected rows don't follow the order of this list.
    r.refr = {QStringLiteral("Ann <Lee>"), QStringLiteral("555,1234"), QStringLiteral("a@b.c"), 3, true, false};
    return r;
}

// An account with its names but no bio rows.
mBiodata::Record namesOnly()
{
    mBiodata::Record r = fullRecord();
    // Only the flags are cleared and the values stay, so a section that looked at the values
    // instead of its flag would write text and fail the tests on this record.
    r.hasGnrl = r.hasMedi = r.hasRefr = false;
    return r;
}

using Section = QString (*)(const mBiodata::Record &, int, const QString &);
} // namespace

// Qt Test calls a slot ending in _data first and then the matching test once for each of its rows,
// where QFETCH reads the columns. The tests build their own records, so a change made for one row
// can't reach the next.
class tst_exportBiod : public QObject {
    Q_OBJECT
private slots:
    void sections_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");

        // The general section writes two tables in CSV, each with a table line, a column line and
        // a row. The comma of "Doe, Jr" has to become \x2C, or the row would split into five
        // fields instead of four.
        QTest::newRow("general csv") << 1 << int(CSV)
                                     << "table,logn\rid,pnom,mnom,snom\r42,Zoë,<Q>,Doe\\x2C Jr\r"
                                        "table,gnrl\rid,bday,male,stat\r42,1970-03-05,false,3\r";
        // The display name is family name, comma, given name, middle name. iCalendar puts a
        // backslash before the comma inside the family name and before the joining comma alike,
        // and leaves the angle brackets alone.
        QTest::newRow("general ical") << 1 << int(ICal)
                                      << "X-LOGN-USER-NAME:Doe\\, Jr\\, Zoë <Q>\rX-KVJL-BIOD-GNRL-DTBIRTH:1970-03-05\r"
                                         "X-KVJL-BIOD-GNRL-GENDER:female\rX-KVJL-BIOD-GNRL-STATUS:Cohabit\r";
        QTest::newRow("general html")
            << 1 << int(HTML)
            << "<h2>General</h2>\r<dl>\r\t<dt>Name</dt>\r\t\t<dd>Doe, Jr, Zoë &lt;Q&gt;</dd>\r"
               "\t<dt>Birth Date</dt>\r\t\t<dd>1970-03-05</dd>\r\t<dt>Gender</dt>\r\t\t<dd>female</dd>\r"
               "\t<dt>Status</dt>\r\t\t<dd>Cohabit</dd>\r</dl>\r";
        // XML puts the PHN into the Login element of the general section, while the other three
        // formats write it with the medical one. The status appears twice, as its key in an
        // attribute and as its word in the text.
        QTest::newRow("general xml")
            << 1 << int(XML)
            << "\t\t<Login table=\"logn\">\r\t\t\t<ProName field=\"pnom\">Zoë</ProName>\r"
               "\t\t\t<MidName field=\"mnom\">&lt;Q&gt;</MidName>\r\t\t\t<SurName field=\"snom\">Doe, Jr</SurName>\r"
               "\t\t\t<PHN field=\"phn\">982 114 305</PHN>\r\t\t</Login>\r\t\t\r"
               "\t\t<General table=\"gnrl\" vers=\"1.2\">\r\t\t\t<BirthDate field=\"bday\">1970-03-05</BirthDate>\r"
               "\t\t\t<Male field=\"male\">false</Male>\r"
               "\t\t\t<MaritalStatus field=\"stat\" key=\"3\">Cohabit</MaritalStatus>\r\t\t</General>\r";

        QTest::newRow("medical csv") << 2 << int(CSV)
                                     << "table,logn\rid,phn\r42,982 114 305\rtable,medi\r"
                                        "id,mphy,mnum,mspn,hval,hunt,wval,wunt,blut,rhes,thrm\r"
                                        "42,North Clinic & Lab,807,true,180.00,2,75.50,2,4,false,true\r";
        // A semicolon parts a value from what qualifies it: the id from MSP, the height from its
        // unit, the blood group from the rhesus sign, where false gives "-".
        QTest::newRow("medical ical")
            << 2 << int(ICal)
            << "X-LOGN-USER-PHN:982 114 305\rX-KVJL-BIOD-MEDI-PRO:North Clinic & Lab\r"
               "X-KVJL-BIOD-MEDI-MSP:807;MSP\rX-KVJL-BIOD-MEDI-HGT:180.00;centimeters\r"
               "X-KVJL-BIOD-MEDI-WGT:75.50;kilograms\rX-KVJL-BIOD-MEDI-BLD:AB;-\rX-KVJL-BIOD-MEDI-THR:true\r";
        QTest::newRow("medical html")
            << 2 << int(HTML)
            << "<h2>Medical</h2>\r<dl>\r\t<dt>PHN</dt>\r\t\t<dd>982 114 305</dd>\r"
               "\t<dt>Primary Physician</dt>\r\t\t<dd>North Clinic &amp; Lab</dd>\r"
               "\t<dt>Physician ID</dt>\r\t\t<dd>807 (MSP)</dd>\r\t<dt>Height</dt>\r\t\t<dd>180.00 centimeters</dd>\r"
               "\t<dt>Weight</dt>\r\t\t<dd>75.50 kilograms</dd>\r\t<dt>Blood Type</dt>\r\t\t<dd>AB-</dd>\r"
               "\t<dt>Has Home Thermometer</dt>\r\t\t<dd>Yes</dd>\r</dl>\r";
        QTest::newRow("medical xml") << 2 << int(XML)
                                     << "\t\t<Medical table=\"medi\" vers=\"1.2\">\r"
                                        "\t\t\t<PhysicianName field=\"mphy\">North Clinic &amp; Lab</PhysicianName>\r"
                                        "\t\t\t<PhysicianID field=\"mnum\" mspn=\"true\">807</PhysicianID>\r"
                                        "\t\t\t<Height field=\"hval\" hunt=\"2\">180.00</Height>\r"
                                        "\t\t\t<Weight field=\"wval\" wunt=\"2\">75.50</Weight>\r"
                                        "\t\t\t<BloodType field=\"blut\" key=\"4\" rhes=\"false\">AB</BloodType>\r"
                                        "\t\t\t<Thermometre field=\"thrm\">true</Thermometre>\r\t\t</Medical>\r";

        QTest::newRow("contact csv")
            << 4 << int(CSV)
            << "table,refr\rid,name,type,phon,mail,adir,adnr\r42,Ann <Lee>,3,555\\x2C1234,a@b.c,true,false\r";
        QTest::newRow("contact ical")
            << 4 << int(ICal)
            << "X-KVJL-BIOD-REFR-NOM:Ann <Lee>\rX-KVJL-BIOD-REFR-TYP:Relative\rX-KVJL-BIOD-REFR-PHN:555\\,1234\r"
               "X-KVJL-BIOD-REFR-EML:a@b.c\rX-KVJL-BIOD-REFR-ADR:true\rX-KVJL-BIOD-REFR-DNR:false\r";
        QTest::newRow("contact html")
            << 4 << int(HTML)
            << "<h2>Contact</h2>\r<dl>\r\t<dt>Name</dt>\r\t\t<dd>Ann &lt;Lee&gt;</dd>\r"
               "\t<dt>Relationship</dt>\r\t\t<dd>Relative</dd>\r\t<dt>Phone Number</dt>\r\t\t<dd>555,1234</dd>\r"
               "\t<dt>E-Mail Address</dt>\r\t\t<dd>a@b.c</dd>\r\t<dt>Authority</dt>\r"
               "\t\t<dd>Advanced Directives: true</dd>\r\t\t<dd>Do Not Resuscitate: false</dd>\r</dl>\r";
        QTest::newRow("contact xml")
            << 4 << int(XML)
            << "\t\t<Contact table=\"refr\" vers=\"1.2\">\r"
               "\t\t\t<ContactName field=\"name\" adir=\"true\" adnr=\"false\">Ann &lt;Lee&gt;</ContactName>\r"
               "\t\t\t<ContactType field=\"type\" key=\"3\">Relative</ContactType>\r"
               "\t\t\t<ContactNumber field=\"phon\">555,1234</ContactNumber>\r"
               "\t\t\t<ContactEmail field=\"mail\">a@b.c</ContactEmail>\r\t\t</Contact>\r";
    }
    // Each section of a full record byte for byte; the same section of an
    // account with no bio rows, or in an unknown format, is empty.
    void sections()
    {
        QFETCH(int, section);
        QFETCH(int, format);
        QFETCH(QString, text);
        // Any number but 1 and 2 falls through to contact, so a new section needs a branch here as
        // well as its rows. The writers must share one signature to fit the pointer type.
        const Section write = section == 1   ? mExportBiod::general
                              : section == 2 ? mExportBiod::medical
                                             : mExportBiod::contact;
        QCOMPARE(write(fullRecord(), format, kId), text);
        QCOMPARE(write(namesOnly(), format, kId), QString());
        QCOMPARE(write(fullRecord(), -1, kId), QString());
        QCOMPARE(write(fullRecord(), 5, kId), QString());
    }

    // CSV has only a foot, iCalendar and XHTML only a head, XML both. The name shows up in the
    // XHTML head alone, and the account id in the XML head alone.
    void part_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("foot");
        QTest::newRow("csv") << int(CSV) << QString() << "table,end\r";
        QTest::newRow("ical") << int(ICal) << "COMMENT: user bio\r" << QString();
        QTest::newRow("html") << int(HTML) << "<center>\r\t<h1>Patient: Zoë &amp; Co</h1>\r</center>\r\r" << QString();
        QTest::newRow("xml") << int(XML) << "\t<UserBio id=\"42\">\r"
                             << "\t</UserBio>\r\r";
    }
    // The part is head, the chosen sections in the order general, medical,
    // contact, foot; a mask of 0 or below writes nothing at all; a mask with
    // no section bit, or an account with no bio rows, writes head and foot.
    void part()
    {
        QFETCH(int, format);
        QFETCH(QString, head);
        QFETCH(QString, foot);
        const mBiodata::Record r = fullRecord();
        // This differs from the names in the record, so the XHTML head shows that part() takes the
        // name from its argument.
        const QString name = QStringLiteral("Zoë & Co");
        const QString g = mExportBiod::general(r, format, kId);
        const QString m = mExportBiod::medical(r, format, kId);
        const QString c = mExportBiod::contact(r, format, kId);
        QCOMPARE(mExportBiod::head(format, name, kId), head);
        QCOMPARE(mExportBiod::foot(format), foot);
        // Bits 1, 2 and 4 choose the sections: 5 is 1 + 4, so general and contact without medical.
        // Bit 8 chooses nothing, and 15 gives the same as 7. A negative mask has to be refused
        // before its bits are tested: -1 has all of them set and would otherwise write the whole
        // part, and -8, with the lowest three clear, would write head and foot.
        const QList<QPair<qint32, QString>> masks{{0, QString()},
                                                  {-1, QString()},
                                                  {-8, QString()},
                                                  {8, head + foot},
                                                  {1, head + g + foot},
                                                  {2, head + m + foot},
                                                  {4, head + c + foot},
                                                  {5, head + g + c + foot},
                                                  {7, head + g + m + c + foot},
                                                  {15, head + g + m + c + foot}};
        for (const auto &[mask, text] : masks) QCOMPARE(mExportBiod::part(r, mask, format, name, kId), text);
        QCOMPARE(mExportBiod::part(namesOnly(), 7, format, name, kId), head + foot);
        // Only the medical row: its section alone, with the account's PHN.
        mBiodata::Record medi = namesOnly();
        // The mask asks for all three sections, but the flags for general and contact are still
        // false and those two drop out. The medical text equals m because namesOnly() keeps the
        // values of the full record.
        medi.hasMedi = true;
        QCOMPARE(mExportBiod::part(medi, 7, format, name, kId), head + m + foot);
        QCOMPARE(mExportBiod::part(r, 7, 9, name, kId), QString());
    }

    void conversions_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A value below 1 loses the zero before the point but keeps both decimals: 0.25 gives
        // ".25" and 0 gives ".00".
        QTest::newRow("0") << 0.0 << ".00";
        QTest::newRow("0.25") << 0.25 << ".25";
        QTest::newRow("0.5") << 0.5 << ".50";
        QTest::newRow("180") << 180.0 << "180.00";
        QTest::newRow("rounds") << 75.555 << "75.56";
        QTest::newRow("negative") << -1.5 << "-1.50";
        QTest::newRow("negative fraction") << -0.5 << "-.50";
        // At two decimals -0.001 becomes zero, and then the sign has to go as well, or the text
        // would be "-.00".
        QTest::newRow("rounds to zero") << -0.001 << ".00";
        // Qt's default number format keeps six significant digits and would turn to an exponent
        // here, so the measure needs fixed notation.
        QTest::newRow("seven digits") << 1234567.0 << "1234567.00";
        QTest::newRow("not finite") << qInf() << ".00";
    }
    void conversions()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(mExportBiod::measureText(value), text);
    }

    // Keys outside their lists give empty items: an empty status, relation,
    // blood group (with its rhesus factor) and units, with the lines and
    // separators kept; a height never given is written empty with its unit.
    void emptyKeysAndValues()
    {
        mBiodata::Record r = fullRecord();
        // Key 7 has no word in the status list. The formats that write words leave the item empty,
        // while CSV and the XML attribute still carry the 7.
        r.gnrl.stat = 7;
        r.gnrl.bday.clear();
        // Without a blood group the rhesus sign is dropped as well, although rhes is still false:
        // the iCalendar line ends in ";" and not in ";-".
        r.medi.blut = 0;
        r.medi.hunt = 0;
        r.medi.wunt = 1;
        // Zero means a height not given and is written as nothing, while measureText() itself
        // turns 0 into ".00". The sections therefore have to look at the value before they convert
        // it.
        r.medi.hval = 0;
        r.medi.mspn = false;
        r.medi.thrm = false;
        r.refr.type = -2;
        r.refr.phon.clear();
        r.refr.mail.clear();
        QVERIFY(mExportBiod::general(r, ICal, kId)
                    .endsWith("X-KVJL-BIOD-GNRL-DTBIRTH:\rX-KVJL-BIOD-GNRL-GENDER:female\r"
                              "X-KVJL-BIOD-GNRL-STATUS:\r"));
        QVERIFY(mExportBiod::general(r, XML, kId).contains("<BirthDate field=\"bday\"></BirthDate>\r"));
        QVERIFY(mExportBiod::general(r, XML, kId).contains("<MaritalStatus field=\"stat\" key=\"7\"></MaritalStatus>"));
        QVERIFY(mExportBiod::general(r, CSV, kId).endsWith("\r42,,false,7\r"));
        const QString ical = mExportBiod::medical(r, ICal, kId);
        QVERIFY(
            ical.contains("X-KVJL-BIOD-MEDI-MSP:807;College\rX-KVJL-BIOD-MEDI-HGT:;\r"
                          "X-KVJL-BIOD-MEDI-WGT:75.50;!grams\rX-KVJL-BIOD-MEDI-BLD:;\rX-KVJL-BIOD-MEDI-THR:false\r"));
        const QString html = mExportBiod::medical(r, HTML, kId);
        QVERIFY(html.contains("<dd>807 (College)</dd>\r\t<dt>Height</dt>\r\t\t<dd></dd>\r"));
        QVERIFY(html.contains("<dd>75.50 !grams</dd>\r\t<dt>Blood Type</dt>\r\t\t<dd></dd>\r"
                              "\t<dt>Has Home Thermometer</dt>\r\t\t<dd>No</dd>"));
        QVERIFY(mExportBiod::medical(r, XML, kId)
                    .contains("<BloodType field=\"blut\" key=\"0\" rhes=\"false\"></BloodType>"));
        QVERIFY(mExportBiod::medical(r, CSV, kId)
                    .endsWith("\r42,North Clinic & Lab,807,false,,0,75.50,1,0,false,false\r"));
        // Taking the pieces from number 2 on skips the table line and the column line. The closing
        // \r stays in the result, because the empty piece after it is joined on again.
        QCOMPARE(mExportBiod::contact(r, CSV, kId).section('\r', 2), QString("42,Ann <Lee>,-2,,,true,false\r"));
        QVERIFY(mExportBiod::contact(r, ICal, kId)
                    .contains("X-KVJL-BIOD-REFR-TYP:\rX-KVJL-BIOD-REFR-PHN:\rX-KVJL-BIOD-REFR-EML:\r"));
        QVERIFY(mExportBiod::contact(r, XML, kId).contains("<ContactType field=\"type\" key=\"-2\"></ContactType>"));
        QVERIFY(mExportBiod::contact(r, HTML, kId).contains("<dd></dd>\r\t<dt>Phone Number</dt>\r\t\t<dd></dd>"));
        // An empty family and middle name: the display name begins with the comma and ends with a blank.
        r.names.snom.clear();
        r.names.mnom.clear();
        QVERIFY(mExportBiod::general(r, HTML, kId).contains("<dd>, Zoë </dd>"));
        QVERIFY(mExportBiod::general(r, CSV, kId).contains("\r42,Zoë,,\r"));
        // A negative account id in the CSV id columns.
        QVERIFY(mExportBiod::contact(r, CSV, QStringLiteral("-7")).endsWith("\r-7,Ann <Lee>,-2,,,true,false\r"));
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("ical");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("html");
        QTest::newRow("comma") << "Lee, Ann"
                               << "Lee\\x2C Ann"
                               << "Lee\\, Ann"
                               << "Lee, Ann"
                               << "Lee, Ann";
        // CSV has one form of line end here: \r\n and \n each become a single \x0D. XML keeps them
        // apart and writes \r as a character reference, because a parser turns a raw \r\n into \n
        // and the value would not read back.
        QTest::newRow("line ends") << "a\r\nb\nc"
                                   << "a\\x0Db\\x0Dc"
                                   << "a\\nb\\nc"
                                   << "a&#13;\nb\nc"
                                   << "a<br />b<br />c";
        // The value is a backslash followed by x41. Left as it is, unescape() would take it for an
        // escape, so CSV and XML write the backslash itself as \x5C. XHTML is not read back that
        // way and keeps the text as typed.
        QTest::newRow("backslash") << "C:\\x41"
                                   << "C:\\x5Cx41"
                                   << "C:\\\\x41"
                                   << "C:\\x5Cx41"
                                   << "C:\\x41";
        QTest::newRow("markup") << "<b>&\""
                                << "<b>&\\x22"
                                << "<b>&\""
                                << "&lt;b&gt;&amp;\""
                                << "&lt;b&gt;&amp;\"";
        // If values were put into a template one after the other, a later step could find these
        // marks inside an earlier value and replace them. They have to come through unchanged.
        QTest::newRow("placeholders") << "%KEY%%VAL%%FLG%"
                                      << "%KEY%%VAL%%FLG%"
                                      << "%KEY%%VAL%%FLG%"
                                      << "%KEY%%VAL%%FLG%"
                                      << "%KEY%%VAL%%FLG%";
        // The CSV literal is split in two because the compiler would read "\x01b" as one hex
        // escape of three digits. XML 1.0 can't hold this character even as a reference, so it
        // becomes the plain text \x01, which unescape() turns back. iCalendar and XHTML drop it.
        QTest::newRow("control") << QString("a") + QChar(1) + "b"
                                 << "a\x01"
                                    "b"
                                 << "ab"
                                 << "a\\x01b"
                                 << "ab";
    }
    // Every text value of every section: CSV stays one field (and reads back
    // through unescape), iCalendar by its own rules, XML well formed and read
    // back, XHTML as typed;
    // a placeholder inside a value is written as it is.
    void escapes()
    {
        QFETCH(QString, value);
        QFETCH(QString, csv);
        QFETCH(QString, ical);
        QFETCH(QString, xml);
        QFETCH(QString, html);
        mBiodata::Record r = fullRecord();
        r.names = {value, value, value, value};
        r.medi.mphy = value;
        r.refr.name = r.refr.phon = r.refr.mail = value;
        // Only the row with line ends holds a \n. CSV has folded its "a\r\nb\nc", so a\rb\rc is
        // all that can come back; the other rows return exactly.
        QCOMPARE(unescape(csv), value.contains('\n') ? QString("a\rb\rc") : value);

        // Splits without unescaping: a raw comma or \r from a value would change the number of
        // fields or shift the lines, and the comparison would fail.
        auto fields = [](const QString &section, int line) { return section.split('\r').at(line).split(','); };
        QCOMPARE(fields(mExportBiod::general(r, CSV, kId), 2), (QStringList{kId, csv, csv, csv}));
        QCOMPARE(fields(mExportBiod::medical(r, CSV, kId), 2), (QStringList{kId, csv}));
        QCOMPARE(fields(mExportBiod::medical(r, CSV, kId), 5).mid(0, 3), (QStringList{kId, csv, "807"}));
        QCOMPARE(fields(mExportBiod::contact(r, CSV, kId), 2), (QStringList{kId, csv, "3", csv, csv, "true", "false"}));

        QVERIFY(mExportBiod::medical(r, ICal, kId)
                    .startsWith("X-LOGN-USER-PHN:" + ical + "\rX-KVJL-BIOD-MEDI-PRO:" + ical + "\r"));
        QVERIFY(mExportBiod::contact(r, ICal, kId).startsWith("X-KVJL-BIOD-REFR-NOM:" + ical + "\r"));
        // One line each for name, birth date, gender and status; a line end inside a value must
        // not add a fifth.
        QCOMPARE(mExportBiod::general(r, ICal, kId).count('\r'), 4);
        QCOMPARE(mExportBiod::contact(r, ICal, kId).count('\r'), 6);

        QVERIFY(mExportBiod::general(r, XML, kId).contains("<ProName field=\"pnom\">" + xml + "</ProName>"));
        QVERIFY(
            mExportBiod::medical(r, XML, kId).contains("<PhysicianName field=\"mphy\">" + xml + "</PhysicianName>"));
        QVERIFY(mExportBiod::contact(r, XML, kId).contains("<ContactEmail field=\"mail\">" + xml + "</ContactEmail>"));
        // XHTML: as typed, but for the markup escapes and line ends as line breaks.
        QVERIFY(mExportBiod::contact(r, HTML, kId).contains("<dd>" + html + "</dd>"));
        QVERIFY(mExportBiod::medical(r, HTML, kId).contains("<dd>" + html + "</dd>"));
        QVERIFY(mExportBiod::head(HTML, value, kId).contains("Patient: " + html + "</h1>"));
        // The whole XML part reads as XML and gives the values back.
        QXmlStreamReader reader("<r>" + mExportBiod::part(r, 7, XML, value, kId) + "</r>");
        QStringList texts;
        // Two layers come off in turn: the parser resolves the entities, and unescape() then turns
        // forms such as \x5C back, which are plain text to the parser.
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("ContactName"))
                texts << unescape(reader.readElementText());
        // atEnd() is also true after an error, so broken XML ends the loop quietly and has to be
        // caught here.
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(texts, QStringList{value});
    }
};

HALVORN_STORE_TEST_MAIN(tst_exportBiod)
#include "tst_exportBiod.moc"
