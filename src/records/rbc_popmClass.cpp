#include "rbc_popmClass.h"

#include "core/mDialog.h"
#include "store/mCategories.h"
#include "store/mDatabase.h"
#include "store/mSchema.h"

const QString rbc_popmClass::kUncategorized = QStringLiteral("UNCATEGORIZED");
const QString rbc_popmClass::kUnread = QStringLiteral("(categories not read)");

rbc_popmClass::rbc_popmClass(const mSession &session, QWidget *parent) : rbc_popmRrcd(parent), m_session(session)
{
    open();
}

rbc_popmClass::~rbc_popmClass() = default;

void rbc_popmClass::rcrdInit()
{
    pRDB = std::make_unique<mDatabase>(m_session.files.journal);
    // A pop-up that opens starts a step of its own: what it can't read is told.
    forgetTold();
    db_opsUpdt();
}

void rbc_popmClass::addCategories(const QList<mCategories::Category> &rows)
{
    for (const mCategories::Category &c : rows) addKeyed(c.name, c.id);
}

rbc_popmClass::Rows rbc_popmClass::db_opsRead()
{
    Rows rows;
    if (!pRDB) return rows;
    // Owner 0 holds the shared categories; without an account there are no own ones.
    const qint32 user = m_session.id;
    for (int pass = 0; pass < 2; ++pass) {
        rows = Rows();
        rows.whole = pRDB->connect() && (user == 0 || mCategories::list(*pRDB, user, rows.own))
                     && mCategories::list(*pRDB, 0, rows.shared);
        if (!rows.whole) rows.why = pRDB->cause();
        pRDB->close();
        // The journal someone else changed, found sound and taken: told, and its categories read as it holds them.
        if (rows.whole || !mDatabase::isChangedCause(rows.why)) break;
        tellUnread(rows.why);
    }
    return rows;
}

QString rbc_popmClass::s_told;

bool rbc_popmClass::untold(const QString &text)
{
    // A file someone else changed is taken where it is first met: each such change is told, none repeats one before.
    if (mDatabase::isChangedCause(text)) {
        s_told.clear();
        return true;
    }
    if (s_told == text && !text.isEmpty()) return false;
    s_told = text;
    return true;
}

void rbc_popmClass::forgetTold() { s_told.clear(); }

void rbc_popmClass::tellUnread(const QString &why)
{
    const QString text = mCategories::unreadText(why);
    if (!untold(text)) return;
    mDialog::show(window(), mDialog::Icon::Stop, mSchema::kErrorTitle, text);
}

qint32 rbc_popmClass::getKey() const { return m_unread ? m_heldKey : rbc_popmRrcd::getKey(); }

void rbc_popmClass::setKey(qint32 key)
{
    if (m_unread) m_heldKey = key;
    rbc_popmRrcd::setKey(key);
}

void rbc_popmClass::db_opsFill(const Rows &rows)
{
    const qint32 held = getKey();
    clear();
    m_ownRows = 0;
    if (!rows.whole) {
        // No journal file (no data folder): no rows.
        if (m_session.files.journal.isEmpty()) return;
        // Not a shorter list as if whole: one row that says so, and the key kept.
        tellUnread(rows.why);
        m_unread = true;
        m_heldKey = held;
        addItem(kUnread);
        setChoice(0);
        return;
    }
    m_unread = false;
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
    // A category that could not be read is not taken for a deleted one: the rows stay as they were.
    if (!rows.whole) {
        tellUnread(rows.why);
        return;
    }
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
