#pragma once
// The password-change check of the preferences window. Each edit of the three
// password fields goes through confirm (the old password may be empty: an
// account without a password gets one here): a set that breaks a rule disables
// "Change" at once (passLock false); a valid set starts this 100 ms
// single-shot timer, whose firing tests the old password against the
// account's stored digest and gives the verdict (passLock). Only a set whose
// old password passed that test can be changed.
//
// change() stores the new digest and re-enciphers the account's enciphered
// entries and notes from the old key to the new one, all or nothing; the
// digest's update names the old digest in its condition, so a password
// changed meanwhile changes nothing.
#include "core/Hook.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

class rbc_timrPwrd : public QTimer {
    Q_OBJECT
public:
    explicit rbc_timrPwrd(QObject *parent = nullptr);
    ~rbc_timrPwrd() override;

    // The shortest new password, in characters.
    static constexpr int kMinLength = 8;

    enum class Outcome {
        Done,
        NotVerified,  // no verified set: nothing was tried
        NotChanged,   // the stored digest is no longer the old password's, or the account is gone
        CipherFailed, // an enciphered text could not be read under the old key
        Damaged,      // nothing changed: a data file is damaged (failureCause() names it)
        Failed        // a database failure
    };

    // Binds the check to the users database file. A missing file does nothing.
    virtual void linkTo(const QString &usersFile);
    QString linkedFile() const { return pDBu; }
    // Validates the three typed texts (old, new, again).
    virtual void confirm(const QString &oldText, const QString &newText, const QString &again);
    // Stores the verified set's new password; see Outcome.
    virtual Outcome change();
    // Whether the last valid set passed the test of the old password.
    bool verified() const { return pVerified; }
    // The digest of the last valid set's new password (after change(): the one stored).
    QByteArray newPassword() const { return pNew; }
    // After change() answered Failed or Damaged: the disk's or the file's part in words, or empty.
    QString failureCause() const { return m_cause; }

    // ---- events ------------------------------------------------------------
    // Whether the typed passwords allow a change.
    virtual void passLock(bool ok) { on_passLock(ok); }
    Hook<void(bool)> on_passLock;
    // The old password could not be tested: the users file could not be read
    // (`cause` names it, or the folder, in words). "Change" stays disabled.
    virtual void passUnread(const QString &cause) { on_passUnread(cause); }
    Hook<void(const QString &)> on_passUnread;

protected:
    // The deferred test of the old password.
    virtual void Event_Action();

private:
    // The one write of a password change (digest and texts in one step).
    Outcome storeChange(qint32 id, const QByteArray &oldDigest, const QByteArray &newDigest);

    QString pDBu;
    QByteArray pOld;
    QByteArray pNew;
    bool pVerified = false;
    QString m_cause;
};
