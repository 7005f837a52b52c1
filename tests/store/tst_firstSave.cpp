// A new entry's first save with what was filed for it before (a note, an
// immunisation record under the key its description gave then): stored
// together or not at all, the record of the new entry written with each and
// ended with the save or the giving up; what the program recorded of a new
// entry never saved (the program ended first) getting one entry of its own at
// the next login, and nothing it did not record; a new key free of every record.
#include "../support/AccountFiles.h"
#include "../support/RamTemp.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mImmunisations.h"
#include "store/mJournal.h"
#include "store/mNotes.h"
#include "store/mPending.h"
#include "store/mSchema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_firstSave : public QObject {
    Q_OBJECT
private slots:
    void init();
    void storedWithWhatWasFiled_data();
    void storedWithWhatWasFiled();
    void leftOversGetAnEntry_data();
    void leftOversGetAnEntry();
    void leftOversOfAnEncipheringAccount();
    void filedWithTheRecordOfTheEntry();
    void freeKeyOverEveryRecord_data();
    void freeKeyOverEveryRecord();

private:
    QTemporaryDir m_dir;
    static constexpr qint32 kOwner = 5, kOther = 6;
    QString journalFile() const { return m_dir.filePath(mSchema::kJournalFile); }
    QString notesFile() const { return m_dir.filePath(mSchema::kNotesFile); }
    mSession session(bool encrypt = false) const
    {
        mSession s;
        s.id = kOwner;
        s.key = QByteArray(16, 'k');
        s.encrypt = encrypt;
        s.files.journal = journalFile();
        s.files.notes = notesFile();
        return s;
    }
    static void exec(const QString &path, const QString &sql) { dbfix::exec(path, sql); }
    // The rows of `sql`, each as its columns joined by spaces.
    static QStringList rows(const QString &path, const QString &sql)
    {
        mDatabase db(path);
        if (!db.connect()) return {QStringLiteral("no file")};
        QStringList out;
        for (const QVariantList &r : db.rows(sql)) {
            QStringList cells;
            for (const QVariant &v : r) cells << mDatabase::toText(v);
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
    QStringList entries() const { return rows(journalFile(), "select id, ownr, desc, sdat, dunk, clas from main order by id"); }
    QStringList immus() const { return rows(journalFile(), "select id, ownr from immu order by id"); }
    QStringList notes() const { return rows(notesFile(), "select id, ownr, main from kvJL order by id"); }
};

void tst_firstSave::init() { accountfiles::make(m_dir.path()); }

void tst_firstSave::storedWithWhatWasFiled_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("why");
    QTest::addColumn<QStringList>("immusAfter");
    QTest::addColumn<QStringList>("notesAfter");
    using F = mJournal::AddFailure;
    QTest::newRow("moved to its key") << "" << true << int(F::None) << QStringList{"20 5", "30 6"}
                                      << QStringList{"1 5 20", "2 6 10"};
    // Another account's record holds the key: nothing is stored, nothing moves.
    QTest::newRow("the key's immunisation record taken")
        << "insert into immu (id,ownr) values (20,6)" << false << int(F::Journal) << QStringList{"10 5", "20 6", "30 6"}
        << QStringList{"1 5 10", "2 6 10"};
    QTest::newRow("no notes file") << "no notes" << false << int(F::NotesClosed) << QStringList{"10 5", "30 6"}
                                   << QStringList{"no file"};
}

void tst_firstSave::storedWithWhatWasFiled()
{
    QFETCH(QString, fixture);
    QFETCH(bool, stored);
    QFETCH(int, why);
    exec(journalFile(), "insert into immu (id,ownr) values (10,5),(30,6)");
    exec(notesFile(), "insert into kvJL (id,ownr,main) values (1,5,10),(2,6,10)");
    if (fixture == "no notes") QVERIFY(QFile::remove(notesFile()));
    else if (!fixture.isEmpty()) exec(journalFile(), fixture);
    mDatabase db(journalFile());
    QVERIFY(db.connect());
    mJournal::AddFailure failure = mJournal::AddFailure::None;
    QCOMPARE(mJournal::addEntry(db, session(), 20, {"id", "ownr", "desc"}, {20, kOwner, "Flu shot"}, {10, 10}, failure),
             stored);
    QCOMPARE(int(failure), why);
    db.close();
    QCOMPARE(entries(), stored ? QStringList{"20 5 Flu shot   "} : QStringList{});
    QTEST(immus(), "immusAfter");
    QTEST(notes(), "notesAfter");
}

namespace {
// The records of new entries the program writes with what is filed for them (store/mPending.h):
// "pend:<owner> <note key> <note id> <immunisation key>;…" before the journal's own statements.
QString pendingTable() { return mPending::kCreate; }
} // namespace

void tst_firstSave::leftOversGetAnEntry_data()
{
    QTest::addColumn<QString>("pending"); // records: "owner note nkey immu" each, ';' between
    QTest::addColumn<QString>("fixture"); // journal rows; notes rows after '|'
    QTest::addColumn<int>("made");
    QTest::addColumn<QStringList>("entriesAfter");
    QTest::addColumn<QStringList>("immusAfter");
    QTest::addColumn<QStringList>("notesAfter");
    const QString today = mDatabase::today();
    // Notes and records under no entry that the program did not record are left exactly as they are: an older
    // file, a journal put back from a copy.
    QTest::newRow("nothing recorded: left-overs stay as they are")
        << "" << "insert into immu (id,ownr,dimm) values (7,5,'2020-02-02')"
                 "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01'),(2,5,8,'2021-01-01')"
        << 0 << QStringList{} << QStringList{"7 5"} << QStringList{"1 5 7", "2 5 8"};
    QTest::newRow("recorded, and saved since under its key (an own entry)")
        << "5 7 1 7" << "insert into main (id,ownr,desc) values (7,5,'mine');insert into immu (id,ownr) values (7,5)"
                         "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01')"
        << 0 << QStringList{"7 5 mine   "} << QStringList{"7 5"} << QStringList{"1 5 7"};
    QTest::newRow("recorded, nothing of it left") << "5 7 1 7" << "|" << 0 << QStringList{} << QStringList{}
                                                  << QStringList{};
    QTest::newRow("a note alone, dated when it was added")
        << "5 7 1 0" << "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01'),(3,5,9,'2021-01-01')" << 1
        << QStringList{"7 5 Left 2021-01-01 1 0"} << QStringList{} << QStringList{"1 5 7", "3 5 9"};
    QTest::newRow("a note and a record, dated when it was given, in its category")
        << "5 7 1 7" << "insert into immu (id,ownr,dimm) values (7,5,'2020-02-02')"
                         "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01')"
        << 1 << QStringList{"7 5 Left 2020-02-02 1 2"} << QStringList{"7 5"} << QStringList{"1 5 7"};
    QTest::newRow("no day told: today") << "5 0 0 7" << "insert into immu (id,ownr) values (7,5)|" << 1
                                        << QStringList{"7 5 Left " + today + " 1 2"} << QStringList{"7 5"}
                                        << QStringList{};
    // The description changed between the note and the record: one entry holds both.
    QTest::newRow("note and record under two descriptions' keys: one entry")
        << "5 8 1 7" << "insert into immu (id,ownr,dimm) values (7,5,'2020-02-02')"
                         "|insert into kvJL (id,ownr,main,dadd) values (1,5,8,'2021-01-01')"
        << 1 << QStringList{"8 5 Left 2020-02-02 1 2"} << QStringList{"8 5"} << QStringList{"1 5 8"};
    // Another account's entry has the key: what was filed moves to a free key.
    QTest::newRow("the key another account's entry")
        << "5 7 1 7" << "insert into main (id,ownr,desc) values (7,6,'theirs'),(8,6,'theirs too');"
                         "insert into immu (id,ownr,dimm) values (7,5,'2020-02-02')"
                         "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01'),(2,6,7,'2021-01-01')"
        << 1 << QStringList{"7 6 theirs   ", "8 6 theirs too   ", "9 5 Left 2020-02-02 1 2"} << QStringList{"9 5"}
        << QStringList{"1 5 9", "2 6 7"};
    // Neighbouring keys, the first another account's entry's: each key's records under an entry of their own.
    QTest::newRow("notes under 7 and 8, another account's entry at 7")
        << "5 7 1 0;5 8 2 0" << "insert into main (id,ownr,desc) values (7,6,'theirs')"
                                 "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01'),(2,5,8,'2022-01-01')"
        << 2 << QStringList{"7 6 theirs   ", "8 5 Left 2022-01-01 1 0", "9 5 Left 2021-01-01 1 0"} << QStringList{}
        << QStringList{"1 5 9", "2 5 8"};
    QTest::newRow("records under 7 and 8, another account's entry at 7")
        << "5 0 0 7;5 0 0 8" << "insert into main (id,ownr,desc) values (7,6,'theirs');"
                                 "insert into immu (id,ownr,dimm) values (7,5,'2020-02-02'),(8,5,'2020-03-03')|"
        << 2 << QStringList{"7 6 theirs   ", "8 5 Left 2020-03-03 1 2", "9 5 Left 2020-02-02 1 2"}
        << QStringList{"8 5", "9 5"} << QStringList{};
    // A key another account's note or record holds is no free key either.
    QTest::newRow("the next key another account's record's")
        << "5 7 1 0" << "insert into main (id,ownr,desc) values (7,6,'theirs');insert into immu (id,ownr) values (8,6)"
                         "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01'),(2,6,9,'2021-01-01')"
        << 1 << QStringList{"7 6 theirs   ", "10 5 Left 2021-01-01 1 0"} << QStringList{"8 6"}
        << QStringList{"1 5 10", "2 6 9"};
    // Another account's are told at its own login, not this one's.
    QTest::newRow("another account's left alone")
        << "6 8 1 7" << "insert into immu (id,ownr) values (7,6)|insert into kvJL (id,ownr,main) values (1,6,8)" << 0
        << QStringList{} << QStringList{"7 6"} << QStringList{"1 6 8"};
}

void tst_firstSave::leftOversGetAnEntry()
{
    QFETCH(QString, pending);
    QFETCH(QString, fixture);
    QFETCH(int, made);
    if (!pending.isEmpty()) exec(journalFile(), pendingTable());
    for (const QString &p : pending.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList v = p.split(QLatin1Char(' '));
        dbfix::exec(journalFile(), "insert into pend (ownr,note,nkey,immu,main) values (?,?,?,?,0)",
                    {v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()});
    }
    const QStringList parts = fixture.split(QLatin1Char('|'));
    for (const QString &sql : parts[0].split(QLatin1Char(';'), Qt::SkipEmptyParts)) exec(journalFile(), sql);
    for (const QString &sql : parts[1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) exec(notesFile(), sql);
    mJournal::LeftOvers found;
    QString cause;
    QVERIFY(mJournal::recoverPending(session(), "Left", found, &cause));
    QCOMPARE(cause, QString());
    QCOMPARE(found.entries, made);
    QTEST(entries(), "entriesAfter");
    QTEST(immus(), "immusAfter");
    QTEST(notes(), "notesAfter");
    // Kept until told: a login that ended before the message tells it again, and makes nothing more.
    QVERIFY(mJournal::recoverPending(session(), "Left", found, &cause));
    QCOMPARE(found.entries, made);
    QTEST(entries(), "entriesAfter");
    mJournal::pendingTold(session());
    QVERIFY(mJournal::recoverPending(session(), "Left", found, &cause));
    QCOMPARE(found.entries, 0);
    QTEST(entries(), "entriesAfter");
}

void tst_firstSave::leftOversOfAnEncipheringAccount()
{
    exec(journalFile(), pendingTable());
    exec(journalFile(), "insert into pend (ownr,note,nkey,immu,main) values (5,7,1,0,0)");
    exec(notesFile(), "insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01')");
    mJournal::LeftOvers found;
    QVERIFY(mJournal::recoverPending(session(true), "Left", found));
    QCOMPARE(found.entries, 1);
    QCOMPARE(rows(journalFile(), "select hide from main where id=7"), QStringList{"1"});
    const QString stored = rows(journalFile(), "select desc from main where id=7").value(0);
    QVERIFY(stored != "Left");
    bool ok = false;
    QCOMPARE(mEncryption::convert(session(true).key, stored, false, &ok), QString("Left"));
    QVERIFY(ok);
}

void tst_firstSave::filedWithTheRecordOfTheEntry()
{
    // A note and a record filed for a new entry (under two descriptions' keys) are recorded with it; the first
    // save ends the record in its own transaction, as giving the entry up does.
    for (const bool saved : {true, false}) {
        if (!saved) {
            QVERIFY(QFile::remove(journalFile()) && QFile::remove(notesFile()));
            accountfiles::make(m_dir.path());
        }
        qint64 pending = 0;
        QCOMPARE(mNotes::add(session(), 1, 7, "a note", "2021-01-01", nullptr, &pending), mNotes::Result::Done);
        QVERIFY(pending != 0);
        const qint64 first = pending;
        QVERIFY(mImmunisations::insert(session(), 8, {3, "Flu", QDate(2020, 2, 2)}, nullptr, &pending));
        QCOMPARE(pending, first);
        QCOMPARE(rows(journalFile(), "select ownr, note, nkey, immu, main from pend"), QStringList{"5 7 1 8 0"});
        if (saved) {
            mDatabase db(journalFile());
            QVERIFY(db.connect());
            mJournal::AddFailure why = mJournal::AddFailure::None;
            QVERIFY(mJournal::addEntry(db, session(), 20, {"id", "ownr", "desc"}, {20, kOwner, "Flu shot"},
                                       {7, 8, pending}, why));
            QCOMPARE(notes(), QStringList{"1 5 20"});
            QCOMPARE(immus(), QStringList{"20 5"});
        } else {
            QVERIFY(mJournal::abandonEntry(session(), {7, 8, pending}));
            QCOMPARE(notes(), QStringList{});
            QCOMPARE(immus(), QStringList{});
        }
        QCOMPARE(rows(journalFile(), "select id from pend"), QStringList{});
        mJournal::LeftOvers found;
        QVERIFY(mJournal::recoverPending(session(), "Left", found));
        QCOMPARE(found.entries, 0);
    }
}

void tst_firstSave::freeKeyOverEveryRecord_data()
{
    QTest::addColumn<QString>("fixture"); // journal rows; notes rows after '|'
    QTest::addColumn<int>("key");
    QTest::newRow("nothing filed") << "|" << 7;
    QTest::newRow("another account's entry") << "insert into main (id,ownr) values (7,6)|" << 8;
    QTest::newRow("another account's immunisation record") << "insert into immu (id,ownr) values (7,6)|" << 8;
    QTest::newRow("another account's note") << "|insert into kvJL (id,ownr,main) values (1,6,7)" << 8;
    QTest::newRow("a run of all three")
        << "insert into main (id,ownr) values (7,5),(10,6);insert into immu (id,ownr) values (8,6)"
           "|insert into kvJL (id,ownr,main) values (1,6,9),(2,5,11)"
        << 12;
}

void tst_firstSave::freeKeyOverEveryRecord()
{
    QFETCH(QString, fixture);
    const QStringList parts = fixture.split(QLatin1Char('|'));
    for (const QString &sql : parts[0].split(QLatin1Char(';'), Qt::SkipEmptyParts)) exec(journalFile(), sql);
    for (const QString &sql : parts[1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) exec(notesFile(), sql);
    mDatabase db(journalFile());
    QVERIFY(db.connect());
    qint32 key = 0;
    QVERIFY(mJournal::freeKey(db, notesFile(), 7, key));
    QTEST(key, "key");
}

HALVORN_STORE_TEST_MAIN(tst_firstSave)
#include "tst_firstSave.moc"
