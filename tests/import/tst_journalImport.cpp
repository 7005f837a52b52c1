// The journal window's Import: the owner question ("Merge" or Cancel), new
// keys probed past every taken key, notes following their entries to their
// new keys, categories the account lacks filed as none, texts enciphered for
// an enciphering account; a file that can't be read, or a merge that fails
// part-way, told with where and what, both files left as they were and no
// beep; the stop message of a list no parser serves; and the journal export
// read back, CSV and XML, with every awkward text, into a new account whose
// journal has no entries yet.
#include "../journal/JournalFixture.h"
#include "ExportAssistant.h"
#include "Menus.h"
#include "PageDamage.h"

#include "details/wind_clas.h"
#include "core/mSystemDialog.h"
#include "formats/mExportJournal.h"
#include "formats/mExportText.h"
#include "records/rbc_listData.h"
#include "store/mEncryption.h"
#include "store/mSaveFile.h"

#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
using jfix::kOther;
using jfix::kUser;
using mExportText::CSV;
using mExportText::XML;

// The application, with a cipher that fails for texts holding `failOn`.
class TestApp : public kvJL_logn {
public:
    using kvJL_logn::kvJL_logn;
    QString failOn;
    QString encryptData(const QString &text, const QByteArray &key, bool encrypt, bool *ok = nullptr) override
    {
        if (encrypt && !failOn.isEmpty() && text.contains(failOn)) {
            if (ok) *ok = false;
            return QStringLiteral("Fail");
        }
        return kvJL_logn::encryptData(text, key, encrypt, ok);
    }
};
TestApp *app() { return static_cast<TestApp *>(App()); }

// An exported entry or note, as the export writes it.
mExportJournal::Entry entry(qint32 id, const QString &desc, qint32 clas = 0)
{
    mExportJournal::Entry e;
    e.id = id;
    e.desc = desc.toUtf8();
    e.clas = clas;
    e.sdat = "2024-01-01";
    return e;
}
mExportJournal::Note note(qint32 id, qint32 main, const QString &desc)
{
    mExportJournal::Note n;
    n.id = id;
    n.main = main;
    n.desc = desc.toUtf8();
    return n;
}

// A journal file with the export's own texts: entries owned by `entryOwner`,
// then (when there are any) notes owned by `noteOwner`.
QByteArray journalFile(int format, qint32 entryOwner, QList<mExportJournal::Entry> entries, qint32 noteOwner = 0,
                       QList<mExportJournal::Note> notes = {})
{
    using namespace mExportJournal;
    QString s = mExportText::head(format) + entryHead(format, entryOwner, QStringLiteral("Ann Lee"));
    for (Entry &e : entries) {
        e.ownr = entryOwner;
        // The category's name in this journal file, as the export writes it.
        const QList<QStringList> named =
            dbfix::texts(App()->path2Main(), QStringLiteral("select name from clas where id=?"), {e.clas});
        e.ctag = named.isEmpty() ? kNoCategory : named.first().first().toUtf8();
        s += entryRecord(format, e, {}) + QLatin1Char('\r');
    }
    s += entryFoot(format);
    if (!notes.isEmpty()) {
        s += noteHead(format, noteOwner, QStringLiteral("Ann Lee"));
        for (qsizetype k = 0; k < notes.size(); ++k) {
            notes[k].ownr = noteOwner;
            s += noteRecord(format, int(k), notes[k]) + QLatin1Char('\r');
        }
        s += noteFoot(format);
    }
    return (s + mExportText::foot(format)).toUtf8();
}

void addNote(qint32 id, qint32 main, const QString &desc, qint32 owner = kUser, bool hide = false)
{
    jfix::exec(App()->path2Note(),
               QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)"),
               {id, desc, owner, main, hide ? 1 : 0, QStringLiteral("2024-05-01"), QStringLiteral("1.2")});
}

void addCategory(qint32 id, qint32 owner)
{
    jfix::exec(
        App()->path2Main(), QStringLiteral("insert into clas (id,ownr,name,dadd,vers) values (?,?,?,?,?)"),
        {id, owner, mDatabase::text(QStringLiteral("Mine %1").arg(id)), mDatabase::today(), mDatabase::text("1.0")});
}

// The rows of a query for one account, each row's columns joined by blanks.
QStringList joined(const QString &file, const QString &sql, qint32 owner)
{
    QStringList out;
    for (const QStringList &r : dbfix::texts(file, sql, {owner})) out << r.join(QLatin1Char(' '));
    return out;
}
// "id ownr desc clas" of every entry and "id main ownr desc" of every note, by key.
QStringList entryRows(qint32 owner)
{
    return joined(App()->path2Main(), QStringLiteral("select id, ownr, desc, clas from main where ownr=? order by id"),
                  owner);
}
QStringList noteRows(qint32 owner)
{
    return joined(App()->path2Note(), QStringLiteral("select id, main, ownr, desc from kvJL where ownr=? order by id"),
                  owner);
}

// The plain text of a stored description under the session's key.
QString plain(const QString &stored, bool hidden)
{
    if (!hidden) return stored;
    mCipher cipher(App()->userPwd());
    QString text;
    if (!cipher.decrypt(stored, text)) return QStringLiteral("<can't decipher>");
    return text;
}

// Logs in as a second account of the same data folder.
wind_main *loginAs(qint32 id, bool encrypt)
{
    jfix::end();
    jfix::exec(App()->path2User(),
               QStringLiteral("insert or replace into logn (id,pnom,snom,user,hide,vers) values (?,?,?,?,?,?)"),
               {id, mDatabase::text("Bo"), mDatabase::text("Ng"), mDatabase::text("bo"), encrypt ? 1 : 0,
                mDatabase::text("1.0")});
    sessionfix::login(id, QStringLiteral("bo"));
    QCoreApplication::processEvents();
    return jfix::win();
}

// Import as a person starts it: File "Import..." (on in a journal without
// entries too), the file dialog answered with `path`. False when the item
// could not be chosen.
bool runImport(wind_main *w, const QString &path)
{
    mSystemDialog::queue({true, path});
    return testmenu::choose(w, QStringLiteral("mi_file"), 4);
}

// A list of a table no import parser serves.
class OtherList : public rbc_listData {
public:
    using rbc_listData::rbc_listData;
    QString dataTable() override { return QStringLiteral("immu"); }
};
} // namespace

class tst_journalImport : public QObject {
    Q_OBJECT

    wind_main *w = nullptr;
    QTemporaryDir m_dir;

    QString fileFor(int format) const { return m_dir.filePath(QStringLiteral("in") + mExportText::extension(format)); }

    // The journal of kUser with entries 5 and 6 and the note 40 of entry 5.
    void startJournal(bool encrypt = false)
    {
        jfix::Account a;
        a.encrypt = encrypt;
        w = jfix::start(a);
        QVERIFY(w);
        jfix::addEntry({.id = 5, .desc = "five before"});
        jfix::addEntry({.id = 6, .desc = "six before"});
        addNote(40, 5, QStringLiteral("note before"));
        w->list_main->update();
        mDialog::resetLog();
        mSystemDialog::askedLog().clear();
    }

    // The import told one refusal, `text`, as an "Import Alert" with the stop
    // icon, and gave no beep.
    static void toldOneRefusal(const QString &text)
    {
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown &m = mDialog::shownLog().first();
        QCOMPARE(m.title, QStringLiteral("Import Alert"));
        QCOMPARE(m.icon, mDialog::Icon::Stop);
        QCOMPARE(m.text, text);
        QCOMPARE(mDialog::beepCount(), 0);
    }

private slots:
    void cleanup()
    {
        app()->failOn.clear();
        jfix::end();
        testenv::cancelSystemDialogs();
    }

    // A file of another account's entries or notes asks first; only "Merge"
    // writes, and every row then belongs to the person. The beep follows
    // every opened import.
    void ownerQuestion_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<qint32>("entryOwner");
        QTest::addColumn<qint32>("noteOwner"); // 0: no notes
        QTest::addColumn<int>("answer");       // 0 "Merge", 1 "Cancel"
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        QTest::newRow("csv: own") << int(CSV) << kUser << kUser << 1 << false << true;
        QTest::newRow("xml: own, no notes") << int(XML) << kUser << 0 << 1 << false << true;
        for (int format : {int(CSV), int(XML)}) {
            const char *f = format == CSV ? "csv" : "xml";
            QTest::addRow("%s: another's, Merge", f) << format << kOther << kOther << 0 << true << true;
            QTest::addRow("%s: another's, Cancel", f) << format << kOther << kOther << 1 << true << false;
        }
        QTest::newRow("xml: own entries, another's note, Merge") << int(XML) << kUser << kOther << 0 << true << true;
        QTest::newRow("csv: own entries, another's note, Cancel") << int(CSV) << kUser << kOther << 1 << true << false;
    }
    void ownerQuestion()
    {
        QFETCH(int, format);
        QFETCH(qint32, entryOwner);
        QFETCH(qint32, noteOwner);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        startJournal();
        QList<mExportJournal::Note> notes;
        if (noteOwner) notes << note(70, 100, QStringLiteral("a note"));
        testenv::writeFile(fileFor(format), journalFile(format, entryOwner, {entry(100, "first"), entry(101, "second")},
                                                        noteOwner, notes));
        const QStringList before = entryRows(kUser);
        mDialog::queueAnswers({answer});

        QVERIFY(runImport(w, fileFor(format)));

        QCOMPARE(mDialog::shownLog().size(), asked ? 1 : 0);
        if (asked) {
            const mDialog::Shown &q = mDialog::shownLog().first();
            QCOMPARE(q.icon, mDialog::Icon::Note);
            QCOMPARE(q.text, QStringLiteral("The imported log entries belong to another user."));
            QCOMPARE(q.info, QStringLiteral("Do you want to merge them with your log?"));
            QCOMPARE(q.buttons, (QStringList{"Merge", "Cancel"}));
        }
        const QStringList added = written ? QStringList{"100 17 first 0", "101 17 second 0"} : QStringList{};
        QCOMPARE(entryRows(kUser), before + added);
        QCOMPARE(w->list_main->rowCount(), before.size() + added.size());
        QCOMPARE(noteRows(kUser).size(), 1 + (written && noteOwner ? 1 : 0));
        QVERIFY(noteRows(kOther).isEmpty() && entryRows(kOther).isEmpty());
        QCOMPARE(mDialog::beepCount(), 1);
    }

    // Keys taken by any account's entry are passed over upward (past the
    // largest key comes the smallest); a note is given a key none of the
    // person's own notes has and follows its entry to the entry's new key;
    // only an entry's first note comes in; a category the person lacks
    // becomes none when the person chose so.
    void keysAndNotes_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(CSV);
        QTest::newRow("xml") << int(XML);
    }
    void keysAndNotes()
    {
        QFETCH(int, format);
        startJournal();
        jfix::addEntry({.id = 7, .owner = kOther, .desc = "theirs"});
        jfix::addEntry({.id = 2147483647, .owner = kOther, .desc = "their last"});
        addNote(41, 7, QStringLiteral("their note"), kOther);
        addCategory(901, kUser);
        addCategory(950, kOther);
        testenv::writeFile(fileFor(format),
                           journalFile(format, kUser,
                                       {entry(5, "five", 3), entry(6, "six", 901), entry(9, "nine", 950),
                                        entry(6, "six again"), entry(2147483647, "past the last key")},
                                       kUser,
                                       {note(40, 5, "note of five"), note(41, 6, "note of six"),
                                        note(50, 5, "second note of five"), note(60, 99, "nobody's note")}));

        mDialog::queueAnswers({1}); // "Import Uncategorized"
        QVERIFY(runImport(w, fileFor(format)));

        // Another account's category the person has none of the name of: asked first, nothing told after.
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text,
                 QStringLiteral("1 of the 5 entries in \"in%1\" names a category this account does not have: "
                                "\"Mine 950\".")
                     .arg(mExportText::extension(format)));
        QCOMPARE(entryRows(kUser),
                 (QStringList{"-2147483648 17 past the last key 0", "5 17 five before 0", "6 17 six before 0",
                              "8 17 five 3", "9 17 six 901", "10 17 nine 0", "11 17 six again 0"}));
        QCOMPARE(entryRows(kOther), (QStringList{"7 23 theirs 0", "2147483647 23 their last 0"}));
        QCOMPARE(noteRows(kUser), (QStringList{"40 5 17 note before", "41 8 17 note of five", "42 9 17 note of six",
                                               "43 11 17 note of six"}));
        QCOMPARE(noteRows(kOther), QStringList{"41 7 23 their note"});
        QCOMPARE(w->list_main->rowCount(), 7);
        QCOMPARE(mDialog::beepCount(), 1);
    }

    // Entries whose categories the account lacks are asked about before
    // anything is merged: Cancel and "Import Categories First" leave both
    // files byte for byte, the latter telling where the categories come in
    // (then the journal comes in whole, each entry in its category, no copy);
    // "Import Uncategorized" merges them without one and tells nothing after.
    void missingCategories_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("answer"); // 0 "Import Categories First", 1 "Import Uncategorized", 2 "Cancel"
        for (int format : {int(CSV), int(XML)})
            for (int answer : {0, 1, 2})
                QTest::addRow("%s, %s", format == CSV ? "csv" : "xml",
                              answer == 0   ? "categories first"
                              : answer == 1 ? "uncategorized"
                                            : "cancel")
                    << format << answer;
    }
    void missingCategories()
    {
        QFETCH(int, format);
        QFETCH(int, answer);
        startJournal();
        addCategory(950, kOther);
        addCategory(951, kOther);
        testenv::writeFile(fileFor(format), journalFile(format, kUser,
                                                        {entry(100, "a", 950), entry(101, "b", 951),
                                                         entry(102, "c", 950), entry(103, "d"), entry(104, "e", 3)},
                                                        kUser, {note(70, 101, "note of b")}));
        const QByteArray journal = testenv::readFile(App()->path2Main());
        const QByteArray notes = testenv::readFile(App()->path2Note());
        const QStringList before = entryRows(kUser);
        bool unchangedWhenAsked = false;
        {
            mDialog::AnswererScope answerer([&](const mDialog::Shown &) {
                unchangedWhenAsked =
                    testenv::readFile(App()->path2Main()) == journal && testenv::readFile(App()->path2Note()) == notes;
                return answer;
            });
            QVERIFY(runImport(w, fileFor(format)));
        }
        const QString name = QStringLiteral("in") + mExportText::extension(format);
        QVERIFY(mDialog::shownLog().size() >= 1);
        const mDialog::Shown &q = mDialog::shownLog().first();
        QVERIFY(unchangedWhenAsked);
        QCOMPARE(q.icon, mDialog::Icon::Caution);
        QCOMPARE(q.text, QStringLiteral("3 of the 5 entries in \"%1\" name categories this account does not have: "
                                        "\"Mine 950\", \"Mine 951\".")
                             .arg(name));
        QCOMPARE(q.buttons, (QStringList{"Import Categories First", "Import Uncategorized", "Cancel"}));
        QCOMPARE(q.defaultButton, 2);
        QCOMPARE(mDialog::beepCount(), 1);
        if (answer == 1) {
            QCOMPARE(mDialog::shownLog().size(), 1);
            const QStringList added = {"100 17 a 0", "101 17 b 0", "102 17 c 0", "103 17 d 0", "104 17 e 3"};
            QCOMPARE(entryRows(kUser), before + added);
            QCOMPARE(noteRows(kUser).size(), 2);
            return;
        }
        QCOMPARE(testenv::readFile(App()->path2Main()), journal);
        QCOMPARE(testenv::readFile(App()->path2Note()), notes);
        QCOMPARE(w->list_main->rowCount(), before.size());
        if (answer == 2) {
            QCOMPARE(mDialog::shownLog().size(), 1);
            return;
        }
        QCOMPARE(mDialog::shownLog().size(), 2);
        const QString how = mDialog::shownLog().last().text;
        QVERIFY2(how.startsWith(QStringLiteral("Nothing was imported."))
                     && how.contains(QStringLiteral("Custom Categories"))
                     && how.endsWith(QStringLiteral("Then import \"%1\" again.").arg(name)),
                 qPrintable(how));

        // As told: the categories through the categories window's Import, then the journal again.
        const QString categories = m_dir.filePath(QStringLiteral("categories.csv"));
        testenv::writeFile(categories, QByteArray("table,clas\rid,ownr,name\r950,23,Mine 950\r951,23,Mine 951\r"
                                                  "table,end\r"));
        {
            wind_clas window;
            window.show();
            mDialog::queueAnswers({0}); // "Add" another account's categories
            mSystemDialog::queue({true, categories});
            QVERIFY(testmenu::choose(&window, QStringLiteral("mi_file"), 4));
        }
        const QList<QStringList> own =
            dbfix::texts(App()->path2Main(), QStringLiteral("select id from clas where ownr=? order by name"), {kUser});
        QCOMPARE(own.size(), 2);
        mDialog::resetLog();
        QVERIFY(runImport(w, fileFor(format)));
        QVERIFY(mDialog::shownLog().isEmpty());
        const QStringList kept = {"100 17 a " + own[0][0], "101 17 b " + own[1][0], "102 17 c " + own[0][0],
                                  "103 17 d 0", "104 17 e 3"};
        QCOMPARE(entryRows(kUser), before + kept);
    }

    // A merge that fails part-way (a row either file refuses, a damaged notes
    // file, a text the cipher can't take) writes nothing to either file, says
    // what was not imported and does not beep.
    void failurePartWay_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("told");
        for (int format : {int(CSV), int(XML)}) {
            const char *f = format == CSV ? "csv" : "xml";
            QTest::addRow("%s: journal refuses entry 3", f) << format << "entry"
                                                            << "entry 3 could not be written";
            QTest::addRow("%s: notes refuse the second note", f) << format << "note"
                                                                 << "the note of entry 2 could not be written";
            QTest::addRow("%s: damaged notes file", f) << format << "damaged"
                                                       << "The file bW7Knote.dat is not a database.";
            QTest::addRow("%s: cipher fails on entry 2", f) << format << "cipher"
                                                            << "entry 2 could not be enciphered";
            QTest::addRow("%s: journal refused by the guard", f)
                << format << "guard" << "could not be imported. The file bW7KkvJL.dat is damaged.";
        }
    }
    void failurePartWay()
    {
        QFETCH(int, format);
        QFETCH(QString, cause);
        QFETCH(QString, told);
        startJournal(cause == QLatin1String("cipher"));
        if (cause == QLatin1String("entry"))
            jfix::exec(App()->path2Main(),
                       QStringLiteral("create trigger refuse before insert on main when new.desc='three' "
                                      "begin select raise(abort, 'refused'); end"));
        if (cause == QLatin1String("note"))
            jfix::exec(App()->path2Note(),
                       QStringLiteral("create trigger refuse before insert on kvJL when new.desc='note two' "
                                      "begin select raise(abort, 'refused'); end"));
        if (cause == QLatin1String("damaged")) testenv::writeFile(App()->path2Note(), QByteArray(4096, 'x'));
        if (cause == QLatin1String("cipher")) app()->failOn = QStringLiteral("two");
        if (cause == QLatin1String("guard")) {
            pagedamage::hideLastRow(App()->path2Main(), QStringLiteral("main"));
            {
                mDatabase db(App()->path2Main());
                QVERIFY(db.connect());
                QVERIFY(!db.checkWhole());
            }
        }
        testenv::writeFile(fileFor(format),
                           journalFile(format, kUser, {entry(1, "one"), entry(2, "two"), entry(3, "three")}, kUser,
                                       {note(1, 1, "note one"), note(2, 2, "note two"), note(3, 3, "note three")}));
        const QByteArray journal = testenv::readFile(App()->path2Main()), notes = testenv::readFile(App()->path2Note());

        QVERIFY(runImport(w, fileFor(format)));

        QCOMPARE(testenv::readFile(App()->path2Main()), journal);
        QCOMPARE(testenv::readFile(App()->path2Note()), notes);
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown &m = mDialog::shownLog().first();
        QCOMPARE(m.title, QStringLiteral("Import Alert"));
        QCOMPARE(m.icon, mDialog::Icon::Stop);
        QVERIFY2(m.text.contains(told) && m.text.contains(QStringLiteral("Nothing was imported")), qPrintable(m.text));
        // The damaged file is named once.
        if (cause == QLatin1String("damaged")) QCOMPARE(m.text.count(QStringLiteral("bW7Knote.dat")), 1);
        QCOMPARE(mDialog::beepCount(), 0);
        QCOMPARE(w->list_main->rowCount(), 2);
    }

    // A file that can't be read is told with its name and line (and column
    // in XML), an empty file or one that is no export of the program as such,
    // and changes nothing, without a beep; a file without entries gets the
    // note that there are none, and the beep.
    void badFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("beeps");
        const QByteArray head = "table,main\rid,ownr,desc,evnt,sdat,edat,dunk,clas,priv\r";
        const QByteArray row = "1,17,one,false,2024-01-01,,false,0,false\r";
        QTest::newRow("csv cut in a line") << int(CSV) << head + row + "2,17,tw"
                                           << "(line 4)" << 0;
        QTest::newRow("csv without its closing line") << int(CSV) << head + row << "(line 1)" << 0;
        QTest::newRow("csv, a day that does not exist")
            << int(CSV) << head + row + "2,17,two,false,2023-02-30,,false,0,false\rtable,end\r"
            << "(line 4)" << 0;
        QTest::newRow("csv, a key that is no number")
            << int(CSV) << head + "12abc,17,two,false,2023-02-03,,false,0,false\rtable,end\r"
            << "(line 3)" << 0;
        QTest::newRow("xml cut off") << int(
            XML) << QByteArray("<?xml version=\"1.0\"?>\r<Halvorn>\r\t<LogEntries ownr=\"17\">\r\t\t<Log id=\"1\"")
                                     << "(line 4, column" << 0;
        QTest::newRow("xml with a document type")
            << int(XML) << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE Halvorn [<!ENTITY e \"x\">]>\n<Halvorn/>")
            << "(line 2, column" << 0;
        QTest::newRow("csv without entries")
            << int(CSV) << QByteArray("table,clas\rid,ownr,name\r3,17,x\rtable,end\r") << QString() << 1;
        QByteArray csv = head;
        for (int k = 3; k < 22; ++k) csv += QByteArray::number(k) + ",17,caf\xC3\xA9,false,2024-01-01,,false,0,false\r";
        QTest::newRow("csv, caf and a byte that is not UTF-8 on line 22")
            << int(CSV) << csv + "22,17,caf\xE9,false,2024-01-01,,false,0,false\rtable,end\r"
            << "(line 22, column 10)" << 0;
        QTest::newRow("xml, caf and a byte that is not UTF-8 on line 22")
            << int(XML)
            << QByteArray("<?xml version=\"1.0\"?>\r<Halvorn>\r\t<LogEntries ownr=\"17\">\r")
                   + QByteArray("\r").repeated(18)
                   + "\t\t<Log id=\"1\" priv=\"false\"><Description "
                     "field=\"desc\">caf\xE9</Description></Log>\r\t</LogEntries>\r</Halvorn>\r"
            << "(line 22, column 57)" << 0;
        // A NUL, which no text keeps (one stored shows only what stands
        // before it), at its line and column: a byte, or its escape.
        QTest::newRow("csv, a NUL in a description")
            << int(CSV) << head + row + QByteArray("2,17,a\0b,false,2024-01-01,,false,0,false\rtable,end\r", 51)
            << "(line 4, column 7)" << 0;
        QTest::newRow("csv, \\x00 in a note")
            << int(CSV) << head + row + "table,end\rtable,kvJL\rid,ownr,main,desc\r5,17,1,n\\x00\rtable,end\r"
            << "(line 7, column 9)" << 0;
        // An element with more attributes than the export writes on any.
        QByteArray attributes;
        for (int k = 0; k < 100000; ++k) attributes += " a" + QByteArray::number(k) + "=\"x\"";
        QTest::newRow("xml, a Log of 100,000 attributes")
            << int(XML)
            << "<?xml version=\"1.0\"?>\r<Halvorn>\r\t<LogEntries ownr=\"17\">\r\t\t<Log" + attributes
                   + "/>\r\t</LogEntries>\r</Halvorn>\r"
            << "(line 4, column 3)" << 0;
        QTest::newRow("empty") << int(CSV) << QByteArray() << "is empty." << 0;
        QByteArray noise;
        for (int k = 0; k < 600; ++k) noise += char((k * 73 + 41) % 256);
        QTest::newRow("random bytes") << int(CSV) << noise << "is not an export of Halvorn." << 0;
    }
    void badFile()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        QFETCH(int, beeps);
        startJournal();
        testenv::writeFile(fileFor(format), bytes);
        const QStringList before = entryRows(kUser);

        QVERIFY(runImport(w, fileFor(format)));

        QCOMPARE(entryRows(kUser), before);
        QCOMPARE(noteRows(kUser).size(), 1);
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown &m = mDialog::shownLog().first();
        QCOMPARE(m.title, QStringLiteral("Import Alert"));
        if (where.isEmpty()) {
            QCOMPARE(m.icon, mDialog::Icon::Note);
            QCOMPARE(m.text, QStringLiteral("There are no log entries available for import."));
        } else {
            QCOMPARE(m.icon, mDialog::Icon::Stop);
            QVERIFY2(m.text.contains(where) && m.text.contains(QStringLiteral("Nothing was imported")),
                     qPrintable(m.text));
            QVERIFY2(m.text.contains(QStringLiteral("\"%1\"").arg(QFileInfo(fileFor(format)).fileName())),
                     qPrintable(m.text));
        }
        QCOMPARE(mDialog::beepCount(), beeps);
    }

    // What is chosen that is not a file is told in words and never read: a
    // link (not followed into the file it names), a named pipe (never waited
    // on), a folder. Nothing is imported, there is no beep, and it stays as it is.
    void notAFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("told"); // %1 the path chosen, %2 the file a link names
        QTest::newRow("a link to an export") << "link"
                                             << "\"%1\" is a link to \"%2\". Halvorn imports no file through a "
                                                "link: choose the file itself. Nothing was imported.";
        QTest::newRow("a named pipe") << "pipe" << "\"%1\" is a named pipe, not a file. Nothing was imported.";
        QTest::newRow("a folder") << "folder" << "\"%1\" is a folder, not a file. Nothing was imported.";
    }
    void notAFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, told);
        startJournal();
        const QString chosen = fileFor(CSV);
        const QString named = m_dir.filePath(QStringLiteral("export.csv"));
        const QByteArray exported("table,clas\rid,ownr,name\r3,17,x\rtable,end\r");
        QFile::remove(chosen);
        QDir(chosen).removeRecursively();
        testenv::writeFile(named, exported);
        if (what == "link") QVERIFY(QFile::link(named, chosen));
        else if (what == "pipe") QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
        else QVERIFY(QDir().mkdir(chosen));
        const QStringList before = entryRows(kUser);

        QVERIFY(runImport(w, chosen));

        QCOMPARE(entryRows(kUser), before);
        toldOneRefusal(QString(told).replace(QLatin1String("%1"), chosen).replace(QLatin1String("%2"), named));
        if (QTest::currentTestFailed()) return;
        const QFileInfo stays(chosen);
        QCOMPARE(stays.isSymLink(), what == "link");
        QCOMPARE(stays.isDir(), what == "folder");
        QCOMPARE(testenv::readFile(named), exported);
        if (what == "folder") QDir(chosen).removeRecursively();
        else QFile::remove(chosen);
    }

    // A file of a kind Halvorn writes but does not read back (its iCalendar
    // and HTML exports), or of any other kind, is told by its kind when it is
    // chosen; nothing is read or imported, and there is no beep.
    void otherKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("iCalendar export") << "journal.ics" << "is an iCalendar file";
        QTest::newRow("iCalendar, other ending") << "journal.ICAL" << "is an iCalendar file";
        QTest::newRow("HTML export") << "journal.htm" << "is an HTML file";
        QTest::newRow("HTML, long ending") << "journal.html" << "is an HTML file";
        QTest::newRow("another kind") << "journal.txt" << "is neither a CSV nor an XML file";
    }
    void otherKinds()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        startJournal();
        const QString chosen = m_dir.filePath(name);
        testenv::writeFile(chosen, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
        const QStringList before = entryRows(kUser);

        QVERIFY(runImport(w, chosen));

        QCOMPARE(entryRows(kUser), before);
        toldOneRefusal(
            QStringLiteral("The file \"%1\" %2: Halvorn imports its CSV and XML exports. Nothing was imported.")
                .arg(name, kind));
    }

    // A file larger than any export is refused by its size before it is read;
    // one of zeros below that is read only up to its first NUL. Either is told
    // in words, costs no memory of its size, and the program goes on (its
    // lock goes with its close, as always).
    void hugeFiles_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("told");
        QTest::newRow("20 GB") << (qint64(20) << 30)
                               << "The file \"in.csv\" is 20.0 GB, larger than any file Halvorn imports (1 GB at "
                                  "most). Nothing was imported.";
        QTest::newRow("2 GB of zeros") << (qint64(2) << 30)
                                       << "The file \"in.csv\" is 2.0 GB, larger than any file Halvorn imports (1 GB "
                                          "at most). Nothing was imported.";
        QTest::newRow("900 MB of zeros")
            << (qint64(900) << 20) << "The file \"in.csv\" is not an export of Halvorn. Nothing was imported.";
    }
    void hugeFiles()
    {
        QFETCH(qint64, size);
        QFETCH(QString, told);
        startJournal();
        QFile sparse(fileFor(CSV));
        QVERIFY(sparse.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(sparse.resize(size)); // no room taken: it reads as zeros
        sparse.close();
        const QStringList before = entryRows(kUser);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long peakBefore = usage.ru_maxrss; // kB

        QVERIFY(runImport(w, fileFor(CSV)));

        getrusage(RUSAGE_SELF, &usage);
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer writes a shadow byte for every eight bytes a buffer is given, touched or
        // not: a file within the bound is given its size, so its shadow is part of the peak.
        const long shadow = size <= (qint64(1) << 30) ? long(size / 8 / 1024) : 0;
#else
        const long shadow = 0;
#endif
        QVERIFY2(usage.ru_maxrss - peakBefore < 64 * 1024 + shadow,
                 qPrintable(QString::number(usage.ru_maxrss - peakBefore)));
        QFile::remove(fileFor(CSV));
        QCOMPARE(entryRows(kUser), before);
        toldOneRefusal(told);
        if (QTest::currentTestFailed()) return;
        const QString lock = mSaveFile::inFolder(App()->path2Doc(), kvJL_core::kLockFile);
        QVERIFY(QFileInfo::exists(lock));
        jfix::end();
        App()->close();
        QVERIFY(!QFileInfo::exists(lock));
    }

    // A cancelled file dialog ends the command without a word or a beep; a
    // list whose table no parser serves gives the stop message instead of
    // any dialog.
    void cancelAndNoParser()
    {
        startJournal();
        QVERIFY(testmenu::choose(w, QStringLiteral("mi_file"), 4)); // nothing queued: cancelled
        QCOMPARE(mSystemDialog::askedLog().size(), 1);
        QCOMPARE(mSystemDialog::askedLog().first().title, QStringLiteral("Record Import"));
        QCOMPARE(mSystemDialog::askedLog().first().filters.first(), QStringLiteral("CSV or XML (*.csv *.xml)"));
        QVERIFY(mDialog::shownLog().isEmpty());
        QCOMPARE(mDialog::beepCount(), 0);

        mSystemDialog::askedLog().clear();
        QWidget holder;
        OtherList list(&holder);
        list.importRecords();
        QVERIFY(mSystemDialog::askedLog().isEmpty());
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown &m = mDialog::shownLog().first();
        QCOMPARE(m.icon, mDialog::Icon::Stop);
        QCOMPARE(m.text, QStringLiteral("Unable to start an import session.  "));
        QCOMPARE(m.info, QStringLiteral("Contact Brondwick for further instructions."));
        QCOMPARE(m.buttons, QStringList{"OK"});
        QCOMPARE(mDialog::beepCount(), 0);
    }

    // The journal export read back into another account: every entry and note
    // arrives with its texts, dates, flags and category, blanks and tabs at
    // either end included; line ends come back as the system's (XML entry
    // texts keep theirs exactly).
    void roundTrip_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("fromEnciphered");
        QTest::addColumn<bool>("intoEnciphered");
        QTest::addColumn<int>("bio");              // the bio sections written ahead of the journal
        QTest::addColumn<bool>("categoriesFirst"); // the category export imported first
        QTest::newRow("csv") << int(CSV) << false << false << 0 << true;
        QTest::newRow("xml") << int(XML) << false << false << 0 << true;
        QTest::newRow("csv with the bio data") << int(CSV) << false << false << 7 << true;
        QTest::newRow("xml with the bio data") << int(XML) << false << false << 7 << true;
        QTest::newRow("csv into an enciphering account") << int(CSV) << false << true << 0 << true;
        QTest::newRow("xml from an enciphering account into one") << int(XML) << true << true << 0 << true;
        QTest::newRow("csv from an enciphering account") << int(CSV) << true << false << 0 << true;
        QTest::newRow("csv, categories not imported") << int(CSV) << false << false << 0 << false;
        QTest::newRow("xml, categories not imported") << int(XML) << false << false << 0 << false;
    }
    void roundTrip()
    {
        QFETCH(int, format);
        QFETCH(bool, fromEnciphered);
        QFETCH(bool, intoEnciphered);
        QFETCH(int, bio);
        QFETCH(bool, categoriesFirst);
        struct Row {
            QString desc, note; // note: null for none
            bool evnt, dunk, priv;
            QString sdat;
            QVariant edat;
            qint32 clas;
        };
        const QList<Row> rows = {
            {"comma, \"quote\", literal \\x2C \\x22 \\x0D, back\\slash \\", "note, \"quoted\", \\x0D and \\x5C literal",
             true, false, false, "0001-01-01", "9999-12-31", 902},
            {"CR\rLF\nCRLF\r\nend", "CR\rLF\nCRLF\r\n", false, true, true, "2024-02-29", QVariant(), 1},
            {"<b>&amp;</b> & <> \xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82\ttab", "  two blanks and a tab\t",
             true, false, false, "1900-01-01", "9999-01-01", 3},
            {"", "", false, false, false, "2000-12-31", "2001-01-01", 0},
            {"  blanks around  ", "\nline ends around\n", false, false, true, "2024-03-01", QVariant(), 901},
            {"\ntable,end\n%KEY%,%VAL%", QString(), false, false, false, "2024-03-02", QVariant(), 903},
            {"   ", "table,kvJL", false, false, false, "2024-03-03", QVariant(), 0},
            {"control \x01\x1F\x7F and \\x5C", "\x01 \\", false, false, false, "2024-03-04", QVariant(), 901},
            {"\xC2\xA0", "\xC2\xA0no-break spaces at the ends\xC2\xA0", false, false, false, "2024-03-05", QVariant(),
             0},
            {"\n", QString(), false, false, false, "2024-03-06", QVariant(), 0},
            {"no start date", QString(), false, false, false, QString(), QVariant(), 0},
        };
        auto normalised = [](QString s) {
            return s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        };

        jfix::Account source;
        source.encrypt = fromEnciphered;
        w = jfix::start(source);
        QVERIFY(w);
        // The person's own categories; one has a built-in one's name.
        const QHash<qint32, QString> custom = {{901, "  blanks, \"quoted\", \\x2C literal  "},
                                               {902, "<b>&amp;</b> Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC"},
                                               {903, "Allergies"}};
        for (auto c = custom.cbegin(); c != custom.cend(); ++c)
            jfix::exec(App()->path2Main(),
                       QStringLiteral("insert into clas (id,ownr,name,dadd,vers) values (?,?,?,?,?)"),
                       {c.key(), kUser, mDatabase::text(c.value()), mDatabase::today(), mDatabase::text("1.0")});
        int lost = 0;
        mCipher cipher(App()->userPwd());
        auto stored = [&](const QString &text) {
            QString s = text;
            if (fromEnciphered && !cipher.encrypt(text, s)) qWarning("the cipher failed");
            return s;
        };
        QStringList expected;
        for (qsizetype k = 0; k < rows.size(); ++k) {
            const Row &r = rows[k];
            const qint32 id = qint32(k + 1);
            jfix::addEntry({.id = id,
                            .desc = stored(r.desc),
                            .event = r.evnt,
                            .sdat = r.sdat,
                            .edat = r.edat,
                            .dunk = r.dunk,
                            .clas = r.clas,
                            .priv = r.priv,
                            .hide = fromEnciphered});
            if (!r.note.isNull()) addNote(100 + id, id, stored(r.note), kUser, fromEnciphered);
            const QString desc = format == CSV ? normalised(r.desc) : r.desc;
            const QString noteText = r.note.isNull() ? QStringLiteral("<none>") : normalised(r.note);
            // The category by its name: every one kept when the categories came first,
            // else those of a name the account has (a built-in one's).
            QString category =
                dbfix::texts(App()->path2Main(), QStringLiteral("select name from clas where id=?"), {r.clas})
                    .value(0, {QStringLiteral("<null>")})
                    .first();
            if (r.clas == 0) category = QStringLiteral("<null>");
            else if (!categoriesFirst && r.clas != 903 && custom.contains(r.clas)) {
                category = QStringLiteral("<null>");
                ++lost;
            }
            expected << QStringList{desc,
                                    r.evnt ? "1" : "0",
                                    r.sdat.isEmpty() ? "<null>" : r.sdat,
                                    r.edat.isNull() ? "<null>" : r.edat.toString(),
                                    r.dunk ? "1" : "0",
                                    category,
                                    r.priv ? "1" : "0",
                                    noteText}
                            .join(QLatin1Char('|'));
        }
        jfix::exec(App()->path2Biod(),
                   QStringLiteral("insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)"),
                   {kUser, QStringLiteral("1970-03-05"), 0, 3, QStringLiteral("2001-01-01"), QStringLiteral("1.2")});
        jfix::exec(
            App()->path2Biod(),
            QStringLiteral("insert into refr (id,name,type,phon,mail,adir,adnr,dadd,vers) values (?,?,?,?,?,?,?,?,?)"),
            {kUser, QStringLiteral("Ann, <Lee>"), 3, QStringLiteral("555,1234"), QStringLiteral("a@b.c"), 1, 0,
             QStringLiteral("2001-01-01"), QStringLiteral("1.2")});
        w->list_main->update();
        const QString path = exportfix::prepare(format, m_dir.path(), true, true, bio);
        exportfix::answerNext();
        QVERIFY(testmenu::choose(w, QStringLiteral("mi_file"), 5));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(testenv::readFile(path).contains("Ann, &lt;Lee&gt;")
                     || testenv::readFile(path).contains("Ann\\x2C <Lee>"),
                 bio != 0);
        // The categories' own export, from the categories window.
        QDir(m_dir.path()).mkdir(QStringLiteral("categories"));
        const QString categoryPath = exportfix::prepare(format, m_dir.filePath(QStringLiteral("categories")));
        {
            wind_clas categories;
            categories.show();
            exportfix::answerNext();
            QVERIFY(testmenu::choose(&categories, QStringLiteral("mi_file"), 5));
        }
        QVERIFY(QFileInfo::exists(categoryPath));

        w = loginAs(kOther, intoEnciphered);
        QVERIFY(w);
        if (categoriesFirst) {
            wind_clas categories;
            categories.show();
            mDialog::queueAnswers({0}); // "Add"
            mSystemDialog::queue({true, categoryPath});
            QVERIFY(testmenu::choose(&categories, QStringLiteral("mi_file"), 4));
            QCOMPARE(
                dbfix::texts(App()->path2Main(), QStringLiteral("select id from clas where ownr=?"), {kOther}).size(),
                custom.size());
        }
        mDialog::resetLog();
        mDialog::queueAnswers({0, 1}); // "Merge", then "Import Uncategorized" when asked
        // A new account's journal, without entries: the export comes back in through File "Import...".
        QCOMPARE(w->list_main->rowCount(), 0);
        QVERIFY(runImport(w, path));
        // The owner question, then, before the merge, the entries whose categories are missing.
        QCOMPARE(mDialog::shownLog().size(), lost ? 2 : 1);
        QCOMPARE(mDialog::shownLog().first().text, QStringLiteral("The imported log entries belong to another user."));
        if (lost)
            QVERIFY2(mDialog::shownLog().last().text.startsWith(
                         QStringLiteral("%1 of the %2 entries in \"%3\" name categories this account does not have")
                             .arg(lost)
                             .arg(rows.size())
                             .arg(QFileInfo(path).fileName())),
                     qPrintable(mDialog::shownLog().last().text));
        QCOMPARE(mDialog::beepCount(), 1);

        QHash<QString, QString> notes; // entry key -> note text
        for (const QStringList &n :
             dbfix::texts(App()->path2Note(), QStringLiteral("select main, desc, hide, ownr from kvJL where ownr=?"),
                          {kOther})) {
            QCOMPARE(n[2], QString(intoEnciphered ? "1" : "0"));
            notes.insert(n[0], plain(n[1], n[2] == QLatin1String("1")));
        }
        QStringList got;
        const QString today = mDatabase::today();
        for (const QStringList &e :
             dbfix::texts(App()->path2Main(),
                          QStringLiteral("select id, desc, hide, evnt, sdat, edat, dunk, "
                                         "(select name from clas where id=main.clas and ownr in (0, main.ownr)), "
                                         "priv, ownr, dadd, dmod, vers from main where ownr=?"),
                          {kOther})) {
            QCOMPARE(e[2], QString(intoEnciphered ? "1" : "0"));
            QCOMPARE(e.mid(10), (QStringList{today, "<null>", "1.2"}));
            got << QStringList{plain(e[1], e[2] == QLatin1String("1")),    e[3], e[4], e[5], e[6], e[7], e[8],
                               notes.value(e[0], QStringLiteral("<none>"))}
                       .join(QLatin1Char('|'));
        }
        expected.sort();
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(notes.size(), 8);
        // The list shows the texts in plain form.
        bool shown = false;
        for (int r = 0; r < w->list_main->rowCount(); ++r)
            shown = shown || w->list_main->cell(r, rbc_listMain::ColDesc) == QLatin1String("no start date");
        QVERIFY(shown);
    }
};

HALVORN_TEST_MAIN_APP(tst_journalImport, TestApp)
#include "tst_journalImport.moc"
