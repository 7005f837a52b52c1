#include "store/mCredentials.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QTimer>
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
qint64 g_skew = 0;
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
    void answer()
    {
        answered = true;
        if (loop) loop->quit();
    }
};

mCredentials::mCredentials() : m_life(std::make_shared<int>(0)) {}
mCredentials::~mCredentials() = default;

void mCredentials::setWaitShown(std::function<void(bool)> shown) { g_waitShown = std::move(shown); }

qint64 mCredentials::now()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed() + g_skew;
}

void mCredentials::advanceClock(qint64 ms) { g_skew += ms; }

bool mCredentials::waitFor(Wait &wait)
{
    if (wait.answered) return true;
    const WaitShown shown;
    const qint64 start = now();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (now() - start >= kTimeoutMs) loop.quit();
    });
    tick.start();
    wait.loop = &loop;
    // The event loop runs on (windows repaint, timers fire) while the store's
    // prompt waits for the person.
    while (!wait.answered && now() - start < kTimeoutMs)
        if (loop.exec() < 0) break; // the program quits: no loop runs any more, give the request up
    wait.loop = nullptr;
    if (!wait.answered) wait.givenUp = true;
    return wait.answered;
}

mCredentials::Lookup mCredentials::lookItem(const QString &item, QByteArray &secret)
{
    // Runs from the event loop of another request's wait (a timer): that one
    // is answered first, and this one is not started.
    if (g_busy) return Lookup::Busy;
    const QScopedValueRollback<bool> underWay(g_busy, true);
    auto wait = std::make_shared<Wait>();
    Lookup found = Lookup::NoStore;
    QByteArray data;
    startLook(item, [wait, &found, &data](Lookup answer, const QByteArray &bytes) {
        // An answer after the caller gave up is dropped: the caller and its
        // locals are gone.
        if (wait->givenUp) return;
        found = answer;
        data = bytes;
        wait->answer();
    });
    if (!waitFor(*wait)) return Lookup::NoStore;
    if (found == Lookup::Found) secret = data;
    data.fill('\0');
    return found;
}

void mCredentials::lookItemLater(const QString &item, Looked done)
{
    const std::weak_ptr<int> life = m_life;
    startLook(item, [life, done = std::move(done)](Lookup answer, const QByteArray &bytes) {
        if (!life.expired()) done(answer, bytes);
    });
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
    auto outcome = std::make_shared<Written>(Written::NoStore);
    const std::weak_ptr<int> life = m_life;
    const std::optional<QByteArray> value = secret ? std::optional<QByteArray>(*secret) : std::nullopt;
    Wrote done = [this, life, wait, outcome, item, value](Written answer) {
        if (life.expired()) return;
        if (wait->givenUp) return lateChange(item, answer);
        if (answer == Written::Done) m_told.insert(item, value);
        *outcome = answer;
        wait->answer();
    };
    if (secret) startWrite(item, *secret, std::move(done));
    else startRemove(item, std::move(done));
    return waitFor(*wait) ? *outcome : Written::NoStore;
}

void mCredentials::lateChange(const QString &item, Written outcome)
{
    // The caller was told nothing changed: the item goes back to what the
    // last answered write or removal left (none known: not stored). A late
    // removal of an item nobody was told is stored stays done.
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
    case Lookup::Busy: return reason(Written::Busy);
    }
    return {};
}

namespace {

// The Secret Service holds an item of this program, locked: a read that found
// nothing after its unlock prompt was cancelled met a locked keyring, not a
// missing item. (Items as QtKeychain files them: attribute "user" the item's
// name, "server" the service.) False when no Secret Service answers.
bool heldLocked(const QString &item)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    using Attributes = QMap<QString, QString>;
    static const bool registered = (qDBusRegisterMetaType<Attributes>(), true);
    Q_UNUSED(registered);
    const Attributes attributes{{QStringLiteral("user"), item}, {QStringLiteral("server"), kService}};
    // One call, no introspection first, and no keyring started just to ask.
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search.setAutoStartService(false);
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = bus.call(search, QDBus::Block, 10000); // a search never prompts
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return !locked.isEmpty();
}

// A read's answer: only "not found" means the item is not stored; a locked
// store, an unlock the person refused or no store running leave it unknown.
mCredentials::Lookup lookup(QKeychain::Error e, const QString &item)
{
    switch (e) {
    case QKeychain::NoError: return mCredentials::Lookup::Found;
    // The Secret Service answers a read whose unlock prompt was cancelled as
    // if nothing were stored.
    case QKeychain::EntryNotFound: return heldLocked(item) ? mCredentials::Lookup::Locked : mCredentials::Lookup::Missing;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return mCredentials::Lookup::Locked;
    default: return mCredentials::Lookup::NoStore;
    }
}

// What a write's or removal's error says. The Secret Service answers a locked
// keyring with AccessDenied; a prompt the person dismissed, or a wallet that
// may not be opened, with AccessDeniedByUser.
mCredentials::Written written(QKeychain::Error e)
{
    switch (e) {
    case QKeychain::NoError: return mCredentials::Written::Done;
    case QKeychain::AccessDenied: return mCredentials::Written::Locked;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return mCredentials::Written::NoStore;
    default: return mCredentials::Written::Refused;
    }
}

class KeychainStore : public mCredentials {
protected:
    void startLook(const QString &item, Looked done) override
    {
        run(new QKeychain::ReadPasswordJob(kService), item, {}, [item, done](QKeychain::Job *job) {
            const QKeychain::Error e = job->error();
            QByteArray data;
            if (e == QKeychain::NoError) data = static_cast<QKeychain::ReadPasswordJob *>(job)->binaryData();
            done(lookup(e, item), data);
            data.fill('\0');
        });
    }
    void startWrite(const QString &item, const QByteArray &secret, Wrote done) override
    {
        run(new QKeychain::WritePasswordJob(kService), item, secret,
            [done](QKeychain::Job *job) { done(written(job->error())); });
    }
    void startRemove(const QString &item, Wrote done) override
    {
        run(new QKeychain::DeletePasswordJob(kService), item, {}, [item, done](QKeychain::Job *job) {
            const QKeychain::Error e = job->error();
            if (e != QKeychain::NoError && e != QKeychain::EntryNotFound) return done(written(e));
            // The Secret Service answers the removal of a locked item as done,
            // without a prompt, and keeps it.
            done(heldLocked(item) ? Written::LockedUnasked : Written::Done);
        });
    }

private:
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

void mCredentialsMemory::answerHeld()
{
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &a : held) a();
}

void mCredentialsMemory::startLook(const QString &item, Looked done)
{
    answer([this, item, done] {
        if (m_down) return done(Lookup::NoStore, {});
        const auto it = m_items.constFind(item);
        if (it == m_items.constEnd()) return done(Lookup::Missing, {});
        // A locked keyring still tells which items it holds, not their secrets.
        if (m_locked) return done(Lookup::Locked, {});
        done(Lookup::Found, *it);
    });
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

void mCredentialsMemory::startWrite(const QString &item, const QByteArray &secret, Wrote done)
{
    answer([this, item, secret, done] { done(apply(item, &secret)); });
}

void mCredentialsMemory::startRemove(const QString &item, Wrote done)
{
    answer([this, item, done] { done(apply(item, nullptr)); });
}

std::unique_ptr<mCredentials> mCredentials::system() { return std::make_unique<KeychainStore>(); }
std::unique_ptr<mCredentials> mCredentials::memory() { return std::make_unique<mCredentialsMemory>(); }
