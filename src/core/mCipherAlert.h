#pragma once
// The enciphering operations that tell the person of a cipher failure with the
// message "String Encryption Failed ..." (the cipher itself shows nothing).
#include "store/mEncryption.h"

namespace mEncryption {

// The enciphered form of text, or "Fail" after the message.
QString fEncryptString(const QByteArray &key, const QString &text);
// The deciphered text, or "Fail" after the message.
QString fDecryptString(const QByteArray &key, const QString &text);
// Shows the cipher failure message.
void reportFailure();

} // namespace mEncryption
