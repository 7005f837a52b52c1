#pragma once
// The tag each row of the journal list carries (rbc_listModel::Row::tag):
// made by the reading (rbc_listMainReader.cpp) from the engine's cells, read
// by a header click's sort (rbc_listMain::sortOrder) and by the drag, which
// never takes a text that could not be deciphered.
#include "journal/rbc_listMain.h"
#include "store/mDatabase.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <charconv>
#include <cstring>

namespace mainRowTag {

// A row's tag: what a header click sorts by, as the engine holds it, and
// whether its text could not be deciphered. Bits 0-31 the category key; three
// bits each, from bit 32, the kind of the description, start date, stop date
// and category key; bit 44 undeciphered; from bit 45 one bit each for a value
// of these four kept aside (where the cell differs from the stored value).
// A sort in memory orders as the engine does: null, then numbers by value,
// then text, then blobs (both byte by byte).
enum SortKind : quint64 { KindNull = 0, KindInteger = 1, KindReal = 2, KindText = 3, KindBlob = 4 };
inline constexpr int kSortSlot[rbc_listMain::ColCount] = {-1, -1, -1, 0, 1, 2, 3, -1};
inline constexpr int kKindShift = 32;
inline constexpr quint64 kUndeciphered = quint64(1) << 44;
inline constexpr int kAsideShift = 45;

inline quint64 kindOf(mDatabase::Row::Kind kind)
{
    switch (kind) {
    case mDatabase::Row::Kind::Integer: return KindInteger;
    case mDatabase::Row::Kind::Real: return KindReal;
    case mDatabase::Row::Kind::Text: return KindText;
    case mDatabase::Row::Kind::Blob: return KindBlob;
    default: return KindNull;
    }
}

// The stored value of a cell as bytes: the engine's for text and blobs, the
// digits for numbers (a real in its shortest exact form).
inline QByteArray storedBytes(const mDatabase::Row &r, int column)
{
    char digits[32];
    switch (r.kind(column)) {
    case mDatabase::Row::Kind::Integer: {
        const auto end = std::to_chars(digits, digits + sizeof digits, r.value(column).toLongLong()).ptr;
        return QByteArray(digits, end - digits);
    }
    case mDatabase::Row::Kind::Real: {
        const auto end = std::to_chars(digits, digits + sizeof digits, r.value(column).toDouble()).ptr;
        return QByteArray(digits, end - digits);
    }
    case mDatabase::Row::Kind::Null: return {};
    default: return r.bytes(column).toByteArray();
    }
}

// A row's tag: the bits alone, or (a QByteArray) the bits followed by the
// values kept aside, each a 32-bit length and the bytes, in slot order.
// `known` (when given) tells whether the tag is of either form.
inline quint64 tagBits(const QVariant &tag, bool *known = nullptr)
{
    if (known) *known = true;
    if (tag.metaType() == QMetaType::fromType<quint64>()) return *static_cast<const quint64 *>(tag.constData());
    if (tag.metaType() != QMetaType::fromType<QByteArray>()) {
        if (known) *known = false;
        return 0;
    }
    const QByteArray &bytes = *static_cast<const QByteArray *>(tag.constData());
    quint64 bits = 0;
    if (bytes.size() >= qsizetype(sizeof bits)) std::memcpy(&bits, bytes.constData(), sizeof bits);
    return bits;
}

// The value kept aside for a slot (the tag's own bytes, valid while the row
// keeps its tag); false when the tag holds none.
inline bool tagAside(const QVariant &tag, int slot, QByteArrayView &out)
{
    if (tag.typeId() != QMetaType::QByteArray) return false;
    const QByteArray *bytes = static_cast<const QByteArray *>(tag.constData());
    quint64 bits = 0;
    if (bytes->size() < qsizetype(sizeof bits)) return false;
    std::memcpy(&bits, bytes->constData(), sizeof bits);
    qsizetype at = sizeof bits;
    for (int s = 0; s <= slot; ++s) {
        if (!(bits & (quint64(1) << (kAsideShift + s)))) continue;
        qint32 size = 0;
        if (at + qsizetype(sizeof size) > bytes->size()) return false;
        std::memcpy(&size, bytes->constData() + at, sizeof size);
        at += sizeof size;
        if (size < 0 || at + size > bytes->size()) return false;
        if (s == slot) {
            out = QByteArrayView(bytes->constData() + at, size);
            return true;
        }
        at += size;
    }
    return false;
}

inline bool undeciphered(const QVariant &tag) { return tagBits(tag) & kUndeciphered; }
// The category key the row's cell names (the low 32 bits).
inline qint32 tagCategory(quint64 bits) { return qint32(quint32(bits)); }

} // namespace mainRowTag
