// The journal and notes sections of a journal export, byte for byte in each
// format, the escapes of awkward texts (and that CSV and XML read back), and
// the order clause rebuilt from the list's known columns.
#include "../support/RamTemp.h"
#include "formats/mExportJournal.h"
#include "formats/mExportText.h"
#include "formats/mImportRecords.h"
#include "store/mJournalOrder.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

using namespace mExportJournal;

namespace {
// The id 40, owner 3 and category 7 all differ, so swapped columns show up in the expected texts.
// The change date and the note tag keep their defaults, which gives records without a
// LAST-MODIFIED line and without a note marker.
Entry entry()
{
    Entry e;
    e.id = 40;
    e.ownr = 3;
    e.clas = 7;
    e.evnt = true;
    e.dunk = false;
    e.priv = false;
    e.desc = "Flu, \"mild\"";
    e.sdat = "2024-03-01";
    e.edat = "9999-01-01";
    e.dadd = "2024-03-02";
    e.ctag = "Illness";
    return e;
}

// Entry 40 and owner 3 match entry(), so the RELATED-TO of the note is the UID of that entry, and
// the import test can look the note up under 40.
Note note()
{
    Note n;
    n.id = 12;
    n.ownr = 3;
    n.main = 40;
    n.desc = "a, b\nok";
    n.dadd = "2024-03-02";
    return n;
}

// The CSV fields of one line, each unescaped.
QStringList csvFields(const QString &line)
{
    QStringList out;
    // Split first, unescape after: the other way round the commas written as \x2C would be back in
    // the line and cut a field in two.
    for (const QString &f : line.split(QLatin1Char(','))) out << mExportText::unescape(f);
    return out;
}
} // namespace

class tst_exportJournal : public QObject {
    Q_OBJECT
private slots:
    void sectionHeads_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("notes");
        // The formats are plain numbers here: 1 CSV, 2 iCalendar, 3 XHTML, 4 XML. XHTML has its
        // own test below. The CSV head of the notes opens with \r, which leaves a blank line after
        // the foot of the entries.
        QTest::newRow("csv") << 1 << "table,main\rid,ownr,desc,evnt,sdat,edat,dunk,clas,priv\r"
                             << "\rtable,kvJL\rid,ownr,main,desc\r";
        QTest::newRow("ical") << 2 << "COMMENT:health journal\rX-KVJL-MAIN-GRP:RSVD\r"
                              << ""; // each note is a VJOURNAL
        QTest::newRow("xml") << 4 << "\t<LogEntries table=\"main\" ownr=\"7\" grup=\"RSVD\" vers=\"1.2\">\r"
                             << "\r\t<LogNotes table=\"kvJL\" ownr=\"7\" vers=\"1.2\">\r";
        QTest::newRow("other") << 9 << ""
                               << "";
    }
    void sectionHeads()
    {
        QFETCH(int, format);
        QFETCH(QString, entries);
        QFETCH(QString, notes);
        QCOMPARE(entryHead(format, 7, QStringLiteral("A & B")), entries);
        QCOMPARE(noteHead(format, 7, QStringLiteral("A & B")), notes);
    }

    void htmlHeads()
    {
        const QString head = entryHead(3, 7, QStringLiteral("Ann <&> Lee"));
        // The size also guards the middle of the head, which the two checks below don't look at:
        // 371 characters of template, less 5 for the mark, plus 21 for the name with its three
        // entities, make 387.
        QCOMPARE(head.size(), 371 - 5 + 21); // the template, "%NOM%" replaced by the escaped name
        QVERIFY(head.startsWith("<center>\r\t<h1>Ann &lt;&amp;&gt; Lee's Health Log</h1>\r</center>\r<table "));
        QVERIFY(head.endsWith("\t\t<td align=\"center\">Category</td>\r\t</tr>\r\t\r"));
        QCOMPARE(noteHead(3, 7, QString()), "\r<center>\r\t<h1>'s Health Notes</h1>\r</center>\r<ol>\r");
        QCOMPARE(entryFoot(3) + noteFoot(3), "</table>\r</ol>\r");
        QCOMPARE(entryFoot(1) + noteFoot(1), "table,end\rtable,end\r");
        // iCalendar has nothing to close here, since each entry and each note ends with its own
        // END line.
        QCOMPARE(entryFoot(2) + noteFoot(2), "");
        QCOMPARE(entryFoot(4) + noteFoot(4), "\t</LogEntries>\r\t</LogNotes>\r");
    }

    // One entry record per format, byte for byte.
    void entryRecords_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("ntag");
        QTest::addColumn<QString>("record");
        // The hex digits are lower case in an entry (\x2c, \x22) but upper case in a note (\x2C,
        // \x0D). The comparison is exact, so a shared escape for both would have to keep the
        // difference. Both forms read back.
        QTest::newRow("csv") << 1 << 0 << "40,3,Flu\\x2c \\x22mild\\x22,true,2024-03-01,9999-01-01,false,7,false";
        // There is no DTEND, because the stop year 9999 means no end, and no LAST-MODIFIED,
        // because dmod is empty. DTSTAMP is the day added, 2024-03-02, at midnight UTC.
        QTest::newRow("ical")
            << 2 << 0
            << "BEGIN:VEVENT\rUID:main-40-3@net.brondwick.halvorn\rDTSTAMP:20240302T000000Z\r"
               "DTSTART;VALUE=DATE:20240301\rCLASS:PUBLIC\rCATEGORIES:Illness\rSUMMARY:Flu\\, \"mild\"\r"
               "X-KVJL-MAIN-EVENT:true\rX-KVJL-MAIN-UNKN:false\rX-KVJL-MAIN-ID:40\rEND:VEVENT\r";
        QTest::newRow("html") << 3 << 0
                              << "\t<tr>\r\t\t<td  align=\"left\" bgcolor=\"#e6e6e6\">\r\t\t\tFlu, \"mild\"\r\t\t\t\r"
                                 "\t\t</td>\r\t\t<td  align=\"center\" bgcolor=\"#e6e6e6\">2024-03-01</td>\r"
                                 "\t\t<td  align=\"center\" bgcolor=\"#e6e6e6\">Continuing</td>\r"
                                 "\t\t<td  align=\"center\" bgcolor=\"#e6e6e6\">Illness</td>\r\t</tr>\r";
        // Tag 3 gives the marker the id log3 and a link to note3. noteRecord() writes the other
        // end from a position that counts from 0, so position 0 is note1 with a link back to log1.
        // The tag of an entry therefore has to be the position of its note plus 1.
        QTest::newRow("html note 3") << 3 << 3
                                     << "\t<tr>\r\t\t<td  align=\"left\" bgcolor=\"#e6e6e6\">\r\t\t\tFlu, \"mild\"\r"
                                        "\t\t\t<sup id=\"log3\"><a href=\"#note3\">[3]</a></sup>\r\r"
                                        "\t\t</td>\r\t\t<td  align=\"center\" bgcolor=\"#e6e6e6\">2024-03-01</td>\r"
                                        "\t\t<td  align=\"center\" bgcolor=\"#e6e6e6\">Continuing</td>\r"
                                        "\t\t<td  align=\"center\" bgcolor=\"#e6e6e6\">Illness</td>\r\t</tr>\r";
        QTest::newRow("xml") << 4 << 0
                             << "\t\t<Log id=\"40\" priv=\"false\" dadd=\"2024-03-02\" dmod=\"----\">\r"
                                "\t\t\t<Description field=\"desc\">Flu, \"mild\"</Description>\r"
                                "\t\t\t<Type evnt=\"true\">event</Type>\r"
                                "\t\t\t<StartDate field=\"sdat\" dunk=\"false\">2024-03-01</StartDate>\r"
                                "\t\t\t<EndDate field=\"edat\">9999-01-01</EndDate>\r"
                                "\t\t\t<Category field=\"clas\" id=\"7\">Illness</Category>\r\t\t</Log>\r\t\t";
        QTest::newRow("other") << 5 << 0 << "*NOT IMPLEMENTED*";
    }
    void entryRecords()
    {
        QFETCH(int, format);
        QFETCH(int, ntag);
        QFETCH(QString, record);
        Entry e = entry();
        e.ntag = ntag;
        QCOMPARE(entryRecord(format, e, Colours()), record);
    }

    // The dates of an XHTML row as a person reads them: an Event that has not
    // ended (none, or a stop year of 9999 or later) is "Continuing", as in
    // the list and the printout; uncertain dates say so in words as well as
    // by the row's colour. The formats read back keep the stored dates.
    void htmlDates_data()
    {
        QTest::addColumn<bool>("event");
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<QByteArray>("stored"); // the stop date
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        const QString at = QStringLiteral("2024-03-01");
        const QString unsure = QStringLiteral("2024-03-01 (uncertain)");
        QTest::newRow("open end") << true << false << QByteArray("9999-01-01") << at << "Continuing";
        QTest::newRow("last day of 9999") << true << false << QByteArray("9999-12-31") << at << "Continuing";
        QTest::newRow("no stop date") << true << false << QByteArray() << at << "Continuing";
        QTest::newRow("ended") << true << false << QByteArray("2024-03-09") << at << "2024-03-09";
        QTest::newRow("uncertain, ended")
            << true << true << QByteArray("2024-03-09") << unsure << "2024-03-09 (uncertain)";
        // An open end has no date that could be in doubt, so only the start gets the word.
        QTest::newRow("uncertain, open end") << true << true << QByteArray("9999-01-01") << unsure << "Continuing";
        // With the same empty stop date an Event is "Continuing" and a milestone gets dashes, so
        // evnt has to be looked at as well as the date.
        QTest::newRow("milestone") << false << false << QByteArray() << at << "-----";
        QTest::newRow("uncertain milestone") << false << true << QByteArray() << unsure << "-----";
    }
    void htmlDates()
    {
        QFETCH(bool, event);
        QFETCH(bool, uncertain);
        QFETCH(QByteArray, stored);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        Entry e = entry();
        e.evnt = event;
        e.dunk = uncertain;
        e.edat = stored;
        // Colours holds the private colour first and the uncertain one second; e6e6e6 is what a
        // row gets that is neither.
        const QString hue = uncertain ? QStringLiteral("0000ff") : QStringLiteral("e6e6e6");
        const QString cells = QStringLiteral("\t\t<td  align=\"center\" bgcolor=\"#%1\">%2</td>\r"
                                             "\t\t<td  align=\"center\" bgcolor=\"#%1\">%3</td>\r")
                                  .arg(hue, start, stop);
        const QString html = entryRecord(3, e, Colours{"00ff00", "0000ff"});
        QVERIFY2(html.contains(cells), qPrintable(html));
        QCOMPARE(html.count(QStringLiteral("#") + hue), 4);
        // The words for open and uncertain dates belong to XHTML alone. XML gives the stored date
        // or four dashes, CSV the stored date or an empty field, so an import doesn't meet
        // "Continuing" where it expects a date.
        const QString edat = stored.isEmpty() ? QStringLiteral("----") : QString::fromLatin1(stored);
        QVERIFY(entryRecord(4, e, Colours()).contains("<EndDate field=\"edat\">" + edat + "</EndDate>"));
        QVERIFY(entryRecord(1, e, Colours()).contains(",2024-03-01," + QString::fromLatin1(stored) + ","));
    }

    // A milestone without stop date, private and uncertain, without category:
    // the missing-date texts of each format and the private colour.
    void entryWithoutEnd()
    {
        Entry e = entry();
        e.evnt = false;
        e.edat.clear();
        // Both flags are set, so four cells in the first colour show that private wins over
        // uncertain. Once priv is cleared below, the same row takes the second colour.
        e.priv = e.dunk = true;
        e.clas = 0;
        e.ctag = kNoCategory;
        e.dmod = "2024-04-01";
        e.desc.clear();
        // Read by column: id 40, owner 3, no text, a milestone, the start, no stop, uncertain,
        // category 0, private. The empty text and stop date keep their commas, so the row still
        // has nine fields.
        QCOMPARE(entryRecord(1, e, Colours()), "40,3,,false,2024-03-01,,true,0,true");
        const QString ical = entryRecord(2, e, Colours());
        QVERIFY(ical.contains("\rLAST-MODIFIED:20240401T000000Z\rDTSTART;VALUE=DATE:20240301\rCLASS:"
                              "PRIVATE\rCATEGORIES:-----\rSUMMARY:\r"));
        const QString html = entryRecord(3, e, Colours{"00ff00", "0000ff"});
        QCOMPARE(html.count("bgcolor=\"#00ff00\""), 4);
        QVERIFY(html.contains("\r\t\t\t\r\t\t\t\r")); // empty text, no marker
        QVERIFY(html.contains(">-----</td>"));
        e.priv = false;
        QCOMPARE(entryRecord(3, e, Colours{"00ff00", "0000ff"}).count("#0000ff"), 4);
        const QString xml = entryRecord(4, e, Colours());
        QVERIFY(xml.contains("<Type evnt=\"false\">milestone</Type>"));
        QVERIFY(xml.contains("<EndDate field=\"edat\">----</EndDate>"));
        QVERIFY(xml.contains("<Category field=\"clas\" id=\"0\">-----</Category>"));
        // Leading zeros are kept up to six digits: 0x00FF00 printed as a plain hex number would be
        // only ff00.
        QCOMPARE(colourText(0x00FF00), "00ff00");
        QCOMPARE(colourText(0xFFCC66), "ffcc66");
    }

    void noteRecords_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("record");
        QTest::newRow("csv") << 1 << 0 << "12,3,40,a\\x2C b\\x0Dok";
        QTest::newRow("ical") << 2 << 0
                              << "BEGIN:VJOURNAL\rUID:note-12-3@net.brondwick.halvorn\rDTSTAMP:20240302T000000Z\r"
                                 "RELATED-TO:main-40-3@net.brondwick.halvorn\rDESCRIPTION:a\\, b\\nok\rEND:VJOURNAL\r";
        QTest::newRow("html first")
            << 3 << 0 << "\t<li id=\"note1\"><b><a href=\"#log1\" title=\"\">^</a></b>a, b<br />ok</li>\r";
        QTest::newRow("html tenth")
            << 3 << 9 << "\t<li id=\"note10\"><b><a href=\"#log10\" title=\"\">^</a></b>a, b<br />ok</li>\r";
        // The text stands on an indented line of its own, so the blanks and line ends around it
        // are layout. The line end inside the note is written as \x0D, which tells it apart from
        // them. A missing dmod is empty here, while an entry writes four dashes.
        QTest::newRow("xml")
            << 4 << 0
            << "\t\t<Note id=\"12\" main=\"40\" dadd=\"2024-03-02\" dmod=\"\">\r\t\t\ta, b\\x0Dok\r\t\t</Note>\r";
        QTest::newRow("other") << 0 << 0 << "*NOT IMPLEMENTED*";
    }
    void noteRecords()
    {
        QFETCH(int, format);
        QFETCH(int, position);
        QFETCH(QString, record);
        QCOMPARE(noteRecord(format, position, note()), record);
    }

    // Texts holding placeholders, line ends, separators, backslashes and
    // markup: written once, escaped for their format, and the CSV and XML
    // forms read back exactly.
    void awkwardTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("placeholders") << "%KEY%%FLG%%LOG%%VAL%%MRK%%HUE%";
        QTest::newRow("line ends") << "one\rtwo\nthree\r\nfour";
        QTest::newRow("separators") << "a,b;c\"d\\e";
        // Many CSV readers take a quote at the start of a field as the opening of a quoted field,
        // which would then run on over the commas.
        QTest::newRow("leading quote") << "\"unclosed, quote";
        // Typed text that looks like an escape has to come back as typed: \x2C must not turn into
        // a comma, so the backslash itself needs escaping.
        QTest::newRow("literal escapes") << "\\x2C \\x2c \\x0D \\x5C";
        QTest::newRow("markup") << "<b>&amp;</b> > END:VCALENDAR";
        QTest::newRow("non-ascii") << "Zoë 日本 😀";
    }
    void awkwardTexts()
    {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        Entry e = entry();
        e.desc = utf8;
        // The category gets the same text, which is why the XHTML row is expected to hold it twice
        // at the end.
        e.ctag = utf8;
        Note n = note();
        n.desc = utf8;

        // CSV: still nine and four fields on one line, each reading back; no
        // double quote that a CSV reader would take for the start of a quoted field.
        const QString csv = entryRecord(1, e, Colours());
        QVERIFY(!csv.contains('\r') && !csv.contains('\n') && !csv.contains('"'));
        QVERIFY(!noteRecord(1, 0, n).contains('"'));
        QStringList fields = csvFields(csv);
        QCOMPARE(fields.size(), 9);
        QString expected = text;
        // \r\n has to go first; the other way round its \n would become a second \r and one line
        // end would count as two.
        expected.replace("\r\n", "\r").replace('\n', '\r');
        QCOMPARE(fields[2], expected);
        fields = csvFields(noteRecord(1, 0, n));
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[3], expected);

        // The program's own import reads the written CSV and XML back: an XML
        // description exactly, any other text (blanks at its ends included)
        // with each line end as one.
        const QString imported = QString(text).replace("\r\n", "\n").replace('\r', '\n');
        for (const int format : {1, 4}) {
            // The parts are joined in file order, entries before notes. The \r after a record is
            // needed in CSV, whose records come without a line end; in XML it is only space
            // between elements.
            const QString file = mExportText::head(format) + entryHead(format, 3, {})
                                 + entryRecord(format, e, Colours()) + '\r' + entryFoot(format)
                                 + noteHead(format, 3, {}) + noteRecord(format, 0, n) + '\r' + noteFoot(format)
                                 + mExportText::foot(format);
            mImportRecords::Journal j;
            mImportFile::Failure failure;
            QVERIFY2(mImportRecords::readJournal(file.toUtf8(), format, j, failure), qPrintable(failure.text()));
            QCOMPARE(j.entries.size(), 1);
            // The description of an entry survives XML exactly, \r\n included, while CSV has
            // folded each line end into one. Notes are folded in both formats, because XML also
            // writes their line ends as \x0D.
            QCOMPARE(j.entries[0].desc, format == 1 ? imported : text);
            // QVERIFY returns from the test when it fails, so the next line doesn't use the
            // pointer if no note was found.
            QVERIFY(j.noteOf(40));
            QCOMPARE(j.noteOf(40)->desc, imported);
        }

        // iCalendar: the value stays on its own line, with no bare separator.
        const QString ical = entryRecord(2, e, Colours());
        // The eleven lines are BEGIN, UID, DTSTAMP, DTSTART, CLASS, CATEGORIES, SUMMARY, three X-
        // lines and END. A line end left raw in the text would raise the count.
        QCOMPARE(ical.count('\r'), 11);
        QVERIFY(!ical.contains('\n'));
        const QString summary = ical.section('\r', 6, 6);
        QVERIFY(summary.startsWith("SUMMARY:"));
        // The index i - 1 can't fall below 0: the line starts with "SUMMARY:", so a separator
        // comes at position 8 at the earliest.
        for (qsizetype i = 0; i < summary.size(); ++i)
            if (summary[i] == ',' || summary[i] == ';') QCOMPARE(summary[i - 1], QChar('\\'));
        QCOMPARE(noteRecord(2, 0, n).count('\r'), 6);

        // XML: well formed, and the text reads back (the note's line ends as "\x0D").
        const QString xml =
            QStringLiteral("<r>") + entryRecord(4, e, Colours()) + noteRecord(4, 0, n) + QStringLiteral("</r>");
        QXmlStreamReader reader(xml);
        QStringList texts;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement
                && (reader.name() == QLatin1String("Description") || reader.name() == QLatin1String("Note")))
                texts << mExportText::unescape(reader.readElementText());
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], text);
        QCOMPARE(texts[1].trimmed(), expected.trimmed());

        // XHTML: the text inserted once, as typed but for the markup escapes.
        const QString html = entryRecord(3, e, Colours());
        QCOMPARE(html.count(mExportText::htmlText(text)), 2); // description and category
        QCOMPARE(html.count("bgcolor=\"#e6e6e6\""), 4);
    }

    // An entry's days in iCalendar: DTEND the day after the stop date; a date
    // the entry doesn't hold, no end (9999) and a stop before the start left
    // out; DTSTAMP and LAST-MODIFIED the days added and changed, in UTC.
    void icalDates_data()
    {
        QTest::addColumn<QByteArray>("sdat");
        QTest::addColumn<QByteArray>("edat");
        QTest::addColumn<QByteArray>("dmod");
        QTest::addColumn<QString>("lines"); // the record's date lines
        // In iCalendar DTEND is the first day after the event, so a stop on 10 February is written
        // as the 11th. Copying the stop date as it is would shorten the event by a day.
        QTest::newRow("span") << QByteArray("2024-02-01") << QByteArray("2024-02-10") << QByteArray()
                              << "DTSTAMP:20240302T000000Z DTSTART;VALUE=DATE:20240201 DTEND;VALUE=DATE:20240211";
        // The added day has to follow the calendar: 29 February 2024 goes to 1 March. A stop on
        // the day of the start is a full day and still gets its DTEND.
        QTest::newRow("one day, leap year")
            << QByteArray("2024-02-29") << QByteArray("2024-02-29") << QByteArray("2024-12-31")
            << "DTSTAMP:20240302T000000Z LAST-MODIFIED:20241231T000000Z "
               "DTSTART;VALUE=DATE:20240229 DTEND;VALUE=DATE:20240301";
        QTest::newRow("year end") << QByteArray("2023-12-30") << QByteArray("2023-12-31") << QByteArray()
                                  << "DTSTAMP:20240302T000000Z DTSTART;VALUE=DATE:20231230 DTEND;VALUE=DATE:20240101";
        QTest::newRow("no end") << QByteArray("2024-02-01") << QByteArray() << QByteArray()
                                << "DTSTAMP:20240302T000000Z DTSTART;VALUE=DATE:20240201";
        QTest::newRow("ongoing") << QByteArray("2024-02-01") << QByteArray("9999-12-31") << QByteArray()
                                 << "DTSTAMP:20240302T000000Z DTSTART;VALUE=DATE:20240201";
        QTest::newRow("stop before start") << QByteArray("2024-02-01") << QByteArray("2024-01-31") << QByteArray()
                                           << "DTSTAMP:20240302T000000Z DTSTART;VALUE=DATE:20240201";
        // The two dates are written independently: a missing start doesn't keep DTEND back. The
        // text in dmod is no date and gives no LAST-MODIFIED line.
        QTest::newRow("no start") << QByteArray() << QByteArray("2024-02-10") << QByteArray("junk")
                                  << "DTSTAMP:20240302T000000Z DTEND;VALUE=DATE:20240211";
    }
    void icalDates()
    {
        Entry e = entry();
        QFETCH(QByteArray, sdat);
        QFETCH(QByteArray, edat);
        QFETCH(QByteArray, dmod);
        e.sdat = sdat;
        e.edat = edat;
        e.dmod = dmod;
        QStringList dates;
        // The prefix DT catches DTSTAMP, DTSTART and DTEND. Joined with blanks, the lines are
        // checked for their order as well as their values.
        for (const QString &l : entryRecord(2, e, Colours()).split('\r'))
            if (l.startsWith("DT") || l.startsWith("LAST-")) dates << l;
        QTEST(dates.join(' '), "lines");
        // A record without its date added is stamped with the moment of the export.
        e.dadd.clear();
        // Only the form can be compared, because the moment differs from run to run.
        const QString stamp = entryRecord(2, e, Colours()).section("DTSTAMP:", 1).section('\r', 0, 0);
        QVERIFY2(QRegularExpression("^\\d{8}T\\d{6}Z$").match(stamp).hasMatch(), qPrintable(stamp));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << "2024-03-01"
                              << "2024-03-01";
        QTest::newRow("date and time") << "2024-03-01 10:00:00"
                                       << "2024-03-01";
        QTest::newRow("open end") << "9999-01-01"
                                  << "9999-01-01";
        QTest::newRow("none") << ""
                              << "";
        // 2023 was no leap year: the text has the right form but names no day, so the result is
        // empty.
        QTest::newRow("no such day") << "2023-02-29"
                                     << "";
        QTest::newRow("markup") << "2024-03-0<"
                                << "";
    }
    void dates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(dateText(stored.toUtf8()), text.toUtf8());
    }

    // The order clause: only a known column, quoted, in a known direction.
    void orderClause_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("clause");
        QTest::newRow("none") << ""
                              << "";
        // desc is a column name and an SQL keyword at once; without the quotes the database would
        // take it for a direction.
        QTest::newRow("Log Entries") << " order by desc asc"
                                     << " order by \"desc\" asc";
        QTest::newRow("Began, descending") << " order by sdat desc"
                                           << " order by \"sdat\" desc";
        QTest::newRow("Ended") << " order by edat asc"
                               << " order by \"edat\" asc";
        // Capitals and quotes are accepted on the way in, but the clause is built anew in lower
        // case and not passed through.
        QTest::newRow("Category quoted") << " ORDER BY \"clas\" DESC"
                                         << " order by \"clas\" desc";
        QTest::newRow("no direction") << " order by sdat"
                                      << " order by \"sdat\" asc";
        // ownr is a real column of the main table, as the CSV head shows, but it is not among
        // those allowed for sorting.
        QTest::newRow("unknown column") << " order by ownr asc"
                                        << "";
        // Text after the column empties the whole clause; the valid part before it is not kept.
        QTest::newRow("injection") << " order by sdat; drop table main"
                                   << "";
        // Both columns are known, yet the clause takes one at most.
        QTest::newRow("two columns") << " order by sdat, desc"
                                     << "";
    }
    void orderClause()
    {
        QFETCH(QString, order);
        QFETCH(QString, clause);
        QCOMPARE(mJournalOrder::clause(order), clause);
    }
};

HALVORN_STORE_TEST_MAIN(tst_exportJournal)
#include "tst_exportJournal.moc"
