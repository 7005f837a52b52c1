/*
 * Keeps pairs of key and value in a list and finds them by a linear scan that ignores letter case.
 * Reading, setting and removing share indexOf; setValue appends only when it finds nothing, so no
 * two keys differ in case alone.
 */
#include "store/Dictionary.h"

#include "store/mColour.h"

int Dictionary::indexOf(const QString &key) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].first.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Dictionary::value(const QString &key, const QVariant &fallback) const
{
    // A key stored with an invalid value gives that value, not the fallback.
    const int i = indexOf(key);
    return i < 0 ? fallback : m_items[i].second;
}

void Dictionary::setValue(const QString &key, const QVariant &given)
{
    // Colours are kept in the store's own form, whatever the caller handed in.
    QVariant value = given;
    if (value.typeId() == QMetaType::QColor && value.canConvert<mColour>())
        value = QVariant::fromValue(value.value<mColour>());
    const int i = indexOf(key);
    // Setting "Name" and then "NAME" leaves one pair, still spelled "Name" and in its first place,
    // with the second value.
    if (i < 0) m_items.append({key, value});
    else m_items[i].second = value;
}

bool Dictionary::remove(const QString &key)
{
    const int i = indexOf(key);
    if (i < 0) return false;
    m_items.removeAt(i);
    return true;
}

QStringList Dictionary::keys() const
{
    QStringList out;
    out.reserve(m_items.size());
    for (const auto &it : m_items) out << it.first;
    return out;
}

QString Dictionary::spelling(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? QString() : m_items[i].first;
}

bool Dictionary::isInteger(const QVariant &v)
{
    // Bool, floating point and numeric texts such as "5" do not count as integers.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}
