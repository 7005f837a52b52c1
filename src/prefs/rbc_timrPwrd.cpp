#include "rbc_timrPwrd.h"

#include "core/kvJL_logn.h"
#include "store/mAccount.h"

#include <QFileInfo>

namespace {
qsizetype characters(const QString &text) { return text.toUcs4().size(); }
} // namespace

rbc_timrPwrd::rbc_timrPwrd(QObject *parent) : QTimer(parent)
{
    setSingleShot(true);
    setInterval(100);
    connect(this, &QTimer::timeout, this, [this] { Event_Action(); });
}

rbc_timrPwrd::~rbc_timrPwrd() = default;

void rbc_timrPwrd::linkTo(const QString &usersFile)
{
    if (usersFile.isEmpty() || !QFileInfo(usersFile).isFile()) return;
    pDBu = usersFile;
}

void rbc_timrPwrd::confirm(const QString &oldText, const QString &newText, const QString &again)
{
    pVerified = false;
    // An empty old password is tested like any other (its digest is that of the empty text).
    const bool valid =
        characters(newText) >= kMinLength && characters(again) >= kMinLength && oldText != newText && again == newText;
    if (!valid) {
        stop();
        passLock(false);
        return;
    }
    pOld = mAccount::digest(oldText);
    pNew = mAccount::digest(newText);
    start();
}

void rbc_timrPwrd::Event_Action()
{
    if (pDBu.isEmpty() || pOld.isEmpty()) return; // no verdict
    QString unread;
    const mAccount::Verdict verdict = mAccount::verify(pDBu, App()->userID(), pOld, &unread);
    if (verdict == mAccount::Verdict::Unreadable) {
        // No verdict: nothing can be changed, and the person is told why.
        pVerified = false;
        passLock(false);
        passUnread(unread);
        return;
    }
    pVerified = verdict == mAccount::Verdict::Match;
    passLock(pVerified);
}

rbc_timrPwrd::Outcome rbc_timrPwrd::change()
{
    if (!pVerified || pOld.isEmpty() || pNew.isEmpty()) return Outcome::NotVerified;
    pVerified = false;
    return storeChange(App()->userID(), pOld, pNew);
}

rbc_timrPwrd::Outcome rbc_timrPwrd::storeChange(qint32 id, const QByteArray &oldDigest, const QByteArray &newDigest)
{
    m_cause.clear();
    if (pDBu.isEmpty() || id == 0) return Outcome::Failed;
    // One transaction over the users, journal and notes files; the session's key follows.
    switch (App()->changePassword(id, oldDigest, newDigest, &m_cause)) {
    case mAccount::Change::Done: return Outcome::Done;
    case mAccount::Change::NotChanged: return Outcome::NotChanged;
    case mAccount::Change::CipherFailed: return Outcome::CipherFailed;
    case mAccount::Change::Damaged: return Outcome::Damaged;
    case mAccount::Change::Failed: break;
    }
    return Outcome::Failed;
}
