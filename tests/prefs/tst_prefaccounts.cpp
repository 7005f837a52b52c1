// The preferences window's account controls and the report link's test:
// the automatic-login picker and its saved digest, the password change with
// the account's enciphered texts, the security question, Test Connection.
#include "../accounts/AccountFixture.h"

#include "MariaServer.h"
#include "Menus.h"
#include "PageDamage.h"
#include "Settle.h"
#include "TestMain.h"

#include "controls/rbc_chkbCore.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_listCore.h"
#include "dialogs/keyringWait.h"
#include "prefs/rbc_popmLogin.h"
#include "prefs/rbc_timrPwrd.h"
#include "prefs/wind_pref.h"
#include "print/wtQN_model.h"
#include "records/rbc_popmClass.h"
#include "records/rbc_popmRrcd.h"
#include "store/mAccount.h"
#include "store/mDataFolder.h"
#include "store/mEncryption.h"
#include "store/mPrefKeys.h"

#include <QFile>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>

using namespace accountfix;

namespace {
Dictionary &prefs() { return *App()->prefs(); }
const QString kAnn = QStringLiteral("secret123");
const QString kBob = QStringLiteral("hunter222");

// Save as a person clicks it (the refresh timer enables the button first).
void save(wind_pref &w)
{
    w.timr_updt()->stop();
    w.timr_updt_Action();
    w.btn_bar(0)->click();
}

// Shows the window and turns automatic login on, confirming ann's password.
void turnOnAutoLogin(wind_pref &w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    PromptAnswer a{kAnn, kAnn, true};
    answerNextPrompt(&a);
    w.chk_lprf()->click();
    QVERIFY(a.shown);
    QVERIFY(w.chk_lprf()->isChecked());
}

std::unique_ptr<wind_pref> openWindow()
{
    auto w = std::make_unique<wind_pref>();
    w->open();
    w->timr_updt_Action();
    return w;
}

// The session key of a password.
QByteArray keyOf(const QString &password) { return QCryptographicHash::hash(md5(password), QCryptographicHash::Md5); }

QString enciphered(const QString &password, const QString &text)
{
    QString stored;
    mCipher c(keyOf(password));
    if (!c.encrypt(text, stored)) return {};
    return stored;
}

QString deciphered(const QString &password, const QString &stored)
{
    QString text;
    mCipher c(keyOf(password));
    if (!c.decrypt(stored.toUtf8(), text)) return QStringLiteral("<fail>");
    return text;
}

QString cell(const QString &file, const QString &sql, const QVariantList &values = {})
{
    const QList<QStringList> r = dbfix::texts(file, sql, values);
    return r.isEmpty() ? QStringLiteral("<none>") : r.first().value(0);
}

QByteArray storedDigest(qint32 id)
{
    mDatabase db(App()->path2User());
    if (!db.connect()) return {};
    const QList<QVariantList> r = db.rows(QStringLiteral("select cast(pwd as blob) from logn where id=?"), {id});
    return r.isEmpty() ? QByteArray() : r.first().value(0).toByteArray();
}

QStringList shown()
{
    QStringList out;
    for (const mDialog::Shown &s : mDialog::shownLog()) out << s.title + QLatin1Char('|') + s.text;
    return out;
}

// Types the three password fields as a person does and runs the deferred test.
void typePasswords(wind_pref &w, const QString &oldText, const QString &newText, const QString &again)
{
    const QString texts[] = {oldText, newText, again};
    for (int i = 0; i < 3; ++i) w.fld_pass(i)->setText(texts[i]);
    testenv::fireTimer(w.timr_cpwd());
}
} // namespace

class tst_prefaccounts : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        static bool opened = false;
        if (!opened) {
            sessionfix::openFresh();
            opened = true;
            m_defaults = prefs();
        }
        prefs() = m_defaults;
        testenv::credentials()->setDown(false);
        testenv::credentials()->remove();
        // A file an earlier test damaged is sound again (put back): written as ever.
        for (const QString &file : {App()->path2Main(), App()->path2Note(), App()->path2User(), App()->path2Biod()})
            mDataFolder::clearDamaged(file);
        wipeRows();
        addAccount(1, QStringLiteral("ann"), kAnn, QStringLiteral("In what town was your first job?"),
                   QStringLiteral("blue"));
        addAccount(2, QStringLiteral("bob"), kBob);
        App()->startSession(1, QStringLiteral("ann"), md5(kAnn));
        mDialog::resetLog();
    }
    void cleanup()
    {
        testenv::credentials()->setAnswerDelay(0);
        testenv::credentials()->holdAnswers(false);
        testenv::credentials()->answerHeld();
        testenv::credentials()->setDown(false);
        testenv::credentials()->setLocked(false);
        testenv::credentials()->refuseWrites(mCredentials::Written::Done);
    }

    // ---- automatic login ----
    void pickerRows()
    {
        auto w = openWindow();
        rbc_popmLogin *p = w->pop_logn();
        QStringList names;
        for (int i = 0; i < p->count(); ++i) names << p->itemText(i) + QLatin1Char('=') + p->itemData(i).toString();
        names.sort();
        QCOMPARE(names, QStringList({"ann=1", "bob=2"}));
        QCOMPARE(p->getKey(), 1);
        QVERIFY(!p->isEnabled());
    }

    void pickerChoice_data()
    {
        QTest::addColumn<int>("auid"); // the stored automatic-login account
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("digest");
        QTest::newRow("right password") << 1 << kBob << true << 2 << true;
        QTest::newRow("wrong password") << 1 << QStringLiteral("hunter333") << true << 1 << false;
        QTest::newRow("another account's password") << 1 << kAnn << true << 1 << false;
        QTest::newRow("cancel") << 1 << kBob << false << 1 << false;
        // "auid" of an account that no longer exists: the row shown comes back.
        QTest::newRow("gone account, wrong password") << 9 << QStringLiteral("hunter333") << true << 1 << false;
        QTest::newRow("gone account, cancel") << 9 << kBob << false << 1 << false;
        QTest::newRow("gone account, right password") << 9 << kBob << true << 2 << true;
    }
    void pickerChoice()
    {
        QFETCH(int, auid);
        QFETCH(QString, typed);
        QFETCH(bool, confirm);
        QFETCH(int, key);
        QFETCH(bool, digest);
        prefs().setValue(mPrefKeys::alog, true);
        prefs().setValue(mPrefKeys::auid, auid);
        auto w = openWindow();
        QCOMPARE(w->pop_logn()->getKey(), 1);
        QVERIFY(w->pop_logn()->isEnabled());
        PromptAnswer a{typed, typed, confirm};
        answerNextPrompt(&a);
        w->pop_logn()->setCurrentIndex(w->pop_logn()->findData(2));
        QVERIFY(a.shown);
        QCOMPARE(a.label, QStringLiteral("Enter the password for bob"));
        QCOMPARE(w->pop_logn()->getKey(), key);
        QCOMPARE(w->pop_logn()->currentText(), key == 1 ? QStringLiteral("ann") : QStringLiteral("bob"));
        // A wrong password is told while the prompt stays open for another try.
        const bool refused = confirm && !digest;
        QCOMPARE(a.stayedOpen, refused);
        QCOMPARE(shown(),
                 refused
                     ? QStringList{"Confirm Change|That is not the password for bob.  Type it again, or press Cancel."}
                     : QStringList{});
        QCOMPARE(w->pop_logn()->password(), digest ? md5(kBob) : QByteArray());
        QCOMPARE(w->isChanged(), digest);
    }

    // The users file can't be read: a password typed in the prompt is told as
    // not checked (never as a wrong password), and a picker whose accounts
    // can't be read is told and saves nothing of the automatic login.
    void unreadAccountsAreTold()
    {
        const QString users = App()->path2User();
        const pagedamage::KeptFiles kept({users});
        prefs().setValue(mPrefKeys::alog, true);
        prefs().setValue(mPrefKeys::auid, 1);
        prefs().setValue(mPrefKeys::aunm, QStringLiteral("ann"));
        {
            auto w = openWindow();
            pagedamage::breakRoot(users, "logn");
            PromptAnswer a{kBob, kBob, true};
            answerNextPrompt(&a);
            w->pop_logn()->setCurrentIndex(w->pop_logn()->findData(2));
            QVERIFY(a.shown);
            QVERIFY(a.stayedOpen);
            QCOMPARE(shown(), QStringList{"Confirm Change|The password for bob could not be checked. The file "
                                          "bW7Kuser.dat is damaged."});
            QCOMPARE(w->pop_logn()->getKey(), 1);
        }
        mDialog::resetLog();
        auto w = openWindow();
        QCOMPARE(shown(), QStringList{"Database Error|The accounts could not be read. The file bW7Kuser.dat is "
                                      "damaged."});
        QVERIFY(w->pop_logn()->isUnread());
        QCOMPARE(w->pop_logn()->count(), 0);
        save(*w);
        QCOMPARE(prefs().integer(mPrefKeys::auid), 1);
        QCOMPARE(prefs().text(mPrefKeys::aunm), QStringLiteral("ann"));
    }

    // What Save leaves in "alog", "auid", "aunm", "apwd" and the keyring.
    void automaticLoginSaved_data()
    {
        QTest::addColumn<bool>("storedOn");  // automatic login on for ann, with her digest
        QTest::addColumn<QString>("action"); // what the person does
        QTest::addColumn<bool>("alog");
        QTest::addColumn<int>("auid");
        QTest::addColumn<QString>("aunm");
        QTest::addColumn<QString>("apwd"); // "ann", "bob" or "" (the digest of whose password)
        QTest::newRow("off: box on, ann confirmed") << false << "on ann" << true << 1 << "ann"
                                                    << "ann";
        // Off, the account stored with the box is not shown: a box left off keeps it.
        QTest::newRow("off: box on, cancelled") << false << "on cancel" << false << 0 << ""
                                                << "";
        QTest::newRow("off: box on, bob picked") << false << "on ann, pick bob" << true << 2 << "bob"
                                                 << "bob";
        QTest::newRow("on: other change only") << true << "other" << true << 1 << "ann"
                                               << "ann";
        QTest::newRow("on: box off") << true << "off" << false << 1 << "ann"
                                     << "";
        QTest::newRow("on: bob picked") << true << "pick bob" << true << 2 << "bob"
                                        << "bob";
        QTest::newRow("on: bob refused") << true << "pick bob wrong" << true << 1 << "ann"
                                         << "ann";
        QTest::newRow("on: off and on again") << true << "off, on ann" << true << 1 << "ann"
                                              << "ann";
        QTest::newRow("on: box off, bob confirmed before") << true << "pick bob, off" << false << 2 << "bob"
                                                           << "";
    }
    void automaticLoginSaved()
    {
        QFETCH(bool, storedOn);
        QFETCH(QString, action);
        QFETCH(bool, alog);
        QFETCH(int, auid);
        QFETCH(QString, aunm);
        QFETCH(QString, apwd);
        if (storedOn) {
            prefs().setValue(mPrefKeys::alog, true);
            prefs().setValue(mPrefKeys::auid, 1);
            prefs().setValue(mPrefKeys::aunm, QStringLiteral("ann"));
            prefs().setValue(mPrefKeys::apwd, md5(kAnn));
            testenv::credentials()->write(md5(kAnn));
        }
        auto w = openWindow();
        for (const QString &step : action.split(QStringLiteral(", "))) {
            if (step.startsWith(QLatin1String("on"))) {
                PromptAnswer a{kAnn, kAnn, step != QLatin1String("on cancel")};
                answerNextPrompt(&a);
                w->chk_lprf()->click();
                QVERIFY(a.shown);
            } else if (step == QLatin1String("off")) {
                w->chk_lprf()->click();
            } else if (step.startsWith(QLatin1String("pick bob"))) {
                PromptAnswer a{step.endsWith(QLatin1String("wrong")) ? kAnn : kBob, {}, true};
                a.second = a.first;
                answerNextPrompt(&a);
                w->pop_logn()->setCurrentIndex(w->pop_logn()->findData(2));
            }
        }
        w->chk_hide()->click(); // something else to save
        save(*w);
        QCOMPARE(prefs().boolean(mPrefKeys::alog), alog);
        QCOMPARE(prefs().integer(mPrefKeys::auid), auid);
        QCOMPARE(prefs().text(mPrefKeys::aunm), aunm);
        const QByteArray want = apwd.isEmpty() ? QByteArray() : md5(apwd == QLatin1String("ann") ? kAnn : kBob);
        QCOMPARE(prefs().value(mPrefKeys::apwd).toByteArray(), want);
        QByteArray inStore;
        QCOMPARE(testenv::credentials()->read(inStore), !want.isEmpty());
        QCOMPARE(inStore, want);
    }

    // Off, the picker shows the logged-in account, whatever account was saved
    // with the box before (another person's): switching it on asks for her own
    // password, and a Save that leaves the box alone leaves the old account.
    void pickerShowsTheLoggedInAccountWhenOff_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<int>("auid");
        QTest::addColumn<QString>("aunm");
        QTest::newRow("switched on") << true << 1 << "ann";
        QTest::newRow("left off") << false << 2 << "bob";
    }
    void pickerShowsTheLoggedInAccountWhenOff()
    {
        QFETCH(bool, switchOn);
        QFETCH(int, auid);
        QFETCH(QString, aunm);
        prefs().setValue(mPrefKeys::alog, false);
        prefs().setValue(mPrefKeys::auid, 2);
        prefs().setValue(mPrefKeys::aunm, QStringLiteral("bob"));
        auto w = openWindow();
        QCOMPARE(w->pop_logn()->getKey(), 1);
        QCOMPARE(w->pop_logn()->currentText(), QStringLiteral("ann"));
        QVERIFY(!w->pop_logn()->isEnabled());
        PromptAnswer a{kAnn, kAnn, true};
        if (switchOn) {
            answerNextPrompt(&a);
            w->chk_lprf()->click();
            QCOMPARE(a.label, QStringLiteral("Enter the password for ann"));
            QVERIFY(w->chk_lprf()->isChecked());
        } else {
            w->chk_hide()->click(); // something else to save
        }
        save(*w);
        QCOMPARE(prefs().boolean(mPrefKeys::alog), switchOn);
        QCOMPARE(prefs().integer(mPrefKeys::auid), auid);
        QCOMPARE(prefs().text(mPrefKeys::aunm), aunm);
        QCOMPARE(prefs().value(mPrefKeys::apwd).toByteArray(), switchOn ? md5(kAnn) : QByteArray());
    }

    // A keyring that takes its time (its unlock prompt open while the person
    // types) is waited for, and Save tells what it stored: a keyring that
    // answers only after the wait was given up keeps nothing.
    void aSlowKeyringIsWaitedFor_data()
    {
        QTest::addColumn<bool>("inTime");
        QTest::newRow("answers after 10 s") << true;
        QTest::newRow("answers after the wait was given up") << false;
    }
    void aSlowKeyringIsWaitedFor()
    {
        QFETCH(bool, inTime);
        mCredentialsMemory *store = testenv::credentials();
        auto w = openWindow();
        turnOnAutoLogin(*w);
        if (QTest::currentTestFailed()) return;
        store->setAnswerDelay(10000);
        if (!inTime) {
            store->holdAnswers(true);
            QTimer::singleShot(0, [] { mCredentials::advanceClock(mCredentials::kTimeoutMs); });
        }
        save(*w);
        store->setAnswerDelay(0);
        store->holdAnswers(false);
        store->answerHeld(); // a keyring that stores it only now
        QCOMPARE(mDialog::shownLog().size(), inTime ? 0 : 1);
        QCOMPARE(prefs().boolean(mPrefKeys::alog), inTime);
        QCOMPARE(store->has(), inTime);
        QByteArray inStore;
        if (inTime) {
            QVERIFY(store->read(inStore));
            QCOMPARE(inStore, md5(kAnn));
            return;
        }
        QVERIFY(mDialog::shownLog().first().text.startsWith(QStringLiteral("Automatic login is off")));
        QCOMPARE(prefs().value(mPrefKeys::apwd).toByteArray(), QByteArray());
    }

    // A keyring that answers but does not take the change: automatic login
    // does not look on as if it worked, and the person is told why.
    void keyringRefusesTheChange_data()
    {
        using W = mCredentials::Written;
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("how"); // Save (closes the window), menu (File "Save Preferences"),
                                          // change (the password), off (the box, then the menu; "off, Save":
                                          // then Save)
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("why");
        QTest::newRow("refused, Save") << int(W::Refused) << "Save" << "Automatic login is off:"
                                       << "refused";
        QTest::newRow("locked, Save Preferences") << int(W::Locked) << "menu" << "Automatic login is off:"
                                                  << "stayed locked";
        QTest::newRow("no answer, Save") << int(W::NoStore) << "Save" << "Automatic login is off:"
                                         << "didn't answer";
        QTest::newRow("locked, password changed") << int(W::Locked) << "change" << "automatic login is now off"
                                                  << "stayed locked";
        // Turned off, the keyring keeping the digest: automatic login stays on in the preferences, as the
        // keyring holds it, and the window stays as the person left it.
        QTest::newRow("locked, box off") << int(W::Locked) << "off" << "Automatic login is still on"
                                         << "stayed locked";
        // A locked keyring asks no unlock for a removal: it is told as locked, not as an unlock refused.
        QTest::newRow("keyring locked, box off") << -1 << "off" << "Automatic login is still on"
                                                 << "The keyring is locked: a removal does not ask to unlock it.";
        QTest::newRow("never answers, box off, Save")
            << -2 << "off, Save" << "Automatic login is still on" << "gave no answer within 2 minutes";
    }
    void keyringRefusesTheChange()
    {
        QFETCH(int, refusal);
        QFETCH(QString, how);
        QFETCH(QString, said);
        QFETCH(QString, why);
        auto w = openWindow();
        turnOnAutoLogin(*w);
        if (QTest::currentTestFailed()) return;
        if (how == QLatin1String("change") || how.startsWith(QLatin1String("off"))) {
            // Stored while the keyring takes it.
            QVERIFY(testmenu::choose(w.get(), QStringLiteral("mi_file"), 0));
            QVERIFY(testenv::credentials()->has());
        }
        if (refusal == -2) {
            testenv::credentials()->holdAnswers(true);
            QTimer::singleShot(0, [] { mCredentials::advanceClock(mCredentials::kTimeoutMs); });
        } else if (refusal < 0) {
            testenv::credentials()->setLocked(true);
        } else {
            testenv::credentials()->refuseWrites(mCredentials::Written(refusal));
        }
        mDialog::resetLog();
        const bool off = how.startsWith(QLatin1String("off"));
        if (off) w->chk_lprf()->click();
        if (how.endsWith(QLatin1String("Save"))) {
            save(*w);
        } else if (how == QLatin1String("change")) {
            typePasswords(*w, kAnn, QStringLiteral("better-pass"), QStringLiteral("better-pass"));
            w->btn_cpwd()->click();
            QCOMPARE(storedDigest(1), md5(QStringLiteral("better-pass")));
        } else {
            QVERIFY(testmenu::choose(w.get(), QStringLiteral("mi_file"), 0));
        }
        testenv::credentials()->refuseWrites(mCredentials::Written::Done);
        testenv::credentials()->setLocked(false);
        testenv::credentials()->holdAnswers(false);
        testenv::credentials()->answerHeld(); // a removal answered too late is undone
        int told = 0;
        for (const mDialog::Shown &s : mDialog::shownLog()) {
            if (s.title != QLatin1String("Automatic Login")) continue;
            ++told;
            QVERIFY2(s.text.contains(said), qPrintable(s.text));
            QVERIFY2(s.info.contains(why), qPrintable(s.info));
        }
        QCOMPARE(told, 1);
        QVERIFY(!w->chk_lprf()->isChecked());
        QVERIFY(!w->pop_logn()->isEnabled());
        if (off) {
            // On where the keyring holds it; the window open and changed, with the box off.
            QVERIFY(prefs().boolean(mPrefKeys::alog));
            QCOMPARE(prefs().value(mPrefKeys::apwd).toByteArray(), md5(kAnn));
            QVERIFY(testenv::credentials()->has());
            QVERIFY(w->isVisible());
            QVERIFY(w->isChanged());
            // Saved again once the keyring answers: off in both.
            mDialog::resetLog();
            save(*w);
            QVERIFY(mDialog::shownLog().isEmpty());
            QVERIFY(!w->isVisible());
            QVERIFY(!prefs().boolean(mPrefKeys::alog));
            QVERIFY(!testenv::credentials()->has());
            return;
        }
        // Off everywhere: in the preferences the next start reads, and in the window.
        QVERIFY(!prefs().boolean(mPrefKeys::alog));
        QCOMPARE(prefs().value(mPrefKeys::apwd).toByteArray(), QByteArray());
        QCOMPARE(w->isVisible(), how != QLatin1String("Save"));
    }

    // A keyring that gave no answer at the start (the digest unread) and gives
    // none when automatic login is turned off: told, the window stays open
    // with the box off, and the preferences keep it on as the keyring may.
    void turnedOffWhileTheKeyringNeverAnswers()
    {
        mCredentialsMemory *store = testenv::credentials();
        QCOMPARE(store->write(md5(kAnn)), mCredentials::Written::Done); // kept by an earlier run
        store->setDown(true);
        App()->open(); // reads no digest
        QVERIFY(!App()->isFatal());
        store->setDown(false);
        prefs().setValue(mPrefKeys::alog, true);
        prefs().setValue(mPrefKeys::auid, 1);
        prefs().setValue(mPrefKeys::aunm, QStringLiteral("ann"));
        App()->startSession(1, QStringLiteral("ann"), md5(kAnn));
        mDialog::resetLog();
        auto w = openWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(w->chk_lprf()->isChecked());
        w->chk_lprf()->click();
        store->holdAnswers(true);
        QTimer::singleShot(0, [] { mCredentials::advanceClock(mCredentials::kTimeoutMs); });
        save(*w);
        QCOMPARE(shown(), QStringList{QStringLiteral("Automatic Login|Automatic login is still on: the keyring did "
                                                     "not remove the password it keeps for it.  Your preferences "
                                                     "were not saved.")});
        QVERIFY(w->isVisible());
        QVERIFY(w->isChanged());
        QVERIFY(!w->chk_lprf()->isChecked());
        QVERIFY(prefs().boolean(mPrefKeys::alog));
        store->holdAnswers(false);
        store->answerHeld();
        QVERIFY(store->has());
    }

    // While the keyring is waited for (its unlock prompt open) the program
    // takes no click or key, its note can't be closed (close box, Escape), and
    // no second keyring request starts; then the answer comes through.
    void theKeyringWaitHoldsTheProgram()
    {
        mCredentialsMemory *store = testenv::credentials();
        auto w = openWindow();
        turnOnAutoLogin(*w);
        if (QTest::currentTestFailed()) return;
        w->list_prefs()->setListIndex(4); // Accounts
        QVERIFY(w->fld_pass(0)->isEnabled());
        const int changes = store->changes();
        bool ran = false;
        // Once the keyring is waited for (within 5 s).
        QTimer poll;
        int polls = 0;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            if (++polls > 500) poll.stop();
            if (!keyringWait::delay() || !keyringWait::delay()->isActive()) return;
            poll.stop();
            ran = true;
            // The note shows, and nothing closes it.
            QVERIFY(testenv::fireTimer(keyringWait::delay()));
            QWidget *note = keyringWait::note();
            QVERIFY(note && note->isVisible());
            QVERIFY(!note->close());
            QCloseEvent fromWindowManager;
            QSpontaneKeyEvent::setSpontaneous(&fromWindowManager);
            QCoreApplication::sendEvent(note->windowHandle(), &fromWindowManager);
            QTest::keyClick(note, Qt::Key_Escape);
            QCOMPARE(keyringWait::note(), note);
            QVERIFY(note->isVisible());
            // Clicks and keys stay out of the windows; the window manager's close box too.
            QTest::mouseClick(w->chk_lprf(), Qt::LeftButton);
            QTest::keyClicks(w->fld_pass(0), "x");
            QCloseEvent closeBox;
            QSpontaneKeyEvent::setSpontaneous(&closeBox);
            QCoreApplication::sendEvent(w->windowHandle(), &closeBox);
            QVERIFY(w->isVisible());
            // A second request is refused without reaching the keyring.
            QCOMPARE(store->writeItem(mCredentials::kReportUser, "x"), mCredentials::Written::Busy);
        });
        poll.start();
        store->setAnswerDelay(10000);
        QVERIFY(testmenu::choose(w.get(), QStringLiteral("mi_file"), 0)); // Save Preferences
        store->setAnswerDelay(0);
        QVERIFY(ran);
        QVERIFY(w->chk_lprf()->isChecked());
        QCOMPARE(w->fld_pass(0)->text(), QString());
        QVERIFY(w->isVisible());
        QVERIFY(!store->has(mCredentials::kReportUser));
        QCOMPARE(store->changes(), changes + 1); // the digest alone
        QVERIFY(mDialog::shownLog().isEmpty());
        QVERIFY(prefs().boolean(mPrefKeys::alog));
        QByteArray inStore;
        QVERIFY(store->read(inStore));
        QCOMPARE(inStore, md5(kAnn));
        // The wait over, the note goes and clicks count again.
        QVERIFY(!keyringWait::note());
        QTest::mouseClick(w->chk_lprf(), Qt::LeftButton);
        QVERIFY(!w->chk_lprf()->isChecked());
    }

    void noKeyringKeepsTheBoxOff()
    {
        testenv::credentials()->setDown(true);
        auto w = openWindow();
        PromptAnswer a{kAnn, kAnn, true};
        answerNextPrompt(&a);
        w->chk_lprf()->click();
        QCoreApplication::processEvents();
        QVERIFY(!a.shown);
        QVERIFY(!w->chk_lprf()->isChecked());
        QVERIFY(!w->pop_logn()->isEnabled());
        QVERIFY(!w->isChanged());
        QCOMPARE(mDialog::shownLog().size(), 1);
        QVERIFY(mDialog::shownLog().first().text.contains(QStringLiteral("keyring")));
    }

    // ---- password change ----
    void passwordRules_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("right") << kAnn << "new-pass1"
                               << "new-pass1" << true;
        QTest::newRow("empty old") << ""
                                   << "new-pass1"
                                   << "new-pass1" << false;
        QTest::newRow("wrong old") << "secret124"
                                   << "new-pass1"
                                   << "new-pass1" << false;
        QTest::newRow("7 characters") << kAnn << "abcdefg"
                                      << "abcdefg" << false;
        QTest::newRow("7 characters of 14 bytes") << kAnn << "äöüßéèà"
                                                  << "äöüßéèà" << false;
        QTest::newRow("8 characters") << kAnn << "äöüßéèàa"
                                      << "äöüßéèàa" << true;
        QTest::newRow("new equals old") << kAnn << kAnn << kAnn << false;
        QTest::newRow("new differs in case") << kAnn << "SECRET123"
                                             << "SECRET123" << true;
        QTest::newRow("mismatched") << kAnn << "new-pass1"
                                    << "new-pass2" << false;
        QTest::newRow("again differs in case") << kAnn << "new-pass1"
                                               << "NEW-PASS1" << false;
    }
    void passwordRules()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, again);
        QFETCH(bool, enabled);
        auto w = openWindow();
        typePasswords(*w, kAnn, QStringLiteral("valid-one"), QStringLiteral("valid-one"));
        QVERIFY(w->btn_cpwd()->isEnabled());
        typePasswords(*w, oldText, newText, again);
        QCOMPARE(w->btn_cpwd()->isEnabled(), enabled);
        QCOMPARE(w->timr_cpwd()->verified(), enabled);
    }

    // A change of an enciphering account: every entry and note is re-enciphered
    // with the digest, or (notes file unusable, password changed meanwhile)
    // nothing changes and the person is told.
    void passwordChange_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<bool>("done");
        QTest::newRow("done") << "" << true;
        QTest::newRow("notes file damaged") << "notes" << false;
        QTest::newRow("changed meanwhile") << "meanwhile" << false;
    }
    void passwordChange()
    {
        QFETCH(QString, trouble);
        QFETCH(bool, done);
        const QString newPass = QStringLiteral("better-pass");
        run(App()->path2User(), "update logn set hide=1 where id=1");
        run(App()->path2Main(), "insert into main (id, ownr, desc, hide) values (10, 1, ?, 1)",
            {enciphered(kAnn, QStringLiteral("entry one"))});
        run(App()->path2Main(), "insert into main (id, ownr, desc, hide) values (11, 1, ?, 1)",
            {enciphered(kAnn, QStringLiteral("entry two"))});
        run(App()->path2Main(), "insert into main (id, ownr, desc, hide) values (20, 2, ?, 1)",
            {enciphered(kBob, QStringLiteral("bob's"))});
        run(App()->path2Note(), "insert into kvJL (id, ownr, main, desc, hide) values (10, 1, 10, ?, 1)",
            {enciphered(kAnn, QStringLiteral("a note"))});
        App()->startSession(1, QStringLiteral("ann"), md5(kAnn));

        auto w = openWindow();
        typePasswords(*w, kAnn, newPass, newPass);
        QVERIFY(w->btn_cpwd()->isEnabled());

        QByteArray notesBytes;
        if (trouble == QLatin1String("notes")) {
            QFile f(App()->path2Note());
            QVERIFY(f.open(QIODevice::ReadWrite));
            notesBytes = f.readAll();
            f.resize(0);
            f.write(QByteArray(4096, 'x'));
        } else if (trouble == QLatin1String("meanwhile")) {
            run(App()->path2User(), "update logn set pwd=? where id=1", {md5(QStringLiteral("elsewhere1"))});
        }
        w->btn_cpwd()->click();
        if (!notesBytes.isEmpty()) {
            QFile f(App()->path2Note());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(notesBytes);
        }

        const QString key = done ? newPass : kAnn;
        QCOMPARE(mDialog::beepCount(), done ? 1 : 0);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text == QStringLiteral("Your password has been changed."), done);
        if (trouble != QLatin1String("meanwhile")) QCOMPARE(storedDigest(1), md5(key));
        QCOMPARE(deciphered(key, cell(App()->path2Main(), "select desc from main where id=10")),
                 QStringLiteral("entry one"));
        QCOMPARE(deciphered(key, cell(App()->path2Main(), "select desc from main where id=11")),
                 QStringLiteral("entry two"));
        QCOMPARE(deciphered(key, cell(App()->path2Note(), "select desc from kvJL where id=10")),
                 QStringLiteral("a note"));
        QCOMPARE(deciphered(kBob, cell(App()->path2Main(), "select desc from main where id=20")),
                 QStringLiteral("bob's"));
        // Done: the fields are emptied, Change is disabled. Refused: every field
        // keeps what was typed, checked again (Change only while the old
        // password is still the account's). The old-password field has the focus.
        const QString typed[] = {kAnn, newPass, newPass};
        for (int i = 0; i < 3; ++i) QCOMPARE(w->fld_pass(i)->text(), done ? QString() : typed[i]);
        QVERIFY(!w->btn_cpwd()->isEnabled());
        if (!done) testenv::fireTimer(w->timr_cpwd());
        QCOMPARE(w->btn_cpwd()->isEnabled(), trouble == QLatin1String("notes"));
        QCOMPARE(w->timr_cpwd()->verified(), trouble == QLatin1String("notes"));
        // A second click: nothing while Change is disabled; with the notes file
        // back, the fields kept as typed change the password.
        w->btn_cpwd()->click();
        const bool again = trouble == QLatin1String("notes");
        QCOMPARE(mDialog::beepCount(), done || again ? 1 : 0);
        if (again) QCOMPARE(storedDigest(1), md5(newPass));
    }

    // A password change or enciphering turned on that meets a damaged page of
    // the notes file (an account that does not encipher) tells that file as
    // damaged, marks it, and changes nothing.
    void damagedNotesPageChangesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("told");
        QTest::newRow("password change")
            << "password"
            << "Change Password|Your password was not changed. The file bW7Knote.dat is damaged.  Nothing was changed.";
        QTest::newRow("enciphering on") << "encipher"
                                        << "Database Error|Your entries and notes were not enciphered. The file "
                                           "bW7Knote.dat is damaged.  Nothing was changed.";
    }
    void damagedNotesPageChangesNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, told);
        run(App()->path2Main(), "insert into main (id, ownr, desc, hide) values (10, 1, 'entry one', 0)");
        // Damaged amid bob's notes; mended afterwards (a sound copy put back), for the tests after this one.
        QByteArray sound;
        const auto mend = qScopeGuard([&] {
            if (!sound.isEmpty()) testenv::writeFile(App()->path2Note(), sound);
            mDataFolder::clearDamaged(App()->path2Note());
        });
        dbfix::damageNotes(App()->path2Note(), 2, sound);
        if (QTest::currentTestFailed()) return;
        const QStringList files{App()->path2Main(), App()->path2Note(), App()->path2User()};
        QList<QByteArray> before;
        for (const QString &f : files) before << testenv::readFile(f);

        auto w = openWindow();
        if (operation == QLatin1String("password")) {
            typePasswords(*w, kAnn, QStringLiteral("better-pass"), QStringLiteral("better-pass"));
            QVERIFY(w->btn_cpwd()->isEnabled());
            w->btn_cpwd()->click();
        } else {
            w->chk_hide()->click();
            save(*w);
        }
        QCOMPARE(shown().join("\n"), told);
        QCOMPARE(mDialog::beepCount(), 0);
        QVERIFY(mDataFolder::isMarkedDamaged(App()->path2Note()));
        for (int i = 0; i < files.size(); ++i) QVERIFY2(testenv::readFile(files[i]) == before[i], qPrintable(files[i]));
        QVERIFY(!App()->userEncrypt());
    }

    // Damage the engine's page check finds while a plain read passes over it,
    // made while the window is open (in every other row with the file's time
    // put back): a password change and enciphering on or off check every page
    // of the files they write first, change nothing, tell the damaged file in
    // their own words and mark it.
    void rewritesMeetDamageMadeWhileOpen_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("hides"); // the account enciphers
        QTest::addColumn<QString>("damaged");  // journal, notes or users
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("keepTime");
        QTest::addColumn<QString>("told");
        const QString password = QStringLiteral("Change Password|Your password was not changed. The file %1 is "
                                                "damaged.  Nothing was changed.");
        const QString encipher = QStringLiteral("Database Error|Your entries and notes were not %1. The file %2 is "
                                                "damaged.  Nothing was changed.");
        const QHash<QString, QString> names{{"journal", mSchema::kJournalFile},
                                            {"notes", mSchema::kNotesFile},
                                            {"users", mSchema::kUsersFile}};
        int row = 0;
        for (const auto &[operation, hides] : {std::pair{"password", true}, std::pair{"password", false},
                                                    std::pair{"encipher on", false}, std::pair{"encipher off", true}})
            for (const char *damaged : {"journal", "notes", "users"}) {
                const pagedamage::Kind kind = pagedamage::all()[row % 4];
                const bool keepTime = row++ % 2 == 1;
                const QString name = names.value(damaged);
                const QString told = QLatin1String(operation) == QLatin1String("password")
                                         ? password.arg(name)
                                         : encipher.arg(QLatin1String(operation) == QLatin1String("encipher on")
                                                            ? QStringLiteral("enciphered")
                                                            : QStringLiteral("deciphered"),
                                                        name);
                QTest::addRow("%s, %s account, %s file, %s", operation, hides ? "enciphering" : "plain", damaged,
                              pagedamage::name(kind))
                    << QString::fromLatin1(operation) << hides << QString::fromLatin1(damaged) << int(kind)
                    << keepTime << told;
            }
    }
    // The journal cut to nothing while the window is open: the password change tells that damage, alone, and
    // changes nothing.
    void passwordChangeOverAJournalCutToNothing()
    {
        const QStringList files{App()->path2Main(), App()->path2Note(), App()->path2User(), App()->path2Biod()};
        const pagedamage::KeptFiles kept(files);
        auto w = openWindow();
        typePasswords(*w, kAnn, QStringLiteral("better-pass"), QStringLiteral("better-pass"));
        QVERIFY(w->btn_cpwd()->isEnabled());
        QVERIFY(QFile(App()->path2Main()).resize(0));
        QList<QByteArray> before;
        for (const QString &f : files) before << testenv::readFile(f);
        mDialog::resetLog();
        w->btn_cpwd()->click();
        QCOMPARE(shown(), QStringList{QStringLiteral("Change Password|Your password was not changed. The file "
                                                     "bW7KkvJL.dat is damaged.  Nothing was changed.")});
        QVERIFY(mDataFolder::isMarkedDamaged(App()->path2Main()));
        for (int i = 0; i < files.size(); ++i) QVERIFY2(testenv::readFile(files[i]) == before[i], qPrintable(files[i]));
        QCOMPARE(App()->userPwd(), keyOf(kAnn));
    }

    void rewritesMeetDamageMadeWhileOpen()
    {
        QFETCH(QString, operation);
        QFETCH(bool, hides);
        QFETCH(QString, damaged);
        QFETCH(int, kind);
        QFETCH(bool, keepTime);
        QFETCH(QString, told);
        const QStringList files{App()->path2Main(), App()->path2Note(), App()->path2User(), App()->path2Biod()};
        // Every file as it was, put back afterwards for the tests after this one.
        const pagedamage::KeptFiles kept(files);
        run(App()->path2User(), "update logn set hide=? where id=1", {hides ? 1 : 0});
        for (const int id : {10, 11})
            run(App()->path2Main(), "insert into main (id, ownr, desc, hide) values (?, 1, ?, ?)",
                {id, hides ? enciphered(kAnn, QStringLiteral("an entry")) : QStringLiteral("an entry"),
                 hides ? 1 : 0});
        run(App()->path2Note(), "insert into kvJL (id, ownr, main, desc, hide) values (10, 1, 10, ?, ?)",
            {hides ? enciphered(kAnn, QStringLiteral("a note")) : QStringLiteral("a note"), hides ? 1 : 0});
        const auto [file, table] =
            pagedamage::target({App()->path2Main(), App()->path2Note(), App()->path2Biod(), App()->path2User()}, damaged);
        pagedamage::prepare(file, table);
        App()->startSession(1, QStringLiteral("ann"), md5(kAnn));
        QCOMPARE(App()->userEncrypt(), hides);

        auto w = openWindow();
        if (operation == QLatin1String("password")) {
            typePasswords(*w, kAnn, QStringLiteral("better-pass"), QStringLiteral("better-pass"));
            QVERIFY(w->btn_cpwd()->isEnabled());
        }
        // The damage comes while the window is open.
        pagedamage::make(file, table, pagedamage::Kind(kind), keepTime);
        QList<QByteArray> before;
        for (const QString &f : files) before << testenv::readFile(f);
        mDialog::resetLog();
        if (operation == QLatin1String("password")) {
            w->btn_cpwd()->click();
        } else {
            w->chk_hide()->click();
            QCOMPARE(w->chk_hide()->isChecked(), operation == QLatin1String("encipher on"));
            save(*w);
        }
        QCOMPARE(shown().join("\n"), told);
        QCOMPARE(mDialog::beepCount(), 0);
        for (const QString &f : files) QVERIFY2(mDataFolder::isMarkedDamaged(f) == (f == file), qPrintable(f));
        for (int i = 0; i < files.size(); ++i) QVERIFY2(testenv::readFile(files[i]) == before[i], qPrintable(files[i]));
        QCOMPARE(App()->userEncrypt(), hides);
        QCOMPARE(App()->userPwd(), keyOf(kAnn));
    }

    // The old password can't be tested (the users file can't be read since the
    // window opened): the person is told why, once, and Change stays disabled.
    void uncheckedOldPasswordIsTold()
    {
        const QString users = App()->path2User();
        const pagedamage::KeptFiles kept({users});
        auto w = openWindow();
        pagedamage::breakRoot(users, "logn");
        typePasswords(*w, kAnn, QStringLiteral("better-pass"), QStringLiteral("better-pass"));
        QVERIFY(!w->btn_cpwd()->isEnabled());
        const QString told = QStringLiteral("Change Password|Your password cannot be changed: the old password could "
                                            "not be checked. The file bW7Kuser.dat is damaged.");
        QCOMPARE(shown(), QStringList{told});
        QVERIFY(mDataFolder::isMarkedDamaged(users));
        // Typed again: not told again while the cause lasts.
        typePasswords(*w, kAnn, QStringLiteral("better-pass2"), QStringLiteral("better-pass2"));
        QCOMPARE(shown(), QStringList{told});
        QVERIFY(!w->btn_cpwd()->isEnabled());
    }

    // The categories can't be read when the window opens: told, naming the
    // file, and the default-category pop-up shows no shorter list as if whole:
    // it says so, and a save keeps the stored default.
    void unreadCategoriesAreTold()
    {
        const QString journal = App()->path2Main();
        const pagedamage::KeptFiles kept({journal});
        prefs().setValue(mPrefKeys::ckey, 5);
        pagedamage::breakRoot(journal, "clas");
        auto w = openWindow();
        QCOMPARE(shown(), QStringList{QStringLiteral("Database Error|The categories could not be read. "
                                                     "The file bW7KkvJL.dat is damaged.")});
        QVERIFY(mDataFolder::isMarkedDamaged(journal));
        QCOMPARE(w->pop_clas()->count(), 1);
        QCOMPARE(w->pop_clas()->itemText(0), rbc_popmClass::kUnread);
        QCOMPARE(w->pop_clas()->getKey(), 5);
        save(*w);
        QCOMPARE(prefs().integer(mPrefKeys::ckey), 5);
    }

    // An account without a password gets one: the empty old password is
    // tested like any other, and the new one logs in.
    void passwordFromEmpty()
    {
        addAccount(3, QStringLiteral("cy"), QString());
        App()->startSession(3, QStringLiteral("cy"), md5(QString()));
        auto w = openWindow();
        typePasswords(*w, QString(), QStringLiteral("first-pass"), QStringLiteral("first-pass"));
        QVERIFY(w->btn_cpwd()->isEnabled());
        w->btn_cpwd()->click();
        QCOMPARE(storedDigest(3), md5(QStringLiteral("first-pass")));
        QCOMPARE(mAccount::login(App()->path2User(), QStringLiteral("cy"), md5(QStringLiteral("first-pass"))), 3);
        QCOMPARE(mAccount::login(App()->path2User(), QStringLiteral("cy"), md5(QString())), 0);
    }

    // The automatic-login account changes its password: the stored digest
    // (preferences and keyring) follows at once, so the next start logs in.
    void automaticLoginFollowsPassword_data()
    {
        QTest::addColumn<int>("auid");
        QTest::addColumn<bool>("confirmedHere"); // the person confirmed ann in the picker first
        QTest::addColumn<bool>("saveAfter");     // and saved the window after the change
        QTest::addColumn<QString>("apwd");       // whose digest is kept: "new", "bob"
        QTest::newRow("ann logs in automatically") << 1 << false << false << "new";
        QTest::newRow("then Save") << 1 << false << true << "new";
        QTest::newRow("confirmed here, then Save") << 1 << true << true << "new";
        QTest::newRow("bob logs in automatically") << 2 << false << true << "bob";
    }
    void automaticLoginFollowsPassword()
    {
        QFETCH(int, auid);
        QFETCH(bool, confirmedHere);
        QFETCH(bool, saveAfter);
        QFETCH(QString, apwd);
        const QString newPass = QStringLiteral("better-pass");
        const QByteArray stored = md5(auid == 1 ? kAnn : kBob);
        prefs().setValue(mPrefKeys::alog, true);
        prefs().setValue(mPrefKeys::auid, auid);
        prefs().setValue(mPrefKeys::aunm, auid == 1 ? QStringLiteral("ann") : QStringLiteral("bob"));
        prefs().setValue(mPrefKeys::apwd, stored);
        testenv::credentials()->write(stored);
        auto w = openWindow();
        if (confirmedHere) {
            PromptAnswer a{kAnn, kAnn, true};
            answerNextPrompt(&a);
            w->chk_lprf()->click(); // off
            w->chk_lprf()->click(); // on again, ann confirmed
            QVERIFY(a.shown);
        }
        typePasswords(*w, kAnn, newPass, newPass);
        w->btn_cpwd()->click();
        QCOMPARE(storedDigest(1), md5(newPass));
        if (saveAfter) {
            w->chk_hide()->click(); // something to save
            save(*w);
        }
        const QByteArray want = apwd == QLatin1String("new") ? md5(newPass) : md5(kBob);
        QCOMPARE(prefs().value(mPrefKeys::apwd).toByteArray(), want);
        QByteArray inStore;
        QVERIFY(testenv::credentials()->read(inStore));
        QCOMPARE(inStore, want);
        // What the next start checks.
        QCOMPARE(mAccount::verify(App()->path2User(), auid, inStore), mAccount::Verdict::Match);
    }

    // ---- security question ----
    void securityQuestion_data()
    {
        QTest::addColumn<int>("question"); // row chosen by the person; -1: none
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("saved"); // the window closed
        QTest::addColumn<QString>("sask");
        QTest::addColumn<QString>("sans"); // answer whose digest is stored
        const QString stored = QStringLiteral("In what town was your first job?");
        QTest::newRow("untouched") << -1 << "" << true << stored << "blue";
        QTest::newRow("new question without answer") << 2 << "" << false << stored << "blue";
        QTest::newRow("new question, blank answer") << 2 << "   " << false << stored << "blue";
        QTest::newRow("new question and answer") << 2 << "  green tea  " << true << ""
                                                 << "green tea";
        QTest::newRow("new answer only") << -1 << "red" << true << stored << "red";
        QTest::newRow("blank answer only") << -1 << "   " << true << stored << "blue";
    }
    void securityQuestion()
    {
        QFETCH(int, question);
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QFETCH(QString, sask);
        QFETCH(QString, sans);
        // A stored question outside the list must survive a Save that doesn't touch it.
        const bool outside = question < 0 && answer.isEmpty();
        if (outside) run(App()->path2User(), "update logn set sask=? where id=1", {mDatabase::text("My own question")});
        auto w = openWindow();
        w->show();
        if (question >= 0) w->pop_sqry()->setCurrentIndex(question);
        if (!answer.isEmpty()) w->fld_sqry()->insert(answer);
        w->chk_hide()->click(); // something else to save
        save(*w);
        QCOMPARE(w->isVisible(), !saved);
        QCOMPARE(mDialog::shownLog().size(), saved ? 0 : 1);
        if (sask.isEmpty()) sask = w->pop_sqry()->itemText(question);
        if (outside) sask = QStringLiteral("My own question");
        QCOMPARE(cell(App()->path2User(), "select sask from logn where id=1"), sask);
        mDatabase db(App()->path2User());
        QVERIFY(db.connect());
        QCOMPARE(db.rows("select cast(sans as blob) from logn where id=1").value(0).value(0).toByteArray(), md5(sans));
        QCOMPARE(App()->userEncrypt(), saved);
    }

    // ---- Test Connection ----
    void connectionTest_data()
    {
        QTest::addColumn<QString>("saved"); // port saved: "server" or "down"
        QTest::addColumn<QString>("typed"); // port typed, not saved: "server" or "down"
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("cause"); // empty: the test beeps; %PORT% the typed port
        QTest::newRow("typed server answers, saved one down") << "down"
                                                              << "server"
                                                              << "pw-for-test"
                                                              << "";
        QTest::newRow("typed server down, saved one answers")
            << "server"
            << "down"
            << "pw-for-test"
            << "Nothing answered at 127.0.0.1, port %PORT%: the server may be offline, or the host or port may be "
               "wrong.";
        QTest::newRow("wrong password")
            << "server"
            << "server"
            << "wrong"
            << "The server at 127.0.0.1, port %PORT% refused the report account \"kvJL\" or its password.";
        QTest::newRow("no keyring") << "server"
                                    << "server"
                                    << "keyring down"
                                    << "The desktop's keyring isn't running or didn't answer, so Halvorn could not "
                                       "read the report password and did not connect.";
        // Its unlock prompt cancelled: told as such, never as a password not stored.
        QTest::newRow("keyring stayed locked")
            << "server"
            << "server"
            << "keyring locked"
            << "The desktop's keyring stayed locked (its unlock was cancelled or refused), so Halvorn could not read "
               "the report password and did not connect.  Unlock the keyring and try again.";
    }
    void connectionTest()
    {
        QFETCH(QString, saved);
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, cause);
        if (!MariaServer::available()) QSKIP("MariaDB server or client not installed");
        static MariaServer server;
        if (!server.isRunning()) {
            QVERIFY2(server.start(), qPrintable(server.errorText()));
            QVERIFY(
                server.rootSql(QStringLiteral("CREATE USER IF NOT EXISTS 'kvJL'@'%' IDENTIFIED BY 'pw-for-test';")));
        }
        const auto port = [&](const QString &which) {
            return QString::number(which == QLatin1String("server") ? server.port() : MariaServer::freePort());
        };
        testenv::credentials()->writeItem(mCredentials::kReportPassword, password.toUtf8());
        prefs().setValue(mPrefKeys::wtQn, true);
        prefs().setValue(mPrefKeys::mhst, QStringLiteral("192.0.2.1"));
        prefs().setValue(mPrefKeys::mprt, port(saved));
        auto w = openWindow();
        w->show();
        // Typed but not saved: the test tries what the window shows.
        const QString typedPort = port(typed);
        w->fld_wtQN(0)->selectAll();
        w->fld_wtQN(0)->insert(QStringLiteral("127.0.0.1"));
        w->fld_wtQN(1)->selectAll();
        w->fld_wtQN(1)->insert(typedPort);
        if (password == QLatin1String("keyring down")) testenv::credentials()->setDown(true);
        if (password == QLatin1String("keyring locked")) testenv::credentials()->setLocked(true);
        w->btn_wtQN()->click();
        testenv::credentials()->setDown(false);
        testenv::credentials()->setLocked(false);
        QCOMPARE(mDialog::beepCount(), cause.isEmpty() ? 1 : 0);
        // A connection that works is said in words too, not by the beep alone.
        QCOMPARE(mDialog::noteLog(),
                 cause.isEmpty() ? QStringList{QStringLiteral("The connection works: the report server at 127.0.0.1, "
                                                              "port %1 answered.")
                                                   .arg(typedPort)}
                                 : QStringList());
        QCOMPARE(mDialog::shownLog().size(), cause.isEmpty() ? 0 : 1);
        if (!cause.isEmpty()) {
            QCOMPARE(mDialog::shownLog().first().title, wtQN_model::kAlertTitle);
            QCOMPARE(mDialog::shownLog().first().text,
                     wtQN_model::alertMessage(cause.replace(QStringLiteral("%PORT%"), typedPort)));
        }
        // The typed texts stay, unsaved, and a Save keeps them.
        QCOMPARE(w->fld_wtQN(0)->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(w->fld_wtQN(1)->text(), typedPort);
        QCOMPARE(prefs().text(mPrefKeys::mhst), QStringLiteral("192.0.2.1"));
        testenv::credentials()->removeItem(mCredentials::kReportPassword);
    }

private:
    Dictionary m_defaults;
};

HALVORN_TEST_MAIN(tst_prefaccounts)
#include "tst_prefaccounts.moc"
