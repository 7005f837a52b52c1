// The journal's entries and notes below the windows: rows written, read and
// deleted for one account, enciphered texts, and the import merge's all or nothing.
#include "../support/PageDamage.h"
#include "../support/RamTemp.h"
#include "formats/mImportRecords.h"
#include "store/mDataFolder.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mJournal.h"
#include "store/mNotes.h"
#include "store/mSchema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// Drives the journal and notes code against real database files in a temporary folder. init()
// rebuilds both files before each test row, a slot ending in _data supplies the rows, and the slot
// of the same name fetches them. Tests call the code with a session for account 5, then look at
// the result through raw SQL or the files' bytes, so that a fault in reading cannot cover one in
// writing. Account 6 owns the rows that must stay out of reach. Damage marks are kept by file path
// and the paths are reused, so tests that damage a file clear its mark.
class tst_journalStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void entryRowsRoundTrip_data();
    void entryRowsRoundTrip();
    void wrongKeyShowsNothing();
    void notes_data();
    void notes();
    void notesOfAnEntryCheckedFirst_data();
    void notesOfAnEntryCheckedFirst();
    void removeEntry_data();
    void removeEntry();
    void removeHiddenEntry_data();
    void removeHiddenEntry();
    void noWritesOnceFoundDamaged_data();
    void noWritesOnceFoundDamaged();
    void failureNamesTheDamagedFileOnce_data();
    void failureNamesTheDamagedFileOnce();
    void merge_data();
    void merge();
    void mergeCategories_data();
    void mergeCategories();

private:
    // One folder serves the whole test object and goes with it, so the two file paths are the same
    // in each test row. What one row leaves there is met by the next unless init() removes it.
    QTemporaryDir m_dir;
    // Two sessions made here differ only in key and in the choice to encipher, and point at the
    // same two files. That lets a test write with one and read with another, as session(!encrypt)
    // does for a choice changed after the row was written.
    mSession session(bool encrypt, const QByteArray &key = QByteArray(16, 'k')) const
    {
        mSession s;
        s.id = kOwner;
        s.key = key;
        s.encrypt = encrypt;
        s.files.journal = m_dir.filePath(mSchema::kJournalFile);
        s.files.notes = m_dir.filePath(mSchema::kNotesFile);
        return s;
    }
    // Returns void because QVERIFY leaves its function with a plain return. A failure here is
    // recorded against the running test but ends only this helper, so the caller's next lines
    // still run.
    void exec(const QString &path, const QString &sql, const QVariantList &values = {})
    {
        mDatabase db(path);
        QVERIFY(db.connect());
        db.exec(sql, values);
        QVERIFY2(!db.error(), qPrintable(sql + QStringLiteral(": ") + db.errorText()));
    }
    // One column of every row, in key order, as "id:value".
    QStringList texts(const QString &path, const QString &sql)
    {
        // Adds no ordering of its own: where several rows are expected, the SQL passed in must
        // carry an order by. A file that cannot be opened gives the single item "no file", which
        // the rows without a notes file expect as their result.
        mDatabase db(path);
        if (!db.connect()) return {QStringLiteral("no file")};
        QStringList out;
        for (const QVariantList &r : db.rows(sql))
            out << mDatabase::toText(r.value(0)) + ':' + mDatabase::toText(r.value(1));
        return out;
    }
    // Takes the whole file for byte comparisons, which also catch changes that no query would
    // show, such as one in the header. A file that cannot be opened comes back as an empty array.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString journalFile() const { return m_dir.filePath(mSchema::kJournalFile); }
    QString notesFile() const { return m_dir.filePath(mSchema::kNotesFile); }
    // The SQL in the tests writes these two out as 5 and 6, so a new value here has to be carried
    // into those statements as well.
    static constexpr qint32 kOwner = 5, kOther = 6;
};

void tst_journalStore::init()
{
    // The previous row's files are still there, perhaps damaged, or the notes file may have been
    // deleted by its test. The result of remove() is ignored because a missing file is fine here.
    for (const QString &path : QStringList{journalFile(), notesFile()}) QFile::remove(path);
    {
        // create() makes the file, which the connect() used elsewhere does not do. The inner block
        // ends both connections before exec() opens its own on the journal.
        mDatabase db(journalFile());
        QVERIFY(db.create());
        for (const QString &c : QStringList{mSchema::kCreateMain, mSchema::kCreateClas, mSchema::kCreateImmu})
            QVERIFY(mSchema::createTable(db, c));
        mDatabase n(notesFile());
        QVERIFY(n.create());
        QVERIFY(mSchema::createTable(n, mSchema::kCreateNote));
    }
    // Categories: 1 built in, 30 the account's own, 40 another account's.
    exec(journalFile(),
         QStringLiteral("insert into clas (id,name,ownr) values (1,'Shared',0),(30,'Mine',5),(40,'Theirs',6)"));
}

// ---- notes picked by their entry -----------------------------------------------------

// A note of the entry that damage hides (its page's last row) is never taken
// for none: a move or a delete of the entry's notes checks the file first, and
// changes nothing.
void tst_journalStore::notesOfAnEntryCheckedFirst_data()
{
    // Both operations run with both values of keepTime, which is handed on to the damage helper.
    // That makes four rows, from "move" to "delete, time put back".
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("keepTime");
    for (const bool move : {true, false})
        for (const bool keepTime : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(move ? "move" : "delete",
                                                                keepTime ? ", time put back" : "")))
                << move << keepTime;
}

void tst_journalStore::notesOfAnEntryCheckedFirst()
{
    QFETCH(bool, move);
    QFETCH(bool, keepTime);
    const mSession s = session(false);
    exec(notesFile(), QStringLiteral("insert into kvJL (id,desc,ownr,main,hide) values (4,'shown',5,10,0)"));
    // Note 5 is the one to be hidden. With it out of sight, entry 10 seems to have the single note
    // 4, which is just the case in which removeSingle() deletes and move() would leave a note
    // behind under the old key.
    exec(notesFile(), QStringLiteral("insert into kvJL (id,desc,ownr,main,hide) values (5,'hidden',5,10,0)"));
    // The path is the same for each row, so a mark left by an earlier one would let the
    // isMarkedDamaged() check below pass without this run having found anything.
    mDataFolder::clearDamaged(notesFile());
    pagedamage::hideLastRow(notesFile(), mSchema::kNote, keepTime);
    QList<QVariantList> rows;
    QVERIFY(mDatabase::rowsOf(notesFile(), QStringLiteral("select id from kvJL where main=10"), {}, rows));
    QCOMPARE(rows, QList<QVariantList>{{4}}); // a plain read passes over the damage
    QFile f(notesFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Taken after the damage was done, so the later comparison shows what the refused call wrote
    // and not what the damage changed.
    const QByteArray before = f.readAll();
    f.close();
    QString cause;
    // The two calls report differently: move() with a bool, removeSingle() with a Result. Both
    // must fill in the same cause, which names the file without its folder.
    if (move) QVERIFY(!mNotes::move(s, 10, 12, &cause));
    else QCOMPARE(mNotes::removeSingle(s, 10, &cause), mNotes::Result::Failed);
    QCOMPARE(cause, QStringLiteral("The file %1 is damaged.").arg(mSchema::kNotesFile));
    QVERIFY(mDataFolder::isMarkedDamaged(notesFile()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == before);
    mDataFolder::clearDamaged(notesFile());
}

// ---- entries ---------------------------------------------------------------------

void tst_journalStore::entryRowsRoundTrip_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("evnt");
    QTest::addColumn<bool>("ongoing");
    QTest::addColumn<QString>("storedStop"); // the edat column as stored ("null" for NULL)
    QTest::newRow("milestone") << false << false << false << "null";
    QTest::newRow("ended event") << false << true << false << "2021-03-04";
    // The stop date column tells three cases apart: NULL for a milestone, the typed date for an
    // ended event, and 9999-01-01 for an event still going on. Reading has to turn that last date
    // back into the ongoing flag.
    QTest::newRow("ongoing event") << false << true << true << "9999-01-01";
    QTest::newRow("enciphered ended event") << true << true << false << "2021-03-04";
    QTest::newRow("enciphered milestone") << true << false << false << "null";
}

// Follows one row the whole way: newRow() turns the entry into columns and values, a plain insert
// stores them, readRow() turns the stored record back into an entry, and editedRow() makes the
// changed record from the old one.
void tst_journalStore::entryRowsRoundTrip()
{
    QFETCH(bool, encrypt);
    QFETCH(bool, evnt);
    QFETCH(bool, ongoing);
    QFETCH(QString, storedStop);
    const mSession s = session(encrypt);
    // The stop date is filled in for each case, also for the milestone and the ongoing event, so
    // the test shows that newRow() drops or replaces it. The dash and the ÿ take more than one
    // byte in UTF-8 and must survive enciphering.
    mJournal::Entry e{QStringLiteral("Knee surgery, left side — ÿ"),
                      evnt,
                      QStringLiteral("2020-01-02"),
                      QStringLiteral("2021-03-04"),
                      ongoing,
                      true,
                      30,
                      true};
    QStringList columns;
    QVariantList values;
    QVERIFY(mJournal::newRow(s, 77, e, columns, values));
    {
        mDatabase db(journalFile());
        QVERIFY(db.connect());
        QVERIFY(db.insert(mSchema::kMain, columns, values));
    }
    // Hands back a copy of the record, which stays usable after the local connection and query are
    // gone. If row 77 is missing the record is empty, and the comparisons that follow fail.
    auto stored = [&] {
        mDatabase db(journalFile());
        db.connect();
        mDatabase::Query q = db.exec(QStringLiteral("select * from main where id=77"));
        return q.next() ? q.record() : QSqlRecord();
    };
    QSqlRecord row = stored();
    QCOMPARE(mDatabase::toInt(row.value("ownr")), kOwner);
    // The hide column records for each row whether its text is enciphered, so plain and enciphered
    // rows can stand side by side in one file.
    QCOMPARE(mDatabase::toBool(row.value("hide")), encrypt);
    QCOMPARE(row.value("edat").isNull() ? QStringLiteral("null") : row.value("edat").toString(), storedStop);
    // Enciphered, the stored text is not the typed one, and deciphers to it.
    QCOMPARE(mDatabase::toText(row.value("desc")) == e.desc, !encrypt);
    if (encrypt) QCOMPARE(mEncryption::convert(s.key, mDatabase::toText(row.value("desc")), false), e.desc);

    mJournal::Entry back;
    qint32 key = 0;
    QVERIFY(mJournal::readRow(s, row, back, key));
    QCOMPARE(key, 77);
    QCOMPARE(back.desc, e.desc);
    QCOMPARE(back.evnt, evnt);
    QCOMPARE(back.ongoing, evnt && ongoing);
    // The date that stands for "ongoing" must not reach the caller. For the ongoing event the
    // column holds 9999-01-01, yet the entry comes back with ongoing true and edat empty; a
    // milestone also gives an empty edat, but with ongoing false.
    QCOMPARE(back.edat, evnt && !ongoing ? e.edat : QString());
    QCOMPARE(back.sdat, e.sdat);
    QVERIFY(back.dunk && back.priv);
    QCOMPARE(back.clas, 30);

    // An edit keeps the row's own form even when the account's choice changed since.
    mJournal::Entry edit = back;
    edit.desc = QStringLiteral("Knee surgery, right side");
    // Turning the kind round tests both directions. An event becomes a milestone and its stop date
    // goes to NULL; a milestone becomes an event with no stop date typed, and the column must then
    // hold something other than NULL.
    edit.evnt = !evnt;
    QSqlRecord changed;
    // The session asks for the opposite form, but the row's own form must win. For a row written
    // enciphered, the session passed here has encrypt false and the new text must still be stored
    // enciphered.
    QVERIFY(mJournal::editedRow(session(!encrypt), row, edit, changed));
    QCOMPARE(mDatabase::toText(changed.value("desc")) == edit.desc, !encrypt);
    QCOMPARE(changed.value("edat").isNull(), evnt); // a Milestone now: no stop date
    QCOMPARE(mDatabase::toText(changed.value("dmod")), mDatabase::today());
    QVERIFY(mJournal::readRow(s, changed, back, key));
    QCOMPARE(back.desc, edit.desc);
}

void tst_journalStore::wrongKeyShowsNothing()
{
    const QString text = QStringLiteral("A text long enough that a wrong key gives no UTF-8 — ÿ ÿ ÿ");
    QStringList columns;
    QVariantList values;
    QVERIFY(mJournal::newRow(session(true), 1, {text}, columns, values));
    QSqlRecord row;
    // Builds in memory the record a select would have returned, so this half of the test needs no
    // file. Each field is appended before its value is set, as setValue() by index only reaches a
    // field that exists.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        row.append(QSqlField(columns[i], values[i].metaType()));
        row.setValue(i, values[i]);
    }
    mJournal::Entry out;
    qint32 key = 0;
    QVERIFY(!mJournal::readRow(session(true, QByteArray(16, 'w')), row, out, key));
    // A failed read leaves key and entry as they were before the call, so a caller that overlooked
    // the result would have neither half-deciphered text nor a row key to act on.
    QCOMPARE(key, 0);
    QVERIFY(out.desc.isEmpty());

    // The same for a note.
    QCOMPARE(mNotes::add(session(true), 9, 1, text, QStringLiteral("2020-01-01")), mNotes::Result::Done);
    mNotes::Note note;
    // The failure has a result of its own, apart from None. If a note that cannot be deciphered
    // counted as no note, a caller could go on to add a second one to the entry.
    QCOMPARE(mNotes::read(session(true, QByteArray(16, 'w')), 1, note), mNotes::Result::CipherFailed);
    QVERIFY(note.text.isEmpty());
}

// ---- notes -----------------------------------------------------------------------

void tst_journalStore::notes_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::newRow("plain") << false;
    QTest::newRow("enciphered") << true;
}

void tst_journalStore::notes()
{
    QFETCH(bool, encrypt);
    const mSession s = session(encrypt);
    // Another account's note of the same entry key is never seen or touched.
    exec(notesFile(), QStringLiteral("insert into kvJL (id,desc,ownr,main,hide) values (3,'theirs',?,10,0)"), {kOther});
    mNotes::Note note;
    QCOMPARE(mNotes::read(s, 10, note), mNotes::Result::None);
    QVERIFY(!mNotes::has(s, 10));

    QCOMPARE(mNotes::add(s, 4, 10, QStringLiteral("First words"), QStringLiteral("2020-05-06")), mNotes::Result::Done);
    // Reads the row past the notes code to see its hide flag: "4:0" for the plain case, "4:1" for
    // the enciphered one.
    QCOMPARE(texts(notesFile(), "select id, hide from kvJL where ownr=5"),
             QStringList{QStringLiteral("4:%1").arg(int(encrypt))});
    QVERIFY(mNotes::has(s, 10));
    QCOMPARE(mNotes::read(s, 10, note), mNotes::Result::Done);
    QCOMPARE(note.id, 4);
    QCOMPARE(note.text, QStringLiteral("First words"));
    QCOMPARE(note.dadd, QStringLiteral("2020-05-06"));

    // An update keeps the row's form; a note of another entry or key is not there.
    QCOMPARE(mNotes::update(session(!encrypt), 4, 10, QStringLiteral("Second words"), QStringLiteral("2020-07-08")),
             mNotes::Result::Done);
    // An update has to match the note key and the entry key together. Note 4 exists but belongs to
    // entry 10, and entry 10 exists but has no note 5, so either call must fail and leave the text
    // as the update before wrote it.
    QCOMPARE(mNotes::update(s, 4, 11, QStringLiteral("x"), QStringLiteral("2020-07-08")), mNotes::Result::Failed);
    QCOMPARE(mNotes::update(s, 5, 10, QStringLiteral("x"), QStringLiteral("2020-07-08")), mNotes::Result::Failed);
    QCOMPARE(mNotes::read(s, 10, note), mNotes::Result::Done);
    QCOMPARE(note.text, QStringLiteral("Second words"));
    QCOMPARE(note.dmod, QStringLiteral("2020-07-08"));
    QCOMPARE(texts(notesFile(), "select id, desc from kvJL where ownr=5").first() == QStringLiteral("4:Second words"),
             !encrypt);

    // The note follows its entry to a new key.
    QVERIFY(mNotes::move(s, 10, 12));
    QVERIFY(!mNotes::has(s, 10));
    QCOMPARE(mNotes::read(s, 12, note), mNotes::Result::Done);
    // Sorted by owner, account 5's note comes first, now under entry 12. Note 3 of account 6 is
    // still under entry 10, so the move went by owner as well as by entry key.
    QCOMPARE(texts(notesFile(), "select id, main from kvJL order by ownr"), (QStringList{"4:12", "3:10"}));

    // Two notes of one entry: none is shown and none deleted.
    QCOMPARE(mNotes::add(s, 5, 12, QStringLiteral("Another"), QStringLiteral("2020-01-01")), mNotes::Result::Done);
    // With notes 4 and 5 both under entry 12 there is no telling which one is meant, so read()
    // answers None although keys() still lists two. A None from read() is therefore no proof that
    // the entry has no notes.
    QCOMPARE(mNotes::read(s, 12, note), mNotes::Result::None);
    mNotes::removeSingle(s, 12);
    QList<qint32> ids;
    QVERIFY(mNotes::keys(s, 12, ids));
    QCOMPARE(ids.size(), 2);
    // Deleting note 5 by plain SQL leaves a single note, and the same removeSingle() call that did
    // nothing before must now delete it.
    exec(notesFile(), QStringLiteral("delete from kvJL where id=5"));
    mNotes::removeSingle(s, 12);
    QVERIFY(!mNotes::has(s, 12));
    QCOMPARE(texts(notesFile(), "select id, ownr from kvJL"), QStringList{"3:6"});

    // No notes file: nothing read, nothing written.
    QVERIFY(QFile::remove(notesFile()));
    // keys() returning false means the file could not be read, which differs from true with an
    // empty list. The last check of this test makes sure that no call created an empty notes file
    // in place of the missing one.
    QVERIFY(!mNotes::keys(s, 10, ids));
    QCOMPARE(mNotes::read(s, 10, note), mNotes::Result::Failed);
    QCOMPARE(mNotes::add(s, 4, 10, QStringLiteral("x"), QStringLiteral("2020-01-01")), mNotes::Result::Failed);
    QVERIFY(!QFile::exists(notesFile()));
}

// ---- deleting an entry -------------------------------------------------------------

void tst_journalStore::removeEntry_data()
{
    QTest::addColumn<bool>("entry");
    QTest::addColumn<bool>("hasNotes");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QStringList>("mainLeft");
    QTest::addColumn<QStringList>("immuLeft");
    QTest::addColumn<QStringList>("notesLeft");
    // Each item is a value and its owner. For the main table the value is the text, so "7x:6" is
    // row 8 of account 6; for the other two it is the row's key. Note 2 is filed under the same
    // entry key 7 but belongs to account 6, so it must outlive the delete.
    const QStringList allMain{"7:5", "7x:6"}, allImmu{"7:5", "8:6"}, allNotes{"1:5", "2:6"};
    QTest::newRow("entry and what is filed under it")
        << true << true << true << QStringList{"7x:6"} << QStringList{"8:6"} << QStringList{"2:6"};
    QTest::newRow("what is filed only") << false << true << true << allMain << QStringList{"8:6"} << QStringList{"2:6"};
    // The notes file has to open before anything is deleted. Otherwise the entry would go and its
    // note would stay behind under a key that no longer exists.
    QTest::newRow("no notes file: nothing") << true << false << false << allMain << allImmu << QStringList{"no file"};
}

void tst_journalStore::removeEntry()
{
    QFETCH(bool, entry);
    QFETCH(bool, hasNotes);
    QFETCH(bool, done);
    exec(journalFile(), QStringLiteral("insert into main (id,ownr,desc) values (7,5,'7'),(8,6,'7x')"));
    exec(journalFile(), QStringLiteral("insert into immu (id,ownr) values (7,5),(8,6)"));
    exec(notesFile(), QStringLiteral("insert into kvJL (id,ownr,main) values (1,5,7),(2,6,7)"));
    if (!hasNotes) QVERIFY(QFile::remove(notesFile()));
    mDatabase db(journalFile());
    QVERIFY(db.connect());
    // Starts at a value that no row of this test expects, so both outcomes, None and NotesClosed,
    // must have been written by removeEntry().
    mJournal::DeleteFailure why = mJournal::DeleteFailure::Failed;
    QCOMPARE(mJournal::removeEntry(db, session(false), 7, entry, why), done);
    QCOMPARE(why, done ? mJournal::DeleteFailure::None : mJournal::DeleteFailure::NotesClosed);
    db.close();
    QTEST(texts(journalFile(), "select desc, ownr from main order by id"), "mainLeft");
    QTEST(texts(journalFile(), "select id, ownr from immu order by id"), "immuLeft");
    QTEST(texts(notesFile(), "select id, ownr from kvJL order by id"), "notesLeft");
}

// An entry whose row damage hides (its page's last row), or whose immunisation
// record it hides, deletes nothing: not the entry, not its note, not its
// record, not a byte of either file; the damage is told naming the journal
// file and marked. With the record alone asked for (an abandoned new entry),
// the same.
void tst_journalStore::removeHiddenEntry_data()
{
    QTest::addColumn<QString>("table"); // whose row 7 damage hides; empty: the entry is gone from a sound file
    QTest::addColumn<bool>("keepTime");
    QTest::addColumn<bool>("entry");
    QTest::newRow("entry, time changed") << mSchema::kMain << false << true;
    QTest::newRow("entry, time put back") << mSchema::kMain << true << true;
    // The counterpart to the damaged rows: here row 7 is really gone. The answer must be NoRow
    // with no damage reported, yet the record and the note still filed under 7 stay where they
    // are.
    QTest::newRow("no row, the file sound") << QString() << false << true;
    QTest::newRow("immunisation record, time changed") << mSchema::kImmu << false << true;
    QTest::newRow("immunisation record, time put back") << mSchema::kImmu << true << true;
    QTest::newRow("immunisation record alone, time put back") << mSchema::kImmu << true << false;
}

void tst_journalStore::removeHiddenEntry()
{
    QFETCH(QString, table);
    QFETCH(bool, keepTime);
    QFETCH(bool, entry);
    const bool hidden = !table.isEmpty();
    exec(journalFile(), QStringLiteral("insert into main (id,ownr,desc) values (3,5,'3'),(7,5,'7')"));
    exec(journalFile(), QStringLiteral("insert into immu (id,ownr) values (3,5),(7,5)"));
    exec(notesFile(), QStringLiteral("insert into kvJL (id,ownr,main) values (1,5,7)"));
    mDataFolder::clearDamaged(journalFile());
    // Only one table of the journal is damaged, so when the immunisation record is the hidden row
    // the entry itself can still be read. The delete must be refused all the same.
    if (hidden) pagedamage::hideRow(journalFile(), table, 7, keepTime);
    else exec(journalFile(), QStringLiteral("delete from main where id=7"));
    const QByteArray journal = bytes(journalFile()), notes = bytes(notesFile());
    mDatabase db(journalFile());
    QVERIFY(db.connect());
    // Starts at None, the value for success, so the failure reason compared below can only come
    // from the call.
    mJournal::DeleteFailure why = mJournal::DeleteFailure::None;
    QVERIFY(!mJournal::removeEntry(db, session(false), 7, entry, why));
    QCOMPARE(why, hidden ? mJournal::DeleteFailure::Failed : mJournal::DeleteFailure::NoRow);
    QCOMPARE(db.damaged(), hidden);
    if (hidden) QCOMPARE(db.cause(), QStringLiteral("The file %1 is damaged.").arg(mSchema::kJournalFile));
    db.close();
    QCOMPARE(mDataFolder::isMarkedDamaged(journalFile()), hidden);
    // The damage is in the journal alone. Marking the notes file too would put a sound file under
    // suspicion.
    QVERIFY(!mDataFolder::isMarkedDamaged(notesFile()));
    QVERIFY(bytes(journalFile()) == journal);
    QVERIFY(bytes(notesFile()) == notes);
    mDataFolder::clearDamaged(journalFile());
}

// Once a step found a file damaged, no later step of the run writes it: each
// write is refused and told as that damage, the file (and the other one, in a
// change of both) byte for byte as it was; a sound file is written as ever.
void tst_journalStore::noWritesOnceFoundDamaged_data()
{
    QTest::addColumn<bool>("notesDamaged");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("refused");
    // These names are compared as text in the test below, and the last three are also run as SQL
    // just as they stand. A name that matches no branch there falls through to the entry delete.
    for (const char *step : {"insert", "update", "statement", "remove entry", "vacuum", "pragma user_version=3",
                             "pragma main.journal_mode=wal"})
        QTest::newRow(qPrintable(QStringLiteral("journal damaged: %1").arg(QLatin1String(step))))
            << false << QString::fromLatin1(step) << true;
    QTest::newRow("notes damaged: note") << true << QStringLiteral("note") << true;
    QTest::newRow("journal damaged: note goes on") << false << QStringLiteral("note") << false;
}

void tst_journalStore::noWritesOnceFoundDamaged()
{
    QFETCH(bool, notesDamaged);
    QFETCH(QString, step);
    QFETCH(bool, refused);
    exec(journalFile(), QStringLiteral("insert into main (id,ownr,desc) values (3,5,'3'),(7,5,'7')"));
    exec(notesFile(), QStringLiteral("insert into kvJL (id,ownr,main) values (1,5,3),(2,5,7)"));
    const QString damaged = notesDamaged ? notesFile() : journalFile();
    mDataFolder::clearDamaged(damaged);
    pagedamage::hideLastRow(damaged, notesDamaged ? mSchema::kNote : mSchema::kMain);
    {
        // A step finds the damage.
        mDatabase db(damaged);
        QVERIFY(db.connect());
        // The connection that found the damage ends with this block. The steps below open a new
        // one, so the finding has to be remembered by file path and not in the connection object.
        QVERIFY(!db.checkBeforeDecide());
    }
    QVERIFY(mDatabase::foundDamagedInRun(damaged));
    const QByteArray journal = bytes(journalFile()), notes = bytes(notesFile());
    const mSession s = session(false);
    bool ok = false;
    QString cause;
    if (step == QLatin1String("note")) {
        ok = mNotes::add(s, 9, 3, QStringLiteral("new"), QStringLiteral("2020-01-01"), &cause) == mNotes::Result::Done;
    } else {
        mDatabase db(journalFile());
        // Opening the damaged file still succeeds, as reading it remains possible. The refusal is
        // expected at the write itself.
        QVERIFY(db.connect());
        if (step == QLatin1String("insert")) {
            ok = db.insert(mSchema::kMain, {QStringLiteral("id"), QStringLiteral("ownr")}, {9, 5});
        } else if (step == QLatin1String("update")) {
            db.exec(QStringLiteral("update main set desc='x' where id=3"));
            ok = !db.error();
        } else if (step.startsWith(QLatin1String("vacuum")) || step.startsWith(QLatin1String("pragma"))) {
            // Statements that rewrite the file or its header, raising no write the authorizer names.
            db.exec(step);
            ok = !db.error();
        } else if (step == QLatin1String("statement")) {
            mDatabase::Statement st = db.statement(QStringLiteral("insert into main (id,ownr) values (?,?)"));
            // The refusal may come when the statement is prepared or when it is run, and both
            // count. The && keeps run() from being called on a statement that is not valid.
            ok = st.isValid() && st.run({9, 5});
        } else {
            mJournal::DeleteFailure why = mJournal::DeleteFailure::None;
            ok = mJournal::removeEntry(db, s, 3, true, why);
        }
        // Has to be read here, while this connection still exists. The note step has no connection
        // of its own to ask and gets its cause through the argument of add().
        cause = db.cause();
    }
    QCOMPARE(ok, !refused);
    if (!refused) return;
    QCOMPARE(cause, QStringLiteral("The file %1 is damaged.").arg(QFileInfo(damaged).fileName()));
    QVERIFY(mDataFolder::isMarkedDamaged(damaged));
    QVERIFY(bytes(journalFile()) == journal);
    QVERIFY(bytes(notesFile()) == notes);
    mDataFolder::clearDamaged(damaged);
}

// A failed step's message names the damaged file, once, and no other file
// before it; any other cause follows the step's own file as ever.
void tst_journalStore::failureNamesTheDamagedFileOnce_data()
{
    // The table decides which file the message would name, and the cause may name another. In the
    // delete row the table belongs to bW7KkvJL.dat but the cause names bW7Knote.dat, so only the
    // latter is told and the cause shrinks to "it is damaged". A cause that names no file, such as
    // the full disk, is added as a sentence of its own, and an empty one adds nothing.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("told");
    const QString notes = QStringLiteral("The file bW7Knote.dat is damaged.");
    QTest::newRow("read, the same file damaged")
        << mSchema::kReadFailed << mSchema::kGnrl << QStringLiteral("The file bW7Kbiod.dat is damaged.")
        << QStringLiteral("Failed to read the database file bW7Kbiod.dat: it is damaged.");
    QTest::newRow("delete, another file damaged")
        << mSchema::kDeleteFailed << mSchema::kMain << notes
        << QStringLiteral("Failed to delete the record from the database file bW7Knote.dat: it is damaged.");
    QTest::newRow("update, the same file not a database")
        << mSchema::kUpdateFailed << mSchema::kMain << QStringLiteral("The file bW7KkvJL.dat is not a database.")
        << QStringLiteral("Failed to update the database file bW7KkvJL.dat: it is not a database.");
    QTest::newRow("add, the same file damaged")
        << mSchema::kAddFailed << mSchema::kMain << QStringLiteral("The file bW7KkvJL.dat is damaged.")
        << QStringLiteral("Failed to add the record to the database file bW7KkvJL.dat: it is damaged.");
    QTest::newRow("update, the disk full")
        << mSchema::kUpdateFailed << mSchema::kMain << mDatabase::kDiskFull
        << QStringLiteral("Failed to update the database file bW7KkvJL.dat. The disk is full.");
    QTest::newRow("read, no cause") << mSchema::kReadFailed << mSchema::kMain << QString()
                                    << QStringLiteral("Failed to read the database file bW7KkvJL.dat.");
}

void tst_journalStore::failureNamesTheDamagedFileOnce()
{
    QFETCH(QString, message);
    QFETCH(QString, table);
    QFETCH(QString, cause);
    QTEST(mSchema::failedIn(message, table, cause), "told");
}

// ---- the import merge ----------------------------------------------------------------

void tst_journalStore::merge_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QString>("refuse"); // a text the journal file refuses to take ("" none)
    QTest::addColumn<bool>("hasNotes");
    // Doubles as the expected outcome: empty means the merge must succeed, any other text means it
    // must fail with a message containing that text.
    QTest::addColumn<QString>("why");
    QTest::newRow("merged") << false << QString() << true << QString();
    QTest::newRow("merged, enciphered") << true << QString() << true << QString();
    // The refused entry comes second on purpose: the first has been written by then, so there is
    // something to take back. The message counts entries from 1.
    QTest::newRow("second entry refused")
        << false << QStringLiteral("second") << true << QStringLiteral("entry 2 could not be written");
    QTest::newRow("no notes file") << false << QString() << false << QStringLiteral("the notes file");
}

void tst_journalStore::merge()
{
    QFETCH(bool, encrypt);
    QFETCH(QString, refuse);
    QFETCH(bool, hasNotes);
    QFETCH(QString, why);
    // Keys 1 and 2 are taken (by another account too); the account has note 1.
    exec(journalFile(), QStringLiteral("insert into main (id,ownr,desc) values (1,5,'old'),(2,6,'theirs')"));
    exec(notesFile(), QStringLiteral("insert into kvJL (id,ownr,main,desc) values (1,5,1,'old note')"));
    // SQLite's raise(abort) undoes only the insert that set it off and leaves the transaction open
    // with its earlier rows, so taking back the first entry is left to merge(). The trigger
    // compares the text as stored, so it can only match in a row without enciphering.
    if (!refuse.isEmpty())
        exec(journalFile(), QStringLiteral("create trigger refuse before insert on main when new.desc='%1' "
                                           "begin select raise(abort, 'refused'); end")
                                .arg(refuse));
    if (!hasNotes) QVERIFY(QFile::remove(notesFile()));
    // Without a notes file the second list is "no file", and the comparison after the failed merge
    // then also shows that none was created.
    const QStringList mainBefore = texts(journalFile(), "select id, desc from main order by id");
    const QStringList notesBefore = texts(notesFile(), "select id, desc from kvJL order by id");

    QList<mImportRecords::Entry> entries;
    entries
        << mImportRecords::Entry{1,  9,   QStringLiteral("first"), true, QStringLiteral("2020-01-01"), QString(), false,
                                 40, true}
        << mImportRecords::Entry{5, 9, QStringLiteral("second"), false, QString(), QString(), true, 30, false};
    const mImportRecords::Note note{1, 9, 1, QStringLiteral("a note")};
    // The lookup is made with the key the entry has in the import, 1, and not with its new key 3.
    // Asked for 3 it would return null and the note would be lost.
    auto noteOf = [&](qint32 id) { return id == 1 ? &note : nullptr; };
    const mSession s = session(encrypt);
    QString failure;
    int withoutCategory = -1;
    QCOMPARE(mJournal::merge(s, entries, noteOf, failure, withoutCategory), why.isEmpty());
    // An empty text is contained in any string, so for the rows that succeed this line checks
    // nothing; it matters only where a failure is expected.
    QVERIFY2(failure.contains(why), qPrintable(failure));
    if (why.isEmpty()) QCOMPARE(withoutCategory, 1); // another account's category, no own of its name
    if (!why.isEmpty()) {
        // All or nothing: both files as they were.
        QCOMPARE(texts(journalFile(), "select id, desc from main order by id"), mainBefore);
        QCOMPARE(texts(notesFile(), "select id, desc from kvJL order by id"), notesBefore);
        return;
    }
    // Splits at the first colon, which always ends the key, so colons in the text itself do no
    // harm. Only the part after it is deciphered.
    auto plain = [&](const QString &idText) {
        const int colon = idText.indexOf(':');
        return idText.left(colon + 1)
               + (encrypt ? mEncryption::convert(s.key, idText.mid(colon + 1), false) : idText.mid(colon + 1));
    };
    // Entry 1 moved to the first free key (3); another account's category became 0;
    // a missing date stays NULL; the note went under the first free note key, filed with its entry.
    QStringList rows;
    // The owner in the condition is part of the check: the imported rows must have been filed
    // under the session's account 5, whatever the records carried.
    for (const QString &r : texts(journalFile(), "select id, desc from main where ownr=5 and id>2 order by id"))
        rows << plain(r);
    QCOMPARE(rows, (QStringList{"3:first", "5:second"}));
    QCOMPARE(texts(journalFile(), "select id, clas from main where id>2 order by id"), (QStringList{"3:0", "5:30"}));
    QCOMPARE(texts(journalFile(), "select id, hide from main where id>2 order by id"),
             (QStringList{QStringLiteral("3:%1").arg(int(encrypt)), QStringLiteral("5:%1").arg(int(encrypt))}));
    QCOMPARE(texts(journalFile(), "select id, sdat is null from main where id>2 order by id"),
             (QStringList{"3:0", "5:1"}));
    // Note 1 was there before. The imported one got key 2 and points at entry 3, where its entry
    // ended up, and not at the key 1 it had in the import.
    QCOMPARE(texts(notesFile(), "select id, main from kvJL order by id"), (QStringList{"1:1", "2:3"}));
    QCOMPARE(plain(texts(notesFile(), "select id, desc from kvJL where id=2").value(0)), QStringLiteral("2:a note"));

    // The row version is stored in one form, whoever wrote the row: as the editors write theirs.
    QStringList columns;
    QVariantList values;
    QVERIFY(mJournal::newRow(s, 90, mJournal::Entry{}, columns, values));
    {
        mDatabase db(journalFile());
        QVERIFY(db.connect());
        QVERIFY(db.insert(mSchema::kMain, columns, values));
    }
    QCOMPARE(mNotes::add(s, 90, 90, QStringLiteral("typed"), mDatabase::today()), mNotes::Result::Done);
    // SQLite never treats a blob and a text as equal, even when their bytes are the same, so
    // typeof() is checked along with the content. Rows 3 and 5 come from the merge, row 90 from
    // newRow() and add().
    QCOMPARE(
        texts(journalFile(), "select id, typeof(vers) || ' ' || vers from main where id in (3, 5, 90) order by id"),
        (QStringList{"3:blob 1.2", "5:blob 1.2", "90:blob 1.2"}));
    QCOMPARE(texts(notesFile(), "select id, typeof(vers) || ' ' || vers from kvJL where id in (2, 90) order by id"),
             (QStringList{"2:blob 1.2", "90:blob 1.2"}));
}

// An imported entry keeps its category where it can be known, by key or by
// name (the account's own before a built-in one); the rest come in without
// one and are counted. Categories: 1 "Shared" built in, 30 "Mine" the
// account's own, 40 "Theirs" another account's, with `extra` added.
void tst_journalStore::mergeCategories_data()
{
    QTest::addColumn<QString>("extra"); // "id:owner:name" rows added to clas
    QTest::addColumn<qint32>("clas");
    QTest::addColumn<QString>("name"); // the name the file carries (null: a CSV file, keys only)
    QTest::addColumn<qint32>("stored");
    QTest::addColumn<int>("lost");
    // Left null on purpose: null means the import carries no names at all, which is not the same
    // as an empty name.
    const QString csv;
    QTest::newRow("csv: none") << QString() << 0 << csv << 0 << 0;
    QTest::newRow("csv: own key") << QString() << 30 << csv << 30 << 0;
    QTest::newRow("csv: built-in key") << QString() << 1 << csv << 1 << 0;
    QTest::newRow("csv: another account's, no such name here") << QString() << 40 << csv << 0 << 1;
    QTest::newRow("csv: another account's, own of the name") << "31:5:Theirs" << 40 << csv << 31 << 0;
    QTest::newRow("csv: another account's, built-in of the name") << "41:6:Shared" << 41 << csv << 1 << 0;
    // Key 41 belongs to account 6, so its name "Shared" is looked up instead. Both the built-in 1
    // and the account's own 50 have that name, and 50 is taken.
    QTest::newRow("csv: own of the name before a built-in one") << "41:6:Shared|50:5:Shared" << 41 << csv << 50 << 0;
    QTest::newRow("csv: a key no category has") << QString() << 99 << csv << 0 << 1;
    QTest::newRow("xml: own key and name") << QString() << 30 << "Mine" << 30 << 0;
    QTest::newRow("xml: another journal's key, own name") << QString() << 77 << "Mine" << 30 << 0;
    // Where a name is given it outweighs the key: key 30 exists here as "Mine", but the import
    // calls it "Shared", so the entry goes to 1. A key from another journal may match one here by
    // mere chance.
    QTest::newRow("xml: own key, another name") << QString() << 30 << "Shared" << 1 << 0;
    QTest::newRow("xml: own key, a name not here") << QString() << 30 << "Dental" << 0 << 1;
    QTest::newRow("xml: names match exactly") << "31:5: Mine " << 77 << " Mine" << 0 << 1;
    QTest::newRow("xml: blanks kept in the name") << "31:5: Mine " << 77 << " Mine " << 31 << 0;
    QTest::newRow("xml: another account's name is not the account's") << QString() << 40 << "Theirs" << 0 << 1;
    // The dashes stand for no category, so the entry is stored with 0 but not counted as having
    // lost one, unlike the unknown key 99 above.
    QTest::newRow("xml: a key that named no category") << QString() << 77 << "-----" << 0 << 0;
}

void tst_journalStore::mergeCategories()
{
    QFETCH(QString, extra);
    QFETCH(qint32, clas);
    QFETCH(QString, name);
    QFETCH(qint32, stored);
    QFETCH(int, lost);
    // Empty parts are skipped so that a row without extra categories adds none. The fields are
    // split at the colon only and not trimmed, which keeps the blanks that the " Mine " rows
    // depend on.
    for (const QString &row : extra.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QLatin1Char(':'));
        exec(journalFile(), QStringLiteral("insert into clas (id,ownr,name) values (?,?,?)"),
             {f[0].toInt(), f[1].toInt(), mDatabase::text(f[2])});
    }
    mImportRecords::Entry e{100,  9,    QStringLiteral("entry"), false, QStringLiteral("2020-01-01"), QString(), false,
                            clas, false};
    e.hasClasName = !name.isNull();
    e.clasName = name;
    QString why;
    int withoutCategory = -1;
    // The same entry goes in twice. The first keeps key 100 and the second, finding it taken, gets
    // 101; both must end up with the same category, and both are counted if it was lost, hence 2 *
    // lost.
    QVERIFY2(mJournal::merge(session(false), {e, e}, {}, why, withoutCategory), qPrintable(why));
    QCOMPARE(texts(journalFile(), "select id, clas from main order by id"),
             (QStringList{QStringLiteral("100:%1").arg(stored), QStringLiteral("101:%1").arg(stored)}));
    QCOMPARE(withoutCategory, 2 * lost);
}

// The class with its Q_OBJECT stands in a source file and not in a header, so its generated moc
// code is included below, after the full class definition. QtTest finds the slots to run through
// it.
HALVORN_STORE_TEST_MAIN(tst_journalStore)
#include "tst_journalStore.moc"
