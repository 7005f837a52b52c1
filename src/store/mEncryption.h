#pragma once
// Enciphering of entry and note texts: Blowfish in 64-bit output feedback,
// keyed by the 16 raw bytes of the session key, starting vector eight zero bytes;
// the cipher bytes are stored as Base64 without line breaks. Each text starts the
// key stream afresh, so equal texts under one key give equal stored texts.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// One keyed cipher; reusable for many texts (each starts from the zero vector).
class mCipher {
public:
    explicit mCipher(const QByteArray &key);
    ~mCipher();
    mCipher(const mCipher &) = delete;
    mCipher &operator=(const mCipher &) = delete;

    bool isValid() const { return m_handle != nullptr; }
    // The stored form of text; false when the cipher failed.
    bool encrypt(const QString &text, QString &stored);
    // The text of a stored form; false when the cipher failed or the stored form
    // is not Base64. A wrong key is no failure: it gives other bytes.
    bool decrypt(const QString &stored, QString &text);
    // The same for a stored form held as bytes (UTF-8): the deciphered bytes
    // (the UTF-8 of the text decrypt() gives when they are valid UTF-8), made
    // without a QString on the way in or out.
    bool decrypt(QByteArrayView stored, QByteArray &bytes);

private:
    bool run(bool encrypt, QByteArray &bytes);
    void *m_handle = nullptr;
    // The key stream from the zero vector, as far as a text needed it: every
    // text starts it afresh, so it is the same for all texts under the key.
    // Secret like the key; wiped with the cipher.
    QByteArray m_stream;
};

namespace mEncryption {

// The enciphered (encrypt) or deciphered form of text, or "Fail" when the cipher
// failed; ok (when given) tells which. Nothing is shown: the caller reports.
QString convert(const QByteArray &key, const QString &text, bool encrypt, bool *ok = nullptr);

// Brings every `desc` of the owner's rows of `table` (`main` of the journal file
// or `kvJL` of the notes file) to the wanted form under key, in one transaction;
// rows already in that form are left as they are. A row whose text the cipher
// can't convert is left unchanged and counted in failures. False when the file
// can't be opened or the transaction fails (then nothing changed).
bool convertOwner(const QString &file, const QString &table, qint32 owner, bool encrypt,
                  const QByteArray &key, int *failures = nullptr);

// Re-enciphers every enciphered entry and note text of the owner from oldKey to
// newKey, in the journal file and (when it exists) the notes file, in one
// transaction over both: all or nothing. False when anything failed.
bool rekeyOwner(const QString &journalFile, const QString &notesFile, qint32 owner,
                const QByteArray &oldKey, const QByteArray &newKey);

} // namespace mEncryption
