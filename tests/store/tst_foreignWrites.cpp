// Writes of another program to a data file, met by the store's own functions
// on a file system whose clock ticks once a second (the stamp alone can't tell a
// write in the tick of the store's own commit from none):
// - a page damaged, and a sound change of another program, in the tick
//   of the store's own commit: the next decision is refused (damaged; changed,
//   told once, and the file taken);
// - a write of another program after a transaction's commit: the next
//   transaction's first write to the file is checked again, also by a statement
//   prepared once and run again;
// - a write of another program while a transaction runs: its commit does not
//   take that write for its own;
// - a temporary table over a file found damaged: no write to a data file.
#include "../support/DbFixture.h"
#include "../support/RamTemp.h"
#include "store/mDataFolder.h"
#include "store/mDatabase.h"
#include "store/mFilesLeft.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {
// A write by another program, through an engine connection of its own (the store knows nothing of it).
void writeAsAnother(const QString &file, const QString &sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("another"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("another"));
}

// Waits for the start of a second: what follows, up to the next one, falls in one tick of the clock.
void startOfATick()
{
    while (QDateTime::currentMSecsSinceEpoch() % 1000 > 100) QThread::msleep(2);
}

const qint64 kSecond = 1000000000;

// What a sound file another program changed is told as (a file other than the journal).
QString changed(const QString &file)
{
    return QStringLiteral("The file %1 was changed by another program while Halvorn was running.")
        .arg(QFileInfo(file).fileName());
}
} // namespace

class tst_foreignWrites : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

    // The store's own commit: a row added.
    bool ownCommit(mDatabase &db, int id)
    {
        db.exec(QStringLiteral("insert into t (id, v) values (?, ?)"), {id, QStringLiteral("own row")});
        return !db.error();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        mDatabase::forgetLeft();
        mDataFolder::clearDamaged(m_file);
        static int files = 0;
        m_file = m_dir.filePath(QStringLiteral("data%1.dat").arg(++files));
        mDatabase db(m_file);
        QVERIFY(db.create());
        db.exec(QStringLiteral("create table t (id integer primary key, v)"));
        db.exec(QStringLiteral("create table big (id integer primary key, v)"));
        db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                               "insert into big select i, printf('%0300d', i) from n"));
        QVERIFY(!db.error());
        for (int id = 1; id <= 3; ++id) QVERIFY(ownCommit(db, id));
    }
    void cleanup() { mFilesLeft::setClockForTests(0); }

    // Within one tick of the clock of the store's own commit: a page overwritten as a failing disk leaves it (size,
    // counter and inode as they were), or a sound change of another program.
    void writeInTheTickOfTheOwnCommit_data()
    {
        QTest::addColumn<bool>("damage");
        QTest::newRow("a page damaged") << true;
        QTest::newRow("a sound change") << false;
    }
    void writeInTheTickOfTheOwnCommit()
    {
        QFETCH(bool, damage);
        mFilesLeft::setClockForTests(kSecond);
        mDatabase db(m_file);
        QVERIFY(db.connect());
        mFilesLeft::FileState saved, now;
        startOfATick();
        QVERIFY(ownCommit(db, 10));
        QVERIFY(mFilesLeft::fileState(m_file, saved));
        if (damage) dbfix::damageMiddlePage(m_file);
        else writeAsAnother(m_file, QStringLiteral("update t set v='theirs' where id=1"));
        QVERIFY(mFilesLeft::fileState(m_file, now));
        QCOMPARE(now.ctime, saved.ctime); // the same tick: the stamp tells nothing
        // On the same connection, whose engine held the file's pages in memory.
        const bool decided = db.checkBeforeDecide(QStringLiteral("main"), QStringLiteral("t"));
        if (damage) {
            // Checked whole, though the decision reads table t alone: the damage is found and marked (t itself is
            // sound, and a decision on it may go on); the whole file is refused.
            QVERIFY(mDataFolder::isMarkedDamaged(m_file));
            QVERIFY(!db.checkBeforeDecide(QStringLiteral("main")));
            QVERIFY(db.damaged());
            QCOMPARE(db.cause(), QStringLiteral("The file %1 is damaged.").arg(QFileInfo(m_file).fileName()));
            return;
        }
        QVERIFY(!decided);
        QCOMPARE(db.cause(), changed(m_file));
        QVERIFY(mDatabase::takenAfresh(m_file));
        QVERIFY(!mDatabase::takenAfresh(m_file)); // told once
        // Taken: the next decision rests on what the file holds.
        QVERIFY(db.checkBeforeDecide(QStringLiteral("main"), QStringLiteral("t")));
        QCOMPARE(db.rows(QStringLiteral("select v from t where id=1")).value(0).value(0).toString(), QStringLiteral("theirs"));
    }

    // After a commit, another program writes: the next transaction's first write to the file passes the test again,
    // whether its statement is new or was prepared once before.
    void nextTransactionIsCheckedAgain_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::newRow("a new statement") << false;
        QTest::newRow("a statement prepared before") << true;
    }
    void nextTransactionIsCheckedAgain()
    {
        QFETCH(bool, prepared);
        mDatabase db(m_file);
        QVERIFY(db.connect());
        mDatabase::Statement st = db.statement(QStringLiteral("insert into t (id, v) values (?, 'own row')"));
        QVERIFY(st.isValid());
        QVERIFY(db.transaction());
        QVERIFY(prepared ? st.run({20}) : ownCommit(db, 20));
        QVERIFY(prepared ? st.run({21}) : ownCommit(db, 21)); // the transaction's own writes: no test again
        QVERIFY(db.commit());
        writeAsAnother(m_file, QStringLiteral("delete from t where id=1"));
        QVERIFY(db.transaction());
        QVERIFY(!(prepared ? st.run({22}) : ownCommit(db, 22)));
        QCOMPARE(db.cause(), changed(m_file));
        QVERIFY(db.rollback());
        // Taken: written again from now on.
        QVERIFY(prepared ? st.run({23}) : ownCommit(db, 23));
        QCOMPARE(db.rows(QStringLiteral("select count(*) from t where id in (1, 22, 23)")).value(0).value(0).toInt(), 1);
    }

    // Another program's bytes written into the file while the store's transaction runs: the commit leaves the file
    // to be checked, and the next decision finds the damage.
    void commitTakesNoWriteOfAnother()
    {
        mDatabase db(m_file);
        QVERIFY(db.connect());
        QVERIFY(db.transaction());
        QVERIFY(ownCommit(db, 30));
        dbfix::damageMiddlePage(m_file);
        QVERIFY(db.commit());
        db.close();
        mDatabase next(m_file);
        QVERIFY(next.connect());
        QVERIFY(!next.checkBeforeDecide(QStringLiteral("main")));
        QVERIFY(next.damaged());
        QVERIFY(mDataFolder::isMarkedDamaged(m_file));
    }

    // A file found damaged takes no write; a temporary table is none.
    void temporaryTableOverADamagedFile()
    {
        dbfix::damageMiddlePage(m_file);
        mDatabase db(m_file);
        QVERIFY(db.connect());
        QVERIFY(!db.checkBeforeDecide(QStringLiteral("main")));
        QVERIFY(mDataFolder::isMarkedDamaged(m_file));
        const QByteArray before = [this] {
            QFile f(m_file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        db.exec(QStringLiteral("create temp table kept (id integer)"));
        QVERIFY2(!db.error(), qPrintable(db.errorText()));
        db.exec(QStringLiteral("insert into temp.kept values (1)"));
        QVERIFY2(!db.error(), qPrintable(db.errorText()));
        QCOMPARE(db.rows(QStringLiteral("select count(*) from temp.kept")).value(0).value(0).toInt(), 1);
        // The data file itself still takes none.
        db.exec(QStringLiteral("insert into t (id, v) values (40, 'own row')"));
        QVERIFY(db.damaged());
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == before);
    }
};

HALVORN_STORE_TEST_MAIN(tst_foreignWrites)
#include "tst_foreignWrites.moc"
