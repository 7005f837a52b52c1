#include "rbc_popmLogin.h"

#include "accounts/wind_pwrd.h"
#include "core/kvJL_logn.h"
#include "store/mDatabase.h"

#include <QPointer>

rbc_popmLogin::rbc_popmLogin(QWidget *parent) : rbc_popmRrcd(parent) { open(); }

rbc_popmLogin::~rbc_popmLogin() = default;

void rbc_popmLogin::rcrdInit()
{
    pRDB = std::make_unique<mDatabase>(App()->path2User());
    db_opsUpdt();
    setKey(App()->userID());
}

void rbc_popmLogin::db_opsUpdt()
{
    clear();
    if (!pRDB || !pRDB->connect()) return;
    const QList<QVariantList> rows = pRDB->rows(QStringLiteral("select id,user from logn"));
    if (!pRDB->error())
        for (const QVariantList &r : rows) addKeyed(mDatabase::toText(r.value(1)), mDatabase::toInt(r.value(0)));
    pRDB->close();
}

int rbc_popmLogin::rcrdDefault()
{
    const int row = findData(App()->userID());
    return row < 0 ? 0 : row;
}

bool rbc_popmLogin::confirm()
{
    const QString name = currentIndex() < 0 ? QString() : currentText();
    QByteArray digest;
    {
        QPointer<wind_pwrd> prompt = new wind_pwrd(window());
        prompt->prompt(window(), name);
        if (!prompt) return false;
        digest = prompt->password();
        delete prompt;
    }
    if (digest.isEmpty()) return false;
    const qint32 key = getKey();
    if (!pRDB || key == 0 || !pRDB->connect()) return false;
    bool ok = false;
    {
        const QList<QVariantList> rows =
            pRDB->rows(QStringLiteral("select cast(pwd as blob) from logn where id=?"), {key});
        ok = !pRDB->error() && rows.size() == 1 && rows.first().value(0).toByteArray() == digest;
    }
    pRDB->close();
    if (ok) {
        pPwd = digest;
        pKey = key;
    }
    return ok;
}

void rbc_popmLogin::rcrdChanged()
{
    if (confirm()) lognChanged();
    else setKey(prevKey());
}
