#include "store/mCredentials.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {
const QString kService = QStringLiteral("com.brondwick.kvJL");
const QString kItem = QStringLiteral("automatic-login");

class KeychainStore : public mCredentials {
public:
    bool read(QByteArray &secret) override
    {
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(kItem);
        if (!run(job)) return false;
        secret = job.binaryData();
        return true;
    }
    bool write(const QByteArray &secret) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(kItem);
        job.setBinaryData(secret);
        return run(job);
    }
    bool remove() override
    {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(kItem);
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
