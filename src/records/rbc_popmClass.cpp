#include "rbc_popmClass.h"

#include "core/kvJL_logn.h"
#include "store/mDatabase.h"

const QString rbc_popmClass::kUncategorized = QStringLiteral("UNCATEGORIZED");

namespace {
const QString kSelect = QStringLiteral("select id,name from clas where ownr=? order by name");
}

rbc_popmClass::rbc_popmClass(QWidget *parent) : rbc_popmRrcd(parent) { open(); }

rbc_popmClass::~rbc_popmClass() = default;

void rbc_popmClass::rcrdInit()
{
    pRDB = std::make_unique<mDatabase>(App()->path2Main());
    db_opsUpdt();
}

void rbc_popmClass::addCategories(const QList<QVariantList> &rows)
{
    for (const QVariantList &r : rows) addKeyed(mDatabase::toText(r.value(1)), mDatabase::toInt(r.value(0)));
}

void rbc_popmClass::db_opsUpdt()
{
    clear();
    if (!pRDB || !pRDB->connect()) return;
    // Owner 0 holds the shared categories; without an account there are no own ones.
    const qint32 user = App()->userID();
    if (user != 0) {
        const QList<QVariantList> own = pRDB->rows(kSelect, {user});
        if (!pRDB->error()) addCategories(own);
    }
    const QList<QVariantList> shared = pRDB->rows(kSelect, {0});
    if (!pRDB->error() && !shared.isEmpty()) {
        if (count() > 0) insertSeparator(count());
        addCategories(shared);
    }
    if (count() > 0) insertSeparator(count());
    addKeyed(kUncategorized, 0);
    setKey(0);
    pRDB->close();
}

void rbc_popmClass::update()
{
    const QString shown = currentIndex() >= 0 ? currentText() : QString();
    db_opsUpdt();
    if (!shown.isEmpty()) setChoice(shown);
}
