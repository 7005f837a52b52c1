// A new entry's first save with what was filed for it before (a note, an
// immunisation record under the key its description gave then): stored
// together or not at all; and what a new entry never saved left behind (the
// program ended first) getting an entry of its own at the next login.
#include "../support/AccountFiles.h"
#include "../support/RamTemp.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mJournal.h"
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

void tst_firstSave::leftOversGetAnEntry_data()
{
    QTest::addColumn<QString>("fixture"); // journal rows; notes rows after '|'
    QTest::addColumn<int>("made");
    QTest::addColumn<QStringList>("entriesAfter");
    QTest::addColumn<QStringList>("immusAfter");
    QTest::addColumn<QStringList>("notesAfter");
    const QString today = mDatabase::today();
    QTest::newRow("nothing left: every record has its entry")
        << "insert into main (id,ownr,desc) values (7,5,'mine');insert into immu (id,ownr,dimm) values (7,5,'2020-02-02')"
           "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01')"
        << 0 << QStringList{"7 5 mine   "} << QStringList{"7 5"} << QStringList{"1 5 7"};
    QTest::newRow("a note alone, dated when it was added")
        << "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01')" << 1
        << QStringList{"7 5 Left 2021-01-01 1 0"} << QStringList{} << QStringList{"1 5 7"};
    QTest::newRow("a note and a record, dated when it was given, in its category")
        << "insert into immu (id,ownr,dimm) values (7,5,'2020-02-02')"
           "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01')"
        << 1 << QStringList{"7 5 Left 2020-02-02 1 2"} << QStringList{"7 5"} << QStringList{"1 5 7"};
    QTest::newRow("no day told: today") << "insert into immu (id,ownr) values (7,5)|" << 1
                                        << QStringList{"7 5 Left " + today + " 1 2"} << QStringList{"7 5"}
                                        << QStringList{};
    // Another account's entry has the key: what was filed moves to a free key.
    QTest::newRow("the key another account's entry")
        << "insert into main (id,ownr,desc) values (7,6,'theirs'),(8,6,'theirs too');"
           "insert into immu (id,ownr,dimm) values (7,5,'2020-02-02')"
           "|insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01'),(2,6,7,'2021-01-01')"
        << 1 << QStringList{"7 6 theirs   ", "8 6 theirs too   ", "9 5 Left 2020-02-02 1 2"} << QStringList{"9 5"}
        << QStringList{"1 5 9", "2 6 7"};
    // Another account's are told at its own login, not this one's.
    QTest::newRow("another account's left alone")
        << "insert into immu (id,ownr) values (7,6)|insert into kvJL (id,ownr,main) values (1,6,8)" << 0
        << QStringList{} << QStringList{"7 6"} << QStringList{"1 6 8"};
    QTest::newRow("two keys, two entries")
        << "insert into immu (id,ownr,dimm) values (7,5,'2020-02-02')"
           "|insert into kvJL (id,ownr,main,dadd) values (1,5,8,'2021-01-01'),(2,5,8,'2022-01-01')"
        << 2 << QStringList{"7 5 Left 2020-02-02 1 2", "8 5 Left 2021-01-01 1 0"} << QStringList{"7 5"}
        << QStringList{"1 5 8", "2 5 8"};
}

void tst_firstSave::leftOversGetAnEntry()
{
    QFETCH(QString, fixture);
    QFETCH(int, made);
    const QStringList parts = fixture.split(QLatin1Char('|'));
    for (const QString &sql : parts[0].split(QLatin1Char(';'), Qt::SkipEmptyParts)) exec(journalFile(), sql);
    for (const QString &sql : parts[1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) exec(notesFile(), sql);
    mJournal::LeftOvers found;
    QString cause;
    QVERIFY(mJournal::recoverLeftOvers(session(), "Left", found, &cause));
    QCOMPARE(cause, QString());
    QCOMPARE(found.entries, made);
    QTEST(entries(), "entriesAfter");
    QTEST(immus(), "immusAfter");
    QTEST(notes(), "notesAfter");
    // Found once: the next login finds nothing.
    QVERIFY(mJournal::recoverLeftOvers(session(), "Left", found, &cause));
    QCOMPARE(found.entries, 0);
}

void tst_firstSave::leftOversOfAnEncipheringAccount()
{
    exec(notesFile(), "insert into kvJL (id,ownr,main,dadd) values (1,5,7,'2021-01-01')");
    mJournal::LeftOvers found;
    QVERIFY(mJournal::recoverLeftOvers(session(true), "Left", found));
    QCOMPARE(found.entries, 1);
    QCOMPARE(rows(journalFile(), "select hide from main where id=7"), QStringList{"1"});
    const QString stored = rows(journalFile(), "select desc from main where id=7").value(0);
    QVERIFY(stored != "Left");
    bool ok = false;
    QCOMPARE(mEncryption::convert(session(true).key, stored, false, &ok), QString("Left"));
    QVERIFY(ok);
}

HALVORN_STORE_TEST_MAIN(tst_firstSave)
#include "tst_firstSave.moc"
