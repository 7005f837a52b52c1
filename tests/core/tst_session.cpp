// The users database and the session: first start, automatic login, the
// windows a session holds, the account's names, and a damaged users file.
#include "DbFixture.h"
#include "Settle.h"
#include "TestMain.h"

#include "store/mSchema.h"

#include <QCryptographicHash>
#include <functional>

using namespace mSchema;

namespace {
QByteArray md5(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }

// The application with stand-in windows and a hook to set preferences before the open.
class SessionApp : public kvJL_logn {
public:
    using kvJL_logn::kvJL_logn;
    std::function<void(Dictionary &)> tweak;
    int loginsMade = 0, journalsMade = 0;

protected:
    void coreOpen() override
    {
        if (tweak && prefs()) tweak(*prefs());
        kvJL_logn::coreOpen();
    }
    QWidget *makeLoginWindow() override
    {
        ++loginsMade;
        auto *w = new QWidget;
        w->setObjectName("wind_logn");
        return w;
    }
    QWidget *makeJournalWindow() override
    {
        ++journalsMade;
        auto *w = new QWidget;
        w->setObjectName("wind_main");
        w->setWindowTitle(App()->userFull()); // its opening reads the session
        return w;
    }
};
SessionApp *app() { return static_cast<SessionApp *>(App()); }
} // namespace

class TestSession : public QObject {
    Q_OBJECT

    QString folder() const { return kvJL_core::documentsLocation() + QStringLiteral("/Brondwick"); }

    void addAccount(int id, const QString &pnom, const QString &mnom, const QString &snom, const QByteArray &pwd,
                    bool hide = false, const QString &phn = {})
    {
        mDatabase db(App()->path2User());
        QVERIFY(db.connect());
        QVERIFY(
            db.insert(kLogn, {"id", "pnom", "mnom", "snom", "phn", "user", "pwd", "hide", "vers"},
                      {id, mDatabase::text(pnom), mDatabase::text(mnom), mDatabase::text(snom), mDatabase::text(phn),
                       mDatabase::text(pnom.toLower()), pwd, hide ? 1 : 0, mDatabase::text("1.0")}));
    }
    // A fresh run of the open with the given automatic-login preferences
    // ("apwd" null: the digest the open reads from the keyring).
    void reopen(bool alog, int auid, const QByteArray &apwd)
    {
        app()->startLogin(false); // drop the windows of the previous case, as a new run
        delete App()->loginWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app()->loginsMade = app()->journalsMade = 0;
        app()->tweak = [=](Dictionary &p) {
            p.setValue("alog", alog);
            p.setValue("auid", auid);
            p.setValue("aunm", "ann");
            if (!apwd.isNull()) p.setValue("apwd", apwd);
        };
        mDialog::resetLog();
        App()->open();
        QVERIFY(!App()->isFatal());
    }

private slots:
    void initTestCase()
    {
        dbfix::wipeFolder(folder());
        App()->open();
        QVERIFY(!App()->isFatal());
    }

    void firstStartShowsLogin()
    {
        QCOMPARE(dbfix::texts(App()->path2User(), "select sql from sqlite_master"),
                 (QList<QStringList>{{QString(kCreateLogn).replace("create table", "CREATE TABLE")}}));
        QVERIFY(dbfix::texts(App()->path2User(), "select * from logn").isEmpty());
        reopen(false, 0, {});
        QCOMPARE(app()->loginsMade, 1);
        QVERIFY(App()->loginWindow() && App()->loginWindow()->isVisible());
        QCOMPARE(app()->journalsMade, 0);
        addAccount(1, "Ann", "", "Lee", md5("secret"), true, "0123456789");
    }

    void automaticLogin_data()
    {
        QTest::addColumn<int>("auid");
        QTest::addColumn<QByteArray>("apwd");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("matching digest") << 1 << md5("secret") << true;
        QTest::newRow("empty digest") << 1 << QByteArray() << false;
        QTest::newRow("wrong digest") << 1 << md5("Secret") << false;
        QTest::newRow("digest cut short") << 1 << md5("secret").left(15) << false;
        QTest::newRow("deleted account") << 9 << md5("secret") << false;
    }
    void automaticLogin()
    {
        QFETCH(int, auid);
        QFETCH(QByteArray, apwd);
        QFETCH(bool, accepted);
        reopen(true, auid, apwd);
        QVERIFY(mDialog::shownLog().isEmpty());
        QCOMPARE(app()->journalsMade, accepted ? 1 : 0);
        QCOMPARE(app()->loginsMade, accepted ? 0 : 1);
        if (!accepted) return;
        QVERIFY(App()->journalWindow()->isVisible());
        QCOMPARE(App()->journalWindow()->windowTitle(), "Ann Lee");
        QCOMPARE(App()->userID(), 1);
        QCOMPARE(App()->userName(), "ann");
        QCOMPARE(App()->userPwd(), md5(md5("secret")));
        QCOMPARE(App()->userPwd().size(), 16);
        QVERIFY(App()->userEncrypt()); // the account's choice, from the first moment
        QCOMPARE(App()->userPHN(), "0123456789");
    }

    // The keyring did not hand the digest over at the start: the login window
    // says why (no message box).
    void automaticLoginTellsWhyNot_data()
    {
        QTest::addColumn<QString>("keyring");
        QTest::addColumn<QString>("note");
        QTest::newRow("unlock cancelled")
            << "locked"
            << "No automatic login: the keyring stayed locked, so the password it keeps for ann was not read.";
        QTest::newRow("not running") << "down" << "No automatic login: the keyring isn't running or didn't answer.";
        QTest::newRow("holds none") << "empty" << "No automatic login: the keyring holds no password for ann.";
    }
    void automaticLoginTellsWhyNot()
    {
        QFETCH(QString, keyring);
        QFETCH(QString, note);
        mCredentialsMemory *store = testenv::credentials();
        if (keyring == QLatin1String("empty")) store->remove();
        else store->write(md5("secret"));
        store->setLocked(keyring == QLatin1String("locked"));
        store->setDown(keyring == QLatin1String("down"));
        reopen(true, 1, QByteArray());
        store->setLocked(false);
        store->setDown(false);
        QCOMPARE(app()->journalsMade, 0);
        QCOMPARE(app()->loginsMade, 1);
        QCOMPARE(App()->autoLoginNote(), note);
        QVERIFY(mDialog::shownLog().isEmpty());
    }

    // The keyring asks for its password at the start: the login window waits
    // for its answer, and logs in when the password comes while it waits.
    // Meanwhile its note names what it waits for: the keyring's prompt, or a keyring that has not answered.
    void automaticLoginWaitsForTheKeyring_data()
    {
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("logsIn");
        QTest::addColumn<QString>("note");
        const QString locked =
            "No automatic login: the keyring stayed locked, so the password it keeps for ann was not read.";
        QTest::newRow("answers") << false << "unlock" << true << QString();
        QTest::newRow("answers locked") << false << "cancel" << false << locked;
        QTest::newRow("no answer, logged in by hand meanwhile") << false << "log in" << false << QString();
        QTest::newRow("unlocked in its prompt") << true << "unlock" << true << QString();
        QTest::newRow("its prompt cancelled") << true << "cancel" << false << locked;
        QTest::newRow("prompt open, logged in by hand meanwhile") << true << "log in" << false << QString();
    }
    void automaticLoginWaitsForTheKeyring()
    {
        QFETCH(bool, prompt);
        QFETCH(QString, then);
        QFETCH(bool, logsIn);
        QFETCH(QString, note);
        mCredentialsMemory *store = testenv::credentials();
        store->write(md5("secret"));
        if (prompt) {
            store->setLocked(true);
            store->raisePrompt(true);
        } else {
            store->holdAnswers(true);
        }
        // The open waits a moment only, then shows the login window.
        QTimer::singleShot(0, [] { mCredentials::advanceClock(kvJL_core::kDigestWaitMs); });
        reopen(true, 1, QByteArray());
        store->holdAnswers(false);
        QCOMPARE(app()->journalsMade, 0);
        QCOMPARE(app()->loginsMade, 1);
        QCOMPARE(App()->autoLoginNote(),
                 prompt ? "Automatic login waits for the keyring: unlock it in its prompt, or log in here."
                        : "Automatic login waits for the keyring, which has not answered yet: wait for it, or log in "
                          "here.");
        if (then == QLatin1String("log in")) App()->startSession(1, "ann", md5("secret"));
        if (prompt) {
            store->answerPrompt(then != QLatin1String("cancel"));
        } else {
            store->setLocked(then == QLatin1String("cancel"));
            store->answerHeld();
        }
        QVERIFY(testenv::settle()); // the answer is told from the event loop
        store->setLocked(false);
        QTRY_COMPARE(app()->journalsMade, logsIn || then == QLatin1String("log in") ? 1 : 0);
        QCOMPARE(App()->autoLoginNote(), note);
        if (logsIn) QVERIFY(!App()->loginWindow());
        QVERIFY(mDialog::shownLog().isEmpty());
    }

    // An older preferences file still holds a digest: it moves into a keyring
    // that holds none, and one that differs from the keyring's is dropped
    // (the keyring's is kept whether it still logs in or not; where it does
    // not, the login window says so). The start waits for no keyring request
    // (the move is not made inside the read's answer, where the system's
    // keyring would take it only after that answer). A keyring locked at the
    // start is not read: the file's digest serves that run only, stays in the
    // file, and never replaces the keyring's once it is unlocked.
    void digestInAnOlderFileNeverReplacesTheKeyrings_data()
    {
        QTest::addColumn<QByteArray>("keyring"); // empty: none
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("logsIn");
        QTest::addColumn<QString>("note");
        const QString notThat = "No automatic login: the password kept for ann is not that account's password.";
        const QString unread =
            "No automatic login: the keyring stayed locked, so the password it keeps for ann was not read.";
        QTest::newRow("stale in the file") << md5("secret") << md5("earlier") << false << true << QString();
        QTest::newRow("the same in both") << md5("secret") << md5("secret") << false << true << QString();
        QTest::newRow("keyring holds none") << QByteArray() << md5("secret") << false << true << QString();
        QTest::newRow("stale in the keyring") << md5("earlier") << md5("secret") << false << false << notThat;
        QTest::newRow("stale in the file, keyring locked, then unlocked")
            << md5("secret") << md5("earlier") << true << false << unread;
        QTest::newRow("the file's works, keyring locked, then unlocked")
            << md5("secret") << md5("secret") << true << true << QString();
    }
    void digestInAnOlderFileNeverReplacesTheKeyrings()
    {
        QFETCH(QByteArray, keyring);
        QFETCH(QByteArray, file);
        QFETCH(bool, locked);
        QFETCH(bool, logsIn);
        QFETCH(QString, note);
        mCredentialsMemory *store = testenv::credentials();
        if (keyring.isEmpty()) store->remove();
        else store->write(keyring);
        store->setLocked(locked);
        // One entry: "apwd", a text of 16 bytes.
        QByteArray bytes = QByteArray(1, char(3)) + "1.1" + char(1) + "apwd" + char(8);
        bytes += QByteArray::fromHex("00000010") + file;
        testenv::writeFile(kvJL_core::prefsFilePath(), bytes);
        // A wait for the keyring would be shown: given up on at once, and counted.
        int waits = 0;
        const auto shown = mCredentials::setWaitShown([&waits](bool waiting) {
            if (!waiting) return;
            ++waits;
            mCredentials::advanceClock(mCredentials::kTimeoutMs);
        });
        reopen(true, 1, QByteArray()); // the digest as the open read it
        QCOMPARE(app()->journalsMade, logsIn ? 1 : 0);
        QCOMPARE(App()->autoLoginNote(), note);
        QVERIFY(mDialog::shownLog().isEmpty());
        store->setLocked(false); // unlocked while the program runs
        QByteArray stored;
        QVERIFY(store->read(stored));
        QCOMPARE(stored, keyring.isEmpty() ? file : keyring);
        App()->close();
        mCredentials::setWaitShown(shown);
        QCOMPARE(waits, 0);
        QVERIFY(store->read(stored));
        QCOMPARE(stored, keyring.isEmpty() ? file : keyring);
        // Only a digest the keyring was not read for stays in the file.
        QCOMPARE(testenv::readFile(kvJL_core::prefsFilePath()).contains(file), locked);
    }

    // The new digest of an automatic login is stored once: the close does not store it again.
    void passwordChangeStoresTheDigestOnce()
    {
        reopen(true, 1, md5("secret"));
        QCOMPARE(App()->userID(), 1);
        const int before = testenv::credentials()->changes();
        QCOMPARE(int(App()->changePassword(1, md5("secret"), md5("better"))), int(mAccount::Change::Done));
        QCOMPARE(testenv::credentials()->changes(), before + 1);
        App()->close();
        QCOMPARE(testenv::credentials()->changes(), before + 1);
        QByteArray stored;
        QVERIFY(testenv::credentials()->read(stored));
        QCOMPARE(stored, md5("better"));
        QCOMPARE(int(mAccount::changePassword(App()->accountFiles(), 1, md5("better"), md5("secret"))),
                 int(mAccount::Change::Done));
    }

    void fullNames_data()
    {
        QTest::addColumn<QString>("pnom");
        QTest::addColumn<QString>("mnom");
        QTest::addColumn<QString>("snom");
        QTest::addColumn<QString>("full");
        QTest::newRow("no middle name") << "Ann"
                                        << ""
                                        << "Lee"
                                        << "Ann Lee";
        QTest::newRow("middle name") << "Ann"
                                     << "B"
                                     << "Lee"
                                     << "Ann B Lee";
        QTest::newRow("family name only") << ""
                                          << ""
                                          << "Lee"
                                          << "Lee";
        QTest::newRow("number-like") << "007"
                                     << ""
                                     << "0123"
                                     << "007 0123";
    }
    void fullNames()
    {
        static int id = 100;
        QFETCH(QString, pnom);
        QFETCH(QString, mnom);
        QFETCH(QString, snom);
        addAccount(++id, pnom, mnom, snom, md5("x"));
        App()->startSession(id, "x", md5("x"));
        QTEST(App()->userFull(), "full");
        QVERIFY(!App()->userEncrypt());
        App()->startSession(99999, "x", md5("x")); // no such row
        QCOMPARE(App()->userFull(), QString());
        QCOMPARE(App()->userPHN(), QString());
    }

    void windowsOfSessions()
    {
        reopen(false, 0, {});
        QPointer<QWidget> login = App()->loginWindow();
        QVERIFY(login);
        App()->startLogin(false); // a login window is held: no second one
        QCOMPARE(app()->loginsMade, 1);

        App()->startSession(1, "ann", md5("secret"));
        QPointer<QWidget> first = App()->journalWindow();
        QVERIFY(!App()->loginWindow());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!login); // closed and released
        QVERIFY(first && first->isVisible());

        // The journal window closes itself and logs out.
        first->hide();
        App()->startLogin(true);
        QVERIFY(!App()->journalWindow());
        QVERIFY(App()->userPwd().isEmpty()); // the key is gone with the session
        QCOMPARE(app()->loginsMade, 2);

        App()->startSession(1, "ann", md5("secret"));
        QCOMPARE(app()->journalsMade, 2); // a new window for the new session
        QVERIFY(App()->journalWindow() != first);
    }

    // Ends the run of the application object: keep it last.
    void damagedUsersFileIsFatalAndKept()
    {
        const QString users = folder() + "/" + kUsersFile;
        const QByteArray junk = QByteArray(4096, '\x5a');
        testenv::writeFile(users, junk);
        app()->startLogin(false);
        delete App()->loginWindow();
        app()->loginsMade = 0;
        mDialog::resetLog();
        App()->open();
        QVERIFY(App()->isFatal());
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].title, "Database Error");
        QVERIFY(!mDialog::shownLog()[0].text.contains("[FATAL]")); // in words only
        QVERIFY(mDialog::shownLog()[0].text.contains(kUsersFile));
        QCOMPARE(testenv::readFile(users), junk);
        QCOMPARE(app()->loginsMade, 0);
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testenv::isolate(home.path());
    SessionApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    app.setCredentialStore(mCredentials::memory());
    mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
    TestSession tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_session.moc"
