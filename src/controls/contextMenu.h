#pragma once
// Contextual and pop-up menus of controls and windows. An item carries a tag
// (a number its owner chooses, kept in the action's data), and the owner tells
// the chosen item by its tag, never by its caption.
//
//     bool ConstructContextualMenu(QMenu *base, int x, int y)
//         { contextMenu::add(base, "Save", ItemSave); ... return true; }
//     bool ContextualMenuAction(QAction *hit)
//         { switch (contextMenu::tag(hit)) { case ItemSave: ...; return true; } return false; }
//     void contextMenuEvent(QContextMenuEvent *e) override
//         { contextMenu::run(this, e->globalPos(), construct, action); }
//
// controls/contextMenu.h: contextual and pop-up menus. Add items with `contextMenu::add(menu, caption, tag)`, tell
// the chosen one by `contextMenu::tag(item)` (the owner's `enum MenuItem`), never by its caption; show it with
// `contextMenu::run(owner, globalPos, construct, action)` or `contextMenu::choose(menu, pos)`. Test seam:
// `contextMenu::setChooser([](const QStringList &rows) { return row; })` picks a row (index in `rows()`, separators
// "-") instead of a person; -1 dismisses. The editor group box's "Save"/"Clear": `rbc_grpbMain::addEditorItems` and
// `rbc_grpbMain::ItemSave`.
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace contextMenu {

// Adds an item with `caption`, tagged `tag` (0 or more).
QAction *add(QMenu *menu, const QString &caption, int tag);
// The tag of an item; -1 for none or an item without a tag.
int tag(const QAction *item);
// The first item of the menu with the tag; null when there is none.
QAction *item(const QMenu *menu, int tag);
// The menu's rows as shown: each item's caption, a separator as "-".
QStringList rows(const QMenu *menu);

// Shows the menu at globalPos and answers the item chosen; null when the menu
// was dismissed.
QAction *choose(QMenu *menu, const QPoint &globalPos);
// Makes a menu on owner and lets construct fill it; when construct answers
// true and the menu has items, shows it at globalPos and hands the item
// chosen to action.
void run(QWidget *owner, const QPoint &globalPos, const std::function<bool(QMenu *)> &construct,
         const std::function<bool(QAction *)> &action);

// ---- test seam ---------------------------------------------------------------
// While a chooser is installed no menu is shown: the chooser answers the index
// of the row picked from the rows given (see rows()), or -1 for a dismissed menu.
using Chooser = std::function<int(const QStringList &rows)>;
void setChooser(Chooser chooser);

} // namespace contextMenu
