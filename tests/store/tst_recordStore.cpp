// The record list's rows, the categories and the immunisation records, below
// the windows: what one account reads and writes of its own rows, and that
// every write is whole or not at all.
#include "../support/RamTemp.h"
#include "formats/mImportRecords.h"
#include "store/mCategories.h"
#include "store/mDatabase.h"
#include "store/mImmunisations.h"
#include "store/mRecords.h"
#include "store/mSchema.h"

#include <QSqlField>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The SQL texts and expected rows below write these two accounts as the literals 7 and 8, so a new
// value here has to be carried into them too.
constexpr qint32 kOwner = 7;
constexpr qint32 kOther = 8;

// A journal file with the given tables, made afresh in a folder of its own.
struct Journal {
    // Stands before path because path's initialiser asks it for a file name, and members are made
    // in the order they are declared. The folder is deleted along with the Journal, so the journal
    // file lives no longer than the test's own j.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("journal.db"));
    explicit Journal(const QStringList &creates = {mSchema::kCreateMain, mSchema::kCreateClas, mSchema::kCreateImmu})
    {
        mDatabase db(path);
        // A constructor has no result to return, so qFatal ends the whole program rather than let
        // a test run on a journal that was not made.
        if (!db.create()) qFatal("cannot make %s", qPrintable(path));
        for (const QString &c : creates) exec(db, c);
    }
    // For a connection the caller already holds, such as the one that adds a trigger between two
    // imports.
    static void exec(mDatabase &db, const QString &sql, const QVariantList &values = {})
    {
        db.exec(sql, values);
        if (db.error()) qFatal("%s: %s", qPrintable(sql), qPrintable(db.errorText()));
    }
    // Opens a connection of its own by path, so it can play a second writer while a test keeps its
    // db open.
    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        mDatabase db(path);
        if (!db.connect()) qFatal("cannot open %s", qPrintable(path));
        exec(db, sql, values);
    }
    // The rows of a query, each row's cells as texts joined by blanks.
    QStringList texts(const QString &sql) const
    {
        mDatabase db(path);
        // A file that won't open yields one odd text instead of an empty list, which would look
        // like a query without rows.
        if (!db.connect()) return {QStringLiteral("unreadable")};
        QStringList out;
        for (const QVariantList &r : db.rows(sql)) {
            QStringList cells;
            // NULL is spelled out to keep it apart from an empty text: the row (6, 'theirs', 8,
            // NULL) becomes "6 theirs 8 NULL".
            for (const QVariant &v : r) cells << (v.isNull() ? QStringLiteral("NULL") : mDatabase::toText(v));
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
    // Carries just the account and the journal's path. Functions that take a session get no open
    // connection from the test, which is how a missing file can be tried on them.
    mSession session(qint32 id = kOwner) const
    {
        mSession s;
        s.id = id;
        s.files.journal = path;
        return s;
    }
};

// Builds a row by hand, without a query. Each field takes its type from its value, and values
// needs at least as many items as columns, since both are read with the same index.
QSqlRecord record(const QStringList &columns, const QVariantList &values)
{
    QSqlRecord rec;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QSqlField f(columns[i], values[i].metaType());
        f.setValue(values[i]);
        rec.append(f);
    }
    return rec;
}
} // namespace

// Each test makes its own Journal, fills it with plain SQL, calls the store's functions on an open
// mDatabase or a session, and then reads the tables back as texts. Most calls are tried with
// kOwner's rows and with another account's, so both the returned result and the rows left in the
// file are checked.
class tst_recordStore : public QObject {
    Q_OBJECT
private slots:
    void readRowFindsExactlyOneOwnRow_data();
    void readRowFindsExactlyOneOwnRow();
    void writesTakeOnlyPlainNames();
    void updateWritesTheChangedColumnsOfTheOwnRow();
    void categoriesOfOneOwnerByName();
    void removingACategoryMovesItsEntries_data();
    void removingACategoryMovesItsEntries();
    void importedCategoriesAllOrNothing();
    void immunisationRoundTrip();
};

// readRow takes exactly one row of the key and owner; hasRow tells whether
// there is any, and a read that fails from no row at all.
void tst_recordStore::readRowFindsExactlyOneOwnRow_data()
{
    QTest::addColumn<qint32>("key");
    QTest::addColumn<qint32>("owner");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("name"); // empty: no row
    QTest::addColumn<QString>("has");  // hasRow: "found", "none", "failed"
    QTest::newRow("own row") << 1 << kOwner << "recs"
                             << "one" << "found";
    QTest::newRow("another account's row") << 2 << kOwner << "recs"
                                           << "" << "none";
    QTest::newRow("the other account reads its own") << 2 << kOther << "recs"
                                                     << "two" << "found";
    // Both rows with id 3 belong to account 7. readRow refuses because it can't tell which one is
    // meant, while hasRow still answers that there is one.
    QTest::newRow("a key two rows carry") << 3 << kOwner << "recs"
                                          << "" << "found";
    QTest::newRow("no such key") << 4 << kOwner << "recs"
                                 << "" << "none";
    // Pasted into a statement, this text would bring its own condition along. The refusal has to
    // show as a failed read, not as "none", or a caller would take the key for unused.
    QTest::newRow("a table name that is no plain name") << 1 << kOwner << "recs where 1=1 or id"
                                                        << "" << "failed";
    QTest::newRow("no such table") << 1 << kOwner << "gone"
                                   << "" << "failed";
}

void tst_recordStore::readRowFindsExactlyOneOwnRow()
{
    QFETCH(qint32, key);
    QFETCH(qint32, owner);
    QFETCH(QString, table);
    QFETCH(QString, name);
    QFETCH(QString, has);
    // No primary key on id, unlike clas, which refuses a second row with the same key; otherwise
    // the two rows with id 3 could not be stored.
    Journal j({QStringLiteral("create table recs (id integer, ownr integer, name string)")});
    j.exec(QStringLiteral("insert into recs values (1, 7, 'one'), (2, 8, 'two'), (3, 7, 'a'), (3, 7, 'b')"));
    mDatabase db(j.path);
    QVERIFY(db.connect());
    // The marker shows whether a refused read leaves the caller's row alone: had readRow cleared
    // it first, the name would come back empty instead of "untouched".
    QSqlRecord row = record({QStringLiteral("name")}, {QStringLiteral("untouched")});
    QCOMPARE(mRecords::readRow(db, table, key, owner, row), !name.isEmpty());
    QCOMPARE(row.value(QStringLiteral("name")).toString(), name.isEmpty() ? QStringLiteral("untouched") : name);
    bool found = false;
    const bool read = mRecords::hasRow(db, table, key, owner, found);
    // hasRow returns whether the read worked and gives its answer through found, so found counts
    // only when the result is true. The two together make the three words of the data column.
    QCOMPARE(read ? (found ? QStringLiteral("found") : QStringLiteral("none")) : QStringLiteral("failed"), has);
}

// SQL can bind values but not the names of tables and columns, so those become part of the
// statement's text and have to be plain names. Here a bad name is tried in each place: table,
// column list and the column to read.
void tst_recordStore::writesTakeOnlyPlainNames()
{
    Journal j;
    mDatabase db(j.path);
    QVERIFY(db.connect());
    const QStringList columns{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("ownr")};
    QVERIFY(!mRecords::insertRow(db, QStringLiteral("clas; drop table main"), columns, {1, "x", kOwner}));
    QVERIFY(!mRecords::insertRow(db, mSchema::kClas, {"id", "name) values (9, 'y'); --", "ownr"}, {1, "x", kOwner}));
    // A refused row (its key is taken) leaves the table as it was.
    QVERIFY(mRecords::insertRow(db, mSchema::kClas, columns, {1, "x", kOwner}));
    QVERIFY(!mRecords::insertRow(db, mSchema::kClas, columns, {1, "again", kOwner}));
    QList<mRecords::Keyed> keyed;
    QVERIFY(!mRecords::keyedTexts(db, mSchema::kClas, QStringLiteral("name from clas --"), keyed));
    QVERIFY(mRecords::keyedTexts(db, mSchema::kClas, QStringLiteral("name"), keyed));
    QCOMPARE(keyed.size(), 1);
    QCOMPARE(keyed.first().key, 1);
    QCOMPARE(keyed.first().text, QStringLiteral("x"));
    db.close();
    // Read through a fresh connection after closing. The one row still says x, so the refused
    // second insert did not overwrite it, and main can still be counted, so the "drop table" in
    // the first name did not run.
    QCOMPARE(j.texts(QStringLiteral("select id, name, ownr from clas")), QStringList{"1 x 7"});
    QCOMPARE(j.texts(QStringLiteral("select count(*) from main")), QStringList{"0"});
}

// updateRow gets the row as it was read and the row as edited, and writes the columns in which
// they differ. Here that is name, from 'old' to 'new'. dmod is 'kept' in both, so it is left out
// and the value written meanwhile stays in the file.
void tst_recordStore::updateWritesTheChangedColumnsOfTheOwnRow()
{
    Journal j;
    j.exec(
        QStringLiteral("insert into clas (id, name, ownr, dmod) values (5, 'old', 7, 'kept'), (6, 'theirs', 8, NULL)"));
    mDatabase db(j.path);
    QVERIFY(db.connect());
    QSqlRecord stored;
    QVERIFY(mRecords::readRow(db, mSchema::kClas, 5, kOwner, stored));
    QSqlRecord edited = stored;
    edited.setValue(QStringLiteral("name"), QStringLiteral("new"));
    // The table has no such column and stored has no such field. updateRow has to pass over it,
    // because a statement naming it would fail and take the change of name with it.
    edited.append(QSqlField(QStringLiteral("nocolumn"), QMetaType(QMetaType::QString)));
    // Another writer changed a column the window did not touch meanwhile: it stays.
    j.exec(QStringLiteral("update clas set dmod='theirs' where id=5"));
    QVERIFY(mRecords::updateRow(db, mSchema::kClas, 5, kOwner, stored, edited));
    // The same values on another account's key write nothing there.
    QVERIFY(mRecords::updateRow(db, mSchema::kClas, 6, kOwner, stored, edited));
    db.close();
    QCOMPARE(j.texts(QStringLiteral("select id, name, ownr, dmod from clas order by id")),
             (QStringList{"5 new 7 theirs", "6 theirs 8 NULL"}));
}

void tst_recordStore::categoriesOfOneOwnerByName()
{
    Journal j;
    j.exec(QStringLiteral("insert into clas (id, name, ownr) values (1, 'Shared', 0), (10, 'b', 7), (11, 'A', 7), "
                          "(12, 'other', 8), (13, 'a', 7)"));
    mDatabase db(j.path);
    QVERIFY(db.connect());
    // Gives each category as "id name" in the order list() returned it, so one comparison checks
    // keys, names and order. A failed read becomes "failed", apart from an empty list.
    auto names = [&](qint32 owner) {
        QList<mCategories::Category> found;
        QStringList out;
        if (!mCategories::list(db, owner, found)) return QStringList{"failed"};
        for (const mCategories::Category &c : found) out << QStringLiteral("%1 %2").arg(c.id).arg(c.name);
        return out;
    };
    // The rows went in as b, A, a, so this is the order of names and not of keys. The shared
    // category of owner 0 is not mixed in; it comes from asking for owner 0, as the next line
    // does.
    QCOMPARE(names(kOwner), (QStringList{"11 A", "13 a", "10 b"}));
    QCOMPARE(names(0), QStringList{"1 Shared"});
    // isOwned has two results: false means "not owned" only while readable is true. A caller that
    // looks at the return value alone would take a failed read for a foreign category.
    bool readable = false;
    QVERIFY(mCategories::isOwned(db, 10, kOwner, readable) && readable);
    QVERIFY(!mCategories::isOwned(db, 12, kOwner, readable) && readable);
    QVERIFY(!mCategories::isOwned(db, 1, kOwner, readable) && readable);
    db.close();
    QVERIFY(!mCategories::isOwned(db, 10, kOwner, readable)); // closed: not readable
    // The calls before left readable true, so this holds only if isOwned also sets it when the
    // read fails.
    QVERIFY(!readable);
}

void tst_recordStore::removingACategoryMovesItsEntries_data()
{
    QTest::addColumn<qint32>("key");
    QTest::addColumn<bool>("fails"); // a trigger refuses moving the entries
    QTest::addColumn<bool>("removed");
    QTest::newRow("own category") << 10 << false << true;
    QTest::newRow("another account's") << 12 << false << false;
    QTest::newRow("a shared one") << 1 << false << false;
    // The test stores a row with key 0 that kOwner does own, so the check of the owner would let
    // it go. It has to be refused for its key: 0 is what entries get when their category is
    // removed.
    QTest::newRow("no category") << 0 << false << false;
    QTest::newRow("the entries can't move: nothing goes") << 10 << true << false;
}

void tst_recordStore::removingACategoryMovesItsEntries()
{
    QFETCH(qint32, key);
    QFETCH(bool, fails);
    QFETCH(bool, removed);
    Journal j;
    j.exec(QStringLiteral("insert into clas (id, name, ownr) values (1, 'Shared', 0), (10, 'mine', 7), "
                          "(12, 'theirs', 8), (0, 'zero', 7)"));
    j.exec(QStringLiteral("insert into main (id, ownr, clas) values (100, 7, 10), (101, 8, 12), (102, 7, 1)"));
    // The trigger aborts any update of main, so moving entry 100 out of category 10 fails. The
    // category then has to stay too, or the entry would point to one that is gone.
    if (fails)
        j.exec(QStringLiteral("create trigger refuse before update on main begin select raise(abort, 'no'); end"));
    const QStringList before = j.texts(QStringLiteral("select id, clas from main order by id"));
    mDatabase db(j.path);
    QVERIFY(db.connect());
    QCOMPARE(mCategories::remove(db, key, kOwner), removed);
    db.close();
    const QStringList categories = j.texts(QStringLiteral("select id from clas order by id"));
    QCOMPARE(categories.contains(QString::number(key)), !removed);
    // Four categories are stored at the start. Counting them as well as looking for the key shows
    // that no other category went along with it.
    QCOMPARE(categories.size(), removed ? 3 : 4);
    QStringList after = before;
    // Only entry 100 is in category 10, and it comes first by id, so "100 10" becomes "100 0".
    // Entries 101 and 102 keep their categories.
    if (removed) after[0] = QStringLiteral("100 0");
    QCOMPARE(j.texts(QStringLiteral("select id, clas from main order by id")), after);
}

void tst_recordStore::importedCategoriesAllOrNothing()
{
    Journal j;
    j.exec(QStringLiteral("insert into clas (id, name, ownr) values (20, 'taken', 8), (21, 'taken too', 0)"));
    auto category = [](qint32 id, const char *name) {
        mImportRecords::Category c;
        c.id = id;
        // The file's rows name another account as owner. The rows read back below with ownr=7 show
        // that the importer takes its place.
        c.ownr = kOther;
        c.name = QString::fromUtf8(name);
        return c;
    };
    mDatabase db(j.path);
    QVERIFY(db.connect());
    QString why;
    // Keys from the file's ids upward past those taken, owned by the importer.
    QVERIFY(mCategories::addImported(db, kOwner, {category(20, "x"), category(20, "y"), category(5, "z")}, why));
    QCOMPARE(j.texts(QStringLiteral("select id, name, ownr from clas where ownr=7 order by id")),
             (QStringList{"5 z 7", "22 x 7", "23 y 7"}));
    // A row the file refuses part-way leaves none of the file's rows.
    Journal::exec(db, QStringLiteral("create trigger refuse before insert on clas when new.name='bad' "
                                     "begin select raise(abort, 'refused'); end"));
    // "fine" comes first and meets no obstacle; the trigger stops "bad" after it. The first row
    // has to be undone with the second, and why has to pass on the database's own text, "refused".
    QVERIFY(!mCategories::addImported(db, kOwner, {category(30, "fine"), category(31, "bad")}, why));
    QVERIFY(why.contains(QStringLiteral("refused")));
    db.close();
    // Two rows from the start and three from the first import; a sixth would be "fine" left
    // behind.
    QCOMPARE(j.texts(QStringLiteral("select count(*) from clas")), QStringList{"5"});
}

// The blocks build on one another: the row with key 40 is inserted, read, updated and then changed
// by plain SQL, so moving a block changes what the later ones find.
void tst_recordStore::immunisationRoundTrip()
{
    Journal j;
    const mSession mine = j.session(), theirs = j.session(kOther);
    mImmunisations::Record r{3, QStringLiteral("MMR"), QDate(2020, 2, 29)};
    QVERIFY(mImmunisations::insert(mine, 40, r));
    QVERIFY(!mImmunisations::insert(theirs, 40, r)); // the entry's key is taken
    mImmunisations::Record got;
    // Starts as true so that the read below has to clear it. Finding no row and failing to read
    // both return false, and this flag alone tells them apart.
    bool failed = true;
    QVERIFY(!mImmunisations::read(theirs, 40, got, &failed));
    QVERIFY(!failed); // none stored is no failure
    QVERIFY(mImmunisations::read(mine, 40, got));
    QCOMPARE(got.vaccine, 3);
    QCOMPARE(got.name, QStringLiteral("MMR"));
    QCOMPARE(got.received, QDate(2020, 2, 29));

    // Only the owner's row changes; a row of nobody's is no success.
    const mImmunisations::Record changed{7, QStringLiteral("Yellow fever"), QDate(2021, 1, 2)};
    QVERIFY(!mImmunisations::update(theirs, 40, changed));
    QVERIFY(!mImmunisations::update(mine, 41, changed));
    QVERIFY(mImmunisations::update(mine, 40, changed));
    QVERIFY(mImmunisations::read(mine, 40, got));
    QCOMPARE(got.name, QStringLiteral("Yellow fever"));
    QCOMPARE(got.received, QDate(2021, 1, 2));

    // A stored day with a time after it reads as its day; no day reads as none.
    j.exec(QStringLiteral("update immu set dimm='2019-05-06 10:00:00' where id=40"));
    QVERIFY(mImmunisations::read(mine, 40, got));
    QCOMPARE(got.received, QDate(2019, 5, 6));
    j.exec(QStringLiteral("update immu set dimm=NULL where id=40"));
    QVERIFY(mImmunisations::read(mine, 40, got));
    // got still held 2019-05-06 from the read before, so read() has to reset the day for a NULL
    // and not just skip it.
    QVERIFY(!got.received.isValid());

    // A file that isn't there stays not there.
    mSession gone = mine;
    // SQLite by default creates a missing file when it is opened, so a careless read or insert
    // would leave an empty journal here. The last check looks for that file after both calls.
    gone.files.journal = j.dir.filePath(QStringLiteral("gone.db"));
    QVERIFY(!mImmunisations::read(gone, 40, got, &failed));
    QVERIFY(failed);
    QVERIFY(!mImmunisations::insert(gone, 41, r));
    QVERIFY(!QFile::exists(gone.files.journal));
}

HALVORN_STORE_TEST_MAIN(tst_recordStore)
#include "tst_recordStore.moc"
