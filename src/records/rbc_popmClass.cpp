#include "rbc_popmClass.h"

#include "store/mCategories.h"
#include "store/mDatabase.h"

const QString rbc_popmClass::kUncategorized = QStringLiteral("UNCATEGORIZED");

rbc_popmClass::rbc_popmClass(const mSession &session, QWidget *parent) : rbc_popmRrcd(parent), m_session(session)
{
    open();
}

rbc_popmClass::~rbc_popmClass() = default;

void rbc_popmClass::rcrdInit()
{
    pRDB = std::make_unique<mDatabase>(m_session.files.journal);
    db_opsUpdt();
}

void rbc_popmClass::addCategories(const QList<mCategories::Category> &rows)
{
    for (const mCategories::Category &c : rows) addKeyed(c.name, c.id);
}

rbc_popmClass::Rows rbc_popmClass::db_opsRead()
{
    Rows rows;
    if (!pRDB || !pRDB->connect()) return rows;
    rows.connected = true;
    // Owner 0 holds the shared categories; without an account there are no own ones.
    const qint32 user = m_session.id;
    rows.ownRead = user == 0 || mCategories::list(*pRDB, user, rows.own);
    rows.sharedRead = mCategories::list(*pRDB, 0, rows.shared);
    pRDB->close();
    return rows;
}

void rbc_popmClass::db_opsFill(const Rows &rows)
{
    clear();
    m_ownRows = 0;
    if (!rows.connected) return;
    addCategories(rows.own);
    m_ownRows = count();
    if (!rows.shared.isEmpty()) {
        if (count() > 0) insertSeparator(count());
        addCategories(rows.shared);
    }
    if (count() > 0) insertSeparator(count());
    addKeyed(kUncategorized, 0);
    setKey(0);
}

void rbc_popmClass::db_opsUpdt() { db_opsFill(db_opsRead()); }

void rbc_popmClass::update()
{
    const Rows rows = db_opsRead();
    // A category that could not be read is not taken for a deleted one.
    if (!rows.connected || !rows.ownRead || !rows.sharedRead) return;
    const qint32 shown = getKey();
    db_opsFill(rows);
    const int row = shown == 0 ? -1 : rowOfKey(shown);
    if (row >= 0) setChoice(row);
}

QList<qint32> rbc_popmClass::keysNamed(const QString &name) const
{
    QList<qint32> own, shared;
    for (int row = 0; row < count(); ++row) {
        const QVariant tag = itemData(row);
        if (!tag.isValid() || tag.toInt() == 0 || itemText(row) != name) continue;
        (row < m_ownRows ? own : shared) << tag.toInt();
    }
    return own.isEmpty() ? shared : own;
}
