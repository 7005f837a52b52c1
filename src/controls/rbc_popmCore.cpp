/*
 * Turns a combo box into a closed pop-up whose change notice means a user's choice. A new index
 * passes two gates on its way to coreChanged: m_rowsChanging, held by guardRows while rows come or
 * go, and the lock, held by setChoice while code chooses. The rbc_choice helpers sort a QVariant
 * into number or text and compare row texts.
 */
#include "rbc_popmCore.h"

#include <QAbstractItemModel>
#include <algorithm>

namespace rbc_choice {

bool isNumber(const QVariant &v, qint64 *n)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: *n = v.toLongLong(); return true;
    // A value above the signed range is capped instead of wrapping to a negative one: 2^63 becomes
    // 2^63 - 1.
    case QMetaType::ULongLong:
        *n = qint64(qMin<quint64>(v.toULongLong(), quint64(std::numeric_limits<qint64>::max())));
        return true;
    default: return false;
    }
}

bool isText(const QVariant &v) { return v.metaType().id() == QMetaType::QString; }

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

void guardRows(QComboBox *box, bool *changing)
{
    QAbstractItemModel *model = box->model();
    auto state = std::make_shared<QString>(); // the text before rows arrive
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, box, [box, changing, state] {
        *changing = true;
        *state = box->currentText();
    });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box,
                     [box, changing, state](const QModelIndex &, int first, int last) {
                         // The toolkit chooses row 0 when an empty box gets rows.
                         if (first == 0 && last - first + 1 == box->count() && box->currentIndex() == 0) {
                             // The box connected its own slot to this model first, so row 0 is
                             // already chosen here. The index goes back to -1 while the flag is
                             // still up, which keeps that change quiet too.
                             box->setCurrentIndex(-1);
                             if (box->isEditable()) box->setEditText(*state);
                         }
                         *changing = false;
                     });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, box, [changing] { *changing = true; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, [changing] { *changing = false; });
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, box, [changing] { *changing = true; });
    QObject::connect(model, &QAbstractItemModel::modelReset, box, [changing] { *changing = false; });
}

} // namespace rbc_choice

rbc_popmCore::rbc_popmCore(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    rbc_choice::guardRows(this, &m_rowsChanging);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_rowsChanging) Event_Change();
    });
}

void rbc_popmCore::Event_Change()
{
    if (!isLocked()) coreChanged();
}

void rbc_popmCore::setChoice(const QVariant &choice)
{
    if (!choice.isValid()) return;
    setLock(true);
    if (count() > 0) {
        qint64 n = 0;
        if (rbc_choice::isNumber(choice, &n)) {
            // With 8 rows, 99 chooses row 7 and -5 chooses row 0. The count test above keeps the
            // bounds in order: an empty box would give clamp an upper bound of -1.
            setCurrentIndex(int(std::clamp<qint64>(n, 0, count() - 1)));
        } else if (rbc_choice::isText(choice)) {
            const QString text = choice.toString();
            for (int row = 0; row < count(); ++row) {
                if (rbc_choice::same(itemText(row), text)) {
                    setCurrentIndex(row);
                    break;
                }
            }
        }
    }
    setLock(false);
}
