// The credential store's requests: a store that answers late (its unlock
// prompt open while a person types) is waited for and its answer used; a
// write given up on and done afterwards is taken back; a read not waited for
// gets its answer whenever it comes.
#include "store/mCredentials.h"

#include <QtTest>

namespace {
using Lookup = mCredentials::Lookup;
using Written = mCredentials::Written;
const QString kItem = mCredentials::kReportPassword;

std::unique_ptr<mCredentialsMemory> makeStore()
{
    return std::unique_ptr<mCredentialsMemory>(static_cast<mCredentialsMemory *>(mCredentials::memory().release()));
}

// Moves the store's clock on at the next turn of the event loop, as if that
// much time passed while the request waited.
void passSoon(qint64 ms)
{
    QTimer::singleShot(0, [ms] { mCredentials::advanceClock(ms); });
}
} // namespace

class tst_credentials : public QObject {
    Q_OBJECT

    QList<bool> m_shown;

private slots:
    void init()
    {
        m_shown.clear();
        mCredentials::setWaitShown([this](bool waiting) { m_shown.append(waiting); });
    }
    void cleanup() { mCredentials::setWaitShown({}); }

    void aSlowStoreIsWaitedFor_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("seconds");
        for (const char *request : {"read", "write", "remove"}) {
            QTest::addRow("%s after 10 s", request) << request << 10;
            QTest::addRow("%s after 100 s", request) << request << 100;
        }
    }
    void aSlowStoreIsWaitedFor()
    {
        QFETCH(QString, request);
        QFETCH(int, seconds);
        auto store = makeStore();
        if (request != QLatin1String("write")) QCOMPARE(store->writeItem(kItem, "secret"), Written::Done);
        store->setAnswerDelay(qint64(seconds) * 1000);
        if (request == QLatin1String("read")) {
            QByteArray secret;
            QCOMPARE(store->lookItem(kItem, secret), Lookup::Found);
            QCOMPARE(secret, QByteArray("secret"));
        } else if (request == QLatin1String("write")) {
            QCOMPARE(store->writeItem(kItem, "secret"), Written::Done);
            QVERIFY(store->has(kItem));
        } else {
            QCOMPARE(store->removeItem(kItem), Written::Done);
            QVERIFY(!store->has(kItem));
        }
        // The program was told it waited, and that the wait ended.
        QCOMPARE(m_shown, (QList<bool>{true, false}));
    }

    void aStoreThatAnswersAtOnceShowsNoWait()
    {
        auto store = makeStore();
        QCOMPARE(store->writeItem(kItem, "secret"), Written::Done);
        QByteArray secret;
        QCOMPARE(store->lookItem(kItem, secret), Lookup::Found);
        QVERIFY(m_shown.isEmpty());
    }

    void aStoreThatNeverAnswersIsGivenUpOn()
    {
        auto store = makeStore();
        store->holdAnswers(true);
        passSoon(mCredentials::kTimeoutMs);
        QByteArray secret;
        QCOMPARE(store->lookItem(kItem, secret), Lookup::NoAnswer);
        QCOMPARE(m_shown, (QList<bool>{true, false}));
        // Its late answer reaches nobody.
        store->holdAnswers(false);
        store->writeItem(kItem, "secret");
        store->answerHeld();
        QVERIFY(secret.isEmpty());
    }

    // A locked keyring's unlock prompt is waited for however long it stays
    // open, through calls that time out meanwhile; the person's unlock is then
    // used, a cancel told as a keyring that stayed locked.
    void anOpenPromptIsWaitedFor_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("timeouts"); // the store's calls time out while the prompt is open
        QTest::addColumn<bool>("unlock");   // else cancelled
        for (const char *request : {"read", "write", "read not waited for"})
            for (const bool timeouts : {false, true})
                for (const bool unlock : {true, false})
                    QTest::addRow("%s, %s, %s", request, timeouts ? "calls time out" : "no answer",
                                  unlock ? "unlocked" : "cancelled")
                        << request << timeouts << unlock;
    }
    void anOpenPromptIsWaitedFor()
    {
        QFETCH(QString, request);
        QFETCH(bool, timeouts);
        QFETCH(bool, unlock);
        auto store = makeStore();
        QCOMPARE(store->writeItem(kItem, "secret"), Written::Done);
        store->setLocked(true);
        store->raisePrompt(true);
        if (timeouts) store->setCallTimeout(25000);
        // Three minutes pass with the prompt open, then the person answers it.
        const qint64 start = mCredentials::now();
        const qint64 open = mCredentials::kTimeoutMs + 60000;
        QTimer minutes;
        minutes.setInterval(50);
        bool answered = false;
        connect(&minutes, &QTimer::timeout, [&] {
            if (answered) return;
            if (mCredentials::now() - start < open) return mCredentials::advanceClock(30000);
            if (timeouts && store->timedOutCalls() == 0) return; // answered once a call timed out
            QVERIFY(store->promptOpen());
            store->answerPrompt(unlock);
            answered = true;
        });
        minutes.start();
        QByteArray secret;
        if (request == QLatin1String("read")) {
            QCOMPARE(store->lookItem(kItem, secret), unlock ? Lookup::Found : Lookup::Locked);
        } else if (request == QLatin1String("write")) {
            QCOMPARE(store->writeItem(kItem, "new"), unlock ? Written::Done : Written::Locked);
        } else {
            QList<Lookup> answers;
            store->lookItemLater(kItem, [&](Lookup found, const QByteArray &bytes) {
                answers.append(found);
                secret = bytes;
            });
            QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 20000);
            QCOMPARE(answers.first(), unlock ? Lookup::Found : Lookup::Locked);
        }
        QVERIFY(answered);
        QVERIFY(mCredentials::now() - start >= open);
        QCOMPARE(store->timedOutCalls() > 0, timeouts);
        if (!request.startsWith(QLatin1String("read not"))) QCOMPARE(m_shown, (QList<bool>{true, false}));
        // What the store holds: the new item only after an unlocked write.
        store->setLocked(false);
        const QByteArray held = unlock && request == QLatin1String("write") ? "new" : "secret";
        if (request != QLatin1String("write")) QCOMPARE(secret, unlock ? held : QByteArray());
        QCOMPARE(store->lookItem(kItem, secret), Lookup::Found);
        QCOMPARE(secret, held);
    }

    // A store that runs but whose calls time out, with no prompt open, is
    // given up on and told as such, not as one that isn't running.
    void callsThatTimeOutAreToldAsNoAnswer()
    {
        auto store = makeStore();
        QCOMPARE(store->writeItem(kItem, "secret"), Written::Done);
        store->setCallTimeout(25000);
        passSoon(mCredentials::kTimeoutMs - 10000); // the first call's time-out ends the wait
        QByteArray secret;
        QCOMPARE(store->lookItem(kItem, secret), Lookup::NoAnswer);
        QCOMPARE(store->timedOutCalls(), 1);
        const QString told = mCredentials::reason(Lookup::NoAnswer);
        QVERIFY2(!told.contains(QLatin1String("isn't running")) && told.contains(QLatin1String("no answer")),
                 qPrintable(told));
    }

    // Told "not stored", the store holds what it held: a write that completes
    // after the caller gave up is taken back to what the last answered
    // request left (a later one's too).
    void aLateWriteIsTakenBack_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("since");
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("no item before") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("an item before") << QByteArray("old") << QByteArray() << QByteArray("old");
        QTest::newRow("written again since") << QByteArray() << QByteArray("newer") << QByteArray("newer");
    }
    void aLateWriteIsTakenBack()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, since);
        QFETCH(QByteArray, held);
        auto store = makeStore();
        if (!before.isEmpty()) QCOMPARE(store->writeItem(kItem, before), Written::Done);
        store->holdAnswers(true);
        passSoon(mCredentials::kTimeoutMs + 1000);
        QCOMPARE(store->writeItem(kItem, "new"), Written::NoAnswer);
        QCOMPARE(store->heldCount(), 1);
        store->holdAnswers(false);
        if (!since.isEmpty()) QCOMPARE(store->writeItem(kItem, since), Written::Done);
        store->answerHeld(); // the keyring stores it only now
        QByteArray secret;
        QCOMPARE(store->lookItem(kItem, secret), held.isEmpty() ? Lookup::Missing : Lookup::Found);
        QCOMPARE(secret, held);
    }

    // An item an earlier run stored, read in this one: a removal given up on
    // and done afterwards is taken back, as its caller was told it stays.
    void aLateRemovalIsTakenBack_data()
    {
        QTest::addColumn<bool>("waited");
        QTest::newRow("read waited for") << true;
        QTest::newRow("read not waited for") << false;
    }
    void aLateRemovalIsTakenBack()
    {
        QFETCH(bool, waited);
        auto store = makeStore();
        store->keep(kItem, "kept");
        QByteArray secret;
        if (waited) {
            QCOMPARE(store->lookItem(kItem, secret), Lookup::Found);
        } else {
            Lookup found = Lookup::NoAnswer;
            store->lookItemLater(kItem, [&](Lookup answer, const QByteArray &) { found = answer; });
            QTRY_COMPARE(found, Lookup::Found);
        }
        store->holdAnswers(true);
        passSoon(mCredentials::kTimeoutMs + 1000);
        QCOMPARE(store->removeItem(kItem), Written::NoAnswer);
        store->holdAnswers(false);
        store->answerHeld(); // the keyring removes it only now
        secret.clear();
        QCOMPARE(store->lookItem(kItem, secret), Lookup::Found);
        QCOMPARE(secret, QByteArray("kept"));
    }

    // One request waits at a time: one made from the event loop while another
    // waits (a timer's) is refused at once and never reaches the store.
    void aSecondRequestWhileOneWaitsIsRefused()
    {
        auto store = makeStore();
        QCOMPARE(store->writeItem(kItem, "old"), Written::Done);
        const int before = store->changes();
        store->setAnswerDelay(10000);
        QList<int> second; // write, removal, read
        QTimer::singleShot(0, [&] {
            QByteArray secret;
            second << int(store->writeItem(kItem, "second")) << int(store->removeItem(kItem))
                   << int(store->lookItem(kItem, secret));
        });
        QCOMPARE(store->writeItem(kItem, "first"), Written::Done);
        QCOMPARE(second, (QList<int>{int(Written::Busy), int(Written::Busy), int(Lookup::Busy)}));
        QCOMPARE(store->changes(), before + 1);
        QCOMPARE(m_shown, (QList<bool>{true, false}));
        // The wait over, requests go through again.
        store->setAnswerDelay(0);
        QByteArray secret;
        QCOMPARE(store->lookItem(kItem, secret), Lookup::Found);
        QCOMPARE(secret, QByteArray("first"));
    }

    // A locked keyring raises its unlock prompt for a read or a write, none for
    // a removal: each is told as what happened.
    void aLockedStoreTellsWhatHappened()
    {
        auto store = makeStore();
        QCOMPARE(store->writeItem(kItem, "secret"), Written::Done);
        store->setLocked(true);
        QByteArray secret;
        QCOMPARE(store->lookItem(kItem, secret), Lookup::Locked);
        QCOMPARE(store->writeItem(kItem, "new"), Written::Locked);
        QCOMPARE(store->removeItem(kItem), Written::LockedUnasked);
        QVERIFY(mCredentials::reason(Written::Locked).contains(QStringLiteral("cancelled or refused")));
        const QString removal = mCredentials::reason(Written::LockedUnasked);
        QVERIFY2(removal.startsWith(QStringLiteral("The keyring is locked")) && !removal.contains("cancelled"),
                 qPrintable(removal));
        QVERIFY(store->has(kItem));
    }

    // What a read not waited for is told may ask the store at once: the
    // answer comes after the store's own answer has returned, so the store
    // (one request at a time) starts the next request at once and nothing
    // waits for it. (A wait given up on at once, should one start: the check
    // fails, not hangs.)
    void aRequestMadeInALateReadsAnswerIsNotHeldUp()
    {
        auto store = makeStore();
        mCredentials::setWaitShown([this](bool waiting) {
            m_shown.append(waiting);
            if (waiting) mCredentials::advanceClock(mCredentials::kTimeoutMs);
        });
        QList<Written> wrote;
        bool told = false;
        store->lookItemLater(kItem, [&](Lookup found, const QByteArray &) {
            QCOMPARE(found, Lookup::Missing);
            wrote << store->writeItem(kItem, "moved");
            told = true;
        });
        QTRY_VERIFY(told);
        QCOMPARE(m_shown, QList<bool>());
        QCOMPARE(wrote, QList<Written>{Written::Done});
        QByteArray secret;
        QCOMPARE(store->lookItem(kItem, secret), Lookup::Found);
        QCOMPARE(secret, QByteArray("moved"));
    }

    void aLateReadIsDelivered()
    {
        auto store = makeStore();
        QCOMPARE(store->writeItem(kItem, "secret"), Written::Done);
        store->holdAnswers(true);
        QList<Lookup> answers;
        QByteArray secret;
        store->lookItemLater(kItem, [&](Lookup found, const QByteArray &bytes) {
            answers.append(found);
            secret = bytes;
        });
        QVERIFY(answers.isEmpty());
        store->answerHeld();
        QTRY_COMPARE(answers, QList<Lookup>{Lookup::Found});
        QCOMPARE(secret, QByteArray("secret"));

        // A store dropped before it answers calls nobody.
        store->lookItemLater(kItem, [&](Lookup found, const QByteArray &) { answers.append(found); });
        auto held = store.get();
        Q_UNUSED(held);
        store.reset();
        QCoreApplication::processEvents();
        QCOMPARE(answers.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_credentials)
#include "tst_credentials.moc"
