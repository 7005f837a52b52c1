// The physician report's summary, gathered from the users, bio-data and
// journal files without any window: each step's keys for accounts with and
// without medical, contact, journal and immunisation rows, the steps that fail
// and their messages in order, and the health number read as a whole 64-bit number.
#include "../support/RamTemp.h"
#include "../support/WordsOnly.h"
#include "store/Dictionary.h"
#include "store/mDatabase.h"
#include "store/mReportSummary.h"
#include "store/mSchema.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using wordsonly::inWordsOnly;
// The statements and expected records below write this account as the literal 5, so the two have
// to change together.
constexpr qint32 kUser = 5;
constexpr qint32 kOther = 9;

// The record as one text in its own key order: 'text', 12 (32-bit), 12L (64-bit), @date.
QString render(const Dictionary &record)
{
    QStringList parts;
    for (const QString &key : record.keys()) {
        const QVariant v = record.value(key);
        QString s;
        switch (v.typeId()) {
        case QMetaType::QString: s = QLatin1Char('\'') + v.toString() + QLatin1Char('\''); break;
        case QMetaType::Int: s = QString::number(v.toInt()); break;
        case QMetaType::LongLong: s = QString::number(v.toLongLong()) + QLatin1Char('L'); break;
        case QMetaType::QDate: s = QLatin1Char('@') + v.toDate().toString(Qt::ISODate); break;
        default: s = QStringLiteral("?") + QString::fromLatin1(v.typeName()); break;
        }
        parts << key + QLatin1Char('=') + s;
    }
    return parts.join(QLatin1Char('|'));
}
} // namespace

// Each test lays down fresh users, bio-data and journal files, adds rows or damage, and then has
// one mReportSummary gather the account's record. gather() fills the Dictionary and returns the
// messages of the steps that failed, and both are compared with what the data row expects. The
// three files keep the same paths in m_dir throughout, so a test has to call fresh() before
// anything else.
class TestReportSummary : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString users() const { return m_dir.filePath(mSchema::kUsersFile); }
    QString bio() const { return m_dir.filePath(mSchema::kBioFile); }
    QString journal() const { return m_dir.filePath(mSchema::kJournalFile); }

    void makeFile(const QString &path, const QStringList &creates)
    {
        // The path is used again for every data row, so rows or garbage left by the row before
        // have to go first.
        QFile::remove(path);
        mDatabase db(path);
        // QVERIFY by default returns from the function it stands in, which is this helper: the
        // test is marked as failed, but its caller runs on.
        QVERIFY(db.create());
        for (const QString &c : creates) QVERIFY(mSchema::createTable(db, c));
    }

    void exec(const QString &path, const QString &sql, const QVariantList &values = {})
    {
        mDatabase db(path);
        QVERIFY(db.connect());
        db.exec(sql, values);
        QVERIFY2(!db.error(), qPrintable(sql + QStringLiteral(": ") + db.errorText()));
    }

    // Fresh files with the account's row; `phn` as the window stores it.
    void fresh(const QString &phn = QStringLiteral("9876543210"))
    {
        makeFile(users(), {mSchema::kCreateLogn});
        makeFile(bio(), {mSchema::kCreateGnrl, mSchema::kCreateMedi, mSchema::kCreateRefr});
        makeFile(journal(), {mSchema::kCreateMain, mSchema::kCreateImmu});
        // mnom is bound from a null QString, and the expected records want it as mnom='' rather
        // than left out.
        exec(users(), QStringLiteral("insert into logn (id,pnom,mnom,snom,phn,vers) values (?,?,?,?,?,'1.0')"),
             {kUser, QStringLiteral("Ann"), QString(), QStringLiteral("Lee"), mDatabase::text(phn)});
        // Another account's rows must never count.
        exec(bio(), QStringLiteral("insert into medi (id,mphy,mnum,mspn,thrm) values (?,'Dr Other',777,1,1)"),
             {kOther});
        exec(bio(), QStringLiteral("insert into refr (id,adir,adnr) values (?,1,1)"), {kOther});
        // The dates lie outside those of all the test entries: were this row counted, d1st would
        // be 1999-01-01 and dlst 2099-01-01, and its category 3 would show in mflg.
        exec(journal(),
             QStringLiteral("insert into main (id,ownr,clas,dadd,dmod) values (900,?,3,'1999-01-01','2099-01-01')"),
             {kOther});
        exec(journal(), QStringLiteral("insert into immu (id,ownr,immu) values (900,?,1)"), {kOther});
    }

    // Runs statements "file:sql" where file is u, b or j.
    void fill(const QStringList &rows)
    {
        for (const QString &r : rows) {
            // The first letter picks the file and mid(2) drops it together with the colon, so
            // "b:insert ..." runs "insert ..." on the bio-data file. Any letter other than u and b
            // means the journal.
            const QString file = r.left(1) == QLatin1String("u")   ? users()
                                 : r.left(1) == QLatin1String("b") ? bio()
                                                                   : journal();
            exec(file, r.mid(2), {});
        }
    }

private slots:
    void gathersEachStepsKeys_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("record");
        // What fresh() stores for the account, and so the start of each expected record. The
        // number carries an L because 9876543210 is past the 32-bit limit of 2147483647.
        const QString head = QStringLiteral("id=5|pnom='Ann'|mnom=''|snom='Lee'|phn=9876543210L|");
        // Steps that find no row still put in their defaults, 'none', '----' or 0. The keys d1st,
        // dlst and mflg have none and are left out.
        QTest::newRow("no bio rows, no journal")
            << QStringList{} << head + QStringLiteral("mphy='none'|mspn='----'|mcid='----'|immu=0|adnr=0");
        // mspn=1 in the row sends mnum out under mspn and leaves '----' under mcid; the next row
        // has 0 there and swaps the two. immu is a sum of bits: 128 for the thermometer and 3 for
        // vaccines 1 and 5 together make 131.
        QTest::newRow("MSP number, thermometer, vaccines 1 and 5")
            << QStringList{"b:insert into medi (id,mphy,mnum,mspn,thrm) values (5,'Dr Hale',12345,1,1)",
                           "j:insert into immu (id,ownr,immu) values (1,5,1)",
                           "j:insert into immu (id,ownr,immu) values (2,5,5)"}
            << head + QStringLiteral("mphy='Dr Hale'|mspn=12345|mcid='----'|immu=131|adnr=0");
        QTest::newRow("College number, no thermometer")
            << QStringList{"b:insert into medi (id,mphy,mnum,mspn,thrm) values (5,'Dr Hale',12345,0,0)"}
            << head + QStringLiteral("mphy='Dr Hale'|mspn='----'|mcid=12345|immu=0|adnr=0");
        // A sheet saved with no physician number typed: none goes out, never a number 0.
        QTest::newRow("no physician number, College")
            << QStringList{"b:insert into medi (id,mphy,mnum,mspn,thrm) values (5,'',0,0,0)"}
            << head + QStringLiteral("mphy=''|mspn='----'|mcid='----'|immu=0|adnr=0");
        // The vaccines come from the journal and the thermometer from the medical row, so without
        // that row the vaccines still count and only the 128 is absent.
        QTest::newRow("vaccines 2 and 3 without a medical row")
            << QStringList{"j:insert into immu (id,ownr,immu) values (1,5,2)",
                           "j:insert into immu (id,ownr,immu) values (2,5,3)",
                           "j:insert into immu (id,ownr,immu) values (3,5,7)"}
            << head + QStringLiteral("mphy='none'|mspn='----'|mcid='----'|immu=13|adnr=0");
        QTest::newRow("advance directives, no DNR")
            << QStringList{"b:insert into refr (id,adir,adnr) values (5,1,0)"}
            << head + QStringLiteral("mphy='none'|mspn='----'|mcid='----'|immu=0|adnr=1");
        // adir adds 1 and the stored adnr adds 2, so both give 3. The rows on either side have one
        // of them alone, giving 1 and 2.
        QTest::newRow("advance directives and DNR")
            << QStringList{"b:insert into refr (id,adir,adnr) values (5,1,1)"}
            << head + QStringLiteral("mphy='none'|mspn='----'|mcid='----'|immu=0|adnr=3");
        QTest::newRow("DNR alone") << QStringList{"b:insert into refr (id,adir,adnr) values (5,0,1)"}
                                   << head + QStringLiteral("mphy='none'|mspn='----'|mcid='----'|immu=0|adnr=2");
        // d1st is the smallest dadd, from entry 2, and dlst the largest dmod, 2023-06-30. Entry 4
        // was added later, in 2024, but has no dmod and so does not move dlst. Category 6 occurs
        // twice and sets its bit once, category 7 sets none, and 4 and 6 together give 10.
        QTest::newRow("entries in categories 4 and 6, dates")
            << QStringList{"j:insert into main (id,ownr,clas,dadd,dmod) values (1,5,4,'2021-03-01','2023-01-01')",
                           "j:insert into main (id,ownr,clas,dadd,dmod) values (2,5,6,'2020-05-02','2023-06-30')",
                           "j:insert into main (id,ownr,clas,dadd,dmod) values (3,5,7,'2022-01-01','2022-12-31')",
                           "j:insert into main (id,ownr,clas,dadd) values (4,5,6,'2024-02-02')"}
            << head
                   + QStringLiteral("mphy='none'|mspn='----'|mcid='----'|immu=0|adnr=0|d1st=@2020-05-02|"
                                    "dlst=@2023-06-30|mflg=10");
        // A missing dmod and an empty one both count as never edited, so there is no dlst.
        // Categories 1 and 12 have no bit, and mflg is then left out instead of sent as 0.
        QTest::newRow("entries outside categories 3 to 6, never edited")
            << QStringList{"j:insert into main (id,ownr,clas,dadd) values (1,5,1,'2021-03-01')",
                           "j:insert into main (id,ownr,clas,dadd,dmod) values (2,5,12,'2020-05-02','')"}
            << head + QStringLiteral("mphy='none'|mspn='----'|mcid='----'|immu=0|adnr=0|d1st=@2020-05-02");
        // Categories 3 to 6 fill four bits, 1+2+4+8=15. immu is 128 from the thermometer alone, as
        // no vaccine is stored.
        QTest::newRow("every category and a thermometer")
            << QStringList{"b:insert into medi (id,mphy,mnum,mspn,thrm) values (5,'',0,1,1)",
                           "j:insert into main (id,ownr,clas,dadd,dmod) values (1,5,3,'2021-03-01','2021-03-02')",
                           "j:insert into main (id,ownr,clas,dadd,dmod) values (2,5,4,'2021-03-01','2021-03-02')",
                           "j:insert into main (id,ownr,clas,dadd,dmod) values (3,5,5,'2021-03-01','2021-03-02')",
                           "j:insert into main (id,ownr,clas,dadd,dmod) values (4,5,6,'2021-03-01','2021-03-02')"}
            << head
                   + QStringLiteral("mphy=''|mspn='----'|mcid='----'|immu=128|adnr=0|d1st=@2021-03-01|"
                                    "dlst=@2021-03-02|mflg=15");
    }
    void gathersEachStepsKeys()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, record);
        fresh();
        fill(rows);
        mReportSummary summary(users(), bio(), journal());
        Dictionary r;
        // An empty list means that no step failed. It is compared first, so a broken step shows up
        // by its message rather than as a puzzling difference in the record.
        QCOMPARE(summary.gather(r, kUser), QStringList());
        QCOMPARE(render(r), record);
    }

    void failingStepsAreToldInOrder_data()
    {
        QTest::addColumn<QString>("damage");
        // Step values kept as int, in the order their messages are expected; the test turns them
        // back into Step to look up the texts.
        QTest::addColumn<QList<int>>("failed");
        using S = mReportSummary;
        QTest::newRow("users file missing") << "users-missing" << QList<int>{S::UserLogn};
        // Both steps that read this file fail and each gives its own message, so one bad file can
        // bring several. A missing journal brings four.
        QTest::newRow("bio file damaged") << "bio-damaged" << QList<int>{S::BiodMedi, S::BiodRefr};
        QTest::newRow("journal file missing")
            << "journal-missing" << QList<int>{S::DateFirst, S::DateLast, S::History, S::Immunisations};
        // The file itself still opens and main is whole, so the other three journal steps have to
        // succeed.
        QTest::newRow("immunisation table missing") << "immu-table" << QList<int>{S::Immunisations};
        // Two files fail at once. The test damages the contact table before the users file, yet
        // UserLogn is expected first: messages follow the order of the steps.
        QTest::newRow("contact table missing, users damaged") << "refr-users" << QList<int>{S::UserLogn, S::BiodRefr};
    }
    void failingStepsAreToldInOrder()
    {
        QFETCH(QString, damage);
        QFETCH(QList<int>, failed);
        fresh();
        fill({"b:insert into medi (id,mphy,mnum,mspn,thrm) values (5,'Dr Hale',12345,1,0)",
              "j:insert into immu (id,ownr,immu) values (1,5,2)"});
        const auto garbage = [](const QString &path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file stays in place but holds no database, which is a different failure from a
            // file that is gone.
            f.write(QByteArray(4096, 'x'));
        };
        if (damage == QLatin1String("users-missing")) QFile::remove(users());
        if (damage == QLatin1String("bio-damaged")) garbage(bio());
        if (damage == QLatin1String("journal-missing")) QFile::remove(journal());
        if (damage == QLatin1String("immu-table")) exec(journal(), QStringLiteral("drop table immu"));
        if (damage == QLatin1String("refr-users")) {
            exec(bio(), QStringLiteral("drop table refr"));
            garbage(users());
        }
        mReportSummary summary(users(), bio(), journal());
        Dictionary r;
        QStringList expected;
        for (const int s : failed) expected << mReportSummary::message(mReportSummary::Step(s));
        const QStringList told = summary.gather(r, kUser);
        QCOMPARE(told, expected);
        // In words only: no tag, no name of the program's own parts.
        for (const QString &message : told) QVERIFY2(inWordsOnly(message), qPrintable(message));
        // Later steps still ran: the medical row is read unless its file is damaged.
        QCOMPARE(r.text(mReportSummary::kMphy),
                 damage == QLatin1String("bio-damaged") ? QStringLiteral("none") : QStringLiteral("Dr Hale"));
        // Where the journal was removed it has to be still absent, so gathering must not create an
        // empty one. In the other cases it has to be there.
        QVERIFY(QFile::exists(journal()) == !failed.contains(mReportSummary::DateFirst));
    }

    void healthNumber_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("phn"); // rendered; empty: no key
        QTest::newRow("ten digits") << "9876543210" << false << "9876543210L";
        // The value goes out as a number, so the leading zero is lost: ten digits stored, nine
        // sent.
        QTest::newRow("leading zero") << "0123456789" << false << "123456789L";
        QTest::newRow("blanks around") << " 9876543210 " << false << "9876543210L";
        // 9223372036854775807 is the largest signed 64-bit number. The row "past 64 bits" is one
        // more and has to be refused, not wrapped or cut.
        QTest::newRow("largest 64-bit") << "9223372036854775807" << false << "9223372036854775807L";
        // Without a number the key is missing but no message is given; a refused number also
        // leaves the key out, but tells so.
        QTest::newRow("empty: none sent") << "" << false << "";
        QTest::newRow("past 64 bits") << "9223372036854775808" << true << "";
        QTest::newRow("letters") << "98765x3210" << true << "";
        QTest::newRow("fraction") << "12.5" << true << "";
        // -42 would fit a 64-bit number, so it is not enough that the text converts: the sign has
        // to be refused as such.
        QTest::newRow("sign") << "-42" << true << "";
        // Blanks around the digits are dropped, as a row above shows, but one between them makes
        // the number refused.
        QTest::newRow("inner blank") << "9876 543 210" << true << "";
    }
    void healthNumber()
    {
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        QFETCH(QString, phn);
        fresh(stored);
        mReportSummary summary(users(), bio(), journal());
        Dictionary r;
        const QStringList messages = summary.gather(r, kUser);
        QCOMPARE(messages, refused ? QStringList{mReportSummary::kHealthNumberMessage} : QStringList());
        for (const QString &message : messages) QVERIFY2(inWordsOnly(message), qPrintable(message));
        QCOMPARE(summary.healthNumberRefused(), refused);
        QCOMPARE(r.hasKey(mReportSummary::kPhn), !phn.isEmpty());
        // Counting from 0, part 4 of the rendered record is phn, after id, pnom, mnom and snom.
        // This checks its place and its 64-bit type as well as its value.
        if (!phn.isEmpty()) QCOMPARE(render(r).section(QLatin1Char('|'), 4, 4), QStringLiteral("phn=") + phn);
        // The other steps ran all the same.
        QCOMPARE(r.text(mReportSummary::kMphy), QStringLiteral("none"));
    }

    // Account 4242 has no row in any of the files. The id comes from the caller and stays, the
    // keys from the users file are left out, and the rest take their defaults. The list of
    // messages is empty because the files could be read; a missing users file does give one.
    void aMissingAccountRowIsNoFailure()
    {
        fresh();
        mReportSummary summary(users(), bio(), journal());
        Dictionary r;
        QCOMPARE(summary.gather(r, 4242), QStringList());
        QCOMPARE(render(r), QStringLiteral("id=4242|mphy='none'|mspn='----'|mcid='----'|immu=0|adnr=0"));
    }
};

HALVORN_STORE_TEST_MAIN(TestReportSummary)
#include "tst_reportSummary.moc"
