// Pickers that read tables or offer a typed name: the category pop-up over the
// journal file's categories, the table combo box, and the vaccine combo box.
#include "SessionFixture.h"

#include "store/mSchema.h"
#include <QLineEdit>
#include "records/rbc_cmboData.h"
#include "records/rbc_cmboImmu.h"
#include "records/rbc_popmClass.h"

using namespace mSchema;

namespace {

// Every row as "text=key", separators as "-".
QStringList rowsOf(const QComboBox &box)
{
    QStringList out;
    for (int row = 0; row < box.count(); ++row) {
        // A row without item data counts as a separator, and that is how the pop-up's own
        // "UNCATEGORIZED" row, whose key 0 is real data, stays apart from one.
        const QVariant tag = box.itemData(row);
        out << (tag.isValid() ? box.itemText(row) + "=" + QString::number(tag.toInt()) : QStringLiteral("-"));
    }
    return out;
}

// The built-in categories in name order, as rows.
QStringList sharedRows()
{
    // The expected rows come from the table itself: an ownr of 0 marks a category shared by all
    // accounts.
    const QList<QStringList> rows = dbfix::texts(App()->path2Main(), "select name, id from clas where ownr=0");
    QStringList out;
    for (const QStringList &r : rows) out << r[0] + "=" + r[1];
    // Whole "name=id" strings are compared, not bare names. This equals name order as long as no
    // name is another one followed by a character that sorts before "=", such as a blank.
    std::sort(out.begin(), out.end()); // names are plain ASCII: the engine's order
    return out;
}

// Runs on the journal file of the open session, so sessionfix::openFresh() has to come first.
// Changes stay in that file for the tests that follow.
void execMain(const QString &sql, const QVariantList &values = {}) { dbfix::exec(App()->path2Main(), sql, values); }

// Counts the change events so that tests can show that choices made by code stay silent. The
// callback is set after the base constructor has run, so whatever that raises while filling the
// rows is not counted.
class ClassPop : public rbc_popmClass {
public:
    using rbc_popmRrcd::prevKey;
    int changes = 0;
    ClassPop() : rbc_popmClass(App()->session())
    {
        on_rcrdChanged = [this] { ++changes; };
    }
};

// The user picker of the users file: table logn, column user.
class UserCombo : public rbc_cmboData {
public:
    QString path, table = QStringLiteral("logn"), record = QStringLiteral("user");
    int events = 0;
    UserCombo()
    {
        // Both callbacks feed one counter. A test can therefore ask for "no event of either kind"
        // or "at least one", but not which one came.
        on_coreChanged = [this] { ++events; };
        on_coreSelected = [this] { ++events; };
    }
    using rbc_cmboData::dbModel;

protected:
    // Virtual calls made while the base constructor runs do not reach these overrides, so a test
    // first sets the fields and then calls init(), which reads the table they name.
    QString dataPath() override { return path; }
    QString dataTable() override { return table; }
    QString dataRecord() override { return record; }
};

QString usersFile() { return QDir::tempPath() + "/halvorn_pickers/users.dat"; }

void buildUsers()
{
    // The reload cases insert, rename and delete rows, and each one starts by expecting ann=17 and
    // bob=42. That holds because every case builds the file anew.
    dbfix::build(usersFile(), kCreateLogn
                                  + ";\n"
                                    "insert into logn (id, user) values (17, 'ann');\n"
                                    "insert into logn (id, user) values (42, 'bob');\n");
}

void execUsers(const QString &sql)
{
    // An empty statement stands for "nothing changed", so a data row can leave its change column
    // blank.
    if (!sql.isEmpty()) dbfix::exec(usersFile(), sql);
}

} // namespace

// The session and its journal file are opened once and shared by all the tests here. A category
// test must therefore leave rows 500, 501 and 601 as initTestCase() wrote them, while the table
// combo tests rebuild a users file of their own.
class tst_pickers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        sessionfix::openFresh();
        // Account 17: two own categories, one named like a shared one; account 42: one.
        const QString insert = "insert into clas (id, name, ownr, vers) values (?, ?, ?, '1.0')";
        // Each row has its purpose: 500 is a plain own category, 501 has the name of a shared one,
        // and 601 has a name made of digits, which would read "7" if it were stored as a number.
        execMain(insert, {500, mDatabase::text("Zeta"), 17});
        execMain(insert, {501, mDatabase::text("Allergies"), 17});
        execMain(insert, {601, mDatabase::text("007"), 42});
    }

    void categoryRows_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QStringList>("rows");
        const QStringList tail = QStringList{"-", "UNCATEGORIZED=0"};
        // For account 17 this gives Allergies=501, Zeta=500, a separator, the shared rows, another
        // separator and UNCATEGORIZED=0. Own categories are in name order, not id order.
        QTest::newRow("own categories first")
            << 17 << QStringList{"Allergies=501", "Zeta=500", "-"} + sharedRows() + tail;
        QTest::newRow("another account's own") << 42 << QStringList{"007=601", "-"} + sharedRows() + tail;
        // Account 99 owns nothing, so the own block and the separator after it both fall away. The
        // list must not open with a separator.
        QTest::newRow("no own categories") << 99 << sharedRows() + tail;
    }
    void categoryRows()
    {
        QFETCH(int, user);
        QFETCH(QStringList, rows);
        // The login has to come before the pop-up is made: the constructor fills the rows, and
        // which ones depends on the account.
        sessionfix::login(user);
        ClassPop pop;
        QCOMPARE(rowsOf(pop), rows);
        QCOMPARE(pop.currentText(), "UNCATEGORIZED");
        QCOMPARE(pop.getKey(), 0);
        QCOMPARE(pop.prevKey(), 0);
        QVERIFY(!pop.isImmunisation());
        QCOMPARE(pop.changes, 0);
    }

    void categoryKeys()
    {
        sessionfix::login(17);
        ClassPop pop;
        // Two own categories, a separator, twelve shared ones, a separator and UNCATEGORIZED: 17
        // rows. The tests further down use 17 directly.
        QCOMPARE(pop.count(), 2 + 1 + 12 + 1 + 1);
        pop.setKey(2);
        QCOMPARE(pop.currentText(), "Immunization Record");
        QVERIFY(pop.isImmunisation());
        // A key without a row leaves the choice where it was, here at 2. It does not fall back to
        // UNCATEGORIZED.
        pop.setKey(601); // another account's category: no row
        QCOMPARE(pop.getKey(), 2);
        pop.setKey(0);
        QCOMPARE(pop.currentText(), "UNCATEGORIZED");
        // setChoice() ignores letter case and takes the first match from the top. Both 501 and a
        // shared category are called Allergies, and 501 wins because own categories are listed
        // first.
        pop.setChoice(QStringLiteral("allergies")); // the own one comes first
        QCOMPARE(pop.getKey(), 501);
        // By the exact name: the own ones when there are any.
        QCOMPARE(pop.keysNamed(QStringLiteral("Allergies")), QList<qint32>{501});
        // Account 17 has no category of this name, so the shared one is returned.
        QCOMPARE(pop.keysNamed(QStringLiteral("Medical Tests/Surgery")), QList<qint32>{5});
        // Unlike setChoice(), keysNamed() wants the exact letter case. The UNCATEGORIZED row has
        // no key to offer here either, since it stands for no stored category.
        QVERIFY(pop.keysNamed(QStringLiteral("allergies")).isEmpty());
        QVERIFY(pop.keysNamed(QStringLiteral("UNCATEGORIZED")).isEmpty());
        QCOMPARE(pop.changes, 0);
    }

    void categoryUpdate_data()
    {
        // Each case chooses the key "shown", changes the table behind the pop-up's back, and gives
        // the text and key expected after update().
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::newRow("no change") << 500 << ""
                                   << "Zeta" << 500;
        QTest::newRow("shared category") << 2 << ""
                                         << "Immunization Record" << 2;
        QTest::newRow("renamed") << 500 << "update clas set name='Omega' where id=500"
                                 << "Omega" << 500;
        // Rows 501 and 502 now read the same. The choice must come back by key, because a search
        // by text could land on 502.
        QTest::newRow("another of the same name") << 501 << "insert into clas (id, name, ownr) values (502, 'Allergies', 17)"
                                                  << "Allergies" << 501;
        QTest::newRow("deleted") << 500 << "delete from clas where id=500"
                                 << "UNCATEGORIZED" << 0;
        // Aardvark sorts above Allergies and pushes it one row down, so restoring the old row
        // number would show the wrong category.
        QTest::newRow("a new own category") << 501 << "insert into clas (id, name, ownr) values (502, 'Aardvark', 17)"
                                            << "Allergies" << 501;
        QTest::newRow("uncategorized") << 0 << ""
                                       << "UNCATEGORIZED" << 0;
    }
    void categoryUpdate()
    {
        QFETCH(int, shown);
        QFETCH(QString, change);
        sessionfix::login(17);
        ClassPop pop;
        pop.setKey(shown);
        if (!change.isEmpty()) execMain(change);
        // The table is read again and the key chosen before is looked up in the new rows. If it is
        // gone, as in the "deleted" case, the choice drops to key 0, still without a change event.
        pop.update();
        QTEST(pop.currentText(), "text");
        QTEST(int(pop.getKey()), "key");
        QCOMPARE(pop.prevKey(), 0);
        QCOMPARE(pop.changes, 0);
        // Put the table back for the next case.
        execMain("delete from clas where id in (500, 502)");
        // Row 500 is deleted and written anew, because a case may have renamed or removed it. No
        // case touches 501.
        execMain("insert into clas (id, name, ownr, vers) values (500, 'Zeta', 17, '1.0')");
    }

    // A journal file that went away is told, naming it, and the pop-up shows
    // no shorter list as if whole: one row that says so, the key it is given kept.
    void categoryWithoutJournalFile()
    {
        sessionfix::login(17);
        // Clears what earlier tests were told, so the counts of shown alerts below belong to this
        // test.
        mDialog::resetLog();
        const QString file = App()->path2Main();
        const QString told = QStringLiteral("The categories could not be read. The file "
                                            "bW7KkvJL.dat was moved or removed while Halvorn was running.");
        QVERIFY(QFile::rename(file, file + ".away"));
        ClassPop pop;
        // The file is put back before the first check. A failed check leaves the function at once
        // and would otherwise take the journal away from the tests that follow.
        QVERIFY(QFile::rename(file + ".away", file));
        QCOMPARE(pop.count(), 1);
        QCOMPARE(pop.currentText(), rbc_popmClass::kUnread);
        QCOMPARE(pop.getKey(), 0);
        // With no categories loaded, a key without a row is kept instead of ignored, and
        // isImmunisation() answers from it. The record's category is thus not lost while the file
        // is away.
        pop.setKey(2);
        QCOMPARE(pop.getKey(), 2);
        QVERIFY(pop.isImmunisation());
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, told);
        pop.update(); // the file is back: the key given is shown
        QCOMPARE(pop.count(), 17);
        QCOMPARE(pop.getKey(), 2);
        pop.setKey(0);
        QCOMPARE(pop.currentText(), "UNCATEGORIZED");
        // A file that can't be read takes no category away (and is not told twice for the same cause).
        pop.setKey(500);
        QVERIFY(QFile::rename(file, file + ".away"));
        // This time a full list was loaded before the file went away. The failed read keeps its 17
        // rows and the choice of 500, where a new pop-up would show the single kUnread row.
        pop.update();
        QVERIFY(QFile::rename(file + ".away", file));
        QCOMPARE(pop.count(), 17);
        QCOMPARE(pop.getKey(), 500);
        QCOMPARE(mDialog::shownLog().size(), 1);
    }

    void tableComboReload_data()
    {
        QTest::addColumn<int>("chosen");    // key chosen before, or 0
        QTest::addColumn<QString>("typed"); // text typed instead, or empty
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        // The new row has the lowest id and comes first: the rows follow the ids 5, 17, 42, not
        // the names. Bob moves from the second row to the third and must stay chosen.
        QTest::newRow("chosen row after an insert")
            << 42 << ""
            << "insert into logn (id, user) values (5, 'cy')" << QStringList{"cy=5", "ann=17", "bob=42"} << 42 << "bob";
        QTest::newRow("chosen row renamed")
            << 17 << ""
            << "update logn set user='anna' where id=17" << QStringList{"anna=17", "bob=42"} << 17 << "anna";
        // When the chosen row is gone the box goes blank with key 0. It must not slide to the row
        // that is left.
        QTest::newRow("chosen row deleted") << 42 << ""
                                            << "delete from logn where id=42" << QStringList{"ann=17"} << 0 << "";
        // Typed text that matches no row has key 0 and lives in the line edit alone, so a reload
        // has to carry it over.
        QTest::newRow("typed name") << 0 << "zed"
                                    << "insert into logn (id, user) values (5, 'cy')"
                                    << QStringList{"cy=5", "ann=17", "bob=42"} << 0 << "zed";
        QTest::newRow("table emptied") << 17 << ""
                                       << "delete from logn" << QStringList{} << 0 << "";
        // A combo box can easily end up on its first row after being refilled. Here the box must
        // stay without a choice.
        QTest::newRow("nothing chosen") << 0 << ""
                                        << "" << QStringList{"ann=17", "bob=42"} << 0 << "";
    }
    void tableComboReload()
    {
        QFETCH(int, chosen);
        QFETCH(QString, typed);
        QFETCH(QString, change);
        buildUsers();
        UserCombo box;
        box.path = usersFile();
        box.init();
        QCOMPARE(rowsOf(box), (QStringList{"ann=17", "bob=42"}));
        QCOMPARE(box.getKey(), 0);
        QCOMPARE(box.events, 0);
        // For the cases with nothing chosen this is setKey(0), which has no row and leaves the box
        // as init() made it.
        box.setKey(chosen);
        QCOMPARE(box.getKey(), chosen);
        if (!typed.isEmpty()) QTest::keyClicks(box.lineEdit(), typed);
        // Typing raises events of its own. Their number is taken here so that the check after
        // update() measures the reload alone.
        const int typedEvents = box.events;
        execUsers(change);
        box.update();
        QTEST(rowsOf(box), "rows");
        QTEST(int(box.getKey()), "key");
        QTEST(box.currentText(), "text");
        QCOMPARE(box.events, typedEvents); // the reload raises nothing
        // The database is closed again after the reload, so the box does not hold the file open
        // between reads.
        QVERIFY(!box.dbModel()->isOpen());
    }

    void tableComboKeys()
    {
        buildUsers();
        UserCombo box;
        box.path = usersFile();
        box.init();
        box.setKey(42);
        // Neither 0 nor 999 has a row, so both are ignored and bob stays chosen.
        box.setKey(0);
        box.setKey(999);
        QCOMPARE(box.getKey(), 42);
        QCOMPARE(box.currentText(), "bob");
        QCOMPARE(box.events, 0);
        // The user's choice raises events.
        box.setCurrentIndex(0);
        // The check asks for more than none, because one choice may raise both callbacks and they
        // share the counter.
        QVERIFY(box.events > 0);
        QCOMPARE(box.getKey(), 17);
    }

    void tableComboLoadsNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("record");
        QTest::newRow("no file named") << ""
                                       << "logn"
                                       << "user";
        QTest::newRow("missing file") << "/nonexistent/users.dat"
                                      << "logn"
                                      << "user";
        QTest::newRow("no such table") << usersFile() << "nope"
                                       << "user";
        // Pasted into the query as it stands, this column would end the select and drop the table.
        // The row count at the end of the test shows that nothing of the kind ran.
        QTest::newRow("column that is no name") << usersFile() << "logn"
                                                << "user from logn; drop table logn; --";
        // Pasted in as it stands, this would be a valid query that returns both users, so an empty
        // box shows that the name was turned down.
        QTest::newRow("table that is no name") << usersFile() << "logn where 1=1"
                                               << "user";
    }
    void tableComboLoadsNothing()
    {
        // The file is built for every case, also for those that point elsewhere, because the last
        // check counts its rows.
        buildUsers();
        UserCombo box;
        QFETCH(QString, path);
        QFETCH(QString, table);
        QFETCH(QString, record);
        box.path = path;
        box.table = table;
        box.record = record;
        box.init();
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.getKey(), 0);
        QCOMPARE(dbfix::texts(usersFile(), "select count(*) from logn"), QList<QStringList>{{"2"}});
    }

    void vaccineKeys_data()
    {
        QTest::addColumn<QString>("how"); // pick, type or record
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasChoice");
        QTest::newRow("pick Seasonal Influenza") << "pick"
                                                 << "Seasonal Influenza" << 1 << "Seasonal Influenza" << true;
        QTest::newRow("pick H1N1") << "pick"
                                   << "H1N1" << 2 << "H1N1" << true;
        QTest::newRow("pick MMR") << "pick"
                                  << "MMR" << 4 << "MMR" << true;
        QTest::newRow("pick MMRV") << "pick"
                                   << "MMRV" << 5 << "MMRV" << true;
        // "Other..." has key 0 and still counts as a choice, so a key of 0 must not be read as
        // "nothing chosen" in this box.
        QTest::newRow("pick Other...") << "pick"
                                       << "Other..." << 0 << "Other..." << true;
        // Key 7 stands for a name that is not in the list. The name itself is found in the text.
        QTest::newRow("type a name") << "type"
                                     << "Rabies" << 7 << "Rabies" << true;
        QTest::newRow("stored listed name") << "record"
                                            << "H1N1-Related" << 3 << "H1N1-Related" << true;
        // A stored name is matched without regard to letter case, and the box then shows the
        // list's spelling.
        QTest::newRow("stored name in other case") << "record"
                                                   << "mmrv" << 5 << "MMRV" << true;
        QTest::newRow("stored Other...") << "record"
                                         << "Other..." << 0 << "Other..." << true;
        QTest::newRow("stored typed name") << "record"
                                           << "Rabies" << 7 << "Rabies" << true;
        // An empty box has key 7 just like a typed name, so hasChoice() is what tells the two
        // apart.
        QTest::newRow("stored empty name") << "record"
                                           << "" << 7 << "" << false;
    }
    void vaccineKeys()
    {
        QFETCH(QString, how);
        QFETCH(QString, what);
        rbc_cmboImmu box;
        QStringList log;
        box.on_coreChanged = [&] { log << "coreChanged"; };
        box.on_coreSelected = [&] { log << "coreSelected"; };
        QCOMPARE(rowsOf(box), (QStringList{"Seasonal Influenza=1", "H1N1=2", "H1N1-Related=3", "MMR=4", "MMRV=5", "-",
                                           "Other...=0"}));
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.getKey(), 7);
        if (how == "pick") {
            // findText() by default wants the whole text, so "H1N1" does not land on
            // "H1N1-Related", nor "MMR" on "MMRV".
            box.setCurrentIndex(box.findText(what));
            QVERIFY(log.contains("coreSelected"));
        } else if (how == "type") {
            QTest::keyClicks(box.lineEdit(), what);
            QVERIFY(log.contains("coreChanged"));
        } else {
            // Key 4 would be MMR, which none of the "record" cases expects, so a box that went by
            // the key would fail. Loading a stored record raises no event.
            box.setRecord(4, what); // the key is not used
            QCOMPARE(log, QStringList());
        }
        QTEST(int(box.getKey()), "key");
        QTEST(box.currentText(), "text");
        QTEST(box.hasChoice(), "hasChoice");
    }

    void vaccineSeparatorCannotBePicked()
    {
        rbc_cmboImmu box;
        // Row 5 is the separator, between MMRV in row 4 and "Other..." in row 6.
        const Qt::ItemFlags flags = box.model()->flags(box.model()->index(5, 0));
        QVERIFY(!(flags & Qt::ItemIsEnabled) && !(flags & Qt::ItemIsSelectable));
        box.setCurrentIndex(4);
        box.show();
        QTest::keyClick(&box, Qt::Key_Down); // past MMRV: the separator is skipped
        QCOMPARE(box.currentText(), "Other...");
        QCOMPARE(box.getKey(), 0);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this source file
// and not in a header.
HALVORN_TEST_MAIN(tst_pickers)
#include "tst_pickers.moc"
