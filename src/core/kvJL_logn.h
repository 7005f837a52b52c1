#pragma once
// Third class of the application object: the users database and the session.
//
// `App()` (core/kvJL_logn.h) returns the one `kvJL_logn`. `App()->prefs()` is the preferences Dictionary
// (case-insensitive keys, core/Dictionary.h). `App()->alertUser(kind, title, message)`; kind -1 is fatal: it sets
// `isFatal()`, ends the event loop with status 1, and callers must stop.
//
// Session windows: `kvJL_logn::makeLoginWindow()` / `makeJournalWindow()` make `wind_logn` / `wind_main`.
#include "kvJL_data.h"
#include "store/mAccount.h"
#include "store/mSession.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class kvJL_logn : public kvJL_data {
    Q_OBJECT
public:
    using kvJL_data::kvJL_data;
    ~kvJL_logn() override;

    // Ends the session's hold on the journal window (closing it unless keep is
    // true, when it is closing already) and shows a login window unless one is held.
    virtual void startLogin(bool keep);
    // Starts the session of an account whose password the caller verified;
    // password is the MD5 digest (16 raw bytes) of the typed password.
    virtual void startSession(qint32 id, const QString &name, const QByteArray &password);
    virtual qint32 userID() const { return pID; }
    virtual QString userName() const { return pUsr; }
    // The users database file; empty when it could not be made.
    virtual QString path2User() const { return pDBu; }
    // The account's full name ("Ann B Lee"), or empty text.
    virtual QString userFull();
    // The account's personal health number, or empty text.
    virtual QString userPHN();
    // The session key: MD5 of the password digest, 16 raw bytes. Never log or show it.
    virtual QByteArray userPwd() const { return pPwd; }
    // Converts the account's stored texts and stores its choice to encipher, all
    // in one transaction; a failure is reported and changes nothing.
    virtual void startEncrypt(bool encrypt);
    // The data folder's files, for the account operations (store/mAccount.h).
    mAccount::Files accountFiles() const;
    // The logged-in account for the store modules (id 0 when nobody is).
    mSession session() const;
    // Changes an account's password digest and re-enciphers its texts in one
    // transaction (mAccount::changePassword); the session's key follows when it
    // is that account's session, and so does the automatic login's stored
    // digest (preferences and keyring) when that account logs in automatically.
    // After Failed, `cause` (when given) is the disk's or the file's part in words.
    virtual mAccount::Change changePassword(qint32 id, const QByteArray &oldDigest, const QByteArray &newDigest,
                                            QString *cause = nullptr);
    virtual bool userEncrypt() const { return pHid; }

    // The windows of the moment (null when none is held).
    QWidget *loginWindow() const { return pLog; }
    QWidget *journalWindow() const { return pMain; }
    // Why the start's automatic login did not happen, or that it waits for the
    // keyring, for the login window to show; empty when there is nothing to say.
    QString autoLoginNote() const { return m_autoNote; }

signals:
    void autoLoginNoteChanged();

protected:
    // Stage 3 of the open.
    void dataOpen() override;
    // Make a new login window / journal window; null while the program has none.
    virtual QWidget *makeLoginWindow();
    virtual QWidget *makeJournalWindow();
    // The open's read of the automatic-login digest answered late.
    void digestAnswered() override;

private:
    QString db_userInit(const QString &folder, const QString &name);
    bool db_userHide(qint32 id);
    // Overwrites and drops the session key.
    void wipeKey();
    // Logs in with the automatic login's account and digest, else shows the
    // login window (with why, when the keyring did not hand the digest over).
    void autoLogin();
    void setAutoLoginNote(const QString &note);
    // The note while the login window waits for the keyring: its unlock
    // prompt open, or no answer yet.
    static QString waitingNote();

    QPointer<QWidget> pMain;
    qint32 pID = 0;
    QString pUsr;
    QPointer<QWidget> pLog;
    QString pDBu;
    QByteArray pPwd;
    bool pHid = false;
    // The login window waits for the keyring's answer to log in automatically.
    bool m_autoWaiting = false;
    QString m_autoNote;
};

// The application object.
kvJL_logn *App();
