/*
 * Puts a message box on failed conversions, and gathers the keys of entries already told in one
 * set that only grows while the program runs.
 */
#include "mCipherAlert.h"

#include "mDialog.h"

namespace mEncryption {

void reportFailure()
{
    mDialog::show(nullptr, mDialog::Icon::None, QStringLiteral("Encryption Error"), QStringLiteral("String Encryption Failed ..."));
}

namespace {
QSet<qint32> &told()
{
    static QSet<qint32> keys;
    return keys;
}
} // namespace

void toldUndeciphered(const QList<qint32> &keys)
{
    for (const qint32 k : keys) told().insert(k);
}

// Hands out a copy, so keys told later don't show up in it.
QSet<qint32> undecipheredTold() { return told(); }

namespace {
QString convertOrReport(const QByteArray &key, const QString &text, bool encrypt)
{
    bool ok = false;
    const QString out = convert(key, text, encrypt, &ok);
    // The box is closed before the result goes back to the caller.
    if (!ok) reportFailure();
    return out;
}
} // namespace

QString fEncryptString(const QByteArray &key, const QString &text) { return convertOrReport(key, text, true); }

QString fDecryptString(const QByteArray &key, const QString &text) { return convertOrReport(key, text, false); }

} // namespace mEncryption
