// The database wrapper's reads and writes against the QSQLITE driver's own
// reading and writing of the same rows, the change watch, and deciphering from bytes.
#include "../support/DbFixture.h"
#include "../support/RamTemp.h"
#include "store/mDatabase.h"
#include "store/mDatabaseWatch.h"
#include "store/mEncryption.h"

#include <QCryptographicHash>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Cells of every storage class and of the awkward kinds other writers leave.
const char *const kAwkward[] = {
    "null",
    "0",
    "1",
    "-7",
    "9223372036854775807",
    "-9223372036854775808",
    "4294967297", // past 32 bits
    "1.0",
    "1.5",
    "-0.0",
    "1e300",
    "2.5e-7",
    "'007'",
    "' 12 '",
    "'1.0'",
    "'true'",
    "'TRUE'",
    "'yes'",
    "''",
    "'  '",
    "'-3abc'",
    "'2024-03-01'",
    "'Zo' || char(235) || ' ' || char(10003) || ' ' || char(119070)",
    "'a' || char(31) || 'b'",
    "'nul' || char(0) || 'inside'",
    "cast(x'ff41c3' as text)",           // no valid UTF-8
    "cast(x'41efbfbe42efbfbf' as text)", // U+FFFE, U+FFFF: the engine gives U+FFFD
    "cast(x'eda080f4908080' as text)",   // a surrogate, a code point past U+10FFFF
    "x'efbfbe'",
    "x''",
    "x'3132'",
    "x'ff00fe'",
    "cast('7' as blob)",
    "'U2VjcmV0'", // Base64
};
} // namespace

class TestFastRead : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString file(const QString &name) const { return m_dir.filePath(name); }

    // A table t(v) of the awkward cells, in rowid order, with an untyped column
    // and the numeric-affinity column that the program's tables have.
    QString awkwardFile()
    {
        const QString path = file(QStringLiteral("awkward.db"));
        if (QFileInfo::exists(path)) return path;
        mDatabase db(path);
        if (!db.create()) return {};
        db.exec(QStringLiteral("create table t (v, s string, i integer)"));
        for (const char *cell : kAwkward) {
            db.exec(QStringLiteral("insert into t (v, s, i) values (%1, %1, %1)").arg(QLatin1String(cell)));
            if (db.error()) qWarning() << cell << db.errorText();
        }
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Every cell reads as the driver reads it, and its conversions agree.
    void cellsReadAsTheDriverReadsThem()
    {
        mDatabase db(awkwardFile());
        QVERIFY(db.connect());
        const QString sql = QStringLiteral("select v, s, i, typeof(v) from t order by rowid");
        bool ran = false;
        QList<QVariantList> expected = dbfix::driverRows(awkwardFile(), sql, {}, &ran);
        QVERIFY(ran);
        QCOMPARE(expected.size(), qsizetype(std::size(kAwkward)));
        // The whole rows read as the driver reads them, cell by cell, of the same kind.
        const QList<QVariantList> all = db.rows(sql);
        QCOMPARE(all.size(), expected.size());
        for (qsizetype i = 0; i < all.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                QVERIFY2(all[i][c].metaType() == expected[i][c].metaType(), kAwkward[i]);
                QVERIFY2(all[i][c].isNull() == expected[i][c].isNull(), kAwkward[i]);
                QVERIFY2(all[i][c] == expected[i][c], kAwkward[i]);
            }
        int row = 0;
        const bool ok = db.read(sql, {}, [&](const mDatabase::Row &r) {
            [&] {
                QCOMPARE(r.count(), 4);
                for (int c = 0; c < 3; ++c) {
                    const QVariant want = expected[row][c];
                    const QByteArray where = QByteArray(kAwkward[row]) + " column " + QByteArray::number(c) + " ("
                                             + expected[row][3].toByteArray() + ")";
                    // The UTF-8 of the text, whether handed over or converted
                    // (first: any other reading of the cell makes the engine convert it).
                    QByteArray scratch;
                    QVERIFY2(r.utf8(c, scratch).toByteArray() == mDatabase::toText(want).toUtf8(), where.constData());
                    const QVariant got = r.value(c);
                    QVERIFY2(got.metaType() == want.metaType(), where.constData());
                    QVERIFY2(got.isNull() == want.isNull(), where.constData());
                    QVERIFY2(got == want, where.constData());
                    QVERIFY2(r.toText(c) == mDatabase::toText(want), where.constData());
                    QVERIFY2(r.toText(c).isNull() == mDatabase::toText(want).isNull(), where.constData());
                    QVERIFY2(r.toInt(c) == mDatabase::toInt(want), where.constData());
                    QVERIFY2(r.toBool(c) == mDatabase::toBool(want), where.constData());
                    // The bytes of ASCII text, and nothing for any other cell.
                    const QByteArrayView ascii = r.ascii(c);
                    const QString text = want.typeId() == QMetaType::QString ? want.toString() : QString();
                    bool isAscii = want.typeId() == QMetaType::QString && !want.isNull();
                    for (const QChar ch : text) isAscii = isAscii && ch.unicode() <= 0x7F;
                    QVERIFY2(ascii.isNull() == !isAscii, where.constData());
                    if (isAscii) QVERIFY2(QByteArray(ascii.data(), ascii.size()) == text.toLatin1(), where.constData());
                }
            }();
            ++row;
            return !QTest::currentTestFailed();
        });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(ok);
        QVERIFY(!db.error());
        QCOMPARE(row, expected.size());
    }

    // Values are bound as exec() binds them: the same rows match.
    void valuesBindAsExecBindsThem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int") << QVariant(1);
        QTest::newRow("long long") << QVariant(qlonglong(4294967297));
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("double") << QVariant(1.5);
        QTest::newRow("typed text") << mDatabase::text(QStringLiteral("007"));
        QTest::newRow("text") << QVariant(QStringLiteral("true"));
        QTest::newRow("non-ASCII text") << QVariant(QStringLiteral("Zoë ✓ 𝄞"));
        QTest::newRow("bytes") << QVariant(QByteArray("12"));
        QTest::newRow("null") << QVariant(QMetaType::fromType<QString>());
    }
    void valuesBindAsExecBindsThem()
    {
        QFETCH(QVariant, value);
        mDatabase db(awkwardFile());
        QVERIFY(db.connect());
        for (const QString &column : {QStringLiteral("v"), QStringLiteral("s"), QStringLiteral("i")}) {
            const QString sql =
                QStringLiteral("select rowid from t where %1=? or (%1 is null and ? is null) order by rowid")
                    .arg(column);
            QList<qint64> want, got, rows;
            bool ran = false;
            for (const QVariantList &r : dbfix::driverRows(awkwardFile(), sql, {value, value}, &ran))
                want << r.value(0).toLongLong();
            QVERIFY(ran);
            for (const QVariantList &r : db.rows(sql, {value, value})) rows << r.value(0).toLongLong();
            QVERIFY(db.read(sql, {value, value}, [&](const mDatabase::Row &r) {
                got << r.value(0).toLongLong();
                return true;
            }));
            QCOMPARE(got, want);
            QCOMPARE(rows, want);
        }
    }

    // A statement run for many rows stores each value as exec() stores it.
    void statementWritesAsExecWrites_data()
    {
        valuesBindAsExecBindsThem_data();
        QTest::newRow("lone surrogate") << QVariant(QString(QChar(0xD800)) + QStringLiteral("x"));
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("text with a NUL") << QVariant(QString::fromUtf16(u"a\0b", 3));
    }
    void statementWritesAsExecWrites()
    {
        QFETCH(QVariant, value);
        mDatabase db(file(QStringLiteral("write.db")));
        QVERIFY(QFileInfo::exists(db.path()) ? db.connect() : db.create());
        db.exec(QStringLiteral("create table if not exists w (k, v, s string, i integer)"));
        db.exec(QStringLiteral("delete from w"));
        db.exec(QStringLiteral("insert into w values ('exec', ?, ?, ?)"), {value, value, value});
        QVERIFY(!db.error());
        bool ran = false;
        dbfix::driverRows(db.path(), QStringLiteral("insert into w values ('driver', ?, ?, ?)"), {value, value, value},
                          &ran);
        QVERIFY(ran);
        mDatabase::passedCheck(db.path()); // the driver's row is the test's own, not another program's
        {
            mDatabase::Statement st = db.statement(QStringLiteral("insert into w values (?, ?, ?, ?)"));
            QVERIFY(st.isValid());
            for (int run = 0; run < 2; ++run) // reset after each run, ready for the next
                QVERIFY(st.run({QStringLiteral("fast"), value, value, value}));
        }
        const QString sql =
            QStringLiteral("select typeof(v), quote(v), typeof(s), quote(s), typeof(i), quote(i) from w "
                           "where k=? order by rowid");
        const QList<QVariantList> want = db.rows(sql, {QStringLiteral("driver")});
        const QList<QVariantList> got = db.rows(sql, {QStringLiteral("fast")});
        QCOMPARE(want.size(), 1);
        QCOMPARE(db.rows(sql, {QStringLiteral("exec")}), want);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0], want.value(0));
        QCOMPARE(got[1], want.value(0));
    }

    void statementFailsAndServesOn()
    {
        mDatabase db(file(QStringLiteral("write.db")));
        QVERIFY(QFileInfo::exists(db.path()) ? db.connect() : db.create());
        db.exec(QStringLiteral("create table if not exists u (id integer primary key not null)"));
        db.exec(QStringLiteral("delete from u"));
        QVERIFY(!db.statement(QStringLiteral("insert into nowhere values (?)")).isValid());
        QVERIFY(db.error());
        mDatabase::Statement st = db.statement(QStringLiteral("insert into u values (?)"));
        QVERIFY(st.isValid());
        QVERIFY(st.run({1}));
        QVERIFY(!st.run({1})); // the key is taken
        QVERIFY(db.error());
        QVERIFY(!db.errorText().isEmpty());
        QVERIFY(st.run({2}));
        QVERIFY(!db.error());
        QCOMPARE(db.rows(QStringLiteral("select count(*) from u")).value(0).value(0).toInt(), 2);
    }

    void readStopsAndFails()
    {
        mDatabase db(awkwardFile());
        auto count = [](int *n) {
            return [n](const mDatabase::Row &) {
                ++*n;
                return *n < 3;
            };
        };
        int n = 0;
        QVERIFY(!db.read(QStringLiteral("select v from t"), {}, count(&n)));
        QVERIFY(db.error());
        QVERIFY(db.connect());
        QVERIFY(db.read(QStringLiteral("select v from t"), {}, count(&n)));
        QCOMPARE(n, 3); // the answer false stops the rows without an error
        QVERIFY(!db.error());
        n = 0;
        QVERIFY(!db.read(QStringLiteral("select nothing from nowhere"), {}, count(&n)));
        QVERIFY(db.error());
        QVERIFY(!db.errorText().isEmpty());
        QCOMPARE(n, 0);
        // The connection serves on: no statement was left open.
        QVERIFY(db.read(QStringLiteral("select count(*) from t"), {}, count(&n)));
        db.exec(QStringLiteral("insert into t (v) values (1)"));
        QVERIFY(!db.error());
    }

    // A query's rows one at a time: each row as the driver reads it, a change's count and key, a failure part-way
    // told as one; a query still alive when its connection closes ends with it and holds the file no longer.
    void queryReadsRowsAndEndsWithItsConnection()
    {
        const QString path = file(QStringLiteral("query.db"));
        QFile::remove(path);
        mDatabase db(path);
        QVERIFY(db.create());
        db.exec(QStringLiteral("create table q (id integer primary key, v)"));
        mDatabase::Query added = db.exec(QStringLiteral("insert into q (v) values (?), (?)"), {QStringLiteral("a"), 2});
        QVERIFY(!db.error());
        QCOMPARE(added.numRowsAffected(), 2);
        QCOMPARE(added.lastInsertId().toLongLong(), 2);
        mDatabase::Query changed = db.exec(QStringLiteral("update q set v=v where id=?"), {9});
        QCOMPARE(changed.numRowsAffected(), 0);

        const QString sql = QStringLiteral("select id, v from q order by id");
        const QList<QVariantList> want = dbfix::driverRows(path, sql);
        QCOMPARE(want.size(), 2);
        mDatabase::Query q = db.exec(sql);
        QList<QVariantList> got;
        while (q.next()) {
            QCOMPARE(q.record().count(), 2);
            QCOMPARE(q.record().fieldName(1), QStringLiteral("v"));
            QCOMPARE(q.record().value(QStringLiteral("id")), q.value(0));
            got.append({q.value(0), q.value(1)});
        }
        QVERIFY(!db.error());
        QCOMPARE(got, want);
        for (qsizetype i = 0; i < got.size(); ++i) QCOMPARE(got[i][1].metaType(), want[i][1].metaType());
        QVERIFY(!q.next()); // no row after the last

        // A failure part-way is no end of the rows.
        db.exec(QStringLiteral("insert into q (v) values (-9223372036854775807 - 1)"));
        mDatabase::Query overflow = db.exec(QStringLiteral("select abs(v) from q where id=3 or id=1 order by id"));
        QVERIFY(!db.error());
        QVERIFY(overflow.next()); // abs('a') is 0
        QVERIFY(!overflow.next()); // the abs of the least integer is none
        QVERIFY(db.error());
        QVERIFY(db.errorText().contains(QLatin1String("integer overflow")));

        // Still on its first row when the connection closes.
        mDatabase::Query open = db.exec(sql);
        QVERIFY(open.next());
        db.close();
        QVERIFY(!open.next());
        QVERIFY(!open.value(0).isValid());
        mDatabase other(path);
        QVERIFY(other.connect());
        other.exec(QStringLiteral("begin exclusive")); // no read of the closed connection holds the file
        QVERIFY2(!other.error(), qPrintable(other.errorText()));
        other.exec(QStringLiteral("rollback"));
    }

    // An attached file is there for its scope: detached as it ends, the work's failure kept, not the detach's.
    void attachedForItsScope()
    {
        const QString mainFile = file(QStringLiteral("scope-main.db")), extra = file(QStringLiteral("scope-extra.db"));
        for (const QString &f : {mainFile, extra}) {
            QFile::remove(f);
            mDatabase made(f);
            QVERIFY(made.create());
            made.exec(QStringLiteral("create table x (v)"));
        }
        mDatabase db(mainFile);
        QVERIFY(db.connect());
        {
            const mDatabase::Attached attached(db, extra, QStringLiteral("more"));
            QVERIFY(attached.ok());
            db.exec(QStringLiteral("insert into more.x values (1)"));
            QVERIFY(!db.error());
            mDatabase::Query pending = db.exec(QStringLiteral("select v from more.x")); // ends before the detach
            QVERIFY(pending.next());
            db.exec(QStringLiteral("select v from nowhere"));
            QVERIFY(db.error());
        }
        QVERIFY(db.error()); // the failure before the detach is what is told
        QVERIFY2(db.errorText().contains(QLatin1String("nowhere")), qPrintable(db.errorText()));
        QVERIFY(!db.hasTable(QStringLiteral("x"), QStringLiteral("more"))); // detached
        {
            const mDatabase::Attached again(db, extra, QStringLiteral("more"));
            QVERIFY(again.ok());
            QCOMPARE(db.rows(QStringLiteral("select count(*) from more.x")).value(0).value(0).toInt(), 1);
        }
        const mDatabase::Attached missing(db, file(QStringLiteral("none.db")), QStringLiteral("more"));
        QVERIFY(!missing.ok());
        QVERIFY(db.error());
    }

    // The watch sees every commit of another connection, a replaced file, and nothing else.
    void watchSeesChanges()
    {
        const QString path = file(QStringLiteral("watched.db"));
        {
            mDatabase db(path);
            QVERIFY(db.create());
            db.exec(QStringLiteral("create table t (v)"));
        }
        mDatabaseWatch watch(path);
        QVERIFY(watch.changed()); // no mark yet
        watch.mark();
        QVERIFY(!watch.changed());
        QVERIFY(!watch.changed());

        mDatabase writer(path);
        QVERIFY(writer.connect());
        writer.exec(QStringLiteral("select count(*) from t"));
        QVERIFY(!watch.changed()); // reading changes nothing
        writer.exec(QStringLiteral("insert into t values (1)"));
        QVERIFY(watch.changed());
        watch.mark();
        QVERIFY(!watch.changed());
        // A change of the same size within the same clock tick: the engine's counter tells.
        writer.exec(QStringLiteral("update t set v=2"));
        QVERIFY(watch.changed());
        watch.mark();
        // An open transaction is no change until it commits.
        QVERIFY(writer.transaction());
        writer.exec(QStringLiteral("update t set v=3"));
        QVERIFY(!watch.changed());
        QVERIFY(writer.commit());
        QVERIFY(watch.changed());
        watch.mark();
        writer.close();

        // Another file put in its place.
        const QString other = file(QStringLiteral("other.db"));
        {
            mDatabase db(other);
            QVERIFY(db.create());
            db.exec(QStringLiteral("create table t (v)"));
        }
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
        QVERIFY(watch.changed());
        watch.mark();
        QVERIFY(!watch.changed());
        // A missing file can't be told unchanged.
        QVERIFY(QFile::remove(path));
        QVERIFY(watch.changed());
    }

    // Deciphering from bytes gives the bytes of the text that deciphering a QString gives.
    void decipherFromBytes_data()
    {
        QTest::addColumn<QString>("stored");
        const QByteArray key = QCryptographicHash::hash("key", QCryptographicHash::Md5);
        mCipher cipher(key);
        auto enciphered = [&](const QString &text) {
            QString out;
            cipher.encrypt(text, out);
            return out;
        };
        QTest::newRow("ASCII") << enciphered(QStringLiteral("Headache after lunch"));
        QTest::newRow("non-ASCII") << enciphered(QStringLiteral("Zoë ✓ 𝄞"));
        QTest::newRow("long") << enciphered(QStringLiteral("A long entry, ").repeated(60));
        QTest::newRow("empty") << QString();
        QTest::newRow("no Base64") << QStringLiteral("not cipher text!");
        QTest::newRow("non-ASCII stored") << QStringLiteral("U2Vj\u00e9cmV0");
        QTest::newRow("another key's text") << QStringLiteral("U2VjcmV0IHRleHQ=");
        QTest::newRow("broken padding") << QStringLiteral("U2VjcmV0I=HRleHQ");
    }
    void decipherFromBytes()
    {
        QFETCH(QString, stored);
        mCipher cipher(QCryptographicHash::hash("key", QCryptographicHash::Md5));
        QString text;
        QByteArray bytes;
        // A short text first: the cipher's kept key stream then has to grow.
        QString shortText;
        QVERIFY(cipher.encrypt(QStringLiteral("short"), shortText));
        QVERIFY(cipher.decrypt(QByteArrayView(shortText.toLatin1()), bytes));
        QCOMPARE(bytes, QByteArray("short"));
        const bool fromText = cipher.decrypt(stored, text);
        const bool fromBytes = cipher.decrypt(QByteArrayView(stored.toUtf8()), bytes);
        QCOMPARE(fromBytes, fromText);
        if (fromText) QCOMPARE(QString::fromUtf8(bytes), text);
    }
};

HALVORN_STORE_TEST_MAIN(TestFastRead)
#include "tst_fastread.moc"
