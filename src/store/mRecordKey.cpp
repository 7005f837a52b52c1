#include "store/mRecordKey.h"

#include "store/mDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstdint>
#include <limits>

namespace mRecordKey {
namespace {
// Arithmetic right shift of a 32-bit pattern seen as signed.
inline uint32_t sar(uint32_t v, unsigned n)
{
    const uint32_t shifted = v >> n;
    return (v & 0x80000000u) ? shifted | ~(0xFFFFFFFFu >> n) : shifted;
}
} // namespace

qint32 hash(const QByteArray &bytes)
{
    uint32_t h = 0;
    for (const char c : bytes) {
        h += uint32_t(uint8_t(c));
        h += h << 10;
        h ^= sar(h, 6);
    }
    h += h << 3;
    h ^= sar(h, 11);
    h += h << 15;
    return qint32(h); // two's complement: the same 32 bits read as signed
}

qint32 hash(const QString &text) { return hash(text.toUtf8()); }

QString key2str(qint32 key) { return QString::number(key); }

qint32 nextKey(qint32 key)
{
    if (key == std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::min();
    return key == -1 ? 1 : key + 1;
}

qint32 freeKey(const QSet<qint32> &used, qint32 start)
{
    qint32 key = start == 0 ? 1 : start;
    for (quint64 n = 0; n < (quint64(1) << 32); ++n, key = nextKey(key))
        if (!used.contains(key)) return key;
    return 0;
}

void FreeKeys::add(qint32 key)
{
    if (key != 0 && !m_after.contains(key)) m_after.insert(key, nextKey(key));
}

qint32 FreeKeys::take(qint32 start)
{
    // Every key but 0 is taken: 2^32 - 1 of them.
    if (quint64(m_after.size()) >= (quint64(1) << 32) - 1) return 0;
    const qint32 first = start == 0 ? 1 : start;
    qint32 key = first;
    for (auto it = m_after.constFind(key); it != m_after.cend(); it = m_after.constFind(key)) key = *it;
    // Every key walked over now leads straight past the one handed out.
    const qint32 after = nextKey(key);
    for (qint32 k = first; k != key;) {
        auto it = m_after.find(k);
        k = *it;
        *it = after;
    }
    m_after.insert(key, after);
    return key;
}

bool freeKey(mDatabase &db, const QString &table, qint32 start, qint32 &key)
{
    // One ordered walk over the keys at or above the candidate finds the first gap;
    // only when every key up to 2147483647 is taken does a second walk start over
    // from -2147483648, ending where the first one began.
    // A key no row is found to hold is free only in a file that is what the store left, or whose table passes a
    // check of its pages now: a row that damage hides would lose its key to the new one.
    if (!db.checkBeforeDecide(QStringLiteral("main"), table)) return false;
    const QString sql = QStringLiteral("select id from %1 where id>=? order by id").arg(table);
    const qint32 first = start == 0 ? 1 : start;
    qint32 k = first;
    for (int pass = 0; pass < 2; ++pass) {
        bool top = false, full = false;
        // A read that stops part-way fails with the database's error (a damaged
        // file found and marked), never taken for the end of the keys.
        if (!db.read(sql, {k}, [&](const mDatabase::Row &row) {
                const qint64 id = row.value(0).toLongLong();
                if (id < k) return true; // a repeated key, or the skipped 0
                if (id > k) return false; // a gap: k is free
                if (k == std::numeric_limits<qint32>::max()) {
                    top = true;
                    return false;
                }
                k = nextKey(k);
                full = pass == 1 && k >= first; // around once: every key is taken
                return !full;
            }))
            return false;
        if (full) return false;
        if (!top) {
            key = k;
            return true;
        }
        k = std::numeric_limits<qint32>::min();
        if (pass == 0 && first == k) return false;
    }
    return false;
}

QString fill(QString text, const QString &placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) text.replace(at, placeholder.size(), value);
    return text;
}

QString fillAll(QString text, const QString &placeholder, const QString &value)
{
    return text.replace(placeholder, value);
}

} // namespace mRecordKey
