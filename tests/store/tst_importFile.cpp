// The import parsers: CSV lines, blocks and fields, XML elements, strict values,
// and the files they refuse (with the line).
#include "formats/mExportText.h"
#include "formats/mImportRecords.h"

#include <QtTest>

using namespace mImportRecords;

class tst_importFile : public QObject {
    Q_OBJECT
private slots:
    void lineEnds();
    void journalRoundTrip_data();
    void journalRoundTrip();
    void refused_data();
    void refused();
    void categories();
    void bio();
};

void tst_importFile::lineEnds()
{
    const auto lines = mImportFile::csvLines("a\rb\nc\r\n\r\n  \rd");
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[3].text, QStringLiteral("  "));
    QCOMPARE(lines[4].number, 6);
    QCOMPARE(mImportFile::fields(QStringLiteral("a,,b,")).size(), 4);
}

void tst_importFile::journalRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("plain");
    QTest::newRow("awkward") << QStringLiteral("a, \"b\"\nc\\x2C é&<>\\");
    QTest::newRow("empty") << QString();
}

void tst_importFile::journalRoundTrip()
{
    QFETCH(QString, text);
    using mExportText::csvValue;
    const QString csv = QStringLiteral("table,main\rid,ownr,desc,evnt,sdat,edat,dunk,clas,priv\r"
                                       "7,5,%1,true,2023-02-28,,false,3,true\rtable,end\r\r"
                                       "table,kvJL\rid,ownr,main,desc\r2,5,7,%1\rtable,end\r")
                            .arg(csvValue(text));
    Journal j;
    mImportFile::Failure f;
    QVERIFY2(readJournal(csv.toUtf8(), 1, j, f), qPrintable(f.text()));
    QCOMPARE(j.entries.size(), 1);
    QCOMPARE(j.entries[0].desc, text);
    QCOMPARE(j.entries[0].edat, QString());
    QCOMPARE(j.noteOf(7)->desc, text);

    const QString xml = mExportText::xmlHead() +
                        QStringLiteral("\t<LogEntries table=\"main\" ownr=\"5\">\r\t\t<Log id=\"7\" priv=\"true\" dadd=\"2023-01-01\" dmod=\"----\">\r"
                                       "<!-- c --><?pi x?>\r\t\t\t<Description field=\"desc\">%1</Description>\r"
                                       "\t\t\t<Type evnt=\"false\">event</Type>\r\t\t\t<StartDate field=\"sdat\" dunk=\"true\">2023-02-28</StartDate>\r"
                                       "\t\t\t<EndDate field=\"edat\">----</EndDate>\r\t\t\t<Category field=\"clas\" id=\"3\">x</Category>\r"
                                       "\t\t</Log>\r\t</LogEntries>\r\t<LogNotes ownr=\"5\">\r\t\t<Note id=\"2\" main=\"7\">\r\t\t\t%2\r\t\t</Note>\r\t</LogNotes>\r")
                            .arg(mExportText::markup(text),
                                 mExportText::markup(text).replace(QLatin1Char('\n'), QLatin1String("\\x0D"))) +
                        mExportText::foot(4);
    QVERIFY2(readJournal(xml.toUtf8(), 4, j, f), qPrintable(f.text()));
    QCOMPARE(j.entries.size(), 1);
    QCOMPARE(j.entries[0].desc, text);
    QCOMPARE(j.entries[0].evnt, false);
    QCOMPARE(j.entries[0].dunk, true);
    QCOMPARE(j.entries[0].clas, 3);
    QCOMPARE(j.noteOf(7)->desc, text.trimmed());
}

void tst_importFile::refused_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    const QByteArray head = "table,main\rid,ownr,desc,evnt,sdat,edat,dunk,clas,priv\r";
    QTest::newRow("start line last") << 1 << QByteArray("x\rtable,main") << 2;
    QTest::newRow("no closing line") << 1 << head + "1,5,a,true,2023-01-01,,false,0,false\r" << 1;
    QTest::newRow("few fields") << 1 << head + "1,5,a\rtable,end\r" << 3;
    QTest::newRow("more fields") << 1 << head + "1,5,a,true,2023-01-01,,false,0,false,x\rtable,end\r" << 3;
    QTest::newRow("key 12abc") << 1 << head + "12abc,5,a,true,2023-01-01,,false,0,false\rtable,end\r" << 3;
    QTest::newRow("empty key") << 1 << head + ",5,a,true,2023-01-01,,false,0,false\rtable,end\r" << 3;
    QTest::newRow("bool yes") << 1 << head + "1,5,a,yes,2023-01-01,,false,0,false\rtable,end\r" << 3;
    QTest::newRow("2023-02-30") << 1 << head + "1,5,a,true,2023-02-30,,false,0,false\rtable,end\r" << 3;
    QTest::newRow("end as value") << 1 << QByteArray("table,main\rtable,end\r") << 1;
    QTest::newRow("truncated xml") << 4 << QByteArray("<Halvorn>\n<LogEntries ownr=\"5\">\n<Log id=\"1\"") << 3;
    QTest::newRow("doctype") << 4 << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"b\">]>\n<Halvorn/>") << 2;
    QTest::newRow("undeclared entity") << 4 << QByteArray("<Halvorn>&a;</Halvorn>") << 1;
    QTest::newRow("deep") << 4 << QByteArray("<Halvorn>") + QByteArray("<a>").repeated(100) << 1;
}

void tst_importFile::refused()
{
    QFETCH(int, format);
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    Journal j;
    mImportFile::Failure f;
    QVERIFY(!readJournal(bytes, format, j, f));
    QVERIFY(j.entries.isEmpty() && j.notes.isEmpty());
    QCOMPARE(f.line, line);
}

void tst_importFile::categories()
{
    QList<Category> c;
    mImportFile::Failure f;
    QVERIFY(readCategories("TABLE,CLAS\rid,ownr,name\r12,5,a\\x2Cb\r13,5,\rTable,End\rtable,clas\rid,ownr,name\r1,1,x\rtable,end\r",
                           1, c, f));
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[0].name, QStringLiteral("a,b"));
    QVERIFY(readCategories("<Halvorn><CustomCategories ownr=\"5\"><Category id=\"3\">x</Category>  text <!--c-->"
                           "<Category id=\"4\"/></CustomCategories></Halvorn>",
                           4, c, f));
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[1].name, QString());
    QVERIFY(readCategories("<Halvorn><CustomCategories/><CustomCategories/></Halvorn>", 4, c, f));
    QVERIFY(c.isEmpty());
}

void tst_importFile::bio()
{
    Bio b;
    mImportFile::Failure f;
    QVERIFY2(readBio("table,logn\rid,pnom,mnom,snom\r12,A,B,C\rtable,gnrl\rid,bday,male,stat\r12,1980-05-04,true,2\r"
                     "table,logn\rid,phn\r7,99\rtable,refr\rid,name,type,phon,mail,adir,adnr\r12,N\\x2C M,1,5,m,true,false\r"
                     "table,end\r",
                     1, b, f),
             qPrintable(f.text()));
    QVERIFY(b.hasLogin);
    QCOMPARE(b.loginId, 12);
    QCOMPARE(b.logn.value("phn"), QStringLiteral("99"));
    QCOMPARE(b.gnrl.value("bday"), QStringLiteral("1980-05-04"));
    QCOMPARE(b.refr.value("name"), QStringLiteral("N, M"));
    QVERIFY(b.medi.isEmpty());
    QVERIFY(!readBio("table,gnrl\rid,bday,male,stat\r12,1980-02-30,true,2\rtable,end\r", 1, b, f));
    QCOMPARE(f.line, 3);
}

QTEST_GUILESS_MAIN(tst_importFile)
#include "tst_importFile.moc"
