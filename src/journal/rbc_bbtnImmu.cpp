/*
 * Opens the immunisation details for the key the base class works on, and gives that base its
 * lookup and delete in the immunisation table.
 */
#include "rbc_bbtnImmu.h"

#include "core/kvJL_logn.h"
#include "store/mJournal.h"
#include "details/wind_immu.h"

rbc_bbtnImmu::rbc_bbtnImmu(QWidget *parent) : rbc_bbtnLog(parent)
{
    setLook(QStringLiteral("btn_immu"), QStringLiteral("Immunization..."),
            QStringLiteral("Record the vaccine and the date of this immunization"));
    setEnabled(false);
    connect(this, &QToolButton::clicked, this, [this] { Event_Action(); });
}

void rbc_bbtnImmu::Event_Action()
{
    if (dbKey() == 0) {
        noKey(); // no entry to file a record under: nothing opens, and the window says why
        return;
    }
    {
        wind_immu details;
        details.setPending(pendingRecord());
        details.showDetails(dbKey(), window());
    }
    // Asks the table, not the dialog: for a new entry the key is held only if a record exists now.
    holdRecord();
}

bool rbc_bbtnImmu::db_hasRecord(qint32 key) { return mJournal::hasImmunisation(App()->session(), key); }

void rbc_bbtnImmu::db_opsDelete(qint32 key) { mJournal::removeImmunisation(App()->session(), key); }
