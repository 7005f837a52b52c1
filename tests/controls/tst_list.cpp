/*
 * Checks the list control and its row model through painting, the Edit menu, mouse and keys, and
 * direct calls. List records the events an owner would receive, and ListWindow places such a list,
 * focused, in a program window so that the menu can reach it. The model tests repeat their changes
 * on a plain list or a second model and compare the two. The selection test recomputes count and
 * first row from the selection model after its steps. Selection set up by code also raises
 * coreSelect, so tests clear the counter before the part they measure.
 */
#include "TestMain.h"
#include "controls/rbc_listCore.h"
#include "controls/rbc_listModel.h"
#include "controls/rbc_windCore.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <algorithm>

// A list whose owner records coreSelect and answers the row colours.
class List : public rbc_listCore {
public:
    int selects = 0;
    QList<QPoint> colourAsks;    // (column, row)
    QHash<int, quint32> colours; // row -> answer
    // The hooks capture this, so a List must not move after construction; QObject already rules
    // out copying.
    List()
    {
        on_coreSelect = [this] { ++selects; };
        on_coreRowColour = [this](int column, int row) -> quint32 {
            colourAsks << QPoint(column, row);
            // A row without an entry answers 0, the same value as black, and the list takes both
            // as no colour.
            return colours.value(row, 0);
        };
    }
    // Texts name their place and tags are ten times the row number: row 2 holds "r2c0", "r2c1",
    // "r2c2" and tag 20. The column count is set before rows are added.
    void fill(int rows, int columns = 3)
    {
        setColumnCount(columns);
        for (int r = 0; r < rows; ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) cells << QStringLiteral("r%1c%2").arg(r).arg(c);
            addRow(cells, r * 10);
        }
    }
    using rbc_listCore::isLocked;
    using rbc_listCore::setLock;
};

// A window of the program holding one list, with the list focused.
struct ListWindow {
    rbc_windCore window;
    List *list = new List;
    int menuEnables = 0;
    // The order matters: rows must exist before they can be selected, and the selecting raises
    // coreSelect, so selects goes back to 0 as the last step.
    ListWindow(bool multiple, int rows, const QList<int> &selected)
    {
        list->setObjectName(QStringLiteral("list_main"));
        list->setMultipleSelection(multiple);
        list->fill(rows);
        for (int row : selected) list->setRowSelected(row, true);
        list->on_coreMenuEnable = [this] { ++menuEnables; };
        window.setCentralWidget(list);
        window.show();
        // Activation is only requested here and may come later, so tests that need it wait for the
        // active window themselves.
        window.activateWindow();
        list->setFocus();
        list->selects = 0;
    }
};

// Edit items 5 and 6 after the enabling pass: "AN", "-" where disabled.
static QString selectItems()
{
    // The enabled flags are the result of the latest pass, so it must run before they are read. A
    // list with some rows selected gives "AN", one with every row selected "-N".
    mbar_main::instance()->enableItems();
    return QString(mi_edit(5)->isEnabled() ? QLatin1Char('A') : QLatin1Char('-'))
           + (mi_edit(6)->isEnabled() ? QLatin1Char('N') : QLatin1Char('-'));
}

// Drops the alpha byte and pads to six digits, so 0xFF00D0FF becomes "00D0FF" and can be compared
// with the table's texts.
static QString hex(QRgb rgb) { return QString::number(rgb & 0xFFFFFF, 16).toUpper().rightJustified(6, '0'); }

class tst_list : public QObject {
    Q_OBJECT
private slots:
    void rowBackgrounds_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("why");
        QTest::newRow("0") << 0 << "base"
                           << "even, no colour: the toolkit's background";
        QTest::newRow("1") << 1 << "FCFCE3"
                           << "odd: striped";
        QTest::newRow("2") << 2 << "FFD0D0"
                           << "even, coloured by the owner";
        QTest::newRow("3") << 3 << "FCFCE3"
                           << "odd, owner answers black: no colour";
        QTest::newRow("4") << 4 << "highlight"
                           << "selected, although the owner colours it";
        QTest::newRow("5") << 5 << "D0FFD0"
                           << "odd, coloured by the owner";
        QTest::newRow("6") << 6 << "base"
                           << "even, no colour";
    }
    void rowBackgrounds()
    {
        QFETCH(int, row);
        QFETCH(QString, colour);
        List list;
        list.fill(7);
        // Row 4 is both coloured here and selected below, which tests that the selection wins; row
        // 3 answers black, which must leave its stripe.
        list.colours = {{2, 0xFFD0D0}, {3, 0x000000}, {4, 0xFFD0D0}, {5, 0xD0FFD0}};
        list.setListIndex(4);
        list.resize(400, 300);
        list.show();
        // Showing the list may already have asked for colours, so the record is emptied right
        // before the one painting that is counted.
        list.colourAsks.clear();
        // The viewport is grabbed rather than the whole list because visualRect gives viewport
        // coordinates.
        const QImage image = list.viewport()->grab().toImage();

        // Base and highlight colours depend on the platform's palette, so the table names them and
        // they are looked up here.
        const QString expected = colour == QLatin1String("base") ? hex(list.palette().color(QPalette::Base).rgb())
                                 : colour == QLatin1String("highlight") ? hex(list.highlightColour().rgb())
                                                                        : colour;
        for (int column = 0; column < list.columnCount(); ++column) {
            const QRect cell = list.visualRect(list.rows()->index(row, column));
            // The pixel lies just inside the right edge at mid-height; the cell's text must be
            // short enough not to reach it.
            QCOMPARE(hex(image.pixel(cell.right() - 1, cell.center().y())), expected);
        }
        // The owner is asked once per cell of every unselected row, never for a selected one.
        QCOMPARE(list.colourAsks.count(QPoint(1, row)), row == 4 ? 0 : 1);
    }

    void selectAllAndNone()
    {
        List list;
        list.setMultipleSelection(true);
        list.fill(50);
        // Selecting rows by code raises coreSelect as well, hence the reset of the counter after
        // the loop.
        for (int row : {3, 17, 49}) list.setRowSelected(row, true);
        list.selects = 0;

        QVERIFY(list._mi_edit_Action(5));
        // Selecting fifty rows is reported to the owner as one event, not one per row.
        QCOMPARE(list.selects, 1);
        QCOMPARE(list.selectedCount(), 50);
        // The list must not stay locked after the action, or later selection changes would go
        // unheard.
        QVERIFY(!list.isLocked());

        QVERIFY(list._mi_edit_Action(6));
        QCOMPARE(list.selects, 2);
        QCOMPARE(list.selectedCount(), 0);
        QVERIFY(!list.isRowSelected(49));
        QVERIFY(!list.hasSelections());

        // Other Edit items are not the list's.
        QVERIFY(!list._mi_edit_Action(2));
        QCOMPARE(list.selects, 2);
    }

    void editMenu_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("items");
        QTest::addColumn<int>("menuEnables");
        // With no rows the list does not ask the owner about the menu either, hence the count of
        // 0.
        QTest::newRow("empty list") << true << 0 << QList<int>{} << "--" << 0;
        // An item is enabled only where it would change something: with all three rows selected,
        // Select All is off and Select None on.
        QTest::newRow("multiple, every row selected") << true << 3 << QList<int>{0, 1, 2} << "-N" << 1;
        QTest::newRow("multiple, none selected") << true << 3 << QList<int>{} << "A-" << 1;
        QTest::newRow("multiple, some selected") << true << 3 << QList<int>{1} << "AN" << 1;
        // A single-selection list offers neither item even with a row selected, yet its owner is
        // still asked once.
        QTest::newRow("single selection") << false << 3 << QList<int>{1} << "--" << 1;
    }
    void editMenu()
    {
        QFETCH(bool, multiple);
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(QString, items);
        QFETCH(int, menuEnables);
        ListWindow w(multiple, rows, selected);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // Focus can arrive after activation, so this polls; the menu pass looks for the focused
        // list.
        QTRY_VERIFY(w.list->hasFocus());
        // This runs the enabling pass, so it must come before the check of menuEnables.
        QCOMPARE(selectItems(), items);
        QCOMPARE(w.menuEnables, menuEnables);
    }

    void editKeysGoThroughTheMenu()
    {
        ListWindow w(true, 20, {4});
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTest::keyClick(w.list, Qt::Key_A, Qt::ControlModifier); // Select All
        QCOMPARE(w.list->selectedCount(), 20);
        QCOMPARE(w.list->selects, 1);
        // After Select All only Select None has work to do; selects grows by one more event.
        QTest::keyClick(w.list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier); // Select None
        QCOMPARE(w.list->selectedCount(), 0);
        QCOMPARE(w.list->selects, 2);

        // A single-selection list enables neither item, so neither key nor
        // dispatch reaches it.
        ListWindow single(false, 5, {2});
        QVERIFY(QTest::qWaitForWindowActive(&single.window));
        QTest::keyClick(single.list, Qt::Key_A, Qt::ControlModifier);
        // The direct dispatch is refused as well, so the enabled state guards the action and not
        // just its shortcut.
        QVERIFY(!mbar_main::instance()->dispatch(QStringLiteral("mi_edit"), 5));
        QCOMPARE(single.list->selectedCount(), 1);
        QCOMPARE(single.list->selects, 0);
        // Copy is no item of a list: the view's own copy key does nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Gives the view a current cell that its own copy key could take, so an unchanged
        // clipboard means something.
        single.list->setCurrentIndex(single.list->rows()->index(2, 0));
        QTest::keyClick(single.list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void selectionEvents()
    {
        List list;
        list.fill(5);
        list.resize(300, 200);
        list.show();
        // Taken after resize and show, when the rows have their final places in the viewport.
        const QRect row2 = list.visualRect(list.rows()->index(2, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row2.center());
        QCOMPARE(list.listIndex(), 2);
        QCOMPARE(list.selects, 1);
        // Code that changes the selection is heard like the user...
        list.setListIndex(0);
        QCOMPARE(list.selects, 2);
        // ...except under the lock.
        list.setLock(true);
        list.setListIndex(3);
        list.setLock(false);
        QCOMPARE(list.selects, 2);
        QCOMPARE(list.listIndex(), 3);
    }

    void readiness()
    {
        List list;
        int asked = 0;
        list.on_coreReady = [&asked] {
            ++asked;
            return true;
        };
        // An empty list is not ready, and its owner is not even asked.
        QVERIFY(!list.isReady());
        QCOMPARE(asked, 0);
        list.fill(1);
        QVERIFY(list.isReady());
        QCOMPARE(asked, 1);
        // An empty hook counts as not ready although the list still has its row.
        list.on_coreReady = Hook<bool()>();
        QVERIFY(!list.isReady());
    }

    void focusFlag()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *list = new List;
        auto *field = new QLineEdit;
        // Adding a widget to the layout makes the window its parent, so list and field are deleted
        // with the window.
        layout->addWidget(list);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        // The list must first be without focus, so that the check after setFocus sees a real
        // change.
        QTRY_VERIFY(!list->hasFocus());
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        field->setFocus();
        QTRY_VERIFY(!list->hasFocus());
    }

    void rowsKeepTextsAndTags()
    {
        List list;
        list.setColumnCount(3);
        // The literal is split because "\x1fc" would be read as one longer hex escape. The control
        // character comes back as a space, giving "b c".
        list.addRow({"a",
                     "b\x1f"
                     "c",
                     "Zürich ✓"},
                    42);
        // Inserting at 0 pushes the earlier row to index 1, which is where its texts and tag 42
        // are looked for below.
        list.insertRow(0, {"first"}, QStringLiteral("tag"));
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.cell(0, 0), QStringLiteral("first"));
        QCOMPARE(list.cell(0, 2), QString()); // missing cells are empty
        QCOMPARE(list.cell(1, 1), QStringLiteral("b c"));
        QCOMPARE(list.cell(1, 2), QStringLiteral("Zürich ✓"));
        QCOMPARE(list.rowTag(1), QVariant(42));
        list.setCell(1, 0, QStringLiteral("A"));
        list.setRowTag(0, 7);
        QCOMPARE(list.rows()->cells(1), (QStringList{"A", "b c", "Zürich ✓"}));
        QCOMPARE(list.rowTag(0), QVariant(7));
        list.removeRow(0);
        QCOMPARE(list.cell(0, 0), QStringLiteral("A"));
        list.deleteAllRows();
        QCOMPARE(list.rowCount(), 0);
    }

    // Rows put in a new order (again and again) show in it, whatever changes
    // come after: each step as a plain list of the same rows gives.
    void rowsKeepANewOrder()
    {
        rbc_listModel model;
        model.setColumns(2);
        QList<QPair<QString, int>> want; // each row's first cell and tag
        // Makes the same insertion in the model and in the plain list. The second cell is the
        // first plus "!", so differs can derive it without storing it.
        const auto add = [&](int at, const QString &text, int tag) {
            model.insertRow(at, {text, text + "!"}, tag);
            want.insert(at, {text, tag});
        };
        for (int i = 0; i < 6; ++i) add(i, QStringLiteral("r%1").arg(i), i);
        // Entry i names the row, as now shown, that moves to place i: {3, 1, 5, 0, 4, 2} turns r0
        // to r5 into r3, r1, r5, r0, r4, r2.
        const auto reorder = [&](const std::vector<int> &order) {
            model.reorder(order);
            QList<QPair<QString, int>> next;
            for (const int from : order) next << want[from];
            want = next;
        };
        // The first row that differs from the list (empty: none).
        const auto differs = [&]() -> QString {
            if (model.rowCount() != want.size()) return QStringLiteral("row count");
            // Entry s is the shown place of stored row s. Searching it for r therefore gives the
            // slot whose stored cells must match shown row r.
            const std::vector<int> shown = model.shownRows();
            for (int r = 0; r < model.rowCount(); ++r) {
                const QString row = QString::number(r);
                if (model.cell(r, 0) != want[r].first || model.cellUtf8(r, 1) != (want[r].first + "!").toUtf8()
                    || model.tag(r) != QVariant(want[r].second))
                    return row;
                // The stored rows are the shown ones, each once.
                const auto slot = std::find(shown.begin(), shown.end(), r) - shown.begin();
                // The range test comes first, so storedRow is not called with a slot past the end
                // when r is not found.
                if (slot >= model.rowCount()
                    || rbc_listModel::cellOf(model.storedRow(int(slot)), 0) != want[r].first.toUtf8())
                    return "stored " + row;
            }
            return {};
        };
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        reorder({3, 1, 5, 0, 4, 2});
        QCOMPARE(differs(), QString()); // reordered
        // The numbers refer to the order already shown, so the two orders must combine: the result
        // is r2, r4, r0, r5, r1, r3.
        reorder({5, 4, 3, 2, 1, 0});
        QCOMPARE(differs(), QString()); // reordered again
        QCOMPARE(resets.size(), 2);
        // Row 1 now holds the former r4; writing by shown row must reach that stored row and not
        // the second one stored.
        model.setCell(1, 0, QStringLiteral("changed"));
        model.setCell(1, 1, QStringLiteral("changed!"));
        want[1].first = QStringLiteral("changed");
        model.setTag(2, 20);
        want[2].second = 20;
        QCOMPARE(differs(), QString()); // cell and tag changed
        add(2, QStringLiteral("inserted"), 7);
        QCOMPARE(differs(), QString()); // row inserted
        reorder({6, 0, 5, 1, 4, 2, 3});
        // Takes out r2, which the order before it moved to place 1, so removal has to follow the
        // new order too.
        model.removeRow(1);
        want.removeAt(1);
        QCOMPARE(differs(), QString()); // row removed
        reorder({5, 4, 3, 2, 1, 0});
        rbc_listModel::RowCells cells;
        cells.addUtf8("last");
        cells.addUtf8("last!");
        // Appending after a reorder must put the row last as shown, after the six rows whose
        // places have changed.
        model.appendRow(cells, 9);
        want.append({QStringLiteral("last"), 9});
        QCOMPARE(differs(), QString()); // row added
        reorder({6, 5, 4, 3, 2, 1, 0});
        // The order must go with the rows: if the old one survived, the two new rows could show in
        // wrong places.
        model.removeAll();
        want.clear();
        add(0, QStringLiteral("new"), 1);
        add(1, QStringLiteral("rows"), 2);
        QCOMPARE(differs(), QString()); // rows replaced
    }

    // Rows built cell by cell hold what rows made from the same texts hold,
    // and a replacement of all rows tells the view once.
    void rowsBuiltCellByCell()
    {
        // The awkward cases are a separator character inside a text, a row with no cells, three
        // empty cells, a NUL inside a text, and a character outside the basic plane.
        const QList<QStringList> rows{{"a",
                                       "b\x1f"
                                       "c",
                                       "Zürich ✓"},
                                      {},
                                      {"", "", ""},
                                      {QStringLiteral("nul%1in").arg(QChar(0)), "\x1f", "𝄞\x1f"}};
        rbc_listModel made, built;
        made.setColumns(3);
        built.setColumns(3);
        for (const QStringList &cells : rows) made.insertRow(made.rowCount(), cells, cells.size());
        QSignalSpy resets(&built, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&built, &QAbstractItemModel::rowsInserted);
        // This row must vanish in the replacement; if it survived, the row counts would differ.
        built.insertRow(0, {"gone"});
        built.beginReplace();
        rbc_listModel::RowCells cells;
        for (const QStringList &texts : rows) {
            // One RowCells serves for all rows, so without the clear the cells of earlier rows
            // would run into the next.
            cells.clear();
            for (qsizetype i = 0; i < texts.size(); ++i) {
                // Plain ASCII goes in as its bytes, the rest as text.
                bool ascii = true;
                for (const QChar ch : texts[i]) ascii = ascii && ch.unicode() < 0x80;
                // Even columns send ASCII as bytes and odd ones as text, so both routes are used:
                // "a" goes in through addUtf8, the text beside it through add.
                if (ascii && i % 2 == 0) cells.addUtf8(texts[i].toLatin1());
                else cells.add(texts[i]);
            }
            built.appendRow(cells, texts.size());
        }
        built.endReplace();
        // The view hears one reset for the whole replacement; appendRow between beginReplace and
        // endReplace adds no insert signals.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserts.size(), 1); // the row before the replacement only
        QCOMPARE(built.rowCount(), made.rowCount());
        for (int r = 0; r < made.rowCount(); ++r) {
            QCOMPARE(built.cells(r), made.cells(r));
            QCOMPARE(built.tag(r), made.tag(r));
        }
    }

    // The selected-row count and the first selected row follow every kind of
    // selection change, as a count over the whole selection gives them.
    void selectionFollowsEveryChange()
    {
        ListWindow w(true, 60, {});
        List *list = w.list;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // Marks each row touched by a selected range, whatever its columns, so overlapping ranges
        // count a row once. The first marked row must equal listIndex, which is -1 when nothing is
        // selected. The step text tells which change failed.
        auto check = [list](const char *step) {
            QList<bool> flags(list->rowCount(), false);
            for (const QItemSelectionRange &range : list->selectionModel()->selection())
                for (int row = range.top(); row <= range.bottom(); ++row) flags[row] = true;
            const int count = int(std::count(flags.cbegin(), flags.cend(), true));
            QVERIFY2(list->selectedCount() == count, step);
            QVERIFY2(list->listIndex() == int(flags.indexOf(true)), step);
            QVERIFY2(list->hasSelections() == (count > 0), step);
        };
        auto key = [list](int code, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(list, Qt::Key(code), modifiers);
        };
        list->setListIndex(10);
        check("one row");
        key(Qt::Key_Down, Qt::ShiftModifier);
        key(Qt::Key_Down, Qt::ShiftModifier);
        check("shift down twice");
        key(Qt::Key_End, Qt::ShiftModifier);
        check("shift end");
        key(Qt::Key_Up, Qt::ShiftModifier);
        check("shift up");
        // Carries the selection across its anchor at row 10, so rows leave below it while others
        // join above.
        key(Qt::Key_Home, Qt::ShiftModifier);
        check("shift home: above the anchor");
        list->setRowSelected(3, false);
        list->setRowSelected(0, false);
        check("rows deselected");
        // Row 0 is the first possible one, so listIndex must return to 0 and not just the count
        // grow.
        list->setRowSelected(0, true);
        check("row 0 again");
        const QRect row5 = list->visualRect(list->rows()->index(5, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, row5.center());
        check("control click");
        list->_mi_edit_Action(6);
        check("select none");
        // Row 40 is selected before 20, so listIndex must fall to 20: it is the lowest selected
        // row, not the earliest chosen.
        list->setRowSelected(40, true);
        list->setRowSelected(20, true);
        check("two rows");
        // Selects a single cell without the rest of its row; row 30 must still count as selected.
        list->selectionModel()->select(list->rows()->index(30, 1), QItemSelectionModel::Select);
        check("one cell");
        // Row 20 keeps its other selected cells, so it must stay in the count and remain the
        // first.
        list->selectionModel()->select(list->rows()->index(20, 1), QItemSelectionModel::Deselect);
        check("a cell of a selected row deselected");
        // The selected rows below move up by one, 20 to 19 for example, without any selection
        // call; the insertion after it moves them back.
        list->removeRow(0);
        check("row removed");
        list->insertRow(0, {"new"});
        check("row inserted");
        list->_mi_edit_Action(5);
        check("select all");
        // With no rows left the count is 0 and listIndex -1; the refill that follows must not
        // inherit anything from the old selection.
        list->deleteAllRows();
        check("rows gone");
        list->fill(5);
        list->setListIndex(4);
        check("new rows");
    }
};

HALVORN_TEST_MAIN(tst_list)
#include "tst_list.moc"
