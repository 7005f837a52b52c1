#include "store/mCredentials.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

const QString mCredentials::kAutoLogin = QStringLiteral("automatic-login");
const QString mCredentials::kReportUser = QStringLiteral("report-user");
const QString mCredentials::kReportPassword = QStringLiteral("report-password");
const QString mCredentials::kReportCA = QStringLiteral("report-ca");

namespace {
const QString kService = QStringLiteral("com.brondwick.kvJL");

// A read's answer: only "not found" means the item is not stored; a locked
// store, an unlock the person refused, no store running, or a request given up
// on leave it unknown.
mCredentials::Lookup lookup(QKeychain::Error e, const QByteArray &data, QByteArray &secret)
{
    switch (e) {
    case QKeychain::NoError: secret = data; return mCredentials::Lookup::Found;
    case QKeychain::EntryNotFound: return mCredentials::Lookup::Missing;
    default: return mCredentials::Lookup::Refused;
    }
}

class KeychainStore : public mCredentials {
public:
    Lookup lookItem(const QString &item, QByteArray &secret) override
    {
        QByteArray data;
        const QKeychain::Error e = run(new QKeychain::ReadPasswordJob(kService), item, {}, &data);
        return lookup(e, data, secret);
    }
    Written writeItem(const QString &item, const QByteArray &secret) override
    {
        return written(run(new QKeychain::WritePasswordJob(kService), item, secret));
    }
    Written removeItem(const QString &item) override
    {
        const QKeychain::Error e = run(new QKeychain::DeletePasswordJob(kService), item);
        return e == QKeychain::EntryNotFound ? Written::Done : written(e);
    }
    bool available() override
    {
        // A lookup that the store answers, found or not, shows it is running.
        QByteArray data;
        const QKeychain::Error e = run(new QKeychain::ReadPasswordJob(kService), kAutoLogin, {}, &data);
        data.fill('\0');
        return e == QKeychain::NoError || e == QKeychain::EntryNotFound;
    }

private:
    // What a write's or removal's error says. The Secret Service answers a
    // locked keyring with AccessDenied; a prompt the person dismissed, or a
    // wallet that may not be opened, with AccessDeniedByUser.
    static Written written(QKeychain::Error e)
    {
        switch (e) {
        case QKeychain::NoError: return Written::Done;
        case QKeychain::AccessDenied: return Written::Locked;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented: return Written::NoStore;
        default: return Written::Refused;
        }
    }

    // Runs one job, waiting at most kTimeoutMs. The job deletes itself when it
    // ends, also after this call gave up on it (its answer is then dropped).
    static QKeychain::Error run(QKeychain::Job *job, const QString &item, const QByteArray &secret = {},
                                QByteArray *read = nullptr)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(item);
        if (auto *w = qobject_cast<QKeychain::WritePasswordJob *>(job)) w->setBinaryData(secret);
        QEventLoop loop;
        QKeychain::Error error = QKeychain::OtherError;
        bool finished = false;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
            finished = true;
            error = done->error();
            if (auto *r = qobject_cast<QKeychain::ReadPasswordJob *>(done); r && read) *read = r->binaryData();
            loop.quit();
        });
        QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
        job->start();
        if (!finished) loop.exec();
        // No answer in time: as if no store were running.
        return finished ? error : QKeychain::NoBackendAvailable;
    }
};
} // namespace

QString mCredentials::reason(Written outcome)
{
    switch (outcome) {
    case Written::Done: return {};
    case Written::Refused:
        return QStringLiteral("The keyring refused the change, or its prompt was cancelled.  Allow Halvorn to use "
                              "the keyring, then try again.");
    case Written::Locked:
        return QStringLiteral("The keyring is locked.  Unlock it (your desktop may ask for its password), then try "
                              "again.");
    case Written::NoStore:
        return QStringLiteral("The keyring isn't running or didn't answer.  Log in to a desktop session that has one "
                              "(such as GNOME Keyring or KWallet), then try again.");
    }
    return {};
}

std::unique_ptr<mCredentials> mCredentials::system() { return std::make_unique<KeychainStore>(); }
std::unique_ptr<mCredentials> mCredentials::memory() { return std::make_unique<mCredentialsMemory>(); }
