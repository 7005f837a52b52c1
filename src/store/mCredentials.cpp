#include "store/mCredentials.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <limits>
#include <qt6keychain/keychain.h>

const QString mCredentials::kAutoLogin = QStringLiteral("automatic-login");
const QString mCredentials::kReportUser = QStringLiteral("report-user");
const QString mCredentials::kReportPassword = QStringLiteral("report-password");
const QString mCredentials::kReportCA = QStringLiteral("report-ca");

namespace {
const QString kService = QStringLiteral("com.brondwick.kvJL");

// How often a wait looks at the clock.
constexpr int kTickMs = 100;

std::function<void(bool)> g_waitShown;
std::function<void()> g_promptWatch;
qint64 g_skew = 0;
// Prompts of the store open now, and when the last one closed (on the clock).
int g_prompts = 0;
qint64 g_promptClosed = std::numeric_limits<qint64>::min();
// A request is under way (started, waiting for its answer): another is refused.
bool g_busy = false;

// Tells the program a wait began; the end is told when it goes.
class WaitShown {
public:
    WaitShown()
    {
        if (g_waitShown) g_waitShown(true);
    }
    ~WaitShown()
    {
        if (g_waitShown) g_waitShown(false);
    }
    WaitShown(const WaitShown &) = delete;
    WaitShown &operator=(const WaitShown &) = delete;
};
} // namespace

// One request's answer, as the waiting call sees it.
struct mCredentials::Wait {
    bool answered = false;
    bool givenUp = false;
    QEventLoop *loop = nullptr;
    const qint64 since = now();
    // Makes the request (again, after a call that timed out).
    std::function<void()> ask;
    void answer()
    {
        answered = true;
        if (loop) loop->quit();
    }
    // The store's call timed out: asked again soon while the wait may go on;
    // false when the time-out is the answer.
    bool askAgain()
    {
        if (givenUp || !mayWait(since)) return false;
        QTimer::singleShot(kRetryMs, [again = ask] {
            if (again) again();
        });
        return true;
    }
};

mCredentials::mCredentials() : m_life(std::make_shared<int>(0)) {}
mCredentials::~mCredentials() = default;

std::function<void(bool)> mCredentials::setWaitShown(std::function<void(bool)> shown)
{
    return std::exchange(g_waitShown, std::move(shown));
}

qint64 mCredentials::now()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed() + g_skew;
}

void mCredentials::advanceClock(qint64 ms) { g_skew += ms; }

bool mCredentials::promptOpen() { return g_prompts > 0; }

void mCredentials::setPromptWatch(std::function<void()> watch) { g_promptWatch = std::move(watch); }

void mCredentials::promptShown(bool open)
{
    if (open) {
        ++g_prompts;
    } else {
        if (g_prompts > 0) --g_prompts;
        g_promptClosed = now();
    }
    if (g_promptWatch) g_promptWatch();
}

bool mCredentials::mayWait(qint64 since)
{
    return g_prompts > 0 || now() - std::max(since, g_promptClosed) < kTimeoutMs;
}

bool mCredentials::waitFor(Wait &wait)
{
    if (wait.answered) return true;
    const WaitShown shown;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!mayWait(wait.since)) loop.quit();
    });
    tick.start();
    wait.loop = &loop;
    // The event loop runs on (windows repaint, timers fire) while the store's
    // prompt waits for the person.
    while (!wait.answered && mayWait(wait.since))
        if (loop.exec() < 0) break; // the program quits: no loop runs any more, give the request up
    wait.loop = nullptr;
    if (!wait.answered) wait.givenUp = true;
    wait.ask = nullptr;
    return wait.answered;
}

mCredentials::Lookup mCredentials::lookItem(const QString &item, QByteArray &secret)
{
    // Runs from the event loop of another request's wait (a timer): that one
    // is answered first, and this one is not started.
    if (g_busy) return Lookup::Busy;
    const QScopedValueRollback<bool> underWay(g_busy, true);
    auto wait = std::make_shared<Wait>();
    Lookup found = Lookup::NoAnswer;
    QByteArray data;
    const std::weak_ptr<int> life = m_life;
    const std::weak_ptr<Wait> waiting = wait;
    wait->ask = [this, life, waiting, item, &found, &data] {
        const auto w = waiting.lock();
        if (life.expired() || !w || w->givenUp || w->answered) return;
        startLook(item, [waiting, &found, &data](Lookup answer, const QByteArray &bytes) {
            // An answer after the caller gave up is dropped: the caller and its
            // locals are gone.
            const auto w = waiting.lock();
            if (!w || w->givenUp || w->answered) return;
            if (answer == Lookup::NoAnswer && w->askAgain()) return;
            found = answer;
            data = bytes;
            w->answer();
        });
    };
    wait->ask();
    if (!waitFor(*wait)) return Lookup::NoAnswer;
    readTold(item, found, data);
    if (found == Lookup::Found) secret = data;
    data.fill('\0');
    return found;
}

void mCredentials::lookItemLater(const QString &item, Looked done)
{
    // Asked again after a call that timed out, as a waiting request is.
    struct Later {
        std::function<void()> ask;
    };
    auto later = std::make_shared<Later>();
    const std::weak_ptr<int> life = m_life;
    const std::weak_ptr<Later> asking = later;
    const qint64 since = now();
    later->ask = [this, life, asking, item, since, done = std::move(done)] {
        if (life.expired()) return;
        const auto keep = asking.lock();
        startLook(item, [this, life, keep, item, since, done](Lookup answer, const QByteArray &bytes) {
            if (life.expired()) return;
            if (answer == Lookup::NoAnswer && mayWait(since)) {
                QTimer::singleShot(kRetryMs, [keep] { keep->ask(); });
                return;
            }
            readTold(item, answer, bytes);
            // Told from the event loop once the store's answer has returned:
            // a request `done` makes then is never started inside this
            // answer, where the store (QtKeychain runs one job at a time)
            // would start it only after `done` returned.
            QTimer::singleShot(0, [life, done, answer, bytes] {
                if (!life.expired()) done(answer, bytes);
            });
        });
    };
    later->ask();
}

mCredentials::Written mCredentials::writeItem(const QString &item, const QByteArray &secret)
{
    return change(item, &secret);
}

mCredentials::Written mCredentials::removeItem(const QString &item) { return change(item, nullptr); }

mCredentials::Written mCredentials::change(const QString &item, const QByteArray *secret)
{
    if (g_busy) return Written::Busy;
    const QScopedValueRollback<bool> underWay(g_busy, true);
    auto wait = std::make_shared<Wait>();
    auto outcome = std::make_shared<Written>(Written::NoAnswer);
    const std::weak_ptr<int> life = m_life;
    const std::optional<QByteArray> value = secret ? std::optional<QByteArray>(*secret) : std::nullopt;
    const std::weak_ptr<Wait> waiting = wait;
    wait->ask = [this, life, waiting, outcome, item, value] {
        const auto w = waiting.lock();
        if (life.expired() || !w || w->givenUp || w->answered) return;
        // The answer holds the wait: one that comes after the caller gave up
        // is a change nobody was told of.
        Wrote done = [this, life, w, outcome, item, value](Written answer) {
            if (life.expired() || w->answered) return;
            if (w->givenUp) return lateChange(item, answer);
            if (answer == Written::NoAnswer && w->askAgain()) return;
            if (answer == Written::Done) m_told.insert(item, value);
            *outcome = answer;
            w->answer();
        };
        if (value) startWrite(item, *value, std::move(done));
        else startRemove(item, std::move(done));
    };
    wait->ask();
    return waitFor(*wait) ? *outcome : Written::NoAnswer;
}

void mCredentials::readTold(const QString &item, Lookup found, const QByteArray &secret)
{
    if (m_told.contains(item)) return; // a change answered since tells it
    if (found == Lookup::Found) m_told.insert(item, secret);
    else if (found == Lookup::Missing) m_told.insert(item, std::nullopt);
}

void mCredentials::lateChange(const QString &item, Written outcome)
{
    // The caller was told nothing changed: the item goes back to what the
    // last answered write or removal left, else what a read found (none
    // known: not stored). A late removal of an item nobody was told is
    // stored stays done.
    if (outcome != Written::Done) return;
    const auto told = m_told.constFind(item);
    const bool stored = told != m_told.constEnd() && told->has_value();
    if (stored) startWrite(item, **told, [](Written) {});
    else startRemove(item, [](Written) {});
}

QString mCredentials::reason(Written outcome)
{
    switch (outcome) {
    case Written::Done: return {};
    case Written::Refused:
        return QStringLiteral("The keyring refused the change, or its prompt was cancelled.  Allow Halvorn to use "
                              "the keyring, then try again.");
    case Written::Locked:
        return QStringLiteral("The keyring stayed locked: its unlock was cancelled or refused.  Unlock it (your "
                              "desktop asks for its password), then try again.");
    case Written::LockedUnasked:
        return QStringLiteral("The keyring is locked: a removal does not ask to unlock it.  Unlock the keyring (in "
                              "your desktop's keyring manager, such as Passwords and Keys), then try again.");
    case Written::NoStore:
        return QStringLiteral("The keyring isn't running or didn't answer.  Log in to a desktop session that has one "
                              "(such as GNOME Keyring or KWallet), then try again.");
    case Written::NoAnswer:
        return QStringLiteral("The keyring is running but gave no answer within 2 minutes, and showed no unlock "
                              "prompt that Halvorn could wait for.  If it shows a prompt, answer it, then try again.");
    case Written::Busy:
        return QStringLiteral("Halvorn was still waiting for the keyring to answer an earlier request, so it did not "
                              "ask again.  Try again once the keyring has answered.");
    }
    return {};
}

QString mCredentials::reason(Lookup outcome)
{
    switch (outcome) {
    case Lookup::Found:
    case Lookup::Missing: return {};
    case Lookup::Locked: return reason(Written::Locked);
    case Lookup::NoStore: return reason(Written::NoStore);
    case Lookup::NoAnswer: return reason(Written::NoAnswer);
    case Lookup::Busy: return reason(Written::Busy);
    }
    return {};
}

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kSecretService = QStringLiteral("org.freedesktop.Secret.Service");
const QString kSecretPrompt = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kNoPrompt = QStringLiteral("/");

// The Secret Service's search for this program's item. (Items as QtKeychain
// files them: attribute "user" the item's name, "server" the service.)
QDBusMessage searchItems(const QString &item)
{
    using Attributes = QMap<QString, QString>;
    static const bool registered = (qDBusRegisterMetaType<Attributes>(), true);
    Q_UNUSED(registered);
    QDBusMessage search = QDBusMessage::createMethodCall(kSecrets, kSecretsPath, kSecretService, QStringLiteral("SearchItems"));
    search << QVariant::fromValue(Attributes{{QStringLiteral("user"), item}, {QStringLiteral("server"), kService}});
    return search;
}

// The locked items of a search's reply.
QList<QDBusObjectPath> lockedOf(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return {};
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
}

// A D-Bus call that got no answer in time: the service is there but busy (its
// prompt up, say), not gone.
bool timedOut(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    return reply.type() == QDBusMessage::ErrorMessage
           && (name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
               || name == QLatin1String("org.freedesktop.DBus.Error.Timeout")
               || name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"));
}

// The same said in a QtKeychain error's text (libsecret's GLib calls, or
// QtDBus's own to a wallet).
bool saysTimedOut(const QString &text)
{
    return text.contains(QLatin1String("Timeout was reached")) || text.contains(QLatin1String("Did not receive a reply"))
           || text.contains(QLatin1String("org.freedesktop.DBus.Error.NoReply"))
           || text.contains(QLatin1String("org.freedesktop.DBus.Error.Timeout"));
}

// The Secret Service holds an item of this program, locked: a read that found
// nothing after its unlock prompt was cancelled met a locked keyring, not a
// missing item. False when no Secret Service answers.
bool heldLocked(const QString &item)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // One call, no introspection first, and no keyring started just to ask.
    QDBusMessage search = searchItems(item);
    search.setAutoStartService(false);
    return !lockedOf(bus.call(search, QDBus::Block, 10000)).isEmpty(); // a search never prompts
}

// Unlocks what a request needs before QtKeychain makes it: the Secret
// Service's Unlock, and its prompt waited for (Completed) however long it
// stays open. QtKeychain's own unlock would be waited for only as long as a
// store that does not answer at all.
class SecretUnlock : public QObject {
    Q_OBJECT
public:
    // Open: nothing is locked now (or no Secret Service: the request tells);
    // Dismissed: the person cancelled the prompt; TimedOut: a call got no
    // answer in time, no prompt open; Gone: the service went while it prompted.
    enum class Ended { Open, Dismissed, TimedOut, Gone };
    using Then = std::function<void(Ended)>;
    using Shown = std::function<void(bool open)>;

    // A read: the item, when the search finds it locked.
    static void forItem(const QString &item, Shown shown, Then then)
    {
        auto *u = new SecretUnlock(std::move(shown), std::move(then));
        if (!u->m_bus.isConnected()) return u->end(Ended::Open);
        u->call(searchItems(item), [u](const QDBusMessage &reply) {
            const QList<QDBusObjectPath> locked = lockedOf(reply);
            if (!locked.isEmpty()) return u->unlock(locked);
            u->end(timedOut(reply) ? Ended::TimedOut : Ended::Open);
        });
    }

    // A write: the collection it goes into (the default one), when locked.
    static void forDefault(Shown shown, Then then)
    {
        auto *u = new SecretUnlock(std::move(shown), std::move(then));
        if (!u->m_bus.isConnected()) return u->end(Ended::Open);
        QDBusMessage alias = QDBusMessage::createMethodCall(kSecrets, kSecretsPath, kSecretService, QStringLiteral("ReadAlias"));
        alias << QStringLiteral("default");
        u->call(alias, [u](const QDBusMessage &reply) {
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return u->end(timedOut(reply) ? Ended::TimedOut : Ended::Open);
            const QDBusObjectPath collection = qdbus_cast<QDBusObjectPath>(reply.arguments().at(0));
            if (collection.path().isEmpty() || collection.path() == kNoPrompt) return u->end(Ended::Open);
            QDBusMessage get = QDBusMessage::createMethodCall(kSecrets, collection.path(),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
            u->call(get, [u, collection](const QDBusMessage &reply) {
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                    return u->end(timedOut(reply) ? Ended::TimedOut : Ended::Open);
                if (qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool()) return u->unlock({collection});
                u->end(Ended::Open);
            });
        });
    }

private slots:
    void completed(const QDBusMessage &signal)
    {
        const bool dismissed = signal.arguments().isEmpty() || signal.arguments().at(0).toBool();
        end(dismissed ? Ended::Dismissed : Ended::Open);
    }

private:
    SecretUnlock(Shown shown, Then then) : m_bus(QDBusConnection::sessionBus()), m_shown(std::move(shown)), m_then(std::move(then)) {}

    void call(const QDBusMessage &message, std::function<void(const QDBusMessage &)> answered)
    {
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, answered = std::move(answered)] {
            watcher->deleteLater();
            answered(watcher->reply());
        });
    }

    void unlock(const QList<QDBusObjectPath> &objects)
    {
        QDBusMessage unlock = QDBusMessage::createMethodCall(kSecrets, kSecretsPath, kSecretService, QStringLiteral("Unlock"));
        unlock << QVariant::fromValue(objects);
        call(unlock, [this](const QDBusMessage &reply) {
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
                return end(timedOut(reply) ? Ended::TimedOut : Ended::Open);
            const QString prompt = qdbus_cast<QDBusObjectPath>(reply.arguments().at(1)).path();
            if (prompt.isEmpty() || prompt == kNoPrompt) return end(Ended::Open);
            show(prompt);
        });
    }

    // The prompt is up until its Completed signal; a call that times out
    // meanwhile changes nothing.
    void show(const QString &prompt)
    {
        m_prompt = prompt;
        m_bus.connect(kSecrets, m_prompt, kSecretPrompt, QStringLiteral("Completed"), this,
                      SLOT(completed(QDBusMessage)));
        auto *gone = new QDBusServiceWatcher(kSecrets, m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
        connect(gone, &QDBusServiceWatcher::serviceUnregistered, this, [this] { end(Ended::Gone); });
        m_prompting = true;
        if (m_shown) m_shown(true);
        QDBusMessage show = QDBusMessage::createMethodCall(kSecrets, m_prompt, kSecretPrompt, QStringLiteral("Prompt"));
        show << QString(); // no window of ours to stand over
        call(show, [this](const QDBusMessage &reply) {
            // A prompt that can't be shown leaves the request to tell why.
            if (reply.type() == QDBusMessage::ErrorMessage && !timedOut(reply)) end(Ended::Open);
        });
    }

    void end(Ended ended)
    {
        if (m_ended) return;
        m_ended = true;
        if (m_prompting) {
            m_bus.disconnect(kSecrets, m_prompt, kSecretPrompt, QStringLiteral("Completed"), this,
                             SLOT(completed(QDBusMessage)));
            if (m_shown) m_shown(false);
        }
        const Then then = std::move(m_then);
        deleteLater();
        if (then) then(ended);
    }

    QDBusConnection m_bus;
    Shown m_shown;
    Then m_then;
    QString m_prompt;
    bool m_prompting = false;
    bool m_ended = false;
};

// A read's answer: only "not found" means the item is not stored; a locked
// store, an unlock the person refused or no store running leave it unknown.
mCredentials::Lookup lookup(QKeychain::Error e, const QString &item, const QString &text)
{
    switch (e) {
    case QKeychain::NoError: return mCredentials::Lookup::Found;
    // The Secret Service answers a read whose unlock prompt was cancelled as
    // if nothing were stored.
    case QKeychain::EntryNotFound: return heldLocked(item) ? mCredentials::Lookup::Locked : mCredentials::Lookup::Missing;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return mCredentials::Lookup::Locked;
    default: return saysTimedOut(text) ? mCredentials::Lookup::NoAnswer : mCredentials::Lookup::NoStore;
    }
}

// What a write's or removal's error says. The Secret Service answers a locked
// keyring with AccessDenied; a prompt the person dismissed, or a wallet that
// may not be opened, with AccessDeniedByUser.
mCredentials::Written written(QKeychain::Error e, const QString &text)
{
    switch (e) {
    case QKeychain::NoError: return mCredentials::Written::Done;
    case QKeychain::AccessDenied: return mCredentials::Written::Locked;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return mCredentials::Written::NoStore;
    default: return saysTimedOut(text) ? mCredentials::Written::NoAnswer : mCredentials::Written::Refused;
    }
}

class KeychainStore : public mCredentials {
protected:
    void startLook(const QString &item, Looked done) override
    {
        SecretUnlock::forItem(item, &KeychainStore::shown, [item, done](SecretUnlock::Ended ended) {
            if (ended != SecretUnlock::Ended::Open) return done(refused<Lookup>(ended), {});
            run(new QKeychain::ReadPasswordJob(kService), item, {}, [item, done](QKeychain::Job *job) {
                const QKeychain::Error e = job->error();
                QByteArray data;
                if (e == QKeychain::NoError) data = static_cast<QKeychain::ReadPasswordJob *>(job)->binaryData();
                done(lookup(e, item, job->errorString()), data);
                data.fill('\0');
            });
        });
    }
    void startWrite(const QString &item, const QByteArray &secret, Wrote done) override
    {
        SecretUnlock::forDefault(&KeychainStore::shown, [item, secret, done](SecretUnlock::Ended ended) {
            if (ended != SecretUnlock::Ended::Open) return done(refused<Written>(ended));
            run(new QKeychain::WritePasswordJob(kService), item, secret,
                [done](QKeychain::Job *job) { done(written(job->error(), job->errorString())); });
        });
    }
    void startRemove(const QString &item, Wrote done) override
    {
        run(new QKeychain::DeletePasswordJob(kService), item, {}, [item, done](QKeychain::Job *job) {
            const QKeychain::Error e = job->error();
            if (e != QKeychain::NoError && e != QKeychain::EntryNotFound) return done(written(e, job->errorString()));
            // The Secret Service answers the removal of a locked item as done,
            // without a prompt, and keeps it.
            done(heldLocked(item) ? Written::LockedUnasked : Written::Done);
        });
    }

private:
    static void shown(bool open) { promptShown(open); }
    // What a request answers when the unlock before it did not open the keyring.
    template <typename Answer> static Answer refused(SecretUnlock::Ended ended)
    {
        switch (ended) {
        case SecretUnlock::Ended::Dismissed: return Answer::Locked;
        case SecretUnlock::Ended::TimedOut: return Answer::NoAnswer;
        default: return Answer::NoStore;
        }
    }
    // Starts one job; `finished` gets it when it ends, however late (the job
    // deletes itself afterwards).
    static void run(QKeychain::Job *job, const QString &item, const QByteArray &secret,
                    std::function<void(QKeychain::Job *)> finished)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(item);
        if (auto *w = qobject_cast<QKeychain::WritePasswordJob *>(job)) w->setBinaryData(secret);
        QObject::connect(job, &QKeychain::Job::finished, job, std::move(finished));
        job->start();
    }
};
} // namespace

// ---- the store in memory, for tests ---------------------------------------------------------

void mCredentialsMemory::answer(std::function<void()> answer)
{
    if (m_hold) {
        m_held.append(std::move(answer));
        return;
    }
    if (m_delay <= 0) return answer();
    const qint64 delay = m_delay;
    const std::weak_ptr<int> alive = m_alive;
    // The time passes first, and the answer follows once a waiting request
    // has looked at the clock (as a late answer would find it).
    QTimer::singleShot(0, [alive, delay, answer = std::move(answer)] {
        if (alive.expired()) return;
        advanceClock(delay);
        QTimer::singleShot(3 * kTickMs, [alive, answer] {
            if (!alive.expired()) answer();
        });
    });
}

void mCredentialsMemory::behindPrompt(std::function<void()> answer, std::function<void()> locked,
                                      std::function<void()> timedOut)
{
    if (!m_prompting && m_callTimeout <= 0) return this->answer(std::move(answer));
    auto settled = std::make_shared<bool>(false);
    if (m_prompting) {
        if (!m_promptOpen) {
            m_promptOpen = true;
            promptShown(true);
        }
        m_behind.append({[settled, answer] {
                             if (!std::exchange(*settled, true)) answer();
                         },
                         [settled, locked] {
                             if (!std::exchange(*settled, true)) locked();
                         }});
    }
    if (m_callTimeout <= 0) return;
    // The call times out (the prompt open or not): the time passes, and the
    // time-out is answered with it.
    const qint64 timeout = m_callTimeout;
    const std::weak_ptr<int> alive = m_alive;
    QTimer::singleShot(3 * kTickMs, [this, alive, timeout, settled, timedOut] {
        if (alive.expired() || std::exchange(*settled, true)) return;
        advanceClock(timeout);
        ++m_timedOut;
        timedOut();
    });
}

mCredentialsMemory::~mCredentialsMemory()
{
    if (m_promptOpen) promptShown(false);
}

void mCredentialsMemory::answerPrompt(bool unlock)
{
    m_prompting = false;
    m_callTimeout = 0; // the keyring answers again
    if (m_promptOpen) {
        m_promptOpen = false;
        promptShown(false);
    }
    if (unlock) m_locked = false;
    const auto behind = std::exchange(m_behind, {});
    for (const auto &[unlocked, cancelled] : behind) unlock ? unlocked() : cancelled();
}

void mCredentialsMemory::answerHeld()
{
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &a : held) a();
}

bool mCredentialsMemory::startLater(std::function<void()> start)
{
    if (m_answering == 0) return false;
    m_startLater.append(std::move(start));
    return true;
}

void mCredentialsMemory::answered(const std::function<void()> &tell)
{
    ++m_answering;
    const std::weak_ptr<int> alive = m_alive;
    tell();
    if (alive.expired()) return;
    if (--m_answering > 0) return;
    const QList<std::function<void()>> next = std::exchange(m_startLater, {});
    for (const auto &start : next) start();
}

void mCredentialsMemory::startLook(const QString &item, Looked told)
{
    if (startLater([this, item, told] { startLook(item, told); })) return;
    const Looked done = [this, told](Lookup found, const QByteArray &secret) { answered([&] { told(found, secret); }); };
    behindPrompt([this, item, done] {
        if (m_down) return done(Lookup::NoStore, {});
        const auto it = m_items.constFind(item);
        if (it == m_items.constEnd()) return done(Lookup::Missing, {});
        // A locked keyring still tells which items it holds, not their secrets.
        if (m_locked) return done(Lookup::Locked, {});
        done(Lookup::Found, *it);
    },
    [done] { done(Lookup::Locked, {}); }, [done] { done(Lookup::NoAnswer, {}); });
}

mCredentials::Written mCredentialsMemory::apply(const QString &item, const QByteArray *secret)
{
    if (m_down) return Written::NoStore;
    // A locked keyring raises its unlock prompt for a write, none for a removal.
    if (m_locked) return secret ? Written::Locked : Written::LockedUnasked;
    if (m_refusal != Written::Done) return m_refusal;
    ++m_changes;
    if (secret) m_items.insert(item, *secret);
    else m_items.remove(item);
    return Written::Done;
}

void mCredentialsMemory::startWrite(const QString &item, const QByteArray &secret, Wrote told)
{
    if (startLater([this, item, secret, told] { startWrite(item, secret, told); })) return;
    const Wrote done = [this, told](Written w) { answered([&] { told(w); }); };
    behindPrompt([this, item, secret, done] { done(apply(item, &secret)); }, [done] { done(Written::Locked); },
                 [done] { done(Written::NoAnswer); });
}

void mCredentialsMemory::startRemove(const QString &item, Wrote told)
{
    if (startLater([this, item, told] { startRemove(item, told); })) return;
    const Wrote done = [this, told](Written w) { answered([&] { told(w); }); };
    answer([this, item, done] { done(apply(item, nullptr)); });
}

std::unique_ptr<mCredentials> mCredentials::system() { return std::make_unique<KeychainStore>(); }
std::unique_ptr<mCredentials> mCredentials::memory() { return std::make_unique<mCredentialsMemory>(); }

#include "mCredentials.moc"
