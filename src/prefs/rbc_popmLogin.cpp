#include "rbc_popmLogin.h"

#include "accounts/wind_pwrd.h"
#include "core/kvJL_logn.h"
#include "store/mAccount.h"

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
    for (const mAccount::Listed &account : mAccount::list(pDBu)) addKeyed(account.user, account.id);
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
        prompt->setCheck([this, shown](const QByteArray &typed) {
            return shown != 0 && mAccount::verify(pDBu, shown, typed) == mAccount::Verdict::Match;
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
