#pragma once
// Menus as a person uses them: the bar's items chosen through its dispatch
// after its enabling pass, with the window in front; contextual menus read
// from what the control or window builds.
#include "controls/contextMenu.h"
#include "core/mbar_main.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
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

} // namespace testmenu
