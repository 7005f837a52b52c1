#pragma once
// An insertion-ordered map from short texts to values; keys compare without
// regard to letter case and keep the spelling of their first insertion.
#include <QList>
#include <QString>
#include <QVariant>

class Dictionary {
public:
    bool hasKey(const QString &key) const { return indexOf(key) >= 0; }
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    void setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);
    void clear() { m_items.clear(); }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    QStringList keys() const;
    // The key as the dictionary spells it, or an empty text.
    QString spelling(const QString &key) const;

    QString text(const QString &key) const { return value(key).toString(); }
    int integer(const QString &key) const { return value(key).toInt(); }
    bool boolean(const QString &key) const { return value(key).toBool(); }

    bool operator==(const Dictionary &o) const { return m_items == o.m_items; }

    // True when a value holds a whole number (of any integer kind), not a text.
    static bool isInteger(const QVariant &v);

private:
    int indexOf(const QString &key) const;
    QList<QPair<QString, QVariant>> m_items;
};
