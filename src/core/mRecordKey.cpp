/*
 * Turns bytes or text into a 32-bit key and looks for an id not yet in a table: freeKey starts at
 * a given key and steps on with nextKey while a row has it. Neither of the two gives 0, though
 * hash can.
 */
#include "mRecordKey.h"

#include "mDatabase.h"

#include <cstdint>
#include <limits>

namespace mRecordKey {
namespace {
// Arithmetic right shift of a 32-bit pattern seen as signed.
inline uint32_t sar(uint32_t v, unsigned n)
{
    const uint32_t shifted = v >> n;
    // Copies the sign into the emptied top bits: 0x80000000 shifted by 6 gives 0x02000000, then
    // 0xFE000000.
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

bool freeKey(mDatabase &db, const QString &table, qint32 start, qint32 &key)
{
    const QString sql = QStringLiteral("select 1 from %1 where id=? limit 1").arg(table);
    qint32 k = start == 0 ? 1 : start;
    // The bound is the count of non-zero 32-bit keys, so each is tried once; `key` is left
    // untouched on failure.
    for (quint64 tries = 0; tries < 0xFFFFFFFFull; ++tries) {
        const QList<QVariantList> found = db.rows(sql, {k});
        if (db.error()) return false;
        if (found.isEmpty()) {
            key = k;
            return true;
        }
        k = nextKey(k);
    }
    return false;
}

QString fill(QString text, const QString &placeholder, const QString &value)
{
    // Replaces the first occurrence only, unlike fillAll.
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) text.replace(at, placeholder.size(), value);
    return text;
}

QString fillAll(QString text, const QString &placeholder, const QString &value)
{
    return text.replace(placeholder, value);
}

} // namespace mRecordKey
