#include "store/mCredentials.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

const QString mCredentials::kAutoLogin = QStringLiteral("automatic-login");
const QString mCredentials::kReportUser = QStringLiteral("report-user");
const QString mCredentials::kReportPassword = QStringLiteral("report-password");
const QString mCredentials::kReportCA = QStringLiteral("report-ca");

namespace {
const QString kService = QStringLiteral("com.brondwick.kvJL");

class KeychainStore : public mCredentials {
public:
    bool readItem(const QString &item, QByteArray &secret) override
    {
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(item);
        if (!run(job)) return false;
        secret = job.binaryData();
        return true;
    }
    bool writeItem(const QString &item, const QByteArray &secret) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(item);
        job.setBinaryData(secret);
        return run(job);
    }
    bool removeItem(const QString &item) override
    {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(item);
        return run(job) || job.error() == QKeychain::EntryNotFound;
    }

private:
    static bool run(QKeychain::Job &job)
    {
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
        return job.error() == QKeychain::NoError;
    }
};
} // namespace

std::unique_ptr<mCredentials> mCredentials::system() { return std::make_unique<KeychainStore>(); }
std::unique_ptr<mCredentials> mCredentials::memory() { return std::make_unique<mCredentialsMemory>(); }
