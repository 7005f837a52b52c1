#include "kvJL_logn.h"

#include "core/mBusy.h"
#include "core/mCipherAlert.h"
#include "core/mDialog.h"
#include "store/mAccount.h"
#include "store/mDatabase.h"
#include "store/mPrefKeys.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QFileInfo>

using namespace mSchema;
using mRecordKey::fill;

kvJL_logn *App() { return qobject_cast<kvJL_logn *>(QCoreApplication::instance()); }

kvJL_logn::~kvJL_logn()
{
    mCredentials::setPromptWatch({});
    // The session's windows go with the program (a window waiting for its
    // deferred deletion too).
    delete pMain.data();
    delete pLog.data();
    wipeKey();
}

QWidget *kvJL_logn::makeLoginWindow() { return windowFactories().login ? windowFactories().login() : nullptr; }
QWidget *kvJL_logn::makeJournalWindow() { return windowFactories().journal ? windowFactories().journal() : nullptr; }

void kvJL_logn::wipeKey()
{
    if (!pPwd.isEmpty()) pPwd.fill('\0');
    pPwd.clear();
    forgetCipher();
}

void kvJL_logn::dataOpen()
{
    if (isFatal()) return;
    pDBu = db_userInit(path2Doc(), kUsersFile);
    if (isFatal()) return;
    if (path2User().isEmpty()) return fatal(fill(kFileFailed, QStringLiteral("%DBF%"), kUsersFile));

    Dictionary *p = prefs();
    if (!p || !p->boolean(mPrefKeys::alog)) return startLogin(false);
    // The keyring asks its person to unlock it: the login window waits with
    // them and logs in when the password comes.
    if (digestPending()) {
        m_autoWaiting = true;
        // The note says what the wait is for: the person's answer in the
        // keyring's prompt, or a keyring that has not answered at all.
        mCredentials::setPromptWatch([this] {
            if (m_autoWaiting) setAutoLoginNote(waitingNote());
        });
        setAutoLoginNote(waitingNote());
        return startLogin(false);
    }
    autoLogin();
}

QString kvJL_logn::waitingNote()
{
    if (mCredentials::promptOpen())
        return QStringLiteral("Automatic login waits for the keyring: unlock it in its prompt, or log in here.");
    return QStringLiteral("Automatic login waits for the keyring, which has not answered yet: wait for it, or log in "
                          "here.");
}

void kvJL_logn::autoLogin()
{
    // The stored digest must match the account's, as at the login window.
    Dictionary *p = prefs();
    const qint32 id = p->integer(mPrefKeys::auid);
    const QString name = p->text(mPrefKeys::aunm);
    const QByteArray digest = p->value(mPrefKeys::apwd).toByteArray();
    // Why the keyring's password was not read, when it was not.
    QString unread;
    switch (digestRead()) {
    case mCredentials::Lookup::Locked:
        unread = QStringLiteral("No automatic login: the keyring stayed locked, so the password it keeps for %1 was "
                                "not read.")
                     .arg(name);
        break;
    case mCredentials::Lookup::NoStore:
        unread = QStringLiteral("No automatic login: the keyring isn't running or didn't answer.");
        break;
    case mCredentials::Lookup::NoAnswer:
        unread = QStringLiteral("No automatic login: the keyring runs but gave no answer within 2 minutes and showed "
                                "no unlock prompt to wait for.");
        break;
    default: break;
    }
    if (digest.isEmpty()) {
        // Why the password could not be read is told in the login window.
        setAutoLoginNote(unread.isEmpty()
                             ? QStringLiteral("No automatic login: the keyring holds no password for %1.").arg(name)
                             : unread);
        return startLogin(false);
    }
    const mAccount::Verdict verdict = mAccount::verify(path2User(), id, digest);
    if (verdict == mAccount::Verdict::Match) return startSession(id, name, digest);
    // A password kept from before the account's password changed is told; one
    // an older preferences file held, tried while the keyring was not read, is
    // not the keyring's: the note tells the keyring unread.
    if (verdict != mAccount::Verdict::NoMatch) setAutoLoginNote(QString());
    else if (!unread.isEmpty()) setAutoLoginNote(unread);
    else
        setAutoLoginNote(
            QStringLiteral("No automatic login: the password kept for %1 is not that account's password.").arg(name));
    startLogin(false);
}

void kvJL_logn::digestAnswered()
{
    // Only while the start's login window still waits for it.
    if (!m_autoWaiting) return;
    // Not under a message box or another wait of the login window: that window
    // is replaced by the session. Once they have closed, the answer is taken.
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(200, this, &kvJL_logn::digestAnswered);
        return;
    }
    m_autoWaiting = false;
    Dictionary *p = prefs();
    if (!p || !p->boolean(mPrefKeys::alog) || pMain || !pLog) return setAutoLoginNote({});
    autoLogin();
}

void kvJL_logn::setAutoLoginNote(const QString &note)
{
    if (note == m_autoNote) return;
    m_autoNote = note;
    emit autoLoginNoteChanged();
}

QString kvJL_logn::db_userInit(const QString &folder, const QString &name)
{
    QString file;
    db_makeFile(folder, name, file, {{kLogn, [](mDatabase &db) { return createTable(db, kCreateLogn); }}});
    return file;
}

bool kvJL_logn::db_userHide(qint32 id) { return mAccount::encrypts(path2User(), id); }

void kvJL_logn::startSession(qint32 id, const QString &name, const QByteArray &password)
{
    // A session started: a keyring's later answer logs nobody in.
    m_autoWaiting = false;
    setAutoLoginNote({});
    pUsr = name;
    wipeKey();
    pPwd = mAccount::sessionKey(password);
    pID = id;
    pHid = db_userHide(id);
    if (pLog) {
        QWidget *w = pLog;
        pLog = nullptr;
        w->close();
        w->deleteLater();
    }
    if (!pMain) pMain = makeJournalWindow();
    if (pMain) {
        pMain->show();
        // The keys typed next belong to it (no window manager may be there to give it them).
        pMain->activateWindow();
    }
}

void kvJL_logn::startLogin(bool keep)
{
    if (pMain) {
        QWidget *w = pMain;
        pMain = nullptr;
        if (!keep) w->close();
        w->deleteLater();
    }
    // The session is over: its key goes.
    wipeKey();
    if (!pLog) {
        pLog = makeLoginWindow();
        if (pLog) {
            pLog->show();
            pLog->activateWindow();
        }
    }
}

QString kvJL_logn::userFull() { return mAccount::fullName(path2User(), userID()); }

QString kvJL_logn::userPHN() { return mAccount::healthNumber(path2User(), userID()); }

mAccount::Files kvJL_logn::accountFiles() const { return {path2Main(), path2Note(), path2Biod(), path2User()}; }

mSession kvJL_logn::session() const { return {userID(), pUsr, userPwd(), userEncrypt(), accountFiles()}; }

void kvJL_logn::startEncrypt(bool encrypt)
{
    const mBusy busy;
    int failures = 0;
    QString cause;
    QStringList left;
    QList<qint32> leftEntries;
    if (mAccount::setEncrypt(accountFiles(), userID(), encrypt, userPwd(), &failures, nullptr, &cause, &left,
                             &leftEntries)
        != mAccount::Change::Done) {
        alertUser(1, kErrorTitle, encipherFailed(encrypt, cause, path2Main()));
        return;
    }
    pHid = encrypt;
    // Each text the cipher could not convert is told by its entry; it keeps its
    // form (a text left enciphered is never shown or written back).
    if (failures > 0) {
        constexpr int kListed = 20;
        QString list = left.mid(0, kListed).join(QStringLiteral(", "));
        if (left.size() > kListed) list += QStringLiteral(" and %1 more").arg(left.size() - kListed);
        mEncryption::toldUndeciphered(leftEntries);
        alertUser(1, QStringLiteral("Encryption"),
                  (encrypt ? QStringLiteral("These texts could not be enciphered and were left as they were: ")
                           : QStringLiteral("These texts could not be deciphered and were left enciphered: "))
                      + list + QLatin1Char('.'));
    }
}

mAccount::Change kvJL_logn::changePassword(qint32 id, const QByteArray &oldDigest, const QByteArray &newDigest,
                                           QString *cause)
{
    const mBusy busy;
    const mAccount::Change done = mAccount::changePassword(accountFiles(), id, oldDigest, newDigest, nullptr, cause);
    if (done != mAccount::Change::Done) return done;
    if (id == pID && !pPwd.isEmpty()) {
        wipeKey();
        pPwd = mAccount::sessionKey(newDigest);
    }
    // The automatic login of this account keeps working with the new password.
    Dictionary *p = prefs();
    if (p && p->integer(mPrefKeys::auid) == id && p->value(mPrefKeys::apwd).toByteArray() == oldDigest) {
        p->setValue(mPrefKeys::apwd, newDigest);
        const mCredentials::Written w = storeDigest(newDigest);
        if (w != mCredentials::Written::Done && p->boolean(mPrefKeys::alog)) {
            // The keyring keeps the old digest, which no longer logs in: automatic login goes off.
            p->setValue(mPrefKeys::alog, false);
            p->setValue(mPrefKeys::apwd, QByteArray());
            mDialog::show(activeWindow(), mDialog::Icon::Caution, QStringLiteral("Automatic Login"),
                          QStringLiteral("Your password was changed, but automatic login is now off: the keyring "
                                         "did not store the new password.  Turn automatic login on again in "
                                         "Preferences."),
                          mCredentials::reason(w));
        }
    }
    return done;
}
