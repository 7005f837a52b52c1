#pragma once
// The bio data of one account: its names and personal health number in its row
// of `logn` (users file) and its rows of `gnrl`, `medi` and `refr` (bio-data
// file), each row keyed by the account id. The bio-data window, the bio
// printout, the bio export and the physician report read the rows with the
// meanings given here; only the bio-data window writes them.
//
// Heights and weights are kept in the unit that `hunt` and `wunt` name (keys
// of the unit pop-ups: 2 centimeters, 3 feet, 4 inches; 2 kilograms, 3
// pounds, 4 stones) and are never converted on the way in or out. Booleans
// are true for a ticked box (`male`: "Male" chosen, NULL when no gender was
// chosen). Pop-up keys are the 1-based positions of the pop-ups' items, 0 for
// no choice. What the person never gave (a key 0, no gender, a physician id,
// height or weight of 0) is never stated: the printout, the export and the
// report leave it blank (`given`).
//
// The rows: `mBiodata` (store/mBiodata.h, widget-free). `mBiodata::read(bioDb, App()->path2User(), id, rec)` gives
// an account's names and PHN (`logn`) and its `gnrl`, `medi`, `refr` rows in a `Record` (`hasGnrl`... per row);
// `write` stores them all or nothing: the users file is attached to the bio-data connection (`attach database ? as
// usr`) so one transaction covers both files; each bio row is updated when present and inserted (`dadd`, `vers`
// "1.2") when missing. Heights and weights are in the unit `hunt`/`wunt` names, never converted.
// `wholeText`/`decimalText` are the display forms of the masks "######" and "#####.00###" (0 shows nothing). The bio
// printout, the bio export and the physician report read the rows through `read`.
//
// The printout and the export read the rows through `mBiodata::read` into a `Record` (the one bio reader;
// `Record::isNull` tells a stored NULL). `mBiodata::listItem(list, key)` is the 1-based item of a "%"-list (empty
// for 0, negative, past the end; "!" kept); `mBiodata::measureText` the mask "#####.00" (0.5 → ".50"). The keyed
// value lists live only there (`maritalList`, `heightUnits`, `weightUnits`, `bloodGroups`, `relations`,
// `numberKinds`): the pop-ups' `kList`, the printout and the export read them.
#include <QString>
#include <QStringList>

#include <optional>

class mDatabase;

namespace mBiodata {

struct Names {
    QString pnom, mnom, snom, phn;
};

struct General {
    QString bday; // SQL date text (year-month-day); empty for none
    std::optional<bool> male; // none: no gender chosen (stored as NULL)
    qint32 stat = 0;
};

struct Medical {
    QString mphy;
    qint32 mnum = 0;
    bool mspn = false;
    double hval = 0;
    qint32 hunt = 0;
    double wval = 0;
    qint32 wunt = 0;
    qint32 blut = 0;
    bool rhes = false;
    bool thrm = false;
};

struct Contact {
    QString name, phon, mail;
    qint32 type = 0;
    bool adir = false;
    bool adnr = false;
};

// What is stored for an account; a part whose row is missing is flagged so.
struct Record {
    bool hasNames = false, hasGnrl = false, hasMedi = false, hasRefr = false;
    Names names;
    General gnrl;
    Medical medi;
    Contact refr;
    bool hasBio() const { return hasGnrl || hasMedi || hasRefr; }
    // The columns of the rows read that hold NULL (stored by another writer):
    // their texts are empty where a file writes them, a Boolean's included.
    QStringList nulls;
    bool isNull(const QString &column) const { return nulls.contains(column); }
};

// Reads the account's rows: the names from the users file and the three bio
// rows through `bio` (unconnected, on the bio-data file; left closed). Each
// file's pages are checked first: a row that damage hides is never taken for
// a missing one. False when a file can't be opened, is found damaged or a
// select fails; `failed` then names the table and `cause` tells why in words
// (mDatabase::cause), where it is known.
bool read(mDatabase &bio, const QString &userFile, qint32 id, Record &out, QString *failed = nullptr,
          QString *cause = nullptr);

// Writes the names into the account's `logn` row and each bio row (updated
// when the account has it, inserted with `dadd` today and `vers` "1.2" when
// not; an update sets `dmod` today and keeps `dadd` and `vers`), all in one
// transaction over both files: either everything is stored or nothing. Both
// files' pages are checked first, inside the transaction, so that a row that
// damage hides is never taken for a missing one and written over. False
// when anything fails, also when the account has no `logn` row; `failed` then
// names the table (or file) that failed, and `bio`'s cause() tells why.
bool write(mDatabase &bio, const QString &userFile, qint32 id, const Record &rec, QString *failed = nullptr);

// ---- display forms -----------------------------------------------------------------
// A whole number as the mask "######" shows it: no grouping or leading zeros;
// 0 shows nothing.
QString wholeText(qint64 value);
// A height or weight as the bio window shows it, stored or converted alike:
// brought to hundredths (halves away from zero), no grouping, no trailing
// zeros ("168", "5.5", "5.51"); a number that shows as 0 (or is not finite)
// shows nothing.
QString decimalText(double value);

// A height or weight as typed: a plain decimal number (digits with at most one
// decimal point and two decimals, blanks around it ignored) from 0 up to, not
// including, kMeasureLimit; an empty field is 0. False for anything else
// (letters, a sign, a comma, an exponent, a third decimal, a number too
// large), `value` then untouched.
constexpr double kMeasureLimit = 100000;
bool readMeasure(const QString &text, double &value);

// ---- the keyed value lists -------------------------------------------------------------
// The one home of each list whose 1-based positions the bio rows store: the
// pop-ups, the printout and the export read them here. Items are separated by
// "%"; an item starting with "!" is shown but can't be chosen.
const QString &maritalList(); // "stat"
const QString &heightUnits(); // "hunt"
const QString &weightUnits(); // "wunt"
const QString &bloodGroups(); // "blut"
const QString &relations();   // "type" of the contact row
const QString &numberKinds(); // "mspn": 1 College, 2 MSP

// The item at the 1-based position `key` of a "%"-list, as the list holds it
// (a hidden item's "!" included); empty for 0, a negative key or one past the end.
QString listItem(const QString &list, qint64 key);
// Whether a number was given: 0 (what an empty field stores) was not.
inline bool given(double value) { return value != 0; }
// A measure as "#####.00" (measureText) followed by a blank and its unit's
// item; empty for a measure never given.
QString measureWithUnit(double value, qint64 unit, const QString &units);

// A number as the mask "#####.00" gives it: no grouping or leading zeros, no
// digit at all before the point for 0, exactly two rounded decimals, "-" before
// a negative value: 180 -> "180.00", 0.5 -> ".50", 0 -> ".00".
QString measureText(double value);

} // namespace mBiodata
