// The journal list's reload: the rows it reads straight from the engine are
// the rows the driver's reading gives, for every awkward row another writer
// may leave; an activation reloads only when the journal changed, and then
// shows what a full reload shows.
#include "DbFixture.h"
#include "JournalFixture.h"

#include "controls/rbc_listModel.h"
#include "store/mEncryption.h"
#include "store/mRecordKey.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <algorithm>

using namespace jfix;

namespace {
// The rows the list showed before its fast path: every cell read through a
// value of the QSQLITE driver and the conversions of mDatabase, each row made from a list
// of texts.
void driverRows(rbc_listModel &out, const QString &sql)
{
    mDatabase db(App()->path2Main());
    QVERIFY(db.connect());
    QHash<qint32, QString> names;
    for (const QVariantList &r :
         db.rows(QStringLiteral("select id,name from clas where ownr=0 or ownr=?"), {App()->userID()}))
        names.insert(mDatabase::toInt(r.value(0)), mDatabase::toText(r.value(1)));
    mCipher cipher(App()->userPwd());
    bool ran = false;
    const QList<QVariantList> rows = dbfix::driverRows(App()->path2Main(), sql, {App()->userID()}, &ran);
    QVERIFY(ran);
    for (const QVariantList &r : rows) {
        const auto value = [&r](int c) { return r.value(c); };
        const qint32 id = mDatabase::toInt(value(0));
        const bool event = mDatabase::toBool(value(2));
        QString desc = mDatabase::toText(value(3));
        bool failed = false;
        if (mDatabase::toBool(value(8))) {
            QString plain;
            failed = !cipher.decrypt(desc, plain);
            desc = failed ? QStringLiteral("Fail") : plain;
        }
        out.insertRow(out.rowCount(),
                      {mRecordKey::key2str(id), mDatabase::toBool(value(1)) ? "*" : "", event ? "*" : "", desc,
                       mDatabase::toText(value(4)), rbc_listMain::stopCell(event, mDatabase::toText(value(5))),
                       names.value(mDatabase::toInt(value(7)), QStringLiteral("----")),
                       mDatabase::toBool(value(6)) ? "*" : ""},
                      failed ? QVariant(true) : QVariant());
    }
}

// The list's rows and tags are the driver's.
void compareWithDriver(rbc_listMain *list)
{
    rbc_listModel want;
    want.setColumns(rbc_listMain::ColCount);
    driverRows(want, list->query());
    QCOMPARE(list->rowCount(), want.rowCount());
    for (int r = 0; r < want.rowCount(); ++r) {
        QCOMPARE(list->rows()->cells(r), want.cells(r));
        QCOMPARE(list->rowUndeciphered(r), want.tag(r).toBool());
    }
}

QStringList allCells(rbc_listMain *list)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r) out << list->rows()->cells(r).join(QLatin1Char('|'));
    return out;
}
} // namespace

class TestListReload : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { end(); }

    // Rows of every storage class, enciphered and failing ones among them,
    // read at once or in parts of the keys' span, each on a thread of its own.
    void fastPathGivesTheDriversRows_data()
    {
        QTest::addColumn<int>("parts");
        // The rows shown before the rest follow (the first part holds 19 rows,
        // the last 2).
        QTest::addColumn<int>("screen");
        QTest::newRow("one reading") << 1 << 200;
        QTest::newRow("in 2 parts") << 2 << 200;
        QTest::newRow("in 5 parts") << 5 << 200;
        QTest::newRow("in 16 parts") << 16 << 200;
        QTest::newRow("in 5 parts, the first screen ends in a later part") << 5 << 20;
        QTest::newRow("in 5 parts, the first screen within the first") << 5 << 4;
    }
    void fastPathGivesTheDriversRows()
    {
        QFETCH(int, parts);
        QFETCH(int, screen);
        rbc_listMain::setReadParts(parts);
        rbc_listData::setFirstRows(screen);
        const auto restore = qScopeGuard([] {
            rbc_listMain::setReadParts(0);
            rbc_listData::setFirstRows(200);
        });
        wind_main *w = start();
        QVERIFY(w);
        const QString main = App()->path2Main();
        mCipher cipher(App()->userPwd());
        QString secret, secretUnicode, otherKeys;
        QVERIFY(cipher.encrypt(QStringLiteral("Headache after lunch"), secret));
        QVERIFY(cipher.encrypt(QStringLiteral("Zoë ✓ 𝄞 \x1f split"), secretUnicode));
        mCipher other(QByteArray(16, 'x'));
        QVERIFY(other.encrypt(QStringLiteral("Written under another key, long enough"), otherKeys));
        exec(main, "insert into clas (id,name,ownr) values (100,'Zoë' || char(31) || 'x',17),(101,'007',17),"
                   "(102,'Theirs',23)");
        // Each row: desc, evnt, sdat, edat, dunk, clas, priv, hide.
        const QList<QVariantList> rows{
            {"plain", 0, "2024-03-01", QVariant(), 0, 3, 0, 0},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {42, "true", 20240101, "9999-01-01", "1", "100", 1.0, 0},
            {1.5, 2.5, "2024-13-45", "10000-01-01", 1, 1.9, "TRUE", 0},
            {mDatabase::text("007"), 1, "٢٠٢٤-٠٣-٠١", "", 0, 101, " 1 ", 0},
            {QStringLiteral("Zoë ✓ 𝄞"), 1, "2024-03-01", " 9999", 0, 102, 0, 0},
            {QStringLiteral("a\x1f"
                            "b"),
             1, "2024-03-01", 99990101, 0, 555, 0, 0},
            {QStringLiteral("nul%1inside").arg(QChar(0)), 1, "2024-03-01", "2025-01-01", 0, 0, 0, "no"},
            {QByteArray("\xff\x00\xfe", 3), 0, QByteArray("2024"), QByteArray("\xff"), 0, 0, 0, 0},
            {QByteArray("bytes"), 1, "2024-03-01", QByteArray("2024-05-01"), 0, 0, 0, 0},
            {secret, 0, "2024-03-02", QVariant(), 0, 0, 0, 1},
            {secretUnicode, 1, "2024-03-02", "9998-12-31", 1, 100, 1, "1"},
            {otherKeys, 0, "2024-03-02", QVariant(), 0, 0, 0, 1.0},
            {QByteArray(secret.toLatin1()), 0, "2024-03-02", QVariant(), 0, 0, 0, 1},
            {"not cipher text!", 0, "2024-03-03", QVariant(), 0, 0, 0, 1},
            {QStringLiteral("U2Vj\u00e9cmV0"), 0, "2024-03-03", QVariant(), 0, 0, 0, 1},
            {QVariant(), 0, "2024-03-03", QVariant(), 0, 0, 0, 1},
            {12345, 0, "2024-03-03", QVariant(), 0, 0, 0, 1},
            {"", 0, "2024-03-03", QVariant(), 0, 0, 0, 1},
        };
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVariantList values{qint32(i + 1) * (i % 2 ? -1 : 1), kUser};
            values << rows[i];
            exec(main,
                 "insert into main (id,ownr,desc,evnt,sdat,edat,dunk,clas,priv,hide) values (?,?,?,?,?,?,?,?,?,?)",
                 values);
        }
        // An owner stored as text is the owner all the same; another's row never
        // shows. (The highest key is the account's: the last part ends with it.)
        exec(main, "insert into main (id,ownr,desc,sdat) values (901,'17','owner as text','2024-01-01'),"
                   "(902,17,'the last','2024-01-01'),(900,23,'not mine','2024-01-01')");
        mDialog::resetLog();
        w->list_main->update();
        w->list_main->completeRows();
        QCOMPARE(w->list_main->rowCount(), rows.size() + 2);
        compareWithDriver(w->list_main);
        // The failures among them are told once.
        QTRY_COMPARE(mDialog::shownLog().size(), 1);

        // The same in every order the list can ask for (the description's
        // order, by the deciphered texts, is tested on its own).
        for (const int column :
             {rbc_listMain::ColSdat, rbc_listMain::ColEdat, rbc_listMain::ColClas, rbc_listMain::ColClas}) {
            w->list_main->HeaderPressed(column);
            compareWithDriver(w->list_main);
        }
    }

    // A journal damaged in the middle of its entries, read in parts: the list
    // holds exactly the rows one reading gets before the damage, and says so.
    void damageEndsAReadingInPartsWhereOneReadingEnds_data()
    {
        QTest::addColumn<int>("parts");
        QTest::newRow("one reading") << 1;
        QTest::newRow("in 3 parts") << 3;
        QTest::newRow("in 16 parts") << 16;
        QTest::newRow("in 64 parts") << 64;
    }
    void damageEndsAReadingInPartsWhereOneReadingEnds()
    {
        QFETCH(int, parts);
        rbc_listMain::setReadParts(parts);
        const auto restore = qScopeGuard([] { rbc_listMain::setReadParts(0); });
        wind_main *w = start();
        QVERIFY(w);
        const QString main = App()->path2Main();
        dbfix::damageMidTable(main, kUser);
        if (QTest::currentTestFailed()) return;
        QStringList before;
        {
            mDatabase db(main);
            QVERIFY(db.connect());
            QVERIFY(!db.read(QStringLiteral("select id from main where ownr=? order by id"), {kUser},
                             [&](const mDatabase::Row &r) {
                                 before << QString::number(r.toInt(0));
                                 return true;
                             }));
        }
        QVERIFY(before.size() > 10 && before.size() < 900);
        for (int round = 0; round < 3; ++round) {
            mDialog::resetLog();
            w->list_main->update();
            w->list_main->completeRows();
            QCOMPARE(cellsOf(w->list_main, rbc_listMain::ColKey), before);
            QTRY_COMPARE(mDialog::shownLog().size(), 1);
            QVERIFY2(mDialog::shownLog()[0].text.endsWith(
                         QStringLiteral("The list shows only the %1 entries read before the damage.").arg(before.size())),
                     qPrintable(mDialog::shownLog()[0].text));
        }
    }

    // A header click puts the rows in memory in the order the query gives,
    // whatever each row holds: values of every kind, equal ones, open ends.
    void headerSortsAsTheQuery_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("order");
        // The rows sorted at once, or split into parts sorted on threads of their own.
        QTest::addColumn<int>("parts");
        const int asc = Qt::AscendingOrder, desc = Qt::DescendingOrder;
        const QList<QPair<int, QString>> columns{{rbc_listMain::ColDesc, "desc"},
                                                 {rbc_listMain::ColSdat, "sdat"},
                                                 {rbc_listMain::ColEdat, "edat"},
                                                 {rbc_listMain::ColClas, "clas"}};
        for (const int parts : {1, 7})
            for (const auto &c : columns) {
                const char *split = parts > 1 ? ", in parts" : "";
                QTest::addRow("%s asc%s", qPrintable(c.second), split)
                    << c.first << asc << " order by " + c.second + " asc" << parts;
                QTest::addRow("%s desc%s", qPrintable(c.second), split)
                    << c.first << desc << " order by " + c.second + " desc" << parts;
            }
        QTest::newRow("unsorted column") << int(rbc_listMain::ColDunk) << asc << " order by id" << 1;
        QTest::newRow("unsorted column, in parts") << int(rbc_listMain::ColDunk) << asc << " order by id" << 7;
    }
    void headerSortsAsTheQuery()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(QString, order);
        QFETCH(int, parts);
        rbc_listMain::setSortParts(parts);
        const auto restore = qScopeGuard([] { rbc_listMain::setSortParts(0); });
        wind_main *w = start();
        QVERIFY(w);
        const QString main = App()->path2Main();
        // id, desc, evnt, sdat, edat, clas: mixed case, accents, empty and
        // null values, numbers, bytes, equal values, open and Milestone ends.
        const QStringList rows{
            "5,'apple',0,'2024-03-01',null,3",
            "-3,'Apple',1,'2024-03-01','9999-01-01',3",
            "9,'äpfel',1,null,null,null",
            "2,'',1,2024,'2025-01-01',100",
            "7,null,0,'',99990101,'7'",
            "4,42,1,2024.5,'2023-12-31',1099511627776",
            "11,3.5,0,'2023-12-31','2020-01-01',1.5",
            "8,'apple',1,x'32303234',x'ff',-2",
            "12,x'ff00',1,'2024-03-01',12,3",
            "6,'a' || char(31) || 'b',1,cast(x'c3' as text),'2024-05-01',3",
            "10,'Zebra',1,'2024-03-01','9999-12-31',0",
            "1,'zebra',1,'2024-03-01','2024-05-01',2.0",
            // Long values alike for 8 and 16 bytes and more, equal ones, one
            // the start of another, a NUL inside, long blobs.
            "13,'a long entry about the day',1,'2024-03-01 10:00','2024-05-01 10:00:00',3",
            "14,'a long entry about the day',0,'2024-03-01 09:00',null,3",
            "15,'a long entry about the dawn',1,'2024-03-01 10:00','2024-05-01 10:00:01',3",
            "16,'abcdefgh',1,'2024-03-01',x'00112233445566778899',3",
            "17,'abcdefgh' || char(0),1,'2024-03-01',x'001122334455667788',3",
            "18,'abcdefghi',1,'2024-03-01',x'0011223344556677',3",
            "19,'abcdefgh' || char(0) || 'x',1,'2024-03-01',x'00112233445566778899',3",
            "20,'abcdefghabcdefgh',1,'2024-03-01','2024-05-01 10:00:00',3",
            "21,'abcdefghabcdefg',1,'2024-03-01','Zoë ✓ 𝄞',3",
            "22,'Zoë ✓ 𝄞 long enough to go past 16',1,'2024-03-01','9999-01-01 long',3",
            "23,'Zoë ✓ 𝄞 long enough to go past 16',1,'2024-03-01','',3",
        };
        for (const QString &r : rows)
            exec(main, "insert into main (id,ownr,desc,evnt,sdat,edat,clas) values (" + r.section(',', 0, 0) + ",17,"
                           + r.section(',', 1) + ")");
        rbc_listMain *list = w->list_main;
        list->update();
        // The rows come in another order first.
        list->header()->setSortIndicator(rbc_listMain::ColSdat, Qt::DescendingOrder);
        list->HeaderPressed(rbc_listMain::ColSdat);
        // A mark only the rows in memory carry: no reload takes place.
        const int marked = rowOf(list, 4);
        list->setCell(marked, rbc_listMain::ColDunk, QStringLiteral("kept"));
        list->header()->setSortIndicator(column, Qt::SortOrder(direction));
        QVERIFY(list->HeaderPressed(column));
        QStringList want;
        for (const QStringList &r : dbfix::texts(main, "select id from main where ownr=17" + order)) want << r.first();
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
        QCOMPARE(list->cell(rowOf(list, 4), rbc_listMain::ColDunk), QStringLiteral("kept"));
        // A change of the file since the rows were read: the click reads them again.
        exec(main, "insert into main (id,ownr,desc,sdat) values (99,17,'new','2024-01-01')");
        QVERIFY(list->HeaderPressed(column));
        QCOMPARE(list->rowCount(), rows.size() + 1);
        QCOMPARE(list->cell(rowOf(list, 4), rbc_listMain::ColDunk), QString());
    }

    // An enciphering account's entries sort by the texts as they read.
    void encipheredTextsSortAsRead_data()
    {
        QTest::addColumn<int>("direction");
        QTest::newRow("asc") << int(Qt::AscendingOrder);
        QTest::newRow("desc") << int(Qt::DescendingOrder);
    }
    void encipheredTextsSortAsRead()
    {
        QFETCH(int, direction);
        wind_main *w = start({.encrypt = true});
        QVERIFY(w);
        mCipher cipher(App()->userPwd());
        QStringList texts{"walk",
                          "Apple",
                          "apple",
                          "Zoë",
                          "zebra",
                          "Ärger",
                          "",
                          "apple pie",
                          "walk in the park in the morning",
                          "walk in the park in the evening",
                          "walk in the park in the morning",
                          "walk in the park",
                          "Zoë ✓ 𝄞 in the park"};
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QString stored;
            QVERIFY(cipher.encrypt(texts[i], stored));
            exec(App()->path2Main(), "insert into main (id,ownr,desc,sdat,hide) values (?,17,?,'2024-01-01',1)",
                 {qint32(i + 1), stored});
        }
        rbc_listMain *list = w->list_main;
        list->update();
        list->header()->setSortIndicator(rbc_listMain::ColDesc, Qt::SortOrder(direction));
        QVERIFY(list->HeaderPressed(rbc_listMain::ColDesc));
        // The order of the same texts stored plainly: by their UTF-8 bytes.
        std::sort(texts.begin(), texts.end(),
                  [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        if (direction == Qt::DescendingOrder) std::reverse(texts.begin(), texts.end());
        QCOMPARE(cellsOf(list, rbc_listMain::ColDesc), texts);
    }

    // A reload in the order of the texts gives the order a header click gave:
    // enciphered texts as they read, among the plain ones, not by their cipher.
    void encipheredOrderKeptOnReload_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("first");
        QTest::newRow("asc, all rows at once") << int(Qt::AscendingOrder) << 200;
        QTest::newRow("desc, all rows at once") << int(Qt::DescendingOrder) << 200;
        QTest::newRow("asc, rows in parts") << int(Qt::AscendingOrder) << 3;
        QTest::newRow("desc, rows in parts") << int(Qt::DescendingOrder) << 3;
    }
    void encipheredOrderKeptOnReload()
    {
        QFETCH(int, direction);
        QFETCH(int, first);
        rbc_listData::setFirstRows(first);
        const auto restore = qScopeGuard([] { rbc_listData::setFirstRows(200); });
        wind_main *w = start({.encrypt = true});
        QVERIFY(w);
        const QString main = App()->path2Main();
        mCipher cipher(App()->userPwd());
        // Texts whose cipher texts sort apart from them; every other one plain.
        const QStringList texts{"walk",  "Apple",  "apple",     "Zoë",    "zebra",
                                "Ärger", "",       "apple pie", "mango",  "walk in the park",
                                "apple", "banana", "Kiwi",      "cherry", "date"};
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QString stored = texts[i];
            const bool hide = i % 2 == 0;
            if (hide) QVERIFY(cipher.encrypt(texts[i], stored));
            exec(main, "insert into main (id,ownr,desc,sdat,hide) values (?,17,?,'2024-01-01',?)",
                 {qint32(i + 1), stored, int(hide)});
        }
        // A plain row stored as a number and one without a text.
        exec(main, "insert into main (id,ownr,desc,sdat) values (40,17,42,'2024-01-01'),(41,17,null,'2024-01-01')");
        // Texts by their UTF-8 bytes, equal ones by key; the number and null first.
        QList<QPair<QByteArray, int>> read;
        for (qsizetype i = 0; i < texts.size(); ++i) read.append({texts[i].toUtf8(), int(i + 1)});
        std::sort(read.begin(), read.end());
        QStringList want{"41", "40"};
        for (const auto &r : read) want << QString::number(r.second);
        if (direction == Qt::DescendingOrder) {
            std::stable_sort(read.begin(), read.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            want = QStringList();
            for (const auto &r : read) want << QString::number(r.second);
            want << "40"
                 << "41";
        }
        rbc_listMain *list = w->list_main;
        list->update();
        list->header()->setSortIndicator(rbc_listMain::ColDesc, Qt::SortOrder(direction));
        QVERIFY(list->HeaderPressed(rbc_listMain::ColDesc));
        // Rows still arriving are merged in as they come.
        list->completeRows();
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
        // A save: the file changed, the activation reloads.
        exec(main, "update main set sdat='2024-01-02' where id=2");
        w->Event_Activate();
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
        // A reload of its own, then a view change and back.
        list->update();
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
        QVERIFY(w->_mi_view_Action(1));
        QVERIFY(w->_mi_view_Action(3));
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
    }

    // A header click while rows still arrive sorts those in at once and adds
    // the rest in their places as they come: once all are in, the list is in
    // the query's order, a row selected meanwhile is still the one selected,
    // and every command on all rows finds them all. A click with a row
    // selected keeps that position in the whole list.
    void headerClickWhileRowsArrive_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("then");
        const int asc = Qt::AscendingOrder, desc = Qt::DescendingOrder;
        QTest::newRow("Began desc, then all in") << int(rbc_listMain::ColSdat) << desc << " order by sdat desc" << "";
        QTest::newRow("Log Entries asc, select all") << int(rbc_listMain::ColDesc) << asc << " order by desc asc"
                                                     << "select all";
        QTest::newRow("Category desc, end") << int(rbc_listMain::ColClas) << desc << " order by clas desc" << "end";
        QTest::newRow("Ended asc, in parts") << int(rbc_listMain::ColEdat) << asc << " order by edat asc" << "parts";
        QTest::newRow("Log Entries desc, enciphering account")
            << int(rbc_listMain::ColDesc) << desc << " order by desc desc" << "enciphering";
        QTest::newRow("Began asc, a row selected first")
            << int(rbc_listMain::ColSdat) << asc << " order by sdat asc" << "selected";
    }
    void headerClickWhileRowsArrive()
    {
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(QString, order);
        QFETCH(QString, then);
        const auto restore = qScopeGuard([] {
            rbc_listData::setFirstRows(200);
            rbc_listMain::setReadParts(0);
        });
        if (then == "parts") rbc_listMain::setReadParts(3);
        // An enciphering account whose rows were written plain (the query's
        // order is then the texts' order too).
        Account account;
        account.encrypt = then == "enciphering";
        wind_main *w = start(account);
        QVERIFY(w);
        const QString main = App()->path2Main();
        for (int i = 0; i < 40; ++i) {
            const quint32 mix = quint32(i) * 2654435761u;
            exec(main, "insert into main (id,ownr,desc,evnt,sdat,edat,clas) values (?,17,?,?,?,?,?)",
                 {qint32(i * 37 % 101) - 50, QStringLiteral("%1 entry %2").arg(i % 3 ? "Visit" : "visit").arg(mix % 7),
                  i % 2, QStringLiteral("2024-0%1-1%2").arg(1 + mix % 9).arg(mix % 10),
                  i % 2 ? QVariant(QStringLiteral("2025-0%1-01").arg(1 + mix % 5)) : QVariant(), int(mix % 6)});
        }
        QStringList want;
        for (const QStringList &r : dbfix::texts(main, "select id from main where ownr=17" + order)) want << r.first();
        rbc_listMain *list = w->list_main;
        // Five rows in, the rest held back until the list asks for them.
        rbc_listData::setFirstRows(5, true);
        list->update();
        QCOMPARE(list->rowCount(), 5);
        if (then == "selected") list->setListIndex(2);
        list->header()->setSortIndicator(column, Qt::SortOrder(direction));
        QVERIFY(list->HeaderPressed(column));
        if (then == "selected") {
            // The position is one of the whole list: every row came in first.
            QVERIFY(!list->rowsPending());
            QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
            QCOMPARE(list->listIndex(), 2);
            QCOMPARE(list->selectedCount(), 1);
            return;
        }
        // The click did not wait: the rows in are sorted among themselves.
        QVERIFY(list->rowsPending());
        QCOMPARE(list->rowCount(), 5);
        const QStringList shown = cellsOf(list, rbc_listMain::ColKey);
        QStringList inOrder;
        for (const QString &key : want)
            if (shown.contains(key)) inOrder << key;
        QCOMPARE(shown, inOrder);
        // A row selected now stays selected as the others come in.
        list->setListIndex(3);
        const QString chosen = list->cell(3, rbc_listMain::ColKey);
        if (then == "select all") {
            QVERIFY(list->_mi_edit_Action(5));
            QCOMPARE(list->selectedCount(), want.size());
        } else if (then == "end") {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_End);
            QCOMPARE(list->currentIndex().row(), want.size() - 1);
            QCOMPARE(list->cell(list->currentIndex().row(), rbc_listMain::ColKey), want.last());
        } else {
            list->completeRows();
            QCOMPARE(list->selectedCount(), 1);
            QCOMPARE(list->cell(list->listIndex(), rbc_listMain::ColKey), chosen);
        }
        QVERIFY(!list->rowsPending());
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
        compareWithDriver(list);
    }

    // The rows sorted by a click while the others still arrive are painted
    // before the others are added: a turn of adding never jumps a paint.
    void aClickIsPaintedBeforeTheRestIsAdded()
    {
        const auto restore = qScopeGuard([] { rbc_listData::setFirstRows(200); });
        wind_main *w = start();
        QVERIFY(w);
        const QString main = App()->path2Main();
        QStringList values;
        for (int i = 1; i <= 3000; ++i)
            values << QStringLiteral("(%1,17,'entry %2','2024-01-01')").arg(i).arg(quint32(i) * 2654435761u % 997);
        exec(main, "insert into main (id,ownr,desc,sdat) values " + values.join(','));
        rbc_listMain *list = w->list_main;
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Ten rows in, the rest held back until after the click, however busy the machine.
        rbc_listData::setFirstRows(10, true);
        list->update();
        list->header()->setSortIndicator(rbc_listMain::ColDesc, Qt::AscendingOrder);
        QVERIFY(list->HeaderPressed(rbc_listMain::ColDesc));
        QVERIFY(list->rowsPending());
        const int sorted = list->rowCount();
        // Every row is handed over meanwhile; the paint waits in the event loop.
        list->releaseHeldRows();
        QThread::msleep(300);
        struct Watch : QObject {
            rbc_listMain *list;
            int rowsAtPaint = -1;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint && rowsAtPaint < 0) rowsAtPaint = list->rowCount();
                return false;
            }
        } watch;
        watch.list = list;
        list->viewport()->installEventFilter(&watch);
        QTRY_VERIFY(!list->rowsPending());
        list->viewport()->removeEventFilter(&watch);
        QCOMPARE(watch.rowsAtPaint, sorted);
        QCOMPARE(list->rowCount(), 3000);
        QStringList want;
        for (const QStringList &r : dbfix::texts(main, "select id from main where ownr=17 order by desc asc")) want << r.first();
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
    }

    // Enciphering switched on while the list is in text order: the first rows
    // shown after the reload are already in the order the texts read.
    void encipheringOnKeepsTextOrder()
    {
        const auto restore = qScopeGuard([] { rbc_listData::setFirstRows(200); });
        wind_main *w = start();
        QVERIFY(w);
        const QStringList texts{"walk", "Apple", "apple", "zebra", "mango", "banana", "Kiwi", "cherry", "date"};
        for (qsizetype i = 0; i < texts.size(); ++i)
            exec(App()->path2Main(), "insert into main (id,ownr,desc,sdat) values (?,17,?,'2024-01-01')",
                 {qint32(i + 1), texts[i]});
        QStringList sorted = texts, want;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        for (const QString &t : sorted) want << QString::number(texts.indexOf(t) + 1);
        rbc_listMain *list = w->list_main;
        list->update();
        list->completeRows();
        list->header()->setSortIndicator(rbc_listMain::ColDesc, Qt::AscendingOrder);
        QVERIFY(list->HeaderPressed(rbc_listMain::ColDesc));
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
        App()->startEncrypt(true);
        QVERIFY(App()->userEncrypt());
        // The rows after the first three are held back until the list asks.
        rbc_listData::setFirstRows(3, true);
        list->update();
        const QStringList shown = cellsOf(list, rbc_listMain::ColKey);
        QCOMPARE(shown, want.mid(0, shown.size()));
        list->completeRows();
        QCOMPARE(cellsOf(list, rbc_listMain::ColKey), want);
    }

    // An activation reloads only what changed since the last reload, and then
    // shows exactly what a full reload shows.
    void activationReloadsAfterChanges()
    {
        wind_main *w = start();
        QVERIFY(w);
        const QString main = App()->path2Main();
        addEntry({1, kUser, "first", false, "2024-03-01", QVariant(), false, 100});
        exec(main, "insert into clas (id,name,ownr) values (100,'Mine',17)");
        w->list_main->update();
        QSignalSpy resets(w->list_main->rows(), &QAbstractItemModel::modelReset);

        // Nothing changed: no reload, but the list font follows the preferences.
        App()->prefs()->setValue(QStringLiteral("lfnt"), QStringLiteral("Courier"));
        App()->prefs()->setValue(QStringLiteral("lsiz"), 17);
        w->Event_Activate();
        QCOMPARE(resets.size(), 0);
        QCOMPARE(w->list_main->font().pointSize(), 17);
        QCOMPARE(w->list_main->font().family(), QStringLiteral("Courier"));
        // Reading the journal elsewhere is no change.
        QCOMPARE(dbfix::texts(main, "select count(*) from main"), QList<QStringList>{{"1"}});
        w->Event_Activate();
        QCOMPARE(resets.size(), 0);

        // Writes of other windows and connections: each shows at the next activation.
        const QList<QPair<const char *, QString>> writes{
            {"entry added", "insert into main (id,ownr,desc,sdat,clas) values (2,17,'second','2024-03-02',100)"},
            {"category renamed", "update clas set name='Renamed' where id=100"},
            {"entry changed", "update main set desc='changed', priv=1 where id=1"},
            {"entry deleted", "delete from main where id=2"},
            {"many entries", "insert into main (id,ownr,desc,sdat) select id+10,17,'bulk','2024-01-01' from main"},
        };
        int reloads = 0;
        for (const auto &write : writes) {
            exec(main, write.second);
            w->Event_Activate();
            QVERIFY2(resets.size() == ++reloads, write.first);
            const QStringList shown = allCells(w->list_main);
            w->list_main->update();
            ++reloads;
            QVERIFY2(allCells(w->list_main) == shown, write.first);
            w->Event_Activate();
            QVERIFY2(resets.size() == reloads, write.first); // nothing new since
        }
        QCOMPARE(allCells(w->list_main),
                 (QStringList{"1|*||changed|2024-03-01||Renamed|", "11|||bulk|2024-01-01||----|"}));
        // The list's own writes (a delete through the list) reload too.
        w->list_main->setListIndex(rowOf(w->list_main, 11));
        QVERIFY(w->list_main->deleteEntry(11, true));
        w->Event_Activate();
        QCOMPARE(allCells(w->list_main), QStringList{"1|*||changed|2024-03-01||Renamed|"});
    }

    // The session's first activation finds the rows its opening loaded.
    void loginLoadsTheListOnce()
    {
        wind_main *w = start();
        QVERIFY(w);
        addEntry({5, kUser, "five"});
        end();
        // A fresh login of the same account: its rows are there without another load.
        sessionfix::login(kUser);
        w = win();
        QVERIFY(w);
        QCOMPARE(w->list_main->rowCount(), 1);
        QSignalSpy resets(w->list_main->rows(), &QAbstractItemModel::modelReset);
        w->Event_Activate();
        QCoreApplication::processEvents();
        QCOMPARE(resets.size(), 0);
        QCOMPARE(w->list_main->cell(0, rbc_listMain::ColDesc), QStringLiteral("five"));
    }
};

HALVORN_TEST_MAIN(TestListReload)
#include "tst_listreload.moc"
