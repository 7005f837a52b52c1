#pragma once
// The binary preferences file: big-endian, a version text, a signed 8-bit
// entry count, then entries of a 4-byte key, a type code and a value.
#include "store/Dictionary.h"

#include <QByteArray>

class QIODevice;

namespace mPrefsFile {

enum TypeCode : qint8 { Int32 = 2, Text = 8, Boolean = 11, Colour = 16 };

// Overlays `prefs` with the entries of `in`: only keys the dictionary already
// holds (letter case ignored) and only the four known type codes are taken.
// Reading stops at the end of the data or at a damaged length; whatever was
// read completely stands.
void read(QIODevice &in, Dictionary &prefs);

// Writes every entry of `prefs` except those named in `skip`.
QByteArray write(const Dictionary &prefs, const QStringList &skip);

} // namespace mPrefsFile
