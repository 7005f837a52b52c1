#include "rbc_popmLogin.h"

#include "core/kvJL_logn.h"
#include "store/mDatabase.h"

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

bool rbc_popmLogin::confirm() { return false; }

void rbc_popmLogin::rcrdChanged()
{
    if (confirm()) lognChanged();
    else setKey(prevKey());
}
