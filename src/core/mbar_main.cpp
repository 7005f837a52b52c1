/*
 * Builds one set of menu actions, shared by the menus of every window attached to it, and carries
 * a chosen command to whoever handles it. The UntitledN methods register menus and items once;
 * attach then puts those same actions into a window. A triggered item goes through dispatch, which
 * offers it by name and index to the focused control, the front window and the application in
 * turn. Enabled states are not kept up to date in between: enableItems works them out afresh when
 * a menu opens, when a matching shortcut is pressed and before a command is dispatched.
 */
#include "mbar_main.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

// Reads as null again once the application object has deleted its child, so no dangling pointer is
// left behind.
QPointer<mbar_main> mbar_main::s_instance;

namespace {
// Property keys under which addItem stores an item's name and index on its action; itemName and
// itemIndex read them back, so the object name need not be taken apart.
const char *const kName = "halvornItemName";
const char *const kIndex = "halvornItemIndex";

// "Cmd+Shift+S" -> Ctrl+Shift+S; a modifier named twice counts once.
QKeySequence toSequence(const QString &text)
{
    if (text.isEmpty()) return {};
    const QStringList parts = text.split(QLatin1Char('+'));
    Qt::KeyboardModifiers mods;
    // The last part is the key and the ones before it are modifiers; a modifier other than Cmd or
    // Shift is ignored.
    for (int i = 0; i < parts.size() - 1; ++i) {
        if (parts[i] == QLatin1String("Cmd")) mods |= Qt::ControlModifier;
        else if (parts[i] == QLatin1String("Shift")) mods |= Qt::ShiftModifier;
    }
    const QKeySequence key(parts.last());
    if (key.isEmpty()) return {};
    return QKeySequence(QKeyCombination(mods, key[0].key()));
}

// A menu the keyboard opens (Alt and the menu's letter, or Left and Right
// from an open one) comes with nothing highlighted: its first enabled item
// may be one that loses something (Clear, Delete Record), and Return must
// never run an item the person has not picked. Down, Up or an item's letter
// picks one; Return, Enter or Space with nothing picked does nothing.
class KeyOpenedMenu : public QObject {
public:
    // Being a child of the menu, the filter goes when the menu does and needs no other owner.
    explicit KeyOpenedMenu(QMenu *menu) : QObject(menu), m_menu(menu)
    {
        // A menu the keyboard opens highlights its first item right after it
        // shows, before any other event: that highlight is taken back.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // No mouse button down while the menu is about to show is taken to mean the keyboard
            // opened it. The zero timer ends that state once control is back in the event loop, so
            // a highlight made later by the person stays.
            m_opening = QGuiApplication::mouseButtons() == Qt::NoButton;
            QTimer::singleShot(0, this, [this] { m_opening = false; });
        });
        connect(menu, &QMenu::hovered, this, [this] {
            if (!m_opening) return;
            // Cleared first, so that only one highlight is taken back for each opening.
            m_opening = false;
            m_menu->setActiveAction(nullptr);
        });
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // With an item highlighted the key passes through, and Return runs the item the person
        // picked.
        if (watched != m_menu || event->type() != QEvent::KeyPress || m_menu->activeAction()) return false;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Select: return true; // Qt would highlight the first item, for the next Return to run
        default: return false;
        }
    }

private:
    QMenu *m_menu;
    bool m_opening = false;
};
} // namespace

mbar_main *mbar_main::instance()
{
    // The application object has to exist before the first call: it becomes the parent, and
    // without it the constructor installs no event filter.
    if (!s_instance) s_instance = new mbar_main(QCoreApplication::instance());
    return s_instance;
}

mbar_main::mbar_main(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("mbar_main"));
    // The order of these calls is the order of the menus in the bar, as attach walks m_menus from
    // the start.
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
    // A filter on the application object sees the events of the widgets too, which is how
    // eventFilter meets a key press in whichever window has the focus.
    if (parent) parent->installEventFilter(this);
}

// Has to come before addItem for the same menu: an item whose menu name is not found is still
// registered, but shows in no menu.
void mbar_main::addMenu(const QString &name, const QString &title) { m_menus.append({name, title, {}}); }

QAction *mbar_main::addItem(const QString &menu, const QString &name, int index, const QString &text,
                            const QString &shortcut)
{
    auto *a = new QAction(text, this);
    // Index 5 of "mi_file" becomes "mi_file_5"; an item with index -1 keeps the plain name.
    a->setObjectName(index >= 0 ? name + QLatin1Char('_') + QString::number(index) : name);
    a->setProperty(kName, name);
    a->setProperty(kIndex, index);
    if (text == QLatin1String("-")) {
        a->setSeparator(true);
        a->setText(QString()); // a separator with a text is drawn as a section heading
    } else {
        a->setShortcut(toSequence(shortcut));
        if (name == QLatin1String("mi_quit")) {
            a->setMenuRole(QAction::QuitRole);
            // Queued, so the quit runs from the event loop after the menu has finished handling
            // the click, not from inside it.
            connect(a, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        } else {
            if (name == QLatin1String("mi_prefs")) a->setMenuRole(QAction::PreferencesRole);
            else if (name == QLatin1String("mi_about")) a->setMenuRole(QAction::AboutRole);
            else a->setMenuRole(QAction::NoRole);
            // Items start disabled and wait for a handler's menuEnable. Quit is not touched here,
            // since it goes straight to the application and needs no handler.
            a->setEnabled(false);
            connect(a, &QAction::triggered, this, [this, name, index] { dispatch(name, index); });
        }
    }
    for (Menu &m : m_menus)
        if (m.name == menu) m.items.append(a);
    m_all.append(a);
    // The look-up behind item(). A name and index used twice would hide the earlier action here,
    // though both would show in the menu.
    m_byName[name].insert(index, a);
    return a;
}

void mbar_main::Untitled0()
{
    const QString m = QStringLiteral("menu_file");
    addMenu(m, QStringLiteral("&File"));
    addItem(m, QStringLiteral("mi_file"), 0, QStringLiteral("Save Record"), QStringLiteral("Cmd+S"));
    addItem(m, QStringLiteral("mi_file"), 1, QStringLiteral("Edit Record"), QStringLiteral("Cmd+E"));
    addItem(m, QStringLiteral("mi_file"), 2, QStringLiteral("Delete Record"));
    addItem(m, QStringLiteral("mi_separate"), 0, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_file"), 3, QStringLiteral("Close Window"), QStringLiteral("Cmd+W"));
    addItem(m, QStringLiteral("mi_separate"), 1, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_file"), 4, QStringLiteral("Import..."));
    addItem(m, QStringLiteral("mi_file"), 5, QStringLiteral("Export..."), QStringLiteral("Cmd+Shift+S"));
    // The index is the command's identity for the handlers, not its place: Report is 9 yet stands
    // between 5 and 6. Items can be moved freely, but renumbering one changes which command it
    // triggers.
    addItem(m, QStringLiteral("mi_file"), 9, QStringLiteral("Report..."), QStringLiteral("Cmd+R"));
    addItem(m, QStringLiteral("mi_separate"), 2, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_file"), 6, QStringLiteral("Page Setup..."), QStringLiteral("Cmd+Shift+P"));
    addItem(m, QStringLiteral("mi_file"), 7, QStringLiteral("Print..."), QStringLiteral("Cmd+P"));
    addItem(m, QStringLiteral("mi_separate"), 9, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_file"), 8, QStringLiteral("Log Out"), QStringLiteral("Cmd+Shift+L"));
    addItem(m, QStringLiteral("mi_separate"), 3, QStringLiteral("-"));
    // Cmd is named twice here, and toSequence merges the two into Ctrl+Q.
    addItem(m, QStringLiteral("mi_quit"), -1, QStringLiteral("&Quit"), QStringLiteral("Cmd+Cmd+Q"));
}

void mbar_main::Untitled1()
{
    const QString m = QStringLiteral("menu_edit");
    addMenu(m, QStringLiteral("&Edit"));
    addItem(m, QStringLiteral("mi_edit"), 0, QStringLiteral("&Undo"), QStringLiteral("Cmd+Z"));
    // Separator indexes run on from one menu to the next, so each has its own object name.
    addItem(m, QStringLiteral("mi_separate"), 4, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_edit"), 1, QStringLiteral("Cu&t"), QStringLiteral("Cmd+X"));
    addItem(m, QStringLiteral("mi_edit"), 2, QStringLiteral("&Copy"), QStringLiteral("Cmd+C"));
    addItem(m, QStringLiteral("mi_edit"), 3, QStringLiteral("&Paste"), QStringLiteral("Cmd+V"));
    addItem(m, QStringLiteral("mi_edit"), 4, QStringLiteral("Clear"));
    addItem(m, QStringLiteral("mi_separate"), 5, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_edit"), 5, QStringLiteral("Select All"), QStringLiteral("Cmd+A"));
    addItem(m, QStringLiteral("mi_edit"), 6, QStringLiteral("Select None"), QStringLiteral("Cmd+Shift+A"));
    addItem(m, QStringLiteral("mi_separate"), 6, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_prefs"), -1, QStringLiteral("Preferences..."), QStringLiteral("Cmd+;"));
}

void mbar_main::Untitled2()
{
    const QString m = QStringLiteral("menu_navi");
    addMenu(m, QStringLiteral("&Search"));
    addItem(m, QStringLiteral("mi_navi"), 0, QStringLiteral("Find..."), QStringLiteral("Cmd+F"));
    addItem(m, QStringLiteral("mi_navi"), 1, QStringLiteral("Find Next"), QStringLiteral("Cmd+]"));
    addItem(m, QStringLiteral("mi_navi"), 2, QStringLiteral("Find Previous"), QStringLiteral("Cmd+["));
    addItem(m, QStringLiteral("mi_separate"), 7, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_navi"), 3, QStringLiteral("Go To..."), QStringLiteral("Cmd+L"));
}

void mbar_main::Untitled3()
{
    const QString m = QStringLiteral("menu_view");
    addMenu(m, QStringLiteral("&View"));
    addItem(m, QStringLiteral("mi_view"), 0, QStringLiteral("Private"));
    addItem(m, QStringLiteral("mi_view"), 1, QStringLiteral("Milestones"));
    addItem(m, QStringLiteral("mi_view"), 2, QStringLiteral("Events"));
    addItem(m, QStringLiteral("mi_separate"), 8, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_view"), 3, QStringLiteral("All"));
}

void mbar_main::Untitled4()
{
    const QString m = QStringLiteral("menu_wind");
    addMenu(m, QStringLiteral("&Window"));
    addItem(m, QStringLiteral("mi_wind"), 0, QStringLiteral("Minimize"), QStringLiteral("Cmd+M"));
    addItem(m, QStringLiteral("mi_wind"), 1, QStringLiteral("Zoom"));
    addItem(m, QStringLiteral("mi_separate"), 10, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_wind"), 2, QStringLiteral("Custom Categories..."), QStringLiteral("Cmd+1"));
    addItem(m, QStringLiteral("mi_wind"), 3, QStringLiteral("User Bio..."), QStringLiteral("Cmd+2"));
}

void mbar_main::Untitled5()
{
    const QString m = QStringLiteral("menu_help");
    addMenu(m, QStringLiteral("&Help"));
    addItem(m, QStringLiteral("mi_about"), -1, QStringLiteral("About Halvorn..."));
    // Gets NoRole from addItem; left to Qt's guess by text, a caption beginning with "About" could
    // be moved to the application menu on macOS as if it were the program's own.
    addItem(m, QStringLiteral("mi_bw7K"), 0, QStringLiteral("About Brondwick..."));
    addItem(m, QStringLiteral("UntitledSeparator"), -1, QStringLiteral("-"));
    addItem(m, QStringLiteral("mi_bw7K"), 1, QStringLiteral("Report a Bug..."));
}

QMenuBar *mbar_main::attach(QWidget *window, Bar shown)
{
    // A window without a visible bar still needs the shortcuts, and an action answers its shortcut
    // only in windows it has been added to. Separators have none and are left out.
    if (shown == Bar::KeysOnly) {
        for (QAction *a : std::as_const(m_all))
            if (!a->isSeparator()) window->addAction(a);
        return nullptr;
    }
    auto *main = qobject_cast<QMainWindow *>(window);
    // A QMainWindow hands out its one bar, creating it if needed, so attaching the same main
    // window twice would add all the menus twice. Other widgets get a new bar as their child,
    // which the caller has to place.
    QMenuBar *bar = main ? main->menuBar() : new QMenuBar(window);
    bar->setObjectName(QStringLiteral("mbar_main"));
    for (const Menu &m : m_menus) {
        QMenu *menu = bar->addMenu(m.title);
        menu->setObjectName(m.name);
        menu->menuAction()->setObjectName(m.name == QLatin1String("menu_file") ? m.name + QStringLiteral("_0")
                                                                               : m.name);
        // The actions themselves are shared, not copied: enabling or disabling one shows in every
        // attached window at once.
        menu->addActions(m.items);
        new KeyOpenedMenu(menu);
        // A menu opened from a window's own bar makes that window the front one.
        connect(menu, &QMenu::aboutToShow, this, [this, window] {
            // Set before enableItems, because frontWindow falls back on it when no window is
            // active or focused.
            m_menuWindow = window;
            enableItems();
        });
    }
    return bar;
}

QAction *mbar_main::item(const QString &name, int index) const
{
    const auto it = m_byName.constFind(name);
    if (it == m_byName.constEnd()) return nullptr;
    QAction *a = it->value(index, nullptr);
    // A separator is reported as not found, so callers can enable or trigger what they get without
    // checking for one.
    return a && !a->isSeparator() ? a : nullptr;
}

// Both readers accept null, giving an empty name and index -1.
QString mbar_main::itemName(const QAction *item) { return item ? item->property(kName).toString() : QString(); }

int mbar_main::itemIndex(const QAction *item) { return item ? item->property(kIndex).toInt() : -1; }

namespace {
// The focused control that takes part in the menus (the focus widget or the
// nearest of its parents below its window), the front window, the application.
mbar_handler *focusedControl()
{
    // Stops below the window, so a window that is itself a handler is asked once, through
    // frontWindow, and not a second time here. The cast goes from QWidget across to mbar_handler,
    // so a control takes part by inheriting both.
    for (QWidget *w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto *h = dynamic_cast<mbar_handler *>(w)) return h;
    return nullptr;
}

// The front window: the active one; without a window manager to activate
// windows, the window whose menu bar was opened last.
mbar_handler *frontWindow(QWidget *menuWindow)
{
    QWidget *w = QApplication::activeWindow();
    if (!w && QApplication::focusWidget()) w = QApplication::focusWidget()->window();
    // A hidden window does not count as the front one, even if its menu was the last opened.
    if (!w && menuWindow && menuWindow->isVisible()) w = menuWindow;
    return dynamic_cast<mbar_handler *>(w);
}

// Null unless the application's class is a handler as well; callers then skip this step.
mbar_handler *application() { return dynamic_cast<mbar_handler *>(QCoreApplication::instance()); }
} // namespace

void mbar_main::enableItems()
{
    // Everything is switched off first, so a handler only has to enable what it can do now, and an
    // item no handler claims stays disabled. Quit is left out because it would not be switched on
    // again.
    for (QAction *a : std::as_const(m_all))
        if (!a->isSeparator() && a->menuRole() != QAction::QuitRole) a->setEnabled(false);
    if (mbar_handler *h = frontWindow(m_menuWindow)) h->menuEnable();
    if (mbar_handler *h = focusedControl()) h->menuEnable();
    if (mbar_handler *h = application()) h->menuEnable();
}

bool mbar_main::dispatch(const QString &name, int index)
{
    // The item's enabled state is rechecked: a command disabled since is not carried out.
    enableItems();
    // Looked up after enableItems, so the state tested is the fresh one; an unknown name or a
    // separator gives null and ends here.
    QAction *a = item(name, index);
    if (!a || !a->isEnabled()) return false;
    // The nearest handler goes first, and one that returns false passes the command on. With Copy,
    // a focused control can take it before its window is asked; if nobody takes it, the result is
    // false.
    if (mbar_handler *h = focusedControl(); h && h->menuAction(name, index)) return true;
    if (mbar_handler *h = frontWindow(m_menuWindow); h && h->menuAction(name, index)) return true;
    if (mbar_handler *h = application(); h && h->menuAction(name, index)) return true;
    return false;
}

bool mbar_main::isItemShortcut(const QKeyEvent *event) const
{
    if (!event) return false;
    // The keypad flag is dropped, as Qt sets it on keypad keys and the comparison is exact: Ctrl
    // with the keypad's 1 then still matches "Cmd+1".
    const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (const QAction *a : m_all)
        if (!a->shortcut().isEmpty() && a->shortcut() == pressed) return true;
    return false;
}

// Consumes nothing: the key goes on to its widget as usual. The match test comes before
// enableItems so that ordinary typing does not run every handler's menuEnable at each key.
bool mbar_main::eventFilter(QObject *watched, QEvent *event)
{
    // Before a shortcut is looked up the focused widget is offered the key as
    // a ShortcutOverride: the items are enabled first, so the look-up finds
    // only commands that are usable now.
    if (event->type() == QEvent::ShortcutOverride && isItemShortcut(static_cast<QKeyEvent *>(event))) enableItems();
    return QObject::eventFilter(watched, event);
}

// No item is registered under -2, so any negative index gives null in this and the three functions
// below.
QAction *mi_file(int index) { return mbar_main::instance()->item(QStringLiteral("mi_file"), index < 0 ? -2 : index); }
QAction *mi_edit(int index) { return mbar_main::instance()->item(QStringLiteral("mi_edit"), index < 0 ? -2 : index); }
QAction *mi_view(int index) { return mbar_main::instance()->item(QStringLiteral("mi_view"), index < 0 ? -2 : index); }
QAction *mi_wind(int index) { return mbar_main::instance()->item(QStringLiteral("mi_wind"), index < 0 ? -2 : index); }
QAction *mi_quit() { return mbar_main::instance()->item(QStringLiteral("mi_quit")); }
