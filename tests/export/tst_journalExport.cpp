// The journal export from the journal list, as a person runs it (the
// assistant answered, the file read back): private entries in or out, notes
// in or out and numbered, the list's sort order by every column, every format
// well formed, an enciphered journal deciphered, and a text that can't be
// deciphered told once and never written as "Fail".
#include "../journal/JournalFixture.h"
#include "IcsReaders.h"
#include "PageDamage.h"

#include "export/rbc_xprtMain.h"
#include "export/wind_xprt.h"
#include "formats/mExportBiod.h"
#include "store/mBiodata.h"
#include "formats/mExportText.h"
#include "store/mDataFolder.h"
#include "store/mEncryption.h"
#include "store/mPrefKeys.h"
#include "store/mSchema.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include "controls/rbc_listModel.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {
// Texts as a person types them: separators, quotes, backslashes, a literal
// "\x2C", markup characters and line ends.
const QString kTypedEntry = QStringLiteral("Charlie & <b>, \"q\"; C:\\dir \\x2C\r\nline two");
const QString kTypedNote = QStringLiteral("note one, %VAL%\r\nEND:VCALENDAR \\x2C & <i>");
const QString kTypedFirst = QStringLiteral("Zo\u00eb \\x2C"), kTypedLast = QStringLiteral("<Lee> & \"Co\"");

// The text of an element as a reader sees it: line breaks as line ends,
// note marks and links left out, blanks at either end trimmed.
QString readText(QXmlStreamReader &xml)
{
    QString text;
    int skip = 0;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (skip || xml.name() == QLatin1String("sup") || xml.name() == QLatin1String("b")) ++skip;
            else if (xml.name() == QLatin1String("br")) text += QLatin1Char('\n');
        } else if (xml.isEndElement()) {
            --depth;
            if (skip) --skip;
        } else if (xml.isCharacters() && !skip) {
            text += xml.text();
        }
    }
    return text.trimmed();
}

using jfix::Entry;

void addNote(qint32 id, qint32 entry, const QString &text, bool hide = false)
{
    jfix::exec(App()->path2Note(),
               QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)"),
               {id, text, jfix::kUser, entry, hide ? 1 : 0, QStringLiteral("2024-05-01"), QStringLiteral("1.2")});
}

QString cipherText(const QString &text)
{
    mCipher cipher(App()->userPwd());
    QString stored;
    cipher.encrypt(text, stored);
    return stored;
}

// The lines of a CR-ended file.
QStringList lines(const QByteArray &bytes) { return QString::fromUtf8(bytes).split(QLatin1Char('\r')); }

// The ids of the CSV entry lines, in file order.
QStringList csvEntryIds(const QByteArray &bytes)
{
    QStringList ids;
    const QStringList l = lines(bytes);
    for (qsizetype i = l.indexOf("id,ownr,desc,evnt,sdat,edat,dunk,clas,priv") + 1; i > 0 && i < l.size(); ++i) {
        if (l[i] == QLatin1String("table,end")) break;
        ids << l[i].section(',', 0, 0);
    }
    return ids;
}
} // namespace

class tst_journalExport : public QObject {
    Q_OBJECT

    wind_main *w = nullptr;
    QTemporaryDir m_out;

    // Exports through the list's Export command with the assistant answered:
    // the options, then Next and Export. The file's bytes.
    QByteArray exportAs(int format, bool privates, bool notes, int bio = 0)
    {
        Dictionary *prefs = App()->prefs();
        prefs->setValue(mPrefKeys::xprv, privates);
        prefs->setValue(mPrefKeys::xnte, notes);
        prefs->setValue(mPrefKeys::xbio, bio);
        prefs->setValue(mPrefKeys::xfmt, format);
        prefs->setValue(mPrefKeys::xpth, m_out.path());
        const QString path = m_out.filePath(QStringLiteral("export") + mExportText::extension(format));
        QFile::remove(path);
        // The assistant answered once it shows; an export refused before it shows leaves the timer unfired.
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [] {
            wind_xprt *a = nullptr;
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *x = qobject_cast<wind_xprt *>(t); x && x->isVisible()) a = x;
            if (!a) qFatal("the assistant is not shown");
            auto *next = a->findChild<QPushButton *>(QStringLiteral("btn_xprtBar_0"));
            next->click(); // Next
            next->click(); // Export
        });
        answer.start(0);
        w->list_main->exportRecords();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void init()
    {
        w = jfix::start();
        QVERIFY(w);
        mDialog::setAnswerer([](const mDialog::Shown &) { return 0; });
        jfix::exec(App()->path2Main(), QStringLiteral("insert into clas (id,ownr,name,dadd,vers) values (?,?,?,?,?)"),
                   {901, jfix::kUser, QStringLiteral("Zeta & <Co>"), mDatabase::today(), QStringLiteral("1.0")});
        jfix::exec(App()->path2Main(), QStringLiteral("insert into clas (id,ownr,name,dadd,vers) values (?,?,?,?,?)"),
                   {900, jfix::kUser, QStringLiteral("Alpha"), mDatabase::today(), QStringLiteral("1.0")});
        // 1 public with a note, 2 private with a note, 3 public without, 4 of another account.
        jfix::addEntry({.id = 1,
                        .desc = "beta, with \"comma\"\nand a line",
                        .event = true,
                        .sdat = "2024-02-01",
                        .edat = "2024-02-10",
                        .clas = 901});
        jfix::addEntry({.id = 2, .desc = "alpha private", .sdat = "2024-03-01", .clas = 900, .priv = true});
        jfix::addEntry({.id = 3, .desc = "Charlie & <b>", .event = true, .sdat = "2024-01-01", .edat = "9999-01-01"});
        jfix::addEntry({.id = 4, .owner = jfix::kOther, .desc = "not mine", .sdat = "2024-01-05"});
        addNote(11, 1, QStringLiteral("note one, %VAL%\r\nEND:VCALENDAR"));
        addNote(12, 2, QStringLiteral("note two"));
        w->list_main->update();
    }
    void cleanup()
    {
        jfix::end();
        mDialog::setAnswerer({});
    }

    // The bio block by the chosen sections ("xbio"): the bio part of the
    // stored rows, and nothing else, ahead of the journal; nothing for 0.
    void bioBlock_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("mask");
        for (int format : {1, 2, 3, 4})
            for (int mask : {0, 1, 2, 4, 7}) QTest::addRow("format %d, mask %d", format, mask) << format << mask;
    }
    void bioBlock()
    {
        QFETCH(int, format);
        QFETCH(int, mask);
        const QString bio = App()->path2Biod();
        jfix::exec(
            bio, QStringLiteral("insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)"),
            {jfix::kUser, QStringLiteral("1970-03-05"), 0, 3, QStringLiteral("2001-01-01"), QStringLiteral("1.2")});
        jfix::exec(bio,
                   QStringLiteral("insert into medi (id,mphy,mnum,mspn,hval,hunt,wval,wunt,thrm,blut,rhes,dadd,vers) "
                                  "values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   {jfix::kUser, QStringLiteral("North, Clinic & Lab"), 807, 1, 180, 2, 75.5, 2, 1, 4, 0,
                    QStringLiteral("2001-01-01"), QStringLiteral("1.2")});
        jfix::exec(
            bio,
            QStringLiteral("insert into refr (id,name,type,phon,mail,adir,adnr,dadd,vers) values (?,?,?,?,?,?,?,?,?)"),
            {jfix::kUser, QStringLiteral("Ann <Lee>"), 3, QStringLiteral("555,1234"), QStringLiteral("a@b.c"), 1, 0,
             QStringLiteral("2001-01-01"), QStringLiteral("1.2")});
        mBiodata::Record rec;
        mDatabase db(bio);
        QVERIFY(mBiodata::read(db, App()->path2User(), jfix::kUser, rec));
        QVERIFY(rec.hasGnrl && rec.hasMedi && rec.hasRefr);
        QByteArray part = mExportBiod::part(rec, mask, format, App()->userFull(), App()->key2str(jfix::kUser)).toUtf8();
        if (format == mExportText::ICal) part = icsread::contentLines(part);
        QCOMPARE(part.isEmpty(), mask == 0);

        const QByteArray without = exportAs(format, true, false, 0);
        const QByteArray with = exportAs(format, true, false, mask);
        const qsizetype at = mask ? with.indexOf(part) : 0;
        QVERIFY(at >= 0);
        QVERIFY(at < with.indexOf("Charlie")); // ahead of the journal
        QCOMPARE(with.left(at) + with.mid(at + part.size()), without);
        if (format == mExportText::CSV)
            QCOMPARE(with.count("table,end\r"), without.count("table,end\r") + (mask ? 1 : 0));
        if (format == mExportText::XML) {
            QXmlStreamReader reader(with);
            while (!reader.atEnd()) reader.readNext();
            QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        }
    }

    // Private entries and notes in or out by the assistant's choices; notes
    // numbered in the order of their entries, only of written entries.
    void options_data()
    {
        QTest::addColumn<bool>("privates");
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("noteLines");
        QTest::newRow("public, no notes") << false << false << QStringList{"3", "1"} << QStringList{};
        QTest::newRow("public with notes")
            << false << true << QStringList{"3", "1"} << QStringList{"11,17,1,note one\\x2C %VAL%\\x0DEND:VCALENDAR"};
        QTest::newRow("all, no notes") << true << false << QStringList{"3", "1", "2"} << QStringList{};
        QTest::newRow("all with notes") << true << true << QStringList{"3", "1", "2"}
                                        << QStringList{"11,17,1,note one\\x2C %VAL%\\x0DEND:VCALENDAR",
                                                       "12,17,2,note two"};
    }
    void options()
    {
        QFETCH(bool, privates);
        QFETCH(bool, notes);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, noteLines);
        w->list_main->header()->setSortIndicator(rbc_listMain::ColSdat, Qt::AscendingOrder);
        w->list_main->HeaderPressed(rbc_listMain::ColSdat);
        mDialog::resetLog();
        const QByteArray csv = exportAs(mExportText::CSV, privates, notes);
        QCOMPARE(csvEntryIds(csv), ids);
        QVERIFY(csv.contains(
            "\r1,17,beta\\x2c with \\x22comma\\x22\\x0Dand a line,true,2024-02-01,2024-02-10,false,901,false\r"));
        const QStringList l = lines(csv);
        const qsizetype at = l.indexOf("table,kvJL");
        if (noteLines.isEmpty()) {
            QCOMPARE(at, -1);
        } else {
            QCOMPARE(l.mid(at + 1, noteLines.size() + 2),
                     QStringList{"id,ownr,main,desc"} + noteLines + QStringList{"table,end"});
        }
        QCOMPARE(mDialog::beepCount(), 1);
        QVERIFY(mDialog::shownLog().isEmpty());

        // The XHTML marks: the n-th written entry with a note carries [n].
        const QByteArray html = exportAs(mExportText::HTML, privates, notes);
        QCOMPARE(html.contains("<sup id=\"log1\"><a href=\"#note1\">[1]</a></sup>"), notes);
        QCOMPARE(html.contains("<li id=\"note2\">"), notes && privates);
    }

    // The export follows the list's order: every sortable column, both ways;
    // an unsortable column gives the file's own order.
    void sortOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("Log Entries") << int(rbc_listMain::ColDesc) << false << QStringList{"3", "2", "1"};
        QTest::newRow("Log Entries, descending") << int(rbc_listMain::ColDesc) << true << QStringList{"1", "2", "3"};
        QTest::newRow("Began") << int(rbc_listMain::ColSdat) << false << QStringList{"3", "1", "2"};
        QTest::newRow("Began, descending") << int(rbc_listMain::ColSdat) << true << QStringList{"2", "1", "3"};
        QTest::newRow("Ended") << int(rbc_listMain::ColEdat) << false << QStringList{"2", "1", "3"};
        QTest::newRow("Category") << int(rbc_listMain::ColClas) << false << QStringList{"3", "2", "1"};
        QTest::newRow("Category, descending") << int(rbc_listMain::ColClas) << true << QStringList{"1", "2", "3"};
    }
    void sortOrder()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QStringList, ids);
        w->list_main->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        w->list_main->HeaderPressed(column);
        QCOMPARE(csvEntryIds(exportAs(mExportText::CSV, true, false)), ids);
    }

    // In the order of the texts, enciphered ones go out where they read, as
    // the list shows them, among the plain ones.
    void encipheredSortOrder_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("asc") << false << QStringList{"5", "1", "2", "6", "3"};
        QTest::newRow("desc") << true << QStringList{"3", "6", "2", "1", "5"};
    }
    void encipheredSortOrder()
    {
        QFETCH(bool, descending);
        QFETCH(QStringList, ids);
        const QString main = App()->path2Main();
        jfix::exec(main, QStringLiteral("update main set desc=?, hide=1 where id=1"),
                   {cipherText(QStringLiteral("aaa"))});
        jfix::exec(main, QStringLiteral("update main set desc=?, hide=1 where id=3"),
                   {cipherText(QStringLiteral("zzz"))});
        jfix::addEntry({.id = 5, .desc = QStringLiteral("AAA")});
        jfix::addEntry({.id = 6, .desc = cipherText(QStringLiteral("mmm")), .hide = true});
        w->list_main->header()->setSortIndicator(rbc_listMain::ColDesc,
                                                 descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        w->list_main->HeaderPressed(rbc_listMain::ColDesc);
        QStringList shown;
        for (int r = 0; r < w->list_main->rowCount(); ++r) shown << w->list_main->cell(r, rbc_listMain::ColKey);
        QCOMPARE(shown, ids);
        QCOMPARE(csvEntryIds(exportAs(mExportText::CSV, true, true)), ids);
    }

    // Every format is written whole; the XML and XHTML files parse, and
    // iCalendar values never start a property of their own.
    void formats()
    {
        for (const int format : {mExportText::ICal, mExportText::HTML, mExportText::XML}) {
            const QByteArray bytes = exportAs(format, true, true);
            if (format == mExportText::ICal) {
                QCOMPARE(QString::fromUtf8(bytes).split("\r\n").count("END:VCALENDAR"), 1);
                QVERIFY(bytes.contains("\r\nDESCRIPTION:note one\\, %VAL%\\nEND:VCALENDAR\r\n"));
                QVERIFY(bytes.contains("\r\nCATEGORIES:Zeta & <Co>\r\n"));
                continue;
            }
            QXmlStreamReader reader(bytes);
            int logs = 0, notes = 0;
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isStartElement()
                    && (reader.name() == QLatin1String("Log") || reader.name() == QLatin1String("tr")))
                    ++logs;
                if (reader.isStartElement()
                    && (reader.name() == QLatin1String("Note") || reader.name() == QLatin1String("li")))
                    ++notes;
            }
            QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
            QCOMPARE(logs, format == mExportText::XML ? 3 : 4); // the XHTML table's head row too
            QCOMPARE(notes, 2);
            QVERIFY(bytes.contains("Zeta &amp; &lt;Co&gt;"));
            QVERIFY(bytes.contains("Charlie &amp; &lt;b&gt;"));
        }
    }

    // An enciphered journal goes out deciphered; a text that can't be
    // deciphered is written empty, told once after the export (no beep), and
    // "Fail" is never written.
    void enciphered()
    {
        jfix::exec(App()->path2Main(), QStringLiteral("update main set desc=?, hide=1 where id=3"),
                   {cipherText(QStringLiteral("Charlie, clear"))});
        jfix::exec(App()->path2Main(), QStringLiteral("update main set desc=?, hide=1 where id=1"),
                   {QStringLiteral("@@not base64@@")});
        jfix::exec(App()->path2Note(), QStringLiteral("update kvJL set desc=?, hide=1 where id=12"),
                   {cipherText(QStringLiteral("note two, clear"))});
        jfix::exec(App()->path2Note(), QStringLiteral("update kvJL set desc=?, hide=1 where id=11"),
                   {QStringLiteral("@@bad@@")});
        w->list_main->header()->setSortIndicator(rbc_listMain::ColSdat, Qt::AscendingOrder);
        w->list_main->HeaderPressed(rbc_listMain::ColSdat);
        mDialog::resetLog();
        const QByteArray csv = exportAs(mExportText::CSV, true, true);
        QVERIFY(csv.contains("\r3,17,Charlie\\x2c clear,true,"));
        QVERIFY(csv.contains("\r1,17,,true,2024-02-01,"));
        QVERIFY(csv.contains("\r12,17,2,note two\\x2C clear\r"));
        QVERIFY(csv.contains("\r11,17,1,\r"));
        QVERIFY(!csv.contains("Fail"));
        QCOMPARE(mDialog::beepCount(), 0);
        QStringList told;
        for (const mDialog::Shown &s : mDialog::shownLog())
            if (s.title == rbc_xprtCore::kAlertTitle) told << s.text;
        QCOMPARE(told,
                 QStringList{rbc_xprtMain::kUndecipheredMessage + QStringLiteral("the entry of 2024-02-01, note 1.")});
    }

    // An XHTML export shows each text as it was typed: the headings, the
    // entries, their categories and the notes read back from the parsed
    // document exactly, line ends as line breaks, nothing escaped but markup.
    void htmlTexts()
    {
        jfix::exec(App()->path2Main(), QStringLiteral("update main set desc=? where id=3"), {kTypedEntry});
        jfix::exec(App()->path2Note(), QStringLiteral("update kvJL set desc=? where id=11"), {kTypedNote});
        jfix::exec(App()->path2User(), QStringLiteral("update logn set pnom=?, snom=? where id=?"),
                   {kTypedFirst, kTypedLast, jfix::kUser});
        jfix::exec(App()->path2Biod(), QStringLiteral("insert into refr (id,name,type,dadd,vers) values (?,?,?,?,?)"),
                   {jfix::kUser, kTypedEntry, 1, QStringLiteral("2001-01-01"), QStringLiteral("1.2")});
        w->list_main->header()->setSortIndicator(rbc_listMain::ColSdat, Qt::AscendingOrder);
        w->list_main->HeaderPressed(rbc_listMain::ColSdat);
        const QByteArray html = exportAs(mExportText::HTML, true, true, 4);
        QVERIFY(!html.contains("\\x5C") && !html.contains("&#13;"));

        QStringList headings, cells, items, contact;
        QXmlStreamReader xml(html);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("h1")) headings << readText(xml);
            else if (xml.name() == QLatin1String("td")) cells << readText(xml);
            else if (xml.name() == QLatin1String("li")) items << readText(xml);
            else if (xml.name() == QLatin1String("dd")) contact << readText(xml);
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        const QString name = kTypedFirst + QLatin1Char(' ') + kTypedLast;
        QCOMPARE(headings, (QStringList{"Patient: " + name, name + "'s Health Log", name + "'s Health Notes"}));
        const QString entry = QString(kTypedEntry).replace("\r\n", "\n");
        QCOMPARE(cells.mid(4, 4), (QStringList{entry, "2024-01-01", "Continuing", "-----"})); // after the head row
        QCOMPARE(cells.mid(8, 4),
                 (QStringList{"beta, with \"comma\"\nand a line", "2024-02-01", "2024-02-10", "Zeta & <Co>"}));
        QCOMPARE(items, (QStringList{QString(kTypedNote).replace("\r\n", "\n"), "note two"}));
        QCOMPARE(contact.value(0), entry);
    }

    // The iCalendar export as other programs read it: every entry an event
    // on its days, every note a journal entry related to its entry's event,
    // the bio block's values on the calendar.
    void icalendarReaders_data()
    {
        QTest::addColumn<bool>("notes");
        QTest::addColumn<int>("bio");
        QTest::newRow("entries") << false << 0;
        QTest::newRow("entries and notes") << true << 0;
        QTest::newRow("bio, entries and notes") << true << 7;
    }
    void icalendarReaders()
    {
        QFETCH(bool, notes);
        QFETCH(int, bio);
        jfix::exec(App()->path2Main(), QStringLiteral("update main set desc=? where id=3"), {kTypedEntry});
        jfix::exec(App()->path2Note(), QStringLiteral("update kvJL set desc=? where id=11"), {kTypedNote});
        jfix::exec(App()->path2Biod(),
                   QStringLiteral("insert into medi (id,mphy,mnum,mspn,hval,hunt,wval,wunt,thrm,blut,rhes,dadd,vers) "
                                  "values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   {jfix::kUser, kTypedEntry, 807, 1, 180, 2, 75.5, 2, 1, 4, 0, QStringLiteral("2001-01-01"),
                    QStringLiteral("1.2")});
        const QByteArray bytes = exportAs(mExportText::ICal, true, notes, bio);
        const QString path = m_out.filePath(QStringLiteral("export.ics"));
        QList<QVariantMap> found;
        QString why;
        QVERIFY2(icsread::read(path, found, why), qPrintable(why));

        const QVariantMap calendar = found.value(0);
        QCOMPARE(calendar.value("name").toString(), QString("VCALENDAR"));
        QCOMPARE(calendar.value("VERSION").toString(), QString("2.0"));
        QVERIFY(calendar.value("PRODID").toString().contains("Halvorn"));
        QCOMPARE(calendar.value("X-KVJL-BIOD-MEDI-PRO").toString(),
                 bio ? QString(kTypedEntry).replace("\r\n", "\n") : QString());

        const QString at = "-17@" + mExportText::bundleId();
        const QMap<QString, QVariantMap> events = icsread::byUid(found, "VEVENT");
        QCOMPARE(events.keys(), (QStringList{"main-1" + at, "main-2" + at, "main-3" + at}));
        // Summary, first day, the day after the last (none without an end), category, class.
        const QList<QStringList> expected{
            {"beta, with \"comma\"\nand a line", "2024-02-01", "2024-02-11", "Zeta & <Co>", "PUBLIC"},
            {"alpha private", "2024-03-01", "", "Alpha", "PRIVATE"},
            {QString(kTypedEntry).replace("\r\n", "\n"), "2024-01-01", "", "-----", "PUBLIC"}};
        for (int i = 0; i < 3; ++i) {
            const QVariantMap e = events.value(QStringLiteral("main-%1").arg(i + 1) + at);
            QCOMPARE(
                (QStringList{e.value("SUMMARY").toString(), e.value("DTSTART").toString(), e.value("DTEND").toString(),
                             e.value("CATEGORIES").toStringList().join('|'), e.value("CLASS").toString()}),
                expected[i]);
            QVERIFY2(
                QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT00:00:00Z$").match(e.value("DTSTAMP").toString()).hasMatch(),
                qPrintable(e.value("DTSTAMP").toString()));
        }

        const QMap<QString, QVariantMap> journals = icsread::byUid(found, "VJOURNAL");
        QCOMPARE(found.size(), 1 + 3 + (notes ? 2 : 0));
        QCOMPARE(journals.size(), notes ? 2 : 0);
        if (notes) {
            const QVariantMap one = journals.value("note-11" + at), two = journals.value("note-12" + at);
            QCOMPARE(one.value("DESCRIPTION").toString(), QString(kTypedNote).replace("\r\n", "\n"));
            QCOMPARE(one.value("RELATED-TO").toString(), "main-1" + at);
            QCOMPARE(one.value("DTSTAMP").toString(), QString("2024-05-01T00:00:00Z"));
            QCOMPARE(two.value("DESCRIPTION").toString(), QString("note two"));
            QCOMPARE(two.value("RELATED-TO").toString(), "main-2" + at);
        }
        // The same records keep their UIDs in the next export.
        QCOMPARE(exportAs(mExportText::ICal, true, notes, bio), bytes);
    }

    // Cancel in the assistant writes nothing and says nothing.
    // A journal file damaged in the middle of its entries: the list tells how
    // many it shows, and the export tells and writes nothing, not the first part.
    void damagedMidTable()
    {
        dbfix::damageMidTable(App()->path2Main(), jfix::kUser);
        if (QTest::currentTestFailed()) return;

        mDialog::resetLog();
        w->list_main->update();
        QTRY_COMPARE(mDialog::shownLog().size(), 1);
        const int shown = w->list_main->rows()->rowCount();
        QVERIFY(shown < 1003);
        QCOMPARE(mDialog::shownLog()[0].text.left(36), QStringLiteral("The journal file is damaged: its rec"));
        QVERIFY2(mDialog::shownLog()[0].text.endsWith(
                     QStringLiteral("The list shows only the %1 entries read before the damage.").arg(shown)),
                 qPrintable(mDialog::shownLog()[0].text));

        for (const int format : {mExportText::CSV, mExportText::XML}) {
            mDialog::resetLog();
            QCOMPARE(exportAs(format, true, true), QByteArray("<missing>"));
            QCOMPARE(mDialog::shownLog().size(), 1);
            QVERIFY(mDialog::shownLog()[0].text.startsWith(QStringLiteral("The journal file is damaged: ")));
            QVERIFY(mDialog::shownLog()[0].text.endsWith(QStringLiteral("Nothing was exported.")));
            QCOMPARE(mDialog::beepCount(), 0);
        }
    }

    // A file the export needs that is removed, cut short, replaced by one that is no database or holds a row that
    // damage hides (with the file's time put back or not) while the program runs: the export is refused, told once
    // naming the file and why, with "Nothing was exported."; no file is written, there is no beep, the data files are
    // as they were and a damaged one is marked. The notes file counts only when the notes are asked for.
    void fileLostWhileRunning_data()
    {
        pagedamage::lostFileRows(QStringLiteral("exported"), "notes removed, notes not asked for");
    }
    void fileLostWhileRunning()
    {
        QFETCH(QString, which);
        QFETCH(QString, how);
        QFETCH(bool, notes);
        QFETCH(QString, told);
        const QString file = which == QLatin1String("notes") ? App()->path2Note() : App()->path2Main();
        pagedamage::lose(file, which == QLatin1String("notes") ? mSchema::kNote : mSchema::kMain, how);
        const QStringList files{App()->path2Main(), App()->path2Note()};
        const QList<QByteArray> before = pagedamage::bytesOf(files);
        mDialog::resetLog();
        const QByteArray written = exportAs(mExportText::CSV, true, notes);
        QStringList shown;
        for (const mDialog::Shown &m : mDialog::shownLog()) shown << m.text;
        if (told.isEmpty()) {
            QVERIFY2(written.contains("Charlie"), written.constData());
            QVERIFY(shown.isEmpty());
            QCOMPARE(mDialog::beepCount(), 1);
            return;
        }
        QCOMPARE(written, QByteArray("<missing>"));
        QCOMPARE(shown, QStringList{told});
        QCOMPARE(mDialog::beepCount(), 0);
        QVERIFY(pagedamage::bytesOf(files) == before);
        QCOMPARE(mDataFolder::isMarkedDamaged(file), how != QLatin1String("removed"));
        mDataFolder::clearDamaged(file);
    }

    void cancelled()
    {
        App()->prefs()->setValue(mPrefKeys::xpth, m_out.path());
        for (const QString &f : QDir(m_out.path()).entryList(QDir::Files)) QFile::remove(m_out.filePath(f));
        mDialog::resetLog();
        QTimer::singleShot(0, [] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *x = qobject_cast<wind_xprt *>(t); x && x->isVisible()) x->reject();
        });
        w->list_main->exportRecords();
        QVERIFY(QDir(m_out.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(mDialog::beepCount(), 0);
    }
};

HALVORN_TEST_MAIN(tst_journalExport)
#include "tst_journalExport.moc"
