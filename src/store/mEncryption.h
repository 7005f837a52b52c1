#pragma once
// Enciphering of entry and note texts: Blowfish in 64-bit output feedback,
// keyed by the 16 raw bytes of the session key, starting vector eight zero bytes;
// the cipher bytes are stored as Base64 without line breaks. Each text starts the
// key stream afresh, so equal texts under one key give equal stored texts.
//
// `mCipher::decrypt(QByteArrayView, QByteArray &)` deciphers Base64 bytes into UTF-8 bytes with the key stream the
// cipher keeps (the same for every text under its key).
//
// Enciphered texts: `App()->encryptData(text, App()->userPwd(), encrypt)`; pass `&ok` to learn of a cipher failure
// instead of getting "Fail" (with `&ok` the keyed cipher is kept for the next text under the same key, so many texts
// in a row cost one key set-up; the session's end wipes it). A deciphered text that is no valid UTF-8 (a wrong key)
// is a failure: never show it, never write it back. Never log or show the session key.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

class mDatabase;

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
    // The text of a stored form; false when the cipher failed, the stored form is
    // not Base64, or the deciphered bytes are no UTF-8 text (what a wrong key gives,
    // but for the shortest texts).
    bool decrypt(const QString &stored, QString &text);
    // The same for a stored form held as bytes (UTF-8): the deciphered bytes
    // (the UTF-8 of the text decrypt() gives), made without a QString on the way
    // in or out; false for bytes that are no valid UTF-8, as decrypt().
    bool decrypt(QByteArrayView stored, QByteArray &bytes);
    // A stored form under this key brought to the stored form under `to`, as
    // decrypt then to.encrypt would, without the text in between.
    bool rekey(const QString &stored, mCipher &to, QString &restored);

private:
    bool run(bool encrypt, QByteArray &bytes);
    // Adds the key stream from the zero vector to the bytes (enciphers or deciphers).
    bool applyStream(QByteArray &bytes);
    bool encryptBytes(QByteArray bytes, QString &stored);
    bool decryptBytes(const QString &stored, QByteArray &bytes);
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

// What convertRows does to the owner's texts.
enum class Step {
    Encrypt, // plain rows to enciphered ones under `to`
    Decrypt, // enciphered rows to plain ones under `from`
    Rekey    // enciphered rows from `from` to `to`
};
// Converts the owner's rows of `table` (a constant, "schema.table" for an attached
// file) on an open connection, inside the caller's transaction, with one prepared
// statement. Encrypt and Decrypt leave a row the cipher can't convert as it was and
// count it in failures (their rowids in `failedRows`); Rekey fails on such a row.
// False on a database failure (the caller rolls back).
bool convertRows(mDatabase &db, const QString &table, qint32 owner, Step step, mCipher *from, mCipher *to,
                 int *failures = nullptr, QList<qint64> *failedRows = nullptr);

// Brings every `desc` of the owner's rows of `table` (`main` of the journal file
// or `kvJL` of the notes file) to the wanted form under key, in one transaction;
// rows already in that form are left as they are. A row whose text the cipher
// can't convert is left unchanged and counted in failures. False when the file
// can't be opened or the transaction fails (then nothing changed).
bool convertOwner(const QString &file, const QString &table, qint32 owner, bool encrypt, const QByteArray &key,
                  int *failures = nullptr);

// Re-enciphers every enciphered entry and note text of the owner from oldKey to
// newKey, in the journal file and (when it exists) the notes file, in one
// transaction over both: all or nothing. False when anything failed.
bool rekeyOwner(const QString &journalFile, const QString &notesFile, qint32 owner, const QByteArray &oldKey,
                const QByteArray &newKey);

} // namespace mEncryption
