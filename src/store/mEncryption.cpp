#include "store/mEncryption.h"

#include "store/mDatabase.h"

#include <QFileInfo>
#include <QSqlError>
#include <gcrypt.h>
#include <mutex>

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
    const gcry_error_t err = encrypt ? gcry_cipher_encrypt(h, p, n, nullptr, 0)
                                     : gcry_cipher_decrypt(h, p, n, nullptr, 0);
    return err == 0;
}

bool mCipher::encrypt(const QString &text, QString &stored)
{
    QByteArray bytes = text.toUtf8();
    if (!run(true, bytes)) return false;
    stored = QString::fromLatin1(bytes.toBase64());
    return true;
}

bool mCipher::decrypt(const QString &stored, QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    for (const QChar c : stored)
        if (c.unicode() > 0x7F) return false;
    QByteArray bytes = decoded.decoded;
    if (!run(false, bytes)) return false;
    text = QString::fromUtf8(bytes);
    return true;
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
    if (!m_handle) return false;
    // Output feedback deciphers by adding the key stream: made once, as long
    // as the longest text so far, instead of a cipher run per text.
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

// The owner's rows of `table` whose `hide` equals `hidden`.
QList<TextRow> ownerRows(mDatabase &db, const QString &table, qint32 owner, bool hidden, bool *ok)
{
    QList<TextRow> out;
    QSqlQuery q = db.exec(QStringLiteral("select rowid, desc, hide from %1 where ownr=?").arg(table), {owner});
    if (db.error()) {
        *ok = false;
        return out;
    }
    while (q.next())
        if (mDatabase::toBool(q.value(2)) == hidden)
            out.append({q.value(0).toLongLong(), mDatabase::toText(q.value(1))});
    *ok = !q.lastError().isValid();
    return out;
}
} // namespace

bool convertOwner(const QString &file, const QString &table, qint32 owner, bool encrypt,
                  const QByteArray &key, int *failures)
{
    int failed = 0;
    if (failures) *failures = 0;
    mDatabase db(file);
    if (!db.connect()) return false;
    if (!db.transaction()) return false;
    bool ok = true;
    const QList<TextRow> todo = ownerRows(db, table, owner, !encrypt, &ok);
    mCipher cipher(key);
    const QString update = QStringLiteral("update %1 set desc=?, hide=? where rowid=?").arg(table);
    for (const TextRow &row : todo) {
        if (!ok) break;
        QString converted;
        const bool done = encrypt ? cipher.encrypt(row.desc, converted) : cipher.decrypt(row.desc, converted);
        if (!done) {
            ++failed; // the row keeps its text and its flag
            continue;
        }
        db.exec(update, {converted, encrypt ? 1 : 0, row.rowid});
        ok = !db.error();
    }
    if (failures) *failures = failed;
    if (!ok || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

bool rekeyOwner(const QString &journalFile, const QString &notesFile, qint32 owner,
                const QByteArray &oldKey, const QByteArray &newKey)
{
    mCipher from(oldKey), to(newKey);
    if (!from.isValid() || !to.isValid()) return false;
    mDatabase db(journalFile);
    if (!db.connect()) return false;
    QStringList tables{QStringLiteral("main")};
    if (!notesFile.isEmpty() && QFileInfo(notesFile).isFile()) {
        // Both files in one transaction: the engine commits them together or not at all.
        db.exec(QStringLiteral("attach database ? as note"), {notesFile});
        if (db.error()) return false;
        tables << QStringLiteral("note.kvJL");
    }
    if (!db.transaction()) return false;
    bool ok = true;
    for (const QString &table : std::as_const(tables)) {
        const QList<TextRow> rows = ownerRows(db, table, owner, true, &ok);
        const QString update = QStringLiteral("update %1 set desc=? where rowid=?").arg(table);
        for (const TextRow &row : rows) {
            QString plain, stored;
            ok = ok && from.decrypt(row.desc, plain) && to.encrypt(plain, stored);
            if (!ok) break;
            db.exec(update, {stored, row.rowid});
            ok = !db.error();
        }
        if (!ok) break;
    }
    if (!ok || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

} // namespace mEncryption
