// The menu bar: its menus and items, the accessors, one set of items shown in
// every window, and the enabling pass that guards both menus and shortcuts.
#include "TestMain.h"

#include <QTimer>

#include "controls/rbc_windEdit.h"
#include "core/mbar_main.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {
// A window that enables and counts one command of its own.
class CountingWindow : public rbc_windEdit {
public:
    bool enableSave = false;
    int saves = 0;
    int prefsAsked = 0;

protected:
    void editMenuEnable() override { mi_file(0)->setEnabled(enableSave); }
    bool editMenuFile(int index) override
    {
        if (index != 0) return false;
        ++saves;
        return true;
    }
};

// "name:index text [shortcut]" for every item of a menu, separators as "-".
QStringList describe(const QList<QAction *> &items)
{
    QStringList out;
    for (QAction *a : items) {
        if (a->isSeparator()) {
            out << mbar_main::itemName(a) + QLatin1Char(':') + QString::number(mbar_main::itemIndex(a))
                       + QStringLiteral(" -");
            continue;
        }
        QString line = mbar_main::itemName(a);
        if (mbar_main::itemIndex(a) >= 0) line += QLatin1Char(':') + QString::number(mbar_main::itemIndex(a));
        line += QLatin1Char(' ') + a->text();
        if (!a->shortcut().isEmpty())
            line += QStringLiteral(" [") + a->shortcut().toString(QKeySequence::PortableText) + QLatin1Char(']');
        out << line;
    }
    return out;
}
} // namespace

class tst_menubar : public QObject {
    Q_OBJECT
private slots:
    void menus_data();
    void menus();
    void altLetters_data();
    void altLetters();
    void accessors_data();
    void accessors();
    void oneInstanceInEveryWindow();
    void enablingPassBeforeMenuOpens();
    void menuWindowIsFrontWithoutActiveWindow();
    void disabledCommandIgnoresItsShortcut();
    void preferencesReachTheApplication();
};

void tst_menubar::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("file") << "menu_file"
                          << "&File"
                          << QStringList{"mi_file:0 Save Record [Ctrl+S]",
                                         "mi_file:1 Edit Record [Ctrl+E]",
                                         "mi_file:2 Delete Record",
                                         "mi_separate:0 -",
                                         "mi_file:3 Close Window [Ctrl+W]",
                                         "mi_separate:1 -",
                                         "mi_file:4 Import...",
                                         "mi_file:5 Export... [Ctrl+Shift+S]",
                                         "mi_file:9 Report... [Ctrl+R]",
                                         "mi_separate:2 -",
                                         "mi_file:6 Page Setup... [Ctrl+Shift+P]",
                                         "mi_file:7 Print... [Ctrl+P]",
                                         "mi_separate:9 -",
                                         "mi_file:8 Log Out [Ctrl+Shift+L]",
                                         "mi_separate:3 -",
                                         "mi_quit &Quit [Ctrl+Q]"};
    QTest::newRow("edit") << "menu_edit"
                          << "&Edit"
                          << QStringList{"mi_edit:0 &Undo [Ctrl+Z]",
                                         "mi_separate:4 -",
                                         "mi_edit:1 Cu&t [Ctrl+X]",
                                         "mi_edit:2 &Copy [Ctrl+C]",
                                         "mi_edit:3 &Paste [Ctrl+V]",
                                         "mi_edit:4 Clear",
                                         "mi_separate:5 -",
                                         "mi_edit:5 Select All [Ctrl+A]",
                                         "mi_edit:6 Select None [Ctrl+Shift+A]",
                                         "mi_separate:6 -",
                                         "mi_prefs Preferences... [Ctrl+;]"};
    QTest::newRow("search") << "menu_navi"
                            << "&Search"
                            << QStringList{"mi_navi:0 Find... [Ctrl+F]", "mi_navi:1 Find Next [Ctrl+]]",
                                           "mi_navi:2 Find Previous [Ctrl+[]", "mi_separate:7 -",
                                           "mi_navi:3 Go To... [Ctrl+L]"};
    QTest::newRow("view") << "menu_view"
                          << "&View"
                          << QStringList{"mi_view:0 Private", "mi_view:1 Milestones", "mi_view:2 Events",
                                         "mi_separate:8 -", "mi_view:3 All"};
    QTest::newRow("window") << "menu_wind"
                            << "&Window"
                            << QStringList{"mi_wind:0 Minimize [Ctrl+M]", "mi_wind:1 Zoom", "mi_separate:10 -",
                                           "mi_wind:2 Custom Categories... [Ctrl+1]", "mi_wind:3 User Bio... [Ctrl+2]"};
    QTest::newRow("help") << "menu_help"
                          << "&Help"
                          << QStringList{"mi_about About Halvorn...", "mi_bw7K:0 About Brondwick...",
                                         "UntitledSeparator:-1 -", "mi_bw7K:1 Report a Bug..."};
}

void tst_menubar::menus()
{
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);

    // The window's bar shows the six menus in order, each with the shared items.
    rbc_windEdit w;
    QMenuBar *bar = w.menuBar();
    QStringList names;
    for (QAction *a : bar->actions()) names << a->menu()->objectName();
    QCOMPARE(names, (QStringList{"menu_file", "menu_edit", "menu_navi", "menu_view", "menu_wind", "menu_help"}));

    auto *m = bar->findChild<QMenu *>(menu);
    QVERIFY(m);
    QCOMPARE(m->title(), title);
    QCOMPARE(describe(m->actions()), items);
}

// Alt and a menu's letter open it, as in every Qt program; no two menus, and
// no two items of a menu, share a letter.
void tst_menubar::altLetters_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<char>("letter");
    QTest::newRow("File") << "menu_file" << 'F';
    QTest::newRow("Edit") << "menu_edit" << 'E';
    QTest::newRow("Search") << "menu_navi" << 'S';
    QTest::newRow("View") << "menu_view" << 'V';
    QTest::newRow("Window") << "menu_wind" << 'W';
    QTest::newRow("Help") << "menu_help" << 'H';
}

void tst_menubar::altLetters()
{
    QFETCH(QString, menu);
    QFETCH(char, letter);
    CountingWindow w;
    w.enableSave = true;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *m = w.menuBar()->findChild<QMenu *>(menu);
    QVERIFY(m);
    QTest::keyClick(&w, Qt::Key(letter), Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(m));
    // Opened from the keyboard it highlights nothing, and Return runs nothing;
    // Down picks the first enabled item.
    QCOMPARE(m->activeAction(), nullptr);
    QTest::keyClick(m, Qt::Key_Return);
    QCOMPARE(m->activeAction(), nullptr);
    QCOMPARE(w.saves, 0);
    QVERIFY(m->isVisible());
    QTest::keyClick(m, Qt::Key_Down);
    QAction *first = nullptr;
    for (QAction *a : m->actions())
        if (!first && !a->isSeparator() && a->isEnabled()) first = a;
    QCOMPARE(m->activeAction(), first);
    QTest::keyClick(m, Qt::Key_Escape);
    QTRY_VERIFY(!m->isVisible());

    // The letters of the bar, and of this menu's items, are each used once.
    const auto letters = [](const QList<QAction *> &items) {
        QStringList out;
        for (QAction *a : items)
            if (!QKeySequence::mnemonic(a->text()).isEmpty()) out << QKeySequence::mnemonic(a->text()).toString();
        return out;
    };
    const QStringList bar = letters(w.menuBar()->actions());
    QCOMPARE(bar.size(), 6);
    QCOMPARE(QSet<QString>(bar.begin(), bar.end()).size(), bar.size());
    const QStringList items = letters(m->actions());
    QCOMPARE(QSet<QString>(items.begin(), items.end()).size(), items.size());
}

void tst_menubar::accessors_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text"); // empty: none
    QTest::newRow("file 9 stands between 5 and 6") << "file" << 9 << "Report...";
    QTest::newRow("file 3") << "file" << 3 << "Close Window";
    QTest::newRow("file 10") << "file" << 10 << "";
    QTest::newRow("file -1") << "file" << -1 << "";
    QTest::newRow("edit 6") << "edit" << 6 << "Select None";
    QTest::newRow("edit 7") << "edit" << 7 << "";
    QTest::newRow("view 3") << "view" << 3 << "All";
    QTest::newRow("view 4") << "view" << 4 << "";
    QTest::newRow("wind 1") << "wind" << 1 << "Zoom";
    QTest::newRow("wind -5") << "wind" << -5 << "";
}

void tst_menubar::accessors()
{
    QFETCH(QString, which);
    QFETCH(int, index);
    QFETCH(QString, text);
    QAction *a = which == "file"   ? mi_file(index)
                 : which == "edit" ? mi_edit(index)
                 : which == "view" ? mi_view(index)
                                   : mi_wind(index);
    QCOMPARE(a ? a->text() : QString(), text);
    if (a) QCOMPARE(mbar_main::itemIndex(a), index);
}

void tst_menubar::oneInstanceInEveryWindow()
{
    // The application owns exactly one bar, and making windows makes no other.
    const QPointer<mbar_main> bar = mbar_main::instance();
    QVERIFY(bar);
    QCOMPARE(bar->parent(), QCoreApplication::instance());
    QCOMPARE(bar->items().size(), 46);
    QVERIFY(mi_quit());
    QCOMPARE(mi_quit()->menuRole(), QAction::QuitRole);
    QCOMPARE(mi_quit()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // A caption set on an item is what both windows show.
    rbc_windEdit a, b;
    auto *fa = a.menuBar()->findChild<QMenu *>("menu_file");
    auto *fb = b.menuBar()->findChild<QMenu *>("menu_file");
    QCOMPARE(fa->actions(), fb->actions());
    QCOMPARE(fa->actions(), bar->menus().first().items); // the bar's own items, not copies
    QCOMPARE(mbar_main::instance(), bar.data());
    QCOMPARE(QCoreApplication::instance()->findChildren<mbar_main *>().size(), 1);
    mi_file(0)->setText("Save Entry");
    QCOMPARE(fb->actions().first()->text(), QString("Save Entry"));
    mi_file(0)->setText("Save Record");
}

void tst_menubar::enablingPassBeforeMenuOpens()
{
    CountingWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    for (QAction *a : mbar_main::instance()->items())
        if (!a->isSeparator()) a->setEnabled(true); // stale state from elsewhere

    auto *file = w.menuBar()->findChild<QMenu *>("menu_file");
    file->popup(QPoint(0, 0));
    QTRY_VERIFY(file->isVisible());
    file->close();

    // Only what the window enables (Close Window by its base) and Quit stay usable.
    QStringList enabled;
    for (QAction *a : mbar_main::instance()->items())
        if (!a->isSeparator() && a->isEnabled()) enabled << a->objectName();
    QCOMPARE(enabled, (QStringList{"mi_file_3", "mi_quit", "mi_wind_0", "mi_wind_1"}));
}

// Without a window manager no window is active: the window whose menu bar was
// opened is the front window, for the enabling pass and for the command.
void tst_menubar::menuWindowIsFrontWithoutActiveWindow()
{
    CountingWindow w;
    w.enableSave = true;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(nullptr);
    QVERIFY(!QApplication::activeWindow());

    auto *file = w.menuBar()->findChild<QMenu *>("menu_file");
    emit file->aboutToShow();
    QVERIFY(mi_file(0)->isEnabled());
    QVERIFY(mi_file(3)->isEnabled());
    mi_file(0)->trigger();
    QCOMPARE(w.saves, 1);
    // A separator is a line, never a heading with a text.
    for (QAction *a : mbar_main::instance()->items())
        if (a->isSeparator()) QVERIFY(a->text().isEmpty());
}

void tst_menubar::disabledCommandIgnoresItsShortcut()
{
    CountingWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // Enabled by the window at the moment of the key: Ctrl+S saves.
    w.enableSave = true;
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.saves, 1);

    // Disabled now, although the item was last left enabled: the pass runs
    // before the key is looked up, so nothing fires.
    QVERIFY(mi_file(0)->isEnabled());
    w.enableSave = false;
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.saves, 1);
    QVERIFY(!mi_file(0)->isEnabled());

    // A command nobody enables (Print) is disabled by every pass and its key does nothing.
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!mi_file(7)->isEnabled());
    QVERIFY(w.isVisible());
}

void tst_menubar::preferencesReachTheApplication()
{
    // The application enables nothing: with no window enabling "Preferences..."
    // its key does nothing, and the dispatcher refuses the disabled item.
    CountingWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_Semicolon, Qt::ControlModifier);
    QVERIFY(!mbar_main::instance()->item("mi_prefs")->isEnabled());
    QVERIFY(!mbar_main::instance()->dispatch("mi_prefs", -1));
    // Offered directly, the application takes it: it shows the preferences
    // window modally and returns once that has closed.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("wind_pref") && top->isVisible()) {
                shown = top->windowTitle();
                top->close();
            }
    });
    QVERIFY(App()->menuAction("mi_prefs", -1));
    QCOMPARE(shown, QStringLiteral("Halvorn Preferences"));
    QVERIFY(!App()->menuAction("mi_file", 3));
}

HALVORN_TEST_MAIN(tst_menubar)
#include "tst_menubar.moc"
