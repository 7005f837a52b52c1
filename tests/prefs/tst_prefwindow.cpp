// The preferences window: load and save of every row, the controls'
// conversions both ways, rows that fail to load, the encryption choice,
// choices marking the window changed, enabling, the discard question, the
// data folder's new place and the preferences file written at Save.
#include "../accounts/AccountFixture.h"
#include "Settle.h"

#include "controls/rbc_bbtnDir.h"
#include "controls/rbc_bbtnHue.h"
#include "controls/rbc_chkbLink.h"
#include "controls/rbc_cnvsHue.h"
#include "controls/rbc_efldArea.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_listCore.h"
#include "controls/rbc_popmFSiz.h"
#include "controls/rbc_popmFnom.h"
#include "core/mbar_main.h"
#include "prefs/rbc_popmLogin.h"
#include "prefs/wind_pref.h"
#include "records/rbc_popmClass.h"
#include "records/rbc_popmRrcd.h"
#include "store/mColour.h"
#include "store/mPrefKeys.h"
#include "store/mPrefsFile.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

// The application object with startEncrypt counted.
class CountingApp : public kvJL_logn {
public:
    using kvJL_logn::kvJL_logn;
    // Counts the call first and then runs the real conversion, so a test can check both how often
    // encryption was started and what it did to the stored rows.
    void startEncrypt(bool encrypt) override
    {
        ++encryptCalls;
        kvJL_logn::startEncrypt(encrypt);
    }
    // Set back to 0 in init(), so the number covers one test function or one data row.
    int encryptCalls = 0;
};

namespace {
// The cast is unchecked and relies on the main macro at the end of the file being given
// CountingApp.
CountingApp *app() { return static_cast<CountingApp *>(App()); }
// Hands out the application's live dictionary by reference, so a setValue() here is what the next
// window loads and what Save writes into.
Dictionary &prefs() { return *App()->prefs(); }
// The components are narrowed to quint8, so they must lie in 0 to 255; 256 would wrap to 0.
QVariant colour(int r, int g, int b) { return QVariant::fromValue(mColour{quint8(r), quint8(g), quint8(b)}); }

// The window with its protected events in reach.
struct Pref : wind_pref {
    using wind_pref::dataMenuEnable;
    using wind_pref::editMenuFile;
};

// Opens a window on the preferences as they stand and runs its first refresh.
std::unique_ptr<Pref> openWindow()
{
    // The refresh is called directly instead of waiting for the timer, so enabled states can be
    // checked as soon as the window is returned.
    auto w = std::make_unique<Pref>();
    w->open();
    w->timr_updt_Action();
    return w;
}

// Runs a pending refresh now instead of waiting for it. When the timer isn't active nothing
// happens, so a check of enabled buttons after this call also shows that the change before it
// started the timer.
void refresh(Pref &w)
{
    if (w.timr_updt()->isActive()) {
        w.timr_updt()->stop();
        w.timr_updt_Action();
    }
}

// Counts the logged dialogs whose text contains the part, case-sensitively. The log grows until
// init() clears it, so the number covers the whole test so far and not just the last action.
int messagesWith(const QString &part)
{
    int n = 0;
    for (const mDialog::Shown &s : mDialog::shownLog())
        if (s.text.contains(part)) ++n;
    return n;
}
} // namespace

// Qt Test finds the tests through the private slots: a new test must be declared there, and a
// function named like a test with _data added supplies its rows. The tests share one application
// session, and init() puts the preferences and accounts back before each of them.
class tst_prefwindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnDisplayPage();
    void roundTripLeavesDictionaryUnchanged();
    void conversions_data();
    void conversions();
    void masksShownOnLoad_data();
    void masksShownOnLoad();
    void failedRowIsNotSavedBack();
    void emptyDictionaryLoadsAndSavesNothing();
    void encryptionOnlyWhenTheBoxChanged();
    void choicesMarkChanged_data();
    void choicesMarkChanged();
    void enabling();
    void testConnectionAsThePortIsTyped();
    void discardQuestion_data();
    void discardQuestion();
    void typedPasswordsAsk_data();
    void typedPasswordsAsk();
    void saveWritesPreferencesFile();
    void reportPortChecked_data();
    void reportPortChecked();
    void dataFolderPlace();
    void cascades();

private:
    // One folder for the whole run, deleted with the test object; tests use it where they need a
    // folder that exists.
    QTemporaryDir m_tmp;
    // The preferences of a fresh session, copied back before each test and also used as the
    // reference for the number of keys.
    Dictionary m_defaults;
};

void tst_prefwindow::initTestCase()
{
    // The session has to be open before the snapshot is taken, since prefs() reads the dictionary
    // of the running application.
    sessionfix::openFresh();
    m_defaults = prefs();
}

// Qt Test runs this before each test function and before each data row. Account 1, "ann", is the
// one logged in, which is why rows that fall back to the current account expect 1 and "ann".
void tst_prefwindow::init()
{
    prefs() = m_defaults;
    accountfix::wipeRows();
    accountfix::addAccount(1, QStringLiteral("ann"), QStringLiteral("secret123"));
    accountfix::addAccount(2, QStringLiteral("bob"), QStringLiteral("hunter222"));
    sessionfix::login(1, QStringLiteral("ann"));
    // The counter and the dialog log are cleared last, so nothing done by the setup above is
    // counted against the test.
    app()->encryptCalls = 0;
    mDialog::resetLog();
}

// Runs after a failed check too, because a failing QVERIFY or QCOMPARE merely returns from the
// test function.
void tst_prefwindow::cleanup() { testenv::cancelSystemDialogs(); }

void tst_prefwindow::opensOnDisplayPage()
{
    auto w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Halvorn Preferences"));
    QCOMPARE(w->list_prefs()->rowCount(), 6);
    QCOMPARE(w->list_prefs()->listIndex(), 0);
    QCOMPARE(w->page_prefs()->currentIndex(), 0);
    // The window isn't shown in this test, so isVisible() would be false for its children;
    // isHidden() tells whether the group itself was hidden.
    QVERIFY(!w->grpb_prefs(14)->isHidden()); // "Data Reports" shown at open
    w->list_prefs()->setListIndex(5);
    QCOMPARE(w->page_prefs()->currentIndex(), 5);
    QCOMPARE(w->list_prefs()->coreRowColour(0, 1), 0u);
    // Moving between pages must not count as a change, or looking around would bring up the
    // discard question.
    QVERIFY(!w->isChanged());
    QCOMPARE(mDialog::shownLog().size(), 0);
    // Every control carries its name.
    for (const char *name : {"pop_fnom_1", "btn_cdir_3", "fld_path_2", "chk_schk_2", "lbl_prefs_14", "labl_prefs_4",
                             "chk_wtQN", "fld_wtQN_1", "pop_logn", "btn_cpwd", "grpb_prefs_12", "btn_bar_2"})
        QVERIFY2(w->findChild<QWidget *>(QString::fromLatin1(name)), name);
}

void tst_prefwindow::roundTripLeavesDictionaryUnchanged()
{
    using namespace mPrefKeys;
    Dictionary &p = prefs();
    // A font that isn't installed must be shown and saved by its name, not replaced with one the
    // menu knows.
    p.setValue(lfnt, QStringLiteral("No Such Font"));
    p.setValue(lsiz, 9);
    p.setValue(dprv, false);
    p.setValue(dhue, colour(1, 2, 3));
    p.setValue(umrk, true);
    p.setValue(uhue, colour(200, 100, 50));
    p.setValue(pfnt, QStringLiteral("Helvetica"));
    p.setValue(psiz, 16);
    p.setValue(pprv, true);
    p.setValue(pmrk, true);
    p.setValue(phue, colour(9, 8, 7));
    p.setValue(pbio, 6);
    p.setValue(pnte, true);
    p.setValue(xfmt, 3);
    // The path is cleaned first so that the stored text, the text shown in the field and the saved
    // text can be compared exactly.
    p.setValue(xpth, QDir::cleanPath(m_tmp.path()));
    p.setValue(xprv, true);
    p.setValue(xbio, 1);
    p.setValue(xnte, true);
    p.setValue(cuse, true);
    p.setValue(ckey, 2);
    p.setValue(mflg, 5);
    p.setValue(alog, false);
    p.setValue(auid, 2);
    p.setValue(aunm, QStringLiteral("bob"));
    p.setValue(hide, true); // never shown or written
    p.setValue(wtQn, true);
    // The spaces at both ends are deliberate: the save must write the host as it was stored,
    // without trimming it.
    p.setValue(mhst, QStringLiteral(" host.example "));
    p.setValue(mprt, QStringLiteral("3306"));
    p.setValue(msec, true);
    // Copied before the window opens, so a change made while loading would show up as well as one
    // made while saving.
    const Dictionary before = p;

    auto w = openWindow();
    QCOMPARE(w->pop_fnom(0)->currentText(), QStringLiteral("No Such Font"));
    // One-digit sizes are padded with a space in the menu, so 9 appears as " 9" and has to be
    // converted back to the number 9.
    QCOMPARE(w->pop_fsiz(0)->currentText(), QStringLiteral(" 9"));
    QCOMPARE(w->fld_sample(0)->font().pointSize(), 9);
    QCOMPARE(w->fld_sample(1)->font().pointSize(), 16);
    // Automatic login is off: the picker shows the logged-in account, and the
    // stored one ("bob") stays as it is.
    QCOMPARE(w->pop_logn()->currentText(), QStringLiteral("ann"));
    QCOMPARE(w->fld_path(2)->toPlainText(), QDir::cleanPath(m_tmp.path()));
    w->btn_bar_Action(0);
    // Compared key by key first so that a failure names the key; the comparison of the whole
    // dictionaries after it also catches keys that were added.
    for (const QString &key : before.keys()) QVERIFY2(p.value(key) == before.value(key), qPrintable(key));
    QVERIFY(p == before);
    QCOMPARE(mDialog::shownLog().size(), 0);
    QCOMPARE(app()->encryptCalls, 0);
}

// Each row stores one value, opens the window and saves without touching a control; the last
// column is what the dictionary must then hold.
void tst_prefwindow::conversions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("saved");
    QTest::newRow("size 9 by number") << "lsiz" << QVariant(9) << QVariant(9);
    // A size stored as text is accepted on load and comes back as a number.
    QTest::newRow("size kept as text") << "psiz" << QVariant(QStringLiteral("14")) << QVariant(14);
    // The menu has no entry for 13, so the save writes 11 in its place.
    QTest::newRow("size with no row") << "lsiz" << QVariant(13) << QVariant(11);
    QTest::newRow("bio mask 0") << "pbio" << QVariant(0) << QVariant(0);
    QTest::newRow("bio mask 5") << "pbio" << QVariant(5) << QVariant(5);
    // As an int this value is negative. The mask's bits 0 and 2 are set, but the parent box loads
    // as off for a negative mask, and with the parent off the save writes 0.
    QTest::newRow("bio mask top bit") << "pbio" << QVariant(int(0x80000005)) << QVariant(0);
    QTest::newRow("export bio mask 7") << "xbio" << QVariant(7) << QVariant(7);
    // -1 has all bits set, yet it is negative and so ends as 0 like the row with the top bit.
    QTest::newRow("export bio mask negative") << "xbio" << QVariant(-1) << QVariant(0);
    // There are three confirmation boxes, worth 1, 2 and 4, so bit 8 has no box and 15 is saved as
    // 7.
    QTest::newRow("confirmation mask 15") << "mflg" << QVariant(15) << QVariant(7);
    QTest::newRow("confirmation mask 0") << "mflg" << QVariant(0) << QVariant(0);
    QTest::newRow("format 0 is CSV") << "xfmt" << QVariant(0) << QVariant(1);
    QTest::newRow("format XML") << "xfmt" << QVariant(4) << QVariant(4);
    QTest::newRow("account 0 is the logged-in one") << "auid" << QVariant(0) << QVariant(1);
    // No account 77 exists after init(), so the picker falls back to the logged-in account, 1.
    QTest::newRow("account gone") << "auid" << QVariant(77) << QVariant(1);
    QTest::newRow("flag as number") << "pnte" << QVariant(1) << QVariant(true);
    // The report link is off in the defaults, so the port isn't checked at Save and the text is
    // kept exactly, leading space and letter included.
    QTest::newRow("port as typed") << "mprt" << QVariant(QStringLiteral(" 80x")) << QVariant(QStringLiteral(" 80x"));
    // The key count in conversions() stays the same only if this spelling reaches an entry that
    // the defaults already hold.
    QTest::newRow("report link spelled wtQN") << "wtQN" << QVariant(true) << QVariant(true);
}

void tst_prefwindow::conversions()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, saved);
    prefs().setValue(key, stored);
    // The automatic-login account is shown (and saved back) while the box is on.
    if (key == QLatin1String("auid")) prefs().setValue(mPrefKeys::alog, true);
    auto w = openWindow();
    w->btn_bar_Action(0);
    QCOMPARE(prefs().value(key), saved);
    // Neither loading nor saving may add or drop a key.
    QCOMPARE(prefs().count(), m_defaults.count());
    // The account's name is saved together with its number, so the two can't drift apart when the
    // number falls back to 1.
    if (key == QLatin1String("auid")) QCOMPARE(prefs().text(mPrefKeys::aunm), QStringLiteral("ann"));
}

// Box i stands for bit i: 5 is 1 + 4, so boxes 0 and 2 are on. In the last row the top bit makes
// the number negative, which leaves the parent off while box 1 is still ticked from its bit.
void tst_prefwindow::masksShownOnLoad_data()
{
    QTest::addColumn<int>("pbio");
    QTest::addColumn<bool>("parent");
    QTest::addColumn<QList<bool>>("boxes");
    QTest::newRow("0") << 0 << false << QList<bool>{false, false, false};
    QTest::newRow("5") << 5 << true << QList<bool>{true, false, true};
    QTest::newRow("top bit") << int(0x80000002) << false << QList<bool>{false, true, false};
}

void tst_prefwindow::masksShownOnLoad()
{
    QFETCH(int, pbio);
    QFETCH(bool, parent);
    QFETCH(QList<bool>, boxes);
    prefs().setValue(mPrefKeys::pbio, pbio);
    prefs().setValue(mPrefKeys::xbio, pbio);
    auto w = openWindow();
    QCOMPARE(w->chk_pprf(2)->isChecked(), parent);
    QCOMPARE(w->chk_xprf(1)->isChecked(), parent);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(w->chk_pbio(i)->isChecked(), boxes[i]);
        QCOMPARE(w->chk_xbio(i)->isChecked(), boxes[i]);
        // The three boxes follow the parent in being enabled, even where one of them is ticked
        // while the parent is off.
        QCOMPARE(w->chk_pbio(i)->isEnabled(), parent);
    }
    // Turning off the middle confirmation box saves 5.
    w->chk_schk(1)->click();
    // The defaults have the three confirmation boxes on, 7 in all; without the middle one, worth
    // 2, 5 is left.
    w->btn_bar_Action(0);
    QCOMPARE(prefs().integer(mPrefKeys::mflg), 5);
}

void tst_prefwindow::failedRowIsNotSavedBack()
{
    // Row 1 can't be read and row 2 is gone: every later row still loads, and
    // the save leaves both as they were instead of writing the defaults.
    prefs().setValue(mPrefKeys::lfnt, 42);
    prefs().remove(mPrefKeys::lsiz);
    // Text where a colour belongs is a third row that can't be loaded. The two values set after it
    // are good ones and show that loading carries on past the failures.
    prefs().setValue(mPrefKeys::dhue, QStringLiteral("red"));
    prefs().setValue(mPrefKeys::mflg, 1);
    prefs().setValue(mPrefKeys::pnte, true);
    auto w = openWindow();
    // Three rows fail, but the person gets a single message for the whole load.
    QCOMPARE(messagesWith(QStringLiteral("Problems reading the preferences buffer.")), 1);
    QVERIFY(w->chk_schk(0)->isChecked());
    QVERIFY(!w->chk_schk(1)->isChecked());
    QVERIFY(w->chk_pprf(3)->isChecked());
    w->btn_bar_Action(0);
    QCOMPARE(prefs().value(mPrefKeys::lfnt), QVariant(42));
    QVERIFY(!prefs().hasKey(mPrefKeys::lsiz));
    QCOMPARE(prefs().value(mPrefKeys::dhue), QVariant(QStringLiteral("red")));
    QCOMPARE(prefs().integer(mPrefKeys::mflg), 1);
    QCOMPARE(messagesWith(QStringLiteral("Problems updating")), 0);

    // A colour the person picks for the row that failed is saved.
    auto again = openWindow();
    // The answer has to be queued before the click, because the colour dialog is asked for during
    // click().
    mSystemDialog::queue({true, {}, QColor(1, 2, 3)});
    // The colour button is enabled only while this box is on, and click() does nothing on a
    // disabled button.
    again->chk_dprf(0)->setState(true);
    again->btn_dhue(0)->click();
    again->btn_bar_Action(0);
    QCOMPARE(prefs().value(mPrefKeys::dhue), colour(1, 2, 3));
}

// With nothing to load, the window opens without a message, and Save must not fill the dictionary
// with the controls' values. The click on the encryption box has no effect either, though in a
// loaded window the same click starts encryption.
void tst_prefwindow::emptyDictionaryLoadsAndSavesNothing()
{
    prefs().clear();
    auto w = openWindow();
    w->chk_hide()->click();
    w->btn_bar_Action(0);
    QCOMPARE(prefs().count(), 0);
    QCOMPARE(app()->encryptCalls, 0);
    QCOMPARE(mDialog::shownLog().size(), 0);
}

void tst_prefwindow::encryptionOnlyWhenTheBoxChanged()
{
    {
        auto w = openWindow();
        QVERIFY(!w->chk_hide()->isChecked());
        // Changes another preference, so the save has something to write and still must leave
        // encryption alone.
        w->chk_pprf(3)->click();
        w->btn_bar_Action(0);
        QCOMPARE(app()->encryptCalls, 0);
    }
    {
        auto w = openWindow();
        w->chk_hide()->click();
        // What counts is whether the box differs from its state at load, not whether it was
        // clicked.
        w->chk_hide()->click(); // back as it was
        w->btn_bar_Action(0);
        QCOMPARE(app()->encryptCalls, 0);
    }
    // A readable row owned by the logged-in account, put in before the save so that the conversion
    // has something to work on.
    accountfix::run(App()->path2Main(), "insert into main (id, ownr, desc, hide) values (5, 1, 'plain words', 0)");
    {
        auto w = openWindow();
        w->chk_hide()->click();
        w->btn_bar_Action(0);
        QCOMPARE(app()->encryptCalls, 1);
        QVERIFY(App()->userEncrypt());
    }
    // The counter alone would pass if the base class did nothing; the changed text in the row
    // shows that the conversion really ran.
    const auto rows = dbfix::texts(App()->path2Main(), "select desc, hide from main where id=5");
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0][0] != QStringLiteral("plain words"));
    auto w = openWindow();
    QVERIFY(w->chk_hide()->isChecked());
}

// The first column picks the branch in choicesMarkChanged(), the second is the key that must
// differ after Save. A name without a branch would change nothing and fail at isChanged().
void tst_prefwindow::choicesMarkChanged_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("key");
    QTest::newRow("category") << "category"
                              << "ckey";
    QTest::newRow("colour") << "colour"
                            << "uhue";
    QTest::newRow("print colour") << "print colour"
                                  << "phue";
    QTest::newRow("export folder") << "export folder"
                                   << "xpth";
    QTest::newRow("font") << "font"
                          << "pfnt";
    QTest::newRow("format") << "format"
                            << "xfmt";
    QTest::newRow("host") << "host"
                          << "mhst";
}

void tst_prefwindow::choicesMarkChanged()
{
    QFETCH(QString, choice);
    QFETCH(QString, key);
    const QString folder = QDir::cleanPath(m_tmp.path());
    // Answers by kind of dialog, so one answerer serves all rows. The folder is captured by value,
    // so the lambda doesn't depend on the local variable.
    mSystemDialog::setAnswerer([folder](const mSystemDialog::Request &r) {
        if (r.kind == mSystemDialog::Kind::Colour) return mSystemDialog::Answer{true, {}, QColor(10, 20, 30)};
        if (r.kind == mSystemDialog::Kind::Folder) return mSystemDialog::Answer{true, folder};
        return mSystemDialog::Answer{};
    });
    // These boxes must be on before the window opens, because the colour buttons depend on them
    // and a disabled button ignores click().
    prefs().setValue(mPrefKeys::umrk, true);
    prefs().setValue(mPrefKeys::pprv, true);
    prefs().setValue(mPrefKeys::pmrk, true);
    prefs().setValue(mPrefKeys::wtQn, true);
    auto w = openWindow();
    const QVariant before = prefs().value(key);
    QVERIFY(!w->isChanged());
    // The menu is disabled under the defaults, but setCurrentIndex() works on a disabled menu too.
    // The index set must differ from the one loaded, or there would be no change to notice.
    if (choice == QLatin1String("category")) w->pop_clas()->setCurrentIndex(0);
    else if (choice == QLatin1String("colour")) w->btn_dhue(1)->click();
    else if (choice == QLatin1String("print colour")) w->btn_phue(0)->click();
    else if (choice == QLatin1String("export folder")) w->btn_cdir(2)->click();
    else if (choice == QLatin1String("font")) w->pop_fnom(1)->setCurrentIndex(0);
    else if (choice == QLatin1String("format")) w->pop_xfmt()->setCurrentIndex(2);
    else if (choice == QLatin1String("host")) w->fld_wtQN(0)->insert(QStringLiteral("h"));
    QVERIFY(w->isChanged());
    refresh(*w);
    QVERIFY(w->btn_bar(0)->isEnabled());
    // Clicks the real button instead of calling its action, so the connection between the two is
    // tested as well.
    w->btn_bar(0)->click();
    QVERIFY(prefs().value(key) != before);
}

void tst_prefwindow::enabling()
{
    auto w = openWindow();
    // No menu is opened in the test, so the step that sets the File items is called by hand, here
    // and again after the change.
    w->dataMenuEnable();
    QVERIFY(!w->btn_bar(0)->isEnabled());
    QVERIFY(!w->btn_bar(2)->isEnabled());
    QVERIFY(w->btn_bar(1)->isEnabled());
    QCOMPARE(mi_file(0)->text(), QStringLiteral("Save Preferences"));
    QCOMPARE(mi_file(1)->text(), QStringLiteral("Revert Preferences"));
    QVERIFY(!mi_file(2)->isVisible());
    QVERIFY(!mi_file(0)->isEnabled());
    QVERIFY(!mi_file(1)->isEnabled());
    QMenu menu;
    // The call returns true even with nothing to offer; the menu just stays empty. Once the window
    // is changed, the same call adds two items.
    QVERIFY(w->ConstructContextualMenu(&menu, 0, 0));
    QVERIFY(menu.isEmpty());

    w->chk_hide()->click();
    QVERIFY(!w->btn_bar(0)->isEnabled()); // the timer enables, not the handler
    refresh(*w);
    w->dataMenuEnable();
    QVERIFY(w->btn_bar(0)->isEnabled());
    QVERIFY(w->btn_bar(2)->isEnabled());
    QVERIFY(mi_file(0)->isEnabled());
    QVERIFY(mi_file(1)->isEnabled());
    QVERIFY(w->ConstructContextualMenu(&menu, 0, 0));
    QCOMPARE(menu.actions().size(), 2);

    // File "Save Preferences" keeps the window open and unchanged.
    QVERIFY(w->editMenuFile(0));
    refresh(*w);
    QVERIFY(!w->isChanged());
    QVERIFY(!w->btn_bar(0)->isEnabled());

    // Test Connection follows the two fields, whatever the link box says.
    w->fld_wtQN(0)->setString(QStringLiteral(" "));
    w->fld_wtQN(1)->setString(QStringLiteral("1"));
    // Called directly instead of through refresh(), so the result doesn't depend on whether
    // setString() started the timer.
    w->timr_updt_Action();
    QVERIFY(!w->chk_wtQN()->isChecked());
    QVERIFY(w->btn_wtQN()->isEnabled());
}

// Test Connection is enabled as the port is typed, not at the Tab after it.
void tst_prefwindow::testConnectionAsThePortIsTyped()
{
    auto w = openWindow();
    if (!w->chk_wtQN()->isChecked()) w->chk_wtQN()->click();
    w->fld_wtQN(0)->setString(QStringLiteral("localhost"));
    w->fld_wtQN(1)->setString(QString());
    w->timr_updt_Action();
    // A disabled field ignores key events, so this has to hold before the typing below means
    // anything.
    QVERIFY(w->fld_wtQN(1)->isEnabled());
    QVERIFY(!w->btn_wtQN()->isEnabled());
    QTest::keyClicks(w->fld_wtQN(1), QStringLiteral("3306"));
    QVERIFY(testenv::settle()); // what is due now, not the pass a pause in typing would bring
    QVERIFY(w->btn_wtQN()->isEnabled());
}

// The discard question hangs on the confirmation bit worth 2: it is asked with 7 and with 2 alone,
// but not with 5, which is 4 + 1.
void tst_prefwindow::discardQuestion_data()
{
    QTest::addColumn<int>("mflg");
    QTest::addColumn<int>("answer");  // 0 discard, 1 keep
    QTest::addColumn<int>("command"); // 1 Cancel, 2 Revert, 3 Close Window
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("kept");
    QTest::newRow("cancel, keep") << 7 << 1 << 1 << true << true;
    QTest::newRow("cancel, discard") << 7 << 0 << 1 << true << false;
    QTest::newRow("revert, keep") << 7 << 1 << 2 << true << true;
    QTest::newRow("revert, discard") << 7 << 0 << 2 << true << false;
    QTest::newRow("close window, keep") << 2 << 1 << 3 << true << true;
    // The queued answer is "keep", but with the question off it isn't used and the window closes
    // at once.
    QTest::newRow("question off") << 5 << 1 << 1 << false << false;
}

void tst_prefwindow::discardQuestion()
{
    QFETCH(int, mflg);
    QFETCH(int, answer);
    QFETCH(int, command);
    QFETCH(bool, asked);
    QFETCH(bool, kept);
    prefs().setValue(mPrefKeys::mflg, mflg);
    auto w = openWindow();
    // The window must really be shown, since the result is read from isVisible() further down.
    w->show();
    w->chk_pprf(3)->click();
    mDialog::queueAnswers({answer});
    if (command == 3) {
        // When the window leaves the File command to the caller, editMenuFile() returns false and
        // the test closes the window itself, so either way the question has to come up on closing.
        if (!w->editMenuFile(3)) w->close();
    } else {
        w->btn_bar_Action(command);
    }
    QCOMPARE(mDialog::shownLog().size(), asked ? 1 : 0);
    // Revert leaves the window open whatever the answer is, so the outcome is read from the
    // changed mark and the box instead of from visibility.
    if (command == 2) {
        QCOMPARE(w->isChanged(), kept);
        QCOMPARE(w->chk_pprf(3)->isChecked(), kept);
    } else {
        QCOMPARE(w->isVisible(), kept);
    }
    // The click turned the box on, but none of the three commands saves, so the stored flag must
    // still be off.
    QVERIFY(!prefs().boolean(mPrefKeys::pnte));
}

// Passwords typed on the Accounts page and not changed yet are typed text:
// every way out asks first, also when nothing else changed.
void tst_prefwindow::typedPasswordsAsk_data()
{
    QTest::addColumn<QString>("how"); // "escape", "cancel", "close window"
    QTest::addColumn<int>("answer");  // 0 discard, 1 keep
    QTest::newRow("escape, keep") << "escape" << 1;
    QTest::newRow("escape, discard") << "escape" << 0;
    QTest::newRow("cancel, keep") << "cancel" << 1;
    QTest::newRow("close window, keep") << "close window" << 1;
}

void tst_prefwindow::typedPasswordsAsk()
{
    QFETCH(QString, how);
    QFETCH(int, answer);
    prefs().setValue(mPrefKeys::mflg, 7);
    auto w = openWindow();
    w->show();
    // Keyboard focus needs an active window; without this wait setFocus() might not have taken
    // effect when the keys are sent.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->fld_pass(0)->setFocus();
    QTest::keyClicks(w->fld_pass(0), "old secret");
    QVERIFY(!w->isChanged()); // a password typed is no preference to save
    mDialog::queueAnswers({answer});
    if (how == "escape") QTest::keyClick(w->fld_pass(0), Qt::Key_Escape);
    else if (how == "cancel") w->btn_bar_Action(1);
    else if (!w->editMenuFile(3)) w->close();
    // Exactly one question: a way out that passes through several handlers must not ask twice.
    QCOMPARE(mDialog::shownLog().size(), 1);
    QCOMPARE(w->isVisible(), answer == 1);
    if (answer == 1) QCOMPARE(w->fld_pass(0)->text(), QString("old secret"));
}

void tst_prefwindow::saveWritesPreferencesFile()
{
    // Removes an earlier file, so the one read below can only come from this save.
    QFile::remove(kvJL_core::prefsFilePath());
    int saved = 0;
    QObject listener;
    // The listener is the connection's context object and is destroyed before the counter, so the
    // lambda can't run after the counter is gone.
    QObject::connect(App(), &kvJL_core::prefsSaved, &listener, [&saved] { ++saved; });
    auto w = openWindow();
    w->pop_fsiz(0)->setCurrentIndex(w->pop_fsiz(0)->findText(QStringLiteral("18")));
    w->btn_bar_Action(0);
    QFile f(kvJL_core::prefsFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file is read over a copy of the defaults, so 18 must differ from the default size for
    // the check to prove anything.
    Dictionary read = m_defaults;
    mPrefsFile::read(f, read);
    QCOMPARE(read.integer(mPrefKeys::lsiz), 18);
    QCOMPARE(saved, 1);
}

// A port the report link can't use is refused at Save, with the field shown
// and its text selected for retyping; nothing is saved.
void tst_prefwindow::reportPortChecked_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("saved");
    QTest::newRow("99999") << true << "99999" << false;
    QTest::newRow("0") << true << "0" << false;
    // The value would be 80, but six characters are refused, while "00080" with five is accepted:
    // the length counts as well as the number.
    QTest::newRow("six digits") << true << "000080" << false;
    QTest::newRow("65536") << true << "65536" << false;
    QTest::newRow("65535") << true << "65535" << true;
    QTest::newRow("1") << true << "1" << true;
    QTest::newRow("leading zeros") << true << "00080" << true;
    // An empty port is allowed even with the link on; the range applies once something is typed.
    QTest::newRow("empty") << true << "" << true;
    QTest::newRow("link off") << false << "99999" << true;
}

void tst_prefwindow::reportPortChecked()
{
    QFETCH(bool, link);
    QFETCH(QString, port);
    QFETCH(bool, saved);
    // A known port to start from, so a refused save can be told from one that wrote the new text.
    prefs().setValue(mPrefKeys::mprt, QStringLiteral("3306"));
    auto w = openWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // The box is off in the defaults, so one click turns the link on.
    if (link) w->chk_wtQN()->click();
    w->fld_wtQN(1)->setText(port);
    refresh(*w);
    w->btn_bar(0)->click();
    // A save that succeeds closes the window; a refused one keeps it open for correction.
    QCOMPARE(w->isVisible(), !saved);
    QCOMPARE(prefs().text(mPrefKeys::mprt), saved ? port : QStringLiteral("3306"));
    // The link was turned on in the window, but a refused port must hold back that change too, not
    // just the port.
    QCOMPARE(prefs().boolean(mPrefKeys::wtQn), saved && link);
    QCOMPARE(messagesWith(QStringLiteral("is not a port number")), saved ? 0 : 1);
    if (saved) return;
    QVERIFY(messagesWith(QStringLiteral("1 to 65535")));
    // The window opened on page 0, so the refusal itself must have switched to the page with the
    // port field.
    QCOMPARE(w->page_prefs()->currentIndex(), 5);
    QCOMPARE(QApplication::focusWidget(), w->fld_wtQN(1));
    QCOMPARE(w->fld_wtQN(1)->selectedText(), port);
    QVERIFY(w->isChanged());
}

void tst_prefwindow::dataFolderPlace()
{
    // A folder inside the temporary one that is not created, so it can't be accepted as a place
    // for the data.
    const QString missing = QDir::cleanPath(m_tmp.path() + QStringLiteral("/nowhere"));
    QString answer = missing;
    // Accepts just the folder dialog with this exact prompt and cancels others. The answer is
    // captured by reference, so assigning to it further down changes the next reply.
    mSystemDialog::setAnswerer([&answer](const mSystemDialog::Request &r) {
        const bool place = r.kind == mSystemDialog::Kind::Folder
                           && r.prompt == QStringLiteral("Select the location of the database files.");
        return mSystemDialog::Answer{place, place ? answer : QString()};
    });
    const QString now = App()->path2Doc();
    auto w = openWindow();
    const QString shown = w->fld_path(3)->toPlainText();
    w->btn_cdir(3)->click();
    QCOMPARE(messagesWith(QStringLiteral("can't hold the data folder")), 1);
    QVERIFY(!w->isChanged());
    // A refused folder must leave the field as it was, not show a place that won't be used.
    QCOMPARE(w->fld_path(3)->toPlainText(), shown);

    answer = QDir::cleanPath(m_tmp.path());
    w->btn_cdir(3)->click();
    QVERIFY(w->isChanged());
    w->btn_bar_Action(0);
    QCOMPARE(prefs().text(mPrefKeys::spth), answer);
    QCOMPARE(messagesWith(QStringLiteral("From the next time Halvorn starts")), 1);
    // The notice names the folder still in use, because the new place is stored now but the
    // running session keeps its old path.
    QVERIFY(mDialog::shownLog().last().text.contains(now));
    QCOMPARE(App()->path2Doc(), now);

    // Saved again without a new place: no second notice.
    auto again = openWindow();
    again->chk_pprf(3)->click();
    again->btn_bar_Action(0);
    // The log still holds the first notice, so a total of 1 means the second save added none.
    QCOMPARE(messagesWith(QStringLiteral("From the next time Halvorn starts")), 1);
}

void tst_prefwindow::cascades()
{
    prefs().setValue(mPrefKeys::pprv, true);
    prefs().setValue(mPrefKeys::pmrk, true);
    prefs().setValue(mPrefKeys::dprv, false);
    prefs().setValue(mPrefKeys::dhue, colour(0, 0x80, 0));
    auto w = openWindow();
    // The stored colour doesn't enable the button; its box does, and that is off.
    QVERIFY(!w->btn_dhue(0)->isEnabled());
    QVERIFY(w->chk_pprf(1)->isEnabled());
    QVERIFY(w->btn_phue(0)->isEnabled());
    QVERIFY(!w->pop_clas()->isEnabled());
    QVERIFY(!w->pop_logn()->isEnabled());
    w->chk_pprf(0)->click(); // off: "mark using colour" disabled, still on; its colour button stays
    QVERIFY(!w->chk_pprf(1)->isEnabled());
    QVERIFY(w->chk_pprf(1)->isChecked());
    // The button follows whether "mark using colour" is ticked, not whether that box is enabled,
    // so it stays usable here.
    QVERIFY(w->btn_phue(0)->isEnabled());
    w->chk_dprf(0)->click();
    QVERIFY(w->btn_dhue(0)->isEnabled());
    // With the box on the swatch shows the stored colour, and with it off again it is painted
    // white.
    QCOMPARE(w->cnvs_dhue(0)->picture()->toImage().pixelColor(1, 1), QColor(0, 0x80, 0));
    w->chk_dprf(0)->click();
    QCOMPARE(w->cnvs_dhue(0)->picture()->toImage().pixelColor(1, 1), QColor(Qt::white));
}

// Passing CountingApp here is what makes the cast in app() valid. The moc include after it is
// needed because the Q_OBJECT class is defined in this source file.
HALVORN_TEST_MAIN_APP(tst_prefwindow, CountingApp)
#include "tst_prefwindow.moc"
