#include "rbc_listCore.h"
#include "rbc_listModel.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace {

// Paints each cell's background through the list, then the cell's text.
class rbc_listDelegate : public QStyledItemDelegate {
public:
    explicit rbc_listDelegate(rbc_listCore *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        painter->save();
        const bool painted = m_list->Event_CellBackgroundPaint(painter, opt.rect, index.row(), index.column());
        painter->restore();
        if (painted) {
            // The background is done: draw the text alone, in the selected
            // text colour where the row is selected.
            if (opt.state & QStyle::State_Selected) {
                opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
                opt.state &= ~QStyle::State_Selected;
            }
            opt.backgroundBrush = Qt::NoBrush;
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    rbc_listCore *m_list;
};

} // namespace

rbc_listCore::rbc_listCore(QWidget *parent) : QTreeView(parent), m_model(new rbc_listModel(this))
{
    setModel(m_model);
    // The header shows no selection: with a selection model of its own it
    // doesn't look at every selected row to paint its sections after each
    // selection change.
    header()->setSelectionModel(new QItemSelectionModel(m_model, header()));
    setItemDelegate(new rbc_listDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(0);
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(true);
    // Any change of the rows: the selection flags are rebuilt when next asked for.
    const auto changed = [this] { rowsChanged(); };
    connect(m_model, &QAbstractItemModel::modelReset, this, changed);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, changed);
    // Removing every row drops the selection without a selection change:
    // tell it as one, so the owner's buttons follow.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { pRst = selectionModel()->hasSelection(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (std::exchange(pRst, false)) Event_SelectionChanged();
    });
}

rbc_listCore::~rbc_listCore() = default;

// ---- rows --------------------------------------------------------------------

int rbc_listCore::rowCount() const { return m_model->rowCount(); }
int rbc_listCore::columnCount() const { return m_model->columnCount(); }
void rbc_listCore::setColumnCount(int count) { m_model->setColumns(count); }
void rbc_listCore::setHeadings(const QStringList &headings) { m_model->setHeadings(headings); }
void rbc_listCore::setColumnAlignment(int column, Qt::Alignment alignment) { m_model->setAlignment(column, alignment); }

int rbc_listCore::addRow(const QStringList &cells, const QVariant &tag)
{
    const int row = rowCount();
    m_model->insertRow(row, cells, tag);
    return row;
}

void rbc_listCore::insertRow(int row, const QStringList &cells, const QVariant &tag)
{
    m_model->insertRow(row, cells, tag);
}

void rbc_listCore::removeRow(int row) { m_model->removeRow(row); }
void rbc_listCore::deleteAllRows() { m_model->removeAll(); }
QString rbc_listCore::cell(int row, int column) const { return m_model->cell(row, column); }
void rbc_listCore::setCell(int row, int column, const QString &text) { m_model->setCell(row, column, text); }
QVariant rbc_listCore::rowTag(int row) const { return m_model->tag(row); }
void rbc_listCore::setRowTag(int row, const QVariant &tag) { m_model->setTag(row, tag); }

void rbc_listCore::setColumnWidths(const QList<int> &percent, const QList<QStringList> &widest, int giver)
{
    m_percent = percent;
    m_widest = widest;
    m_giver = giver;
    fitColumns();
}

void rbc_listCore::fitColumns()
{
    if (m_percent.isEmpty()) return;
    const int room = viewport()->width();
    // A cell's text sits inside the style's focus margins and a grid line.
    const int pad = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    const QFontMetrics fm(font());
    int used = 0;
    QList<int> widths(m_percent.size(), 0);
    for (int c = 0; c < m_percent.size(); ++c) {
        if (c == m_giver || isColumnHidden(c)) continue;
        int w = room * m_percent[c] / 100;
        if (m_percent[c] > 0) {
            w = qMax(w, header()->sectionSizeHint(c));
            for (const QString &text : m_widest.value(c)) w = qMax(w, fm.horizontalAdvance(text) + pad);
        }
        widths[c] = w;
        used += w;
    }
    if (m_giver >= 0 && m_giver < widths.size()) widths[m_giver] = qMax(0, room - used);
    for (int c = 0; c < widths.size(); ++c)
        if (!isColumnHidden(c)) setColumnWidth(c, widths[c]);
}

void rbc_listCore::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    fitColumns();
}

void rbc_listCore::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitColumns();
}

// ---- selection -----------------------------------------------------------------

void rbc_listCore::setMultipleSelection(bool multiple)
{
    if (multiple != allowsMultipleSelection()) selectionModeChanging();
    setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool rbc_listCore::allowsMultipleSelection() const
{
    const auto mode = selectionMode();
    return mode == ExtendedSelection || mode == MultiSelection || mode == ContiguousSelection;
}

bool rbc_listCore::isRowSelected(int row) const { return selectionModel()->isSelected(m_model->index(row, 0)); }

void rbc_listCore::setRowSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount()) return;
    selectionModel()->select(m_model->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

const std::vector<char> &rbc_listCore::selectedRows() const
{
    if (m_selDirty || m_sel.size() != size_t(rowCount())) {
        m_sel.assign(size_t(rowCount()), 0);
        m_selCount = 0;
        for (const QItemSelectionRange &range : selectionModel()->selection())
            for (int row = qMax(0, range.top()); row <= range.bottom() && row < int(m_sel.size()); ++row)
                if (!m_sel[size_t(row)]) {
                    m_sel[size_t(row)] = 1;
                    ++m_selCount;
                }
        m_selFirst = 0;
        m_selDirty = false;
    }
    return m_sel;
}

void rbc_listCore::followSelection(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (m_selDirty || m_sel.size() != size_t(rowCount())) {
        m_selDirty = true;
        return;
    }
    const int lastColumn = m_model->columnCount() - 1;
    const int rows = int(m_sel.size());
    for (const QItemSelectionRange &range : deselected) {
        // A range short of whole rows leaves a row selected while another of its cells is.
        const bool whole = range.left() <= 0 && range.right() >= lastColumn;
        for (int row = qMax(0, range.top()); row <= range.bottom() && row < rows; ++row)
            if (m_sel[size_t(row)] && (whole || !selectionModel()->rowIntersectsSelection(row, {}))) {
                m_sel[size_t(row)] = 0;
                --m_selCount;
            }
    }
    for (const QItemSelectionRange &range : selected)
        for (int row = qMax(0, range.top()); row <= range.bottom() && row < rows; ++row)
            if (!m_sel[size_t(row)]) {
                m_sel[size_t(row)] = 1;
                ++m_selCount;
                m_selFirst = qMin(m_selFirst, row);
            }
}

int rbc_listCore::selectedCount() const
{
    if (!selectionModel()->hasSelection()) return 0;
    selectedRows();
    return m_selCount;
}

int rbc_listCore::listIndex() const
{
    if (!selectionModel()->hasSelection()) return -1;
    const std::vector<char> &flags = selectedRows();
    if (m_selCount == 0) return -1;
    // From the last first selected row on: rows before it were never selected since.
    const auto at = std::find(flags.begin() + qBound(0, m_selFirst, int(flags.size())), flags.end(), 1);
    m_selFirst = int(at - flags.begin());
    return at == flags.end() ? -1 : m_selFirst;
}

void rbc_listCore::setListIndex(int row)
{
    if (row < 0 || row >= rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    // The focus frame goes to a shown cell of the row: from a hidden column the
    // view's next key would select the row at the top instead of the one it
    // moves to.
    int column = 0;
    while (column + 1 < columnCount() && isColumnHidden(column)) ++column;
    selectionModel()->setCurrentIndex(m_model->index(row, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool rbc_listCore::hasSelections() const { return selectionModel()->hasSelection(); }

bool rbc_listCore::isReady() { return rowCount() > 0 && coreReady(); }

void rbc_listCore::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    followSelection(selected, deselected);
    QTreeView::selectionChanged(selected, deselected);
    Event_SelectionChanged();
}

void rbc_listCore::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel() || rect.isNull() || selectionBehavior() != SelectRows) {
        QTreeView::setSelection(rect, command);
        return;
    }
    const QRect r = rect.normalized();
    const QModelIndex first = indexAt(QPoint(isRightToLeft() ? r.right() : r.left(), r.top()));
    const QModelIndex last = indexAt(QPoint(isRightToLeft() ? r.left() : r.right(), r.bottom()));
    if (!first.isValid() && !last.isValid()) {
        if (command & QItemSelectionModel::Clear) selectionModel()->clear();
        return;
    }
    const int top = first.isValid() ? first.row() : 0;
    const int bottom = last.isValid() ? last.row() : rowCount() - 1;
    const QItemSelection rows(m_model->index(qMin(top, bottom), 0),
                              m_model->index(qMax(top, bottom), m_model->columnCount() - 1));
    selectionModel()->select(rows, command);
}

void rbc_listCore::Event_SelectionChanged()
{
    if (!isLocked()) coreSelect();
}

// ---- menus ------------------------------------------------------------------------

void rbc_listCore::Event_EnableMenuItems()
{
    const int count = rowCount();
    if (count == 0) return;
    if (allowsMultipleSelection()) {
        const int selected = selectedCount();
        mi_edit(5)->setEnabled(selected < count || rowsPending());
        mi_edit(6)->setEnabled(selected > 0);
    }
    coreMenuEnable();
}

bool rbc_listCore::menuAction(const QString &name, int index)
{
    return name == QLatin1String("mi_edit") && _mi_edit_Action(index);
}

bool rbc_listCore::event(QEvent *event)
{
    // The bar's shortcuts are the bar's: the view keeps none of them.
    if (event->type() == QEvent::ShortcutOverride
        && mbar_main::instance()->isItemShortcut(static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    return QTreeView::event(event);
}

void rbc_listCore::keyPressEvent(QKeyEvent *event)
{
    // The view's own select-all and copy keys would bypass the Edit menu.
    if (mbar_main::instance()->isItemShortcut(event) || event->matches(QKeySequence::SelectAll)
        || event->matches(QKeySequence::Copy)) {
        event->accept();
        return;
    }
    // The end of the list is the last row of all, not the last one come so far.
    if (event->key() == Qt::Key_End) completeRows();
    // Ctrl+Home and Ctrl+End go where Home and End go, selecting the row (the
    // view would move only the focus frame, so that Return, Delete and Edit
    // would act on a row the frame no longer shows).
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End)
        && event->modifiers().testFlag(Qt::ControlModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ControlModifier, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QTreeView::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
    } else {
        QTreeView::keyPressEvent(event);
    }
    // A move that leaves the frame where it was selects the row under it, as every other move does: the first row
    // the frame took when the list got the focus with nothing selected, or the one row of a list.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!event->modifiers().testFlag(Qt::ShiftModifier) && currentIndex().isValid()
            && !selectionModel()->hasSelection())
            selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        break;
    default: break;
    }
}

bool rbc_listCore::_mi_edit_Action(int index)
{
    if (index != 5 && index != 6) return false;
    const bool all = index == 5;
    completeRows();
    const int count = rowCount();
    setLock(true);
    // Rows already in the wanted state are left alone; the others change in
    // runs, so a long list takes one selection step per run, not per row.
    const std::vector<char> flags = selectedRows();
    QItemSelection change;
    for (int row = 0; row < count;) {
        if (bool(flags[size_t(row)]) == all) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && bool(flags[size_t(row)]) != all) ++row;
        change.select(m_model->index(first, 0), m_model->index(row - 1, m_model->columnCount() - 1));
    }
    if (!change.isEmpty())
        selectionModel()->select(change, all ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    setLock(false);
    coreSelect();
    return true;
}

// ---- painting and focus ----------------------------------------------------------

QColor rbc_listCore::highlightColour() const
{
    return palette().color(isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
}

bool rbc_listCore::Event_CellBackgroundPaint(QPainter *g, const QRect &cell, int row, int column)
{
    if (row < rowCount() && isRowSelected(row)) {
        g->fillRect(cell, highlightColour());
        return true;
    }
    const quint32 colour = coreRowColour(column, row) & 0xFFFFFF;
    if (colour != 0) {
        g->fillRect(cell, QColor::fromRgb(QRgb(0xFF000000u | colour)));
        return true;
    }
    if (row % 2 != 0) {
        g->fillRect(cell, QColor::fromRgb(QRgb(0xFF000000u | kStripe)));
        return true;
    }
    return false;
}

void rbc_listCore::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    Event_GotFocus();
}

void rbc_listCore::focusOutEvent(QFocusEvent *event)
{
    QTreeView::focusOutEvent(event);
    Event_LostFocus();
}
