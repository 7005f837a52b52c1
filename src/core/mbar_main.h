#pragma once
// The program's one menu bar: File, Edit, Search, View, Window, Help.
//
// Linux has no application-wide bar, so the bar is one application-owned set
// of QActions, grouped in item arrays addressed by index; every top-level
// window that shows a menu bar gets its own QMenuBar and QMenus holding these
// same actions (attach). A caption or enabled state set on an item is what the
// user sees in every window.
//
// Enabling pass: every command item but Quit is disabled, then the front
// window, the focused control and the application are asked to enable theirs
// (mbar_handler::menuEnable). It runs before a menu opens and before a menu
// shortcut is dispatched, so a disabled command is never reached by its key.
// A chosen item goes to the focused control, then the front window, then the
// application (mbar_handler::menuAction) until one consumes it. A menu opened
// from the keyboard highlights nothing: Return runs only an item picked with
// Down, Up or its letter.
//
// One menu bar, `mbar_main::instance()` (core/mbar_main.h): an application-owned set of QActions in item arrays
// (`mi_file`, `mi_edit`, `mi_navi`, `mi_view`, `mi_wind`, `mi_bw7K`) addressed by index; objectName `name_index`
// (`mi_file_3`), or the bare name for `mi_quit`, `mi_prefs`, `mi_about`. Reach items with `mi_file(i)`,
// `mi_edit(i)`, `mi_view(i)`, `mi_wind(i)`, `mi_quit()` or `mbar_main::instance()->item(name, i)`; they answer null
// when nothing matches. Every window built on `rbc_windCore` shows the bar (its own QMenuBar/QMenus holding the
// shared actions); other windows call `mbar_main::instance()->attach(this)`.
//
// A dialog shows no bar of its own (on this platform a dialog has none; a narrow one would cut it at "»"):
// `attach(window, mbar_main::Bar::KeysOnly)` adds the items to the window instead, so their keys, the enabling pass
// (the dialog is the front window) and the dispatch work as with a bar. `dialogShell::layout` does it for the small
// dialogs; a dialog on the window bases passes the same value to its base's constructor (`wind_dates`).
// tests/dialogs/tst_dialogs.cpp `menuKeysWithoutBar` holds each such dialog to its size, no bar, its fields' Edit
// keys and Quit's key.
//
// Take part by implementing `mbar_handler` (windows, controls, the application): `menuEnable()` enables the items
// you answer for; `menuAction(name, index)` carries one out and returns true when consumed. Windows override the
// per-array handlers the bases route to (`_mi_file_Action`, `_mi_wind_Action`; the window bases answer
// `coreMenuEnable`/`coreOpen` themselves, so windows use `editMenuEnable`/`editMenuFile`); controls override
// `menuAction` for their array (the text fields take `mi_edit`), and a window with more arrays (`mi_navi`,
// `mi_view`) overrides `menuAction` and calls its base.
//
// The enabling pass (`mbar_main::enableItems`): every command item but Quit is disabled, then the front window, the
// focused control (the focus widget or its nearest handler parent below the window) and the application enable
// theirs. It runs before a menu opens and before a menu shortcut is looked up, so a disabled command can't be
// reached by its key. Never enable items anywhere else: the next pass resets them.
//
// A chosen item goes to the focused control, then the front window, then the application, until one returns true. A
// handler returns true for every item it carried out (so no one else acts on it), false for items it leaves to the
// next. The application takes only "mi_prefs"; Quit quits by itself.
//
// Text fields hand the bar's shortcuts and the platform's clipboard/undo keys to the menu, so they never do their
// own undo, cut, copy or paste.
//
// Modal windows on the window bases: `exec()` (within the parent, else application-modal); any widget:
// `mModal::run(widget, modality)`. Both, message boxes and the password prompt give the front back to the window that
// was active before (`mModal::runAndReturn`): an X display without a window manager leaves none. A run ends when the
// window closes, not when it is minimised; while it lasts, a window it blocks that becomes active hands the front back
// to the modal window in front (`mModal::keepKeysInFront`). The session's login and journal windows take the keys when
// shown (`kvJL_logn`).
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;

// What windows, controls and the application implement to take part in the
// menus: enable their items in the enabling pass, carry out a chosen item.
class mbar_handler {
public:
    virtual ~mbar_handler() = default;
    // Enables the items this object answers for (all start disabled).
    virtual void menuEnable() {}
    // Carries out item `index` of the item array `name` ("mi_file", "mi_prefs"
    // with index -1, ...); true when the command was consumed.
    virtual bool menuAction(const QString &name, int index)
    {
        Q_UNUSED(name);
        Q_UNUSED(index);
        return false;
    }
};

class mbar_main : public QObject {
    Q_OBJECT
public:
    // The single instance, made on the first call (the application object's
    // creation makes that call); released with the application.
    static mbar_main *instance();

    // How a window takes part in the bar: it shows the bar, or (a dialog, which
    // on this platform has no menu bar of its own) it shows none and the items'
    // keys still reach it while it is in front.
    enum class Bar { Shown, KeysOnly };
    // Gives `window` the bar's menus and items. Shown: a QMainWindow gets a menu
    // bar as its own; other widgets get it as a child for their layout to place.
    // KeysOnly: the items are added to the window for their shortcuts, and the
    // answer is null.
    QMenuBar *attach(QWidget *window, Bar bar = Bar::Shown);

    // The item `index` of the item array `name`; null when none matches.
    // Items without an index (mi_quit, mi_prefs, mi_about) have index -1.
    QAction *item(const QString &name, int index = -1) const;
    // Every item of the bar in menu order, separators included.
    const QList<QAction *> &items() const { return m_all; }
    // The titles and names of the six menus, left to right.
    struct Menu {
        QString name;  // menu_file ...
        QString title; // "&File" ...
        QList<QAction *> items;
    };
    const QList<Menu> &menus() const { return m_menus; }

    // The enabling pass.
    void enableItems();
    // Delivers a chosen item: focused control, front window, application.
    bool dispatch(const QString &name, int index);
    // True when the key event is the shortcut of an item of the bar.
    bool isItemShortcut(const QKeyEvent *event) const;

    // The item's array name and index.
    static QString itemName(const QAction *item);
    static int itemIndex(const QAction *item);

    // The builders, one per menu, called in this order by the constructor.
    void Untitled0(); // File
    void Untitled1(); // Edit
    void Untitled2(); // Search
    void Untitled3(); // View
    void Untitled4(); // Window
    void Untitled5(); // Help

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit mbar_main(QObject *parent);
    void addMenu(const QString &name, const QString &title);
    // Adds an item to the menu named `menu`; shortcut in the "Cmd+Shift+S" form.
    QAction *addItem(const QString &menu, const QString &name, int index, const QString &text,
                     const QString &shortcut = {});

    QList<Menu> m_menus;
    QList<QAction *> m_all;
    QHash<QString, QMap<int, QAction *>> m_byName;
    QPointer<QWidget> m_menuWindow; // the window whose menu bar opened a menu last
    static QPointer<mbar_main> s_instance;
};

// Accessors of the items the window and control bases use; null when nothing matches.
QAction *mi_file(int index);
QAction *mi_edit(int index);
QAction *mi_view(int index);
QAction *mi_wind(int index);
QAction *mi_quit();
