#include "rbc_popmLogin.h"

#include "accounts/wind_pwrd.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "store/mAccount.h"
#include "store/mSchema.h"

#include <QPointer>

rbc_popmLogin::rbc_popmLogin(QWidget *parent) : rbc_popmRrcd(parent) { open(); }

rbc_popmLogin::~rbc_popmLogin() = default;

void rbc_popmLogin::rcrdInit()
{
    pDBu = App()->path2User();
    db_opsUpdt();
    setKey(App()->userID());
}

void rbc_popmLogin::db_opsUpdt()
{
    clear();
    bool read = false;
    QString why;
    const QList<mAccount::Listed> accounts = mAccount::list(pDBu, &read, &why);
    for (const mAccount::Listed &account : accounts) addKeyed(account.user, account.id);
    // No shorter list as if whole: told, and the picker stays empty.
    m_unread = !read && !pDBu.isEmpty();
    if (m_unread)
        mDialog::show(window(), mDialog::Icon::Stop, mSchema::kErrorTitle,
                      mAccount::unreadText(why));
}

int rbc_popmLogin::rcrdDefault()
{
    const int row = findData(App()->userID());
    return row < 0 ? 0 : row;
}

bool rbc_popmLogin::confirm()
{
    const QString name = currentIndex() < 0 ? QString() : currentText();
    const qint32 shown = getKey();
    QByteArray digest;
    {
        QPointer<wind_pwrd> prompt = new wind_pwrd(window());
        // A wrong password is told in the prompt, which stays for another try.
        prompt->setCheck([this, shown](const QByteArray &typed, QString &unread) {
            return shown != 0 && mAccount::verify(pDBu, shown, typed, &unread) == mAccount::Verdict::Match;
        });
        prompt->prompt(window(), name);
        if (!prompt) return false;
        digest = prompt->password();
        delete prompt;
    }
    if (digest.isEmpty()) return false;
    const qint32 key = getKey();
    if (key == 0) return false;
    const bool ok = mAccount::verify(pDBu, key, digest) == mAccount::Verdict::Match;
    if (ok) {
        pPwd = digest;
        pKey = key;
    }
    return ok;
}

void rbc_popmLogin::setKey(qint32 key)
{
    rbc_popmRrcd::setKey(key);
    m_shownRow = currentIndex();
}

void rbc_popmLogin::passwordChanged(qint32 key, const QByteArray &digest)
{
    if (key != 0 && key == pKey && !digest.isEmpty()) pPwd = digest;
}

void rbc_popmLogin::rcrdChanged()
{
    if (confirm()) {
        m_shownRow = currentIndex();
        lognChanged();
        return;
    }
    // Refused: the row shown before comes back under the lock, also when the
    // previous key names no row (an account that no longer exists).
    const int row = m_shownRow;
    rbc_popmRrcd::setKey(prevKey());
    if (row >= 0 && currentIndex() != row) setChoice(row);
    m_shownRow = currentIndex();
}
