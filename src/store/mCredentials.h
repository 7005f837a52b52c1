#pragma once
// The protected store: named items of secrets and installation settings. It
// keeps the automatic-login password digest and the report server's account.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

class mCredentials {
public:
    // Item names, as the system store files them (service "com.brondwick.kvJL").
    static const QString kAutoLogin;      // the automatic-login password digest
    static const QString kReportUser;     // the report server's account name
    static const QString kReportPassword; // its password
    static const QString kReportCA;       // the CA file that signs the report server's certificate

    // How a write or a removal went.
    enum class Written {
        Done,     // stored (or removed; an item that was not there counts as removed)
        Refused,  // the store, or the person in its prompt, refused it
        Locked,   // the store is locked and was not unlocked
        NoStore   // no store answered: none is running, or it gave no answer in time
    };
    // Why a write or removal did not happen and what the person can do, in
    // sentences for a message's explanation; empty for Done.
    static QString reason(Written outcome);

    virtual ~mCredentials() = default;
    // What a read found: the item, no such item, or a store that did not hand
    // it over (locked, its unlock refused, or not running): the item may well
    // be stored, and the person should unlock the store, not store it again.
    enum class Lookup { Found, Missing, Refused };
    virtual Lookup lookItem(const QString &item, QByteArray &secret) = 0;
    // The stored item; false when there is none or the store can't be read.
    bool readItem(const QString &item, QByteArray &secret) { return lookItem(item, secret) == Lookup::Found; }
    virtual Written writeItem(const QString &item, const QByteArray &secret) = 0;
    virtual Written removeItem(const QString &item) = 0;
    // Whether the store answers at all (a desktop without a keyring has none).
    // Gives up after kTimeoutMs rather than wait on a dead service.
    virtual bool available() { return true; }

    // How long one request to the system's store may take.
    static constexpr int kTimeoutMs = 3000;

    // The automatic-login digest.
    bool read(QByteArray &secret) { return readItem(kAutoLogin, secret); }
    Written write(const QByteArray &secret) { return writeItem(kAutoLogin, secret); }
    Written remove() { return removeItem(kAutoLogin); }

    // The system's store (Secret Service through QtKeychain, never an insecure fallback).
    static std::unique_ptr<mCredentials> system();
    // A store that lives in memory only, for tests.
    static std::unique_ptr<mCredentials> memory();
};

class mCredentialsMemory : public mCredentials {
public:
    Lookup lookItem(const QString &item, QByteArray &secret) override
    {
        if (m_down) return Lookup::Refused;
        const auto it = m_items.constFind(item);
        if (it == m_items.constEnd()) return Lookup::Missing;
        // A locked keyring still tells which items it holds, not their secrets.
        if (m_locked) return Lookup::Refused;
        secret = *it;
        return Lookup::Found;
    }
    Written writeItem(const QString &item, const QByteArray &secret) override
    {
        if (m_down) return Written::NoStore;
        if (m_refusal != Written::Done) return m_refusal;
        ++m_changes;
        m_items.insert(item, secret);
        return Written::Done;
    }
    Written removeItem(const QString &item) override
    {
        if (m_down) return Written::NoStore;
        if (m_refusal != Written::Done) return m_refusal;
        ++m_changes;
        m_items.remove(item);
        return Written::Done;
    }
    bool has(const QString &item = kAutoLogin) const { return m_items.contains(item); }
    bool available() override { return !m_down; }
    // Tests: a store that is not running.
    void setDown(bool down) { m_down = down; }
    // Tests: a store that runs but is locked: it answers which items it holds
    // (and that others are missing) but hands over no secret.
    void setLocked(bool locked) { m_locked = locked; }
    // Tests: a store that answers reads but refuses every write and removal
    // this way (Done: takes them again).
    void refuseWrites(Written refusal) { m_refusal = refusal; }
    // Tests: how many writes and removals the store took.
    int changes() const { return m_changes; }

private:
    QHash<QString, QByteArray> m_items;
    bool m_down = false;
    bool m_locked = false;
    Written m_refusal = Written::Done;
    int m_changes = 0;
};
