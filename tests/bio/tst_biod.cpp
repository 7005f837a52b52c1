// The bio-data window: every column loaded into its control and saved back,
// typed values stored as the rules say, the first save making the rows and
// the next updating them, partial rows repaired, another account's rows left
// alone, saves that fail (told, the window kept open with its edits, nothing
// written), the physician id checked, the enabling of the buttons and menus,
// the title, and the close check.
#include "CaptionFit.h"
#include "SessionFixture.h"

#include "bio/wind_biod.h"
#include "controls/rbc_chkbCore.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldDate.h"
#include "controls/rbc_updnDate.h"
#include "records/rbc_popmRrcd.h"
#include "records/rbc_popmHunt.h"
#include "records/rbc_popmWunt.h"
#include "store/mBiodata.h"
#include "store/mSchema.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace {
// The fault "delete from logn where id=31" in failedSaveKeepsWindow_data spells this id out as
// text, so a change here has to be made there too.
constexpr qint32 kUser = 31;
constexpr qint32 kOther = 32;

// Asked for at each call rather than kept in a constant, so the paths are those in force once
// initTestCase has opened the session.
QString bio() { return App()->path2Biod(); }
QString users() { return App()->path2User(); }

// Each statement runs on its own connection, which ends with the local object, so a test can alter
// rows or tables while a window is open. A failed check inside returns from this helper only: the
// test is marked as failed but its body runs on.
void exec(const QString &file, const QString &sql, const QVariantList &values = {})
{
    mDatabase db(file);
    QVERIFY(db.connect());
    db.exec(sql, values);
    QVERIFY2(!db.error(), qPrintable(db.errorText()));
}

// One row's columns as texts ("<null>" for NULL); empty when there is no row.
QStringList row(const QString &table, const QString &columns, qint32 id = kUser)
{
    // Only the account table is looked up in the users file. Another table kept there would have
    // to be named here, or the query would go to the bio file.
    const QString file = table == mSchema::kLogn ? users() : bio();
    // A missing row gives an empty list, and value(0) of that gives an empty text, which differs
    // from the "<null>" of a stored NULL. Two reads of a missing row therefore compare as equal,
    // which the tests that check "nothing was written" rely on when the account had no rows.
    return dbfix::texts(file, QStringLiteral("select %1 from %2 where id=?").arg(columns, table), {id}).value(0);
}

// Looks in the bio file whatever the table, so it serves gnrl, medi and refr but not logn.
int count(const QString &table, qint32 id = kUser)
{
    return dbfix::texts(bio(), QStringLiteral("select count(*) from %1 where id=?").arg(table), {id})
        .value(0)
        .value(0)
        .toInt();
}

// Full rows of the three bio tables for an account, with a known content.
void addGnrl(qint32 id = kUser)
{
    // The old dadd and the dmod left out are what the save tests go by. After an update the row
    // still has 2001-01-01 and gets today's dmod, while a row made by the save has today as dadd
    // and no dmod.
    exec(bio(), "insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)",
         {id, "1970-03-04", 0, 2, "2001-01-01", mDatabase::text("1.2")});
}
void addMedi(qint32 id = kUser)
{
    // Several tests count on these values: 180.5 and 72.25 with unit key 2 for both must survive
    // saves that edit no measure, and "Dr. Holm" shows that the row was loaded. mnum is an integer
    // and the two measures are reals, which matters when they are read back as text.
    exec(bio(),
         "insert into medi (id,mphy,mnum,mspn,hval,hunt,wval,wunt,thrm,blut,rhes,dadd,vers) "
         "values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {id, mDatabase::text("Dr. Holm"), 4321, 1, 180.5, 2, 72.25, 2, 1, 4, 1, "2001-01-01", mDatabase::text("1.2")});
}
void addRefr(qint32 id = kUser)
{
    // adir is 1 and adnr is 0, so the two boxes of this page start in different states and a
    // mix-up between them would show.
    exec(bio(), "insert into refr (id,name,type,phon,mail,adir,adnr,dadd,vers) values (?,?,?,?,?,?,?,?,?)",
         {id, mDatabase::text("Bo Lee"), 3, mDatabase::text("555 0101"), mDatabase::text("bo@example.org"), 1, 0,
          "2001-01-01", mDatabase::text("1.2")});
}

void addRows()
{
    addGnrl();
    addMedi();
    addRefr();
}

// Goes through real key presses, so the field's own limits and change signals take part as they do
// for a person. The Backspace after selectAll clears the old text and still counts as a key press
// when the new text is empty. Keys beyond a field's maxLength are dropped by QLineEdit, which is
// why physicianId raises that limit first.
void type(QLineEdit *f, const QString &text)
{
    f->setFocus();
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(f, text);
}

// The state of a control as text: a field's text, a box "1"/"0", a pop-up's
// key, the gender "male"/"female", the birth date "y/m/d".
QString shown(wind_biod &w, const QString &control)
{
    // "birth" and "gender" are not object names but stand for groups of controls, so they are
    // answered before the lookups by name.
    if (control == "birth")
        return QStringList{w.fld_birth[0]->text(), w.fld_birth[1]->text(), w.fld_birth[2]->text()}.join('/');
    // With neither button checked the answer is "none", which is how a NULL in the male column is
    // expected to show.
    if (control == "gender")
        return w.rb_gender[0]->isChecked() ? "male" : w.rb_gender[1]->isChecked() ? "female" : "none";
    if (auto *f = w.findChild<QLineEdit *>(control)) return f->text();
    if (auto *c = w.findChild<rbc_chkbCore *>(control)) return c->isChecked() ? "1" : "0";
    // The key is compared and not the row of the pop-up, since the key is what the database column
    // holds. Key 0 stands for nothing chosen in the marital, blood group and relation pop-ups.
    if (auto *p = w.findChild<rbc_popmRrcd *>(control)) return QString::number(p->getKey());
    // A misspelt control name in a data row ends here and fails the comparison, instead of passing
    // as an empty text.
    return "<no control>";
}

// The enabling pass with the window in front.
void menuPass(wind_biod &w)
{
    // The menu items are shared and outlive a window, so all ten are switched off first. What is
    // enabled afterwards was enabled by this pass and not left over from an earlier one.
    for (int i = 0; i < 10; ++i) mi_file(i)->setEnabled(false);
    w.menuEnable();
}

QStringList fileItems()
{
    QStringList out;
    // Only these six items are reported. A change to the enabling of any other File item goes
    // unnoticed by the tests that use this list.
    for (int i : {0, 1, 4, 5, 6, 7})
        if (mi_file(i)->isEnabled()) out << QString::number(i);
    return out;
}

QStringList contextItems(wind_biod &w)
{
    QMenu menu;
    // Fills a local menu without popping it up, so nothing blocks the test. Separators become "-",
    // and a joined result reads like "Save - Import... Export... - Print...".
    w.Event_ConstructContextualMenu(&menu, 0, 0);
    QStringList out;
    for (QAction *a : menu.actions()) out << (a->isSeparator() ? "-" : a->text());
    return out;
}
} // namespace

// All the tests share one session, one pair of database files and one message log. QtTest calls
// init before each test function and again for each of its data rows, so every row starts with no
// bio rows, the known names and an empty log. The _data slots are picked up by name and run before
// the test they feed. Slots run in the order they are declared.
class tst_biod : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. The two accounts differ in every name and in the phone
    // number, so data read from or written to the wrong account shows up in the comparisons. Only
    // the names and number of kUser are put back by init; a test that alters kOther would have to
    // restore it itself.
    void initTestCase()
    {
        sessionfix::openFresh();
        exec(users(), "insert into logn (id,pnom,mnom,snom,phn,user,hide,vers) values (?,?,?,?,?,?,?,?)",
             {kUser, mDatabase::text("Ann"), mDatabase::text("B"), mDatabase::text("Lee"),
              mDatabase::text("0123456789"), mDatabase::text("ann"), 0, mDatabase::text("1.0")});
        exec(users(), "insert into logn (id,pnom,snom,phn,user,hide,vers) values (?,?,?,?,?,?,?)",
             {kOther, mDatabase::text("Cy"), mDatabase::text("Orr"), mDatabase::text("999"), mDatabase::text("cy"), 0,
              mDatabase::text("1.0")});
        sessionfix::login(kUser);
    }
    // Also called in the middle of revertReloads to take the rows away under an open window, so it
    // must not rely on there being no window.
    void init()
    {
        mDatabase db(bio());
        QVERIFY(db.connect() && db.transaction());
        // Clears the tables for all accounts, not just kUser, so the rows that
        // otherAccountUntouched adds for kOther do not reach the next test. The three deletes are
        // committed together.
        for (const QString &t : {mSchema::kGnrl, mSchema::kMedi, mSchema::kRefr})
            db.exec(QStringLiteral("delete from ") + t);
        QVERIFY(db.commit());
        db.close();
        // An update, so it needs the account row to exist. A test that deletes that row has to
        // insert it again before it ends, as failedSaveKeepsWindow does.
        exec(users(), "update logn set pnom=?, mnom=?, snom=?, phn=? where id=?",
             {mDatabase::text("Ann"), mDatabase::text("B"), mDatabase::text("Lee"), mDatabase::text("0123456789"),
              kUser});
        // With 7 a window with edits asks before it discards them, and with 5 it does not, as the
        // closing rows show. Tests that close an edited window at their end set 0 first so that no
        // question comes up.
        App()->prefs()->setValue(QStringLiteral("mflg"), 7);
        // Many tests compare the size of the log with 1 or require it to be empty, so a message
        // from the test before would make them fail.
        mDialog::resetLog();
    }

    void masks_data();
    void masks();
    void columns_data();
    void columns();
    void typed_data();
    void typed();
    void firstSaveMakesRowsSecondUpdates();
    void noRowsOpensEmpty();
    void partialRowsRepaired_data();
    void partialRowsRepaired();
    void otherAccountUntouched();
    void failedSaveKeepsWindow_data();
    void failedSaveKeepsWindow();
    void failedLoadTold();
    void physicianId_data();
    void birthDateShownBeforeStored_data();
    void birthDateShownBeforeStored();
    void physicianId();
    void measureRefused_data();
    void measureRefused();
    void failedLoadThenSaveWritesNothing();
    void unitFlipsKeepNumber_data();
    void unitFlipsKeepNumber();
    void unitFlipsAcrossSaves_data();
    void unitFlipsAcrossSaves();
    void returnKey_data();
    void returnKey();
    void enabling_data();
    void enabling();
    void title_data();
    void title();
    void closing_data();
    void closing();
    void revertReloads();
    void unitChoiceConverts_data();
    void unitChoiceConverts();
    void layoutFits();
};

// An empty text is the expected display of zero, and 0.004 must give the same, since it rounds to
// zero hundredths. 167.99999999999997 rounds up to a whole number and must then lose its decimals
// altogether, giving "168". 0.125 has an exact binary form, so that row tests a true half.
void tst_biod::masks_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("whole");   // "######"
    QTest::addColumn<QString>("decimal"); // a measure: hundredths, no trailing zeros
    QTest::newRow("zero") << 0.0 << ""
                          << "";
    QTest::newRow("whole") << 180.0 << "180"
                           << "180";
    QTest::newRow("one decimal") << 70.5 << ""
                                 << "70.5";
    QTest::newRow("two decimals") << 5.51 << ""
                                  << "5.51";
    QTest::newRow("rounded to hundredths") << 5.511811023622 << ""
                                           << "5.51";
    QTest::newRow("half rounds up") << 0.125 << ""
                                    << "0.13";
    QTest::newRow("all but whole") << 167.99999999999997 << ""
                                   << "168";
    QTest::newRow("shows as zero") << 0.004 << ""
                                   << "";
    QTest::newRow("negative") << -3.0 << "-3"
                              << "-3";
    QTest::newRow("no grouping") << 1234567.0 << "1234567"
                                 << "1234567";
}

void tst_biod::masks()
{
    QFETCH(double, value);
    QFETCH(QString, whole);
    QFETCH(QString, decimal);
    // The whole-number mask is only tried where the value has no fraction. For 70.5 the cast gives
    // 70, the two differ, and the empty "whole" in that data row is a filler that is not compared.
    if (value == qint64(value)) QCOMPARE(mBiodata::wholeText(qint64(value)), whole);
    QCOMPARE(mBiodata::decimalText(value), decimal);
}

// Each row overwrites one column of the full rows made by addRows, opens the window and saves
// without an edit. "shows" and "savedBack" differ on purpose where the window displays less than
// it keeps or brings a value into its usual form.
void tst_biod::columns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QString>("savedBack"); // the column's text after a save with no edits
    // clang-format off
    QTest::newRow("pnom")        << "logn" << "pnom" << mDatabase::text("007")   << "fld_name_0"    << "007"        << "007";
    QTest::newRow("mnom blanks") << "logn" << "mnom" << mDatabase::text(" B ")   << "fld_name_1"    << " B "        << " B ";
    QTest::newRow("snom")        << "logn" << "snom" << mDatabase::text("1.0")   << "fld_name_2"    << "1.0"        << "1.0";
    QTest::newRow("phn zero")    << "logn" << "phn"  << mDatabase::text("0123456789") << "fld_medical_0" << "0123456789" << "0123456789";
    QTest::newRow("bday")        << "gnrl" << "bday" << QVariant("1999-12-31")   << "birth"         << "1999/12/31" << "1999-12-31";
    QTest::newRow("male true")   << "gnrl" << "male" << QVariant(1)              << "gender"        << "male"       << "1";
    QTest::newRow("male false")  << "gnrl" << "male" << QVariant(0)              << "gender"        << "female"     << "0";
    // A truth value stored as the text "true" is read as male and written back as the number 1, so
    // a save without edits may change the form of a value but not its meaning.
    QTest::newRow("male text")   << "gnrl" << "male" << QVariant("true")         << "gender"        << "male"       << "1";
    QTest::newRow("stat")        << "gnrl" << "stat" << QVariant(6)              << "pop_marital"   << "6"          << "6";
    // NULL has to stay NULL: writing 0 would turn "not given" into female.
    QTest::newRow("male null is none") << "gnrl" << "male" << QVariant()         << "gender"        << "none"       << "<null>";
    QTest::newRow("stat 0 is none") << "gnrl" << "stat" << QVariant(0)           << "pop_marital"   << "0"          << "0";
    QTest::newRow("mphy")        << "medi" << "mphy" << mDatabase::text("0042")  << "fld_medical_3" << "0042"       << "0042";
    QTest::newRow("mnum")        << "medi" << "mnum" << QVariant(654321)         << "fld_medical_4" << "654321"     << "654321";
    // Zero and "no id" are the same thing for the physician id: the field stays empty and the save
    // writes 0 again.
    QTest::newRow("mnum zero")   << "medi" << "mnum" << QVariant(0)              << "fld_medical_4" << ""           << "0";
    QTest::newRow("mspn")        << "medi" << "mspn" << QVariant(0)              << "chk_mspn"      << "0"          << "0";
    QTest::newRow("hval")        << "medi" << "hval" << QVariant(5.75)           << "fld_medical_1" << "5.75"       << "5.75";
    // The field shows hundredths, yet the stored number keeps all its decimals through a save
    // without edits. A save that simply read the field would store 70.12, so an unedited measure
    // has to be kept apart from its display.
    QTest::newRow("hval decimals") << "medi" << "hval" << QVariant(70.123456)    << "fld_medical_1" << "70.12"      << "70.123456";
    QTest::newRow("hunt inches") << "medi" << "hunt" << QVariant(4)              << "pop_hunit"     << "4"          << "4";
    // Key 1 has no entry in the pop-up, so the unit falls back to key 2 and is saved as such. The
    // height beside it must stay 180.5: the fallback is not a choice by a person and converts
    // nothing.
    QTest::newRow("hunt meters never offered") << "medi" << "hunt" << QVariant(1) << "pop_hunit"    << "2"          << "2";
    QTest::newRow("wval")        << "medi" << "wval" << QVariant(11.5)           << "fld_medical_2" << "11.5"       << "11.5";
    QTest::newRow("wunt stones") << "medi" << "wunt" << QVariant(4)              << "pop_wunit"     << "4"          << "4";
    QTest::newRow("blut")        << "medi" << "blut" << QVariant(3)              << "pop_blood"     << "3"          << "3";
    QTest::newRow("blut 0 is none") << "medi" << "blut" << QVariant(0)           << "pop_blood"     << "0"          << "0";
    QTest::newRow("rhes")        << "medi" << "rhes" << QVariant(0)              << "chk_rhesus"    << "0"          << "0";
    QTest::newRow("thrm")        << "medi" << "thrm" << QVariant(0)              << "chk_thrm"      << "0"          << "0";
    QTest::newRow("name")        << "refr" << "name" << mDatabase::text("Di")    << "fld_contact_0" << "Di"         << "Di";
    QTest::newRow("phon digits") << "refr" << "phon" << mDatabase::text("0604") << "fld_contact_1" << "0604"       << "0604";
    QTest::newRow("mail")        << "refr" << "mail" << mDatabase::text("d@x.y") << "fld_contact_2" << "d@x.y"      << "d@x.y";
    QTest::newRow("type")        << "refr" << "type" << QVariant(4)              << "pop_contact"   << "4"          << "4";
    QTest::newRow("type 0 is none") << "refr" << "type" << QVariant(0)           << "pop_contact"   << "0"          << "0";
    QTest::newRow("adir")        << "refr" << "adir" << QVariant(0)              << "chk_refr_0"    << "0"          << "0";
    QTest::newRow("adnr")        << "refr" << "adnr" << QVariant(1)              << "chk_refr_1"    << "1"          << "1";
    // clang-format on
}

void tst_biod::columns()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(QString, control);
    addRows();
    exec(table == "logn" ? users() : bio(), QStringLiteral("update %1 set %2=? where id=?").arg(table, column),
         {stored, kUser});
    // Built after the update, because the window reads the database while it is being constructed.
    wind_biod w;
    QTEST(shown(w, control), "shows");
    QCOMPARE(w.dbKey(), kUser);
    // Filling the controls sends the same signals as editing them, and none of that may leave the
    // window marked as changed.
    QVERIFY(!w.isChanged());
    QVERIFY(w.saveRecord());
    // For the account table this reads the users file, so one pass covers both files that a save
    // writes to.
    QTEST(row(table, column).value(0), "savedBack");
    // A stored unit, shown or not, leaves its measure as stored: a Save with
    // no edits converts nothing.
    if (column == "hunt") QCOMPARE(row(mSchema::kMedi, "hval").value(0), QString("180.5"));
    if (column == "wunt") QCOMPARE(row(mSchema::kMedi, "wval").value(0), QString("72.25"));
    QVERIFY(mDialog::shownLog().isEmpty());
}

// The expected texts show the column types: a real reads back with a decimal, "172.0", while the
// physician id is an integer, so "007" comes back as "7". The health number is a text and keeps
// its zeros, "0012". The given name is stored with its blanks, but the physician and the contact
// texts are trimmed.
void tst_biod::typed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // clang-format off
    QTest::newRow("given name untrimmed") << "fld_name_0" << " Ann "   << "logn" << "pnom" << " Ann ";
    QTest::newRow("health number zeros")  << "fld_medical_0" << "0012" << "logn" << "phn"  << "0012";
    QTest::newRow("physician trimmed")    << "fld_medical_3" << "  Dr Who " << "medi" << "mphy" << "Dr Who";
    QTest::newRow("physician id leading zeros") << "fld_medical_4" << "007" << "medi" << "mnum" << "7";
    QTest::newRow("physician id blanks")  << "fld_medical_4" << " 42 "  << "medi" << "mnum" << "42";
    QTest::newRow("physician id empty")   << "fld_medical_4" << ""      << "medi" << "mnum" << "0";
    QTest::newRow("height")               << "fld_medical_1" << "180.5" << "medi" << "hval" << "180.5";
    QTest::newRow("height blanks around") << "fld_medical_1" << " 172 " << "medi" << "hval" << "172.0";
    QTest::newRow("height no whole part") << "fld_medical_1" << ".5"    << "medi" << "hval" << "0.5";
    QTest::newRow("height empty")         << "fld_medical_1" << ""      << "medi" << "hval" << "0.0";
    QTest::newRow("weight")               << "fld_medical_2" << "62.5"  << "medi" << "wval" << "62.5";
    QTest::newRow("weight point last")    << "fld_medical_2" << "70."   << "medi" << "wval" << "70.0";
    // The upper end of what a measure accepts; measureRefused_data has 100000 as the value that is
    // refused.
    QTest::newRow("weight largest")       << "fld_medical_2" << "99999.99" << "medi" << "wval" << "99999.99";
    QTest::newRow("contact trimmed")      << "fld_contact_0" << " Bo "  << "refr" << "name" << "Bo";
    QTest::newRow("phone digits")         << "fld_contact_1" << " 0101" << "refr" << "phon" << "0101";
    QTest::newRow("mail trimmed")         << "fld_contact_2" << "a@b "  << "refr" << "mail" << "a@b";
    QTest::newRow("birth, full")          << "birth" << "1980/2/9" << "gnrl" << "bday" << "1980-02-09";
    // Splitting "//" gives three empty parts, which is a date left out and not one typed in part.
    // It is stored as NULL without a message.
    QTest::newRow("birth, none is none")  << "birth" << "//"       << "gnrl" << "bday" << "<null>";
    // clang-format on
}

// A birth date typed in part is never completed unseen: the first Save shows
// the whole date in its parts (focused where the writing began, told, nothing
// stored), the next stores what is shown. An emptied one is stored as none.
void tst_biod::birthDateShownBeforeStored_data()
{
    const QDate today = QDate::currentDate();
    // Today's day may not exist in the month asked for, so it is cut to the month's length. On the
    // 31st, day(1980, 2) is min(31, 29) = 29, as 1980 is a leap year, while on the 9th it is
    // simply 9.
    const auto day = [&](int y, int m) { return std::min(today.day(), QDate(y, m, 1).daysInMonth()); };
    QTest::addColumn<bool>("stored"); // a birth date stored before
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // after the first Save; empty: stored at once
    // The first part that was left empty: 1 for "1980//", 2 for "1980/2/" and 0 for "/2/9".
    QTest::addColumn<int>("focus");     // the part focused then
    QTest::addColumn<QString>("bday");
    const QString m = QString::number(today.month());
    // clang-format off
    QTest::newRow("year only")      << false << "1980//"   << QString("1980/%1/%2").arg(m).arg(day(1980, today.month())) << 1
        << QDate(1980, today.month(), day(1980, today.month())).toString(Qt::ISODate);
    QTest::newRow("year and month") << false << "1980/2/"  << QString("1980/2/%1").arg(day(1980, 2)) << 2
        << QDate(1980, 2, day(1980, 2)).toString(Qt::ISODate);
    QTest::newRow("day empty")      << false << "1980/2/"  << QString("1980/2/%1").arg(day(1980, 2)) << 2
        << QDate(1980, 2, day(1980, 2)).toString(Qt::ISODate);
    // The typed month and day stay; only the year is today's.
    QTest::newRow("year empty")     << false << "/2/9"     << QString("%1/2/9").arg(today.year()) << 0
        << QDate(today.year(), 2, 9).toString(Qt::ISODate);
    QTest::newRow("stored, emptied") << true << "//"       << "" << -1 << "<null>";
    QTest::newRow("emptied, never stored") << false << "//" << "" << -1 << "<null>";
    // clang-format on
}

void tst_biod::birthDateShownBeforeStored()
{
    QFETCH(bool, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, focus);
    if (stored) addRows();
    wind_biod w;
    w.show();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // check further down needs the window active and not merely visible.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.tab_bio->setCurrentIndex(1); // the Save starts from another page
    const QStringList p = typed.split('/');
    for (int i = 0; i < 3; ++i) w.fld_birth[i]->setText(p.value(i)); // as typing
    if (shown.isEmpty()) {
        QVERIFY(w.saveRecord());
    } else {
        QVERIFY(!w.saveRecord());
        QCOMPARE(mDialog::shownLog().size(), 1);
        const QStringList s = shown.split('/');
        QCOMPARE(mDialog::shownLog().first().text,
                 QString("The birth date was not typed in full: it is now %1. Press Save again to store your bio data.")
                     .arg(QDate(s[0].toInt(), s[1].toInt(), s[2].toInt()).toString(Qt::ISODate)));
        mDialog::resetLog();
        // The data rows that reach this branch all start without stored rows, so a count of zero
        // proves that the refused save wrote nothing. A row with "stored" true and a date to
        // complete would need a comparison with the old row instead.
        QCOMPARE(count(mSchema::kGnrl), 0);
        // The local text "shown" hides the helper of that name, and the leading colons reach past
        // it.
        QCOMPARE(::shown(w, "birth"), shown);
        QCOMPARE(w.tab_bio->currentIndex(), 0);
        // Focus may arrive only after events have been handled, so the comparison is repeated for
        // a while instead of being made once.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.fld_birth[focus]));
        // The whole part is selected, so the person can type over the completed value straight
        // away.
        QCOMPARE(w.fld_birth[focus]->selectedText(), w.fld_birth[focus]->text());
        QVERIFY(w.isChanged());
        // Nothing is edited between the two saves. The second one succeeds because the date is now
        // shown in full.
        QVERIFY(w.saveRecord());
    }
    // The log was emptied after the first refusal, so this covers the save that stored the date,
    // in both branches.
    QVERIFY(mDialog::shownLog().isEmpty());
    QTEST(row(mSchema::kGnrl, "bday").value(0), "bday");
    QCOMPARE(::shown(w, "birth"), shown.isEmpty() ? typed : shown);
}

void tst_biod::typed()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, table);
    QFETCH(QString, column);
    // Opened without bio rows, so each save here inserts them. The names are the exception,
    // because the account row exists beforehand and is updated.
    wind_biod w;
    if (control == "birth") {
        const QStringList p = typed.split('/');
        // The birth date has no single field to type into, so its three parts are set one by one;
        // value(i) gives an empty text for a part that is missing.
        for (int i = 0; i < 3; ++i) w.fld_birth[i]->setString(p.value(i));
    } else {
        type(w.findChild<QLineEdit *>(control), typed);
    }
    QVERIFY(w.saveRecord());
    QTEST(row(table, column).value(0), "stored");
}

void tst_biod::firstSaveMakesRowsSecondUpdates()
{
    const QString today = mDatabase::today();
    wind_biod w;
    // A key of 0 means the account has no bio rows yet. After the first save it is the account's
    // id, and the same window must then update instead of insert.
    QCOMPARE(w.dbKey(), 0);
    type(w.fld_contact[0], "Bo");
    // The File menu's save stores and leaves the window open, unlike the Save button, which closes
    // it. The test needs the same window for its second save.
    w.menuAction("mi_file", 0);
    QVERIFY(!w.isChanged());
    QCOMPARE(w.dbKey(), kUser);
    for (const QString &t : {mSchema::kGnrl, mSchema::kMedi, mSchema::kRefr})
        QCOMPARE(row(t, "dadd, dmod, vers"), (QStringList{today, "<null>", "1.2"}));
    // The second save from the same window updates the rows it made.
    for (const QString &t : {mSchema::kGnrl, mSchema::kMedi, mSchema::kRefr})
        exec(bio(), QStringLiteral("update %1 set dadd='2001-01-01'").arg(t));
    type(w.fld_contact[0], "Cy");
    w.menuAction("mi_file", 0);
    for (const QString &t : {mSchema::kGnrl, mSchema::kMedi, mSchema::kRefr}) {
        // One row per table shows that the second save did not add another beside the first.
        QCOMPARE(count(t), 1);
        QCOMPARE(row(t, "dadd, dmod, vers"), (QStringList{"2001-01-01", today, "1.2"}));
    }
    QCOMPARE(row(mSchema::kRefr, "name"), QStringList{"Cy"});
    // A first save with nothing typed: empty texts, zeros, no gender, no
    // marital status, blood group or relation; the units as the pop-ups show them.
    QCOMPARE(row(mSchema::kMedi, "mphy, mnum, hval, hunt, wval, wunt, blut, mspn, rhes, thrm"),
             (QStringList{"", "0", "0.0", "2", "0.0", "2", "0", "0", "0", "0"}));
    QCOMPARE(row(mSchema::kGnrl, "male, stat"), (QStringList{"<null>", "0"}));
    QCOMPARE(row(mSchema::kRefr, "type"), QStringList{"0"});
    QVERIFY(mDialog::shownLog().isEmpty());
}

void tst_biod::noRowsOpensEmpty()
{
    // The health number lives in the account row, so it loads even when none of the three bio rows
    // exist.
    exec(users(), "update logn set phn=? where id=?", {mDatabase::text("77"), kUser});
    wind_biod w;
    QCOMPARE(shown(w, "fld_name_0"), QString("Ann"));
    QCOMPARE(shown(w, "fld_medical_0"), QString("77"));
    QCOMPARE(shown(w, "birth"), QString("//"));
    // Nothing the person never chose is shown as chosen.
    QCOMPARE(shown(w, "gender"), QString("none"));
    // The casts to the common base let the braces form a list of one type, since the pop-ups may
    // be of different classes.
    for (QComboBox *pop : {static_cast<QComboBox *>(w.pop_marital), static_cast<QComboBox *>(w.pop_blood),
                           static_cast<QComboBox *>(w.pop_contact)})
        QCOMPARE(pop->currentText(), QString());
    QCOMPARE(shown(w, "pop_hunit"), QString("2"));
    QCOMPARE(shown(w, "pop_wunit"), QString("2"));
    QCOMPARE(w.pop_hunit->currentText(), QString("centimeters"));
    QCOMPARE(w.pop_wunit->currentText(), QString("kilograms"));
    QCOMPARE(w.dbKey(), 0);
    // The arrows work on a part of the date and stay disabled until one of the parts has the
    // focus; the enabling test checks the other half of this.
    QVERIFY(!w.updn_birth->isEnabled());
    QCOMPARE(w.tab_bio->currentIndex(), 0);
    // These limits act on typed keys: ten characters for the health number, six for the physician
    // id and four for the year.
    QCOMPARE(w.fld_medical[0]->maxLength(), 10);
    QCOMPARE(w.fld_medical[4]->maxLength(), 6);
    QCOMPARE(w.fld_birth[0]->maxLength(), 4);
}

void tst_biod::partialRowsRepaired_data()
{
    // Each letter stands for a table: g for gnrl, m for medi, r for refr. The test finds them with
    // contains(), so their order in the text does not matter.
    QTest::addColumn<QString>("rows"); // which rows the account has before
    QTest::newRow("gnrl only") << "g";
    QTest::newRow("medi only") << "m";
    QTest::newRow("refr only") << "r";
    QTest::newRow("gnrl and refr") << "gr";
}

void tst_biod::partialRowsRepaired()
{
    QFETCH(QString, rows);
    if (rows.contains('g')) addGnrl();
    if (rows.contains('m')) addMedi();
    if (rows.contains('r')) addRefr();
    wind_biod w;
    // One stored row of the three is enough for the window to take the account as known. The save
    // must therefore decide for each table whether to update or insert, and not go by this key
    // alone.
    QCOMPARE(w.dbKey(), kUser);
    // A stored row fills its page; a missing one leaves its fields empty.
    QCOMPARE(shown(w, "birth"), QString(rows.contains('g') ? "1970/3/4" : "//"));
    QCOMPARE(shown(w, "fld_medical_3"), QString(rows.contains('m') ? "Dr. Holm" : ""));
    QCOMPARE(shown(w, "fld_contact_0"), QString(rows.contains('r') ? "Bo Lee" : ""));
    type(w.fld_medical[3], "Dr. Ng");
    QVERIFY(w.saveRecord());
    const QString today = mDatabase::today();
    // Letter i belongs to table i in the list below, so the two must keep the same order.
    const QString keys = "gmr";
    const QStringList tables{mSchema::kGnrl, mSchema::kMedi, mSchema::kRefr};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(count(tables[i]), 1);
        const bool had = rows.contains(keys[i]);
        // A row that was there keeps its old dadd and gets today's dmod. A row that was missing is
        // inserted, with today's dadd and no dmod.
        QCOMPARE(row(tables[i], "dadd, dmod"), (had ? QStringList{"2001-01-01", today} : QStringList{today, "<null>"}));
    }
    QCOMPARE(row(mSchema::kMedi, "mphy"), QStringList{"Dr. Ng"});
    // The contact page was not edited, so the update must write back what was loaded and not the
    // defaults of an empty page.
    if (rows.contains('r')) QCOMPARE(row(mSchema::kRefr, "name, type, adir"), (QStringList{"Bo Lee", "3", "1"}));
}

void tst_biod::otherAccountUntouched()
{
    addGnrl(kOther);
    addMedi(kOther);
    addRefr(kOther);
    // Takes all columns, so a change to any one of them in the other account's row is noticed,
    // dates included.
    const QStringList before = row(mSchema::kMedi, "*", kOther);
    wind_biod w;
    // The other account's rows must not be taken for this one's: the key stays 0 and the save
    // below inserts new rows.
    QCOMPARE(w.dbKey(), 0);
    QCOMPARE(shown(w, "fld_medical_3"), QString());
    QCOMPARE(shown(w, "fld_name_0"), QString("Ann"));
    type(w.fld_medical[3], "Dr. Mine");
    QVERIFY(w.saveRecord());
    QCOMPARE(row(mSchema::kMedi, "*", kOther), before);
    QCOMPARE(row(mSchema::kGnrl, "bday, dmod", kOther), (QStringList{"1970-03-04", "<null>"}));
    QCOMPARE(row(mSchema::kLogn, "pnom, phn", kOther), (QStringList{"Cy", "999"}));
    QCOMPARE(row(mSchema::kMedi, "mphy"), QStringList{"Dr. Mine"});
}

void tst_biod::failedSaveKeepsWindow_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("stored");   // the account had rows before
    QTest::addColumn<QString>("file"); // named in the message
    // The trigger aborts the insert into refr while the inserts into gnrl and medi are accepted.
    // Finding no gnrl row afterwards shows that the whole save was undone and not just its failing
    // step.
    QTest::newRow("refr insert refused")
        << "create trigger no before insert on refr begin select raise(abort,'no'); end" << false << "bW7Kbiod.dat";
    QTest::newRow("medi update refused")
        << "create trigger no before update on medi begin select raise(abort,'no'); end" << true << "bW7Kbiod.dat";
    QTest::newRow("medi table missing") << "drop table medi" << false << "bW7Kbiod.dat";
    // Here the bio file is in order and the account row is gone, so the failure lies in the users
    // file, and that is the file the message has to name.
    QTest::newRow("no account row") << "delete from logn where id=31" << true << "bW7Kuser.dat";
}

void tst_biod::failedSaveKeepsWindow()
{
    QFETCH(QString, fault);
    QFETCH(bool, stored);
    if (stored) {
        addRows();
    }
    // Both baselines are read before the fault is set, while the tables are still complete.
    // Without stored rows gnrlBefore is an empty list, which equals a later read only if no row
    // was made.
    const QStringList namesBefore = row(mSchema::kLogn, "pnom, mnom, snom, phn");
    const QStringList gnrlBefore = row(mSchema::kGnrl, "*");
    wind_biod w;
    w.show();
    // The edits reach the account row, the contact row and the general row, so a save that stopped
    // halfway would leave a trace in at least one of them. The birth date is given in full so that
    // the message about a partly typed date does not come before the one under test.
    type(w.fld_name[0], "Zed");
    type(w.fld_contact[0], "Nobody");
    w.fld_birth[0]->setDate(QDate(1990, 5, 6));
    // Calls the action of the refresh timer directly instead of waiting for the timer; this is
    // what enables the Save button.
    w.timr_updt_Action();
    QVERIFY(w.btn_bar[0]->isEnabled());

    const QString file = fault.contains("logn") ? users() : bio();
    // Set only after the window has loaded, so the reading succeeds and the fault meets nothing
    // but the save.
    exec(file, fault);
    w.btn_bar[0]->click();
    // The fault is taken away straight after the click, before any comparison can return early.
    // The checks below need readable tables, and a leftover trigger or missing table would break
    // the tests that follow.
    if (fault.startsWith("drop")) exec(bio(), mSchema::kCreateMedi);
    if (fault.startsWith("create")) exec(bio(), "drop trigger no");
    if (fault.contains("logn"))
        exec(users(), "insert into logn (id,pnom,mnom,snom,phn,user,hide,vers) values (?,?,?,?,?,?,?,?)",
             {kUser, mDatabase::text("Ann"), mDatabase::text("B"), mDatabase::text("Lee"),
              mDatabase::text("0123456789"), mDatabase::text("ann"), 0, mDatabase::text("1.0")});

    // Told, the window still open and changed, the edits in place.
    QCOMPARE(mDialog::shownLog().size(), 1);
    // Takes the last word of the message and drops the full stop: "... file bW7Kbiod.dat." becomes
    // "bW7Kbiod.dat".
    QTEST(mDialog::shownLog().first().text.section(' ', -1).chopped(1), "file");
    QVERIFY(w.isVisible());
    QVERIFY(w.isChanged());
    QCOMPARE(w.fld_name[0]->text(), QString("Zed"));
    QCOMPARE(w.fld_contact[0]->text(), QString("Nobody"));
    // Nothing was written: not the names, not the rows that went before.
    if (!fault.contains("logn")) QCOMPARE(row(mSchema::kLogn, "pnom, mnom, snom, phn"), namesBefore);
    QCOMPARE(row(mSchema::kGnrl, "*"), gnrlBefore);
    QCOMPARE(count(mSchema::kRefr), stored ? 1 : 0);
    // Once the fault is gone the same window saves and closes.
    mDialog::resetLog();
    // The edits are still in the window, so the button saves them without retyping. This also
    // shows that the failed attempt left no state behind that blocks the next one.
    w.btn_bar[0]->click();
    QVERIFY(mDialog::shownLog().isEmpty());
    QVERIFY(!w.isVisible());
    QCOMPARE(row(mSchema::kLogn, "pnom"), QStringList{"Zed"});
    QCOMPARE(row(mSchema::kRefr, "name"), QStringList{"Nobody"});
}

void tst_biod::failedLoadTold()
{
    addRows();
    // Renaming makes the read fail but keeps the table's contents, so it can be put back at the
    // end.
    exec(bio(), "alter table refr rename to refr_gone");
    {
        // The inner block ends the window's life before the table gets its name back.
        wind_biod w;
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, QString("Failed to read the database file bW7Kbiod.dat."));
        // Nothing is shown as if it were stored, and no row is taken for missing.
        QCOMPARE(w.fld_medical[3]->text(), QString());
        // medi and gnrl could be read, yet their contents are not shown and the key stays 0: one
        // unreadable table makes the whole load count as failed. What a later save does with such
        // a window is tested in failedLoadThenSaveWritesNothing.
        QCOMPARE(w.dbKey(), 0);
        QVERIFY(!w.isChanged());
    }
    exec(bio(), "alter table refr_gone rename to refr");
}

// The id must be a whole number that fits a signed 32-bit integer: 2147483647 is accepted and
// 2147483648 refused, and below zero -2147483649 is already too far. "1e3" is refused although it
// could be read as 1000.
void tst_biod::physicianId_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("fraction") << "12.5" << true;
    QTest::newRow("letters") << "abc" << true;
    QTest::newRow("number and letters") << "12ab" << true;
    QTest::newRow("exponent") << "1e3" << true;
    QTest::newRow("sign alone") << "-" << true;
    QTest::newRow("above 32 bits") << "2147483648" << true;
    QTest::newRow("far above") << "99999999999" << true;
    QTest::newRow("below 32 bits") << "-2147483649" << true;
    QTest::newRow("largest") << "2147483647" << false;
    QTest::newRow("negative") << "-12345" << false;
    QTest::newRow("six digits") << "999999" << false;
}

void tst_biod::physicianId()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    wind_biod w;
    w.fld_medical[4]->setMaxLength(32767); // the check stands behind the field's limit
    type(w.fld_medical[4], typed);
    // saveRecord returns true for a stored record, so it is negated to match "refused".
    QCOMPARE(!w.saveRecord(), refused);
    if (refused) {
        QCOMPARE(mDialog::shownLog().size(), 1);
        QVERIFY(mDialog::shownLog().first().text.contains("Physician ID"));
        // The three counts are added up, so the sum is zero only if none of the tables got a row.
        // The check on the id has to come before anything is written.
        QCOMPARE(count(mSchema::kMedi) + count(mSchema::kGnrl) + count(mSchema::kRefr), 0);
        QVERIFY(w.isChanged());
        QCOMPARE(w.tab_bio->currentIndex(), 1);
    } else {
        // Passing the typed text through a number gives it the form in which the integer column
        // reads back.
        QCOMPARE(row(mSchema::kMedi, "mnum"), QStringList{QString::number(typed.toLongLong())});
    }
}

// A measure may have digits, one point and at most two decimals, from zero up to 99999.99. A
// comma, a sign, an exponent or a unit behind the number refuses the save instead of being
// dropped, so "172,5" does not end up as 172. The birth date rows expect page 0, the others page
// 1.
void tst_biod::measureRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // how the message starts
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("unit"); // chosen after typing; empty: none
    const QString height = "The Height must be", weight = "The Weight must be";
    // clang-format off
    QTest::newRow("height letters")      << "fld_medical_1" << "abc"     << height << 1 << "";
    QTest::newRow("height number, unit") << "fld_medical_1" << "180cm"   << height << 1 << "";
    QTest::newRow("height exponent")     << "fld_medical_1" << "1e3"     << height << 1 << "";
    QTest::newRow("height comma")        << "fld_medical_1" << "172,5"   << height << 1 << "";
    QTest::newRow("height negative")     << "fld_medical_1" << "-170"    << height << 1 << "";
    QTest::newRow("height huge")         << "fld_medical_1" << "100000"  << height << 1 << "";
    QTest::newRow("height two points")   << "fld_medical_1" << "1.7.2"   << height << 1 << "";
    QTest::newRow("height point alone")  << "fld_medical_1" << "."       << height << 1 << "";
    QTest::newRow("height third decimal") << "fld_medical_1" << "172.255" << height << 1 << "";
    // A unit chosen after typing converts the number the text starts with:
    // what it shows is checked as typed text is.
    QTest::newRow("height negative, feet") << "fld_medical_1" << "-170" << height << 1 << "feet";
    QTest::newRow("weight exponent, pounds") << "fld_medical_2" << "1e9" << weight << 1 << "pounds";
    QTest::newRow("weight words")        << "fld_medical_2" << "sixty"   << weight << 1 << "";
    QTest::newRow("weight comma")        << "fld_medical_2" << "62,5"    << weight << 1 << "";
    QTest::newRow("weight exponent")     << "fld_medical_2" << "6E1"     << weight << 1 << "";
    QTest::newRow("weight plus sign")    << "fld_medical_2" << "+62"     << weight << 1 << "";
    QTest::newRow("weight huge")         << "fld_medical_2" << "1234567890123" << weight << 1 << "";
    QTest::newRow("weight infinity")     << "fld_medical_2" << "inf"     << weight << 1 << "";
    QTest::newRow("physician id")        << "fld_medical_4" << "12ab"    << "The Physician ID must be" << 1 << "";
    QTest::newRow("birth date")          << "fld_birth_2"   << "31"      << "There is no date 2023-04-31" << 0 << "";
    // QDate has no year 0, so 0000-04-05 is not a date although its month and day are fine.
    QTest::newRow("birth year 0000")     << "fld_birth_0"   << "0000"    << "There is no date 0000-04-05" << 0 << "";
    // clang-format on
}

void tst_biod::measureRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, unit);
    addRows(); // a stored weight of 72.25 and height of 180.5
    const QStringList before = row(mSchema::kMedi, "*"), gnrlBefore = row(mSchema::kGnrl, "*");
    wind_biod w;
    w.show();
    // An edit to the account row goes along with each bad value. The refused save must not store
    // this name either, which is checked at the end.
    type(w.fld_name[0], "Zed");
    if (field.startsWith("fld_birth_")) {
        // A complete, valid date is set first and the typed part then replaces one piece of it:
        // 2023-4-5 with the day 31 becomes 2023-04-31, which does not exist.
        w.fld_birth[0]->setString("2023");
        w.fld_birth[1]->setString("4");
        w.fld_birth[2]->setString("5");
    }
    auto *f = w.findChild<QLineEdit *>(field);
    type(f, typed);
    if (!unit.isEmpty()) {
        rbc_popmRrcd *units = field == "fld_medical_1" ? static_cast<rbc_popmRrcd *>(w.pop_hunit)
                                                       : static_cast<rbc_popmRrcd *>(w.pop_wunit);
        units->setCurrentIndex(units->findText(unit)); // a person's choice
        QVERIFY(f->text() != typed);                     // converted
    }
    // Read after the unit choice, so for converted rows it holds the converted number. That
    // number, and not the text first typed, must still be in the field after the refusal.
    const QString shows = f->text();
    if (field.startsWith("fld_birth_")) f = w.fld_birth[0]; // the date takes the focus at its year
    // The save starts from a page that holds none of the fields under test, so finding the right
    // page below means the refusal switched to it.
    w.tab_bio->setCurrentIndex(2);
    w.timr_updt_Action();
    QVERIFY(w.btn_bar[0]->isEnabled());
    // Where the person is when the message shows.
    int page = -1;
    QWidget *focused = nullptr;
    // Called while the message is up, so it records which page and field the person sees behind it
    // and not what is set after the message is closed.
    mDialog::setAnswerer([&](const mDialog::Shown &) {
        page = w.tab_bio->currentIndex();
        // The window's own focusWidget() also answers while the message has taken the active state
        // away from the window, unlike the one of QApplication.
        focused = w.focusWidget();
        return 0;
    });
    w.btn_bar[0]->click();
    // The recorder refers to local variables and must be replaced before this function can return.
    // The new one picks the last button of each message.
    mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
    QCOMPARE(mDialog::shownLog().size(), 1);
    QVERIFY2(mDialog::shownLog().first().text.startsWith(message), qPrintable(mDialog::shownLog().first().text));
    QTEST(page, "page");
    QCOMPARE(focused, f);
    // Nothing written, the window open with the edits.
    QCOMPARE(row(mSchema::kMedi, "*"), before);
    QCOMPARE(row(mSchema::kGnrl, "*"), gnrlBefore);
    QCOMPARE(row(mSchema::kLogn, "pnom"), QStringList{"Ann"});
    QVERIFY(w.isVisible());
    QVERIFY(w.isChanged());
    QCOMPARE(w.findChild<QLineEdit *>(field)->text(), unit.isEmpty() ? typed : shows);
}

void tst_biod::failedLoadThenSaveWritesNothing()
{
    addRows();
    exec(bio(), "alter table medi rename to medi_gone");
    wind_biod w;
    w.show();
    // The table is readable again before the save, so the database would accept the write. The
    // refusal can only come from the window remembering that its load failed.
    exec(bio(), "alter table medi_gone rename to medi"); // the fault has passed
    const QStringList gnrl = row(mSchema::kGnrl, "*"), medi = row(mSchema::kMedi, "*");
    mDialog::resetLog();
    type(w.fld_name[0], "Zed");
    w.timr_updt_Action();
    // The window has an edit, which would normally enable Save, but after the failed load only
    // Revert is offered. The File list accordingly lacks item 0.
    QVERIFY(!w.btn_bar[0]->isEnabled());
    QVERIFY(w.btn_bar[2]->isEnabled());
    menuPass(w);
    QCOMPARE(fileItems(), (QStringList{"1", "4", "6"}));
    // File "Save Record" (reached all the same) and any other save are refused and told.
    w.menuAction("mi_file", 0);
    QCOMPARE(mDialog::shownLog().size(), 1);
    QVERIFY(mDialog::shownLog().first().text.contains("could not be read"));
    QVERIFY(!w.saveRecord());
    // The fields were empty after the failed load, so a save that went through would have replaced
    // the stored rows with blanks.
    QCOMPARE(row(mSchema::kGnrl, "*"), gnrl);
    QCOMPARE(row(mSchema::kMedi, "*"), medi);
    QCOMPARE(row(mSchema::kLogn, "pnom"), QStringList{"Ann"});
    QVERIFY(w.isChanged());
    // Revert reads the rows; then Save stores again.
    w.btn_bar[2]->click();
    QCOMPARE(w.fld_medical[3]->text(), QString("Dr. Holm"));
    QCOMPARE(w.dbKey(), kUser);
    // Typed again because Revert also reloaded the names and dropped the first "Zed".
    type(w.fld_name[0], "Zed");
    w.timr_updt_Action();
    QVERIFY(w.btn_bar[0]->isEnabled());
    w.btn_bar[0]->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(row(mSchema::kLogn, "pnom"), QStringList{"Zed"});
    QCOMPARE(row(mSchema::kMedi, "mphy"), QStringList{"Dr. Holm"});
}

// Within one window a conversion starts from the number last typed and not from the rounded one on
// display. 168 cm shows as 5.51 feet, and 5.51 x 30.48 would give 167.94, but choosing centimeters
// again has to bring back 168. Typing 6 after the flip to feet makes that the new source: 6 x
// 30.48 = 182.88.
void tst_biod::unitFlipsKeepNumber_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("steps"); // a unit chosen, or "=text" typed
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored"); // value:unit
    QTest::newRow("168 cm, feet, cm") << "fld_medical_1"
                                      << "168" << QStringList{"feet", "centimeters"} << "168"
                                      << "168:2";
    QTest::newRow("cm, inches, feet, cm") << "fld_medical_1"
                                          << "167.55" << QStringList{"inches", "feet", "centimeters"} << "167.55"
                                          << "167.55:2";
    QTest::newRow("62.5 kg, pounds, stones, kg") << "fld_medical_2"
                                                 << "62.5" << QStringList{"pounds", "stones", "kilograms"} << "62.5"
                                                 << "62.5:2";
    QTest::newRow("kg to pounds stays pounds") << "fld_medical_2"
                                               << "70" << QStringList{"pounds"} << "154.32"
                                               << "154.32:3";
    QTest::newRow("typed after a flip is the source") << "fld_medical_1"
                                                      << "168" << QStringList{"feet", "=6", "centimeters"} << "182.88"
                                                      << "182.88:2";
}

void tst_biod::unitFlipsKeepNumber()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, steps);
    wind_biod w;
    auto *f = w.findChild<QLineEdit *>(field);
    rbc_popmRrcd *unit =
        field == "fld_medical_1" ? static_cast<rbc_popmRrcd *>(w.pop_hunit) : static_cast<rbc_popmRrcd *>(w.pop_wunit);
    type(f, typed);
    for (const QString &step : steps) {
        // The mark "=" tells typed text from the name of a unit; mid(1) removes it before typing.
        if (step.startsWith('=')) type(f, step.mid(1));
        else unit->setCurrentIndex(unit->findText(step)); // a person's choice
    }
    QTEST(f->text(), "shown");
    QVERIFY(w.saveRecord());
    const QString column = field == "fld_medical_1" ? "hval, hunt" : "wval, wunt";
    const QStringList stored = row(mSchema::kMedi, column);
    // The column reads back as "168.0", so it goes through the display mask to give "168", then
    // the unit's key is added: "168:2".
    QTEST(mBiodata::decimalText(stored.value(0).toDouble()) + ':' + stored.value(1), "stored");
}

// Flipping units and saving, reopening and flipping back: every save stores
// the number as the field shows it, and every reopening shows what was stored
// and converts from it, so that what was seen is what is kept.
void tst_biod::unitFlipsAcrossSaves_data()
{
    // Between windows only the stored, rounded number survives, so the values drift once and then
    // settle. 168 cm is stored as 5.51 feet; reopened, 5.51 x 30.48 gives 167.94, and 167.94 /
    // 30.48 rounds to 5.51 again. This is the counterpart of unitFlipsKeepNumber, where the typed
    // number is still at hand.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("units"); // the typed unit first
    QTest::addColumn<QStringList>("shown"); // the field after each reopening
    QTest::newRow("168 cm, feet, cm") << "fld_medical_1" << "168" << QStringList{"centimeters", "feet"}
                                      << QStringList{"5.51", "167.94", "5.51", "167.94"};
    QTest::newRow("70 kg, stones, pounds, kg")
        << "fld_medical_2" << "70" << QStringList{"kilograms", "stones", "pounds"}
        << QStringList{"11.02", "154.28", "69.98", "11.02", "154.28", "69.98"};
    QTest::newRow("5.9 ft, inches, cm") << "fld_medical_1" << "5.9" << QStringList{"feet", "inches", "centimeters"}
                                        << QStringList{"70.8", "179.83", "5.9", "70.8", "179.83", "5.9"};
}

void tst_biod::unitFlipsAcrossSaves()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, units);
    QFETCH(QStringList, shown);
    auto unitOf = [&](wind_biod &w) {
        return field == "fld_medical_1" ? static_cast<rbc_popmRrcd *>(w.pop_hunit)
                                        : static_cast<rbc_popmRrcd *>(w.pop_wunit);
    };
    {
        wind_biod w;
        // The unit is chosen before the number is typed, so nothing is converted and the typed
        // number is stored as it stands.
        unitOf(w)->setCurrentIndex(unitOf(w)->findText(units[0]));
        type(w.findChild<QLineEdit *>(field), typed);
        QVERIFY(w.saveRecord());
    }
    const QString column = field == "fld_medical_1" ? "hval" : "wval";
    QStringList seen;
    for (int round = 1; round <= shown.size(); ++round) {
        wind_biod w;
        rbc_popmRrcd *unit = unitOf(w);
        // Counting from 1 makes the first reopening choose the second unit, and the remainder
        // leads back to the first. With centimeters and feet, rounds 1 to 4 choose feet,
        // centimeters, feet, centimeters.
        unit->setCurrentIndex(unit->findText(units[round % units.size()])); // a person's choice
        const QString text = w.findChild<QLineEdit *>(field)->text();
        seen << text;
        QVERIFY(w.saveRecord());
        // Checked in each round and not only at the end, so a hidden, more exact number cannot be
        // stored beside the one the person saw.
        QCOMPARE(row(mSchema::kMedi, column).value(0).toDouble(), text.toDouble());
    }
    QCOMPARE(seen, shown);
    wind_biod again;
    QCOMPARE(again.findChild<QLineEdit *>(field)->text(), shown.last());
}

// Return presses Save, or the push button the person reached with Tab;
// a focused check box leaves it to Save.
void tst_biod::returnKey_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("asked"); // discard questions
    QTest::newRow("text field") << "fld_contact_0" << true << 0;
    QTest::newRow("check box") << "chk_rhesus" << true << 0;
    QTest::newRow("Cancel") << "btn_bar_1" << false << 1;
}

void tst_biod::returnKey()
{
    QFETCH(QString, focus);
    wind_biod w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.tab_bio->setCurrentIndex(2);
    type(w.fld_contact[0], "Bo");
    w.timr_updt_Action();
    auto *target = w.findChild<QWidget *>(focus);
    // The check box sits on another page than the contact field, and a control on a hidden page
    // cannot take the focus.
    w.tab_bio->setCurrentIndex(focus == "chk_rhesus" ? 1 : 2);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key_Return);
    // A row in refr exists only if Return led to a save. With Cancel focused the count stays 0 and
    // the question about discarding is logged instead.
    QTEST(count(mSchema::kRefr) == 1, "stored");
    QTEST(int(mDialog::shownLog().size()), "asked");
    App()->prefs()->setValue(QStringLiteral("mflg"), 0);
    w.close();
}

// A change swaps the File items 5 and 7 for 0 and 1. The contextual Revert also needs stored rows,
// while the Revert button and File item 1 only need a change. An emptied given name switches off
// the Save button, but the two menu saves are expected to stay.
void tst_biod::enabling_data()
{
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QString>("change"); // "", or the control changed by the user
    QTest::addColumn<bool>("save");      // the Save button
    QTest::addColumn<bool>("revert");
    QTest::addColumn<QString>("file");    // enabled File items
    QTest::addColumn<QString>("context"); // contextual items
    const QString unchangedFile = "4 5 6 7", changedFile = "0 1 4 6";
    const QString plain = "Import... Export... - Print...";
    // clang-format off
    QTest::newRow("no rows, unchanged")   << false << ""           << false << false << unchangedFile << plain;
    QTest::newRow("rows, unchanged")      << true  << ""           << false << false << unchangedFile << plain;
    QTest::newRow("no rows, typed")       << false << "fld_contact_1" << true << true << changedFile << "Save - " + plain;
    QTest::newRow("rows, typed")          << true  << "fld_contact_1" << true << true << changedFile << "Save Revert - " + plain;
    QTest::newRow("rows, rhesus clicked") << true  << "chk_rhesus" << true  << true  << changedFile << "Save Revert - " + plain;
    QTest::newRow("rows, DNR clicked")    << true  << "chk_refr_1" << true  << true  << changedFile << "Save Revert - " + plain;
    QTest::newRow("rows, Female clicked") << true  << "rb_gender_1" << true << true  << changedFile << "Save Revert - " + plain;
    QTest::newRow("rows, blood chosen")   << true  << "pop_blood"  << true  << true  << changedFile << "Save Revert - " + plain;
    QTest::newRow("rows, given name emptied") << true << "fld_name_0" << false << true << changedFile << "Save Revert - " + plain;
    // A part shows today's value as it gains the focus: nothing typed, nothing changed until it is stepped.
    QTest::newRow("no rows, date part focused") << false << "fld_birth_1" << false << false << unchangedFile << plain;
    QTest::newRow("no rows, date part stepped") << false << "fld_birth_1 up" << true << true << changedFile << "Save - " + plain;
    // clang-format on
}

void tst_biod::enabling()
{
    QFETCH(bool, rows);
    QFETCH(QString, change);
    if (rows) {
        addRows();
    }
    wind_biod w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Opening the window starts the timer too. It is stopped here so that finding it active
    // further down can only be due to the change made by the test.
    w.timr_updt->stop(); // started by the open
    // The longer prefixes are tested first, because "fld_birth" and "fld_name" also start with
    // "fld" and would otherwise get a "5" typed into them.
    if (change.startsWith("fld_birth")) {
        w.tab_bio->setCurrentIndex(0);
        w.fld_birth[1]->setFocus();
        QTRY_VERIFY(w.fld_birth[1]->hasFocus());
        QVERIFY(w.updn_birth->isEnabled());
        // Gaining the focus fills the part with today's value, yet isChanged() must stay false: a
        // text in the field is not enough to count as an edit.
        QVERIFY(w.fld_birth[1]->hasString());
        if (change.endsWith(" up")) QTest::keyClick(w.fld_birth[1], Qt::Key_Up);
    } else if (change.startsWith("fld_name")) {
        type(w.findChild<QLineEdit *>(change), "");
    } else if (change.startsWith("fld")) {
        type(w.findChild<QLineEdit *>(change), "5");
    } else if (change.startsWith("chk") || change.startsWith("rb")) {
        w.findChild<QAbstractButton *>(change)->click();
    } else if (change == "pop_blood") {
        w.pop_blood->setCurrentIndex(2);
    }
    // Revert is there exactly when something changed.
    QFETCH(bool, revert);
    QCOMPARE(w.isChanged(), revert);
    // Every change starts the refresh timer, whose action sets the buttons.
    QCOMPARE(w.timr_updt->isActive(), revert);
    w.timr_updt->stop();
    w.timr_updt_Action();
    QTEST(w.btn_bar[0]->isEnabled(), "save");
    QCOMPARE(w.btn_bar[2]->isEnabled(), revert);
    QVERIFY(w.btn_bar[1]->isEnabled());
    menuPass(w);
    QTEST(fileItems().join(' '), "file");
    QCOMPARE(mi_file(1)->text(), QString("Revert Record"));
    QVERIFY(!mi_file(2)->isVisible());
    QTEST(contextItems(w).join(' '), "context");
    // A menu save swaps the File items and leaves the window open.
    if (revert && w.fld_name[0]->hasString()) {
        w.menuAction("mi_file", 0);
        if (change.startsWith("fld_birth")) {
            // A birth date typed in part is first shown whole; the next Save stores it.
            QVERIFY(w.isChanged());
            w.menuAction("mi_file", 0);
        }
        menuPass(w);
        QCOMPARE(fileItems().join(' '), QString("4 5 6 7"));
        QVERIFY(w.isVisible());
    }
    // The window is a local variable, so closing it must not delete it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    App()->prefs()->setValue(QStringLiteral("mflg"), 0);
    w.close();
}

void tst_biod::title_data()
{
    QTest::addColumn<QString>("names"); // given/middle/family
    QTest::addColumn<QString>("title");
    // An empty middle name must not leave two blanks in the title, and with no names at all the
    // title falls back to a general one. The names are put back by init before the next test.
    QTest::newRow("full name") << "Ann/B/Lee"
                               << "Ann B Lee's Bio";
    QTest::newRow("no middle name") << "Ann//Lee"
                                    << "Ann Lee's Bio";
    QTest::newRow("no name") << "//"
                             << "User Bio";
}

void tst_biod::title()
{
    QFETCH(QString, names);
    const QStringList n = names.split('/');
    exec(users(), "update logn set pnom=?, mnom=?, snom=? where id=?",
         {mDatabase::text(n[0]), mDatabase::text(n[1]), mDatabase::text(n[2]), kUser});
    wind_biod w;
    QTEST(w.windowTitle(), "title");
}

void tst_biod::closing_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("mflg");
    QTest::addColumn<int>("answer"); // 0 Yes, 1 Cancel
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closes");
    QTest::newRow("unchanged") << false << 7 << 0 << false << true;
    QTest::newRow("changed, Yes") << true << 7 << 0 << true << true;
    QTest::newRow("changed, Cancel") << true << 7 << 1 << true << false;
    // Cancel is queued here but must not be used: with the question switched off the window closes
    // without asking.
    QTest::newRow("changed, question off") << true << 5 << 1 << false << true;
}

void tst_biod::closing()
{
    QFETCH(bool, changed);
    QFETCH(int, mflg);
    QFETCH(int, answer);
    App()->prefs()->setValue(QStringLiteral("mflg"), mflg);
    wind_biod w;
    w.show();
    if (changed) type(w.fld_contact[0], "Edited");
    // The answer has to be queued before the click, since the question is put and answered within
    // it.
    mDialog::queueAnswers({answer});
    w.btn_bar[1]->click(); // Cancel
    QTEST(!mDialog::shownLog().isEmpty(), "asked");
    QTEST(!w.isVisible(), "closes");
    if (w.isVisible()) {
        QVERIFY(w.isChanged());
        QCOMPARE(w.fld_contact[0]->text(), QString("Edited"));
    }
    // Holds for both answers: Yes means discard the edits, not store them.
    QCOMPARE(count(mSchema::kRefr), 0); // nothing written
    // Drops an answer that no question used up, so it cannot reply to a message in a later test.
    mDialog::queueAnswers({});
    App()->prefs()->setValue(QStringLiteral("mflg"), 0);
}

void tst_biod::revertReloads()
{
    addRows();
    wind_biod w;
    type(w.fld_medical[3], "Someone else");
    type(w.fld_name[0], "Zed");
    // The box was loaded as checked, so this click clears it, and only a true reload makes it
    // checked again below.
    w.chk_thrm->click();
    w.btn_bar_Action(2);
    QVERIFY(!w.isChanged());
    QCOMPARE(w.fld_medical[3]->text(), QString("Dr. Holm"));
    QCOMPARE(w.fld_name[0]->text(), QString("Ann"));
    QVERIFY(w.chk_thrm->isChecked());
    // Without rows: the names reload, the bio text fields empty, choices stay.
    init();
    // Chosen by key, as the rows of the pop-up need not match the keys. The choice is expected to
    // outlast a Revert without rows, while the text fields are emptied.
    w.pop_blood->setCurrentIndex(w.pop_blood->rowOfKey(4));
    w.menuAction("mi_file", 1);
    QCOMPARE(w.dbKey(), 0);
    QCOMPARE(w.fld_medical[3]->text(), QString());
    QCOMPARE(shown(w, "birth"), QString("//"));
    QCOMPARE(w.pop_blood->getKey(), 4);
}

// A number converted by a unit choice is stored as it shows, not at the
// precision of the conversion; loading shows it again without converting.
void tst_biod::unitChoiceConverts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("key");
    // 175.5 / 2.54 is 69.0944..., shown as 69.09, and 69.09 is also what the column must hold. The
    // last text is the unit's key: 3 is feet for the height but pounds for the weight, and 4 is
    // inches or stones.
    QTest::newRow("175.5 cm in inches") << "fld_medical_1" << "175.5" << "inches" << "69.09" << "4";
    QTest::newRow("180 cm in feet") << "fld_medical_1" << "180" << "feet" << "5.91" << "3";
    QTest::newRow("70 kg in pounds") << "fld_medical_2" << "70" << "pounds" << "154.32" << "3";
    QTest::newRow("70 kg in stones") << "fld_medical_2" << "70" << "stones" << "11.02" << "4";
}

void tst_biod::unitChoiceConverts()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, unit);
    QFETCH(QString, shown);
    wind_biod w;
    auto *f = w.findChild<QLineEdit *>(field);
    rbc_popmRrcd *pop =
        field == "fld_medical_1" ? static_cast<rbc_popmRrcd *>(w.pop_hunit) : static_cast<rbc_popmRrcd *>(w.pop_wunit);
    type(f, typed);
    pop->setCurrentIndex(pop->findText(unit)); // a user's choice
    QCOMPARE(f->text(), shown);
    QVERIFY(w.isChanged());
    QVERIFY(w.saveRecord());
    const QStringList stored = row(mSchema::kMedi, field == "fld_medical_1" ? "hval, hunt" : "wval, wunt");
    // Compared as text and not as a rounded number, so a column holding 69.0944 would fail here.
    QCOMPARE(stored.value(0), shown);
    QTEST(stored.value(1), "key");
    // Loading sets the unit without converting, and shows the number as stored.
    wind_biod again;
    QCOMPARE(again.findChild<QLineEdit *>(field)->text(), shown);
    // Pointers tell which pop-up of the first window was used, and the same one is then read in
    // the second window.
    QCOMPARE(pop == w.pop_hunit ? again.pop_hunit->currentText() : again.pop_wunit->currentText(), unit);
}

void tst_biod::layoutFits()
{
    // Made before the window and kept to the end of the test, so the captions are measured in the
    // font that the window was built with.
    captionfit::ProgramFont font;
    wind_biod w;
    w.show();
    QCOMPARE(w.centralWidget()->size(), QSize(480, 340));
    // With the width of 480 the tabs leave 20 on either side (20 + 440 + 20), and below them 340 -
    // 290 = 50 is left for the buttons. A change to one of these numbers needs the others checked
    // too.
    QCOMPARE(w.tab_bio->geometry(), QRect(20, 20, 440, 270));
    const QStringList misfits = captionfit::misfits(&w);
    // All the misfits are joined into the failure text, one to a line, so a single run names every
    // caption that does not fit.
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));
    w.hide();
}

// The test class with Q_OBJECT is defined in this source file, so the code that moc generates has
// to be included after it, as the last line does.
HALVORN_TEST_MAIN(tst_biod)
#include "tst_biod.moc"
