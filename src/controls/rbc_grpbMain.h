#pragma once
// The journal editor's panel: a group box that hands its contextual menu and
// the drops it accepts to its window. A drop is accepted when it carries raw
// data of a type registered with acceptRawData (the window registers them in
// its answer to Open, raised when the panel opens with the window).
#include "core/Hook.h"

#include <QGroupBox>
#include <QStringList>

class QAction;
class QMenu;
class QMimeData;

class rbc_grpbMain : public QGroupBox {
    Q_OBJECT
public:
    explicit rbc_grpbMain(const QString &title, QWidget *parent = nullptr);

    // The editor's contextual items, tagged (controls/contextMenu.h): "Save"
    // while the editor holds changes, and "Clear", both only while its text
    // field has text.
    enum EditorItem { ItemSave, ItemClear };
    static void addEditorItems(QMenu *base, bool hasText, bool changed);

    // Raises Open once.
    void open();
    // Registers a raw-data type that a drop may carry.
    void acceptRawData(const QString &type);
    // True when the drag carries a registered type.
    bool accepts(const QMimeData *data) const;

    // ---- events --------------------------------------------------------------
    // Fill `base` (the click at x, y) with items tagged through
    // controls/contextMenu.h; true to show it.
    virtual bool ConstructContextualMenu(QMenu *base, int x, int y) { return on_ConstructContextualMenu(base, x, y); }
    // The chosen item (known by its tag); true when it was carried out.
    virtual bool ContextualMenuAction(QAction *hitItem) { return on_ContextualMenuAction(hitItem); }
    virtual void Open() { on_Open(); }
    // Something accepted was dropped: the drag's data and the drop action.
    virtual void DropObject(const QMimeData *data, int action) { on_DropObject(data, action); }

    Hook<bool(QMenu *, int, int)> on_ConstructContextualMenu;
    Hook<bool(QAction *)> on_ContextualMenuAction;
    Hook<void()> on_Open;
    Hook<void(const QMimeData *, int)> on_DropObject;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QStringList m_types;
    bool m_opened = false;
};
