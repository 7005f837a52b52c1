#include "rbc_cmboData.h"

#include "store/mDatabase.h"
#include "store/mRecordKey.h"

#include <QRegularExpression>

namespace {
const QString kSelect = QStringLiteral("select id, %REC% from %TBL%");

// Table and column names go into the statement's text: plain identifiers only.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}
} // namespace

rbc_cmboData::rbc_cmboData(QWidget *parent) : rbc_cmboCore(parent) {}

rbc_cmboData::~rbc_cmboData() = default;

void rbc_cmboData::init()
{
    const QString path = dataPath();
    if (path.isEmpty()) return;
    pRDB = std::make_unique<mDatabase>(path);
    update();
}

void rbc_cmboData::update()
{
    const QString record = dataRecord();
    const QString table = dataTable();
    const QString sql =
        mRecordKey::fill(mRecordKey::fill(kSelect, QStringLiteral("%REC%"), record), QStringLiteral("%TBL%"), table);

    const bool locked = isLocked();
    setLock(true);
    const qint32 key = getKey();
    const QString typed = currentText();
    clear();
    if (pRDB && isIdentifier(record) && isIdentifier(table) && pRDB->connect()) {
        const QList<QVariantList> rows = pRDB->rows(sql);
        if (!pRDB->error()) {
            for (const QVariantList &r : rows) addItem(mDatabase::toText(r.value(1)), mDatabase::toInt(r.value(0)));
            if (!rows.isEmpty()) setKey(key);
        }
        pRDB->close();
    }
    if (chosenRow() < 0) setEditText(key == 0 ? typed : QString());
    setLock(locked);
}

void rbc_cmboData::setKey(qint32 key)
{
    const bool locked = isLocked();
    setLock(true);
    for (int row = 0; row < count(); ++row) {
        if (itemData(row).toInt() == key) {
            setCurrentIndex(row);
            if (currentText() != itemText(row)) setEditText(itemText(row));
            break;
        }
    }
    setLock(locked);
}

qint32 rbc_cmboData::getKey() const
{
    const int row = chosenRow();
    return row < 0 ? 0 : itemData(row).toInt();
}
