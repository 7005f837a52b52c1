// The import parsers: CSV lines, blocks and fields, XML elements, strict values,
// and the files they refuse (with the line).
#include "../support/RamTemp.h"
#include "formats/mExportText.h"
#include "formats/mImportRecords.h"

#include <QtTest>

// refused_data() keeps a Failure::Kind in a table column and refused() fetches it again, which Qt
// Test does through the metatype system. The declaration has to stand at global scope, ahead of
// that use.
Q_DECLARE_METATYPE(mImportFile::Failure::Kind)

using namespace mImportRecords;

// Qt Test runs the private slots in the order declared. Where a slot has a twin ending in _data,
// the twin fills a table first and the slot then runs once per row. QFETCH finds a column by name
// and type, so a column renamed in one of the two must be renamed in the other. The parsers take
// the format as a number: here 1 goes with CSV bytes and 4 with XML.
class tst_importFile : public QObject {
    Q_OBJECT
private slots:
    void readFile_data();
    void readFile();
    void readFileTakesOnlyAFile_data();
    void readFileTakesOnlyAFile();
    void readFileEndsAtTheFirstByteThatIsNoText_data();
    void readFileEndsAtTheFirstByteThatIsNoText();
    void readFileRefusesAFileLargerThanAnyImport();
    void attributesPastThoseReadArePassedOver_data();
    void attributesPastThoseReadArePassedOver();
    void lineEnds();
    void journalRoundTrip_data();
    void journalRoundTrip();
    void refused_data();
    void refused();
    void xmlReadOrder_data();
    void xmlReadOrder();
    void categories();
    void bio();
};

void tst_importFile::readFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("small") << qsizetype(1000);
    // large files take another way in; sizes that end inside a large page
    QTest::newRow("large") << (qsizetype(8) << 20) + 12345;
    // 22,020,097 bytes, one past a whole number of MiB, so a reader that rounds to such a unit
    // would lose or add bytes.
    QTest::newRow("larger") << (qsizetype(21) << 20) + 1;
}

// The bytes come back whole, in order; a missing file is refused with a reason.
void tst_importFile::readFile()
{
    QFETCH(qsizetype, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    QByteArray written(size, Qt::Uninitialized);
    // The term k * 7 alone repeats every 256 bytes; k / 4093 shifts the pattern by one every 4093
    // bytes, so blocks swapped or read twice show up. At k = 4093 the byte is 236 where the plain
    // pattern would give 235. The first byte is 0, so the call without a TextKind is also held to
    // reading a NUL like any other byte.
    for (qsizetype k = 0; k < size; ++k) written[k] = char((k * 7 + k / 4093) & 0xFF);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(written) == size);
    file.close();
    // The old content shows that the reader replaces what it is given: after the empty file the
    // size must be 0, not 5.
    QByteArray read("stale");
    mImportFile::Failure f;
    QVERIFY(mImportFile::readFile(path, read, f));
    QVERIFY(!f.isSet());
    QCOMPARE(read.size(), size);
    QVERIFY(read == written);
    // `read` still holds the bytes of the successful call here, so the check that it is empty
    // proves that a refusal clears it.
    QVERIFY(!mImportFile::readFile(dir.filePath(QStringLiteral("none.xml")), read, f));
    QVERIFY(f.isSet());
    QVERIFY(read.isEmpty());
}

void tst_importFile::readFileTakesOnlyAFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("why"); // %1 the file a link names
    // The folder is made anew for each run, so the link's target is not known while the table is
    // built; %1 stands in for it until the test fills it in.
    QTest::newRow("a link to a file") << "link" << "it is a link to \"%1\"";
    QTest::newRow("a folder") << "folder" << "it is a folder, not a file";
    QTest::newRow("a device") << "device" << "it is a device, not a file";
}

// Anything but a regular file is refused in words, not read: a link is not
// followed into the file it names, a device is not opened.
void tst_importFile::readFileTakesOnlyAFile()
{
    QFETCH(QString, what);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString named = dir.filePath(QStringLiteral("export.csv"));
    QString path = dir.filePath(QStringLiteral("chosen.csv"));
    QFile file(named);
    // The link's target exists and can be read, so the refusal can come from the link itself and
    // not from a missing or empty file behind it.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("table,clas\r") > 0);
    file.close();
    // QFile::link makes `path` the link and `named` its target. The device row leaves the
    // temporary folder and takes a path that Unix systems have.
    if (what == "link") QVERIFY(QFile::link(named, path));
    else if (what == "folder") QVERIFY(QDir().mkdir(path));
    else path = QStringLiteral("/dev/null");
    QByteArray read("stale");
    mImportFile::Failure f;
    QVERIFY(!mImportFile::readFile(path, read, f));
    // QString::arg warns when the text has no placeholder, so it is called just for the row that
    // has one.
    QCOMPARE(f.what, why.contains("%1") ? why.arg(named) : why);
    QVERIFY(read.isEmpty());
}

void tst_importFile::readFileEndsAtTheFirstByteThatIsNoText_data()
{
    using mImportFile::TextKind;
    // The kind travels as an int, which needs no metatype declaration; the test casts it back to
    // TextKind.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("read"); // how many bytes come back
    // Rows are built around this size so that a fault falls in a chosen part. It has to follow the
    // reader's own part size, or the rows named after the second part and the shared character no
    // longer test that.
    const qsizetype part = qsizetype(4) << 20; // the reading's part
    // The block is 34 bytes long, so 200,000 of them make 6,800,000 bytes: more than one part of
    // 4,194,304 and less than two. A byte put right after `text` therefore lies in the second
    // part.
    const QByteArray text = QByteArray("table,clas\rid,ownr,name\r1,5,caf\xC3\xA9\r").repeated(200000);
    QTest::newRow("csv, whole") << int(TextKind::Utf8) << text << text.size();
    // Ten letters and the NUL itself give 11 bytes; the NUL is kept so that the parser can name
    // its place.
    QTest::newRow("csv, a NUL in the first part") << int(TextKind::Utf8) << QByteArray(10, 'a') + '\0' + text << qsizetype(11);
    QTest::newRow("csv, a NUL in the second part") << int(TextKind::Utf8) << text + '\0' + text << text.size() + 1;
    // 0xE9 opens a three-byte sequence, but the next byte is the "t" of "table", which cannot
    // continue it. The reading ends with 0xE9, four bytes after `text`.
    QTest::newRow("csv, a byte that is no UTF-8") << int(TextKind::Utf8) << text + "caf\xE9" + text << text.size() + 4;
    // Three parts of zeros must come back as one byte, which shows that the scan stops at the
    // first NUL and does not gather the rest.
    QTest::newRow("csv, all zeros") << int(TextKind::Utf8) << QByteArray(3 * part, '\0') << qsizetype(1);
    // A character whose bytes two parts share is read whole.
    const QByteArray across = QByteArray(part - 1, 'a') + "\xC3\xA9" + QByteArray(100, 'b');
    // 0xC3 is the last byte of the first part and 0xA9 the first of the second. A check that looks
    // at each part alone would take the cut character for a bad byte and end the reading there.
    QTest::newRow("csv, a character across two parts") << int(TextKind::Utf8) << across << across.size();
    QTest::newRow("xml, a NUL") << int(TextKind::Markup) << text + '\0' + text << text.size() + 1;
    // XML may declare an encoding other than UTF-8, so at this stage a byte that is no UTF-8
    // proves nothing; the whole 13,600,001 bytes come back.
    QTest::newRow("xml, no UTF-8 is no end") << int(TextKind::Markup) << text + "\xE9" + text << 2 * text.size() + 1;
    const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Halvorn/>");
    // The mark FF FE announces little-endian UTF-16. utf16() gives the units in the order of the
    // machine, so mark and data agree on a little-endian host; the size is doubled because a unit
    // takes two bytes.
    const QByteArray wide =
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    // In UTF-16 the second byte of each ASCII character is 0, so here a NUL must not end the
    // reading although the kind is Markup, as in the row where a NUL does end it.
    QTest::newRow("xml in UTF-16, its NULs") << int(TextKind::Markup) << wide << wide.size();
    QTest::newRow("bytes, a NUL is none") << int(TextKind::Bytes) << text + '\0' + text << 2 * text.size() + 1;
}

// The first byte that is no text ends the reading: it is the last byte read
// (the parser tells it at its place), and nothing after it is read.
void tst_importFile::readFileEndsAtTheFirstByteThatIsNoText()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QByteArray got;
    mImportFile::Failure f;
    // Stopping early is no failure of readFile(): it returns true with the shortened bytes, and
    // the refusal is left to the parser.
    QVERIFY2(mImportFile::readFile(path, got, f, mImportFile::TextKind(kind)), qPrintable(f.text()));
    // Sizes are compared first, since a mismatch then prints two numbers; the content check below
    // gives a plain yes or no for megabytes of data.
    QCOMPARE(got.size(), read);
    QVERIFY(got == bytes.left(read));
}

// A file larger than any import is refused by its size, in words, before a
// byte of it is read; one at the bound is read (a file of zeros: up to its
// first NUL).
void tst_importFile::readFileRefusesAFileLargerThanAnyImport()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Growing a file with resize() fills it with zeros, so the first byte is already a NUL and the
    // accepted reading ends after one byte. That lets the test reach the bound without loading a
    // file of that size.
    QVERIFY(file.resize(mImportFile::kMaxFileBytes)); // sparse: no room taken
    file.close();
    QByteArray got("stale");
    mImportFile::Failure f;
    QVERIFY2(mImportFile::readFile(path, got, f, mImportFile::TextKind::Utf8), qPrintable(f.text()));
    QCOMPARE(got, QByteArray(1, '\0'));
    // The shift is done in qint64 because 20 << 30 does not fit an int. The result is
    // 21,474,836,480 bytes, told below as 20.0 GB, so the message counts a GB as 1024 * 1024 *
    // 1024 bytes.
    QVERIFY(QFile::resize(path, qint64(20) << 30));
    QVERIFY(!mImportFile::readFile(path, got, f, mImportFile::TextKind::Utf8));
    QCOMPARE(f.kind, mImportFile::Failure::Kind::TooLarge);
    QCOMPARE(f.text(), QStringLiteral("The file is 20.0 GB, larger than any file Halvorn imports (1 GB at most)"));
    // `got` held the one NUL of the accepted reading, so being empty now shows that the refusal
    // cleared it.
    QVERIFY(got.isEmpty());
}

void tst_importFile::attributesPastThoseReadArePassedOver_data()
{
    QTest::addColumn<int>("extra"); // attributes added to each element of an export
    QTest::addColumn<bool>("read");
    // The Log element in the test's XML has four attributes of its own, so the count on it is
    // `extra` + 4: 60 more make 64, which is still read, and 61 more make 65. The other elements
    // have two at most and stay within the limit in the last row, so the refusal falls on the Log.
    QTest::newRow("none") << 0 << true;
    QTest::newRow("one more (a fifth on a Log)") << 1 << true;
    QTest::newRow("up to 64 on a Log") << 60 << true;
    QTest::newRow("65 on a Log") << 61 << false;
}

// Another tool's attributes on the export's elements are passed over, as
// every attribute a reader does not read is: only a count no file of the
// program could have is refused, at the element's start.
void tst_importFile::attributesPastThoseReadArePassedOver()
{
    QFETCH(int, extra);
    QFETCH(bool, read);
    QByteArray more;
    // The names run x0, x1, x2 and so on, because an attribute name that occurs twice would make
    // the XML ill-formed and the file would be refused for another reason.
    for (int k = 0; k < extra; ++k) more += " x" + QByteArray::number(k) + "=\"" + QByteArray::number(k) + '"';
    const QByteArray xml = "<?xml version=\"1.0\"?>\r<Halvorn" + more + ">\r\t<LogEntries table=\"main\" ownr=\"5\"" + more
                           + ">\r\t\t<Log id=\"7\" priv=\"true\" dadd=\"2023-01-01\" dmod=\"----\"" + more
                           + ">\r\t\t\t<Description field=\"desc\"" + more + ">text</Description>\r\t\t\t<Type evnt=\"true\""
                           + more + ">event</Type>\r\t\t\t<StartDate field=\"sdat\" dunk=\"true\"" + more
                           + ">2023-02-28</StartDate>\r\t\t\t<EndDate field=\"edat\"" + more
                           + ">2023-03-01</EndDate>\r\t\t\t<Category field=\"clas\" id=\"3\"" + more
                           + ">c</Category>\r\t\t</Log>\r\t</LogEntries>\r\t<LogNotes ownr=\"5\"" + more
                           + ">\r\t\t<Note id=\"2\" main=\"7\"" + more + ">\r\t\t\tnote\r\t\t</Note>\r\t</LogNotes>\r</Halvorn>\r";
    Journal j;
    mImportFile::Failure f;
    // The expected result is the row's `read`, so one comparison serves both the accepted and the
    // refused rows.
    QCOMPARE(readJournal(xml, 4, j, f), read);
    if (!read) {
        QCOMPARE(f.text(), QStringLiteral("The element has more than 64 attributes, more than any file of Halvorn's "
                                          "could have (line 4, column 3)"));
        return;
    }
    QVERIFY2(!f.isSet(), qPrintable(f.text()));
    QCOMPARE(j.entries.size(), 1);
    QCOMPARE(j.entries[0].id, 7);
    QCOMPARE(j.entries[0].desc, QStringLiteral("text"));
    QCOMPARE(j.entries[0].edat, QStringLiteral("2023-03-01"));
    QCOMPARE(j.entries[0].clas, 3);
    // noteOf() is asked with the entry's id, 7, which is the note's `main` and not its own id, 2.
    // The line ends and tabs that the XML puts around the note's text are not part of it.
    QCOMPARE(j.noteOf(7)->desc, QStringLiteral("note"));
}

void tst_importFile::lineEnds()
{
    mImportFile::Lines lines;
    mImportFile::Failure f;
    // The text has six lines: "a", "b", "c", an empty one, two blanks and "d". CR, LF and CR LF
    // each end one line. The empty line is left out, the one of blanks is kept, so five come back.
    QVERIFY(mImportFile::csvLines("a\rb\nc\r\n\r\n  \rd", lines, f));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[3].text, QStringLiteral("  "));
    // The number counts the lines of the file, with the dropped one included. Refusals name that
    // number, so it must not become the index in the list.
    QCOMPARE(lines[4].number, 6);
    // An empty field counts, also after the last comma: "a", "", "b" and "" make four.
    QCOMPARE(mImportFile::fields(QStringLiteral("a,,b,")).size(), 4);
}

void tst_importFile::journalRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("plain");
    // This text holds a comma, quotes, a line end and markup characters, which the formats use
    // themselves. It also holds a backslash followed by x2C as plain text, which must come back as
    // those four characters and not as a comma, and ends in a lone backslash.
    QTest::newRow("awkward") << QStringLiteral("a, \"b\"\nc\\x2C é&<>\\");
    QTest::newRow("empty") << QString();
    // The XML note is indented with tabs, so a reader that trims too much would also take the
    // blanks and tabs that belong to the text.
    QTest::newRow("blanks and tabs at both ends") << QStringLiteral("\t  tab and blanks first, two blanks last  ");
    // U+FFFD is a valid character, but also what decoders put in place of bad bytes; a text that
    // really contains it must not be refused for that.
    QTest::newRow("four-byte and last characters") << QStringLiteral("\U0001F642 \uFFFD \U0010FFFF");
}

void tst_importFile::journalRoundTrip()
{
    QFETCH(QString, text);
    using mExportText::csvValue;
    // The same escaped text goes into the entry and the note, as arg() replaces both places marked
    // %1. The empty `edat` between two commas is an entry without an end date.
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
    // A CSV entry carries the number of its category but no name, and the flag tells this apart
    // from a name that is empty.
    QVERIFY(!j.entries[0].hasClasName);

    // arg() applies to the literal in the middle alone, not to the head and foot joined to it.
    // Both texts are passed in one call, so a percent sign in the first is not taken for a
    // placeholder of the second. The note's line ends are written as the escape \x0D and must come
    // back as line feeds.
    const QString xml =
        mExportText::xmlHead()
        + QStringLiteral(
              "\t<LogEntries table=\"main\" ownr=\"5\">\r\t\t<Log id=\"7\" priv=\"true\" dadd=\"2023-01-01\" "
              "dmod=\"----\">\r"
              "<!-- c --><?pi x?>\r\t\t\t<Description field=\"desc\">%1</Description>\r"
              "\t\t\t<Type evnt=\"false\">event</Type>\r\t\t\t<StartDate field=\"sdat\" "
              "dunk=\"true\">2023-02-28</StartDate>\r"
              "\t\t\t<EndDate field=\"edat\">----</EndDate>\r\t\t\t<Category field=\"clas\" id=\"3\">%1</Category>\r"
              "\t\t</Log>\r\t</LogEntries>\r\t<LogNotes ownr=\"5\">\r\t\t<Note id=\"2\" "
              "main=\"7\">\r\t\t\t%2\r\t\t</Note>\r\t</LogNotes>\r")
              .arg(mExportText::markup(text),
                   mExportText::markup(text).replace(QLatin1Char('\n'), QLatin1String("\\x0D")))
        + mExportText::foot(4);
    // `j` still holds the CSV journal. One entry afterwards, not two, shows that the reader
    // replaces the content and does not add to it.
    QVERIFY2(readJournal(xml.toUtf8(), 4, j, f), qPrintable(f.text()));
    QCOMPARE(j.entries.size(), 1);
    QCOMPARE(j.entries[0].desc, text);
    QCOMPARE(j.entries[0].evnt, false);
    QCOMPARE(j.entries[0].dunk, true);
    QCOMPARE(j.entries[0].clas, 3);
    QVERIFY(j.entries[0].hasClasName);
    QCOMPARE(j.entries[0].clasName, text); // the category's name, as the file carries it
    QCOMPARE(j.noteOf(7)->desc, text);
}

// Reads `bytes` with the reader `what` ("journal", "categories", "bio"); true
// when accepted; `kept` tells whether anything was handed out.
static bool readAs(const QString &what, const QByteArray &bytes, int format, mImportFile::Failure &f, bool &kept)
{
    // A name that is neither "categories" nor "bio" falls through to the journal reader, so a
    // misspelled `what` in a table would silently test the wrong parser.
    if (what == QLatin1String("categories")) {
        QList<Category> c;
        const bool ok = readCategories(bytes, format, c, f);
        kept = !c.isEmpty();
        return ok;
    }
    if (what == QLatin1String("bio")) {
        Bio b;
        const bool ok = readBio(bytes, format, b, f);
        // A Bio counts as kept if any one of its parts was filled, so a reader that hands out the
        // sections before the fault is caught.
        kept = b.hasLogin || !b.logn.isEmpty() || !b.gnrl.isEmpty() || !b.medi.isEmpty() || !b.refr.isEmpty();
        return ok;
    }
    Journal j;
    const bool ok = readJournal(bytes, format, j, f);
    kept = !j.entries.isEmpty() || !j.notes.isEmpty();
    return ok;
}

void tst_importFile::refused_data()
{
    using Kind = mImportFile::Failure::Kind;
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column"); // -1: not looked at
    QTest::addColumn<Kind>("kind");
    // The defaults fit the common row: a damaged file with the line checked and the column not
    // looked at.
    auto row = [](const char *name, const char *what, int format, const QByteArray &bytes, int line, int column = -1,
                  Kind kind = Kind::Damaged) {
        QTest::newRow(name) << QString::fromLatin1(what) << format << bytes << line << column << kind;
    };
    const QByteArray head = "table,main\rid,ownr,desc,evnt,sdat,edat,dunk,clas,priv\r";
    const QByteArray entry = "1,5,a,true,2023-01-01,,false,0,false\r";
    row("start line last", "journal", 1, "x\rtable,main", 2);
    row("no closing line", "journal", 1, head + entry, 1);
    row("notes without their closing line", "journal", 1,
        head + entry + "table,end\rtable,kvJL\rid,ownr,main,desc\r2,5,1,n\r", 5);
    row("categories without their closing line", "categories", 1, "table,clas\rid,ownr,name\r1,5,x\r", 1);
    // A bio file cut after the last comma of its last line: the field count
    // holds, but the closing line is gone.
    row("bio cut after the last comma", "bio", 1,
        "table,logn\rid,pnom,mnom,snom\r12,A,B,C\rtable,gnrl\rid,bday,male,stat\r12,1980-05-04,true,2\r"
        "table,refr\rid,name,type,phon,mail,adir,adnr\r12,N,1,5,m,true,",
        7);
    row("few fields", "journal", 1, head + "1,5,a\rtable,end\r", 3);
    // The head names nine columns. Ten values are refused just as three are; surplus ones are not
    // dropped.
    row("more fields", "journal", 1, head + "1,5,a,true,2023-01-01,,false,0,false,x\rtable,end\r", 3);
    row("key 12abc", "journal", 1, head + "12abc,5,a,true,2023-01-01,,false,0,false\rtable,end\r", 3);
    row("empty key", "journal", 1, head + ",5,a,true,2023-01-01,,false,0,false\rtable,end\r", 3);
    row("bool yes", "journal", 1, head + "1,5,a,yes,2023-01-01,,false,0,false\rtable,end\r", 3);
    row("2023-02-30", "journal", 1, head + "1,5,a,true,2023-02-30,,false,0,false\rtable,end\r", 3);
    row("end as value", "journal", 1, "table,main\rtable,end\r", 1);
    row("truncated xml", "journal", 4, "<Halvorn>\n<LogEntries ownr=\"5\">\n<Log id=\"1\"", 3);
    row("doctype", "journal", 4, "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"b\">]>\n<Halvorn/>", 2);
    row("undeclared entity", "journal", 4, "<Halvorn>&a;</Halvorn>", 1);
    row("deep", "journal", 4, QByteArray("<Halvorn>") + QByteArray("<a>").repeated(100), 1);

    // A byte that is no UTF-8 ("caf" and 0xE9, Latin-1's e acute) is told at
    // its own line and column, counted in characters ("\xC3\xA9" is one).
    QByteArray csv = head;
    for (int k = 3; k < 22; ++k) csv += QByteArray::number(k) + ",5,\xC3\xA9t\xC3\xA9,true,2023-01-01,,false,0,false\r";
    // "22,5," takes columns 1 to 5, the accented word 6 to 8, the blank 9 and "caf" 10 to 12, so
    // the bad byte is in column 13. Counted in bytes it would be 15.
    row("csv, not UTF-8 on line 22", "journal", 1,
        csv + "22,5,\xC3\xA9t\xC3\xA9 caf\xE9,true,2023-01-01,,false,0,false\rtable,end\r", 22, 13);
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<Halvorn>\r\t<LogNotes ownr=\"5\">\r"
                           + QByteArray("\t\t<Note id=\"1\" main=\"1\">x</Note>\r\n").repeated(18)
                           + "\t<Note id=\"2\" main=\"1\">\xC3\xA9t\xC3\xA9 caf\xE9</Note>\r</LogNotes>\r</Halvorn>\r";
    row("xml, not UTF-8 on line 22", "journal", 4, xml, 22, 31);
    const QByteArray cat = "table,clas\rid,ownr,name\r1,5,";
    // C0 AF would spell "/" in two bytes where one is enough. UTF-8 forbids such longer forms, and
    // the place is that of the first byte of the sequence.
    row("overlong form", "categories", 1, cat + "ab\xC0\xAF\rtable,end\r", 3, 7);
    // The three bytes would decode to U+D800, half of a UTF-16 pair, which UTF-8 may not encode.
    row("surrogate", "categories", 1, cat + "\xED\xA0\x80\rtable,end\r", 3, 5);
    row("past U+10FFFF", "categories", 1, cat + "\xF4\x90\x80\x80\rtable,end\r", 3, 5);
    row("stray continuation byte", "categories", 1, cat + "\xC3\xA9\x80\rtable,end\r", 3, 6);
    // E6 announces three bytes, but the line ends after two. The place is the start of the broken
    // sequence, column 5, not the line end where it breaks off.
    row("sequence cut by the line end", "categories", 1, cat + "\xE6\x97\rtable,end\r", 3, 5);

    // A NUL, which no text keeps, at its own column: as a byte anywhere in a
    // CSV file, or as the escape "\x00" in a text of any file (in XML at its
    // element, whose place is the end of its start tag).
    const QByteArray nul("\0", 1);
    row("csv, a NUL in a description", "journal", 1,
        head + "1,5,a" + nul + "b,true,2023-01-01,,false,0,false\rtable,end\r", 3, 6);
    // In CSV places a four-byte character counts as one column: the character is in column 5 and
    // the NUL in column 6. XML places count such a character as two.
    row("csv, a NUL after a four-byte character", "journal", 1,
        head + "1,5,\xF0\x9F\x98\x80" + nul + ",true,2023-01-01,,false,0,false\rtable,end\r", 3, 6);
    // A NUL in a key is told at its own column, not as a key that is no number.
    row("csv, a NUL in a key", "journal", 1, head + "1" + nul + ",5,a,true,2023-01-01,,false,0,false\rtable,end\r", 3,
        2);
    row("csv, a NUL in a category name", "categories", 1, cat + "a" + nul + "b\rtable,end\r", 3, 6);
    row("csv, a NUL in a bio text", "bio", 1, "table,logn\rid,pnom\r12,A" + nul + "\rtable,end\r", 3, 5);
    // Two faults in a row: the NUL in column 5 comes first and is the one told.
    row("csv, a NUL before a byte that is no UTF-8", "categories", 1, cat + nul + "\xE9\rtable,end\r", 3, 5);
    row("csv, \\x00 in a description", "journal", 1, head + "1,5,ab\\x00,true,2023-01-01,,false,0,false\rtable,end\r",
        3, 7);
    // The escape is known with a capital X as well, and its place is the column of the backslash,
    // here the eighth.
    row("csv, \\X00 in a note", "journal", 1,
        head + entry + "table,end\rtable,kvJL\rid,ownr,main,desc\r2,5,1,\xC3\xA9\\X00\rtable,end\r", 7, 8);
    // Columns are those of the file, not of the decoded text: the first escape takes columns 5 to
    // 8, so the second begins in column 9, although the first decodes to a single comma.
    row("csv, \\x00 in a category name", "categories", 1, cat + "\\x2C\\x00\rtable,end\r", 3, 9);
    row("csv, \\x00 in a bio text", "bio", 1, "table,logn\rid,pnom\r12,\\x00\rtable,end\r", 3, 4);
    // The start tag of the Log takes 25 characters and that of the Description 26, which gives
    // column 51.
    row("xml, \\x00 in a description", "journal", 4,
        "<Halvorn>\n<LogEntries ownr=\"5\">\n<Log id=\"1\" priv=\"false\"><Description field=\"desc\">a\\x00"
        "</Description><Type evnt=\"false\"/><StartDate field=\"sdat\" dunk=\"false\">2024-01-01</StartDate></Log>"
        "</LogEntries></Halvorn>",
        3, 51);
    row("xml, \\x00 in a note", "journal", 4,
        "<Halvorn>\n<LogNotes ownr=\"5\">\n\n<Note id=\"1\" main=\"1\">\\x00</Note></LogNotes></Halvorn>", 4, 22);
    row("xml, \\x00 in a category name", "categories", 4,
        "<Halvorn><CustomCategories ownr=\"5\"><Category id=\"1\">\\x00</Category></CustomCategories></Halvorn>", 1,
        53);
    row("xml, \\x00 in a bio text", "bio", 4,
        "<Halvorn><UserBio id=\"12\"><Login>\n<ProName field=\"pnom\">\\x00</ProName></Login></UserBio></Halvorn>", 2,
        22);

    // An element with more attributes than any file of the program could
    // have (64; its own have four at most) is refused at its start, before a
    // reader compares them all.
    auto attributes = [](int n) {
        QByteArray out;
        for (int k = 0; k < n; ++k) out += " a" + QByteArray::number(k) + "=\"" + QByteArray::number(k) + '"';
        return out;
    };
    const QByteArray many = attributes(100000);
    const QByteArray logs = "<?xml version=\"1.0\"?>\n<Halvorn>\n<LogEntries ownr=\"5\">\n  <Log";
    row("xml, a Log of 100,000 attributes", "journal", 4, logs + many + "/></LogEntries></Halvorn>", 4, 3);
    row("xml, 100,000 attributes and a comment", "journal", 4,
        "<Halvorn><!-- x -->\r\n<LogEntries" + many + "></LogEntries></Halvorn>", 2, 1);
    // Five attributes written out and 60 generated make 65, one over the limit. Single quotes,
    // empty values and an equals sign inside a value must not upset the count.
    row("xml, a Category of 65 attributes", "categories", 4,
        "<Halvorn><CustomCategories ownr=\"5\">\n<Category id=\"1\" b=\"\" c=\"\" d='' e=\"x=y\"" + attributes(60)
            + ">c</Category></CustomCategories></Halvorn>",
        2, 1);
    row("xml, a bio section of 100,000 attributes", "bio", 4,
        "<Halvorn><UserBio id=\"12\">\r<Login" + many + "/></UserBio></Halvorn>", 2, 1);
    row("xml, 100,000 attributes on the root, not well-formed after", "journal", 4,
        "<Halvorn" + many + "><LogEntries ownr=\"5\"></Halvorn>", 1, 1);
    // A document type, never accepted, is refused at its start, before a
    // reader compares its declarations with one another.
    QByteArray declarations;
    for (int k = 0; k < 20000; ++k) declarations += " a" + QByteArray::number(k) + " CDATA #IMPLIED";
    row("a document type of 20,000 attribute declarations", "categories", 4,
        "<?xml version=\"1.0\"?>\r\n<!-- <!DOCTYPE --> <!DOCTYPE Halvorn [<!ATTLIST Category" + declarations
            + ">]><Halvorn/>",
        2, 20);
    // The limit must also hold where the bytes are not ASCII: both the count and the place have to
    // come from decoded characters.
    const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Halvorn>\n<LogEntries")
                          + QString::fromLatin1(attributes(65)) + QStringLiteral("/></Halvorn>");
    row("utf-16 xml, 65 attributes", "journal", 4,
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2), 3, 1);
    // 0xE9 is a letter in the encoding this file declares, and it belongs to the element's name.
    // The place must be that of the element, not of a byte that is no UTF-8.
    row("latin-1 xml, 65 attributes", "journal", 4,
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Halvorn\xE9" + attributes(65) + "/>", 2, 1);

    // Refused whole: no place to name.
    QByteArray noise;
    // 73 is odd, so any 256 bytes in a row contain all 256 values, the NUL among them. The bytes
    // look random but are the same in each run, so a failure can be repeated.
    for (int k = 0; k < 600; ++k) noise += char((k * 73 + 41) % 256);
    row("csv, empty", "journal", 1, "", 0, 0, Kind::Empty);
    row("xml, empty", "bio", 4, "", 0, 0, Kind::Empty);
    // The noise holds NULs and bytes that are no UTF-8, yet the kind is Foreign: a file that is
    // not recognised at all is not called a damaged export.
    row("csv, random bytes", "journal", 1, noise, 0, 0, Kind::Foreign);
    row("xml, random bytes", "categories", 4, noise, 0, 0, Kind::Foreign);
    row("csv without a block of the program", "bio", 1, "id,name\r1,x\r\r\n", 0, 0, Kind::Foreign);
    // The name of the root decides, even though a section name of the program stands below it.
    row("xml of another program", "journal", 4, "<?xml version=\"1.0\"?>\n<Other><LogEntries/></Other>", 0, 0,
        Kind::Foreign);
}

void tst_importFile::refused()
{
    QFETCH(QString, what);
    QFETCH(int, format);
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(mImportFile::Failure::Kind, kind);
    mImportFile::Failure f;
    // Starting at true means that the check below passes when readAs() has really looked at the
    // result.
    bool kept = true;
    QVERIFY(!readAs(what, bytes, format, f, kept));
    QVERIFY(!kept);
    QVERIFY(f.isSet());
    QCOMPARE(f.kind, kind);
    QCOMPARE(f.line, line);
    // The rows for files refused whole expect column 0, which is compared; -1 alone skips the
    // check.
    if (column >= 0) QCOMPARE(f.column, column);
}

// The XML readers read the file as it streams by; what they answer must not
// depend on that: a file that is no well-formed XML is refused as such even
// where a value before the fault is bad, a refusal in the entries comes before
// one in the notes wherever they stand, a section that occurs twice is none,
// and an element's text is what stands in it between its children.
void tst_importFile::xmlReadOrder_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("told");  // the refusal's text; empty when read
    QTest::addColumn<int>("records");   // entries and notes (or categories) read
    QTest::addColumn<QString>("first"); // the first entry's (or category's) text, then the first note's
    const QByteArray head = "<?xml version=\"1.0\"?>\n<Halvorn>\n";
    // Each call gives one line of text, so a Log always adds one to the line numbers expected
    // below. The default description "d" is what `first` looks for.
    auto log = [](const char *id, const QByteArray &fields = "<Description field=\"desc\">d</Description>") {
        return "<Log id=\"" + QByteArray(id) + "\" priv=\"false\">" + fields
               + "<Type evnt=\"false\">t</Type><StartDate field=\"sdat\" dunk=\"false\">2024-01-01</StartDate></Log>\n";
    };
    const QByteArray entries = "<LogEntries ownr=\"5\">\n" + log("1") + "</LogEntries>\n";
    auto oneEntry = [&](const QByteArray &fields) {
        return head + "<LogEntries ownr=\"5\">\n" + log("1", fields) + "</LogEntries></Halvorn>";
    };
    const QByteArray badEntries = "<LogEntries ownr=\"5\">\n" + log("x") + "</LogEntries>\n";
    const QByteArray notes = "<LogNotes ownr=\"5\">\n<Note id=\"2\" main=\"1\">n</Note>\n</LogNotes>\n";
    const QByteArray badNotes = "<LogNotes ownr=\"5\">\n<Note id=\"2\" main=\"y\">n</Note>\n</LogNotes>\n";
    auto row = [](const char *name, const char *what, const QByteArray &bytes, const char *told, int records,
                  const char *first = "") {
        QTest::newRow(name) << QString::fromLatin1(what) << bytes << QString::fromUtf8(told) << records
                            << QString::fromUtf8(first);
    };
    row("read", "journal", head + entries + notes + "</Halvorn>\n", "", 2, "d|n");
    row("bad key, then cut short", "journal", head + badEntries + notes + "</Halv",
        "The file is not well-formed XML (Premature end of document) (line 9, column 6)", 0);
    row("bad key, then a second root", "journal", head + badEntries + "</Halvorn>\n<Halvorn/>\n",
        "The file is not well-formed XML (Extra content at end of document) (line 7, column 10)", 0);
    row("bad key, then not UTF-8", "journal", head + badEntries + "<LogNotes>\xE9</LogNotes></Halvorn>",
        "The file holds a byte that is not UTF-8 text (line 6, column 11)", 0);
    row("bad key, then an entity", "journal", head + badEntries + "<LogNotes>&a;</LogNotes></Halvorn>",
        "The file is not well-formed XML (Entity 'a' not declared) (line 6, column 13)", 0);
    // The 32nd <a> ends in column 96, three characters each. With the root it is the 33rd element
    // open at once, and the refusal comes there, not at the 40th.
    row("bad key, then too deep", "journal", head + badEntries + QByteArray("<a>").repeated(40),
        "The elements nest too deeply (line 6, column 96)", 0);
    row("bad note before a bad entry", "journal", head + badNotes + badEntries + "</Halvorn>",
        "The id \"x\" is not a whole number (line 7, column 25)", 0);
    row("bad note, entries read", "journal", head + entries + badNotes + "</Halvorn>",
        "The main \"y\" is not a whole number (line 7, column 22)", 0);
    // A section that occurs twice counts as absent, and its refusals go with it: the file is
    // accepted with its one note.
    row("bad entries twice are none", "journal", head + badEntries + badEntries + notes + "</Halvorn>", "", 1, "|n");
    row("bad notes twice are none", "journal", head + badNotes + entries + badNotes + "</Halvorn>", "", 1, "d|");
    // The first section has been read without fault by the time the second appears, so entries
    // already gathered must be thrown away again.
    row("a second section after a read one", "journal", head + entries + notes + entries + "</Halvorn>", "", 1, "|n");
    // Sections count as direct children of the root; one level deeper they are passed over, bad
    // key included.
    row("entries deeper than a section", "journal", head + "<x>" + badEntries + "</x>" + notes + "</Halvorn>", "", 1,
        "|n");
    // The owner is not judged when the section has no entries, so a bad one does no harm here.
    // With one entry, as in the next row, the same value is refused.
    row("bad owner, no entries", "journal", head + "<LogEntries ownr=\"q\"></LogEntries>" + notes + "</Halvorn>", "", 1,
        "|n");
    row("bad owner", "journal", head + "<LogEntries ownr=\"q\">\n" + log("1") + "</LogEntries></Halvorn>",
        "The ownr \"q\" is not a whole number (line 3, column 21)", 0);
    row("bad owner after a bad key", "journal",
        head + badNotes + "<LogEntries ownr=\"q\">\n" + log("x") + "</LogEntries></Halvorn>",
        "The ownr \"q\" is not a whole number (line 6, column 21)", 0);
    // A foreign root outweighs bad values below it, and the refusal then names no place.
    row("other root with bad values", "journal", "<Other>\n" + badEntries + "</Other>",
        "The file is not an export of Halvorn", 0);
    row("no start date", "journal",
        head
            + "<LogEntries ownr=\"5\">\n<Log id=\"1\" priv=\"false\">\n<Type "
              "evnt=\"false\"/>\n</Log>\n</LogEntries></Halvorn>",
        "The entry has no start date (line 4, column 25)", 0);
    // Both the priv attribute and the date are bad. The entry's own attributes come first, so the
    // refusal points at the end of the Log's start tag, column 22.
    row("bad date after the entry's own refusal", "journal",
        head
            + "<LogEntries ownr=\"5\">\n<Log id=\"1\" priv=\"no\"><StartDate "
              "field=\"sdat\">x</StartDate></Log></LogEntries></Halvorn>",
        "The priv \"no\" is not \"true\" or \"false\" (line 4, column 22)", 0);
    // The inner element names the field `sdat` with a value that is no date. The file is accepted,
    // so a child of a field is not read as a field, and the blanks around it give an empty
    // description.
    row("a field within a field", "journal",
        oneEntry("<Description field=\"desc\"> <b field=\"sdat\">x</b> \n</Description>"), "", 1, "|");
    // Pieces of nothing but blanks beside the children are dropped, while the piece with letters
    // keeps its own blanks at both ends. The comment does not split it, or "te" and "xt" would not
    // join.
    row("text around a field's child", "journal",
        oneEntry("<Description field=\"desc\">  <b/>  te<!--c-->xt <b/>\n</Description>"), "", 1, "  text |");
    row("text in pieces", "journal",
        oneEntry("<Description field=\"desc\">a<!--c-->&amp;<![CDATA[ <c> ]]>b</Description>"), "", 1, "a& <c> b|");
    // The second element wins because its attribute says DESC: fields are found by that attribute
    // without regard to case, whatever the element is called.
    row("the last description", "journal",
        oneEntry("<Description field=\"desc\">a</Description><X field=\"DESC\">b</X>"), "", 1, "b|");
    // Places count CR LF as one line end and a character past U+FFFF as two columns.
    row("place after line ends of each kind and a four-byte character", "journal",
        "<?xml version=\"1.0\"?>\r\n<Halvorn>\r\n<LogEntries ownr=\"5\">\r\r\n<Log note=\"\xF0\x9F\x98\x80 &amp; "
        "\xC3\xA9\" "
        "id=\"x\" priv=\"false\"/>\r\n</LogEntries></Halvorn>\r\n",
        "The id \"x\" is not a whole number (line 5, column 44)", 0);
    // Only attributes count towards an element's limit: an equals sign in a
    // comment, an instruction, a quoted value, text or CDATA is none.
    row("equals signs beside four attributes", "journal",
        head
            + "<!-- <x a=\"\" b=\"\" c=\"\" d=\"\" e=\"\"> --><?pi a=\"\" b=\"\" c=\"\" d=\"\" e=\"\"?>\n"
              "<LogEntries ownr=\"5\">\n<Log id=\"1\" priv=\"false\" note='a=b=c=d=e' other=\"&quot;=>=\">"
              "<Description field=\"desc\">=a=b=c=d=e<![CDATA[<y f=\"\" g=\"\" h=\"\" i=\"\" j=\"\">]]></Description>"
              "<Type evnt=\"false\">t</Type><StartDate field=\"sdat\" dunk=\"false\">2024-01-01</StartDate></Log>"
              "</LogEntries></Halvorn>",
        "", 1, "=a=b=c=d=e<y f=\"\" g=\"\" h=\"\" i=\"\" j=\"\">|");
    row("categories, bad key then cut short", "categories",
        head + "<CustomCategories ownr=\"5\"><Category id=\"z\">c</Category></CustomCategories>\n<a",
        "The file is not well-formed XML (Premature end of document) (line 4, column 2)", 0);
    // Both sections hold a bad key, yet the reader succeeds with an empty list, as the rule for
    // sections that occur twice applies to categories too.
    row("categories, bad ones twice", "categories",
        head
            + "<CustomCategories ownr=\"5\"><Category id=\"z\">c</Category></CustomCategories>"
              "<CustomCategories ownr=\"5\"><Category id=\"z\">c</Category></CustomCategories></Halvorn>",
        "", 0);
    row("categories, text around a child", "categories",
        head + "<CustomCategories ownr=\"5\"><Category id=\"1\"> <i/> c <i/> </Category></CustomCategories></Halvorn>",
        "", 1, " c ");
}

void tst_importFile::xmlReadOrder()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, told);
    QFETCH(int, records);
    QFETCH(QString, first);
    mImportFile::Failure f;
    bool ok;
    int read;
    QString texts;
    if (what == QLatin1String("categories")) {
        QList<Category> c;
        ok = readCategories(bytes, 4, c, f);
        read = c.size();
        texts = c.isEmpty() ? QString() : c.first().name;
    } else {
        Journal j;
        ok = readJournal(bytes, 4, j, f);
        read = j.entries.size() + j.notes.size();
        texts = (j.entries.isEmpty() ? QString() : j.entries.first().desc) + u'|'
                + (j.notes.isEmpty() ? QString() : j.notes.first().desc);
    }
    // The text is compared first, so a failure shows which refusal came instead of a bare true or
    // false.
    QCOMPARE(f.text(), told);
    QCOMPARE(ok, told.isEmpty());
    QCOMPARE(read, records);
    // With no records a journal still gives "|", while the rows leave `first` empty, so the texts
    // are compared when something was read.
    if (records) QCOMPARE(texts, first);
}

void tst_importFile::categories()
{
    QList<Category> c;
    mImportFile::Failure f;
    // The marks of a block are known in any case of letters. The two categories come from the
    // first block; the second block for the same table adds nothing. An empty name, as in "13,5,",
    // is allowed.
    QVERIFY(readCategories(
        "TABLE,CLAS\rid,ownr,name\r12,5,a\\x2Cb\r13,5,\rTable,End\rtable,clas\rid,ownr,name\r1,1,x\rtable,end\r", 1, c,
        f));
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[0].name, QStringLiteral("a,b"));
    // Text and a comment between the Category elements are passed over, and an element without
    // content gives an empty name.
    QVERIFY(readCategories("<Halvorn><CustomCategories ownr=\"5\"><Category id=\"3\">x</Category>  text <!--c-->"
                           "<Category id=\"4\"/></CustomCategories></Halvorn>",
                           4, c, f));
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[1].name, QString());
    // `c` still holds two categories from the call before, so the empty list below shows that
    // success without any section clears it as well.
    QVERIFY(readCategories("<Halvorn><CustomCategories/><CustomCategories/></Halvorn>", 4, c, f));
    QVERIFY(c.isEmpty());
}

void tst_importFile::bio()
{
    Bio b;
    mImportFile::Failure f;
    // One closing line at the very end is enough for a bio: the start of the next block also ends
    // the one before. The login table comes twice here, and the second block adds its column to
    // the first.
    QVERIFY2(
        readBio("table,logn\rid,pnom,mnom,snom\r12,A,B,C\rtable,gnrl\rid,bday,male,stat\r12,1980-05-04,true,2\r"
                "table,logn\rid,phn\r7,99\rtable,refr\rid,name,type,phon,mail,adir,adnr\r12,N\\x2C M,1,5,m,true,false\r"
                "table,end\r",
                1, b, f),
        qPrintable(f.text()));
    QVERIFY(b.hasLogin);
    // The id stays that of the first login block; the 7 of the second does not replace it.
    QCOMPARE(b.loginId, 12);
    QCOMPARE(b.logn.value("phn"), QStringLiteral("99"));
    QCOMPARE(b.gnrl.value("bday"), QStringLiteral("1980-05-04"));
    QCOMPARE(b.refr.value("name"), QStringLiteral("N, M"));
    // An empty Boolean of a whole block is how the export writes a column without a value.
    QVERIFY2(readBio("table,logn\rid\r12\rtable,refr\rid,name,type,phon,mail,adir,adnr\r12,N,1,5,m,true,\rtable,end\r",
                     1, b, f),
             qPrintable(f.text()));
    // The column is there without a value and reads as an empty text, where a Boolean field would
    // otherwise have to be "true" or "false".
    QCOMPARE(b.refr.value("adnr"), QString());
    QVERIFY(b.medi.isEmpty());
    QVERIFY(!readBio("table,gnrl\rid,bday,male,stat\r12,1980-02-30,true,2\rtable,end\r", 1, b, f));
    QCOMPARE(f.line, 3);
}

// The include of the .moc file has to stay at the end: the class with Q_OBJECT is defined in this
// source and not in a header, and the code generated for it needs the full class before it.
HALVORN_STORE_TEST_MAIN(tst_importFile)
#include "tst_importFile.moc"
