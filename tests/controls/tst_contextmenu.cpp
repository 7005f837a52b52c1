// Contextual menus shown through the shared helper: the item chosen reaches
// its owner by tag, whatever its caption; a dismissed menu, a separator and an
// empty menu carry nothing out.
#include "TestMain.h"

#include "controls/contextMenu.h"
#include "controls/rbc_grpbMain.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

// Drives contextual menus without a person by installing a chooser that is handed the row captions
// and answers with a row index. One test sends a real context menu event to a group box, whose
// construct callback fills the menu and whose action callback records the tag of the chosen item.
// The other calls the helper's functions directly on a menu with a separator and on one left
// empty. The chooser is shared by the whole helper, so cleanup() clears it before the next test or
// data row.
class tst_contextmenu : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { contextMenu::setChooser({}); }

    void chosenItemByTag_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("row"); // the row the person picks; -1 dismisses
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("tag"); // the tag carried out; -1 none
        QTest::newRow("save") << true << 0 << QStringList{"Save", "Clear"} << int(rbc_grpbMain::ItemSave);
        QTest::newRow("clear") << true << 1 << QStringList{"Save", "Clear"} << int(rbc_grpbMain::ItemClear);
        // Without Save, row 0 is Clear, so the same row number yields another tag than in the
        // first case. A handler that went by position would store instead of clearing.
        QTest::newRow("clear alone") << false << 0 << QStringList{"Clear"} << int(rbc_grpbMain::ItemClear);
        QTest::newRow("dismissed") << true << -1 << QStringList{"Save", "Clear"} << -1;
        QTest::newRow("past the end") << false << 3 << QStringList{"Clear"} << -1;
    }
    void chosenItemByTag()
    {
        QFETCH(bool, changed);
        QFETCH(int, row);
        QFETCH(QStringList, rows);
        QFETCH(int, tag);
        rbc_grpbMain box(QStringLiteral("Entry"));
        box.on_ConstructContextualMenu = [&](QMenu *base, int, int) {
            rbc_grpbMain::addEditorItems(base, true, changed);
            return true;
        };
        QList<int> done;
        box.on_ContextualMenuAction = [&](QAction *hit) {
            done << contextMenu::tag(hit);
            return true;
        };
        QStringList shown;
        contextMenu::setChooser([&](const QStringList &r) {
            shown = r;
            return row;
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(&box, &event);
        QCOMPARE(shown, rows);
        QCOMPARE(done, tag < 0 ? QList<int>() : QList<int>{tag});
    }

    void separatorsAndEmptyMenus()
    {
        QMenu menu;
        contextMenu::add(&menu, QStringLiteral("New"), 4);
        menu.addSeparator();
        QAction *print = contextMenu::add(&menu, QStringLiteral("Print..."), 0);
        QCOMPARE(contextMenu::rows(&menu), (QStringList{"New", "-", "Print..."}));
        // The second argument is a tag and not a row: 0 finds Print, which stands in the third
        // row. 0 is therefore a valid tag, and -1 has to mean none.
        QCOMPARE(contextMenu::item(&menu, 0), print);
        QCOMPARE(contextMenu::item(&menu, 7), nullptr);
        QAction untagged(QStringLiteral("Print..."));
        QCOMPARE(contextMenu::tag(&untagged), -1); // the caption alone carries nothing
        QCOMPARE(contextMenu::tag(nullptr), -1);
        contextMenu::setChooser([](const QStringList &) { return 1; });
        QCOMPARE(contextMenu::choose(&menu, QPoint()), nullptr);

        // A menu left empty is not shown at all.
        int asked = 0;
        contextMenu::setChooser([&](const QStringList &) {
            ++asked;
            return 0;
        });
        QWidget owner;
        // The builder agrees to show the menu but adds nothing to it, so the chooser must not be
        // asked and the count stays 0.
        contextMenu::run(
            &owner, QPoint(), [](QMenu *) { return true; }, [](QAction *) { return true; });
        QCOMPARE(asked, 0);
    }
};

HALVORN_TEST_MAIN(tst_contextmenu)
#include "tst_contextmenu.moc"
