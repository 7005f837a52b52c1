// The data window base: the open with its database file and lists, the File
// items restored on every menu pass, the confirmations switched by "mflg", the
// free-key probe and the fatal message when the database object can't be made.
#include "DataFixture.h"
#include "TestMain.h"

#include <QAction>

using namespace datafix;

namespace {
// A window that retitles and hides the record items in its menu pass, noting
// what it found first.
class MenuWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    // One entry for each menu pass, holding the first three File items as that pass found them.
    QStringList seen;

protected:
    // The items are noted before they are changed; the other way round, the log would show this
    // window's own changes. Item 0 is retitled, item 1 hidden and item 2 both, so the next pass
    // has a title and a visibility to restore.
    void dataMenuEnable() override
    {
        QStringList items;
        for (int i = 0; i < 3; ++i) items << mi_file(i)->text() + (mi_file(i)->isVisible() ? "" : " (hidden)");
        seen << items.join(", ");
        mi_file(0)->setText("Save Bio Data");
        mi_file(1)->setVisible(false);
        mi_file(2)->setText("Remove");
        mi_file(2)->setVisible(false);
    }
};

// Has no database file of its own, while its list still reads the one given to the constructor.
class NoFileWindow : public TestWindow {
public:
    using TestWindow::TestWindow;

protected:
    QString dataPath() override { return {}; }
};

// A null pointer stands for a database object that could not be made.
class BrokenWindow : public TestWindow {
public:
    using TestWindow::TestWindow;

protected:
    std::unique_ptr<mDatabase> makeDatabase() override { return nullptr; }
};

// The order follows the action bits 1, 2 and 4. kExplanations runs in parallel, so both lists must
// be changed together.
const QStringList kMessages{"Are you sure you want to delete these records?",
                            "You have changes in your displayed record.  Are you sure you want to discard them?",
                            "Are you sure you want to delete this log's notes?"};
const QStringList kExplanations{"Deleted records are not recoverable.",
                                "All your changes will be lost if you continue.", "Deleted notes are not recoverable."};
} // namespace

class tst_windData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { login(); }
    void init() { freshCase(); }

    void openBindsFileAndKey()
    {
        TempFile file;
        file.add(10, "Ann");
        TestWindow w(file.path);
        // The key and the changed flag are set beforehand to show that opening resets both: the
        // log must say key 0, and isChanged() must be false.
        w.dbSetKey(99);
        w.setChanged(true);
        w.show();
        // The list is loaded before the window's own dataOpen step.
        QCOMPARE(w.log, (QStringList{"list dataOpen", "dataOpen key 0"}));
        QVERIFY(!w.isChanged());
        QCOMPARE(w.dbModel()->path(), file.path);
        QVERIFY(!w.dbModel()->isOpen());
        QCOMPARE(w.list_test->rowCount(), 1);

        // Without a file the window's dataOpen step is skipped and key 99 survives. dbCheckKey()
        // has nothing to probe and returns 10 as given, although that id is in the list's file.
        NoFileWindow bare(file.path);
        bare.dbSetKey(99);
        bare.open();
        QCOMPARE(bare.log, QStringList{"list dataOpen"}); // the list has its own file
        QCOMPARE(bare.dbKey(), 99);
        QCOMPARE(bare.dbCheckKey(mSchema::kClas, 10), 10);
    }

    void menuPassRestoresRecordItems()
    {
        TempFile file;
        MenuWindow w(file.path);
        w.open();
        w.menuEnable();
        // The second pass is the real test. The first one left the items retitled and hidden, and
        // this one must find them in their standard state again.
        w.menuEnable();
        const QString standard = "Save Record, Edit Record, Delete Record";
        QCOMPARE(w.seen, (QStringList{standard, standard}));
        QVERIFY(mi_file(3)->isEnabled()); // the editing base's part of the pass
        w.menuEnable();                   // leave the bar as other windows expect it
        // The File items are shared between windows. A plain TestWindow changes none of them in
        // its pass, so afterwards they show the standard state.
        TestWindow(file.path).menuEnable();
        QCOMPARE(mi_file(0)->text(), "Save Record");
        QVERIFY(mi_file(1)->isVisible() && mi_file(2)->isVisible());
    }

    // Each bit of "mflg" switches its question on; Yes goes ahead, Cancel stops.
    void confirmations_data()
    {
        QTest::addColumn<QVariant>("mflg");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("asked");
        // The action is a bit of "mflg": with 5, which is 1 + 4, actions 1 and 4 are asked and
        // action 2 is not.
        for (int mflg : {0, 1, 2, 4, 5, 7})
            for (int action : {1, 2, 4})
                QTest::addRow("mflg %d, action %d", mflg, action) << QVariant(mflg) << action << bool(mflg & action);
        // A missing or unreadable setting acts like 0: no question is asked and the action goes
        // ahead.
        QTest::newRow("mflg missing") << QVariant() << 1 << false;
        QTest::newRow("mflg not a number") << QVariant("seven") << 2 << false;
    }
    void confirmations()
    {
        QFETCH(QVariant, mflg);
        QFETCH(int, action);
        QFETCH(bool, asked);
        if (mflg.isValid()) App()->prefs()->setValue("mflg", mflg);
        else App()->prefs()->remove("mflg");
        TempFile file;
        TestWindow w(file.path);
        w.open();
        // The answer is a button's position: 0 is Yes, 1 is Cancel. When no question is asked,
        // dbConfirm() must return true in both rounds.
        for (const int answer : {0, 1}) {
            mDialog::resetLog();
            mDialog::queueAnswers({answer});
            const bool ok = w.dbConfirm(action);
            QCOMPARE(ok, !asked || answer == 0);
            QCOMPARE(mDialog::shownLog().size(), asked ? 1 : 0);
            if (!asked) continue;
            const mDialog::Shown &box = mDialog::shownLog()[0];
            // Turns the bit into a list position: 1 gives 0, 2 gives 1, and 4 gives 2.
            const int i = action == 4 ? 2 : action - 1;
            QCOMPARE(box.text, kMessages[i]);
            QCOMPARE(box.info, kExplanations[i]);
            QCOMPARE(box.buttons, (QStringList{"Yes", "Cancel"}));
            // Each "Yes" loses something for good: Return answers Cancel.
            QCOMPARE(box.buttons.value(box.defaultButton), QString("Cancel"));
            QCOMPARE(box.icon, mDialog::Icon::Caution);
        }
    }

    void checkKeyAndHash_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        // The probe climbs from 17 past 18 and stops at 19, the first free id.
        QTest::newRow("run of two taken") << QList<int>{17, 18, 20} << 17 << 19;
        QTest::newRow("start free") << QList<int>{18} << 17 << 17;
        // Past the largest 32-bit key the probe wraps round to the smallest, -2147483648. It is
        // written as a subtraction because 2147483648 does not fit an int literal.
        QTest::newRow("top taken") << QList<int>{2147483647} << 2147483647 << int(-2147483647 - 1);
    }
    void checkKeyAndHash()
    {
        QFETCH(QList<int>, ids);
        QFETCH(int, start);
        QFETCH(int, key);
        TempFile file;
        for (int id : ids) file.add(id, "x", kOther);
        TestWindow w(file.path);
        w.open();
        QCOMPARE(w.dbCheckKey(mSchema::kClas, start), key);
        QVERIFY(!w.dbModel()->isOpen());
        // A table that can't be probed takes no id away: the start key comes back unchanged.
        QCOMPARE(w.dbCheckKey("nosuchtable", start), start);
        QCOMPARE(w.dbHash("Allergies"), App()->hash("Allergies"));
        QCOMPARE(w.dbHash(""), 0);
    }

    // Last: the fatal alert ends the run's later stages.
    void databaseObjectMissingIsFatal()
    {
        TempFile file;
        BrokenWindow w(file.path);
        w.open();
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].title, "Data Window Error");
        QCOMPARE(mDialog::shownLog()[0].text, "Failed to create an instance of mDatabase");
        QVERIFY(App()->isFatal());
        // The open stops at the missing object, so the window's dataOpen step must not run.
        QVERIFY(!w.log.contains("dataOpen key 0"));
        QVERIFY(!w.dbModel());
    }
};

HALVORN_TEST_MAIN(tst_windData)
#include "tst_windData.moc"
