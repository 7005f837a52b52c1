#pragma once
// The automatic-login account picker of the preferences window: one row per
// account of the users file, showing its login name, keyed by its id. The rows
// are read once, when the picker is made, and the logged-in account is shown.
// Accounts that can't be read are told (naming the file or the folder) and
// leave the picker empty, isUnread: the window then saves nothing of it.
//
// An account becomes the automatic-login account only after its password was
// confirmed in the password prompt (confirm); password() hands out the digest
// last confirmed, empty until one was.
#include "records/rbc_popmRrcd.h"

#include <QByteArray>
#include <QString>

class rbc_popmLogin : public rbc_popmRrcd {
    Q_OBJECT
public:
    explicit rbc_popmLogin(QWidget *parent = nullptr);
    ~rbc_popmLogin() override;

    // Asks for the password of the account shown (wind_pwrd); true when it
    // matches that account's stored digest, which password() then hands out.
    // A wrong password, Cancel and an unreadable users file look alike: false,
    // and the digest confirmed before stays.
    virtual bool confirm();
    // The digest (16 raw bytes) last confirmed; empty when none was.
    virtual QByteArray password() const { return pPwd; }
    // The account whose password password() is; 0 when none was confirmed.
    qint32 confirmedKey() const { return pKey; }
    // Whether the accounts could not be read when the picker was made.
    bool isUnread() const { return m_unread; }
    // The password of account `key` changed to `digest`: a digest confirmed
    // for it follows, so a later Save keeps the one that logs in.
    void passwordChanged(qint32 key, const QByteArray &digest);

    // Shows the row of a stored key (see rbc_popmRrcd) and remembers the row
    // shown, which a refused choice brings back.
    void setKey(qint32 key) override;

    // ---- events ------------------------------------------------------------
    // A change of account that was confirmed.
    virtual void lognChanged() { on_lognChanged(); }
    Hook<void()> on_lognChanged;

protected:
    QString rcrdList() override { return {}; }
    void rcrdInit() override;
    // The row of the logged-in account.
    int rcrdDefault() override;
    // A choice by the person: confirmed, or the account shown before comes back.
    void rcrdChanged() override;

    QByteArray pPwd;
    qint32 pKey = 0;

private:
    void db_opsUpdt();

    // The users file the rows came from.
    QString pDBu;
    // The row shown before the person's choice (also when the stored key
    // names no row, such as an account that no longer exists).
    int m_shownRow = -1;
    bool m_unread = false;
};
