#pragma once
// The order clause of a journal query, rebuilt from the list's known columns.
// The journal list, its printout and its export all sort the entries the way
// the list shows them; the text they hand each other is never pasted into SQL.
//
// Order clauses of the journal (list, printout, export): `mJournalOrder::clause(order)` (store/) rebuilds " order by
// "column" asc|desc" from the list's known columns only; never append a handed-over order text.
#include <QString>

namespace mJournalOrder {

// " order by "column" asc" or " order by "column" desc" for an order text that
// sorts by one of the list's columns (desc, sdat, edat, clas; the name quoted
// or not, any letter case, the direction optional: ascending); the empty text
// for anything else.
QString clause(const QString &order);

} // namespace mJournalOrder
