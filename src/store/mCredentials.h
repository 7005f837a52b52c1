#pragma once
// The protected store that keeps the automatic-login password digest.
#include <QByteArray>
#include <memory>

class mCredentials {
public:
    virtual ~mCredentials() = default;
    // The stored secret; false when there is none or the store can't be read.
    virtual bool read(QByteArray &secret) = 0;
    virtual bool write(const QByteArray &secret) = 0;
    virtual bool remove() = 0;

    // The system's store (Secret Service through QtKeychain, never an insecure fallback).
    static std::unique_ptr<mCredentials> system();
    // A store that lives in memory only, for tests.
    static std::unique_ptr<mCredentials> memory();
};

class mCredentialsMemory : public mCredentials {
public:
    bool read(QByteArray &secret) override
    {
        if (!m_has) return false;
        secret = m_secret;
        return true;
    }
    bool write(const QByteArray &secret) override
    {
        m_secret = secret;
        m_has = true;
        return true;
    }
    bool remove() override
    {
        m_secret.clear();
        m_has = false;
        return true;
    }
    bool has() const { return m_has; }

private:
    QByteArray m_secret;
    bool m_has = false;
};
