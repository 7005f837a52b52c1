/*
 * Relays contextual clicks, accepted drops and a single opening from a group box to its window.
 * The types registered through acceptRawData decide every stage of a drag, so until one is
 * registered each drop is refused.
 */
#include "controls/rbc_grpbMain.h"

#include "controls/contextMenu.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

rbc_grpbMain::rbc_grpbMain(const QString &title, QWidget *parent) : QGroupBox(title, parent) {}

void rbc_grpbMain::addEditorItems(QMenu *base, bool hasText, bool changed)
{
    if (!hasText) return;
    if (changed) contextMenu::add(base, QStringLiteral("Save"), ItemSave);
    contextMenu::add(base, QStringLiteral("Clear"), ItemClear);
}

void rbc_grpbMain::open()
{
    if (m_opened) return;
    // Set before the event is raised, so a handler that calls open() again does not raise it
    // twice.
    m_opened = true;
    Open();
}

void rbc_grpbMain::acceptRawData(const QString &type)
{
    if (!m_types.contains(type)) m_types << type;
    setAcceptDrops(true);
}

bool rbc_grpbMain::accepts(const QMimeData *data) const
{
    if (!data) return false;
    for (const QString &type : m_types)
        if (data->hasFormat(type)) return true;
    return false;
}

void rbc_grpbMain::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint at = event->pos();
    contextMenu::run(
        this, event->globalPos(), [&](QMenu *menu) { return ConstructContextualMenu(menu, at.x(), at.y()); },
        [this](QAction *hit) { return ContextualMenuAction(hit); });
}

void rbc_grpbMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (accepts(event->mimeData())) event->acceptProposedAction();
}

void rbc_grpbMain::dragMoveEvent(QDragMoveEvent *event)
{
    if (accepts(event->mimeData())) event->acceptProposedAction();
}

void rbc_grpbMain::dropEvent(QDropEvent *event)
{
    if (!accepts(event->mimeData())) return;
    // Accepting sets the drop action to the proposed one, so it must come before dropAction() is
    // read for DropObject.
    event->acceptProposedAction();
    DropObject(event->mimeData(), int(event->dropAction()));
}
