// A row of the users file that damage hides from every plain read (its page's
// cell count lowered by one, also with the file's time put back), made while
// the program runs: each step that decides from the users file tells the file
// as damaged, marks it and changes no file, never "wrong password". Also the
// messages of steps that changed nothing, and the unknown login name.
#include "AccountFixture.h"
#include "PageDamage.h"
#include "Settle.h"

#include "accounts/rbc_cmboLogn.h"
#include "core/kvJL_logn.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"
#include "prefs/rbc_popmLogin.h"
#include "prefs/rbc_timrPwrd.h"
#include "prefs/wind_pref.h"
#include "store/mDataFolder.h"
#include "store/mEncryption.h"
#include "store/mJournal.h"
#include "store/mJournalRows.h"
#include "store/mPrefKeys.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <memory>

using namespace accountfix;

namespace {
// Both passwords are given to the seeded accounts and typed back by the steps, so every password a
// step enters for ann or bob as the current one is right. A message calling it wrong would
// therefore be false.
const QString kAnn = QStringLiteral("secret12");
const QString kBob = QStringLiteral("hunter22");

// Joins each logged message as "title|text", the form the `told` columns use, so one comparison
// covers both parts. The smaller `info` text is left out and has to be read from the log itself.
QStringList shown()
{
    QStringList out;
    for (const mDialog::Shown &s : mDialog::shownLog()) out << s.title + QLatin1Char('|') + s.text;
    return out;
}

// The order is journal, notes, bio data, users. The tests keep this list in `files` and read the
// bytes into `before` in the same order, so `before[i]` belongs to `files[i]`.
QStringList dataFiles() { return {App()->path2Main(), App()->path2Note(), App()->path2Biod(), App()->path2User()}; }

// Chooses a deletion item of the login window's user list with `typed` in it,
// answering the question Yes and the prompt, when one comes, with `password`.
void deleteTyped(wind_logn &w, const QString &typed, const QString &password)
{
    // A QVERIFY that fails in this helper returns from the helper only, and the calling test runs
    // on with the failure recorded. The name is set first because the menu is built for what the
    // list holds at that moment.
    w.fld_user()->setEditText(typed);
    QMenu menu;
    QVERIFY(w.fld_user()->ConstructContextualMenu(&menu, 0, 0));
    // `value(1)` yields a null pointer when the menu has fewer than two actions, so a short menu
    // fails at the next check instead of reading past the list.
    QAction *item = menu.actions().value(1);
    QVERIFY(item);
    // The button answer and the prompt's answer are both arranged before the action is triggered,
    // because the dialogs open from within it and nothing here could answer them afterwards.
    mDialog::queueAnswers({0});
    PromptAnswer a{password, password, true};
    answerNextPrompt(&a);
    w.fld_user()->ContextualMenuAction(item);
    testenv::settle();
}

// Hands the caller an open preferences window whose update pass has already run, so the state of
// its controls doesn't depend on when the timer would fire. The caller owns the window, which
// closes with the returned pointer.
std::unique_ptr<wind_pref> openPrefs()
{
    auto w = std::make_unique<wind_pref>();
    w->open();
    w->timr_updt_Action();
    return w;
}
} // namespace

class tst_hiddenRow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The login window that the program opens at its start is removed, since the tests below
        // build their own windows at the moment each one needs them.
        sessionfix::openFresh();
        delete App()->loginWindow();
    }
    // The `alog` preference is put back because hiddenAccountRow() turns it on and preferences
    // outlive a test row. The log is emptied so that the last message, or the number of messages,
    // belongs to the current test alone.
    void init()
    {
        wipeRows();
        App()->prefs()->setValue(mPrefKeys::alog, false);
        mDialog::resetLog();
    }

    // Eight steps, each with the file's time left as the damage made it and with it put back, give
    // sixteen rows. `told` is the whole "title|text" expected as the last message.
    void hiddenAccountRow_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("keepTime");
        QTest::addColumn<QString>("told");
        const QList<std::pair<QString, QString>> steps{
            {"login", "Login Error|Your login could not be checked. The file bW7Kuser.dat is damaged."},
            {"password prompt",
             "Confirm Change|The password for bob could not be checked. The file bW7Kuser.dat is damaged."},
            {"password change", "Change Password|Your password cannot be changed: the old password could not be "
                                "checked. The file bW7Kuser.dat is damaged."},
            {"new account of the same name",
             "Login Error|The new account could not be made. The file bW7Kuser.dat is damaged."},
            {"deletion", "Login Error|Nothing was deleted: the file bW7Kuser.dat is damaged."},
            {"security answer", "Login Error|Your answer could not be checked. The file bW7Kuser.dat is damaged."},
            {"security question",
             "Login Error|Your security question could not be read. The file bW7Kuser.dat is damaged."},
            {"account list", "Login Error|The accounts could not be read. The file bW7Kuser.dat is damaged."}};
        for (const auto &[step, told] : steps)
            for (const bool keepTime : {false, true})
                QTest::addRow("%s%s", qPrintable(step), keepTime ? ", time put back" : "") << step << keepTime << told;
    }
    void hiddenAccountRow()
    {
        QFETCH(QString, step);
        QFETCH(bool, keepTime);
        QFETCH(QString, told);
        const QStringList files = dataFiles();
        // Constructed before the first row is written. As locals are destroyed in reverse order,
        // the windows declared further down are gone before this object is.
        const pagedamage::KeptFiles kept(files);
        // The step's account holds the users file's last row, the one the damage hides.
        const bool bobsStep = step == "password prompt";
        // Ann is inserted first in both cases, so it is the higher id, not the order of the
        // inserts, that puts a row last. For "password prompt" ann is 1 and bob 2, and bob's row
        // is hidden; for the other steps ann is 2 and hers is hidden.
        const qint32 ann = bobsStep ? 1 : 2, bob = bobsStep ? 2 : 1;
        addAccount(ann, "ann", kAnn, "Pet?", "Rex");
        addAccount(bob, "bob", kBob);
        for (const qint32 id : {ann, bob}) addRows(id);
        App()->startSession(ann, "ann", md5(kAnn));
        // With these two preferences set, ann is the stored choice. The "password prompt" step
        // relies on it: after bob's password can't be checked, the list must stand on ann's key
        // again.
        App()->prefs()->setValue(mPrefKeys::alog, true);
        App()->prefs()->setValue(mPrefKeys::auid, ann);

        // One of the two is filled, according to the step. The window is opened while the users
        // file is still whole, so the damage is first met by the step itself and not by the
        // opening.
        std::unique_ptr<wind_logn> login;
        std::unique_ptr<wind_pref> prefs;
        if (step.startsWith("password p") || step == "password change") prefs = openPrefs();
        else {
            login = std::make_unique<wind_logn>();
            login->show();
        }
        if (step == "security answer") {
            // The question is shown before the damage.
            login->fld_user()->setEditText("ann");
            refresh(*login);
            login->btn_sqry(0)->click();
            QCOMPARE(login->lbl_login(16)->text(), QString("Pet?"));
        }
        // The bytes are read after the damage is made, so the comparison at the end shows what the
        // step changed and not what the damage changed.
        pagedamage::hideRow(App()->path2User(), mSchema::kLogn, bobsStep ? bob : ann, keepTime);
        QList<QByteArray> before;
        for (const QString &f : files) before << testenv::readFile(f);

        if (step == "login") {
            login->fld_user()->setEditText("ann");
            login->fld_password()->setText(kAnn);
            refresh(*login);
            login->btn_login(0)->click();
            // Not a failed try: what was typed stays.
            QCOMPARE(login->fld_user()->currentText(), QString("ann"));
        } else if (step == "password prompt") {
            // Bob's right password is offered. `a.shown` proves that the prompt did come up, so
            // the message stems from checking the typed password and not from an earlier refusal.
            PromptAnswer a{kBob, kBob, true};
            answerNextPrompt(&a);
            prefs->pop_logn()->setCurrentIndex(prefs->pop_logn()->findData(bob));
            QVERIFY(a.shown);
            QCOMPARE(prefs->pop_logn()->getKey(), ann);
        } else if (step == "password change") {
            // Old password, new password and its repetition. The old one is checked when the timer
            // fires, and since it can't be confirmed the change button must stay disabled though
            // all three fields are filled properly.
            const QString texts[] = {kAnn, "better-pass", "better-pass"};
            for (int i = 0; i < 3; ++i) prefs->fld_pass(i)->setText(texts[i]);
            testenv::fireTimer(prefs->timr_cpwd());
            QVERIFY(!prefs->btn_cpwd()->isEnabled());
        } else if (step == "new account of the same name") {
            login->btn_login(2)->click();
            login->fld_new(0)->setText("Ann");
            login->fld_new(1)->setText("Lee");
            refresh(*login);
            login->btn_new(0)->click();
            // This is the name in the hidden row. A plain read wouldn't find it, and the name
            // would look free, so the step must notice the damage before it stores a second "ann".
            login->fld_new(3)->setText("ann");
            login->fld_newPass(0)->setText("another1");
            login->fld_newPass(1)->setText("another1");
            login->fld_new(6)->setText("blue");
            refresh(*login);
            login->btn_new(2)->click();
        } else if (step == "security answer") {
            // "Rex" is the answer on file, so telling that it does not match would be wrong. The
            // group for the new password must stay locked all the same, because nothing was
            // confirmed.
            login->fld_new(7)->setText("Rex");
            refresh(*login);
            login->btn_sqry(1)->click();
            QVERIFY(!login->grp_login(4)->isEnabled());
            QVERIFY(!shown().join('\n').contains("does not match"));
        } else if (step == "security question") {
            // Damaged before "?" was first enabled: it can be pressed, and tells why there is no question.
            login->fld_user()->setEditText("ann");
            refresh(*login);
            QVERIFY(login->btn_sqry(0)->isEnabled());
            login->btn_sqry(0)->click();
            QCOMPARE(login->lbl_login(16)->text(), QString("<security question>"));
        } else if (step == "account list") {
            // Read again (as after a deletion or a new account): the rows shown stay as they were.
            login->fld_user()->update();
            QCOMPARE(login->fld_user()->count(), 2);
        } else {
            deleteTyped(*login, "ann", kAnn);
        }
        // On an empty list `value(-1)` gives an empty string, so a step that told nothing fails
        // this comparison instead of crashing.
        QCOMPARE(shown().value(shown().size() - 1), told);
        QVERIFY(!shown().join('\n').contains("password is not correct"));
        QVERIFY(!shown().join('\n').contains("That is not the password"));
        QVERIFY(!shown().join('\n').contains("Neither user name"));
        // The comparison works both ways: the users file must be marked, and the journal, notes
        // and bio files must not be.
        for (const QString &f : files) QVERIFY2(mDataFolder::isMarkedDamaged(f) == (f == App()->path2User()), qPrintable(f));
        for (int i = 0; i < files.size(); ++i) QVERIFY2(testenv::readFile(files[i]) == before[i], qPrintable(files[i]));
    }

    // A name that is no account's is told as that, and nothing else happens:
    // no question, no password, the name stays typed.
    void unknownNameIsTold()
    {
        addAccount(5, "ann", kAnn);
        addRows(5);
        wind_logn w;
        w.show();
        w.fld_user()->setEditText("nobody");
        QMenu menu;
        QVERIFY(w.fld_user()->ConstructContextualMenu(&menu, 0, 0));
        // An answer is laid ready although no prompt should come. If one did, it would be answered
        // instead of blocking the test, and `a.shown` would give it away.
        PromptAnswer a{kAnn, kAnn, true};
        answerNextPrompt(&a);
        w.fld_user()->ContextualMenuAction(menu.actions().value(1));
        testenv::settle();
        QVERIFY(!a.shown);
        QCOMPARE(shown(), QStringList{"Delete Account|There is no account named \"nobody\"."});
        QCOMPARE(mDialog::shownLog().first().info, QString("Nothing was deleted."));
        QCOMPARE(w.fld_user()->currentText(), QString("nobody"));
        QCOMPARE(rowCounts(5), QString("1 3 1 1 1 1"));
    }

    // Steps that met a file they could not use say what they left: the
    // deletion that changed nothing, a data file that is another data file's
    // copy or no database, the engine's own words never shown.
    void toldAsTheyLeftIt_data()
    {
        // `trouble` names what is done to a data file after the step's window is open, and `step`
        // what is then tried. The messages are compared whole, including the words on what was
        // left unchanged.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("told");
        QTest::newRow("deletion, notes file refuses the delete")
            << "deletion" << "notes refuses"
            << "Login Error|Nothing was deleted: the database file bW7Knote.dat could not be changed.  Please try "
               "again.";
        QTest::newRow("deletion, notes file a copy of the bio file")
            << "deletion" << "notes is bio"
            << "Login Error|Nothing was deleted: the database file bW7Knote.dat could not be changed. The file "
               "bW7Knote.dat is not the notes file: it holds the tables of the bio data file (bW7Kbiod.dat).  Please "
               "try again.";
        QTest::newRow("password change, notes file a copy of the bio file")
            << "password change" << "notes is bio"
            << "Change Password|Your password was not changed. The file bW7Knote.dat is not the notes file: it "
               "holds the tables of the bio data file (bW7Kbiod.dat).  Nothing was changed.";
        QTest::newRow("password change, notes file no database")
            << "password change" << "notes no database"
            << "Change Password|Your password was not changed. The file bW7Knote.dat is not a database.  Nothing "
               "was changed.";
        QTest::newRow("journal open, journal file a copy of the notes file")
            << "journal open" << "journal is notes"
            << "Database Error|The journal file could not be read whole. The file bW7KkvJL.dat is not the journal "
               "file: it holds the tables of the notes file (bW7Knote.dat). The list shows only the 0 entries read "
               "before the damage.";
    }
    void toldAsTheyLeftIt()
    {
        QFETCH(QString, step);
        QFETCH(QString, trouble);
        QFETCH(QString, told);
        const QStringList files = dataFiles();
        const pagedamage::KeptFiles kept(files);
        addAccount(5, "ann", kAnn);
        addRows(5);
        App()->startSession(5, "ann", md5(kAnn));
        std::unique_ptr<wind_logn> login;
        std::unique_ptr<wind_pref> prefs;
        if (step == "deletion") {
            login = std::make_unique<wind_logn>();
            login->show();
        } else if (step == "password change") {
            prefs = openPrefs();
        }
        const QString notes = App()->path2Note(), journal = App()->path2Main();
        // The trigger lets the notes be read but aborts a delete, the bio file's bytes make a
        // sound database with the wrong tables, and 8192 letters x lack the header of an SQLite
        // file. Each must be told in different words.
        if (trouble == "notes refuses")
            run(notes, "create trigger keep before delete on kvJL begin select raise(abort, 'kept'); end");
        else if (trouble == "notes is bio") testenv::writeFile(notes, testenv::readFile(App()->path2Biod()));
        else if (trouble == "notes no database") testenv::writeFile(notes, QByteArray(8192, 'x'));
        else if (trouble == "journal is notes") testenv::writeFile(journal, testenv::readFile(notes));
        QList<QByteArray> before;
        for (const QString &f : files) before << testenv::readFile(f);

        if (step == "deletion") {
            deleteTyped(*login, "ann", kAnn);
        } else if (step == "password change") {
            const QString texts[] = {kAnn, "better-pass", "better-pass"};
            for (int i = 0; i < 3; ++i) prefs->fld_pass(i)->setText(texts[i]);
            testenv::fireTimer(prefs->timr_cpwd());
            // Unlike in hiddenAccountRow(), the users file is whole here, so the old password is
            // confirmed and the button enabled. The trouble in the notes file is met only after
            // the click.
            QVERIFY(prefs->btn_cpwd()->isEnabled());
            prefs->btn_cpwd()->click();
        } else {
            // The session is started a second time, now over the replaced journal file. The
            // message may come after the call has returned, hence the waiting check.
            App()->startSession(5, "ann", md5(kAnn));
            QVERIFY(App()->journalWindow());
            QTRY_VERIFY(!mDialog::shownLog().isEmpty());
        }
        QCOMPARE(shown().value(shown().size() - 1), told);
        QVERIFY(!shown().join('\n').contains("***"));
        QVERIFY(!shown().join('\n').contains("no such table"));
        for (int i = 0; i < files.size(); ++i) QVERIFY2(testenv::readFile(files[i]) == before[i], qPrintable(files[i]));
        // The journal window belongs to the program and not to this test's pointers, so it would
        // otherwise stay open into the next row.
        if (App()->journalWindow()) delete App()->journalWindow();
    }

    // Damage a whole read or a merge meets is told by the file's name, once,
    // never in the engine's words.
    void damageToldByName()
    {
        const QString journal = App()->path2Main();
        const pagedamage::KeptFiles kept(dataFiles());
        pagedamage::prepare(journal, mSchema::kMain);
        App()->startSession(5, "ann", md5(kAnn));
        pagedamage::make(journal, mSchema::kMain, pagedamage::Kind::HeaderCounts);
        mDatabase db(journal);
        // Connecting succeeds in spite of the damage; it is the whole check that finds it. A
        // caller can't take an open connection as proof that the file can be read.
        QVERIFY(db.connect());
        QVERIFY(!db.checkWhole());
        QCOMPARE(mJournalRows::damaged("journal", db, "Nothing was exported."),
                 QString("The journal file is damaged: its records could not all be read from bW7KkvJL.dat. Nothing "
                         "was exported."));
        db.close();
        // The mark is cleared between the halves, so that merge() has to find the damage for
        // itself and doesn't merely repeat what the check above found.
        mDataFolder::clearDamaged(journal);
        QString why, cause;
        int without = 0;
        mImported::Entry e;
        e.desc = "knee";
        QVERIFY(!mJournal::merge(App()->session(), {e}, {}, why, without, {}, &cause));
        // The same damage comes back in two forms: `why` is a clause to be built into a longer
        // message, and `cause` is a full sentence that can stand alone.
        QCOMPARE(why, QString("the file bW7KkvJL.dat is damaged"));
        QCOMPARE(cause, QString("The file bW7KkvJL.dat is damaged."));
    }

    // Enciphering turned off over a text that can't be deciphered: told by
    // its entry's date in a titled message, and the text stays enciphered.
    void undecipherableTextStaysEnciphered()
    {
        addAccount(5, "ann", kAnn, {}, {}, true);
        App()->startSession(5, "ann", md5(kAnn));
        QString good;
        mCipher c(mAccount::sessionKey(md5(kAnn)));
        QVERIFY(c.encrypt("knee", good));
        // Entry 1 is enciphered under the session's key and entry 2 only claims to be, with `hide`
        // 1 on both. Turning enciphering off therefore has one text it can convert and one it must
        // leave.
        run(App()->path2Main(), "insert into main (id, ownr, desc, hide, sdat) values (1, 5, ?, 1, '2024-03-01')", {good});
        // Cipher bytes changed: no text under the key.
        run(App()->path2Main(), "insert into main (id, ownr, desc, hide, sdat) values (2, 5, '!!notbase64!!', 1, '2024-04-02')");
        App()->startEncrypt(false);
        QCOMPARE(shown(), QStringList{"Encryption|These texts could not be deciphered and were left enciphered: the "
                                      "entry of 2024-04-02."});
        // Entry 1 becomes plain with `hide` 0, while entry 2 keeps both its text and its `hide` 1.
        // One bad text doesn't hold back the others, and the flag goes on telling which texts are
        // still enciphered.
        QCOMPARE(dbfix::texts(App()->path2Main(), "select id, desc, hide from main order by id"),
                 (QList<QStringList>{{"1", "knee", "0"}, {"2", "!!notbase64!!", "1"}}));
        QVERIFY(!App()->userEncrypt());
        // The journal's list shows it as not deciphered and does not tell it again.
        auto *journal = qobject_cast<wind_main *>(App()->journalWindow());
        QVERIFY(journal);
        journal->list_main->update();
        journal->list_main->completeRows();
        testenv::settle();
        // The one message is that of startEncrypt(). Had the list told the text again while
        // reading its two rows, the log would hold more.
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(journal->list_main->rowCount(), 2);
        delete journal;
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included
// below, after the class definition it refers to.
HALVORN_TEST_MAIN(tst_hiddenRow)
#include "tst_hiddenRow.moc"
