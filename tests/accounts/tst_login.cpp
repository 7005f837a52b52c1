// The login window: opening, the enabling of every button per field state,
// logging in with its three attempts, new accounts and password recovery (the
// question shown whole, the new password's rule told, the change noted).
#include "AccountFixture.h"
#include "CaptionFit.h"
#include "HeldKey.h"
#include "Menus.h"
#include "Settle.h"

#include "accounts/rbc_cmboLogn.h"
#include "controls/rbc_efldPass.h"
#include "records/rbc_popmRrcd.h"
#include "store/mAccount.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <memory>

using namespace accountfix;

namespace {
// Expected for a failed try that still leaves another. The third failure is told with the next
// text instead, as threeFailuresQuit() checks.
const QString kTryAgain =
    "Neither user name nor password match the one on file.  Please check your login information and try again.";
const QString kLastTry =
    "Are you sure you have the right login information?  Please check it again before using Halvorn.";
// Must stay the same as the first entry of the question pop-up: newAccountRow() picks entry 0 and
// expects this text in the stored row.
const QString kQuestion = "What was your childhood nickname?";

// The page's buttons as "Enter ?" style flags: 1 enabled, 0 disabled.
QString flags(std::initializer_list<QWidget *> buttons)
{
    // The digits follow the order of the arguments. For Enter, "?", Quit and New User, "0011"
    // means that the first two are disabled and the last two enabled, and one comparison shows the
    // whole state when it fails.
    QString s;
    for (QWidget *b : buttons) s += b->isEnabled() ? '1' : '0';
    return s;
}

// Gives "title: text" for each logged message, in the order shown. Comparing the whole list also
// catches a message too many; the `info` text is not part of it and is checked separately.
QStringList shownTexts()
{
    QStringList out;
    for (const mDialog::Shown &s : mDialog::shownLog()) out << s.title + ": " + s.text;
    return out;
}
} // namespace

// Most tests work on `w`, a window of their own that init() builds and cleanup() destroys. Those
// that need real key presses, or a session that closes the window, use the program's own login
// window and delete it themselves when it is still there at the end.
class tst_login : public QObject {
    Q_OBJECT
    std::unique_ptr<wind_logn> w;

    // Walks from the login page to page 2 and fills it without pressing "Finish". The passes
    // between the steps matter: click() does nothing on a disabled button, and "Next" is enabled
    // only once both names are in. An empty `answer` leaves the answer field untouched.
    void typeAccount(const QString &given, const QString &family, const QString &user, const QString &pass,
                     const QString &again, const QString &answer)
    {
        w->btn_login(2)->click();
        w->fld_new(0)->setText(given);
        w->fld_new(1)->setText(family);
        refresh(*w);
        w->btn_new(0)->click();
        w->fld_new(3)->setText(user);
        w->fld_newPass(0)->setText(pass);
        w->fld_newPass(1)->setText(again);
        refresh(*w);
        if (answer.isEmpty()) return;
        w->fld_new(6)->setText(answer);
        refresh(*w);
    }
    // "?" for `user`, then `answer` submitted.
    void answerQuestion(const QString &user, const QString &answer)
    {
        // Leaves the window on page 3 with the answer submitted, accepted or not. The first pass
        // is needed to enable "?" for the name and the second to enable the submit button, as a
        // click on either would otherwise be lost.
        w->fld_user()->setEditText(user);
        refresh(*w);
        w->btn_sqry(0)->click();
        w->fld_new(7)->setText(answer);
        refresh(*w);
        w->btn_sqry(1)->click();
    }
    // Fills both fields every time, because a failed try empties them. It works on `w`, so a test
    // with the program's own window has to do these steps itself.
    void login(const QString &user, const QString &password)
    {
        w->fld_user()->setEditText(user);
        w->fld_password()->setText(password);
        refresh(*w);
        w->btn_login(0)->click();
    }

    // The program's own login window, in front: keys reach it as a person's do.
    static wind_logn *frontLogin()
    {
        // Gives null when there is no login window or it doesn't become active in time; callers
        // check that before sending keys. The window is the program's, so a successful login
        // closes it, and a test that ends without one must delete it.
        App()->startLogin(false);
        auto *lw = qobject_cast<wind_logn *>(App()->loginWindow());
        if (!lw) return nullptr;
        lw->activateWindow();
        return QTest::qWaitForWindowActive(lw) ? lw : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Started as a new user would, the program shows the login window.
        sessionfix::openFresh();
        wind_logn *shown = nullptr;
        // The window is searched among the visible top-level widgets and then compared with the
        // one the program reports, so a window that is known to the program but not shown, or the
        // reverse, fails here.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *l = qobject_cast<wind_logn *>(top); l && l->isVisible()) shown = l;
        QVERIFY(shown);
        QCOMPARE(App()->loginWindow(), shown);
        QCOMPARE(shown->windowTitle(), QString("Login"));
        QCOMPARE(shown->page_login()->currentIndex(), 0);
        // The store is fresh, so the list is empty, and Enter and "?" have nothing to work on.
        // Quit and New User must be usable from the start, or a first user could go nowhere.
        QCOMPARE(shown->fld_user()->count(), 0);
        QCOMPARE(flags({shown->btn_login(0), shown->btn_sqry(0), shown->btn_login(1), shown->btn_login(2)}),
                 QString("0011"));
        delete App()->loginWindow();
    }

    // The window is built here but not shown. Tests add their accounts afterwards and then call
    // show(), and the list still holds them, as opening() checks with its two accounts.
    void init()
    {
        wipeRows();
        mDialog::resetLog();
        w = std::make_unique<wind_logn>();
    }
    // Destroys the window before the next init() wipes the rows, so no window of a finished test
    // is left over them.
    void cleanup() { w.reset(); }

    // The state before anything is typed: accounts listed in full, none chosen, the cursor in the
    // name and the update timer at rest. "007" must keep its zeros, which a name turned into a
    // number would lose.
    void opening()
    {
        addAccount(7, "ann", "secret12", kQuestion, "blue");
        addAccount(8, "007", "secret12");
        w->show();
        QCOMPARE(w->fld_user()->count(), 2);
        QCOMPARE(w->fld_user()->itemText(1), QString("007"));
        QCOMPARE(w->fld_user()->itemData(0).toInt(), 7);
        QCOMPARE(w->fld_user()->currentText(), QString());
        // An editable combo box may report either itself or its inner line edit as the focus
        // widget, and both mean that typing goes into the name.
        QVERIFY(w->focusWidget() == w->fld_user() || w->focusWidget() == w->fld_user()->lineEdit());
        QVERIFY(!w->timr_updt()->isActive());
        QCOMPARE(flags({w->btn_login(0), w->btn_sqry(0), w->btn_new(0), w->btn_new(2), w->btn_sqry(1)}),
                 QString("00000"));
        QCOMPARE(w->failedAttempts(), 0);

        // The menus: "Close Window" off, "Quit" on.
        testmenu::enablingPass(w.get());
        QVERIFY(!mi_file(3)->isEnabled());
        QVERIFY(mi_quit()->isEnabled());
    }

    // The digits are Enter and "?". Enter needs any character in the name, even a blank. "?" needs
    // an account with a question, and a password that is either empty or long enough: for ann, 7
    // bytes give "10" and 8 give "11".
    void loginPageEnabling_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("enterAndQuery");
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "00";
        QTest::newRow("one character") << "a"
                                       << ""
                                       << "10";
        QTest::newRow("blanks") << "  "
                                << ""
                                << "10";
        QTest::newRow("question on file") << "ann"
                                          << ""
                                          << "11";
        QTest::newRow("7-byte password") << "ann"
                                         << "1234567"
                                         << "10";
        QTest::newRow("8-byte password") << "ann"
                                         << "12345678"
                                         << "11";
        // A name is looked up without the white space at its ends when no account has it exactly.
        QTest::newRow("trailing blank") << "ann "
                                        << ""
                                        << "11";
        QTest::newRow("other case") << "Ann"
                                    << ""
                                    << "10";
        QTest::newRow("no question") << "bob"
                                     << ""
                                     << "10";
    }
    void loginPageEnabling()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, enterAndQuery);
        addAccount(7, "ann", "secret12", kQuestion, "blue");
        addAccount(8, "bob", "secret12");
        w->show();
        w->fld_user()->setEditText(user);
        w->fld_password()->setText(password);
        // With nothing typed the window is compared as it opened, without a pass; the other rows
        // need one before their input shows in the buttons.
        if (!user.isEmpty() || !password.isEmpty()) refresh(*w);
        QCOMPARE(flags({w->btn_login(0), w->btn_sqry(0)}), enterAndQuery);
        QCOMPARE(flags({w->btn_login(1), w->btn_login(2)}), QString("11"));
    }

    // The digits are Finish, the question pop-up and the answer field. A name alone allows Finish,
    // with "100", since an account may be made without a password. With a repeated password the
    // question opens, "011", and Finish waits for the answer, "111".
    void newAccountEnabling_data()
    {
        QTest::addColumn<QStringList>("typed"); // login name, password, again, answer
        QTest::addColumn<QString>("finishPopAnswer");
        QTest::newRow("name only") << QStringList{"x", "", "", ""} << "100";
        QTest::newRow("no name") << QStringList{"", "", "", ""} << "000";
        QTest::newRow("no name, passwords") << QStringList{"", "secret12", "secret12", ""} << "000";
        QTest::newRow("repeated, no answer") << QStringList{"x", "secret12", "secret12", ""} << "011";
        QTest::newRow("repeated, answer") << QStringList{"x", "secret12", "secret12", "a"} << "111";
        QTest::newRow("letter case differs") << QStringList{"x", "secret12", "Secret12", "a"} << "000";
        QTest::newRow("not repeated") << QStringList{"x", "secret12", "", "a"} << "000";
        QTest::newRow("second only") << QStringList{"x", "", "x", ""} << "000";
    }
    // setText() also fills a disabled field, so rows such as "not repeated" can hold an answer
    // that a person could not have typed. It must not enable Finish. "Previous" and "Cancel" stay
    // usable in every row.
    void newAccountEnabling()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, finishPopAnswer);
        w->show();
        typeAccount("Ann", "Lee", typed[0], typed[1], typed[2], typed[3]);
        QCOMPARE(w->page_login()->currentIndex(), 2);
        QCOMPARE(flags({w->btn_new(2), w->pop_sqry(), w->fld_new(6)}), finishPopAnswer);
        QCOMPARE(flags({w->btn_new(3), w->btn_new(4)}), QString("11"));
    }

    void newAccountFlow()
    {
        w->show();
        // Page 1: "Next" needs both names.
        w->btn_login(2)->click();
        QCOMPARE(w->page_login()->currentIndex(), 1);
        refresh(*w);
        QVERIFY(!w->btn_new(0)->isEnabled());
        w->fld_new(0)->setText("Ann");
        refresh(*w);
        QVERIFY(!w->btn_new(0)->isEnabled());
        w->fld_new(1)->setText("Lee");
        refresh(*w);
        QVERIFY(w->btn_new(0)->isEnabled());

        // Page 2: emptying both passwords after the pop-up was enabled keeps it and enables "Finish".
        w->btn_new(0)->click();
        w->fld_new(3)->setText("ann");
        w->fld_newPass(0)->setText("secret12");
        w->fld_newPass(1)->setText("secret12");
        refresh(*w);
        QCOMPARE(flags({w->btn_new(2), w->pop_sqry(), w->fld_new(6)}), QString("011"));
        w->fld_newPass(0)->setText("");
        w->fld_newPass(1)->setText("");
        refresh(*w);
        // No answer is typed, yet Finish is enabled: with both passwords empty there is nothing to
        // recover. The question stays open because emptying the passwords doesn't disable it
        // again.
        QCOMPARE(flags({w->btn_new(2), w->pop_sqry(), w->fld_new(6)}), QString("111"));

        // "Previous" then "Next" empties page 2 and keeps the names and the question.
        w->pop_sqry()->setChoice(2);
        w->fld_new(6)->setText("blue");
        w->btn_new(3)->click();
        QCOMPARE(w->page_login()->currentIndex(), 1);
        w->btn_new(0)->click();
        // The texts are joined so that a single comparison with an empty string fails if any of
        // the three fields kept something.
        QCOMPARE(w->fld_new(3)->text() + w->fld_newPass(0)->text() + w->fld_new(6)->text(), QString());
        QCOMPARE(w->fld_new(0)->text() + w->fld_new(1)->text(), QString("AnnLee"));
        QCOMPARE(w->pop_sqry()->currentIndex(), 2);

        // Escape cancels to the login page; the login page kept its text.
        w->fld_user()->setEditText("kept");
        w->btn_new(4)->click();
        QCOMPARE(w->page_login()->currentIndex(), 0);
        QCOMPARE(w->fld_user()->currentText(), QString("kept"));
        // "New User" empties the names and login name, not the login page.
        w->btn_login(2)->click();
        QCOMPARE(w->fld_new(0)->text() + w->fld_new(1)->text() + w->fld_new(3)->text(), QString());
        QCOMPARE(w->fld_user()->currentText(), QString("kept"));
    }

    // The name and the answer are typed with blanks at their ends on purpose, to show that both
    // are stored trimmed. The row is then read column by column straight from the file, without
    // going through the window's own reading.
    void newAccountRow()
    {
        w->show();
        typeAccount("Ann", "Lee", " ann ", "secret12", "secret12", "  Blue Sky ");
        w->pop_sqry()->setChoice(0);
        QVERIFY(w->btn_new(2)->isEnabled());
        w->btn_new(2)->click();
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(w->page_login()->currentIndex(), 0);
        QCOMPARE(w->fld_user()->count(), 1);
        // Stored without the blanks at its ends: the name the login list shows.
        QCOMPARE(w->fld_user()->itemText(0), QString("ann"));

        mDatabase db(App()->path2User());
        QVERIFY(db.connect());
        // The two digests are raw bytes, so they are cast to blob; read as text they could be
        // altered or cut short.
        const QList<QVariantList> r = db.rows(
            "select id, pnom, mnom, snom, phn, user, cast(pwd as blob), sask, cast(sans as blob), hide, dmod, vers, "
            "dadd from logn");
        QCOMPARE(r.size(), 1);
        const QVariantList &row = r.first();
        // The first id tried is the hash of the given and family names joined, here "AnnLee". Two
        // accounts with the same names start from the same number, which is why the second half of
        // this test is needed.
        QCOMPARE(mDatabase::toInt(row[0]), App()->hash("AnnLee"));
        QCOMPARE(mDatabase::toText(row[1]), QString("Ann"));
        // A name part that the form doesn't ask for is stored as null and not as an empty text,
        // and so is the column after the family name.
        QVERIFY(row[2].isNull());
        QCOMPARE(mDatabase::toText(row[3]), QString("Lee"));
        QVERIFY(row[4].isNull());
        QCOMPARE(mDatabase::toText(row[5]), QString("ann"));
        QCOMPARE(row[6].toByteArray(), md5("secret12"));
        QCOMPARE(row[6].toByteArray().size(), 16);
        QCOMPARE(mDatabase::toText(row[7]), kQuestion);
        // The digest is taken after the blanks at the ends are removed, but the letter case and
        // the blank between the words stay part of the answer. recoveryAnswers() depends on the
        // same rule.
        QCOMPARE(row[8].toByteArray(), md5("Blue Sky"));
        QCOMPARE(mDatabase::toBool(row[9]), false);
        QVERIFY(row[10].isNull());
        QCOMPARE(mDatabase::toText(row[11]), QString("1.0"));
        QVERIFY(mDatabase::toText(row[12]).startsWith(mDatabase::today()));
        db.close();

        // The same names again get the next id; an id that still owns rows is never handed out.
        addRows(App()->hash("AnnLee") + 2);
        mDialog::queueAnswers({0, 0}); // Yes, without a password
        typeAccount("Ann", "Lee", "ann2", "", "", "");
        w->btn_new(2)->click();
        typeAccount("Ann", "Lee", "ann3", "", "", "");
        w->btn_new(2)->click();
        const QList<QStringList> ids =
            dbfix::texts(App()->path2User(), "select id - ? from logn order by id", {App()->hash("AnnLee")});
        // Counted from the hash, the first account gets 0 and the second 1. Offset 2 has no
        // account but still owns the rows added above, so the third gets 3; with 2 it would have
        // taken over someone's entries.
        QCOMPARE(ids, (QList<QStringList>{{"0"}, {"1"}, {"3"}}));
    }

    // `page` is where the window ends up. A short password or a name of blanks keeps page 2 open
    // to be corrected, while a taken name goes back to the login page. The password rule needs
    // eight bytes, so rows with 7 and 8 stand on either side of it.
    void newAccountRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("shown");
        const QString taken = "Login Error: This username is already taken.  Please use a different name.";
        QTest::newRow("7 bytes") << "ann"
                                 << "1234567" << 2
                                 << QStringList{"Login: Your account password is too short.  Please use a longer password."};
        QTest::newRow("8 bytes, name taken") << "ann"
                                             << "12345678" << 0 << QStringList{taken};
        // Names that read alike: the same without the white space at their ends.
        QTest::newRow("trailing blank") << "ann "
                                        << "12345678" << 0 << QStringList{taken};
        QTest::newRow("blanks and a tab around") << " ann\t"
                                                 << "12345678" << 0 << QStringList{taken};
        QTest::newRow("an older name stored with a blank") << "zoe"
                                                           << "12345678" << 0 << QStringList{taken};
        QTest::newRow("blanks alone") << "   "
                                      << "12345678" << 2
                                      << QStringList{"Login Error: Type a user name: a name of blanks alone can't be "
                                                     "used to log in."};
    }
    // Two accounts are seeded, "zoe " with a blank at its end, and the count must still be two
    // afterwards, whatever the reason for the refusal.
    void newAccountRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, page);
        QFETCH(QStringList, shown);
        addAccount(7, "ann", "secret12", kQuestion, "blue");
        addAccount(8, "zoe ", "secret12");
        w->show();
        typeAccount("Bob", "Ray", user, password, password, "a");
        w->btn_new(2)->click();
        QCOMPARE(w->page_login()->currentIndex(), page);
        QCOMPARE(shownTexts(), shown);
        QCOMPARE(dbfix::texts(App()->path2User(), "select count(*) from logn").first().first(), QString("2"));
        // This case is handled first and returns, since it too stays on page 2 but has another
        // message and another field to correct than the short password below.
        if (user.trimmed().isEmpty()) {
            // The page stays for a name: the blanks are gone, the password
            // stays, and "Finish" waits until a name holds text.
            QCOMPARE(w->fld_new(3)->text(), QString());
            QCOMPARE(w->fld_newPass(0)->text(), password);
            refresh(*w);
            QVERIFY(!w->btn_new(2)->isEnabled());
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->fld_new(3)));
            w->fld_new(3)->setText("bob");
            refresh(*w);
            QVERIFY(w->btn_new(2)->isEnabled());
            return;
        }
        if (page == 2) {
            QCOMPARE(mDialog::shownLog().first().info,
                     QString("Passwords must be at least eight (8) characters long in order to be effective."));
            QCOMPARE(w->fld_newPass(0)->text(), password);
            // Selected: the next password typed replaces it.
            QCOMPARE(w->fld_newPass(0)->selectedText(), password);
            // The repetition is emptied while the first password stays, so the two no longer match
            // and Finish is disabled until both are typed anew.
            QCOMPARE(w->fld_newPass(1)->text(), QString());
            refresh(*w);
            QVERIFY(!w->btn_new(2)->isEnabled());
        }
    }

    // `id` is the account that must be logged in, and 0 means that the try must fail. The name is
    // looked up exactly first and without its outer blanks only if that finds nothing, and a name
    // that fits more than one account is refused.
    void loginAttempts_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("id");
        QTest::newRow("right") << "ann"
                               << "secret12" << 7;
        QTest::newRow("empty password on file") << "eve"
                                                << "" << 9;
        // Quotes and a semicolon must be taken as part of the name. Were the name pasted into the
        // statement, this row would break it or run its second half.
        QTest::newRow("quotes and semicolon") << "o'neil\"; drop table logn;"
                                              << "secret12" << 10;
        QTest::newRow("digits only") << "007"
                                     << "secret12" << 11;
        QTest::newRow("wrong password") << "ann"
                                        << "secret13" << 0;
        QTest::newRow("letter case of password") << "ann"
                                                 << "Secret12" << 0;
        QTest::newRow("unknown name") << "zed"
                                      << "secret12" << 0;
        QTest::newRow("blanks around") << " ann "
                                       << "secret12" << 7;
        QTest::newRow("older name with a blank, typed without") << "zoe"
                                                                << "secret12" << 14;
        // "lee" and "lee " are two accounts with different passwords. The exact name decides, so
        // "lee " is 16 and "lee" is 15, and neither is taken as doubtful because the other looks
        // like it.
        QTest::newRow("look-alikes, each by its exact name") << "lee "
                                                             << "other pass" << 16;
        QTest::newRow("look-alikes, the other") << "lee"
                                                << "secret12" << 15;
        // Both accounts have the same name and the same password, so even right input can't tell
        // which is meant, and the login is refused instead of opening one of the two.
        QTest::newRow("two accounts of one name") << "twin"
                                                  << "secret12" << 0;
        // No account is named exactly "kim". Without outer blanks, "kim " and " kim" both fit, so
        // this is refused too, though the password is right for each.
        QTest::newRow("two older look-alikes, typed bare") << "kim"
                                                           << "secret12" << 0;
    }
    void loginAttempts()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, id);
        addAccount(7, "ann", "secret12", kQuestion, "blue");
        addAccount(9, "eve", "");
        addAccount(10, "o'neil\"; drop table logn;", "secret12");
        addAccount(11, "007", "secret12");
        addAccount(12, "twin", "secret12");
        addAccount(13, "twin", "secret12");
        // Names stored with blanks at their ends before new names were stored without them.
        addAccount(14, "zoe ", "secret12");
        addAccount(15, "lee", "secret12");
        addAccount(16, "lee ", "other pass");
        addAccount(17, "kim ", "secret12");
        addAccount(18, " kim", "secret12");
        // The application's own login window, so that a session closes it.
        App()->startLogin(false);
        auto *lw = qobject_cast<wind_logn *>(App()->loginWindow());
        QVERIFY(lw);
        // A successful login may destroy the window, and the raw pointer would then dangle. The
        // guard turns null by itself, so the check for a closed window covers both a destroyed and
        // a hidden one.
        QPointer<wind_logn> guard(lw);
        lw->fld_user()->setEditText(user);
        lw->fld_password()->setText(password);
        refresh(*lw);
        lw->btn_login(0)->click();
        if (id != 0) {
            QCOMPARE(App()->userID(), id);
            // The session keeps the name as it was typed, not as stored: the row " ann " logs in
            // account 7 and still reports " ann ".
            QCOMPARE(App()->userName(), user);
            // The session's key is the MD5 of the stored digest, that is, of the password's MD5,
            // and not the stored digest itself.
            QCOMPARE(App()->userPwd(), QCryptographicHash::hash(md5(password), QCryptographicHash::Md5));
            QVERIFY(!App()->loginWindow());
            QVERIFY(!guard || !guard->isVisible());
            QCOMPARE(mDialog::beepCount(), 0);
        } else {
            QCOMPARE(lw->failedAttempts(), 1);
            QCOMPARE(shownTexts(), QStringList{"Login Error: " + kTryAgain});
            QCOMPARE(mDialog::beepCount(), 1);
            // After a failed try both fields are empty, and the next pass has to disable Enter
            // again because no name is left.
            QCOMPARE(lw->fld_user()->currentText() + lw->fld_password()->text(), QString());
            refresh(*lw);
            QVERIFY(!lw->btn_login(0)->isEnabled());
            delete lw;
        }
        // Lets pending events run, so that a window closed during this row is gone before the next
        // one starts.
        QTest::qWait(0);
    }

    // The third row leaves out the pass between typing and Return. There the button is still
    // disabled when the key comes, and the login must work all the same.
    void returnKeyPressesDefault_data()
    {
        QTest::addColumn<bool>("inPassword");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("in the password field") << true << false;
        QTest::newRow("in the login name") << false << false;
        QTest::newRow("at once after typing") << true << true;
    }
    // The password is typed before the name, so neither row profits from the natural order of the
    // fields. The check before Return shows which state the button is in: enabled after a pass,
    // disabled without one.
    void returnKeyPressesDefault()
    {
        // Return logs in, as the page's default button does, from either field,
        // also before the refresh pass has run.
        QFETCH(bool, inPassword);
        QFETCH(bool, atOnce);
        addAccount(7, "ann", "secret12", kQuestion, "blue");
        wind_logn *lw = frontLogin();
        QVERIFY(lw);
        lw->fld_password()->setFocus();
        QTest::keyClicks(lw->fld_password(), "secret12");
        lw->fld_user()->setFocus();
        QTest::keyClicks(lw->fld_user(), "ann");
        if (!atOnce) refresh(*lw);
        QCOMPARE(lw->btn_login(0)->isEnabled(), !atOnce);
        // The cast gives both branches of the choice one pointer type. For the name it is the
        // inner line edit that takes the key, not the combo box.
        QWidget *field = inPassword ? static_cast<QWidget *>(lw->fld_password()) : lw->fld_user()->lineEdit();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(App()->userID(), 7);
        QVERIFY(!App()->loginWindow());
        QTest::qWait(0);
    }

    void failedLoginFocusesName()
    {
        // After a failed login empties both fields, the next name typed goes
        // into the name, not masked into the password.
        addAccount(7, "ann", "secret12", kQuestion, "blue");
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClicks(w->fld_user()->lineEdit(), "ann");
        w->fld_password()->setFocus();
        QTest::keyClicks(w->fld_password(), "wrong pass");
        QTest::keyClick(w->fld_password(), Qt::Key_Return);
        QCOMPARE(w->failedAttempts(), 1);
        // The keys go to whichever widget has the focus and not to a named field, so this tests
        // where the failed login left the focus.
        QTest::keyClicks(QApplication::focusWidget(), "ann");
        QCOMPARE(w->fld_user()->currentText(), QString("ann"));
        QCOMPARE(w->fld_password()->text(), QString());
    }

    // Tab moves over disabled widgets, so if the question were enabled only by the later pass, the
    // focus would jump past it to some other control.
    void tabRightAfterTyping()
    {
        // Tab right after the repeated password reaches the question the typing
        // enables, before the refresh pass would have run.
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->btn_login(2)->click();
        w->fld_new(0)->setText("Ann");
        w->fld_new(1)->setText("Lee");
        refresh(*w);
        w->btn_new(0)->click();
        w->fld_new(3)->setText("ann");
        w->fld_newPass(0)->setText("secret12");
        refresh(*w);
        // The baseline: with one password typed the question is closed. It is the typing below
        // that opens it, with no pass called in between.
        QVERIFY(!w->pop_sqry()->isEnabled());
        w->fld_newPass(1)->setFocus();
        QTest::keyClicks(w->fld_newPass(1), "secret12");
        QTest::keyClick(w->fld_newPass(1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->pop_sqry()));
        QTest::keyClick(w->pop_sqry(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->fld_new(6)));
    }

    // The spy counts the triggering of the shared quit action. The first two failures must not
    // trigger it, and the third must do so exactly once.
    void threeFailuresQuit()
    {
        addAccount(7, "ann", "secret12", kQuestion, "blue");
        w->show();
        QSignalSpy quit(mi_quit(), &QAction::triggered);
        login("ann", "wrong");
        login("ann", "wrong");
        QCOMPARE(quit.size(), 0);
        QCOMPARE(mDialog::beepCount(), 2);
        // Failures count across page changes.
        w->btn_login(2)->click();
        w->btn_new(1)->click();
        login("ann", "wrong");
        // One beep each for the first two failures and two for the third make 1 + 1 + 2 = 4. Going
        // to the new account page and back in between did not start the count again.
        QCOMPARE(mDialog::beepCount(), 4);
        QCOMPARE(shownTexts(),
                 (QStringList{"Login Error: " + kTryAgain, "Login Error: " + kTryAgain, "Login Error: " + kLastTry}));
        QCOMPARE(mDialog::shownLog().last().icon, mDialog::Icon::Stop);
        QCOMPARE(quit.size(), 1);
    }

    // The button has to go through the same menu action as "Quit" in the menu, and it asks
    // nothing.
    void quitButton()
    {
        w->show();
        QSignalSpy quit(mi_quit(), &QAction::triggered);
        w->btn_login(1)->click();
        QCOMPARE(quit.size(), 1);
        QCOMPARE(shownTexts(), QStringList());
    }

    void recoveryAnswers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as stored") << "ann"
                                   << "Blue Sky" << true;
        QTest::newRow("blanks around") << "ann"
                                       << "  Blue Sky " << true;
        QTest::newRow("letter case") << "ann"
                                     << "blue sky" << false;
        // Blanks around an answer are ignored, so three blanks come down to the blank answer on
        // file for bob. They must be refused all the same, or an account without a real answer
        // would open to anyone.
        QTest::newRow("blank answer on file") << "bob"
                                              << "   " << false;
        QTest::newRow("wrong, then the other account") << "ann"
                                                       << "Red" << false;
    }
    // "?" depends on the question alone, so it is enabled for bob too, whose answer is blank.
    // After the answer exactly one of the two groups is enabled: the one for the answer if
    // refused, the one for the new password if accepted.
    void recoveryAnswers()
    {
        QFETCH(QString, user);
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        addAccount(7, "ann", "secret12", kQuestion, "Blue Sky");
        addAccount(8, "bob", "secret12", kQuestion, "");
        w->show();
        w->fld_user()->setEditText(user);
        refresh(*w);
        QVERIFY(w->btn_sqry(0)->isEnabled());
        w->btn_sqry(0)->click();
        QCOMPARE(w->page_login()->currentIndex(), 3);
        QCOMPARE(w->lbl_login(16)->text(), kQuestion);
        QVERIFY(!w->grp_login(4)->isEnabled());
        w->fld_new(7)->setText(answer);
        refresh(*w);
        QVERIFY(w->btn_sqry(1)->isEnabled());
        w->btn_sqry(1)->click();
        QCOMPARE(w->grp_login(4)->isEnabled(), accepted);
        QCOMPARE(w->grp_login(3)->isEnabled(), !accepted);
        // A refused answer is told.
        QCOMPARE(shownTexts(), accepted ? QStringList() : QStringList{"Login: The answer does not match the one on file."});
        // A refused answer is told in a message and not by a beep, unlike a failed login, which
        // gives both.
        QCOMPARE(mDialog::beepCount(), 0);
        // "Change" can't be used until an answer was accepted.
        QCOMPARE(w->btn_sqry(2)->isEnabled(), accepted);
    }

    void recoveryChange()
    {
        // An enciphering account with an entry and a note, and another account of the
        // same name with blanks around it.
        addAccount(7, "ann", "old password", kQuestion, "blue", true);
        addAccount(8, " ann", "other pass", "Where were you born?", "blue");
        // Both keys are built as the session builds its own, the MD5 of the password's digest.
        // With them the test can encipher texts beforehand and read them afterwards without
        // logging in.
        const QByteArray oldKey = QCryptographicHash::hash(md5("old password"), QCryptographicHash::Md5);
        const QByteArray newKey = QCryptographicHash::hash(md5("new password"), QCryptographicHash::Md5);
        // The entry and the note lie in different files, and both have `hide` 1. A changed
        // password that left either under the old key would make that text unreadable.
        run(App()->path2Main(), "insert into main (id, ownr, desc, hide) values (1, 7, ?, 1)",
            {App()->encryptData("my entry", oldKey, true)});
        run(App()->path2Note(), "insert into kvJL (id, ownr, main, desc, hide) values (1, 7, 1, ?, 1)",
            {App()->encryptData("my note", oldKey, true)});
        w->show();

        // " ann" is the account "?" was enabled for, and the one recovered.
        w->fld_user()->setEditText(" ann");
        refresh(*w);
        w->btn_sqry(0)->click();
        QCOMPARE(w->lbl_login(16)->text(), QString("Where were you born?"));
        // Cancel, then the account without blanks.
        w->btn_new(5)->click();
        // Cancelling returns to the login page, from where the other account is taken. The
        // question shown next must be ann's own, so nothing of " ann" may be left on page 3.
        QCOMPARE(w->page_login()->currentIndex(), 0);
        w->fld_user()->setEditText("ann");
        refresh(*w);
        w->btn_sqry(0)->click();
        QCOMPARE(w->lbl_login(16)->text(), kQuestion);
        w->fld_new(7)->setText("blue");
        refresh(*w);
        w->btn_sqry(1)->click();
        QVERIFY(w->grp_login(4)->isEnabled());

        // Right after the acceptance "Change" is usable; then it follows the match and the 8-byte rule.
        QVERIFY(w->btn_sqry(2)->isEnabled());
        w->fld_chgPass(0)->setText("short");
        w->fld_chgPass(1)->setText("short");
        refresh(*w);
        QVERIFY(!w->btn_sqry(2)->isEnabled());
        w->fld_chgPass(0)->setText("new password");
        refresh(*w);
        QVERIFY(!w->btn_sqry(2)->isEnabled());
        w->fld_chgPass(1)->setText("new password");
        refresh(*w);
        QVERIFY(w->btn_sqry(2)->isEnabled());
        w->btn_sqry(2)->click();
        // One beep stands for success here; a change that can't be stored gives two, as
        // recoveryNotStored() checks.
        QCOMPARE(mDialog::beepCount(), 1);
        QCOMPARE(w->page_login()->currentIndex(), 0);

        // The texts read with the new key; the other account is untouched.
        const QList<QStringList> entry = dbfix::texts(App()->path2Main(), "select desc from main where id=1");
        QCOMPARE(App()->encryptData(entry.first().first(), newKey, false), QString("my entry"));
        const QList<QStringList> note = dbfix::texts(App()->path2Note(), "select desc from kvJL where id=1");
        QCOMPARE(App()->encryptData(note.first().first(), newKey, false), QString("my note"));
        mDatabase db(App()->path2User());
        QVERIFY(db.connect());
        // Sorted by id, `r[0]` is account 7 and `r[1]` account 8. Only the password digest of 7
        // may differ from what was seeded: its question, answer and enciphering stay, and 8 keeps
        // its password.
        const QList<QVariantList> r =
            db.rows("select id, cast(pwd as blob), cast(sans as blob), sask, hide from logn order by id");
        db.close();
        QCOMPARE(r[0][1].toByteArray(), md5("new password"));
        QCOMPARE(r[0][2].toByteArray(), md5("blue"));
        QCOMPARE(mDatabase::toText(r[0][3]), kQuestion);
        QVERIFY(mDatabase::toBool(r[0][4]));
        QCOMPARE(r[1][1].toByteArray(), md5("other pass"));

        // The new password logs in, the old one fails.
        login("ann", "old password");
        QCOMPARE(w->failedAttempts(), 1);
        login("ann", "new password");
        QCOMPARE(App()->userID(), 7);
        QCOMPARE(w->failedAttempts(), 1);
    }

    // The recovery with the keyboard alone: Tab reaches "?", Space presses it,
    // Return submits the answer and then changes the password.
    void recoveryByKeyboard()
    {
        addAccount(7, "ann", "old password", kQuestion, "blue");
        wind_logn *lw = frontLogin();
        QVERIFY(lw);
        // Both helpers send keys to the widget that has the focus at that moment. Each step
        // therefore also tests where the step before it left the focus, and a wrong tab order
        // fails at the next comparison.
        auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
        };
        auto type = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
        type("ann");
        key(Qt::Key_Tab); // the password
        QCOMPARE(QApplication::focusWidget(), lw->fld_password());
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), lw->btn_sqry(0));
        key(Qt::Key_Space);
        QCOMPARE(lw->page_login()->currentIndex(), 3);
        QCOMPARE(QApplication::focusWidget(), lw->fld_new(7));
        type("wrong");
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), lw->btn_sqry(1));
        key(Qt::Key_Space);
        // Refused: the answer is selected for typing again.
        QCOMPARE(shownTexts(), QStringList{"Login: The answer does not match the one on file."});
        QCOMPARE(QApplication::focusWidget(), lw->fld_new(7));
        type("blue");
        // Had the refused answer not been selected, the field would now hold "wrongblue" or the
        // like, and Return would submit a wrong answer.
        QCOMPARE(lw->fld_new(7)->text(), QString("blue"));
        key(Qt::Key_Return);
        QVERIFY(lw->grp_login(4)->isEnabled());
        QCOMPARE(QApplication::focusWidget(), lw->fld_chgPass(0));
        type("new password");
        key(Qt::Key_Tab);
        type("new password");
        key(Qt::Key_Return);
        QCOMPARE(lw->page_login()->currentIndex(), 0);
        // Checked against the users file itself, since returning to the login page doesn't by
        // itself prove that the password was stored.
        QCOMPARE(mAccount::verify(App()->path2User(), 7, md5("new password")), mAccount::Verdict::Match);
        delete lw;
        QTest::qWait(0);
    }

    // Every question of the list shows whole where it is chosen for a new
    // account and on the recovery page.
    void questionShowsWhole_data()
    {
        QTest::addColumn<int>("index");
        // A pop-up of its own supplies the questions, so one added to the list is tested without
        // changing this file. An empty list fails here, as it would leave nothing to check.
        rbc_popmSQry list;
        QVERIFY(list.count() > 0);
        for (int i = 0; i < list.count(); ++i) QTest::newRow(qPrintable(list.itemText(i))) << i;
    }
    // The window from init() was built before the font object existed, so it is replaced by one
    // built after it. The account is really made, and the recovery page then shows the question as
    // read back from the file and not as left in the pop-up.
    void questionShowsWhole()
    {
        QFETCH(int, index);
        const captionfit::ProgramFont font;
        w = std::make_unique<wind_logn>();
        w->show();
        typeAccount("Ann", "Lee", "ann", "secret12", "secret12", "blue");
        QVERIFY(w->pop_sqry()->isEnabled());
        w->pop_sqry()->setChoice(index);
        const QString question = w->pop_sqry()->currentText();
        QCOMPARE(captionfit::misfits(w.get()), QStringList());
        w->btn_new(2)->click();
        QCOMPARE(w->page_login()->currentIndex(), 0);

        w->fld_user()->setEditText("ann");
        refresh(*w);
        w->btn_sqry(0)->click();
        QCOMPARE(w->lbl_login(16)->text(), question);
        QCOMPARE(captionfit::misfits(w.get()), QStringList());
    }

    // While "Change" is disabled the page says which rule the new password
    // does not meet; a password that meets them says nothing.
    void recoveryTellsTheRule_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("rule"); // empty: "Change" can be pressed
        const QString tooShort = "The new password must be at least eight (8) characters long.";
        const QString notSame = "Type the same new password in both fields.";
        QTest::newRow("1 character, twice") << "a"
                                            << "a" << tooShort;
        QTest::newRow("7 characters, twice") << "seven77"
                                             << "seven77" << tooShort;
        QTest::newRow("7 characters, again empty") << "seven77"
                                                   << "" << tooShort;
        // Characters are counted, not bytes.
        QTest::newRow("7 characters of 14 bytes") << QString::fromUtf8("\u00e4\u00f6\u00fc\u00df\u00e9\u00e8\u00ea")
                                                  << QString::fromUtf8("\u00e4\u00f6\u00fc\u00df\u00e9\u00e8\u00ea")
                                                  << tooShort;
        QTest::newRow("8 characters, again empty") << "eight888"
                                                   << "" << notSame;
        QTest::newRow("8 characters, again differs") << "eight888"
                                                     << "eight889" << notSame;
        QTest::newRow("only the second") << ""
                                         << "eight888" << notSame;
        QTest::newRow("8 characters, twice") << "eight888"
                                             << "eight888" << "";
        QTest::newRow("both empty") << ""
                                    << "" << "";
    }
    // The wrong answer comes first so that the page is also seen after a refusal. The log is
    // emptied after it, because the check below wants no message at all: the rule is shown on the
    // page and not in a dialog.
    void recoveryTellsTheRule()
    {
        QFETCH(QString, first);
        QFETCH(QString, again);
        QFETCH(QString, rule);
        addAccount(7, "ann", "old password", kQuestion, "blue");
        w->show();
        answerQuestion("ann", "wrong");
        mDialog::resetLog();
        // Nothing is said while the answer is asked.
        QVERIFY(!w->lbl_rule->isVisible());
        w->fld_new(7)->setText("blue");
        refresh(*w);
        w->btn_sqry(1)->click();
        QVERIFY(w->grp_login(4)->isEnabled());
        const auto type = [&](const QString &a, const QString &b) {
            w->fld_chgPass(0)->setText(a);
            w->fld_chgPass(1)->setText(b);
            // Setting an empty field to an empty text emits no change signal, so in the row with
            // both empty nothing would start the timer. It is started by hand to give every row
            // the same pass.
            w->timr_updt()->start();
            refresh(*w);
        };
        type(first, again);
        QCOMPARE(w->btn_sqry(2)->isEnabled(), rule.isEmpty());
        QCOMPARE(w->lbl_rule->isVisible(), !rule.isEmpty());
        if (!rule.isEmpty()) QCOMPARE(w->lbl_rule->text(), rule);
        QVERIFY(mDialog::shownLog().isEmpty());
        // Meeting the rule takes the words away.
        type("new password", "new password");
        QVERIFY(w->btn_sqry(2)->isEnabled());
        QVERIFY(!w->lbl_rule->isVisible());
    }

    // A success the window told by a beep alone, or not at all, is also noted in
    // words; a failure notes nothing.
    void successIsNoted_data()
    {
        // `how` chooses the path and also builds the name: " account " becomes " bob " when the
        // word is replaced, blanks included, while the note must show the name without them.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("note"); // empty: none
        QTest::newRow("account made") << "account"
                                      << "The account \"bob\" is made: log in with it.";
        QTest::newRow("account made, blanks around its name") << " account "
                                                              << "The account \"bob\" is made: log in with it.";
        QTest::newRow("account refused, name taken") << "taken"
                                                     << "";
        QTest::newRow("password changed by recovery") << "recovery"
                                                      << "Your password has been changed: log in with the new one.";
        QTest::newRow("recovery not stored") << "not stored"
                                             << "";
    }
    // Notes are a log of their own beside the messages, emptied here so that only those of this
    // action count. A refused account shows one message and no note; a made one shows no message
    // and one note.
    void successIsNoted()
    {
        QFETCH(QString, how);
        QFETCH(QString, note);
        addAccount(7, "ann", "old password", kQuestion, "blue");
        w->show();
        mDialog::noteLog().clear();
        if (how.trimmed() == "account" || how == "taken") {
            const QString name = how == "taken" ? "ann" : QString(how).replace("account", "bob");
            typeAccount("Bob", "Lee", name, "secret12", "secret12", "red");
            w->btn_new(2)->click();
            QCOMPARE(w->page_login()->currentIndex(), 0);
            QCOMPARE(shownTexts().size(), how == "taken" ? 1 : 0);
        } else {
            answerQuestion("ann", "blue");
            // The account is renamed after its answer was accepted. The page was opened for "ann",
            // which no row is named any longer, so the change can't be stored; that gives two
            // beeps and no note.
            if (how == "not stored") run(App()->path2User(), "update logn set user='renamed'");
            w->fld_chgPass(0)->setText("new password");
            w->fld_chgPass(1)->setText("new password");
            refresh(*w);
            w->btn_sqry(2)->click();
            QCOMPARE(mDialog::beepCount(), note.isEmpty() ? 2 : 1);
        }
        QCOMPARE(mDialog::noteLog(), note.isEmpty() ? QStringList() : QStringList{note});
    }

    // An account is left without a password only when the person says so, at
    // "Finish" and at "Change": the question's Cancel is its default, so Return
    // and Escape keep the account as it was and the page as filled.
    void emptyPasswordAsks_data()
    {
        // Two paths with four answers give eight rows. Return and Escape are listed apart from
        // "Cancel" because they depend on the default button and on the order of the buttons, not
        // on a caption.
        QTest::addColumn<QString>("path");   // "new account" or "recovery"
        QTest::addColumn<QString>("answer"); // "Yes", "Cancel", "Return" or "Escape"
        for (const char *path : {"new account", "recovery"})
            for (const char *answer : {"Yes", "Cancel", "Return", "Escape"})
                QTest::addRow("%s, %s", path, answer) << path << answer;
    }
    // The account is seeded for recovery only. On the new account path the table starts empty, so
    // that after a refusal the test can demand that no row exists.
    void emptyPasswordAsks()
    {
        QFETCH(QString, path);
        QFETCH(QString, answer);
        const bool recovery = path == "recovery";
        if (recovery) addAccount(7, "ann", "old password", kQuestion, "blue");
        w->show();
        QList<mDialog::Shown> asked;
        // Called for each question in place of showing it, and returns the index of the button to
        // press. With "Yes" and "Cancel", Return gives the default, 1, Escape the last, 2 - 1 = 1,
        // and a caption its own place.
        mDialog::AnswererScope answers([&](const mDialog::Shown &s) {
            asked << s;
            if (answer == "Return") return s.defaultButton;
            if (answer == "Escape") return int(s.buttons.size()) - 1;
            return int(s.buttons.indexOf(answer));
        });
        if (recovery) {
            answerQuestion("ann", "blue");
            QVERIFY(w->grp_login(4)->isEnabled());
            QVERIFY(w->btn_sqry(2)->isEnabled());
            w->btn_sqry(2)->click();
        } else {
            typeAccount("Ann", "Lee", "ann", "", "", "");
            QVERIFY(w->btn_new(2)->isEnabled());
            w->btn_new(2)->click();
        }
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QString("Leave the account \"ann\" without a password?"));
        QCOMPARE(asked[0].info, QString("Anyone using this computer can then open its journal."));
        QCOMPARE(asked[0].buttons, (QStringList{"Yes", "Cancel"}));
        QCOMPARE(asked[0].defaultButton, 1);

        const bool yes = answer == "Yes";
        const QList<QStringList> digests = dbfix::texts(App()->path2User(), "select hex(pwd) from logn");
        // SQLite's hex() gives capital letters, so the expected digest is put into capitals as
        // well.
        const QString stored = QString::fromLatin1(md5(yes ? "" : "old password").toHex().toUpper());
        // After "Yes" there is one row with the digest of no password. Otherwise recovery keeps
        // the old digest, and the new account path has no row at all.
        QCOMPARE(digests, yes || recovery ? QList<QStringList>{{stored}} : QList<QStringList>{});
        QCOMPARE(w->page_login()->currentIndex(), yes ? 0 : recovery ? 3 : 2);
        if (yes) return;
        // Kept as filled, the focus in the password to type one.
        if (recovery) {
            QVERIFY(w->grp_login(4)->isEnabled());
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->fld_chgPass(0)));
        } else {
            QCOMPARE(w->fld_new(0)->text() + w->fld_new(1)->text() + w->fld_new(3)->text(), QString("AnnLeeann"));
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->fld_newPass(0)));
        }
        QCOMPARE(mDialog::beepCount(), 0);
    }

    // A button that waits on a typed value is enabled as the value is typed,
    // before the typing pauses: Next after the family name, Finish after the
    // security answer, Submit after the recovery answer.
    void typedValueEnablesAtOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Next") << "Next";
        QTest::newRow("Finish") << "Finish";
        QTest::newRow("Submit") << "Submit";
    }
    // Each branch fills in everything except one last value, so that its button is still disabled
    // for want of that value only. The text typed, "Lee", has no meaning for the answers; any text
    // would do.
    void typedValueEnablesAtOnce()
    {
        QFETCH(QString, button);
        w->show();
        QWidget *typed = nullptr;
        QAbstractButton *enabled = nullptr;
        if (button == "Next") {
            w->btn_login(2)->click();
            w->fld_new(0)->setText("Ann");
            typed = w->fld_new(1);
            enabled = w->btn_new(0);
        } else if (button == "Finish") {
            typeAccount("Ann", "Lee", "ann", "secret12", "secret12", "");
            typed = w->fld_new(6);
            enabled = w->btn_new(2);
        } else {
            addAccount(7, "ann", "old password", kQuestion, "blue");
            w->fld_user()->setEditText("ann");
            refresh(*w);
            w->btn_sqry(0)->click();
            typed = w->fld_new(7);
            enabled = w->btn_sqry(1);
        }
        QVERIFY(testenv::settle());
        // With the timer stopped, the regular pass can't be what enables the button. If it is
        // enabled afterwards, the typing itself did it.
        w->timr_updt()->stop();
        QVERIFY(typed->isEnabled());
        QVERIFY(!enabled->isEnabled());
        QTest::keyClicks(typed, "Lee");
        QVERIFY(testenv::settle()); // what is due now, not the pass a pause in typing would bring
        QVERIFY(enabled->isEnabled());
    }

    // Return or Enter held down over the question that asks before an account
    // is left without a password, its repeats coming as fresh presses (as the
    // X server sends them): the question opens once and takes none of them, so
    // it is still open when the key comes up; the next press answers it (Cancel,
    // its default), and the account keeps what it had.
    void heldKeyAsksOnce_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("key");
        for (const char *path : {"new account", "recovery"}) {
            QTest::addRow("%s, Return", path) << path << int(Qt::Key_Return);
            QTest::addRow("%s, Enter", path) << path << int(Qt::Key_Enter);
        }
    }
    // Uses the program's window in front, since the key events must travel as a person's do. Each
    // branch ends with the button enabled, the password empty and the focus in a field where
    // Return presses that button.
    void heldKeyAsksOnce()
    {
        QFETCH(QString, path);
        QFETCH(int, key);
        const bool recovery = path == "recovery";
        if (recovery) addAccount(7, "ann", "old password", kQuestion, "blue");
        wind_logn *lw = frontLogin();
        QVERIFY(lw);
        if (recovery) {
            lw->fld_user()->setEditText("ann");
            refresh(*lw);
            lw->btn_sqry(0)->click();
            lw->fld_new(7)->setText("blue");
            refresh(*lw);
            lw->btn_sqry(1)->click();
            // Runs the pass at once after the accepted answer, so that "Change" has settled and
            // the first key press is certain to find it enabled.
            lw->timr_updt_Action();
            QVERIFY(lw->btn_sqry(2)->isEnabled());
            lw->fld_chgPass(0)->setFocus();
        } else {
            lw->btn_login(2)->click();
            lw->fld_new(0)->setText("Ann");
            lw->fld_new(1)->setText("Lee");
            refresh(*lw);
            lw->btn_new(0)->click();
            lw->fld_new(3)->setText("ann");
            refresh(*lw);
            QVERIFY(lw->btn_new(2)->isEnabled());
            lw->fld_new(3)->setFocus();
        }
        // The question shown as a person sees it, not answered by the test seam.
        const mDialog::AnswererScope shownOnScreen({});
        // Counts message boxes as they are shown, which also catches one that opened and closed
        // again between two checks. It returns false so that the events go on to their receivers,
        // and it needs no Q_OBJECT as it has no signals or slots.
        struct Questions : QObject {
            int shown = 0;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Show && qobject_cast<QMessageBox *>(o)) ++shown;
                return false;
            }
        } questions;
        qApp->installEventFilter(&questions);
        // Starts at a value that no count can have: if the callback were never run, the comparison
        // with 1 would fail instead of passing by chance.
        int shownWhileHeld = -1;
        bool openWhenReleased = false;
        // The first callback notes the state while the question should still be open, the second
        // checks that the fresh press has closed it. A QVERIFY that fails inside it leaves only
        // the callback, but the failure is still recorded.
        heldkey::holdThenPressAgain(
            key, 12,
            [&] {
                shownWhileHeld = questions.shown;
                openWhenReleased = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
            },
            [&] { QVERIFY(!QApplication::activeModalWidget()); });
        // Removed before the first comparison, since a failing one returns from the test at once.
        qApp->removeEventFilter(&questions);
        QCOMPARE(shownWhileHeld, 1);
        QVERIFY(openWhenReleased);
        // Still one after the answer: cancelling by key must not press the page's default button
        // again and ask anew.
        QCOMPARE(questions.shown, 1);
        QCOMPARE(lw->page_login()->currentIndex(), recovery ? 3 : 2);
        if (recovery)
            QCOMPARE(mAccount::verify(App()->path2User(), 7, md5("old password")), mAccount::Verdict::Match);
        else
            QVERIFY(dbfix::texts(App()->path2User(), "select user from logn").isEmpty());
        delete lw;
        QTest::qWait(0);
    }

    // Return pressed twice after the right answer (or held down) never stores
    // the empty password: the first submits, its repeats press nothing, and the
    // second asks, where Return is Cancel.
    void returnTwiceKeepsPassword()
    {
        // Three stages: a Return that submits the answer, repeats of the held key, and a second
        // real press. The pass in between enables "Change" with both fields empty, the state in
        // which a stray Return could do harm.
        addAccount(7, "ann", "old password", kQuestion, "blue");
        wind_logn *lw = frontLogin();
        QVERIFY(lw);
        lw->fld_user()->setEditText("ann");
        refresh(*lw);
        lw->btn_sqry(0)->click();
        QTest::keyClicks(QApplication::focusWidget(), "blue");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(lw->grp_login(4)->isEnabled());
        QCOMPARE(QApplication::focusWidget(), lw->fld_chgPass(0));
        lw->timr_updt_Action();
        QVERIFY(lw->btn_sqry(2)->isEnabled());
        // The key held down: its repeats.
        for (int i = 0; i < 3; ++i) {
            // The last argument marks the event as an automatic repeat, which keyClick() can't do,
            // so the event is built and sent by hand. The repeats must not even raise the
            // question.
            QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
            QApplication::sendEvent(lw->fld_chgPass(0), &held);
        }
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(lw->page_login()->currentIndex(), 3);
        QList<mDialog::Shown> asked;
        mDialog::AnswererScope answers([&](const mDialog::Shown &s) {
            asked << s;
            return s.defaultButton;
        });
        // A fresh press does reach "Change", so exactly one question is asked. The answerer takes
        // its default button, which is Cancel, and the password on file stays.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(lw->page_login()->currentIndex(), 3);
        QCOMPARE(mAccount::verify(App()->path2User(), 7, md5("old password")), mAccount::Verdict::Match);
        delete lw;
        QTest::qWait(0);
    }

    void recoveryNotStored()
    {
        // A second "?" starts afresh: an earlier accepted answer unlocks nothing.
        addAccount(7, "ann", "old password", kQuestion, "blue");
        w->show();
        w->fld_user()->setEditText("ann");
        refresh(*w);
        w->btn_sqry(0)->click();
        w->fld_new(7)->setText("blue");
        refresh(*w);
        w->btn_sqry(1)->click();
        QVERIFY(w->grp_login(4)->isEnabled());
        w->btn_new(5)->click();
        // "?" is pressed again without typing the name, as the login page kept it. The groups must
        // be back to their first state and the answer field empty, although the last answer was
        // right.
        w->btn_sqry(0)->click();
        QVERIFY(!w->grp_login(4)->isEnabled());
        QVERIFY(w->grp_login(3)->isEnabled());
        QCOMPARE(w->fld_new(7)->text(), QString());

        // A password that can't be stored: two beeps, page 3 stays, nothing changed.
        w->fld_new(7)->setText("blue");
        refresh(*w);
        w->btn_sqry(1)->click();
        // The rename makes the storing fail after the answer was accepted. "Change" is then
        // clicked without another pass, as it is usable from the acceptance on.
        run(App()->path2User(), "update logn set user='renamed'");
        w->fld_chgPass(0)->setText("new password");
        w->fld_chgPass(1)->setText("new password");
        w->btn_sqry(2)->click();
        QCOMPARE(mDialog::beepCount(), 2);
        QCOMPARE(w->page_login()->currentIndex(), 3);
        // Counts the rows that still hold the old digest. One means that the failed change left
        // the password as it was.
        QCOMPARE(dbfix::texts(App()->path2User(), "select count(*) from logn where pwd=?", {md5("old password")}),
                 QList<QStringList>{{"1"}});
    }
};

// As the test class lives in this source file, its moc output is included below and not compiled
// on its own.
HALVORN_TEST_MAIN(tst_login)
#include "tst_login.moc"
