// The categories window's Import: the question for another account's file
// ("Add" or Cancel), new keys probed past taken ones, the imported categories
// listed; an empty file's note; a file that can't be read or a merge that
// fails part-way told, nothing added and no beep; and the category export
// read back, CSV and XML, into the same and another account.
#include "Menus.h"
#include "PageDamage.h"
#include "ExportAssistant.h"
#include "SessionFixture.h"
#include "TestMain.h"

#include "core/mSystemDialog.h"
#include "details/rbc_listClas.h"
#include "details/wind_clas.h"
#include "formats/mExportText.h"
#include "store/mCategories.h"

#include <QTemporaryDir>
#include <memory>

namespace {
constexpr qint32 kOwner = 5;
constexpr qint32 kOther = 9;
using mExportText::CSV;
using mExportText::XML;

QString journal() { return App()->path2Main(); }

void addClas(qint32 id, const QString &name, qint32 owner)
{
    dbfix::exec(journal(), QStringLiteral("insert into clas (id, name, ownr, vers) values (?, ?, ?, '1.0')"),
                {id, mDatabase::text(name), owner});
}

// "id name" of an account's categories, by key.
QStringList categories(qint32 owner)
{
    QStringList out;
    for (const QStringList &r :
         dbfix::texts(journal(), QStringLiteral("select id, name from clas where ownr=? order by id"), {owner}))
        out << r.join(QLatin1Char(' '));
    return out;
}

QStringList listed(const rbc_listClas *list)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r) out << list->cell(r, 2);
    return out;
}

// A category file as the category export writes it.
QByteArray categoryFile(int format, qint32 owner, const QList<QPair<qint32, QString>> &rows)
{
    using namespace mExportText;
    QString s;
    if (format == CSV) {
        s = QStringLiteral("table,clas\rid,ownr,name\r");
        for (const auto &r : rows) s += QStringLiteral("%1,%2,%3\r").arg(r.first).arg(owner).arg(csvValue(r.second));
        s += QStringLiteral("table,end\r");
    } else {
        s = xmlHead() + QStringLiteral("\t<CustomCategories table=\"clas\" ownr=\"%1\" vers=\"1.0\">\r").arg(owner);
        for (const auto &r : rows)
            s += QStringLiteral("\t\t<Category id=\"%1\">%2</Category>\r").arg(r.first).arg(markup(r.second));
        s += QStringLiteral("\t</CustomCategories>\r\r</Halvorn>\r");
    }
    return s.toUtf8();
}
} // namespace

class tst_categoryImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<wind_clas> w;

    QString fileFor(int format) const
    {
        return m_dir.filePath(QStringLiteral("cats") + mExportText::extension(format));
    }

    void openWindow()
    {
        w = std::make_unique<wind_clas>();
        w->show();
        mDialog::resetLog();
    }
    bool runImport(const QString &path)
    {
        mSystemDialog::queue({true, path});
        return testmenu::choose(w.get(), QStringLiteral("mi_file"), 4);
    }

private slots:
    void init()
    {
        sessionfix::openFresh();
        sessionfix::login(kOwner);
        addClas(500, QStringLiteral("Mine"), kOwner);
        addClas(600, QStringLiteral("Theirs"), kOther);
        openWindow();
    }
    void cleanup()
    {
        w.reset();
        testenv::cancelSystemDialogs();
    }

    // Another account's file asks first and only "Add" adds; keys taken by
    // any account's category (the built-in ones included) are passed over,
    // a free one is kept, and a file key of 0 never becomes the key 0.
    void question_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<qint32>("owner");
        QTest::addColumn<int>("answer"); // 0 "Add", 1 "Cancel"
        QTest::addColumn<bool>("added");
        for (int format : {int(CSV), int(XML)}) {
            const char *f = format == CSV ? "csv" : "xml";
            QTest::addRow("%s: own", f) << format << kOwner << 1 << true;
            QTest::addRow("%s: another's, Add", f) << format << kOther << 0 << true;
            QTest::addRow("%s: another's, Cancel", f) << format << kOther << 1 << false;
        }
    }
    void question()
    {
        QFETCH(int, format);
        QFETCH(qint32, owner);
        QFETCH(int, answer);
        QFETCH(bool, added);
        testenv::writeFile(
            fileFor(format),
            categoryFile(format, owner,
                         {{500, "Taken by mine"}, {600, "Taken by theirs"}, {700, "Free"}, {0, "Zero"}}));
        mDialog::queueAnswers({answer});

        QVERIFY(runImport(fileFor(format)));

        const bool asked = owner != kOwner;
        QCOMPARE(mDialog::shownLog().size(), asked ? 1 : 0);
        if (asked) {
            const mDialog::Shown &q = mDialog::shownLog().first();
            QCOMPARE(q.icon, mDialog::Icon::Note);
            QCOMPARE(q.text, QStringLiteral("The imported categories belong to another user."));
            QCOMPARE(q.info, QStringLiteral("Do you want to add them to your categories?"));
            QCOMPARE(q.buttons, (QStringList{"Add", "Cancel"}));
        }
        const QStringList mine = categories(kOwner);
        if (!added) {
            QCOMPARE(mine, QStringList{"500 Mine"});
            QCOMPARE(listed(w->list_category), QStringList{"Mine"});
        } else {
            // The key 0 probes from 1 upward, past the built-in categories.
            const qsizetype builtIn =
                dbfix::texts(journal(), QStringLiteral("select id from clas where ownr=0")).size();
            QCOMPARE(mine, (QStringList{QStringLiteral("%1 Zero").arg(builtIn + 1), "500 Mine", "501 Taken by mine",
                                        "601 Taken by theirs", "700 Free"}));
            QCOMPARE(listed(w->list_category),
                     (QStringList{"Free", "Mine", "Taken by mine", "Taken by theirs", "Zero"}));
            // The row version in the one form the window's own save writes.
            QStringList columns;
            QVariantList values;
            mCategories::newRow(900, QStringLiteral("saved"), kOwner, columns, values);
            {
                mDatabase db(journal());
                QVERIFY(db.connect());
                QVERIFY(db.insert(QStringLiteral("clas"), columns, values));
            }
            QCOMPARE(
                dbfix::texts(journal(),
                             QStringLiteral("select distinct typeof(vers), vers from clas where ownr=? and id<>500"),
                             {kOwner}),
                (QList<QStringList>{{"blob", "1.0"}}));
        }
        QCOMPARE(categories(kOther), QStringList{"600 Theirs"});
        QCOMPARE(mDialog::beepCount(), 1);
    }

    // A file without categories gets its note and the beep; a file that can't
    // be read, or a category the journal file refuses part-way, is told with
    // where or what, adds nothing and does not beep.
    void refused_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refuse"); // "two": the journal file refuses it; "guard": found damaged in the run
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("beeps");
        QTest::newRow("no categories") << int(CSV) << QByteArray("table,clas\rid,ownr,name\rtable,end\r") << QString()
                                       << "There are no categories available for import." << 1;
        QTest::newRow("a comma splits a name")
            << int(CSV) << QByteArray("table,clas\rid,ownr,name\r1,5,a\r2,5,b,c\rtable,end\r") << QString() << "(line 4)"
            << 0;
        QTest::newRow("xml cut off") << int(
            XML) << QByteArray("<Halvorn>\n<CustomCategories ownr=\"5\">\n<Category id=\"1\">a</Cat")
                                     << QString() << "(line 3, column" << 0;
        QTest::newRow("csv, a NUL in a name")
            << int(CSV) << QByteArray("table,clas\rid,ownr,name\r1,5,a\0b\rtable,end\r", 42) << QString()
            << "(line 3, column 6)" << 0;
        QByteArray attributes;
        for (int k = 0; k < 100000; ++k) attributes += " a" + QByteArray::number(k) + "=\"x\"";
        QTest::newRow("xml, a Category of 100,000 attributes")
            << int(XML)
            << "<Halvorn>\n<CustomCategories ownr=\"5\">\n<Category id=\"1\"" + attributes
                   + ">a</Category></CustomCategories></Halvorn>"
            << QString() << "(line 3, column 1)" << 0;
        QTest::newRow("refused part-way")
            << int(CSV) << categoryFile(CSV, kOwner, {{1, "one"}, {2, "two"}, {3, "three"}}) << "two"
            << "Nothing was imported" << 0;
        // The journal file found damaged in this run: its guard refuses the write, told by its cause.
        QTest::newRow("refused by the guard")
            << int(CSV) << categoryFile(CSV, kOwner, {{1, "one"}}) << "guard"
            << "could not be imported. The file bW7KkvJL.dat is damaged. Nothing was imported." << 0;
    }
    void refused()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refuse);
        QFETCH(QString, told);
        QFETCH(int, beeps);
        if (refuse == QLatin1String("two"))
            dbfix::exec(journal(), QStringLiteral("create trigger refuse before insert on clas when new.name='two' "
                                                  "begin select raise(abort, 'refused'); end"));
        if (refuse == QLatin1String("guard")) {
            // Found damaged (a row hidden) in this run: the file stays marked, and every write to it is refused.
            pagedamage::hideLastRow(journal(), QStringLiteral("clas"));
            mDatabase db(journal());
            QVERIFY(db.connect());
            QVERIFY(!db.checkWhole());
            db.close();
        }
        testenv::writeFile(fileFor(format), bytes);
        const QByteArray before = testenv::readFile(journal());

        QVERIFY(runImport(fileFor(format)));

        QCOMPARE(testenv::readFile(journal()), before);
        QCOMPARE(listed(w->list_category), QStringList{"Mine"});
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown &m = mDialog::shownLog().first();
        QCOMPARE(m.title, QStringLiteral("Import Alert"));
        QVERIFY2(m.text.contains(told), qPrintable(m.text));
        QCOMPARE(m.icon, beeps ? mDialog::Icon::Note : mDialog::Icon::Stop);
        QCOMPARE(mDialog::beepCount(), beeps);
    }

    // The category export read back, into the same account (copies under new
    // keys, nothing replaced) and into another (after "Add"): every name
    // arrives as it went out, line ends in CSV as the system's.
    void roundTrip_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("sameAccount");
        QTest::newRow("csv, same account") << int(CSV) << true;
        QTest::newRow("xml, same account") << int(XML) << true;
        QTest::newRow("csv, another account") << int(CSV) << false;
        QTest::newRow("xml, another account") << int(XML) << false;
    }
    void roundTrip()
    {
        QFETCH(int, format);
        QFETCH(bool, sameAccount);
        const QStringList names = {"comma, \"quote\"",
                                   "literal \\x2C \\x22 \\x5C",
                                   "back\\slash\\",
                                   "<b>&amp;</b> & <>",
                                   "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82",
                                   "  blanks around  ",
                                   "%KEY%,%VAL%",
                                   "007",
                                   "1.0",
                                   "table,end",
                                   "two\r\nlines",
                                   "tab\there"};
        for (qsizetype k = 0; k < names.size(); ++k) addClas(qint32(800 + k), names[k], kOwner);
        w->list_category->update();
        const QString path = exportfix::prepare(format, m_dir.path());
        exportfix::answerNext();
        QVERIFY(testmenu::choose(w.get(), QStringLiteral("mi_file"), 5));
        QVERIFY(QFileInfo::exists(path));
        const QStringList before = categories(kOwner);

        const qint32 into = sameAccount ? kOwner : kOther;
        if (!sameAccount) {
            w.reset();
            sessionfix::login(kOther);
            openWindow();
        }
        mDialog::resetLog();
        mDialog::queueAnswers({0}); // "Add"
        QVERIFY(runImport(path));
        QCOMPARE(mDialog::shownLog().size(), sameAccount ? 0 : 1);

        QStringList copies = QStringList{"Mine"} + names;
        if (format == CSV) copies.replace(copies.indexOf("two\r\nlines"), "two\nlines");
        QStringList expected = sameAccount ? QStringList{"Mine"} + names + copies : QStringList{"Theirs"} + copies;
        QStringList got;
        for (const QStringList &r :
             dbfix::texts(journal(), QStringLiteral("select name from clas where ownr=?"), {into}))
            got << r[0];
        expected.sort();
        got.sort();
        QCOMPARE(got, expected);
        const QStringList after = categories(kOwner);
        for (const QString &row : before) QVERIFY2(after.contains(row), qPrintable(row)); // nothing replaced
        QCOMPARE(w->list_category->rowCount(), expected.size());
    }
};

HALVORN_TEST_MAIN(tst_categoryImport)
#include "tst_categoryImport.moc"
