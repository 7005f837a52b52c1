#pragma once
// The enciphering operations that tell the person of a cipher failure with the
// message "String Encryption Failed ..." (the cipher itself shows nothing).
#include "store/mEncryption.h"

#include <QList>
#include <QSet>

namespace mEncryption {

// The enciphered form of text, or "Fail" after the message.
QString fEncryptString(const QByteArray &key, const QString &text);
// The deciphered text, or "Fail" after the message.
QString fDecryptString(const QByteArray &key, const QString &text);
// Shows the cipher failure message.
void reportFailure();
// The entries whose texts a step told as left enciphered (by their keys): a
// list that meets them is not to tell them again.
void toldUndeciphered(const QList<qint32> &keys);
QSet<qint32> undecipheredTold();

} // namespace mEncryption
