#include "rbc_bbtnImmu.h"

#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mSchema.h"
#include "details/wind_immu.h"

namespace {
const QString kSelectImmu = QStringLiteral("select id from immu where id=? and ownr=?");
const QString kDeleteImmu = QStringLiteral("delete from immu where id=? and ownr=?");
const QString kMoveImmu = QStringLiteral("update immu set id=? where id=? and ownr=?");
} // namespace

rbc_bbtnImmu::rbc_bbtnImmu(QWidget *parent)
    : rbc_bbtnLog(parent)
{
    setLook(QStringLiteral("btn_immu"), QStringLiteral("Immunization..."),
            QStringLiteral("Record the vaccine and the date of this immunization"));
    setEnabled(false);
    connect(this, &QToolButton::clicked, this, [this] { Event_Action(); });
}

void rbc_bbtnImmu::Event_Action()
{
    {
        wind_immu details;
        details.showDetails(dbKey(), window());
    }
    holdRecord();
}

QString rbc_bbtnImmu::dbTable() const { return mSchema::kImmu; }

bool rbc_bbtnImmu::db_hasRecord(qint32 key)
{
    mDatabase db(App()->path2Main());
    if (!db.connect()) return false;
    return !db.rows(kSelectImmu, {key, App()->userID()}).isEmpty();
}

void rbc_bbtnImmu::db_opsDelete(qint32 key)
{
    mDatabase db(App()->path2Main());
    if (!db.connect()) return;
    if (db.rows(kSelectImmu, {key, App()->userID()}).size() == 1) db.exec(kDeleteImmu, {key, App()->userID()});
}

bool rbc_bbtnImmu::db_opsMove(qint32 from, qint32 to)
{
    mDatabase db(App()->path2Main());
    bool moved = false;
    if (db.connect()) {
        db.exec(kMoveImmu, {to, from, App()->userID()});
        moved = !db.error();
    }
    return moved;
}
