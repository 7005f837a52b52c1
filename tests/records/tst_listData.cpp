// The record list over a temporary file: its contextual menu, double click and
// the record operations add, edit, commit, delete and the free-key probe, with
// the events its window and subclass answer.
#include "print/rbc_prntClas.h"
#include "DataFixture.h"
#include "Menus.h"
#include "TestMain.h"

#include "controls/rbc_listModel.h"

#include <QMenu>
#include <memory>

using namespace datafix;

namespace {
// Opens a window over a temporary file with four known rows and clears both logs, so a test sees
// just the events it causes itself. Members are destroyed in reverse order, so the window goes
// before its file.
struct Setup {
    TempFile file;
    std::unique_ptr<TestWindow> win;
    // A window opened over rows 10 "Ann", 20 "Bob", 30 "Cy" of the account and
    // 40 "Dee" of another.
    explicit Setup(bool show = false)
    {
        // Rows added without an account belong to kOwner, the logged-in one. Three of the four
        // therefore show in the list, at rows 0, 1 and 2.
        file.add(10, "Ann");
        file.add(20, "Bob");
        file.add(30, "Cy");
        file.add(40, "Dee", kOther);
        win = std::make_unique<TestWindow>(file.path);
        if (show) {
            win->show();
            // Mouse and key events need a window that is on screen; a test that went on without
            // one would fail for reasons of its own.
            if (!QTest::qWaitForWindowExposed(win.get())) qFatal("window not shown");
        } else {
            win->open();
        }
        // Opening logs events of its own, such as "list dataOpen", which would otherwise head each
        // expected log.
        win->log.clear();
        mDialog::resetLog();
    }
    TestList *list() const { return win->list_test; }
    void select(const QList<int> &rows) const
    {
        // Starts from an empty selection, so the result does not depend on what was selected
        // before. The rows are then added one by one, which needs multiple selection for more than
        // one.
        list()->clearSelection();
        for (int r : rows) list()->setRowSelected(r, true);
        // Each change of the selection logs "dataSelect"; clearing here keeps the set-up out of
        // the expected logs.
        win->log.clear();
    }
};

QStringList captions(QMenu &menu)
{
    QStringList out;
    for (QAction *a : menu.actions()) {
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // Added as an entry of its own, so an item that is unexpectedly disabled makes the
        // comparison fail.
        if (!a->isEnabled()) out << QStringLiteral("(disabled)");
    }
    return out;
}
} // namespace

// The tests drive the list through its window and then check up to four places: the event log, the
// dialogs shown, the editor and the rows in the file. Checking the file separately catches a write
// that the list does not show.
class tst_listData : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the tests; the list shows and writes the rows of this account.
    void initTestCase() { login(); }
    // Qt Test calls this before each test function and again before each of its data rows.
    void init() { freshCase(); }

    void opening()
    {
        Setup s;
        QStringList log;
        // A second window over the same file, because Setup has already cleared the opening events
        // from its own window's log.
        TestWindow w(s.file.path);
        w.open();
        // The list opens before its window's dataOpen fills it.
        QCOMPARE(w.log, (QStringList{"list dataOpen", "dataOpen key 0"}));
        // The file holds four rows; "Dee" of the other account is left out.
        QCOMPARE(w.list_test->rowCount(), 3);
        QVERIFY(w.list_test->dbModel());
        // The list's connection is open just while it works on the file; other tests repeat this
        // check after a write or a probe.
        QVERIFY(!w.list_test->dbModel()->isOpen());
        // The list keeps the printer it makes, and with it the list is ready.
        QVERIFY(dynamic_cast<rbc_prntClas *>(w.list_test->dbPrint()));
        QVERIFY(w.list_test->isReady());

        // Without a file the list has no data, and its operations do nothing.
        TestList bare;
        bare.log = &log;
        bare.open();
        QVERIFY(log.isEmpty());
        QVERIFY(!bare.dbModel());
        // With no file to look in, the probe gives back the key it was asked about.
        QCOMPARE(bare.checkKey(7), 7);
        QVERIFY(!bare.add());
        bare.update();
        bare.deleteRecord();
        QCOMPARE(bare.rowCount(), 0);
    }

    // Shows how the menu follows the list: Export and Print need rows, Edit needs exactly one
    // selected row, and New and Import are there in each case.
    void contextMenu_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("no rows") << true << QList<int>{} << QStringList{"New", "Import..."};
        QTest::newRow("rows, none selected")
            << false << QList<int>{} << QStringList{"New", "Export...", "Import...", "-", "Print..."};
        QTest::newRow("one selected") << false << QList<int>{1}
                                      << QStringList{"New", "Edit", "Export...", "Import...", "-", "Print..."};
        QTest::newRow("several selected")
            << false << QList<int>{0, 2} << QStringList{"New", "Export...", "Import...", "-", "Print..."};
    }
    void contextMenu()
    {
        QFETCH(bool, empty);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, items);
        Setup s;
        // Emptied after opening, so the menu has to go by the rows present now and not by those
        // first loaded.
        if (empty) s.list()->deleteAllRows();
        s.select(selected);
        QMenu menu;
        QVERIFY(s.list()->Event_ConstructContextualMenu(&menu, 0, 0));
        QCOMPARE(captions(menu), items);
    }

    void contextActions()
    {
        Setup s;
        s.select({1});
        s.win->type("draft");
        QMenu menu;
        QVERIFY(s.list()->Event_ConstructContextualMenu(&menu, 0, 0));
        // An action the list did not put in the menu; the handler must return false for it.
        QAction other("Sort");
        QVERIFY(s.list()->Event_ContextualMenuAction(testmenu::item(menu, "New")));
        // New clears the editor without asking, although "draft" was typed, and leaves row 1
        // selected so that Edit below still has its row.
        QCOMPARE(s.win->log, QStringList{"dataMake"}); // no confirmation, no selection change
        QVERIFY(!s.win->fld_name->hasString());
        QVERIFY(s.list()->isRowSelected(1));
        QVERIFY(!s.list()->Event_ContextualMenuAction(&other));
        s.win->log.clear();
        QVERIFY(s.list()->Event_ContextualMenuAction(testmenu::item(menu, "Edit")));
        // Edit asks first, then loads the record by its key and ends with dataFinal; the log holds
        // them in that order.
        QCOMPARE(s.win->log, (QStringList{"dataConfirm 2", "dataEdit 20 Bob", "dataFinal 1"}));
    }

    // A double click loads the first selected row, after the discard question
    // when the editor holds changes.
    void doubleClick_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer"); // 0 Yes, 1 Cancel, -1 not asked
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("editor");
        // The events of a load that goes through. A log that stops after "dataConfirm 2" means
        // that nothing was loaded.
        const QStringList loadBob{"dataConfirm 2", "dataEdit 20 Bob", "dataFinal 1"};
        const QStringList cancelled{"dataConfirm 2"};
        QTest::newRow("mouse on a row") << true << QList<int>{1} << false << -1 << loadBob << 20 << "Bob";
        // "First" means topmost in the list, not first selected: of rows 2 and 1 it is row 1, Bob,
        // that loads.
        QTest::newRow("several rows: the first") << false << QList<int>{2, 1} << false << -1 << loadBob << 20 << "Bob";
        QTest::newRow("changes discarded") << false << QList<int>{1} << true << 0 << loadBob << 20 << "Bob";
        QTest::newRow("changes kept") << false << QList<int>{1} << true << 1 << cancelled << 0 << "draft";
        // The confirmation comes even with no row selected; it is only afterwards that there
        // proves to be nothing to load.
        QTest::newRow("no row") << false << QList<int>{} << false << -1 << cancelled << 0 << "draft";
        // A row the list shows that the file no longer holds is told, and nothing is loaded.
        QTest::newRow("another account's key") << false << QList<int>{3} << false << -1 << cancelled << 0 << "draft";
    }
    void doubleClick()
    {
        QFETCH(bool, mouse);
        QFETCH(QList<int>, selected);
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(QStringList, log);
        QFETCH(int, key);
        QFETCH(QString, editor);
        Setup s(true);
        // Becomes row 3. Key 40 is in the file but belongs to the other account, so loading it
        // must fail as if the record were gone.
        s.list()->addRow({"40", "not in the account's rows"});
        s.win->fld_name->setString("draft");
        // Set by hand, so that the same "draft" can stand for both an edited and an unedited
        // editor.
        s.win->setChanged(changed);
        s.select(selected);
        // The answer has to be waiting before the click, since the question is asked while the
        // click is being handled.
        if (answer >= 0) mDialog::queueAnswers({answer});
        if (mouse) {
            const QRect r = s.list()->visualRect(s.list()->rows()->index(selected.first(), 1));
            QTest::mouseDClick(s.list()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            // A real click can also touch the selection. That event is dropped, so both ways of
            // double clicking share one expected log.
            s.win->log.removeAll("dataSelect");
        } else {
            s.list()->Event_DoubleClick();
        }
        QCOMPARE(s.win->log, log);
        // Tied to the name of the data row above; renaming the row means changing it here as well.
        const bool notHeld = QByteArrayView(QTest::currentDataTag()) == "another account's key";
        // One dialog at most: the discard question when an answer is queued, the read error for
        // key 40, and none otherwise.
        QCOMPARE(mDialog::shownLog().size(), answer >= 0 || notHeld ? 1 : 0);
        if (notHeld)
            QCOMPARE(mDialog::shownLog()[0].text, QStringLiteral("Failed to read the database file bW7KkvJL.dat. "
                                                                 "The record is no longer in the file."));
        QCOMPARE(s.win->dbKey(), key);
        QCOMPARE(s.win->fld_name->text(), editor);
        // A load that went through clears the changed mark; after a cancelled or failed one it
        // stays as the case set it.
        QCOMPARE(s.win->isChanged(), log.contains("dataFinal 1") ? false : changed);
    }

    // Return or Enter on the one selected row opens it as Edit does; with
    // several rows selected it does nothing.
    void returnOpensRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("answer"); // 0 Yes, 1 Cancel, -1 not asked
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("editor");
        const QStringList loadBob{"dataConfirm 2", "dataEdit 20 Bob", "dataFinal 1"};
        QTest::newRow("Return") << int(Qt::Key_Return) << QList<int>{1} << -1 << loadBob << "Bob";
        QTest::newRow("Enter") << int(Qt::Key_Enter) << QList<int>{1} << -1 << loadBob << "Bob";
        QTest::newRow("Return, changes kept")
            << int(Qt::Key_Return) << QList<int>{1} << 1 << QStringList{"dataConfirm 2"} << "draft";
        // Here not even the confirmation is logged, unlike the double click, which takes the first
        // of several rows.
        QTest::newRow("Return, several rows") << int(Qt::Key_Return) << QList<int>{1, 2} << -1 << QStringList{}
                                              << "draft";
    }
    void returnOpensRow()
    {
        QFETCH(int, key);
        QFETCH(QList<int>, selected);
        QFETCH(int, answer);
        QFETCH(QStringList, log);
        QFETCH(QString, editor);
        Setup s(true);
        s.win->fld_name->setString("draft");
        // Marked as changed exactly when an answer is queued, so a question that ought not to
        // appear shows up in the dialog count.
        s.win->setChanged(answer >= 0);
        s.select(selected);
        if (answer >= 0) mDialog::queueAnswers({answer});
        s.list()->setFocus();
        // Enter is sent with the keypad modifier, as the key on the number pad sends it; the list
        // has to take both forms.
        QTest::keyClick(s.list(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        s.win->log.removeAll("dataSelect");
        QCOMPARE(s.win->log, log);
        QCOMPARE(mDialog::shownLog().size(), answer >= 0 ? 1 : 0);
        QCOMPARE(s.win->fld_name->text(), editor);
    }

    // Adds a record and follows the selection through three reloads: a kept position, no
    // selection, and a position that is gone.
    void addThenUpdateReselectsPosition()
    {
        Setup s;
        s.select({1});
        s.win->type("Abe");
        // The probe starts from the hash of the name. The same key is expected in the file after
        // saving, so the add must start from the same number.
        const qint32 key = s.list()->checkKey(App()->hash("Abe"));
        QCOMPARE(s.list()->checkKey(App()->hash("Abe")), key); // the probe writes nothing
        s.win->save();
        QVERIFY(!s.win->fld_name->hasString());
        QVERIFY(!s.win->isChanged());
        QVERIFY(s.file.rows().contains(QStringLiteral("%1 Abe %2").arg(key).arg(kOwner)));
        QCOMPARE(s.list()->rowCount(), 4);
        // Row 1 was selected before the reload and row 1 is selected after it. The selection goes
        // by position, not by key, so the new row may have moved another record there.
        QCOMPARE(s.list()->listIndex(), 1); // the position, whatever row now stands there
        QCOMPARE(s.list()->selectedCount(), 1);

        // With nothing selected, nothing is selected after the reload.
        s.select({});
        s.list()->update();
        QVERIFY(!s.list()->hasSelections());
        // A position past the last row after the reload selects nothing.
        s.select({3});
        // Removes key 30 and the new record behind the list's back. Two rows remain, so the
        // selected position 3 no longer exists.
        s.file.exec("delete from clas where ownr=5 and id not in (10, 20)");
        s.list()->update();
        QCOMPARE(s.list()->rowCount(), 2);
        QVERIFY(!s.list()->hasSelections());
    }

    void addWithoutRecordWritesNothing()
    {
        Setup s;
        const QStringList before = s.file.rows();
        // The window is asked for a record through dataAdd and gives none. This counts as nothing
        // to do, not as an error, so no dialog appears.
        QVERIFY(!s.list()->add()); // an empty editor gives no record
        QCOMPARE(s.win->log, QStringList{"dataAdd"});
        QCOMPARE(s.file.rows(), before);
        QVERIFY(mDialog::shownLog().isEmpty());
    }

    // Writing back: only a row of the logged-in account, and never a new row; a
    // refused save (a key this account has no row for) is reported.
    void commit_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("reported");
        QTest::newRow("own row") << 20 << true << QStringList{"dataCommit"} << false;
        // A refused commit logs no dataCommit: the window is not asked for its values until the
        // row has been found under this account.
        QTest::newRow("another account's row") << 40 << false << QStringList{} << true;
        QTest::newRow("no such row") << 77 << false << QStringList{} << true;
        // Key 0 stands for no record, so nothing is written and, unlike key 77, nothing is
        // reported.
        QTest::newRow("key 0") << 0 << false << QStringList{} << false;
    }
    void commit()
    {
        QFETCH(int, key);
        QFETCH(bool, written);
        QFETCH(QStringList, log);
        QFETCH(bool, reported);
        Setup s;
        // Puts a known date in a column the window does not fill. If a commit wrote that column
        // too, the count below would drop from 4 to 3.
        s.file.exec("update clas set dadd='2001-02-03'");
        QStringList expected = s.file.rows();
        s.win->type("Renamed");
        QCOMPARE(s.list()->commit(key), written);
        // Index 1 is key 20, the second of the file's rows. The other three must come back
        // unchanged.
        if (written) expected.replace(1, QStringLiteral("20 Renamed %1").arg(kOwner));
        QCOMPARE(s.win->log, log);
        QCOMPARE(s.file.rows(), expected);
        QCOMPARE(dbfix::texts(s.file.path, "select count(*) from clas where dadd='2001-02-03'"),
                 QList<QStringList>{{"4"}}); // columns the window left alone stay as they were
        QCOMPARE(mDialog::shownLog().size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(mDialog::shownLog()[0].text, QStringLiteral("Failed to update the database file bW7KkvJL.dat. "
                                                                 "The record is no longer in the file."));
        // The connection has to be closed again on the refused paths as well as after a write.
        QVERIFY(!s.list()->dbModel()->isOpen());
    }

    // Deleting takes the first selected row's record, then reloads keeping the position.
    void deleteSelected_data()
    {
        QTest::addColumn<int>("mflg");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        // Preference values 7 and 6 differ just in the lowest bit: with 7 the question is asked,
        // with 6 the record goes without one.
        QTest::newRow("confirmed") << 7 << 0 << true;
        QTest::newRow("cancelled") << 7 << 1 << false;
        QTest::newRow("question switched off") << 6 << -1 << true;
    }
    void deleteSelected()
    {
        QFETCH(int, mflg);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        App()->prefs()->setValue("mflg", mflg);
        Setup s;
        // Row 0 is selected last, yet its record is the one deleted: the topmost selected row
        // counts, not the order of selecting.
        s.select({1, 2, 0});
        if (answer >= 0) mDialog::queueAnswers({answer});
        s.list()->deleteRecord();
        s.win->log.removeAll("dataSelect");
        QCOMPARE(mDialog::shownLog().size(), answer >= 0 ? 1 : 0);
        QStringList rows{"10 Ann 5", "20 Bob 5", "30 Cy 5", "40 Dee 9"};
        if (deleted) {
            rows.removeAt(0);
            // dataConfirm is logged even when the question is switched off. One record goes
            // although three rows were selected.
            QCOMPARE(s.win->log, (QStringList{"dataConfirm 1", "dataDelete 10"}));
            QCOMPARE(s.list()->rowCount(), 2);
            // Row 0 is selected again, now with Bob in it, and the other two selections are gone.
            QCOMPARE(s.list()->listIndex(), 0);
            QCOMPARE(s.list()->selectedCount(), 1);
        } else {
            QCOMPARE(s.win->log, QStringList{"dataConfirm 1"});
            QCOMPARE(s.list()->selectedCount(), 3);
        }
        QCOMPARE(s.file.rows(), rows);
    }

    void checkKey_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        // Written as a subtraction because 2147483648 does not fit an int, and the minus sign
        // would apply only after the number was read.
        const int top = 2147483647, bottom = -2147483647 - 1;
        QTest::newRow("free start") << QList<int>{100} << 99 << 99;
        // From 100 the probe steps up past 101 and stops at 102, the first number not taken.
        QTest::newRow("gap after a run") << QList<int>{100, 101, 103} << 100 << 102;
        QTest::newRow("gap below a taken key") << QList<int>{5, 7, 8, 9} << 6 << 6;
        QTest::newRow("after the last key") << QList<int>{1, 2, 3} << 2 << 4;
        // From -2 it passes -1, leaves out 0, which stands for no record, passes 1 and stops at 2.
        QTest::newRow("0 skipped") << QList<int>{-2, -1, 1} << -2 << 2;
        // Even in an empty file 0 is not given out, so the answer is 1.
        QTest::newRow("start 0") << QList<int>{} << 0 << 1;
        QTest::newRow("negative start") << QList<int>{-50} << -50 << -49;
        QTest::newRow("top free") << QList<int>{top - 1} << top - 1 << top;
        QTest::newRow("wrap at the top") << QList<int>{top} << top << bottom;
        // The run crosses the end of the range: the two top keys and the two bottom ones are
        // taken, so the first free key is bottom + 2.
        QTest::newRow("wrap past the bottom") << QList<int>{top - 1, top, bottom, bottom + 1} << top - 1 << bottom + 2;
    }
    void checkKey()
    {
        QFETCH(QList<int>, ids);
        QFETCH(int, start);
        QFETCH(int, key);
        TempFile file;
        // Keys alternate between the accounts. In the run 100, 101, 103 the 101 belongs to the
        // other one, so a probe of the own rows alone would wrongly give 101 instead of 102.
        for (qsizetype i = 0; i < ids.size(); ++i)
            file.add(ids[i], "x", i % 2 ? kOther : kOwner); // every account's keys count
        TestWindow w(file.path);
        w.open();
        QCOMPARE(w.list_test->checkKey(start), key);
        QVERIFY(!w.list_test->dbModel()->isOpen());
        QCOMPARE(w.dbCheckKey(mSchema::kClas, start), key);
    }

    // With the file gone there is nothing to compare with, so the start comes back unchanged, here
    // 123.
    void checkKeyWithoutFile()
    {
        Setup s;
        QFile::remove(s.file.path);
        QCOMPARE(s.list()->checkKey(123), 123);
    }

    // A write the database refuses is reported and the editor keeps its text.
    void failedWriteKeepsEditor_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("message");
        // Key 0 makes save() add a record, and key 20 in the next case makes it update one, so
        // both kinds of write are refused once.
        QTest::newRow("insert") << 0 << "before insert"
                                << "Failed to add the record to the database file bW7KkvJL.dat.";
        QTest::newRow("update") << 20 << "before update"
                                << "Failed to update the database file bW7KkvJL.dat.";
    }
    void failedWriteKeepsEditor()
    {
        QFETCH(int, key);
        QFETCH(QString, trigger);
        QFETCH(QString, message);
        Setup s;
        // The trigger aborts the statement inside the database. The write fails after a good
        // connection, with the table left as it was.
        s.file.exec("create trigger refuse " + trigger + " on clas begin select raise(abort, 'refused'); end");
        const QStringList before = s.file.rows();
        s.win->dbSetKey(key);
        s.win->type("Kept");
        s.win->save();
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].title, "Database Error");
        QCOMPARE(mDialog::shownLog()[0].text, message);
        QCOMPARE(mDialog::shownLog()[0].icon, mDialog::Icon::Stop);
        QCOMPARE(s.win->fld_name->text(), "Kept");
        QVERIFY(s.win->isChanged());
        // The key stays with the text, so saving again would go to the same record, or add it if
        // the key is 0.
        QCOMPARE(s.win->dbKey(), key);
        QCOMPARE(s.file.rows(), before);
        QVERIFY(!s.list()->dbModel()->isOpen());
    }

    // The file disappears after the window has opened. Saving must tell of it once and keep the
    // text.
    void failedConnectReported()
    {
        Setup s;
        QFile::remove(s.file.path);
        s.win->type("Lost");
        s.win->save();
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(s.win->fld_name->text(), "Lost");
        QVERIFY(!QFile::exists(s.file.path)); // never made by a connect
    }

    // The selection buffer maps the keys of the selected rows to their rows, in
    // multiple selection only; dataSelect comes with every change.
    void selectionBuffer()
    {
        Setup s;
        // The key is the leading number of the first column: "20 copy" gives 20, and "x" in the
        // next row gives 0.
        s.list()->addRow({"20 copy", "Bob again"});
        s.list()->addRow({"x", "no key"});
        s.select({0, 2});
        s.list()->setRowSelected(3, true); // key 20 again: the later row holds it
        QCOMPARE(s.win->log, QStringList{"dataSelect"});
        QCOMPARE(s.list()->dbKeys(), (QHash<qint32, int>{{10, 0}, {30, 2}, {20, 3}}));
        // Setting the index replaces the whole selection, so the buffer holds this one row, with
        // key 0 for a text without a number.
        s.list()->setListIndex(4);
        QCOMPARE(s.list()->dbKeys(), (QHash<qint32, int>{{0, 4}}));
        QCOMPARE(s.list()->getKey(), 0);
        s.list()->setListIndex(3);
        QCOMPARE(s.list()->getKey(), 20);

        // From here the buffer is no longer kept up. Row 1 becomes the selected one, but the entry
        // for row 3 remains.
        s.list()->setMultipleSelection(false);
        s.select({});
        s.list()->setListIndex(1);
        QCOMPARE(s.win->log, QStringList{"dataSelect"});
        QCOMPARE(s.list()->dbKeys(), (QHash<qint32, int>{{20, 3}})); // as the last change in multiple mode left it
    }

    void listFont_data()
    {
        // QVariant columns let a case give a value of the wrong type, or none at all, as stored
        // preferences might.
        QTest::addColumn<QVariant>("lfnt");
        QTest::addColumn<QVariant>("lsiz");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::newRow("preferences") << QVariant("Courier") << QVariant(14) << "Courier" << 14;
        // Font and size are taken together or not at all: the valid size 14 is dropped because the
        // font is a number, and both fall back to System 11.
        QTest::newRow("font not a text") << QVariant(12) << QVariant(14) << "System" << 11;
        QTest::newRow("size missing") << QVariant("Courier") << QVariant() << "System" << 11;
    }
    void listFont()
    {
        QFETCH(QVariant, lfnt);
        QFETCH(QVariant, lsiz);
        QFETCH(QString, family);
        QFETCH(int, size);
        Setup s;
        Dictionary &p = *App()->prefs();
        const QVariant oldFont = p.value("lfnt"), oldSize = p.value("lsiz");
        p.setValue("lfnt", lfnt);
        // An invalid value means that the preference is absent, so the key is removed instead of
        // being stored with an empty value.
        if (lsiz.isValid()) p.setValue("lsiz", lsiz);
        else p.remove("lsiz");
        s.list()->update();
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the changed preferences to later tests.
        p.setValue("lfnt", oldFont);
        p.setValue("lsiz", oldSize);
        QCOMPARE(s.list()->font().family(), family);
        QCOMPARE(s.list()->font().pointSize(), size);
    }
};

// As the class is defined in this .cpp, its moc output is included below, after the definition it
// refers to.
HALVORN_TEST_MAIN(tst_listData)
#include "tst_listData.moc"
