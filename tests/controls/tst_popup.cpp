/*
 * Tests the pop-up and the combo box by filling them, choosing rows by number or text and pressing
 * keys, then comparing the row, the text and the events raised. Two small subclasses hook the
 * on_core callbacks and append a name to their own log, so order and repeats are compared as one
 * list. Both controls are held to the same rule: setChoice is silent, while a change made by key
 * is reported. Each test builds its own control, and the table-driven event checks clear the log
 * after setup.
 */
#include "TestMain.h"
#include "controls/rbc_cmboCore.h"
#include "controls/rbc_popmCore.h"

// Exposes the lock and records the events.
class Popup : public rbc_popmCore {
public:
    QStringList log;
    Popup()
    {
        on_coreChanged = [this] { log << QStringLiteral("coreChanged"); };
    }
    using rbc_popmCore::isLocked;
};

class Combo : public rbc_cmboCore {
public:
    QStringList log;
    Combo()
    {
        on_coreChanged = [this] { log << QStringLiteral("coreChanged"); };
        on_coreSelected = [this] { log << QStringLiteral("coreSelected"); };
    }
};

// Qt Test runs a slot once per row of the slot with the same name plus _data, so those name pairs
// must stay in step.
class tst_popup : public QObject {
    Q_OBJECT
private slots:
    void popupSetChoice_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("start");
        QTest::addColumn<QVariant>("choice");
        QTest::addColumn<int>("chosen");
        const QStringList rgb{"Red", "Green", "Blue"};
        // Numbers are clamped to the rows there are: with rows 0 to 2, 7 gives 2 and -3 gives 0.
        QTest::newRow("number past the last row") << rgb << 0 << QVariant(7) << 2;
        QTest::newRow("negative number") << rgb << 2 << QVariant(-3) << 0;
        // The low 32 bits of 2^40 are zero, so narrowing to int before clamping would give row 0
        // instead of 2.
        QTest::newRow("64-bit number") << rgb << 0 << QVariant(qint64(1) << 40) << 2;
        QTest::newRow("text in other case") << rgb << 0 << QVariant(QStringLiteral("green")) << 1;
        QTest::newRow("text of no row keeps the choice") << rgb << 2 << QVariant(QStringLiteral("purple")) << 2;
        QTest::newRow("nothing") << rgb << 1 << QVariant() << 1;
        // A double is not taken as a row number, or row 1 would be right only by chance; the next
        // rows use other starts.
        QTest::newRow("other kind") << rgb << 1 << QVariant(1.0) << 1;
        // Row 1 "B" wins over the exact "b" in row 2, because case is ignored and the search stops
        // at the first match.
        QTest::newRow("first match wins") << QStringList{"a", "B", "b"} << 0 << QVariant(QStringLiteral("b")) << 1;
        // Starting at -1 proves that setChoice itself picks row 0.
        QTest::newRow("single row by number") << QStringList{"Only"} << -1 << QVariant(0) << 0;
        QTest::newRow("single row by text") << QStringList{"Only"} << -1 << QVariant(QStringLiteral("ONLY")) << 0;
        QTest::newRow("no rows, number") << QStringList{} << -1 << QVariant(3) << -1;
        QTest::newRow("no rows, text") << QStringList{} << -1 << QVariant(QStringLiteral("a")) << -1;
    }
    void popupSetChoice()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, start);
        QFETCH(QVariant, choice);
        QFETCH(int, chosen);
        Popup popup;
        popup.addItems(rows);
        popup.setCurrentIndex(start);
        // Drops what the setup may have logged, so the empty log below speaks for setChoice alone.
        popup.log.clear();
        popup.setChoice(choice);
        QCOMPARE(popup.currentIndex(), chosen);
        QCOMPARE(popup.log, QStringList());
        // A lock left on after setChoice would outlast the call.
        QVERIFY(!popup.isLocked());
    }

    void popupEvents()
    {
        Popup popup;
        popup.addItems({"Red", "Green", "Blue"});
        // Filling raises nothing and leaves no row chosen.
        QCOMPARE(popup.currentIndex(), -1);
        QCOMPARE(popup.log, QStringList());
        popup.setChoice(0);
        popup.show();
        QTest::keyClick(&popup, Qt::Key_Down); // the user picks the next row
        QCOMPARE(popup.currentText(), QStringLiteral("Green"));
        QCOMPARE(popup.log, QStringList{"coreChanged"});
        // An empty choice leaves even a lock set by the owner in place.
        popup.setLock(true);
        popup.setChoice(QVariant());
        QVERIFY(popup.isLocked());
        // Unlike an empty choice, a value of an unusable kind still releases the lock.
        popup.setChoice(QVariant(1.5));
        QVERIFY(!popup.isLocked());
    }

    void comboEvents_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("typing one character") << "type" << QStringList{"coreChanged", "coreSelected"};
        // Down moves from row 0 to row 1, and coreSelected is expected twice; the whole list is
        // compared, so losing the repeat fails.
        QTest::newRow("row chosen from the list")
            << "down" << QStringList{"coreChanged", "coreSelected", "coreSelected"};
        QTest::newRow("text set by code without setChoice")
            << "setEditText" << QStringList{"coreChanged", "coreSelected"};
        QTest::newRow("setChoice by text") << "setChoice text" << QStringList{};
        QTest::newRow("setChoice by number") << "setChoice number" << QStringList{};
    }
    void comboEvents()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        Combo combo;
        combo.addItems({"a", "B", "b"});
        combo.setChoice(0);
        combo.show();
        combo.log.clear();
        // An action without a branch of its own falls through to setChoice(2), so a new data row
        // needs a branch here.
        if (action == QLatin1String("type")) QTest::keyClick(&combo, Qt::Key_X);
        else if (action == QLatin1String("down")) QTest::keyClick(&combo, Qt::Key_Down);
        else if (action == QLatin1String("setEditText")) combo.setEditText(QStringLiteral("typed"));
        else if (action == QLatin1String("setChoice text")) combo.setChoice(QStringLiteral("Measles"));
        else combo.setChoice(2);
        QCOMPARE(combo.log, expected);
    }

    void comboGetIndex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        // Rows 1 and 2 both match and the last one is returned, the reverse of the pop-up's
        // setChoice, which takes the first.
        QTest::newRow("b: the last match") << "b" << 2;
        QTest::newRow("B: case ignored") << "B" << 2;
        QTest::newRow("a") << "a" << 0;
        QTest::newRow("c: none") << "c" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void comboGetIndex()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        Combo combo;
        combo.addItems({"a", "B", "b"});
        QCOMPARE(combo.getIndex(text), index);
    }

    void comboChoiceAndText()
    {
        Combo combo;
        combo.setChoice(3); // no rows: no row chosen
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(!combo.hasChoice());

        combo.setEditText(QStringLiteral("kept"));
        combo.addItems({"Tetanus", "Measles"}); // rows arriving keep the text
        QCOMPARE(combo.currentText(), QStringLiteral("kept"));
        QCOMPARE(combo.chosenRow(), -1);

        combo.setChoice(QStringLiteral("Rabies")); // a text no row has
        QCOMPARE(combo.currentText(), QStringLiteral("Rabies"));
        QCOMPARE(combo.chosenRow(), -1);
        // A text without a row still counts as a choice, so hasChoice can be true while chosenRow
        // is -1.
        QVERIFY(combo.hasChoice());

        combo.setChoice(1);
        QCOMPARE(combo.chosenRow(), 1);
        QCOMPARE(combo.currentText(), QStringLiteral("Measles"));
        // Typing keeps the toolkit's row but no row is chosen any longer, and
        // a typed text is not added as a row.
        combo.show();
        QTest::keyClick(&combo, Qt::Key_S);
        // Return is the key on which an editable QComboBox inserts its text as a new row by
        // default.
        QTest::keyClick(&combo, Qt::Key_Return);
        QCOMPARE(combo.chosenRow(), -1);
        QCOMPARE(combo.count(), 2);
        // Choosing the row again by number brings its text back.
        combo.setChoice(1);
        // The toolkit's row was still 1, so setting the same index again would not be enough to
        // restore the text.
        QCOMPARE(combo.currentText(), QStringLiteral("Measles"));

        combo.setChoice(QString());
        combo.setCurrentIndex(-1);
        QVERIFY(!combo.hasChoice());
    }
};

HALVORN_TEST_MAIN(tst_popup)
#include "tst_popup.moc"
