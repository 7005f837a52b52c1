/*
 * Builds menus whose items carry a number in their action data, shows them and returns the picked
 * action. run fills a local menu through construct and passes it to choose, which asks the shared
 * g_chooser if one is set and otherwise blocks in QMenu::exec.
 */
#include "contextMenu.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

namespace contextMenu {

namespace {
Chooser g_chooser;
}

QAction *add(QMenu *menu, const QString &caption, int tag)
{
    QAction *a = menu->addAction(caption);
    a->setData(tag);
    return a;
}

int tag(const QAction *item)
{
    if (!item) return -1;
    bool ok = false;
    // toInt clears ok for an item without data, which keeps an untagged item apart from tag 0.
    const int t = item->data().toInt(&ok);
    return ok && t >= 0 ? t : -1;
}

QAction *item(const QMenu *menu, int wanted)
{
    if (!menu) return nullptr;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && tag(a) == wanted) return a;
    return nullptr;
}

QStringList rows(const QMenu *menu)
{
    QStringList out;
    if (!menu) return out;
    for (const QAction *a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QAction *choose(QMenu *menu, const QPoint &globalPos)
{
    if (!menu) return nullptr;
    if (g_chooser) {
        const int row = g_chooser(rows(menu));
        // value() gives null for an index outside the list, so -1 or a row past the end counts as
        // dismissed.
        QAction *picked = menu->actions().value(row);
        return picked && !picked->isSeparator() ? picked : nullptr;
    }
    return menu->exec(globalPos);
}

void run(QWidget *owner, const QPoint &globalPos, const std::function<bool(QMenu *)> &construct,
         const std::function<bool(QAction *)> &action)
{
    QMenu menu(owner);
    if (!construct(&menu) || menu.isEmpty()) return;
    // Items made by add belong to the local menu, so action must not keep the pointer after it
    // returns.
    if (QAction *hit = choose(&menu, globalPos)) action(hit);
}

void setChooser(Chooser chooser) { g_chooser = std::move(chooser); }

} // namespace contextMenu
