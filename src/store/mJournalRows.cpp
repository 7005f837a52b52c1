/*
 * Runs fixed select texts through mDatabase::read, with the owner bound as a value and the private
 * filter and order clause joined on as text. The reads of entries and notes first have the whole
 * file checked and hand over no row when that check fails; `categories` and `hasEntries` read
 * straight away. `damaged` words its message from the state a failed read left in the mDatabase,
 * so it needs that same object.
 */
#include "mJournalRows.h"

#include <QFileInfo>

namespace {
const QString kCategories = QStringLiteral("select id,name from clas");
const QString kNoteKeys = QStringLiteral("select main,id from kvJL where ownr=?");
const QString kExportEntries =
    QStringLiteral("select id,ownr,\"desc\",evnt,sdat,edat,dunk,clas,priv,hide,dadd,dmod from main where ownr=?");
const QString kPrintEntries = QStringLiteral("select id,priv,hide,sdat,edat,desc,clas,evnt,dunk from main where ownr=?");
const QString kAnyEntry = QStringLiteral("select 1 from main where ownr=? limit 1");
const QString kPublicOnly = QStringLiteral(" and priv=0");
const QString kExportNotes = QStringLiteral("select id,ownr,main,\"desc\",hide,dadd,dmod from kvJL where ownr=?");
const QString kPrintNotes = QStringLiteral("select id,desc,hide from kvJL where ownr=?");

// The order of the parts matters: `select` must end in its where condition for " and priv=0" to
// extend it, and the order clause comes last. Without privates, the text ends `where ownr=? and
// priv=0 order by "sdat" asc`.
QString entries(const QString &select, bool privates, const QString &order)
{
    return select + (privates ? QString() : kPublicOnly) + order;
}
} // namespace

namespace mJournalRows {

bool categories(mDatabase &db, const Each &each) { return db.read(kCategories, {}, each); }

// Every row of a file is read: a damaged page is found first, not skipped.
bool noteKeys(mDatabase &notes, qint32 owner, const Each &each)
{
    return notes.checkWhole() && notes.read(kNoteKeys, {owner}, each);
}

bool exportEntries(mDatabase &db, qint32 owner, bool privates, const QString &order, const Each &each)
{
    return db.checkWhole() && db.read(entries(kExportEntries, privates, order), {owner}, each);
}

bool printEntries(mDatabase &db, qint32 owner, bool privates, const QString &order, const Each &each)
{
    return db.checkWhole() && db.read(entries(kPrintEntries, privates, order), {owner}, each);
}

bool hasEntries(mDatabase &db, qint32 owner, bool &any)
{
    any = false;
    // Answering false stops the read after its first row. `any` is also false after a failed read,
    // so it means something only when the function returns true.
    return db.read(kAnyEntry, {owner}, [&any](const mDatabase::Row &) {
        any = true;
        return false;
    });
}

bool exportNotes(mDatabase &notes, qint32 owner, const Each &each)
{
    return notes.checkWhole() && notes.read(kExportNotes, {owner}, each);
}

bool printNotes(mDatabase &notes, qint32 owner, const Each &each)
{
    return notes.checkWhole() && notes.read(kPrintNotes, {owner}, each);
}

QString damaged(const QString &file, const mDatabase &db, const QString &outcome)
{
    // The file by its name and what is wrong with it, in words; never the engine's own text.
    const QString cause = db.cause();
    // The most exact message comes first: the damaged file the database names, then its cause in
    // words, then just the name of the file it was opened on.
    if (db.damaged() && !db.damagedFile().isEmpty())
        return QStringLiteral("The %1 file is damaged: its records could not all be read from %2. %3")
            .arg(file, QFileInfo(db.damagedFile()).fileName(), outcome);
    if (!cause.isEmpty())
        return QStringLiteral("The %1 file could not be read whole. %2 %3").arg(file, cause, outcome);
    return QStringLiteral("The %1 file %2 could not be read whole. %3")
        .arg(file, QFileInfo(db.path()).fileName(), outcome);
}

bool ordersByText(const QString &order, bool *descending)
{
    // The space in " desc" keeps the column name from counting as a direction: ` order by "desc"
    // asc` gives true with `descending` false. `descending` is set for other columns too, even
    // when the answer is false.
    if (descending) *descending = order.endsWith(QLatin1String(" desc"));
    return order.startsWith(QLatin1String(" order by \"desc\""));
}

} // namespace mJournalRows
