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

void rbc_popmClass::db_opsUpdt()
{
    clear();
    if (!pRDB || !pRDB->connect()) return;
    // Owner 0 holds the shared categories; without an account there are no own ones.
    const qint32 user = m_session.id;
    QList<mCategories::Category> own, shared;
    if (user != 0 && mCategories::list(*pRDB, user, own)) addCategories(own);
    if (mCategories::list(*pRDB, 0, shared) && !shared.isEmpty()) {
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
