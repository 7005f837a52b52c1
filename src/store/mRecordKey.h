#pragma once
// Record keys: the hash that seeds a new key, the key's text form, the probe for a
// free key, and the filling of text templates with placeholders.
//
// New keys: `mRecordKey::freeKey(db, table, App()->hash(text), key)` (never 0; wraps past 2147483647). Templates:
// `mRecordKey::fill(text, "%KEY%", value)` replaces the first remaining placeholder.
//
// Many new keys in a row: read the keys in use once into `mRecordKey::FreeKeys` (`add`), then `take(start)` per
// record gives what `freeKey` gives (first free key upward, 0 skipped, wrapping) and counts it taken, without
// walking the same run of taken keys again.
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

class mDatabase;

namespace mRecordKey {

// One-at-a-time hash of the text's UTF-8 bytes, on a signed 32-bit value whose
// right shifts copy the sign bit; computed without signed overflow.
qint32 hash(const QString &text);
qint32 hash(const QByteArray &bytes);
// The key as decimal text: "-" before a negative key, "0" for zero.
QString key2str(qint32 key);
// The key after `key` when probing: past 2147483647 comes -2147483648, and 0 is
// skipped (0 means a new, unsaved record).
qint32 nextKey(qint32 key);
// The first key from `start` on (0 counts as 1) that no row of `table` has in
// column `id`, found by one ordered query over the keys at or above it (a second
// one from -2147483648 after the wrap), in a file that is what the store left
// or whose table passes a check first (mDatabase::checkBeforeDecide); false when the
// table can't be read or every key is taken. The table name must be a constant.
bool freeKey(mDatabase &db, const QString &table, qint32 start, qint32 &key);
// The same probe over keys already read: the first key from `start` on (0
// counts as 1) that `used` lacks; 0 when every key is taken.
qint32 freeKey(const QSet<qint32> &used, qint32 start);

// Keys taken, for handing out many new keys in a row (an import): take(start)
// gives what freeKey(used, start) gives and counts the key as taken, in about
// constant time however long the run of taken keys above `start` is.
class FreeKeys {
public:
    // Counts a key as taken (0 is never handed out anyway).
    void add(qint32 key);
    // The first key from `start` on (0 counts as 1) not taken yet, now taken;
    // 0 when every key is taken.
    qint32 take(qint32 start);

private:
    // A taken key -> a later key (in probing order) with only taken keys
    // between them; shortened on every walk.
    QHash<qint32, qint32> m_after;
};

// Replaces the first remaining occurrence of a placeholder such as "%KEY%".
QString fill(QString text, const QString &placeholder, const QString &value);
// Replaces every occurrence (the one placeholder that works so is "%HUE%").
QString fillAll(QString text, const QString &placeholder, const QString &value);

} // namespace mRecordKey
