#pragma once
// Reading the contextual menus that controls and windows build.
#include "controls/contextMenu.h"

#include <QAction>
#include <QMenu>

namespace testmenu {

// The item of the menu captioned `caption`; null when the menu has none.
inline QAction *item(const QMenu &menu, const QString &caption)
{
    for (QAction *a : menu.actions())
        if (!a->isSeparator() && a->text() == caption) return a;
    return nullptr;
}

} // namespace testmenu
