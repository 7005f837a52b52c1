#pragma once
// Whether a message a person reads is in words only: no bracketed tag such as
// "[NOTE]" and no name of the program's own classes or controls
// ("rbc_listCore", "fld_user"). Header-only, so the store's tests use it too.
#include <QRegularExpression>
#include <QString>

namespace wordsonly {

inline bool inWordsOnly(const QString &message)
{
    static const QRegularExpression internal(QStringLiteral("\\[[A-Za-z_]+\\]|\\b[a-z]+_[A-Za-z]+\\b"));
    return !internal.match(message).hasMatch();
}

} // namespace wordsonly
