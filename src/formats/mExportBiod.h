#pragma once
// The bio part of an export file, byte for byte: an account's names and
// health number (`logn`) and its general, medical and contact rows, in CSV,
// iCalendar, XHTML or XML. The bio export writer (export/rbc_xprtBiod) and
// the journal export's bio block write these texts; the import reads the CSV
// and XML forms back, so block markers, column, element and attribute names
// are part of the file format.
//
// The part is: the head, the sections chosen by the mask (1 general, 2
// medical, 4 contact; other bits choose nothing) in that order, each only
// when its row is stored, then the foot. A mask of 0 or below gives nothing.
//
// Values: CSV texts through mExportText::csvValue (a comma, line end or
// backslash in a name stays one field and reads back), XML texts through
// markup, XHTML texts through htmlText, iCalendar texts through icalText. Templates are filled in
// one pass (mExportText::fill), so a value holding "%KEY%" is written as is.
// A general row without a birth date writes an empty date; a NULL column
// (rows stored by another writer) writes the empty text for a Boolean, a unit
// or the blood group, 0 for another key, .00 for a measure and the second
// text of a choice.
//
// Bio part (`formats/mExportBiod`, widget-free): `part(rec, mask, format, fullName, idText)` gives the bio head, the
// sections of the mask (1 general, 2 medical, 4 contact, in that order; a section only when its row is stored) and
// the bio foot, from an `mBiodata::Record`; nothing for a mask of 0 or below. `rbc_xprtBiod` (export) reads the rows
// and writes it: `exportBiod(mask, id)` on its own open export (the bio-data window's File "Export...", mask 7), and
// the static `writeBiod(out, format, mask, id)` on any open stream: the journal export's bio block by "xbio". A
// subclass answers `mainOptions` to open the assistant on its options page.
#include "store/mBiodata.h"

#include <QString>

namespace mExportBiod {

// Section bits of the mask ("xbio").
enum Section : int { General = 1, Medical = 2, Contact = 4, All = 7 };

// The head of the bio part: iCalendar "COMMENT: user bio", XHTML the centred
// "Patient: " heading with `fullName` (escaped here), XML the `UserBio` start
// tag with `idText`; CSV and any other code nothing.
QString head(int format, const QString &fullName, const QString &idText);
// The foot: CSV "table,end", XML the `UserBio` end tag and an empty line.
QString foot(int format);

// One section of `rec` in the format, or nothing when its row is not stored
// or the format code is not 1 to 4. `idText` is the account id as key2str
// gives it (the CSV id columns).
QString general(const mBiodata::Record &rec, int format, const QString &idText);
QString medical(const mBiodata::Record &rec, int format, const QString &idText);
QString contact(const mBiodata::Record &rec, int format, const QString &idText);

// The whole bio part: head, the chosen sections, foot; empty for a mask of 0
// or below.
QString part(const mBiodata::Record &rec, qint32 mask, int format, const QString &fullName, const QString &idText);

// ---- conversions ------------------------------------------------------------------
// A number as the mask "#####.00" shows it: no digit before the point for a
// whole part of 0 (0.5 ".50", 0 ".00"), "-" before a negative value.
QString measureText(double value);
// The item at the 1-based key of a list whose items are separated by "%";
// the empty text for any key outside the list.
QString keyedItem(const QString &list, qint32 key);

} // namespace mExportBiod
