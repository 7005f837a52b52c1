/*
 * Accepts an order text only if it matches one strict pattern and its column is in a fixed list.
 */
#include "mJournalOrder.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace mJournalOrder {

QString clause(const QString &order)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*order\\s+by\\s+\"?([A-Za-z]+)\"?(?:\\s+(asc|desc))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QString columns[] = {QStringLiteral("desc"), QStringLiteral("sdat"), QStringLiteral("edat"),
                                      QStringLiteral("clas")};
    const QRegularExpressionMatch m = form.match(order);
    if (!m.hasMatch()) return {};
    const QString column = m.captured(1).toLower();
    if (std::find(std::begin(columns), std::end(columns), column) == std::end(columns)) return {};
    // A missing direction captures as empty text, which isn't "desc", so `ORDER BY sDat` becomes `
    // order by "sdat" asc`. The leading space lets the clause follow a select directly.
    const bool descending = m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
    return QStringLiteral(" order by \"") + column
           + (descending ? QStringLiteral("\" desc") : QStringLiteral("\" asc"));
}

} // namespace mJournalOrder
