#pragma once
// The reads of the journal printout and export: each hands every row of one
// query to `each` through mDatabase::read (`each` answers false to stop) and
// answers false when the read failed. The journal reads run on a connected
// journal database, the note reads on a connected notes database.
//
// A read that fails part-way is never the end of the rows: tell it (`mJournalRows::damaged(file, db, outcome)`); an
// export gives up whole with `rbc_xprtCore::abandon(message)` (nothing written), the physician report sends nothing
// (a step whose read found its file damaged, `mDatabase::damaged()`, is told as such), and a search over a list read
// part-way says so each time.
#include "mDatabase.h"

#include <QString>
#include <algorithm>
#include <functional>

namespace mJournalRows {

using Each = std::function<bool(const mDatabase::Row &)>;

// Every category, shared and own alike: id, name.
bool categories(mDatabase &db, const Each &each);
// The notes of `owner` by entry: entry key (main), note key (id).
bool noteKeys(mDatabase &notes, qint32 owner, const Each &each);

// The entries of `owner` (without the private ones unless `privates`) in the
// order of `order` (an order clause made of fixed texts only, or empty).
// Export: id, ownr, desc, evnt, sdat, edat, dunk, clas, priv, hide, dadd, dmod.
bool exportEntries(mDatabase &db, qint32 owner, bool privates, const QString &order, const Each &each);
// Print: id, priv, hide, sdat, edat, desc, clas, evnt, dunk.
bool printEntries(mDatabase &db, qint32 owner, bool privates, const QString &order, const Each &each);
// Whether `owner` has an entry, private or not, in `any` (one row looked at).
bool hasEntries(mDatabase &db, qint32 owner, bool &any);

// The notes of `owner`. Export: id, ownr, main, desc, hide, dadd, dmod.
bool exportNotes(mDatabase &notes, qint32 owner, const Each &each);
// Print: id, desc, hide.
bool printNotes(mDatabase &notes, qint32 owner, const Each &each);

// What a person is told when a read failed part-way (a damaged file): never
// taken as the end of the rows. `file` names the file ("journal", "notes"),
// `outcome` what was done about it ("Nothing was exported.").
QString damaged(const QString &file, const mDatabase &db, const QString &outcome);

// Whether an order clause orders by the entry texts, and which way.
bool ordersByText(const QString &order, bool *descending = nullptr);

// Entries read in an order by the texts, put as the journal list shows them:
// the ones whose text is stored as text stand together between the numbers and
// the blobs (the engine's classes); among them each sorts by its text as it
// reads (`text(e)`, bytes), equal ones by key (`key(e)`).
template <typename It, typename IsText, typename Text, typename Key>
void sortTextsAsRead(It begin, It end, bool descending, IsText isText, Text text, Key key)
{
    const It first = std::find_if(begin, end, isText);
    const It last = std::find_if_not(first, end, isText);
    std::sort(first, last, [&](const auto &a, const auto &b) {
        const int c = text(a).compare(text(b));
        if (c != 0) return descending ? c > 0 : c < 0;
        return key(a) < key(b);
    });
}

} // namespace mJournalRows
