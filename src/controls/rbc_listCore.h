#pragma once
// The list box of the program: a view over a light row model (texts per cell,
// one tag per row) that
// - paints row backgrounds: selected rows in the highlight colour, rows the
//   owner colours through coreRowColour in that colour (0 = no colour), and
//   the other odd rows striped FCFCE3;
// - passes every selection change on through coreSelect, except while its
//   change lock is set, which it is during Select All and Select None so
//   that these report once;
// - enables and carries out the Edit menu's Select All and Select None while
//   it has the focus (the menu keys go through the menu bar, so a disabled
//   item can't be reached by its key either);
// - keeps track of whether it has the keyboard focus.
//
// Selection: `rbc_listCore` keeps one flag per row, updated from each selection change (`selectedCount`, `listIndex`
// cost no walk over the rows), selects a Shift range as one range, and the selection buffer `dbKeys()` of
// `rbc_listData` is built when read. Keep new per-selection work proportional to the change.
//
// `rbc_listCore::setColumnWidths(percent, widest, giver)` keeps column widths in percent of the rows' room on every
// resize and font change; no shown column is narrower than its heading or its sample texts at the list's font, and
// column `giver` takes what is left.
//
// Removing all rows (a reload) that drops a selection is reported as a selection change (`coreSelect`, so
// `dataSelect`): a window's buttons follow the selection after every reload, View change and sort.
//
// The keys move the selection with the focus frame: the frame stays on a shown column (`setListIndex`), and
// Ctrl+Home/Ctrl+End select as Home/End do.
//
// Rows can be dragged where the view enables drags (`setDragEnabled(true)`); the model's rows are drag-enabled.
#include "core/Hook.h"
#include "core/mbar_main.h"

#include <QTreeView>
#include <vector>

class rbc_listModel;

class rbc_listCore : public QTreeView, public mbar_handler {
    Q_OBJECT
public:
    // The stripe of odd rows without a colour of their own.
    static constexpr quint32 kStripe = 0xFCFCE3;

    explicit rbc_listCore(QWidget *parent = nullptr);
    ~rbc_listCore() override;

    // ---- rows ----------------------------------------------------------------
    int rowCount() const;
    int columnCount() const;
    void setColumnCount(int count);
    void setHeadings(const QStringList &headings);
    void setColumnAlignment(int column, Qt::Alignment alignment);
    // Column widths in percent of the rows' room, kept on every resize and font
    // change; no shown column is narrower than its heading or than its sample
    // texts (`widest`, none for a column without) at the list's font. Column
    // `giver` takes what is left, giving up the room the others need.
    void setColumnWidths(const QList<int> &percent, const QList<QStringList> &widest, int giver);
    // Adds a row at the end, or before `row`; answers the new row's number.
    int addRow(const QStringList &cells, const QVariant &tag = {});
    void insertRow(int row, const QStringList &cells, const QVariant &tag = {});
    void removeRow(int row);
    void deleteAllRows();
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    QVariant rowTag(int row) const;
    void setRowTag(int row, const QVariant &tag);
    rbc_listModel *rows() const { return m_model; }
    // Rows still on their way (a reload that reads in the background): true
    // until the last has come. completeRows waits for them all; whatever
    // depends on every row (Select All, End, counts) calls it first.
    virtual bool rowsPending() const { return false; }
    virtual void completeRows() {}

    // ---- selection -----------------------------------------------------------
    // Several rows may be selected (extended selection) or one.
    void setMultipleSelection(bool multiple);
    bool allowsMultipleSelection() const;
    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    int selectedCount() const;
    // The first selected row, or -1; setListIndex selects that row alone.
    int listIndex() const;
    void setListIndex(int row);

    // ---- operations ------------------------------------------------------------
    // The menu bar's enabling pass and command delivery, while focused.
    void menuEnable() override { Event_EnableMenuItems(); }
    bool menuAction(const QString &name, int index) override;
    // With rows: Select All and Select None for a multiple-selection list,
    // then coreMenuEnable.
    virtual void Event_EnableMenuItems();
    // The Edit menu's handler: 5 Select All, 6 Select None; true when consumed.
    virtual bool _mi_edit_Action(int index);
    virtual bool hasSelections() const;
    // True while the list has the keyboard focus.
    virtual bool hasFocus() const { return pFoc; }
    // False for an empty list, else the owner's coreReady answer.
    virtual bool isReady();

    // The system's highlight colour, in which selected rows are painted.
    QColor highlightColour() const;
    // The background of a cell: true when the list painted it itself.
    virtual bool Event_CellBackgroundPaint(QPainter *g, const QRect &cell, int row, int column);

    // ---- events ------------------------------------------------------------
    // The colour of a cell of an unselected row (0xRRGGBB); 0 = none.
    virtual quint32 coreRowColour(int column, int row) { return on_coreRowColour(column, row); }
    virtual bool coreReady() { return on_coreReady(); }
    virtual void coreSelect() { on_coreSelect(); }
    virtual void coreMenuEnable() { on_coreMenuEnable(); }

    Hook<quint32(int, int)> on_coreRowColour;
    Hook<bool()> on_coreReady;
    Hook<void()> on_coreSelect;
    Hook<void()> on_coreMenuEnable;

protected:
    virtual void Event_GotFocus() { pFoc = true; }
    virtual void Event_LostFocus() { pFoc = false; }
    virtual void Event_SelectionChanged();
    // Raised before setMultipleSelection changes the selection mode.
    virtual void selectionModeChanging() {}
    virtual void selectCache() {}
    virtual void selectRestore() {}
    virtual bool isLocked() const { return pLck; }
    virtual void setLock(bool state) { pLck = state; }

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    // The rows the rectangle touches, as one range: the rows are flat, so a
    // step that extends a selection of 100,000 rows costs no walk over them.
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;

    // The row flags (which rows are selected) are kept up to date from each
    // selection change, so that a change costs in proportion to its size, not
    // to the size of the selection; a change of the rows rebuilds them when
    // they are next asked for.
    const std::vector<char> &selectedRows() const;

private:
    void rowsChanged() { m_selDirty = true; }
    void followSelection(const QItemSelection &selected, const QItemSelection &deselected);

    rbc_listModel *m_model;
    mutable std::vector<char> m_sel; // one flag per row
    mutable int m_selCount = 0;
    mutable int m_selFirst = 0; // no row before it is selected
    mutable bool m_selDirty = true;
    bool pFoc = false;
    bool pLck = false;
    bool pRst = false; // a selection was there when the rows were reset
    void fitColumns();
    QList<int> m_percent;        // column widths in percent; empty: the view's own
    QList<QStringList> m_widest; // the widest texts of each column
    int m_giver = -1;            // the column that takes what is left
};
