#include "store/mEncryption.h"

#include "store/mDatabase.h"
#include "store/mText.h"

#include <QFileInfo>
#include <QSqlError>
#include <gcrypt.h>
#include <mutex>
#include <optional>

namespace {
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(GCRYPT_VERSION);
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

const char kZeroVector[8] = {0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

mCipher::mCipher(const QByteArray &key)
{
    initLibrary();
    if (key.isEmpty()) return;
    gcry_cipher_hd_t h = nullptr;
    if (gcry_cipher_open(&h, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_OFB, 0)) return;
    // About one key in 30,000 fills an S-box entry twice; Blowfish works with it all
    // the same, and refusing it would lock that account out of enciphering.
    gcry_cipher_ctl(h, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
    const gcry_error_t err = gcry_cipher_setkey(h, key.constData(), size_t(key.size()));
    if (err && gcry_err_code(err) != GPG_ERR_WEAK_KEY) {
        gcry_cipher_close(h);
        return;
    }
    m_handle = h;
}

mCipher::~mCipher()
{
    m_stream.fill('\0');
    if (m_handle) gcry_cipher_close(static_cast<gcry_cipher_hd_t>(m_handle));
}

bool mCipher::run(bool encrypt, QByteArray &bytes)
{
    if (!m_handle) return false;
    auto h = static_cast<gcry_cipher_hd_t>(m_handle);
    // Every text starts the key stream afresh from the zero vector.
    if (gcry_cipher_reset(h) || gcry_cipher_setiv(h, kZeroVector, sizeof kZeroVector)) return false;
    if (bytes.isEmpty()) return true;
    auto *p = reinterpret_cast<unsigned char *>(bytes.data());
    const size_t n = size_t(bytes.size());
    const gcry_error_t err =
        encrypt ? gcry_cipher_encrypt(h, p, n, nullptr, 0) : gcry_cipher_decrypt(h, p, n, nullptr, 0);
    return err == 0;
}

bool mCipher::encrypt(const QString &text, QString &stored)
{
    return encryptBytes(mText::withoutLoneSurrogates(text).toUtf8(), stored);
}

bool mCipher::applyStream(QByteArray &bytes)
{
    if (!m_handle) return false;
    // Output feedback enciphers and deciphers by adding the key stream: made once,
    // as long as the longest text so far, instead of a cipher run per text.
    if (m_stream.size() < bytes.size()) {
        QByteArray stream(qMax(bytes.size(), qsizetype(256)), '\0');
        if (!run(true, stream)) return false;
        m_stream.fill('\0');
        m_stream = stream;
    }
    char *p = bytes.data();
    const char *k = m_stream.constData();
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) p[i] ^= k[i];
    return true;
}

bool mCipher::encryptBytes(QByteArray bytes, QString &stored)
{
    if (!applyStream(bytes)) return false;
    stored = QString::fromLatin1(bytes.toBase64());
    return true;
}

bool mCipher::decryptBytes(const QString &stored, QByteArray &bytes)
{
    for (const QChar c : stored)
        if (c.unicode() > 0x7F) return false;
    return decrypt(QByteArrayView(stored.toLatin1()), bytes);
}

bool mCipher::decrypt(const QString &stored, QString &text)
{
    QByteArray bytes;
    if (!decryptBytes(stored, bytes)) return false;
    text = QString::fromUtf8(bytes);
    return true;
}

bool mCipher::rekey(const QString &stored, mCipher &to, QString &restored)
{
    // The text's UTF-8 bytes go from one key to the other without becoming a text.
    QByteArray bytes;
    return decryptBytes(stored, bytes) && to.encryptBytes(std::move(bytes), restored);
}

bool mCipher::decrypt(QByteArrayView stored, QByteArray &bytes)
{
    // Any byte past ASCII is a character past ASCII: no Base64.
    for (const char c : stored)
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    // Decoded in place in the one copy of the stored bytes.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(stored.data(), stored.size()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    bytes = std::move(decoded.decoded);
    if (!applyStream(bytes)) return false;
    // A wrong key gives bytes that are no UTF-8 text (but for the shortest texts):
    // that is a failure, never a text to show or to store again.
    return bytes.isValidUtf8();
}

namespace mEncryption {

QString convert(const QByteArray &key, const QString &text, bool encrypt, bool *ok)
{
    mCipher cipher(key);
    QString out;
    const bool done = encrypt ? cipher.encrypt(text, out) : cipher.decrypt(text, out);
    if (ok) *ok = done;
    return done ? out : QStringLiteral("Fail");
}

namespace {
struct TextRow {
    qint64 rowid;
    QString desc;
};
} // namespace

bool convertRows(mDatabase &db, const QString &table, qint32 owner, Step step, mCipher *from, mCipher *to,
                 int *failures, QList<qint64> *failedRows)
{
    int failed = 0;
    if (failures) *failures = 0;
    if (failedRows) failedRows->clear();
    const bool wantHidden = step != Step::Encrypt; // the rows to convert: enciphered ones, but for Encrypt
    QList<TextRow> todo;
    // A read that stops part-way is a failure of the database (a damaged file
    // is found, named and marked there), never the end of the rows.
    if (!db.read(QStringLiteral("select rowid, desc, hide from %1 where ownr=?").arg(table), {owner},
                 [&](const mDatabase::Row &row) {
                     if (row.toBool(2) == wantHidden)
                         todo.append({row.value(0).toLongLong(), row.toText(1)});
                     return true;
                 }))
        return false;
    if (todo.isEmpty()) return true;
    // A new key leaves the flag as it is.
    mDatabase::Statement update =
        db.statement(step == Step::Rekey ? QStringLiteral("update %1 set desc=? where rowid=?").arg(table)
                                       : QStringLiteral("update %1 set desc=?, hide=? where rowid=?").arg(table));
    if (db.error()) return false;
    const int hide = step == Step::Decrypt ? 0 : 1;
    for (const TextRow &row : std::as_const(todo)) {
        QString stored;
        bool done = false;
        switch (step) {
        case Step::Encrypt: done = to && to->encrypt(row.desc, stored); break;
        case Step::Decrypt: done = from && from->decrypt(row.desc, stored); break;
        case Step::Rekey: done = from && to && from->rekey(row.desc, *to, stored); break;
        }
        if (!done) {
            // A new key must reach every text: one that can't be read stops it all.
            if (step == Step::Rekey) return false;
            ++failed; // the row keeps its text and its flag
            if (failedRows) failedRows->append(row.rowid);
            continue;
        }
        if (!update.run(step == Step::Rekey ? QVariantList{stored, row.rowid} : QVariantList{stored, hide, row.rowid}))
            return false;
    }
    if (failures) *failures = failed;
    return true;
}

bool convertOwner(const QString &file, const QString &table, qint32 owner, bool encrypt, const QByteArray &key,
                  int *failures)
{
    if (failures) *failures = 0;
    mDatabase db(file);
    if (!db.connect()) return false;
    mTransaction t(db);
    // Every page of the file is checked before its texts are rewritten.
    if (!t.started() || !db.checkBeforeRewrite()) return false;
    mCipher cipher(key);
    if (!convertRows(db, table, owner, encrypt ? Step::Encrypt : Step::Decrypt, &cipher, &cipher, failures))
        return false;
    return t.commit();
}

bool rekeyOwner(const QString &journalFile, const QString &notesFile, qint32 owner, const QByteArray &oldKey,
                const QByteArray &newKey)
{
    mCipher from(oldKey), to(newKey);
    if (!from.isValid() || !to.isValid()) return false;
    mDatabase db(journalFile);
    if (!db.connect()) return false;
    QStringList tables{QStringLiteral("main")};
    std::optional<mDatabase::Attached> notes;
    if (!notesFile.isEmpty() && QFileInfo(notesFile).isFile()) {
        // Both files in one transaction: the engine commits them together or not at all.
        if (!notes.emplace(db, notesFile, QStringLiteral("note")).ok()) return false;
        tables << QStringLiteral("note.kvJL");
    }
    mTransaction t(db);
    if (!t.started() || !db.checkBeforeRewrite()) return false;
    for (const QString &table : std::as_const(tables))
        if (!convertRows(db, table, owner, Step::Rekey, &from, &to, nullptr)) return false;
    return t.commit();
}

} // namespace mEncryption
