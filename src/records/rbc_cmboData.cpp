/*
 * Fills a combo box from one column of a table and keeps the person's choice across reloads. init
 * makes the database object and calls update, which reads every row into a local list before it
 * touches the box, then rebuilds it and chooses the old key again.
 */
#include "rbc_cmboData.h"

#include "store/mDatabase.h"
#include "store/mRecords.h"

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
    QList<mRecords::Keyed> rows;
    QString why;
    if (!dataRows(rows, why)) {
        // A shorter list is never shown as if whole: the rows stay as they were.
        dataUnread(why);
        return;
    }
    const bool locked = isLocked();
    setLock(true);
    // Both are read before clear, which empties them.
    const qint32 key = getKey();
    const QString typed = currentText();
    clear();
    for (const mRecords::Keyed &r : rows) addItem(r.text, r.key);
    if (!rows.isEmpty()) setKey(key);
    // A chosen record that is gone leaves the text empty, so its old name can't pass for a typed
    // one.
    if (chosenRow() < 0) setEditText(key == 0 ? typed : QString());
    setLock(locked);
}

bool rbc_cmboData::dataRows(QList<mRecords::Keyed> &rows, QString &why)
{
    const QString record = dataRecord();
    const QString table = dataTable();
    // Returns with `why` still empty.
    if (!pRDB || !mRecords::isPlainName(record) || !mRecords::isPlainName(table)) return false;
    const bool read = pRDB->connect() && mRecords::keyedTexts(*pRDB, table, record, rows);
    if (!read) why = pRDB->cause();
    pRDB->close();
    return read;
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
    // update calls this with the lock already set, so the earlier state comes back, not plain
    // false.
    setLock(locked);
}

qint32 rbc_cmboData::getKey() const
{
    const int row = chosenRow();
    return row < 0 ? 0 : itemData(row).toInt();
}
