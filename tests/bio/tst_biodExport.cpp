// File "Export..." of the bio-data window: the assistant opens on its output
// page, the stored rows of the logged-in account go out in all three sections
// in each format, byte for byte inside the generic document frame; an account
// with no bio rows gets the bio head and foot alone; writeBiod, the journal
// export's bio block, follows the section mask.
#include "../export/IcsReaders.h"
#include "Menus.h"
#include "PageDamage.h"
#include "SessionFixture.h"

#include "bio/wind_biod.h"
#include "controls/rbc_bbtnDir.h"
#include "controls/rbc_efldDate.h"
#include "controls/rbc_efldFile.h"
#include "export/rbc_xprtBiod.h"
#include "export/wind_xprt.h"
#include "formats/mExportBiod.h"
#include "formats/mExportStream.h"
#include "formats/mExportText.h"
#include "formats/mImportRecords.h"
#include "records/rbc_popmRrcd.h"
#include "core/mSystemDialog.h"
#include "store/mDataFolder.h"
#include "store/mSchema.h"

#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QXmlStreamReader>
#include <functional>

using namespace mExportText;

namespace {
// The expected texts below spell this id out as 31 (the CSV rows, the XML id attribute), so a
// change here must be made there too.
constexpr qint32 kUser = 31;

using dbfix::exec;

// Looks a control up by object name at any depth below w. A missing one ends the whole run through
// qFatal(), because callers use the result at once, without a null check.
template <class T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c) qFatal("no control %s", qPrintable(name));
    return c;
}

// The menu command makes the assistant itself and hands out no pointer, so it is searched for
// among all widgets of the application. Hidden ones are passed over; null means that none is on
// screen.
wind_xprt *shownAssistant()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *a = qobject_cast<wind_xprt *>(w); a && a->isVisible()) return a;
    return nullptr;
}

// A file that cannot be opened reads as "<missing>", so a comparison with an expected empty text
// fails instead of passing by accident.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Stores one row for kUser in each of the three bio tables. The values are picked to need work on
// the way out: "&" and "<" are special in XML and HTML, the comma in the phone number is written
// \x2C in CSV, and 180 must come out as 180.00. Tests count on one row per table, which holds
// because init() empties the tables first.
void addRows()
{
    const QString bio = App()->path2Biod();
    exec(bio, "insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)",
         {kUser, "1970-03-05", 0, 3, "2001-01-01", mDatabase::text("1.2")});
    exec(bio,
         "insert into medi (id,mphy,mnum,mspn,hval,hunt,wval,wunt,thrm,blut,rhes,dadd,vers) "
         "values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {kUser, mDatabase::text("North Clinic & Lab"), 807, 1, 180, 2, 75.5, 2, 1, 4, 0, "2001-01-01",
          mDatabase::text("1.2")});
    exec(bio, "insert into refr (id,name,type,phon,mail,adir,adnr,dadd,vers) values (?,?,?,?,?,?,?,?,?)",
         {kUser, mDatabase::text("Ann <Lee>"), 3, mDatabase::text("555,1234"), mDatabase::text("a@b.c"), 1, 0,
          "2001-01-01", mDatabase::text("1.2")});
}

// The CSV bio part of the stored rows, byte for byte.
const QByteArray kCsvPart =
    "table,logn\rid,pnom,mnom,snom\r31,Zo\xC3\xAB,Q,Doe\\x2C Jr\r"
    "table,gnrl\rid,bday,male,stat\r31,1970-03-05,false,3\r"
    "table,logn\rid,phn\r31,982 114 305\r"
    "table,medi\rid,mphy,mnum,mspn,hval,hunt,wval,wunt,blut,rhes,thrm\r"
    "31,North Clinic & Lab,807,true,180.00,2,75.50,2,4,false,true\r"
    "table,refr\rid,name,type,phon,mail,adir,adnr\r31,Ann <Lee>,3,555\\x2C1234,a@b.c,true,false\r"
    "table,end\r";

// A writer on a file of its own, with the assistant's choice made in code.
class Probe : public rbc_xprtCore {
public:
    using rbc_xprtCore::xoutFormat;
    using rbc_xprtCore::xoutStream;
};
} // namespace

// All tests share one logged-in account, made once in initTestCase(). Before every test row init()
// empties the bio tables, the dialog log and the output folder, so a test that needs stored data
// has to call addRows() or save through the window itself.
class tst_biodExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_out;

    // Runs File "Export..." of a bio-data window in `format`; the file's path.
    QString exportFromWindow(int format)
    {
        // The format number is part of the name, so each format gets a file of its own.
        const QString name = QStringLiteral("bio%1").arg(format);
        wind_biod w;
        w.show();
        if (!testmenu::toFront(&w)) qWarning("the bio-data window is not in front");
        // Has to be queued before the folder button is clicked in the callback below, since that
        // click opens the dialog this answers.
        mSystemDialog::queue({true, m_out.path()}); // the folder button's dialog
        bool onOutputPage = false;
        // Armed before choose(), because the steps have to run while the assistant is up and
        // choose() has not yet returned. onOutputPage is captured by reference: the callback sets
        // it and the code after choose() reads it.
        QTimer::singleShot(0, [&, format, name] {
            wind_xprt *a = shownAssistant();
            if (!a) qFatal("the assistant is not shown");
            // Read before any control is touched, so it tells the page the assistant opened on and
            // not one reached later.
            onOutputPage = child<QStackedWidget>(a, "page_xprt")->currentIndex() == 1;
            child<rbc_popmFrmt>(a, "pop_xprtFmt")->setKey(format);
            // The name is typed without an extension. The path returned below has
            // extension(format) added, so a test finds its file only if the export adds the same
            // one.
            child<rbc_efldFile>(a, "fld_xprtNom")->setString(name);
            child<rbc_bbtnDir>(a, "btn_xprtPath")->click();
            child<QPushButton>(a, "btn_xprtBar_0")->click();
        });
        // A failure here only warns. If the callback did not run, onOutputPage is still false and
        // the caller sees an empty path.
        if (!testmenu::choose(&w, "mi_file", 5)) qWarning("File \"Export...\" was not chosen");
        testenv::cancelSystemDialogs();
        if (!onOutputPage) qWarning("the assistant did not open on its output page");
        // A path says that the assistant opened on the right page, not that a file was written.
        // damagedRowsAreNotExported() depends on this: it gets a path and then checks that no file
        // is there.
        return onOutputPage ? m_out.filePath(name + extension(format)) : QString();
    }

private slots:
    void initTestCase()
    {
        // The order matters: the fresh data folder comes first, then the account's row in it, then
        // the login with that row's id. The name carries a non-ASCII letter and a comma, so each
        // format has to deal with UTF-8 and with its own separator.
        sessionfix::openFresh();
        exec(App()->path2User(), "insert into logn (id,pnom,mnom,snom,phn,user,hide,vers) values (?,?,?,?,?,?,?,?)",
             {kUser, mDatabase::text("Zoë"), mDatabase::text("Q"), mDatabase::text("Doe, Jr"),
              mDatabase::text("982 114 305"), mDatabase::text("zoe"), 0, mDatabase::text("1.0")});
        sessionfix::login(kUser);
    }
    void init()
    {
        mDatabase db(App()->path2Biod());
        QVERIFY(db.connect());
        // Rows left by the test before would turn the "no bio rows" cases into full ones and would
        // add a second row for kUser.
        for (const QString &t : {mSchema::kGnrl, mSchema::kMedi, mSchema::kRefr})
            db.exec(QStringLiteral("delete from ") + t);
        db.close();
        // The checks on shownLog() count messages from this point on.
        mDialog::resetLog();
        // Each export writes a new file (one over an existing file asks first).
        for (const QString &f : QDir(m_out.path()).entryList(QDir::Files)) QFile::remove(m_out.filePath(f));
    }

    void fromWindow_data()
    {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("part"); // the bio part; empty: compare with mExportBiod
        // With rows, only CSV is spelled out in full here. The other three formats leave the part
        // empty and are checked against mExportBiod, and by a reader of their own in fromWindow().
        QTest::newRow("csv") << true << int(CSV) << kCsvPart;
        QTest::newRow("ical") << true << int(ICal) << QByteArray();
        QTest::newRow("html") << true << int(HTML) << QByteArray();
        QTest::newRow("xml") << true << int(XML) << QByteArray();
        // Even with nothing stored the part is not empty: CSV still closes with its end line, and
        // the other formats keep their opening and closing text.
        QTest::newRow("csv, no bio rows") << false << int(CSV) << QByteArray("table,end\r");
        // This line ends in \r\n, unlike the parts written by writeBiod(), because the finished
        // iCalendar file holds content lines.
        QTest::newRow("ical, no bio rows") << false << int(ICal) << QByteArray("COMMENT: user bio\r\n");
        QTest::newRow("html, no bio rows")
            << false << int(HTML) << QByteArray("<center>\r\t<h1>Patient: Zo\xC3\xAB Q Doe, Jr</h1>\r</center>\r\r");
        QTest::newRow("xml, no bio rows") << false << int(XML) << QByteArray("\t<UserBio id=\"31\">\r\t</UserBio>\r\r");
    }
    // The whole file: the generic head, the bio part of all three sections,
    // the generic foot; one beep, no message.
    void fromWindow()
    {
        QFETCH(bool, rows);
        QFETCH(int, format);
        QFETCH(QByteArray, part);
        if (rows) addRows();
        // The count is compared as a difference, so beeps of earlier tests do not matter.
        const int beeps = mDialog::beepCount();
        const QString path = exportFromWindow(format);
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = readFile(path);
        QCOMPARE(mDialog::beepCount(), beeps + 1);
        QVERIFY(mDialog::shownLog().isEmpty());
        // An iCalendar file holds the texts as content lines.
        const auto inFile = [format](const QString &text) {
            // The head, the foot and the expected part all pass through here, so that an iCalendar
            // file is compared with text broken into lines in the same way as the file.
            return format == ICal ? icsread::contentLines(text.toUtf8()) : text.toUtf8();
        };
        QVERIFY(bytes.startsWith(inFile(head(format))));
        QVERIFY(bytes.endsWith(inFile(foot(format))));
        // Cuts the frame off by length. The two checks above have already shown that head and foot
        // are there, so what remains is the bio part.
        const QByteArray inner = bytes.mid(inFile(head(format)).size(),
                                           bytes.size() - inFile(head(format)).size() - inFile(foot(format)).size());
        // An empty part means "not spelled out here", not "expect nothing".
        if (!part.isEmpty()) QCOMPARE(inner, part);
        mBiodata::Record rec;
        // Reads the record straight from the database, apart from the window, so that the expected
        // text does not depend on what the window showed.
        mDatabase bio(App()->path2Biod());
        QVERIFY(mBiodata::read(bio, App()->path2User(), kUser, rec));
        QCOMPARE(rec.hasBio(), rows);
        // Mask 7 asks for all three sections, 1 + 2 + 4. The expected text comes from mExportBiod
        // itself, so this shows that the file carries that text unchanged; the wording is pinned
        // down only by the spelled-out parts.
        QCOMPARE(inner, inFile(mExportBiod::part(rec, 7, format, App()->userFull(), "31")));
        if (format == ICal) {
            // Calendar programs read it: the bio values on the calendar, decoded.
            QList<QVariantMap> found;
            QString why;
            QVERIFY2(icsread::read(path, found, why), qPrintable(why));
            QCOMPARE(found.size(), 1);
            // The reader hands back decoded text: the file's "Doe\, Jr\, Zoë Q" is read as "Doe,
            // Jr, Zoë Q". Without rows the property is not there and the value is empty.
            QCOMPARE(found[0].value("X-LOGN-USER-NAME").toString(), rows ? QString("Doe, Jr, Zoë Q") : QString());
            QCOMPARE(found[0].value("X-KVJL-BIOD-MEDI-PRO").toString(),
                     rows ? QString("North Clinic & Lab") : QString());
            QCOMPARE(found[0].value("X-KVJL-BIOD-REFR-PHN").toString(), rows ? QString("555,1234") : QString());
        }
        if (rows) {
            // The h2 headings belong to HTML alone; in the other formats the same search must find
            // nothing.
            for (const char *h : {"General", "Medical", "Contact"})
                QCOMPARE(bytes.contains(QByteArray("<h2>") + h), format == HTML);
        }
        if (format == XML || format == HTML) {
            // HTML goes through the XML reader too, so it must be well-formed, with every tag
            // closed. The loop also ends on an error, as atEnd() is then true, which is why
            // hasError() is asked afterwards.
            QXmlStreamReader reader(bytes);
            while (!reader.atEnd()) reader.readNext();
            QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        }
    }

    // A row that damage hides (its page's cell count lowered) is not left out
    // as a section never saved: the export is given up, told naming the file,
    // and no file is written.
    void damagedRowsAreNotExported_data()
    {
        // Both rows damage the file in the same way; they differ only in whether its time gives
        // the change away.
        QTest::addColumn<bool>("keepTime");
        QTest::newRow("time moved") << false;
        QTest::newRow("time put back") << true;
    }
    void damagedRowsAreNotExported()
    {
        QFETCH(bool, keepTime);
        addRows();
        const pagedamage::KeptFiles kept({App()->path2Biod()});
        // Only the gnrl row is hidden. An export that took it for a section never saved would
        // still write the medical and contact parts, and the file would look complete.
        pagedamage::hideLastRow(App()->path2Biod(), mSchema::kGnrl, keepTime);
        const QString path = exportFromWindow(CSV);
        // Shows that the assistant was reached, so the missing file below comes from the export
        // giving up and not from a window that never opened.
        QVERIFY(!path.isEmpty());
        QVERIFY(!QFile::exists(path));
        // The window's own read tells it first; the export then tells what it did.
        QCOMPARE(mDialog::shownLog().size(), 2);
        // Only the last message is compared word for word, since that is the export's own.
        QCOMPARE(mDialog::shownLog().last().text,
                 QStringLiteral("Failed to read the database file bW7Kbiod.dat: it is damaged. "
                                "Nothing was exported."));
        QVERIFY(mDataFolder::isMarkedDamaged(App()->path2Biod()));
    }

    void writeBiod_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QByteArray>("part");
        // The search starts at 1 because kCsvPart itself begins with "table,logn"; this finds the
        // second such table, the one with the phone number.
        const int logn2 = kCsvPart.indexOf("table,logn", 1);
        const int refr = kCsvPart.indexOf("table,refr");
        const int end = kCsvPart.indexOf("table,end");
        // Each section takes its login lines along: g holds the name and gnrl, m the phone number
        // and medi, c only refr. The pieces therefore join in any choice, and the end line f is
        // added once.
        const QByteArray g = kCsvPart.left(logn2), m = kCsvPart.mid(logn2, refr - logn2),
                         c = kCsvPart.mid(refr, end - refr), f = "table,end\r";
        QTest::newRow("0") << 0 << QByteArray();
        // Although -1 has every bit set, it is expected to write nothing, like 0, and not the same
        // as 7.
        QTest::newRow("-1") << -1 << QByteArray();
        QTest::newRow("1") << 1 << g + f;
        QTest::newRow("2") << 2 << m + f;
        QTest::newRow("4") << 4 << c + f;
        QTest::newRow("5") << 5 << g + c + f;
        QTest::newRow("7") << 7 << g + m + c + f;
        // Bit 3 stands for no section, yet a mask above zero still gets the end line.
        QTest::newRow("8") << 8 << f;
    }
    // Rows stored by another writer with NULL columns: a Boolean's text, a
    // unit's and the blood group's key, the physician's number and the
    // measures (none was given) are empty; other keys count as 0, choices as
    // their second text. The program's own import reads the CSV and XML back, the
    // empty keys as no value.
    void nullColumns_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("lines"); // each found in the part
        // In the medi row all ten values after the id are empty, which leaves ten commas in a row.
        // In the refr row the type is the one value that shows, as 0.
        QTest::newRow("csv") << int(CSV) << QStringList{"\r31,,,0\r", "\r31,,,,,,,,,,\r", "\r31,,0,,,,\r"};
        // The leading and trailing \r make each entry match whole lines, so a value that should be
        // empty cannot slip through.
        QTest::newRow("ical") << int(ICal)
                              << QStringList{"\rX-KVJL-BIOD-MEDI-MSP:;\r", "\rX-KVJL-BIOD-MEDI-BLD:;\r",
                                             "\rX-KVJL-BIOD-MEDI-THR:\r",
                                             "\rX-KVJL-BIOD-REFR-ADR:\rX-KVJL-BIOD-REFR-DNR:\r"};
        // The thermometer is a choice and falls back to "No", while the two directives are
        // Booleans written as text and stay blank.
        QTest::newRow("html") << int(HTML)
                              << QStringList{"<dt>Physician ID</dt>\r\t\t<dd></dd>",
                                             "<dt>Blood Type</dt>\r\t\t<dd></dd>\r\t<dt>Has Home Thermometer</dt>\r\t\t<dd>No</dd>",
                                             "<dd>Advanced Directives: </dd>\r\t\t<dd>Do Not Resuscitate: </dd>"};
        QTest::newRow("xml") << int(XML)
                             << QStringList{"<Male field=\"male\"></Male>",
                                            "<PhysicianID field=\"mnum\" mspn=\"\"></PhysicianID>",
                                            "<Height field=\"hval\" hunt=\"\"></Height>",
                                            "<Weight field=\"wval\" wunt=\"\"></Weight>",
                                            "<BloodType field=\"blut\" key=\"\" rhes=\"\"></BloodType>",
                                            "<Thermometre field=\"thrm\"></Thermometre>",
                                            "<ContactName field=\"name\" adir=\"\" adnr=\"\"></ContactName>"};
    }
    void nullColumns()
    {
        QFETCH(int, format);
        QFETCH(QStringList, lines);
        const QString bio = App()->path2Biod();
        // Only the id is given, so the other columns are left without a value.
        for (const char *table : {"gnrl", "medi", "refr"})
            exec(bio, QStringLiteral("insert into %1 (id) values (?)").arg(table), {kUser});
        const QString path = m_out.filePath("nulls" + extension(format));
        {
            // The stream is committed and gone at the end of this block, before the file is read
            // back.
            mExportStream out(path);
            QVERIFY(out.open());
            rbc_xprtBiod::writeBiod(out, format, 7, kUser);
            QVERIFY(out.commit());
        }
        const QString part = QString::fromUtf8(readFile(path));
        for (const QString &l : lines) QVERIFY2(part.contains(l), qPrintable(l));
        if (format != CSV && format != XML) return;
        // Read back inside the document frame, as the bio export writes it.
        mImportRecords::Bio back;
        mImportFile::Failure failure;
        // writeBiod() gives the bio block alone. The reader is given a whole document, so head and
        // foot are put around it here.
        const QByteArray file = (head(format) + part + mExportText::foot(format)).toUtf8();
        QVERIFY2(mImportRecords::readBio(file, format, back, failure), qPrintable(failure.text()));
        // The fallback "<missing>" tells a column that was not read at all from one read with no
        // value; only the second passes.
        for (const char *column : {"hunt", "wunt", "blut"})
            QCOMPARE(back.medi.value(QLatin1String(column), QStringLiteral("<missing>")), QString());
    }

    // A first save with only the birth date typed: nothing the person never
    // gave is exported (no gender, marital status, physician number, height,
    // weight, blood group or relation), byte for byte; the program's own
    // import reads the CSV and XML back.
    void firstSaveOnlyBirthDate_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("part");
        // Compare with nullColumns(): here the window has saved the row, so untouched check boxes
        // are stored as false and the units as 2, while there the same places are empty.
        QTest::newRow("csv") << int(CSV)
                             << QByteArray("table,logn\rid,pnom,mnom,snom\r31,Zo\xC3\xAB,Q,Doe\\x2C Jr\r"
                                           "table,gnrl\rid,bday,male,stat\r31,1970-03-05,,0\r"
                                           "table,logn\rid,phn\r31,982 114 305\r"
                                           "table,medi\rid,mphy,mnum,mspn,hval,hunt,wval,wunt,blut,rhes,thrm\r"
                                           "31,,,false,,2,,2,0,false,false\r"
                                           "table,refr\rid,name,type,phon,mail,adir,adnr\r31,,0,,,false,false\r"
                                           "table,end\r");
        // The unit is left out when its measure was not given: height and weight are a bare ";"
        // although the stored unit is 2.
        QTest::newRow("ical") << int(ICal)
                              << QByteArray("COMMENT: user bio\rX-LOGN-USER-NAME:Doe\\, Jr\\, Zo\xC3\xAB Q\r"
                                            "X-KVJL-BIOD-GNRL-DTBIRTH:1970-03-05\rX-KVJL-BIOD-GNRL-GENDER:\r"
                                            "X-KVJL-BIOD-GNRL-STATUS:\rX-LOGN-USER-PHN:982 114 305\r"
                                            "X-KVJL-BIOD-MEDI-PRO:\rX-KVJL-BIOD-MEDI-MSP:;\rX-KVJL-BIOD-MEDI-HGT:;\r"
                                            "X-KVJL-BIOD-MEDI-WGT:;\rX-KVJL-BIOD-MEDI-BLD:;\rX-KVJL-BIOD-MEDI-THR:false\r"
                                            "X-KVJL-BIOD-REFR-NOM:\rX-KVJL-BIOD-REFR-TYP:\rX-KVJL-BIOD-REFR-PHN:\r"
                                            "X-KVJL-BIOD-REFR-EML:\rX-KVJL-BIOD-REFR-ADR:false\rX-KVJL-BIOD-REFR-DNR:false\r");
        QTest::newRow("html")
            << int(HTML)
            << QByteArray("<center>\r\t<h1>Patient: Zo\xC3\xAB Q Doe, Jr</h1>\r</center>\r\r"
                          "<h2>General</h2>\r<dl>\r\t<dt>Name</dt>\r\t\t<dd>Doe, Jr, Zo\xC3\xAB Q</dd>\r"
                          "\t<dt>Birth Date</dt>\r\t\t<dd>1970-03-05</dd>\r\t<dt>Gender</dt>\r\t\t<dd></dd>\r"
                          "\t<dt>Status</dt>\r\t\t<dd></dd>\r</dl>\r"
                          "<h2>Medical</h2>\r<dl>\r\t<dt>PHN</dt>\r\t\t<dd>982 114 305</dd>\r"
                          "\t<dt>Primary Physician</dt>\r\t\t<dd></dd>\r\t<dt>Physician ID</dt>\r\t\t<dd></dd>\r"
                          "\t<dt>Height</dt>\r\t\t<dd></dd>\r\t<dt>Weight</dt>\r\t\t<dd></dd>\r"
                          "\t<dt>Blood Type</dt>\r\t\t<dd></dd>\r\t<dt>Has Home Thermometer</dt>\r\t\t<dd>No</dd>\r</dl>\r"
                          "<h2>Contact</h2>\r<dl>\r\t<dt>Name</dt>\r\t\t<dd></dd>\r"
                          "\t<dt>Relationship</dt>\r\t\t<dd></dd>\r\t<dt>Phone Number</dt>\r\t\t<dd></dd>\r"
                          "\t<dt>E-Mail Address</dt>\r\t\t<dd></dd>\r\t<dt>Authority</dt>\r"
                          "\t\t<dd>Advanced Directives: false</dd>\r\t\t<dd>Do Not Resuscitate: false</dd>\r</dl>\r");
        // XML keeps the stored keys as attributes (key="0", hunt="2") and leaves the element's
        // text empty, so the reader can tell a key from a value.
        QTest::newRow("xml")
            << int(XML)
            << QByteArray("\t<UserBio id=\"31\">\r\t\t<Login table=\"logn\">\r"
                          "\t\t\t<ProName field=\"pnom\">Zo\xC3\xAB</ProName>\r\t\t\t<MidName field=\"mnom\">Q</MidName>\r"
                          "\t\t\t<SurName field=\"snom\">Doe, Jr</SurName>\r\t\t\t<PHN field=\"phn\">982 114 305</PHN>\r"
                          "\t\t</Login>\r\t\t\r\t\t<General table=\"gnrl\" vers=\"1.2\">\r"
                          "\t\t\t<BirthDate field=\"bday\">1970-03-05</BirthDate>\r\t\t\t<Male field=\"male\"></Male>\r"
                          "\t\t\t<MaritalStatus field=\"stat\" key=\"0\"></MaritalStatus>\r\t\t</General>\r"
                          "\t\t<Medical table=\"medi\" vers=\"1.2\">\r\t\t\t<PhysicianName field=\"mphy\"></PhysicianName>\r"
                          "\t\t\t<PhysicianID field=\"mnum\" mspn=\"false\"></PhysicianID>\r"
                          "\t\t\t<Height field=\"hval\" hunt=\"2\"></Height>\r"
                          "\t\t\t<Weight field=\"wval\" wunt=\"2\"></Weight>\r"
                          "\t\t\t<BloodType field=\"blut\" key=\"0\" rhes=\"false\"></BloodType>\r"
                          "\t\t\t<Thermometre field=\"thrm\">false</Thermometre>\r\t\t</Medical>\r"
                          "\t\t<Contact table=\"refr\" vers=\"1.2\">\r"
                          "\t\t\t<ContactName field=\"name\" adir=\"false\" adnr=\"false\"></ContactName>\r"
                          "\t\t\t<ContactType field=\"type\" key=\"0\"></ContactType>\r"
                          "\t\t\t<ContactNumber field=\"phon\"></ContactNumber>\r"
                          "\t\t\t<ContactEmail field=\"mail\"></ContactEmail>\r\t\t</Contact>\r\t</UserBio>\r\r");
    }
    void firstSaveOnlyBirthDate()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, part);
        {
            // The window is filled and saved without being shown, and it is gone before the export
            // reads the rows.
            wind_biod w;
            const QStringList date{"1970", "03", "05"};
            // The three birth fields are taken in the order year, month, day.
            for (int i = 0; i < 3; ++i) w.fld_birth[i]->setString(date[i]);
            QVERIFY(w.saveRecord());
        }
        const QString path = m_out.filePath("first" + extension(format));
        {
            mExportStream out(path);
            QVERIFY(out.open());
            rbc_xprtBiod::writeBiod(out, format, 7, kUser);
            QVERIFY(out.commit());
        }
        const QByteArray bytes = readFile(path);
        QCOMPARE(bytes, part);
        if (format != CSV && format != XML) return;
        mImportRecords::Bio back;
        mImportFile::Failure failure;
        const QByteArray file = (head(format) + QString::fromUtf8(bytes) + mExportText::foot(format)).toUtf8();
        QVERIFY2(mImportRecords::readBio(file, format, back, failure), qPrintable(failure.text()));
        // As the fallback is not empty, these pass only if the column was read and holds no value.
        QCOMPARE(back.gnrl.value("male", "<missing>"), QString());
        QCOMPARE(back.medi.value("mnum", "<missing>"), QString());
        QCOMPARE(back.medi.value("hval", "<missing>"), QString());
    }

    // A choice once saved is taken back to "not given" as a person does it:
    // Home in each pop-up (its empty first row) and "Not given" for the
    // gender. Stored as none, shown as none again, exported as none.
    void choicesTakenBack()
    {
        addRows();
        {
            wind_biod w;
            w.show();
            // addRows() stores male as 0, which checks the second button.
            QCOMPARE(w.rb_gender[1]->isChecked(), true);
            for (rbc_popmRrcd *pop : {static_cast<rbc_popmRrcd *>(w.pop_marital), static_cast<rbc_popmRrcd *>(w.pop_blood),
                                      static_cast<rbc_popmRrcd *>(w.pop_contact)}) {
                // Without a choice to begin with, the Home key would prove nothing.
                QVERIFY(pop->getKey() != 0);
                QTest::keyClick(pop, Qt::Key_Home);
                QCOMPARE(pop->getKey(), 0);
                QCOMPARE(pop->currentText(), QString());
            }
            QTest::mouseClick(w.rb_gender[2], Qt::LeftButton);
            QVERIFY(!w.rb_gender[0]->isChecked() && !w.rb_gender[1]->isChecked());
            // Taking choices back has to count as a change.
            QVERIFY(w.isChanged());
            QVERIFY(w.saveRecord());
        }
        const QString bio = App()->path2Biod();
        // The three tables are joined without a condition, which gives a single line only because
        // each holds one row. quote() turns a NULL into the text "NULL", so a gender not given
        // cannot be mistaken for a stored 0 or an empty text.
        QCOMPARE(dbfix::texts(bio, "select quote(g.male), g.stat, m.blut, r.type from gnrl g, medi m, refr r"),
                 (QList<QStringList>{{"NULL", "0", "0", "0"}}));
        {
            // A new window, so what it shows comes from the stored rows and not from the controls
            // used above.
            wind_biod w;
            QVERIFY(w.rb_gender[2]->isChecked());
            for (QComboBox *pop : {static_cast<QComboBox *>(w.pop_marital), static_cast<QComboBox *>(w.pop_blood),
                                   static_cast<QComboBox *>(w.pop_contact)})
                QCOMPARE(pop->currentText(), QString());
        }
        // replace() changes its text in place, hence the copy. It leaves the text as it is when a
        // pattern is not found, so these patterns must be kept in step with kCsvPart.
        const QByteArray none = QByteArray(kCsvPart)
                                    .replace("1970-03-05,false,3", "1970-03-05,,0")
                                    .replace("2,75.50,2,4,", "2,75.50,2,0,")
                                    .replace("Ann <Lee>,3,", "Ann <Lee>,0,");
        QVERIFY(none != kCsvPart);
        const QString path = exportFromWindow(CSV);
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = readFile(path);
        // Searched for inside the file, because the export puts the document's head and foot
        // around the part.
        QVERIFY2(bytes.contains(none), bytes.constData());
    }

    // The journal export's bio block on an open CSV stream, by mask.
    void writeBiod()
    {
        QFETCH(int, mask);
        QFETCH(QByteArray, part);
        addRows();
        // The same name serves every mask; init() removes the file between the rows.
        const QString path = m_out.filePath("block.csv");
        {
            mExportStream out(path);
            QVERIFY(out.open());
            // Stands for journal text already on the stream. The block must follow it directly,
            // and for masks 0 and -1 this line must be all that the file holds.
            out.write("journal\r");
            rbc_xprtBiod::writeBiod(out, CSV, mask, kUser);
            QVERIFY(out.commit());
        }
        QCOMPARE(readFile(path), "journal\r" + part);
    }
};

HALVORN_TEST_MAIN(tst_biodExport)
#include "tst_biodExport.moc"
