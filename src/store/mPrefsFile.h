#pragma once
// The binary preferences file: big-endian, a version text, a signed 8-bit
// entry count, then entries of a 4-byte key, a type code and a value.
//
// A damaged preferences file (`mPrefsFile::Reading::whole` false) is kept as `….prefs.damaged`, written whole again,
// and the person is told once which settings went back to their defaults.
#include "store/Dictionary.h"

#include <QByteArray>

class QIODevice;

namespace mPrefsFile {

enum TypeCode : qint8 { Int32 = 2, Text = 8, Boolean = 11, Colour = 16 };

// What a read found: whether the file is a preferences file, whole: all the
// entries its count promises, each of a kind the program writes (a key of four
// printable ASCII characters; a known type code, or a reserved one holding
// the byte 4 and "RSVD"), and nothing after the last one (false for a damaged
// file, or any other file: it ended early, went on after its last entry, a
// length, an entry or the count is impossible), and the dictionary's keys
// that took a value from it.
struct Reading {
    bool whole = false;
    QStringList keys;
};

// Overlays `prefs` with the entries of `in`: only keys the dictionary already
// holds (letter case ignored) and only the four known type codes are taken;
// "apwd" only as a text of 16 bytes (a digest), else it is dropped.
// Reading stops at the end of the data or at a damaged length; whatever was
// read completely stands.
Reading read(QIODevice &in, Dictionary &prefs);

// Writes every entry of `prefs` except those named in `skip`.
QByteArray write(const Dictionary &prefs, const QStringList &skip);

// The setting a key holds, in a person's words ("the list font"); empty for
// the keys nobody sets ("apwd", "hide", "msec"). Keys of one setting share words.
QString setting(const QString &key);
// The settings, in a person's words and in key order without repeats, of the
// keys of `prefs` that `taken` (letter case ignored) does not name.
QStringList settingsOtherThan(const Dictionary &prefs, const QStringList &taken);

} // namespace mPrefsFile
