#pragma once
// Menus as a person uses them: the bar's items chosen through its dispatch
// after its enabling pass, with the window in front; contextual menus read
// from what the control or window builds.
#include "controls/contextMenu.h"
#include "core/mbar_main.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest>

namespace testmenu {

// The item of the menu captioned `caption`; null when the menu has none.
inline QAction *item(const QMenu &menu, const QString &caption)
{
    for (QAction *a : menu.actions())
        if (!a->isSeparator() && a->text() == caption) return a;
    return nullptr;
}

// Makes `window` the front window; false when it can't be activated.
inline bool toFront(QWidget *window)
{
    if (!window) return false;
    if (QApplication::activeWindow() == window) return true;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The enabling pass with `window` in front, as before a menu opens.
inline void enablingPass(QWidget *window)
{
    toFront(window);
    mbar_main::instance()->enableItems();
}

// Chooses item `index` of the array `name` with `window` in front: the
// enabling pass, then the focused control, the window and the application.
// True when the command was carried out; false when it was disabled or no
// one took it.
inline bool choose(QWidget *window, const QString &name, int index)
{
    if (!toFront(window)) return false;
    return mbar_main::instance()->dispatch(name, index);
}

// Chooses the row captioned `caption` (its "&" and shortcut aside) of the
// contextual menu a keyboard request opens on `control`. A menu that shows
// itself instead of asking the chooser is closed, choosing nothing.
inline void chooseInContextMenu(QWidget *control, const QString &caption)
{
    contextMenu::setChooser([caption](const QStringList &rows) {
        for (int i = 0; i < rows.size(); ++i)
            if (QString(rows[i]).remove('&').section('\t', 0, 0) == caption) return i;
        return -1;
    });
    QTimer::singleShot(0, [] {
        if (QWidget *menu = QApplication::activePopupWidget()) menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(control, &event);
    contextMenu::setChooser({});
}

} // namespace testmenu
