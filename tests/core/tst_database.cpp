// The data folder's files: schema and built-in rows, record keys, texts that look
// like numbers, the upgrade of older journals, and damaged files.
#include "DbFixture.h"
#include "SmallDisk.h"
#include "StartInChild.h"
#include "TestMain.h"

#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QDate>

using namespace mSchema;

// Most of these tests follow one pattern: put files into the wiped folder, call open() as a start
// of the program, then compare schema, rows or raw bytes with what was there before. Raw bytes are
// used where a start must not write at all, because a query would miss a rewrite that leaves the
// rows equal. The application object is shared by all tests, and the last one leaves it in its
// fatal state, so the order of the slots matters.
class TestDatabase : public QObject {
    Q_OBJECT

    QString folder() const { return kvJL_core::documentsLocation() + QStringLiteral("/Brondwick"); }
    QString file(const QString &name) const { return folder() + QLatin1Char('/') + name; }

    // One start of the program that must succeed without a message. Tests that expect a refusal
    // call App()->open() themselves or start a child process. A check that fails in here leaves
    // this helper only, not the calling test.
    void open()
    {
        mDialog::resetLog();
        App()->open();
        QVERIFY(!App()->isFatal());
        // value(0) gives a default entry when the list is empty, so building the failure text
        // can't index past its end.
        QVERIFY2(mDialog::shownLog().isEmpty(), qPrintable(mDialog::shownLog().value(0).text));
    }
    // SQLite keeps the text of each create statement in sqlite_master, so comparing it checks the
    // columns and their types exactly. The rows come in rowid order, which makes the order of the
    // tables part of the comparison.
    QStringList tableSql(const QString &name)
    {
        QStringList out;
        for (const QStringList &r :
             dbfix::texts(file(name), "select sql from sqlite_master where type='table' order by rowid"))
            out << QString(r.first()).replace(QLatin1String("CREATE TABLE"),
                                              QLatin1String("create table")); // the engine capitalises these words
        return out;
    }

private slots:
    // This only wipes the folder. It does not open the application, so that a test can first put
    // an old, partial or damaged file in place.
    void init() { dbfix::wipeFolder(folder()); }

    void firstStartCreatesSchema()
    {
        open();
        QCOMPARE(App()->path2Main(), file(kJournalFile));
        QCOMPARE(App()->path2Biod(), file(kBioFile));
        QCOMPARE(App()->path2Note(), file(kNotesFile));
        QCOMPARE(App()->path2User(), file(kUsersFile));
        QCOMPARE(tableSql(kJournalFile), (QStringList{kCreateMain, kCreateClas, kCreateImmu}));
        QCOMPARE(tableSql(kBioFile), (QStringList{kCreateGnrl, kCreateMedi, kCreateRefr}));
        QCOMPARE(tableSql(kNotesFile), (QStringList{kCreateNote}));
        QCOMPARE(tableSql(kUsersFile), (QStringList{kCreateLogn}));

        // The built-in categories belong to owner 0, which marks them as nobody's own, and have
        // ids 1 to 12. A null in dmod is given by the helper as the text "<null>".
        const QList<QStringList> clas =
            dbfix::texts(file(kJournalFile), "select id, name, ownr, dadd, dmod, vers from clas order by id");
        const QStringList names{"Growth Tracking",
                                "Immunization Record",
                                "Allergies",
                                "Medications",
                                "Medical Tests/Surgery",
                                "Obstetrical History",
                                "Biographical (General)",
                                "Positive Life Events",
                                "Traumatic Experience",
                                "Travel Log",
                                "Education",
                                "Future Goals"};
        // The size is checked before the loop, which indexes the list by id less one.
        QCOMPARE(clas.size(), 12);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(clas[n - 1], (QStringList{QString::number(n), names[n - 1], "0", today, "<null>", "1.0"}));
        QVERIFY(dbfix::texts(file(kUsersFile), "select * from logn").isEmpty());
    }

    void secondStartOpensFiles()
    {
        open();
        // Byte equality is stricter than equal rows: even a harmless rewrite, such as adding the
        // categories again and removing them, could show here. No backup may appear either, since
        // a current journal needs no upgrade.
        QHash<QString, QByteArray> before;
        for (const QString &f : {kJournalFile, kBioFile, kNotesFile, kUsersFile})
            before[f] = testenv::readFile(file(f));
        open();
        for (const QString &f : {kJournalFile, kBioFile, kNotesFile, kUsersFile})
            QVERIFY2(testenv::readFile(file(f)) == before[f], qPrintable(f));
        QVERIFY(!QFileInfo::exists(file(kJournalBackup)));
    }

    // The stub table in the bio row has a single column, unlike the real gnrl, and must survive as
    // it is: a start adds tables that are missing and does not repair those that exist. In the
    // users row a foreign table stays beside the new logn.
    void partialFileIsCompleted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("after");
        // A start that stopped part-way left a file with some of its tables (tables
        // that are there stay as they are), or a journal without its categories.
        QTest::newRow("bio") << kBioFile << "create table gnrl (id integer);\n"
                             << QStringList{"create table gnrl (id integer)", kCreateMedi, kCreateRefr};
        QTest::newRow("journal") << kJournalFile << kCreateMain + ";\n"
                                 << QStringList{kCreateMain, kCreateClas, kCreateImmu};
        QTest::newRow("users") << kUsersFile << "create table other (x integer);\n"
                               << QStringList{"create table other (x integer)", kCreateLogn};
    }
    void partialFileIsCompleted()
    {
        QFETCH(QString, name);
        QFETCH(QString, script);
        dbfix::build(file(name), script);
        open();
        QTEST(tableSql(name), "after");
        // The journal script has only main, so the start has to fill the categories as well as
        // create their table. A count of 12 also shows that they are not entered twice.
        if (name == kJournalFile)
            QCOMPARE(dbfix::texts(file(name), "select count(*) from clas where ownr=0"), (QList<QStringList>{{"12"}}));
        // The next start changes nothing.
        const QByteArray once = testenv::readFile(file(name));
        open();
        QCOMPARE(testenv::readFile(file(name)), once);
    }

    void emptyFileIsMadeAnew()
    {
        // A file of no bytes is what a start leaves when it stops between creating the file and
        // writing to it. It counts as new, not as damaged, so the start goes on without a message.
        testenv::writeFile(file(kNotesFile), {});
        open();
        QCOMPARE(tableSql(kNotesFile), (QStringList{kCreateNote}));
    }

    // The expected values are fixed numbers, so a change to the hash shows here at once. They are
    // signed 32-bit values, several of them negative, and an empty text gives 0, a key that
    // freeKey does not hand out.
    void hashOfTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("abc") << "abc" << -317513893;
        QTest::newRow("negative on the way") << "Allergies" << -838947372;
        QTest::newRow("built-in") << "Growth Tracking" << -1968770052;
        QTest::newRow("accent") << QStringLiteral("Zoë") << 1449296952;
        QTest::newRow("cjk") << QStringLiteral("健康") << 1614419360;
        QTest::newRow("long") << QString(1000, 'a') << 45909341;
    }
    void hashOfTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QCOMPARE(App()->hash(text), key);
        // This check does not use the data row. Bytes of 0xFF have the top bit set, where signed
        // and unsigned char differ, so it guards against results that depend on the platform's
        // char.
        QCOMPARE(mRecordKey::hash(QByteArray(7, char(0xFF))), -1898206733);
    }

    void keyTexts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("minus one") << -1 << "-1";
        QTest::newRow("largest") << 2147483647 << "2147483647";
        // Written as a subtraction because 2147483648 does not fit an int: the plain literal with
        // a minus sign would have a wider type than the column.
        QTest::newRow("smallest") << int(-2147483647 - 1) << "-2147483648";
        QTest::newRow("plain") << 1200 << "1200";
    }
    void keyTexts()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QCOMPARE(App()->key2str(key), text);
        // fill replaces the first placeholder only. For the row "plain" the result is "id=1200 or
        // id=%KEY%".
        QCOMPARE(mRecordKey::fill("id=%KEY% or id=%KEY%", "%KEY%", text), "id=" + text + " or id=%KEY%");
    }

    void freeKeysWrapAndSkipZero()
    {
        open();
        mDatabase db(App()->path2Main());
        QVERIFY(db.connect());
        // The taken keys sit at both ends of the 32-bit range and around zero, so that a search
        // has to wrap, to pass zero and to step over single keys.
        for (int id : {2147483647, int(-2147483647 - 1), -1, 1, 3}) QVERIFY(db.insert(kMain, {"id", "ownr"}, {id, 9}));
        qint32 key = 0;
        // The largest key is taken, so the search wraps to -2147483648, which is taken too, and
        // ends at -2147483647. Adding one to the largest value without care for the wrap would be
        // undefined for a signed integer.
        QVERIFY(mRecordKey::freeKey(db, kMain, 2147483647, key));
        QCOMPARE(key, -2147483647);
        QVERIFY(mRecordKey::freeKey(db, kMain, -1, key)); // -1 and 0 passed, 1 taken
        QCOMPARE(key, 2);
        QVERIFY(mRecordKey::freeKey(db, kMain, 0, key)); // a key of 0 is never handed out
        QCOMPARE(key, 2);
        QVERIFY(mRecordKey::freeKey(db, kClas, 12, key)); // the built-in categories hold 1 to 12
        QCOMPARE(key, 13);
    }

    // Most of these texts look like numbers. SQLite gives a column declared as "string" numeric
    // affinity, which would turn a plainly bound "007" into 7 and "1e5" into 100000. Names, phone
    // numbers and versions must come back exactly as typed, with their zeros, signs and spaces.
    void textsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : {"007", "0123456789", "1.0", " 12 ", "-0", "1e5", "+3", "12345678901234567890", "Ann", "",
                              "e", "2009-03-04"})
            QTest::newRow(t) << QString::fromUtf8(t);
        QTest::newRow("accents") << QStringLiteral("Zoë Ångström");
    }
    void textsRoundTrip()
    {
        QFETCH(QString, text);
        open();
        mDatabase db(App()->path2User());
        QVERIFY(db.connect());
        // mDatabase::text wraps the values on their way in, and the search below wraps its value
        // the same way. Both sides have to agree, or the where clause would not find a text such
        // as "007".
        QVERIFY(db.insert(kLogn, {"id", "pnom", "phn", "vers"},
                          {7, mDatabase::text(text), mDatabase::text(text), mDatabase::text("1.0")}));
        const QList<QVariantList> r = db.rows("select pnom, phn, vers from logn where phn=?", {mDatabase::text(text)});
        // Checked before r[0] is used: a search that missed the row would otherwise index an empty
        // list.
        QCOMPARE(r.size(), 1);
        QCOMPARE(mDatabase::toText(r[0][0]), text);
        QCOMPARE(mDatabase::toText(r[0][1]), text);
        QCOMPARE(mDatabase::toText(r[0][2]), QStringLiteral("1.0"));
    }

    // The three conversions have to cope with whatever storage class another program has left in a
    // column. A fraction is cut to its whole part for an integer, the word True counts as true
    // although its integer is 0, and a blob is read as text but gives 0 and false.
    void valuesOfOtherWriters_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("integer") << "7"
                                 << "7" << 7 << true;
        QTest::newRow("real") << "1.0e0"
                              << "1.0" << 1 << true;
        QTest::newRow("real fraction") << "1.1"
                                       << "1.1" << 1 << true;
        QTest::newRow("zero") << "0"
                              << "0" << 0 << false;
        QTest::newRow("text true") << "'True'"
                                   << "True" << 0 << true;
        QTest::newRow("text number") << "'12'"
                                     << "12" << 12 << true;
        QTest::newRow("blob") << "x'4c6565'"
                              << "Lee" << 0 << false;
        QTest::newRow("null") << "null"
                              << "" << 0 << false;
    }
    void valuesOfOtherWriters()
    {
        QFETCH(QString, literal);
        open();
        mDatabase db(App()->path2Main());
        QVERIFY(db.connect());
        db.exec("create table t (v)"); // no affinity: the value keeps its storage class
        // The literal is joined into the statement because binding a value would let the driver
        // choose the storage class, which is the very thing under test.
        db.exec("insert into t values (" + literal + ")");
        QVERIFY(!db.error());
        const QVariant v = db.rows("select v from t").value(0).value(0);
        QTEST(mDatabase::toText(v), "text");
        QTEST(int(mDatabase::toInt(v)), "integer");
        QTEST(mDatabase::toBool(v), "boolean");
    }

    void hasTableIgnoresCase()
    {
        open();
        mDatabase db(App()->path2Main());
        QVERIFY(db.connect());
        QVERIFY(db.hasTable("IMMU"));
        // The logn table lives in the users file, so the journal must not report it.
        QVERIFY(!db.hasTable("logn"));
        testenv::writeFile(file("junk.dat"), "not a database at all, just some text that is long enough");
        mDatabase junk(file("junk.dat"));
        QVERIFY(!junk.connect());
        // A query on a file that failed to connect answers false, so callers need no check of
        // their own before asking for a table.
        QVERIFY(!junk.hasTable("main"));
    }

    void upgradeOlderJournal()
    {
        dbfix::build(file(kJournalFile), dbfix::fixture("journal_v11.sql"));
        dbfix::build(file(kNotesFile), dbfix::fixture("notes_v11.sql"));
        // A backup from some earlier time is in the way. A fresh upgrade replaces it with the
        // journal as it is now; only an upgrade that resumes keeps the one it finds.
        testenv::writeFile(file(kJournalBackup), "an older backup");
        // The bytes are read before the start, as they are what both backups must match.
        const QByteArray journal = testenv::readFile(file(kJournalFile));
        const QByteArray notes = testenv::readFile(file(kNotesFile));
        // hide and vers are left out because the upgrade sets them itself; they are checked on
        // their own further down.
        const QString mainCols = "select id, ownr, clas, desc, evnt, priv, dunk, sdat, edat, dadd, dmod";
        QList<QStringList> oldMain = dbfix::texts(file(kJournalFile), mainCols + " from main order by id");
        // A missing text reads as empty text, a missing flag as false; missing dates stay missing.
        QCOMPARE(oldMain[2][0], "5");
        oldMain[2][3] = "";
        oldMain[2][4] = oldMain[2][5] = oldMain[2][6] = "0";
        const QString noteCols = "select id, ownr, main, desc, dadd, dmod";
        const QList<QStringList> oldNotes = dbfix::texts(file(kNotesFile), noteCols + " from kvJL order by id");

        open();
        QCOMPARE(testenv::readFile(file(kJournalBackup)), journal);
        QCOMPARE(testenv::readFile(file(kNotesBackup)), notes);
        // main now comes after clas because it was made anew during the upgrade, while clas was
        // kept. immu is added last.
        QCOMPARE(tableSql(kJournalFile), (QStringList{kCreateClas, kCreateMain, kCreateImmu}));
        QCOMPARE(tableSql(kNotesFile), (QStringList{kCreateNote}));
        QCOMPARE(dbfix::texts(file(kJournalFile), mainCols + " from main order by id"), oldMain);
        QCOMPARE(dbfix::texts(file(kNotesFile), noteCols + " from kvJL order by id"), oldNotes);
        // A single distinct pair means that each row has it, so no row was left at the old version
        // or marked as enciphered.
        QCOMPARE(dbfix::texts(file(kJournalFile), "select distinct hide, vers from main"),
                 (QList<QStringList>{{"0", "1.2"}}));
        QCOMPARE(dbfix::texts(file(kNotesFile), "select distinct hide, vers from kvJL"),
                 (QList<QStringList>{{"0", "1.2"}}));

        // The next start finds the current version and converts nothing.
        const QByteArray upgraded = testenv::readFile(file(kJournalFile));
        open();
        QCOMPARE(testenv::readFile(file(kJournalFile)), upgraded);
    }

    void upgradeResumesInterruptedRun_data()
    {
        QTest::addColumn<bool>("newTableMade");
        QTest::newRow("after the rename") << false;
        QTest::newRow("part-way through the copy") << true;
    }
    void upgradeResumesInterruptedRun()
    {
        QFETCH(bool, newTableMade);
        // Renaming the table inside the fixture's script builds the state of an upgrade that
        // stopped right after moving the old table aside: the rows are in mXXX and there is no
        // main yet. The notes get the same treatment with pXXX.
        QString journal = dbfix::fixture("journal_v11.sql")
                              .replace("create table main", "create table mXXX")
                              .replace("insert into main", "insert into mXXX");
        QString notes = dbfix::fixture("notes_v11.sql").replace("kvJL", "pXXX");
        // Here the new tables exist and hold one copied row each. The resumed run has to copy the
        // other three entries and two notes without adding the first ones again.
        if (newTableMade) {
            // That run copies the rows in their order in the file: the first one.
            journal += kCreateMain
                       + ";\ninsert into main (id, ownr, clas, desc, evnt, priv, dunk, hide, vers) "
                         "values (-2147483648, 2, 7, 'Née à Montréal, 007', 0, 0, 0, 0, '1.2');\n";
            notes += kCreateNote
                     + ";\ninsert into kvJL (id, ownr, main, desc, hide, vers) "
                       "values (11, 1, -1712050732, 'Epi-pen prescribed', 0, '1.2');\n";
        }
        dbfix::build(file(kJournalFile), journal);
        dbfix::build(file(kNotesFile), notes);
        // At this point the journal is half converted. Copying it over the backup would destroy
        // the only copy of the state before the upgrade, so a resumed run must leave this file
        // alone.
        testenv::writeFile(file(kJournalBackup), "the copy made before the first attempt");

        open();
        QCOMPARE(testenv::readFile(file(kJournalBackup)), QByteArray("the copy made before the first attempt"));
        // Four rows with four distinct ids means nothing lost and nothing doubled. The old tables
        // must be gone as well, or the next start would take the upgrade for unfinished.
        QCOMPARE(dbfix::texts(file(kJournalFile), "select count(*), count(distinct id) from main"),
                 (QList<QStringList>{{"4", "4"}}));
        QCOMPARE(dbfix::texts(file(kNotesFile), "select count(*), count(distinct id) from kvJL"),
                 (QList<QStringList>{{"3", "3"}}));
        QVERIFY(!tableSql(kJournalFile).join(' ').contains("mXXX"));
        QVERIFY(!tableSql(kNotesFile).join(' ').contains("pXXX"));
        QCOMPARE(dbfix::texts(file(kJournalFile), "select desc from main where id=-2147483648"),
                 (QList<QStringList>{{QStringLiteral("Née à Montréal, 007")}}));
    }

    // An older program's upgrade, cut off part-way (it copies the rows in order, one commit each), then used
    // since: what the person did in the new tables stands, nothing they deleted comes back, nothing is
    // doubled, and the rows never copied are copied.
    void upgradeResumedKeepsWhatWasDoneSince_data()
    {
        QTest::addColumn<QString>("journalSince"); // statements on the new `main` after the first rows' copy
        QTest::addColumn<QString>("notesSince");   // on the new `kvJL`
        QTest::addColumn<QStringList>("entriesAfter");
        QTest::addColumn<QStringList>("notesAfter");
        // The old rows in the order that run copies them: -2147483648, -1712050732, 5, 2147483647 (journal);
        // 11, 12, 13 (notes). It copied the first three entries (5 with its text as it was, none) and the
        // first two notes.
        const QStringList allNotes{"11 -1712050732 Epi-pen prescribed", "12 -1712050732 ", "13 -2147483648 Zoë's note"};
        QTest::newRow("nothing done since")
            << "" << "" << QStringList{"-2147483648 Née à Montréal, 007", "-1712050732 Peanut allergy found", "5 <null>",
                                       "2147483647 Ongoing physio"}
            << allNotes;
        // The deleted entry is in the old table but not in the new one, just like 2147483647,
        // which was not copied at all. What sets them apart is the order of copying: entry 5 comes
        // after the deleted one and is present, so the copy had already passed it. Note 12 does
        // the same for note 11.
        QTest::newRow("an entry and a note deleted since")
            << "delete from main where id=-1712050732" << "delete from kvJL where id=11"
            << QStringList{"-2147483648 Née à Montréal, 007", "5 <null>", "2147483647 Ongoing physio"}
            << QStringList{"12 -1712050732 ", "13 -2147483648 Zoë's note"};
        // The edited rows differ from their old versions under the same ids. The new version
        // stands, and the old one must neither overwrite it nor come in as a second row.
        QTest::newRow("an entry and a note edited since")
            << "update main set desc='Peanut and egg allergy', dmod='2024-01-02' where id=-1712050732"
            << "update kvJL set desc='Epi-pen renewed', dmod='2024-01-02' where id=11"
            << QStringList{"-2147483648 Née à Montréal, 007", "-1712050732 Peanut and egg allergy", "5 <null>",
                           "2147483647 Ongoing physio"}
            << QStringList{"11 -1712050732 Epi-pen renewed", "12 -1712050732 ", "13 -2147483648 Zoë's note"};
        // An entry added since under the key of one never copied: both kept, the old one under a free key.
        QTest::newRow("an entry added since under an old row's key")
            << "insert into main (id, ownr, desc, hide, dadd, vers) values (2147483647, 1, 'Physio again', 0, "
               "'2024-01-02', '1.2')"
            << ""
            << QStringList{"-2147483648 Née à Montréal, 007", "-2147483647 Ongoing physio",
                           "-1712050732 Peanut allergy found", "5 <null>", "2147483647 Physio again"}
            << allNotes;
    }
    void upgradeResumedKeepsWhatWasDoneSince()
    {
        QFETCH(QString, journalSince);
        QFETCH(QString, notesSince);
        const QString mainCols = "id, ownr, clas, desc, evnt, priv, dunk, sdat, edat, dadd, dmod";
        // The script replays the older run step by step: the old table under its temporary name,
        // the new tables, then the first three entries copied in rowid order. That order matters,
        // as it is what shows how far the copy got. Both uses of %1 take the same column list.
        QString journal = dbfix::fixture("journal_v11.sql")
                              .replace("create table main", "create table mXXX")
                              .replace("insert into main", "insert into mXXX")
                          + kCreateMain + ";\n" + kCreateImmu + ";\n"
                          + QStringLiteral("insert into main (%1, hide, vers) select %1, 0, '1.2' from mXXX "
                                           "where id in (-2147483648, -1712050732, 5) order by rowid;\n")
                                .arg(mainCols);
        // What the person did since goes at the end, because it acts on rows that the copy above
        // has put into the new table.
        if (!journalSince.isEmpty()) journal += journalSince + ";\n";
        QString notes = dbfix::fixture("notes_v11.sql").replace("kvJL", "pXXX") + kCreateNote
                        + ";\ninsert into kvJL (id, ownr, main, desc, dadd, dmod, hide, vers) select id, ownr, main, "
                          "desc, dadd, dmod, 0, '1.2' from pXXX where id in (11, 12) order by rowid;\n";
        if (!notesSince.isEmpty()) notes += notesSince + ";\n";
        dbfix::build(file(kJournalFile), journal);
        dbfix::build(file(kNotesFile), notes);
        open();
        QStringList entries, kept;
        // The columns are joined by a space, so a note with an empty text ends in one. Entry 5
        // reads "<null>" since the older run copied it unchanged; a fresh conversion would have
        // made it an empty text, so this also shows that rows already copied are left alone.
        for (const QStringList &r : dbfix::texts(file(kJournalFile), "select id, desc from main order by id"))
            entries << r.join(' ');
        for (const QStringList &r : dbfix::texts(file(kNotesFile), "select id, main, desc from kvJL order by id"))
            kept << r.join(' ');
        // In the last data row the key 2147483647 is taken by the newer entry. The search for a
        // free key wraps to -2147483648, which is taken as well, and settles on -2147483647 for
        // the old one.
        QTEST(entries, "entriesAfter");
        QTEST(kept, "notesAfter");
        QVERIFY(!tableSql(kJournalFile).join(' ').contains("mXXX"));
        QVERIFY(!tableSql(kNotesFile).join(' ').contains("pXXX"));
    }

    // Notes that an earlier upgrade left behind a converted journal are
    // converted at the next start: only they are copied first, and the
    // journal's backup from that upgrade stays.
    void notesLeftBehindAreConverted_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::newRow("older layout") << dbfix::fixture("notes_v11.sql");
        // The columns are already those of today and only vers says 1.1, so the rows' version has
        // to be looked at as well as the layout. One row is flagged as enciphered, and its text
        // must pass through unchanged.
        QTest::newRow("today's layout, older rows")
            << kCreateNote + ";\ninsert into kvJL (id, ownr, main, desc, hide, dadd, vers) values "
                             "(11, 1, 5, 'c2VjcmV0', 1, '2009-03-05', '1.1');\n"
                             "insert into kvJL (id, ownr, main, desc, hide, dadd, vers) values "
                             "(12, 1, 5, 'plain', 0, '2009-03-06', '1.1');\n";
    }
    void notesLeftBehindAreConverted()
    {
        QFETCH(QString, notes);
        // A journal that is fully converted, with all its tables and its row at 1.2. Looking at
        // the journal alone, a start would find nothing to do and miss the notes.
        dbfix::build(file(kJournalFile),
                     kCreateMain + ";\n" + kCreateClas + ";\n" + kCreateImmu
                         + ";\ninsert into main (id, ownr, desc, hide, vers) values (5, 1, 'x', 0, '1.2');\n");
        dbfix::build(file(kNotesFile), notes);
        // The journal is not converted in this run, so its backup must stay. A fresh copy would
        // replace the state before the upgrade with the converted one.
        testenv::writeFile(file(kJournalBackup), "the journal before the upgrade");
        const QByteArray before = testenv::readFile(file(kNotesFile));
        const QList<QStringList> rows = dbfix::texts(file(kNotesFile), "select id, ownr, main, desc from kvJL order by id");
        open();
        QCOMPARE(dbfix::texts(file(kNotesFile), "select id, ownr, main, desc from kvJL order by id"), rows);
        QCOMPARE(dbfix::texts(file(kNotesFile), "select distinct vers from kvJL"), (QList<QStringList>{{"1.2"}}));
        QCOMPARE(tableSql(kNotesFile), (QStringList{kCreateNote}));
        QCOMPARE(testenv::readFile(file(kNotesBackup)), before);
        QCOMPARE(testenv::readFile(file(kJournalBackup)), QByteArray("the journal before the upgrade"));
    }

    void upgradeWithoutNotesFile()
    {
        dbfix::build(file(kJournalFile), dbfix::fixture("journal_v11.sql"));
        open();
        QCOMPARE(dbfix::texts(file(kJournalFile), "select count(*) from main where vers=?", {mDatabase::text("1.2")}),
                 (QList<QStringList>{{"4"}}));
        QCOMPARE(tableSql(kNotesFile), (QStringList{kCreateNote}));
        // With no notes file there is nothing to copy, so the start makes a new one and writes no
        // backup for it.
        QVERIFY(!QFileInfo::exists(file(kNotesBackup)));
    }

    // With no rows there is no version to read, so the columns alone must reveal the old layout.
    // For the notes, a conversion that set hide to 0, as it does where the column is missing,
    // would have stored text shown as plain.
    void upgradeDecidesByColumnsAndKeepsEnciphering()
    {
        // An empty table in the old layout, and notes of an older program that knew `hide`.
        dbfix::build(file(kJournalFile), dbfix::fixture("journal_v11.sql") + "delete from main;\n");
        dbfix::build(file(kNotesFile), "create table kvJL (id integer, ownr integer, main integer, desc blob, "
                                       "hide boolean, vers string);\n"
                                       "insert into kvJL values (1, 1, 1, 'c2VjcmV0', 1, '1.1');\n");
        open();
        // main is second because it was made anew after clas. value() gives an empty text if the
        // table is missing, so the comparison fails cleanly.
        QCOMPARE(tableSql(kJournalFile).value(1), kCreateMain);
        QCOMPARE(dbfix::texts(file(kNotesFile), "select desc, hide, vers from kvJL"),
                 (QList<QStringList>{{"c2VjcmV0", "1", "1.2"}}));
    }

    void currentJournalGainsImmuOnly()
    {
        dbfix::build(file(kJournalFile),
                     kCreateMain + ";\n" + kCreateClas
                         + ";\ninsert into main (id, ownr, desc, hide, vers) values (1, 1, 'x', 0, '1.2');\n");
        open();
        // Adding a missing table puts no existing row at risk, so it is not treated as an upgrade
        // and makes no backup.
        QVERIFY(!QFileInfo::exists(file(kJournalBackup)));
        QCOMPARE(tableSql(kJournalFile), (QStringList{kCreateMain, kCreateClas, kCreateImmu}));
    }

    void failedConversionLosesNothing()
    {
        // Two old rows with one key cannot both go into the new table: nothing may be dropped.
        dbfix::build(file(kJournalFile), "create table main (id integer, ownr integer, desc blob, vers string);\n"
                                         "insert into main values (4, 1, 'first', '1.1');\n"
                                         "insert into main values (4, 1, 'second', '1.1');\n");
        const QByteArray before = testenv::readFile(file(kJournalFile));
        // The conversion functions are called directly here, without the application's start
        // around them, so their return values can be checked one by one.
        mDatabase db(file(kJournalFile));
        QVERIFY(db.connect());
        QVERIFY(journalNeedsUpdate(db));
        QVERIFY(!updateJournalTable(db));
        // The connection is closed before the bytes are read. The comparison covers the whole
        // file, so the renaming and the new table must have been undone along with the copied row.
        db.close();
        QCOMPARE(testenv::readFile(file(kJournalFile)), before);
    }

    // An upgrade on a nearly full disk converts both files or neither: a
    // refusal names the file and the full disk and leaves both files byte for
    // byte; a start with room again converts both.
    void upgradeOnASmallDiskIsWholeOrNone_data()
    {
        QTest::addColumn<qint64>("leave");
        // The steps of free space make the disk fill up at different points of the start, from the
        // first backup to the conversion itself. Which of them are refused is left open, except
        // for the row with none.
        for (const qint64 kb : {0, 8, 16, 24, 32, 48, 64, 96, 128})
            QTest::addRow("%lld KB free", kb) << kb * 1024;
    }
    void upgradeOnASmallDiskIsWholeOrNone()
    {
        QFETCH(qint64, leave);
        App()->close(); // the data folder's lock goes with its mount
        SmallDisk disk;
        // Mounting may not be allowed where the tests run. The test is then skipped, since without
        // a real limit it would prove nothing.
        if (!disk.mount(folder()))
            QSKIP(qPrintable(QStringLiteral("a small RAM-backed file system can't be mounted here (%1)").arg(disk.error())));
        // Notes that fill more than a page each way, so that their step needs room too.
        QString notes = dbfix::fixture("notes_v11.sql");
        // Ids 100 to 159 keep clear of the fixture's notes 11 to 13. With 200 characters each, the
        // texts alone come to 12,000.
        for (int i = 0; i < 60; ++i)
            notes += QStringLiteral("insert into kvJL values (%1, 1, -1712050732, '%2', '2009-03-05', null, '1.1');\n")
                         .arg(100 + i)
                         .arg(QString(200, QChar('a' + i % 26)));
        dbfix::build(file(kJournalFile), dbfix::fixture("journal_v11.sql"));
        dbfix::build(file(kNotesFile), notes);
        const QByteArray journal = testenv::readFile(file(kJournalFile));
        const QByteArray notesBytes = testenv::readFile(file(kNotesFile));
        QVERIFY(disk.fill(leave));

        // The start runs in a process of its own, because a refusal is fatal and would end the use
        // of this process's application object. The exit status tells which way it went, and both
        // ways are checked.
        const testenv::Run run = testenv::startInChild({});
        const bool refused = run.status != 0;
        if (refused) {
            // The fatal alert, last (after the note that the disk is full, where the lock found no room).
            QVERIFY(!run.shown.isEmpty());
            const QString text = run.shown.last().text;
            QCOMPARE(run.shown.last().title, kErrorTitle);
            // One message when the first is already the fatal alert, otherwise two: the note about
            // the full disk and then the alert.
            QCOMPARE(run.shown.size(), run.shown.first().title == kErrorTitle ? 1 : 2);
            QVERIFY2(text.contains(kJournalFile) || text.contains(kNotesFile), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("The disk that holds the data folder %1 is full.")
                                       .arg(QDir::toNativeSeparators(folder()))),
                     qPrintable(text));
            // No upgrade begins without its copy of each file as it was: a copy the disk refused is named.
            if (testenv::readFile(file(kJournalBackup)) != journal)
                QVERIFY2(text.contains(QStringLiteral("its copy %1 could not be made").arg(kJournalBackup)), qPrintable(text));
            else if (testenv::readFile(file(kNotesBackup)) != notesBytes)
                QVERIFY2(text.contains(QStringLiteral("its copy %1 could not be made").arg(kNotesBackup)), qPrintable(text));
            // Every file as it was, nothing of the conversion left beside them.
            QCOMPARE(testenv::readFile(file(kJournalFile)), journal);
            QCOMPARE(testenv::readFile(file(kNotesFile)), notesBytes);
            // SQLite names its rollback file after the database with "-journal" added, and hidden
            // files are listed too. A leftover of either kind would show that the refused upgrade
            // was not fully cleared away.
            for (const QString &left : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
                QVERIFY2(!left.contains(QLatin1String("journal")) && !left.contains(QLatin1String("halvorn-part")),
                         qPrintable(left));
        } else {
            // An upgrade that found enough room has nothing to tell.
            QVERIFY2(run.shown.isEmpty(), qPrintable(run.shown.value(0).text));
        }

        // With room again the next start converts whatever is left: never one
        // file at one version and the other at another.
        disk.restore();
        open();
        // Equal smallest and largest versions mean that the rows all have the same one. The 63
        // notes are the three of the fixture and the 60 added above.
        QCOMPARE(dbfix::texts(file(kJournalFile), "select count(*), min(vers), max(vers) from main"),
                 (QList<QStringList>{{"4", "1.2", "1.2"}}));
        QCOMPARE(dbfix::texts(file(kNotesFile), "select count(*), min(vers), max(vers) from kvJL"),
                 (QList<QStringList>{{"63", "1.2", "1.2"}}));
        QCOMPARE(tableSql(kNotesFile), (QStringList{kCreateNote}));
        // The folder must be let go before the disk object leaves its scope, as the application
        // holds a lock inside the mount.
        App()->close();
        // The rows with the least room must be refused: the table tests a refusal.
        if (leave == 0) QVERIFY(refused);
    }

    void damagedFilesAreRecognised_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QTest::newRow("text") << QByteArray("just some words, no database here\n").repeated(200)
                              << int(mDatabase::State::Damaged);
        // Empty and damaged have to be told apart: an empty file is filled with the schema at a
        // start, while a damaged one stops it.
        QTest::newRow("empty") << QByteArray() << int(mDatabase::State::Empty);
    }
    void damagedFilesAreRecognised()
    {
        QFETCH(QByteArray, bytes);
        testenv::writeFile(file("x.dat"), bytes);
        QTEST(int(mDatabase::probe(file("x.dat"))), "state");
        QCOMPARE(int(mDatabase::probe(file("missing.dat"))), int(mDatabase::State::Missing));
    }

    void malformedFileIsRecognised()
    {
        open();
        mDatabase db(App()->path2Main());
        QVERIFY(db.connect());
        // One transaction for all the rows means one commit instead of 400.
        QVERIFY(db.transaction());
        // 400 texts of 200 characters come to 80,000, which spreads the table over many pages, so
        // the fourth page, damaged below, is sure to be in use.
        for (int i = 0; i < 400; ++i)
            db.insert(kMain, {"id", "ownr", "desc"}, {i + 100, 1, QString(200, QChar('a' + i % 26))});
        QVERIFY(db.commit());
        // The file is changed behind SQLite's back next, so no connection may be open on it.
        db.close();
        // The sound file is probed first, so that the later answer can only come from the changed
        // bytes.
        QCOMPARE(int(mDatabase::probe(App()->path2Main())), int(mDatabase::State::Ok));
        QByteArray bytes = testenv::readFile(App()->path2Main());
        // With pages of 4096 bytes this is offset 12288, the start of the fourth page. The file's
        // own header on the first page stays whole, so the file still looks like a database, and
        // only a check that goes through the pages can find the damage.
        for (int i = 4096 * 3; i < 4096 * 3 + 200; ++i) bytes[i] = char(0xA5); // a page's header
        testenv::writeFile(App()->path2Main(), bytes);
        QCOMPARE(int(mDatabase::probe(App()->path2Main())), int(mDatabase::State::Damaged));
    }

    // Ends the run of the application object: keep it last.
    void damagedJournalIsFatalAndKept()
    {
        const QByteArray junk = QByteArray("not a journal ").repeated(500);
        testenv::writeFile(file(kJournalFile), junk);
        mDialog::resetLog();
        // Called directly because the helper open() demands a start without messages.
        App()->open();
        QVERIFY(App()->isFatal());
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].title, QStringLiteral("Database Error"));
        QVERIFY(mDialog::shownLog()[0].text.startsWith("The database file "));
        QVERIFY(mDialog::shownLog()[0].text.contains(kJournalFile));
        // The damaged file must not be replaced by an empty journal: its bytes may be all that is
        // left of the person's entries.
        QCOMPARE(testenv::readFile(file(kJournalFile)), junk);
        // Nothing beside it but the mark that keeps it under the full check.
        QCOMPARE(QDir(folder()).entryList(QDir::Files), (QStringList{kJournalFile, kJournalFile + ".damaged"}));
    }
};

HALVORN_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
