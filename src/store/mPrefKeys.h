#pragma once
// The preference keys: their names, kinds and defaults, in the order of the
// preferences file. Use these constants instead of writing a key's text.
//
// Preference keys are the constants of store/mPrefKeys.h (`mPrefKeys::lfnt`), never bare texts; colours in the
// Dictionary are `mColour` (store/mColour.h) and read as QColor through `value<QColor>()`.
#include "store/Dictionary.h"

#include <QString>

namespace mPrefKeys {

inline const QString lfnt = QStringLiteral("lfnt"); // list font name
inline const QString lsiz = QStringLiteral("lsiz"); // list font size
inline const QString dprv = QStringLiteral("dprv"); // mark private entries in the list
inline const QString dhue = QStringLiteral("dhue"); // private entries' colour
inline const QString umrk = QStringLiteral("umrk"); // mark uncertain entries in the list
inline const QString uhue = QStringLiteral("uhue"); // uncertain entries' colour
inline const QString pfnt = QStringLiteral("pfnt"); // print font name
inline const QString psiz = QStringLiteral("psiz"); // print font size
inline const QString pprv = QStringLiteral("pprv"); // print private entries
inline const QString pmrk = QStringLiteral("pmrk"); // mark private entries in print
inline const QString phue = QStringLiteral("phue"); // private entries' print colour
inline const QString pbio = QStringLiteral("pbio"); // bio-data sections printed (mask)
inline const QString pnte = QStringLiteral("pnte"); // print notes
inline const QString xfmt = QStringLiteral("xfmt"); // export format
inline const QString xpth = QStringLiteral("xpth"); // export folder
inline const QString xprv = QStringLiteral("xprv"); // export private entries
inline const QString xbio = QStringLiteral("xbio"); // bio-data sections exported (mask)
inline const QString xnte = QStringLiteral("xnte"); // export notes
inline const QString spth = QStringLiteral("spth"); // data folder's saved location
inline const QString mflg = QStringLiteral("mflg"); // confirmation questions (mask)
inline const QString cuse = QStringLiteral("cuse"); // use a default category
inline const QString ckey = QStringLiteral("ckey"); // default category key
inline const QString alog = QStringLiteral("alog"); // automatic login
inline const QString auid = QStringLiteral("auid"); // automatic login account id
inline const QString aunm = QStringLiteral("aunm"); // automatic login account name
inline const QString apwd = QStringLiteral("apwd"); // automatic login digest (credential store only)
inline const QString hide = QStringLiteral("hide"); // encipher texts
inline const QString wtQn = QStringLiteral("wtQn"); // report link on
inline const QString mhst = QStringLiteral("mhst"); // report server host
inline const QString mprt = QStringLiteral("mprt"); // report server port
inline const QString msec = QStringLiteral("msec"); // reserved

// Fills prefs with every key's default, in file order. `documents` is the
// saved-location text of the Documents folder (the default folders).
void setDefaults(Dictionary &prefs, const QString &documents);

} // namespace mPrefKeys
