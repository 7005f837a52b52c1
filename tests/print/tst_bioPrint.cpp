// The bio-data printout (sections by mask, every label and value conversion,
// missing and NULL values), its commands in the bio-data window, the bio pages
// ahead of the journal print, and the category printout over several pages.
#include "../journal/JournalFixture.h"
#include "PageDamage.h"
#include "RecordingDevice.h"

#include "bio/wind_biod.h"
#include "controls/rbc_efldDate.h"
#include "core/mDialog.h"
#include "core/mbar_main.h"
#include "details/rbc_listClas.h"
#include "details/wind_clas.h"
#include "print/rbc_prntBiod.h"
#include "print/rbc_prntClas.h"
#include "print/rbc_prntMain.h"
#include "store/mBiodata.h"
#include "store/mPrefKeys.h"

#include <QDate>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

namespace {
using jfix::kUser;
// One fixed font for each test, since where lines wrap and pages break depends on the font's
// widths and heights.
const QString kFont = QStringLiteral("DejaVu Sans");

// Asked of App() at each call rather than kept in a constant: namespace constants are built before
// main, when jfix::start() has not yet run.
QString bio() { return App()->path2Biod(); }

// What is set here stays until something sets it again. init() puts back the font, the size and
// pbio, but not pprv, so a test that depends on pprv has to set it itself.
void setPref(const QString &key, const QVariant &v) { App()->prefs()->setValue(key, v); }

// The account's rows of the worked example.
void addGnrl()
{
    // Has to agree with kGeneral: male 1 prints "male", stat 2 prints "Married". The name in that
    // section isn't here, it comes from the logn row.
    jfix::exec(bio(), "insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)",
               {kUser, "1970-03-04", 1, 2, "2001-01-01", mDatabase::text("1.2")});
}
void addMedi()
{
    // Has to agree with kMedical: mspn 1 prints "(MSP)", hunt 2 "centimeters", wunt 2 "kilograms",
    // and blut 4 with rhes 0 gives "AB-". The PHN line is read from logn instead.
    jfix::exec(bio(),
               "insert into medi (id,mphy,mnum,mspn,hval,hunt,wval,wunt,thrm,blut,rhes,dadd,vers) "
               "values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
               {kUser, mDatabase::text("North Clinic"), 807, 1, 180, 2, 75.5, 2, 1, 4, 0, "2001-01-01",
                mDatabase::text("1.2")});
}
void addRefr()
{
    // Has to agree with kContact: type 1 prints "Spouse", adir 1 "Yes" and adnr 0 "No". The empty
    // mail keeps its line, as a bare "E-mail: ".
    jfix::exec(bio(), "insert into refr (id,name,type,phon,mail,adir,adnr,dadd,vers) values (?,?,?,?,?,?,?,?,?)",
               {kUser, mDatabase::text("Next Of Kin"), 1, mDatabase::text("555 0100"), mDatabase::text(""), 1, 0,
                "2001-01-01", mDatabase::text("1.2")});
}
// Another account's rows, which must never show.
void addOthers()
{
    // Each value differs from addGnrl()'s (female, stat 3, another birth date), so a query that
    // forgot the account would change a printed line, or print a section where the account has
    // none.
    jfix::exec(bio(), "insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)",
               {jfix::kOther, "1990-01-01", 0, 3, "2001-01-01", mDatabase::text("1.2")});
}

// The expected date goes through the system locale's long format, so the comparison does not
// depend on the language of the machine running the tests. The day is the 1970-03-04 of addGnrl().
QString longDate() { return QLocale::system().toString(QDate(1970, 3, 4), QLocale::LongFormat); }

// The expected lines of mask bit 1, heading first, in print order. Changing a value in addGnrl()
// or a name in init() means changing it here too.
const QStringList kGeneral{"General Details", "Name: Family, Given Middle", "Birth Date: " + longDate(), "Gender: male",
                           "Marital Status: Married"};
// The expected lines of mask bit 2. Numbers carry two decimals, so the stored 180 reads "180.00"
// and 75.5 reads "75.50".
const QStringList kMedical{"Basic Medical",           "PHN: 982 114 305",           "Primary Physician: North Clinic",
                           "Physician ID: 807 (MSP)", "Height: 180.00 centimeters", "Weight: 75.50 kilograms",
                           "Blood Type: AB-",         "Has Home Thermometer: Yes"};
// The expected lines of mask bit 4. The space after "E-mail:" belongs to the text and is compared.
const QStringList kContact{"Contact Information",
                           "Primary Contact: Next Of Kin",
                           "Phone: 555 0100",
                           "E-mail: ",
                           "Relation to User: Spouse",
                           "Authorized for Advanced Directives: Yes",
                           "Authorized for Do-Not-Resuscitate: No"};

// The windows with their File menu's handler open to the test.
struct BioWindow : wind_biod {
    using wind_biod::editMenuFile;
};
// The using declaration makes the inherited handler public, so the test can run a menu command by
// its index without opening the menu.
struct ClasWindow : wind_clas {
    using wind_clas::editMenuFile;
};
// In both windows index 6 is the page setup and index 7 is Print. The overloads let the tests
// issue either command the same way.
bool fileCommand(BioWindow &w, int index) { return w.editMenuFile(index); }
bool fileCommand(ClasWindow &w, int index) { return w.editMenuFile(index); }

// Opens up prntSetup(), because print() needs the printer's settings to build its recording device
// before the print is opened.
class Probe : public rbc_prntBiod {
public:
    using rbc_prntBiod::prntSetup;
};

// Every print dialog from now on answered with a new recording device, kept in device.
void recordPrints(std::unique_ptr<RecordingDevice> &device)
{
    // The lambda holds a reference to the caller's pointer, so that pointer has to outlive the
    // seam; cleanup() removes the seam once the test function has returned. Each new print
    // replaces the earlier recording. The raw pointer handed back stays owned by device, so a
    // device still null after a command means that no print dialog was reached.
    rbc_prntCore::setSeam([&device](QPrinter &setup) -> rbc_prntCore::Target * {
        device = std::make_unique<RecordingDevice>(setup);
        return device.get();
    });
}
} // namespace

// Two ways lead to the printout. The section and value tests call print(), which drives the print
// class directly with a mask and leaves the recording in dev. The others go through a window's or
// the list's own command and catch the device with a seam. Qt Test runs init() and cleanup()
// around each data row, so each row starts from emptied bio tables, the standard names and no
// journal entries.
class tst_bioPrint : public QObject {
    Q_OBJECT

    std::unique_ptr<RecordingDevice> dev;

    // Prints the account's bio data with the mask on a fresh recording device.
    QStringList print(int mask, const QPageLayout &page = pointsPage(612, 792, QMarginsF(36, 36, 36, 36)))
    {
        // The order matters: the page goes into the printer first, the recording device is then
        // built from that printer, and it has to be in place as the answer before open() asks for
        // a target. The default page leaves 540 by 720 points inside its margins.
        Probe p;
        applyPageSetup(p, page);
        dev = std::make_unique<RecordingDevice>(*p.prntSetup());
        RecordingDevice::answerWith(dev.get());
        // A failed open comes back as a line of text, so the caller's comparison fails and shows
        // the reason instead of an empty list.
        if (!p.open(nullptr)) return {"<not open>"};
        // The mask is handed over as it is, without the pbio preference in between, so values such
        // as -1 and 8 can be tried too.
        p.printBiod(mask, kUser);
        p.close();
        // dev outlives the print object, so the caller can go on to look at pages, fonts and
        // positions.
        return dev->textStrings();
    }

    // The line of the printout that starts with label and ": ".
    QString line(const QString &label)
    {
        // Makes a new printout of all sections at each call, so it sees what the database holds
        // now. The ": " after the label keeps a label from matching a longer one that begins with
        // the same words.
        for (const QString &s : print(7))
            if (s.startsWith(label + QStringLiteral(": "))) return s;
        // No printed line looks like this, so a missing line can't pass for one with an empty
        // value.
        return QStringLiteral("<no line>");
    }

private slots:
    void initTestCase()
    {
        // These names appear as "Family, Given Middle" in kGeneral. init() writes the same three
        // again before each row.
        QVERIFY(jfix::start({.pnom = "Given", .mnom = "Middle", .snom = "Family"}));
        // Set once for the whole run: init() does not restore phn, so a test that changes it has
        // to put it back.
        jfix::exec(App()->path2User(), "update logn set phn=? where id=?", {mDatabase::text("982 114 305"), kUser});
    }
    void init()
    {
        // Bio rows go for both accounts, which is why addOthers() has to run afterwards, at the
        // end.
        mDatabase db(bio());
        QVERIFY(db.connect());
        for (const QString &t : {mSchema::kGnrl, mSchema::kMedi, mSchema::kRefr}) db.exec("delete from " + t);
        db.close();
        // values() overwrites mnom and snom in the logn row, which is updated and never deleted,
        // so the names have to be restored here.
        jfix::exec(App()->path2User(), "update logn set pnom=?, mnom=?, snom=? where id=?",
                   {mDatabase::text("Given"), mDatabase::text("Middle"), mDatabase::text("Family"), kUser});
        jfix::exec(App()->path2Main(), "delete from main");
        // Rows with ownr 0 stay. Those that categories() adds for the two accounts go, so it can
        // insert the same ids again for its next row.
        jfix::exec(App()->path2Main(), "delete from clas where ownr<>0");
        // Font and size are put back for each row because smallPage() prints with 24 points, and
        // that size would change the line breaks of the tests after it.
        setPref(mPrefKeys::pfnt, kFont);
        setPref(mPrefKeys::psiz, 10);
        setPref(mPrefKeys::pbio, 0);
        addOthers();
    }
    void cleanup()
    {
        // Goes first for a reason of lifetime: the seam may still refer to a device that was local
        // to the test function, which has ended by now. Qt Test also calls cleanup() after a
        // failed check, so an early exit leaves no seam behind.
        rbc_prntCore::setSeam({});
        mSystemDialog::reset();
        // A system dialog that a later test has queued no answer for gets a default Answer instead
        // of waiting for a person.
        mSystemDialog::setAnswerer([](const mSystemDialog::Request &) { return mSystemDialog::Answer{}; });
    }
    void cleanupTestCase() { jfix::end(); }

    // The lines by mask and by the rows the account has.
    void sections_data()
    {
        // The letters g, m and r say which of the account's rows are stored. The mask adds up 1
        // for general, 2 for medical and 4 for contact, so 5 asks for general and contact.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QStringList>("lines");
        const QStringList title{"PATIENT BIO DATA"};
        QTest::newRow("all, 7") << "gmr" << 7 << title + kGeneral + kMedical + kContact;
        QTest::newRow("all, 0") << "gmr" << 0 << QStringList();
        // In two's complement -1 has each section's bit set, yet no line is expected, not even the
        // title: a negative mask counts as nothing chosen, like 0.
        QTest::newRow("all, -1") << "gmr" << -1 << QStringList();
        // 8 belongs to no section but is above zero, so the title prints alone. For the same
        // reason 15 gives the same lines as 7.
        QTest::newRow("all, 8") << "gmr" << 8 << title;
        QTest::newRow("all, 1") << "gmr" << 1 << title + kGeneral;
        QTest::newRow("all, 2") << "gmr" << 2 << title + kMedical;
        QTest::newRow("all, 4") << "gmr" << 4 << title + kContact;
        QTest::newRow("all, 5") << "gmr" << 5 << title + kGeneral + kContact;
        QTest::newRow("all, 15") << "gmr" << 15 << title + kGeneral + kMedical + kContact;
        // The other account has a gnrl row here, so the title alone also shows that the section is
        // looked up by account.
        QTest::newRow("no bio rows, 7") << "" << 7 << title;
        QTest::newRow("general only, 7") << "g" << 7 << title + kGeneral;
        // A section needs both its bit and its row: general is asked for (3 = 1 + 2) but has no
        // row, contact has a row but isn't asked for.
        QTest::newRow("medical and contact, 3") << "mr" << 3 << title + kMedical;
    }
    void sections()
    {
        QFETCH(QString, rows);
        QFETCH(int, mask);
        if (rows.contains('g')) addGnrl();
        if (rows.contains('m')) addMedi();
        if (rows.contains('r')) addRefr();
        // print() has to run before the checks below, which read the recording it leaves in dev.
        // One page is expected for each row, also for masks 0 and -1, which draw no text.
        QTEST(print(mask), "lines");
        // The title bold, the headings underlined, nothing on a second page.
        QCOMPARE(dev->pages, 1);
        for (const Drawn &d : dev->texts()) {
            QCOMPARE(d.bold, d.text == "PATIENT BIO DATA");
            // Headings are told by how they end: "General Details", "Basic Medical", "Contact
            // Information". A new section whose heading ends otherwise needs its own case here,
            // and so does a value line that happens to end with one of these words.
            QCOMPARE(d.underline,
                     d.text.endsWith("Details") || d.text == "Basic Medical" || d.text.endsWith("Information"));
        }
    }

    // A page too small for the whole printout (a large print font, a small or
    // landscape page): the lines go on over the next pages, none below the
    // bottom limit, each heading on the page of its first line.
    void smallPage_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pages"); // at least
        QTest::newRow("10 points") << 10 << 2;
        QTest::newRow("24 points") << 24 << 4;
    }
    void smallPage()
    {
        QFETCH(int, size);
        addGnrl();
        addMedi();
        addRefr();
        setPref(mPrefKeys::psiz, size);
        // 380 points of page height less 40 above and 40 below. The width left for text is 500 -
        // 80 = 420 points.
        const int bottom = 300; // the printable height
        // All 21 lines are asked for: the title, 5 general, 8 medical and 7 contact.
        const QStringList lines = print(7, pointsPage(500, 380, QMarginsF(40, 40, 40, 40)));
        const QStringList whole = QStringList{"PATIENT BIO DATA"} + kGeneral + kMedical + kContact;
        if (size == 10) {
            // At 10 points no line wraps, so the printout has to match line by line.
            QCOMPARE(lines, whole);
        } else {
            // Lines wider than the margins wrap: the same texts over more lines.
            QVERIFY(lines.size() > whole.size());
            // A line may be broken at a space, which is then in neither half: "Authorized for
            // Advanced" and "Directives: Yes", say. Joining the pieces and dropping the spaces on
            // both sides compares wording and order without depending on where the breaks fall.
            QCOMPARE(lines.join(QString()).remove(QLatin1Char(' ')), whole.join(QString()).remove(QLatin1Char(' ')));
        }
        QFETCH(int, pages);
        QVERIFY2(dev->pages >= pages, qPrintable(QString::number(dev->pages)));
        const QList<Drawn> texts = dev->texts();
        // Walks the texts in drawing order, so the neighbours at i - 1 and i + 1 tell where a page
        // ends and whether a heading was left behind.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const Drawn &d = texts.at(i);
            QVERIFY2(d.at.y() <= bottom, qPrintable(d.text));
            // Reading i + 1 relies on each heading being followed by at least one line, which
            // holds because all three rows are stored.
            if (d.underline) QCOMPARE(texts.at(i + 1).page, d.page);
            // The first text of each further page has to start near the top: above 80 points at
            // size 10, above 136 at size 24.
            if (i > 0 && d.page != texts.at(i - 1).page)
                QVERIFY2(d.at.y() < 40 + 4 * size, qPrintable(d.text)); // at the top
        }
    }

    // One stored value and the line it prints: keys out of range and NULLs
    // print empty items and false flags; what was never given (no gender, a
    // physician id, height or weight of 0, no blood group) prints blank.
    void values_data()
    {
        // Each row changes one column of the standard rows and names the whole line expected. The
        // table also decides the file: logn is in the user database, the others are in the bio
        // database.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("printed");
        // An invalid QVariant, which Qt's SQL classes bind as NULL.
        const QVariant null;
        // The space between given and middle name stays when the middle name is empty, as the
        // comma does when the family name is missing.
        QTest::newRow("no middle name") << "logn"
                                        << "mnom" << QVariant("") << "Name: Family, Given ";
        QTest::newRow("no family name") << "logn"
                                        << "snom" << null << "Name: , Given Middle";
        // A name of spaces only counts as empty: no blanks are left before the comma.
        QTest::newRow("blank family name") << "logn"
                                           << "snom" << QVariant("  ") << "Name: , Given Middle";
        QTest::newRow("no birth date") << "gnrl"
                                       << "bday" << null << "Birth Date: ";
        QTest::newRow("female") << "gnrl"
                                << "male" << QVariant(0) << "Gender: female";
        // Gender has three outcomes: 1 male, 0 female, NULL blank. NULL must not be read as 0
        // here, or someone who never answered would be printed as female.
        QTest::newRow("gender null") << "gnrl"
                                     << "male" << null << "Gender: ";
        // 6 is the last marital status with a text. 7, 0, -1 and NULL lie outside the list and
        // leave the label with nothing after it.
        QTest::newRow("marital 6") << "gnrl"
                                   << "stat" << QVariant(6) << "Marital Status: Divorced";
        QTest::newRow("marital 7") << "gnrl"
                                   << "stat" << QVariant(7) << "Marital Status: ";
        QTest::newRow("marital 0") << "gnrl"
                                   << "stat" << QVariant(0) << "Marital Status: ";
        QTest::newRow("marital -1") << "gnrl"
                                    << "stat" << QVariant(-1) << "Marital Status: ";
        QTest::newRow("marital null") << "gnrl"
                                      << "stat" << null << "Marital Status: ";
        QTest::newRow("College") << "medi"
                                 << "mspn" << QVariant(0) << "Physician ID: 807 (College)";
        // This flag does treat NULL as 0, so the result is "(College)" and not a blank.
        QTest::newRow("mspn null") << "medi"
                                   << "mspn" << null << "Physician ID: 807 (College)";
        QTest::newRow("number null") << "medi"
                                     << "mnum" << null << "Physician ID: ";
        // Without a number the bracketed issuer goes too, although mspn is still 1.
        QTest::newRow("number 0") << "medi"
                                  << "mnum" << QVariant(0) << "Physician ID: ";
        QTest::newRow("height .5") << "medi"
                                   << "hval" << QVariant(0.5) << "Height: .50 centimeters";
        // 0 and NULL both mean that no height was given, and then the unit is dropped along with
        // the number.
        QTest::newRow("height 0") << "medi"
                                  << "hval" << QVariant(0) << "Height: ";
        QTest::newRow("height null") << "medi"
                                     << "hval" << null << "Height: ";
        // The third decimal is rounded: 1.006 becomes 1.01.
        QTest::newRow("height 1.005") << "medi"
                                      << "hval" << QVariant(1.006) << "Height: 1.01 centimeters";
        QTest::newRow("height 1234567") << "medi"
                                        << "hval" << QVariant(1234567.0) << "Height: 1234567.00 centimeters";
        QTest::newRow("height -1.5") << "medi"
                                     << "hval" << QVariant(-1.5) << "Height: -1.50 centimeters";
        // Rounds to zero and loses its minus sign, but still prints as a number with its unit:
        // only a stored 0 or NULL makes the line blank.
        QTest::newRow("height -0.001") << "medi"
                                       << "hval" << QVariant(-0.001) << "Height: .00 centimeters";
        // The exclamation mark is part of the expected text for unit 1, as it is for grams below.
        QTest::newRow("meters") << "medi"
                                << "hunt" << QVariant(1) << "Height: 180.00 !meters";
        // A unit outside the list leaves the number standing, with the separating space after it.
        QTest::newRow("height unit 0") << "medi"
                                       << "hunt" << QVariant(0) << "Height: 180.00 ";
        QTest::newRow("height unit 5") << "medi"
                                       << "hunt" << QVariant(5) << "Height: 180.00 ";
        QTest::newRow("grams") << "medi"
                               << "wunt" << QVariant(1) << "Weight: 75.50 !grams";
        QTest::newRow("stones") << "medi"
                                << "wunt" << QVariant(4) << "Weight: 75.50 stones";
        QTest::newRow("weight unit null") << "medi"
                                          << "wunt" << null << "Weight: 75.50 ";
        QTest::newRow("blood 0") << "medi"
                                 << "blut" << QVariant(0) << "Blood Type: ";
        // The standard row has rhes 0, so group 1 gives "O-". The row below keeps group 4 and sets
        // rhes to 1, which gives "AB+".
        QTest::newRow("blood 1") << "medi"
                                 << "blut" << QVariant(1) << "Blood Type: O-";
        QTest::newRow("rhesus +") << "medi"
                                  << "rhes" << QVariant(1) << "Blood Type: AB+";
        QTest::newRow("no thermometer") << "medi"
                                        << "thrm" << QVariant(0) << "Has Home Thermometer: No";
        QTest::newRow("thermometer null") << "medi"
                                          << "thrm" << null << "Has Home Thermometer: No";
        QTest::newRow("physician null") << "medi"
                                        << "mphy" << null << "Primary Physician: ";
        // 4 is the last relation with a text; 5 and NULL print blank.
        QTest::newRow("relation 4") << "refr"
                                    << "type" << QVariant(4) << "Relation to User: Legal";
        QTest::newRow("relation 5") << "refr"
                                    << "type" << QVariant(5) << "Relation to User: ";
        QTest::newRow("relation null") << "refr"
                                       << "type" << null << "Relation to User: ";
        // The yes/no lines have no blank state: NULL prints "No", as it does for the thermometer.
        QTest::newRow("directives null") << "refr"
                                         << "adir" << null << "Authorized for Advanced Directives: No";
        QTest::newRow("DNR") << "refr"
                             << "adnr" << QVariant(1) << "Authorized for Do-Not-Resuscitate: Yes";
        QTest::newRow("e-mail") << "refr"
                                << "mail" << QVariant("a@b.org") << "E-mail: a@b.org";
    }
    void values()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, printed);
        addGnrl();
        addMedi();
        addRefr();
        // Table and column names can't be bound as SQL parameters, so they are put into the text;
        // both come from the fixed rows above. The value itself is bound, which lets NULL and
        // numbers keep their type.
        jfix::exec(table == "logn" ? App()->path2User() : bio(),
                   QStringLiteral("update %1 set %2=? where id=?").arg(table, column), {stored, kUser});
        // The label is cut from the expected line: "Physician ID: 807 (College)" gives "Physician
        // ID", and line() then finds the printed line by it.
        QCOMPARE(line(printed.section(": ", 0, 0)), printed);
        // A positive rhesus without a blood group prints nothing either.
        if (QTest::currentDataTag() == QByteArray("blood 0")) {
            // blut is still 0 from the update above, so only the rhesus changes before the second
            // printout.
            jfix::exec(bio(), "update medi set rhes=1 where id=?", {kUser});
            QCOMPARE(line("Blood Type"), "Blood Type: ");
        }
    }

    // A first save in the bio-data window with only the birth date typed
    // prints that date and nothing the person never gave: no gender, marital
    // status, physician number, height, weight, blood group or relation.
    void firstSaveOnlyBirthDate()
    {
        {
            // The inner block destroys the window before anything is printed, so the printout can
            // only come from what saveRecord() stored.
            wind_biod w;
            const QStringList date{"1970", "03", "04"};
            // The three fields take year, month and day in that order.
            for (int i = 0; i < 3; ++i) w.fld_birth[i]->setString(date[i]);
            QVERIFY(w.saveRecord());
        }
        // All three headings are expected, and a section prints only when its row exists, so one
        // save has to write a row to each of the tables, untouched sections included. "Gender: "
        // also means that male is stored as NULL, since 0 would print "female". Name and PHN are
        // there because they come from logn.
        const QStringList expected{"PATIENT BIO DATA",
                                   "General Details",
                                   "Name: Family, Given Middle",
                                   "Birth Date: " + longDate(),
                                   "Gender: ",
                                   "Marital Status: ",
                                   "Basic Medical",
                                   "PHN: 982 114 305",
                                   "Primary Physician: ",
                                   "Physician ID: ",
                                   "Height: ",
                                   "Weight: ",
                                   "Blood Type: ",
                                   "Has Home Thermometer: No",
                                   "Contact Information",
                                   "Primary Contact: ",
                                   "Phone: ",
                                   "E-mail: ",
                                   "Relation to User: ",
                                   "Authorized for Advanced Directives: No",
                                   "Authorized for Do-Not-Resuscitate: No"};
        QCOMPARE(print(7), expected);
    }

    // The measure mask itself.
    void measure_data()
    {
        // The number format alone, without unit or label: two decimals and no zero before the
        // point.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.5") << 0.5 << ".50";
        QTest::newRow("180") << 180.0 << "180.00";
        QTest::newRow("75.5") << 75.5 << "75.50";
        // measureText() itself gives ".00" for 0. Leaving out a height or weight of 0 is decided
        // by the printout, as values() shows with "height 0".
        QTest::newRow("0") << 0.0 << ".00";
        QTest::newRow("0.004") << 0.004 << ".00";
        // Rounding carries into the whole part, and the leading digit then appears: 0.996 gives
        // "1.00", while 0.5 gives ".50".
        QTest::newRow("0.996") << 0.996 << "1.00";
        QTest::newRow("-75.5") << -75.5 << "-75.50";
        QTest::newRow("-0.5") << -0.5 << "-.50";
        // Not a number is printed as zero, so no "nan" can reach the paper.
        QTest::newRow("nan") << qQNaN() << ".00";
    }
    void measure()
    {
        QFETCH(double, value);
        QTEST(mBiodata::measureText(value), "text");
    }

    // The bio-data window: Print covers the three sections of what is stored;
    // Cancel prints nothing; a page setup holds for the window's later prints.
    void windowCommands()
    {
        addGnrl();
        addMedi();
        addRefr();
        BioWindow w;
        w.show();
        // What the controls show changes nothing in the printout.
        QSizeF seen;
        // This seam also notes the printable size of the printer it is handed, which is how the
        // page setup is checked further down.
        std::unique_ptr<RecordingDevice> device;
        rbc_prntCore::setSeam([&](QPrinter &setup) -> rbc_prntCore::Target * {
            seen = setup.pageRect(QPrinter::Point).size();
            device = std::make_unique<RecordingDevice>(setup);
            return device.get();
        });
        QVERIFY(fileCommand(w, 7));
        QVERIFY(device);
        QCOMPARE(device->textStrings(), QStringList{"PATIENT BIO DATA"} + kGeneral + kMedical + kContact);

        // The queued answer stands in for the person at the page setup dialog, so it has to be
        // queued before command 6 is run.
        mSystemDialog::Answer a;
        a.accepted = true;
        a.layout = pointsPage(400, 300, QMarginsF(50, 40, 50, 40));
        mSystemDialog::queue(a);
        QVERIFY(fileCommand(w, 6));
        // Twice, because the layout has to last beyond the next print. seen is emptied before each
        // one, so a print that never reached the seam would fail the comparison. The size is 400 -
        // 50 - 50 = 300 by 300 - 40 - 40 = 220.
        for (int i = 0; i < 2; ++i) {
            seen = {};
            QVERIFY(fileCommand(w, 7));
            QCOMPARE(seen, QSizeF(300, 220));
        }
        // Cancelled: nothing drawn.
        rbc_prntCore::setSeam([](QPrinter &) -> rbc_prntCore::Target * { return nullptr; });
        // Drops the recording of the last print; otherwise the check for no device below would
        // find the old one.
        device.reset();
        // The command still returns true when the print dialog is cancelled, so true doesn't mean
        // that a page was printed.
        QVERIFY(fileCommand(w, 7));
        QVERIFY(!device);
        w.close();
    }

    // The journal's print with nothing in it to print (no entry passes the
    // print options, and no bio page or none of its sections saved) tells the
    // person why, before any print dialog, and makes no file or page; a print
    // that holds something has no blank page (a bio page alone is one page).
    void nothingToPrint_data()
    {
        // Where told is empty the row expects a print and pages counts. Where it holds a text,
        // that text is the whole message and pages isn't looked at.
        QTest::addColumn<QString>("entries"); // "none", "private" or "plain"
        QTest::addColumn<bool>("pprv");
        QTest::addColumn<int>("pbio");
        QTest::addColumn<bool>("general"); // the general section saved
        QTest::addColumn<QString>("told");  // empty: it prints
        QTest::addColumn<int>("pages"); // when it prints
        const QString none = QStringLiteral("There is nothing to print: the journal has no entries.");
        const QString privates =
            QStringLiteral("There is nothing to print: every entry is private, and private entries are left out "
                           "(Preferences \u203a Printing: \"include private entries\" is off).");
        // Ends in "and " because the reason why the journal is empty follows it. The rows below
        // add either the sentence about no entries or the tail of privates from "every" on.
        const QString noBio =
            QStringLiteral("There is nothing to print: no bio data of the sections chosen in Preferences \u203a "
                           "Printing is saved, and ");
        QTest::newRow("no entries") << "none" << true << 0 << true << none << 0;
        QTest::newRow("every entry private, left out") << "private" << false << 0 << true << privates << 0;
        QTest::newRow("bio page without bio data, no entries")
            << "none" << true << 7 << false << noBio + "the journal has no entries." << 0;
        QTest::newRow("bio page without bio data, every entry private")
            << "private" << false << 7 << false << noBio + privates.mid(privates.indexOf("every")) << 0;
        // The general section is saved, but mask 2 asks for the medical one, so for this print
        // there is no bio data.
        QTest::newRow("bio page of a section not saved, no entries")
            << "none" << true << 2 << true << noBio + "the journal has no entries." << 0;
        // Controls: each prints, every page holding text.
        QTest::newRow("private entry printed") << "private" << true << 0 << false << QString() << 1;
        QTest::newRow("bio page alone") << "none" << true << 7 << true << QString() << 1;
        // The private entry is left out, yet mask 1 has its general section, so the bio page
        // prints alone and no empty journal page follows.
        QTest::newRow("bio page alone, entries left out") << "private" << false << 1 << true << QString()
                                                          << 1;
        QTest::newRow("bio page and journal") << "plain" << false << 7 << true << QString() << 2;
        // Two pages though no bio data is stored: the journal makes the print worth doing, and the
        // bio page then holds its title alone, which is enough for the check that no page is
        // blank.
        QTest::newRow("bio page without bio data, journal")
            << "plain" << true << 7 << false << QString() << 2;
    }
    void nothingToPrint()
    {
        QFETCH(QString, entries);
        QFETCH(bool, pprv);
        QFETCH(int, pbio);
        QFETCH(bool, general);
        QFETCH(QString, told);
        QFETCH(int, pages);
        if (general) addGnrl();
        setPref(mPrefKeys::pprv, pprv);
        setPref(mPrefKeys::pbio, pbio);
        if (entries != QStringLiteral("none"))
            jfix::addEntry({.id = 1, .desc = QStringLiteral("Flu shot"), .priv = entries == QStringLiteral("private")});
        rbc_listMain *list = jfix::win()->list_main;
        // The entries were changed directly in the database, while the list belongs to the main
        // window and lives on from test to test, so it is updated before it prints.
        list->update();
        std::unique_ptr<RecordingDevice> device;
        recordPrints(device);
        // The log is emptied just before the print, so the checks below count only the messages of
        // this print.
        mDialog::resetLog();
        list->print();
        // The two outcomes exclude each other: either one message and no device, or a device and
        // no message.
        if (!told.isEmpty()) {
            // No print dialog, no page, the reason told.
            QVERIFY(!device);
            QCOMPARE(mDialog::shownLog().size(), 1);
            QCOMPARE(mDialog::shownLog()[0].text, told);
            return;
        }
        QVERIFY(mDialog::shownLog().isEmpty());
        QVERIFY(device);
        QCOMPARE(device->pages, pages);
        // textStrings() counts pages from 0; the failure message adds 1 to name the page as a
        // reader would.
        for (int page = 0; page < device->pages; ++page)
            QVERIFY2(!device->textStrings(page).isEmpty(), qPrintable(QStringLiteral("page %1 blank").arg(page + 1)));
    }

    // The bio-data window's Print with no bio data saved: told, nothing printed.
    void windowNothingSaved()
    {
        // The bio tables aren't empty here: init() has stored the other account's general row,
        // which must not count as this account's data.
        BioWindow w;
        w.show();
        std::unique_ptr<RecordingDevice> device;
        recordPrints(device);
        mDialog::resetLog();
        // True also when there was nothing to print; the message and the missing device are what
        // tell the difference.
        QVERIFY(fileCommand(w, 7));
        QVERIFY(!device);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].text,
                 QStringLiteral("There is nothing to print: no bio data is saved for this account."));
        // Once a section is saved, it prints.
        addRefr();
        // The same window, still open, now prints the row stored behind its back, so Print goes by
        // the database at that moment and not by what the window read when it opened.
        QVERIFY(fileCommand(w, 7));
        QVERIFY(device);
        QCOMPARE(device->textStrings(), QStringList{"PATIENT BIO DATA"} + kContact);
        w.close();
    }

    // Bio rows that can't be read are not taken for bio data never saved:
    // the bio window's Print and the journal's print with a bio page tell the
    // damaged file, and nothing is printed (with entries or without).
    void unreadableBioIsTold_data()
    {
        // The damage is the same in each row; what changes is the command that runs into it.
        // Without entries the journal must not fall back to saying that there is nothing to print.
        QTest::addColumn<QString>("from"); // "window", "journal", "empty journal"
        QTest::newRow("bio window") << "window";
        QTest::newRow("journal with entries") << "journal";
        QTest::newRow("journal without entries") << "empty journal";
    }
    void unreadableBioIsTold()
    {
        QFETCH(QString, from);
        addGnrl();
        setPref(mPrefKeys::pbio, 7);
        if (from == QStringLiteral("journal")) jfix::addEntry({.id = 1, .desc = QStringLiteral("Flu shot")});
        rbc_listMain *list = jfix::win()->list_main;
        list->update();
        // Built and shown while the file is still whole, so the one message expected below comes
        // from the print and not from opening the window.
        BioWindow w;
        if (from == QStringLiteral("window")) w.show();
        // Has to be made before breakRoot() damages the file, and it lives until the function
        // ends. The next init() connects to this same file and deletes from gnrl, so the damage
        // must not outlast the test.
        const pagedamage::KeptFiles kept({App()->path2Biod()});
        pagedamage::breakRoot(App()->path2Biod(), QStringLiteral("gnrl"));
        std::unique_ptr<RecordingDevice> device;
        recordPrints(device);
        mDialog::resetLog();
        if (from == QStringLiteral("window")) QVERIFY(fileCommand(w, 7));
        else list->print();
        // The damage may be met before or after the print dialog, so a device is allowed as long
        // as nothing was drawn on it.
        QVERIFY(!device || device->drawn.isEmpty());
        // Exactly one: the same failure must not be reported a second time by the journal part of
        // the print.
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].text,
                 QStringLiteral("Failed to read the database file bW7Kbiod.dat: it is damaged. "
                                "Nothing was printed."));
        w.close();
    }

    // The journal print puts the chosen bio sections on a first page of their
    // own; the journal starts on the next.
    void journalPrint_data()
    {
        // pbio takes the same sums as the mask of print(): 1 general, 2 medical, 4 contact. With 0
        // there is no bio page at all, not even its title.
        QTest::addColumn<int>("pbio");
        QTest::addColumn<QStringList>("bioPage");
        const QStringList title{"PATIENT BIO DATA"};
        QTest::newRow("0") << 0 << QStringList();
        QTest::newRow("1") << 1 << title + kGeneral;
        QTest::newRow("2") << 2 << title + kMedical;
        QTest::newRow("4") << 4 << title + kContact;
        QTest::newRow("5") << 5 << title + kGeneral + kContact;
        QTest::newRow("7") << 7 << title + kGeneral + kMedical + kContact;
    }
    void journalPrint()
    {
        QFETCH(int, pbio);
        QFETCH(QStringList, bioPage);
        addGnrl();
        addMedi();
        addRefr();
        setPref(mPrefKeys::pbio, pbio);
        jfix::addEntry({.id = 1, .desc = QStringLiteral("Flu shot"), .sdat = QStringLiteral("2024-03-01")});
        rbc_listMain *list = jfix::win()->list_main;
        list->update();
        std::unique_ptr<RecordingDevice> device;
        recordPrints(device);
        list->print();
        QVERIFY(device);
        // The index of the journal's page, which is also the number of pages before it: 0 without
        // a bio page, 1 with one.
        const int journalPage = bioPage.isEmpty() ? 0 : 1;
        QCOMPARE(device->pages, journalPage + 1);
        if (journalPage) QCOMPARE(device->textStrings(0), bioPage);
        const QStringList journal = device->textStrings(journalPage);
        QVERIFY(!journal.isEmpty());
        // The journal's own title has to come first on its page, so no bio line has run over onto
        // it.
        QCOMPARE(journal.first(), "USER HEALTH LOG");
        QVERIFY(journal.contains("Flu shot"));
    }

    // The categories window prints the account's own categories, indented, in
    // name order under the title and the patient's name, over as many pages as
    // they need; no line goes below the bottom limit.
    void categories_data()
    {
        // With no categories the title and the patient line are still printed, unlike the bio
        // data, where an empty account gets a message instead.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("morePages");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("longer than a page") << 40 << true;
    }
    void categories()
    {
        QFETCH(int, count);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            // Padded to three digits, so that name order and counting order agree: "Category 002"
            // sorts before "Category 010".
            names << QStringLiteral("Category %1").arg(i, 3, 10, QLatin1Char('0'));
            // The ids run against the names: with 40 categories the first name gets 140 and the
            // last 101. A list sorted by id would come out reversed and fail.
            jfix::exec(App()->path2Main(), "insert into clas (id, name, ownr, vers) values (?, ?, ?, '1.0')",
                       {100 + count - i, mDatabase::text(names.last()), kUser});
        }
        // Another account's category, with an id below the others. It must be missing from the
        // printout, and so must rows with ownr 0, which init() leaves in place.
        jfix::exec(App()->path2Main(), "insert into clas (id, name, ownr, vers) values (99, 'Not mine', ?, '1.0')",
                   {jfix::kOther});
        ClasWindow w;
        w.show();
        // A small page: 200 points of printable height (and room for the heading on one line).
        mSystemDialog::Answer a;
        // 400 by 280 points with margins of 40 leaves 320 by 200.
        a.accepted = true;
        a.layout = pointsPage(400, 280, QMarginsF(40, 40, 40, 40));
        mSystemDialog::queue(a);
        // The page setup has to come before Print: the small page belongs to this window and
        // applies to the prints after it.
        QVERIFY(fileCommand(w, 6));
        std::unique_ptr<RecordingDevice> device;
        recordPrints(device);
        QVERIFY(fileCommand(w, 7));
        QVERIFY(device);
        QStringList expected{"CUSTOM HEALTH CATEGORIES", "Patient: " + App()->userFull()};
        // The five spaces are the indent, drawn as part of the text.
        for (const QString &n : names) expected << "     " + n;
        QCOMPARE(device->textStrings(), expected);
        QFETCH(bool, morePages);
        // 40 categories and the two lines above them would have less than 5 points each on a
        // single page of 200, so they have to run over.
        QCOMPARE(device->pages > 1, morePages);
        // No page has the number -1, so the first text of the printout is checked as the start of
        // a page as well.
        int last = -1;
        for (const Drawn &d : device->texts()) {
            QVERIFY2(d.at.y() <= 200, qPrintable(d.text));
            if (d.page != last) QVERIFY(d.at.y() < 60); // each page starts at its top
            last = d.page;
        }
        w.close();
    }

    // As a person does it: Print... in the bio-data window into a PDF.
    void bioToPdf()
    {
        // No seam is set in this test, so the command goes the whole way through the print dialog
        // and writes a real file.
        addGnrl();
        addMedi();
        addRefr();
        BioWindow w;
        w.show();
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("bio.pdf"));
        // The answer's parts are accepted, the file to print to, and a default page layout.
        mSystemDialog::queue({true, pdf, {}});
        QVERIFY(fileCommand(w, 7));
        QProcess pt;
        // Needs the pdftotext tool on the machine's search path; without it the wait below fails.
        // The "-" sends the text to standard output, where it is read back.
        pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(pt.waitForFinished(10000));
        const QString text = QString::fromUtf8(pt.readAllStandardOutput());
        // Looks for single lines and not for the whole text, since pdftotext with -layout adds
        // spacing of its own. The samples reach from the title to the last contact line, so a
        // printout cut short would be noticed.
        for (const QString &s : {QStringLiteral("PATIENT BIO DATA"), QStringLiteral("General Details"),
                                 QStringLiteral("Name: Family, Given Middle"), QStringLiteral("Basic Medical"),
                                 QStringLiteral("Height: 180.00 centimeters"), QStringLiteral("Contact Information"),
                                 QStringLiteral("Authorized for Do-Not-Resuscitate: No")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in:\n") + text));
        w.close();
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the code moc generates
// for it has to be included after the class.
HALVORN_TEST_MAIN(tst_bioPrint)
#include "tst_bioPrint.moc"
