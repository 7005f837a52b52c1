// The bytes of the export files without any window: the document frame, the
// value escapes (and that they read back), one-pass template filling, and the
// export stream's replace-only-when-complete writing.
#include "../support/RamTemp.h"
#include "formats/mExportStream.h"
#include "formats/mExportText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace mExportText;

namespace {
// A file that cannot be opened gives the text <missing>, so a comparison with the expected bytes
// fails visibly and an absent file is never taken for an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY returns only from this helper: a file that cannot be opened marks the running test as
// failed, but the caller goes on. The file is closed on return, so the bytes are there for the
// next reader.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Texts that XML 1.0 and the CSV line format can't hold as they are.
QStringList awkwardValues()
{
    // Some of these already look like escapes or placeholders. Unless their backslash is escaped
    // on writing, \x41 would read back as A.
    QStringList out{QStringLiteral("plain"),
                    QStringLiteral("&<>\"'"),
                    QStringLiteral("a,b;c"),
                    QStringLiteral("C:\\dir\\x"),
                    QStringLiteral("\\x41 and \\X2c and \\x5C"),
                    QStringLiteral("%KEY%%VAL%"),
                    QStringLiteral("tab\there"),
                    QStringLiteral("Zoë 日本 😀")};
    // Gathers U+0000 to U+001F one by one, since a literal would end at the NUL. LF comes before
    // CR here, so the two don't form a pair; the CR LF pair is in the last value below.
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c) controls += QChar(c);
    out << controls << QStringLiteral("end\\") << QStringLiteral("a\r\nb\nc\rd");
    return out;
}
} // namespace

// Each slot with a _data partner runs once per row of that partner's table; the other slots run
// once and build their own input.
class tst_exportText : public QObject {
    Q_OBJECT
private slots:
    // The frames end their lines with a bare CR, in the iCalendar frame too; CR LF comes only from
    // the stream's content-line mode, tested further down.
    void frame_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("foot");
        QTest::newRow("CSV") << 1 << QString() << QString();
        QTest::newRow("iCalendar")
            << 2
            << "BEGIN:VCALENDAR\rVERSION:2.0\rPRODID:-//Brondwick//Halvorn 1.1//EN\rCALSCALE:GREGORIAN\r"
               "COMMENT:basic header information\r"
            << "END:VCALENDAR\r";
        QTest::newRow("XHTML")
            << 3
            << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\r"
               "        \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\r<head>\r"
               "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />\r"
               "\t<title>Halvorn Record Export</title>\r\t<meta name=\"generator\" content=\"Halvorn\" />\r"
               "</head>\r<body>\r\r"
            << "\r</body>\r</html>\r";
        QTest::newRow("XML") << 4
                             << "<?xml version=\"1.0\" standalone=\"yes\"?>\r"
                                "<Halvorn type=\"kvJl\" bundle-id=\"net.brondwick.halvorn\">\r\r"
                             << "\r</Halvorn>\r";
        // A number outside 1 to 4 still gives a head and a foot, and these have no line end.
        QTest::newRow("other") << 7 << "<!-- YOUR HEADER GOES HERE -->"
                               << "<!-- YOUR FOOTER GOES HERE -->";
    }
    void frame()
    {
        QFETCH(int, format);
        // QTEST compares with the named column of the current row, so the column's type must be
        // the type the function returns.
        QTEST(head(format), "head");
        QTEST(foot(format), "foot");
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("ical");
        QTest::addColumn<QString>("html");
        // Replacing the ampersand last would turn a fresh &lt; into &amp;lt;. The quote stays in
        // element text but has to be escaped in an attribute and in CSV.
        QTest::newRow("entities, ampersand first") << "a&amp;<b>\""
                                                   << "a&amp;amp;&lt;b&gt;\""
                                                   << "a&amp;amp;&lt;b&gt;&quot;"
                                                   << "a&amp;<b>\\x22"
                                                   << "a&amp\\;<b>\""
                                                   << "a&amp;amp;&lt;b&gt;\"";
        QTest::newRow("separators") << "a,b;c"
                                    << "a,b;c"
                                    << "a,b;c"
                                    << "a\\x2Cb;c"
                                    << "a\\,b\\;c"
                                    << "a,b;c";
        // An XML parser turns a literal CR into LF, so CR is written as a character reference. In
        // an attribute it also turns LF and tab into blanks, so these become references too. CSV,
        // iCalendar and XHTML write one line end for the CR LF pair, which is why 3 and 4 have a
        // single mark between them.
        QTest::newRow("line ends, the pair as one") << "1\r2\n3\r\n4\t"
                                                    << "1&#13;2\n3&#13;\n4\t"
                                                    << "1&#13;2&#10;3&#13;&#10;4&#9;"
                                                    << "1\\x0D2\\x0D3\\x0D4\t"
                                                    << "1\\n2\\n3\\n4\t"
                                                    << "1<br />2<br />3<br />4\t";
        // In XML only the backslash before the x is escaped, since a backslash before d can't be
        // read as an escape. CSV escapes both, iCalendar doubles both and XHTML leaves them.
        QTest::newRow("backslashes") << "C:\\d\\x41"
                                     << "C:\\d\\x5Cx41"
                                     << "C:\\d\\x5Cx41"
                                     << "C:\\x5Cd\\x5Cx41"
                                     << "C:\\\\d\\\\x41"
                                     << "C:\\d\\x41";
        // XML can't hold these even as character references, hence the \x form. CSV keeps them
        // raw, while iCalendar and XHTML drop them; the tab stays in all five.
        QTest::newRow("control characters") << QString("a") + QChar(0) + QChar(0x1F) + "\tb"
                                            << "a\\x00\\x1F\tb"
                                            << "a\\x00\\x1F&#9;b" << QString("a") + QChar(0) + QChar(0x1F) + "\tb"
                                            << "a\tb"
                                            << "a\tb";
        // The lone surrogate makes this text invalid UTF-16, so escapes() stops before the byte
        // forms for this row. The last row has non-characters without a surrogate and so takes the
        // byte forms through the same replacement.
        QTest::newRow("non-characters") << QString("x") + QChar(0xFFFF) + QChar(0xD800) << "x\uFFFD\uFFFD"
                                        << "x\uFFFD\uFFFD" << QString("x") + QChar(0xFFFF) + QChar(0xD800)
                                        << QString("x") + QChar(0xFFFF) + QChar(0xD800) << "x\uFFFD\uFFFD";
        QTest::newRow("non-ASCII kept") << "Zoë 😀"
                                        << "Zoë 😀"
                                        << "Zoë 😀"
                                        << "Zoë 😀"
                                        << "Zoë 😀"
                                        << "Zoë 😀";
        QTest::newRow("non-characters only") << QString("x") + QChar(0xFFFE) + "ë" + QChar(0xFFFF) << "x\uFFFDë\uFFFD"
                                             << "x\uFFFDë\uFFFD" << QString("x") + QChar(0xFFFE) + "ë" + QChar(0xFFFF)
                                             << QString("x") + QChar(0xFFFE) + "ë" + QChar(0xFFFF) << "x\uFFFDë\uFFFD";
    }
    void escapes()
    {
        QFETCH(QString, text);
        QTEST(markup(text), "xml");
        QTEST(markupAttribute(text), "attribute");
        QTEST(csvValue(text), "csv");
        QTEST(icalText(text), "ical");
        QTEST(htmlText(text), "html");
        // The byte forms give the UTF-8 of the same texts (for any text that has UTF-8).
        if (!QStringView(text).isValidUtf16()) return;
        const QByteArray utf8 = text.toUtf8();
        // The bytes already in the array must stay in front, which shows that the function appends
        // and doesn't overwrite.
        QByteArray out = "kept:";
        appendMarkup(out, utf8);
        QCOMPARE(out, "kept:" + markup(text).toUtf8());
        out.clear();
        appendCsvValue(out, utf8);
        QCOMPARE(out, csvValue(text).toUtf8());
        out.clear();
        appendIcalText(out, utf8);
        QCOMPARE(out, icalText(text).toUtf8());
        out.clear();
        {
            // The sink has to end before the array is compared, because only then does the array
            // hold exactly the bytes written.
            ByteSink sink(out);
            appendHtmlText(sink, utf8);
        }
        QCOMPARE(out, htmlText(text).toUtf8());
        // Line ends as a given text: the markup of each line, joined by it.
        out.clear();
        appendMarkup(out, utf8, QLatin1StringView("<br />"));
        QStringList lines;
        // The pair is replaced first; otherwise CR LF would count as two line ends and give an
        // empty line between. The text 1 CR 2 LF 3 CR LF 4 gives four lines.
        for (const QString &l : QString(text).replace("\r\n", "\n").replace('\r', '\n').split('\n')) lines << markup(l);
        QCOMPARE(out, lines.join("<br />").toUtf8());
    }

    // What the export writes reads back exactly: a CSV value stays one field of
    // one line; an XML document stays well-formed and gives the value back.
    void escapesReadBack()
    {
        for (const QString &value : awkwardValues()) {
            const QString csv = csvValue(value);
            QVERIFY(!csv.contains(',') && !csv.contains('\r') && !csv.contains('\n') && !csv.contains('"'));
            // A line end comes back as a CR.
            QCOMPARE(unescape(csv), QString(value).replace("\r\n", "\r").replace('\n', '\r'));

            // The same value stands in both places because a parser treats line ends and tabs
            // differently in an attribute and in element text.
            const QString doc =
                "<?xml version=\"1.0\"?><r a=\"" + markupAttribute(value) + "\">" + markup(value) + "</r>";
            QXmlStreamReader xml(doc.toUtf8());
            QVERIFY(xml.readNextStartElement());
            // The attributes belong to the start element, so they are read before
            // readElementText() moves the reader on to the end element.
            const QString attribute = xml.attributes().value("a").toString();
            const QString text = xml.readElementText();
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + ": " + doc));
            // Unlike CSV, the XML forms keep the kind of each line end, so the value is compared
            // unchanged.
            QCOMPARE(unescape(text), value);
            QCOMPARE(unescape(attribute), value);
        }
        // An XHTML text reads back as typed: its line ends as line breaks,
        // nothing else changed but the characters XML can't hold.
        for (const QString &value : awkwardValues()) {
            QXmlStreamReader xml(("<p>" + htmlText(value) + "</p>").toUtf8());
            QString read;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters()) read += xml.text();
                // An empty br element is reported as a start and an end; counting only the start
                // gives one line break for each.
                if (xml.isStartElement() && xml.name() == QLatin1String("br")) read += '\n';
            }
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + ": " + value));
            QString typed = QString(value).replace("\r\n", "\n").replace('\r', '\n');
            // The CRs are already LFs here, so this removes just the control characters that
            // htmlText() drops and leaves tab and LF.
            typed.removeIf([](QChar c) { return c.unicode() < 0x20 && c != '\t' && c != '\n'; });
            QCOMPARE(read, typed);
        }
        // The import reads the escapes in either case, and only well-formed ones.
        QCOMPARE(unescape("a\\x2cb\\X0d\\x5c"), QString("a,b\r\\"));
        // One hex digit, two letters that are no hex digits and a backslash at the very end are no
        // escapes, so they stay as they are.
        QCOMPARE(unescape("\\x4 \\xZZ \\"), QString("\\x4 \\xZZ \\"));
    }

    // The byte sink keeps what the array held, grows as it is written, and
    // leaves the array with exactly the bytes written.
    void byteSink()
    {
        QByteArray out = "held:";
        QByteArray expected;
        {
            ByteSink sink(out);
            // The pieces come to 108,890 bytes, from 2 bytes for the first up to 6 for the last
            // ten thousand, so the array must grow while the sink is in use.
            for (int i = 0; i < 20000; ++i) {
                const QByteArray piece = QByteArray::number(i) + ',';
                sink.append(piece);
                expected += piece;
            }
            sink.append('!');
            // bytes() gives only what went through the sink; the text held before it is not part
            // of it.
            QCOMPARE(sink.bytes(), expected + '!');
            // Clearing drops the sink's own bytes and keeps the earlier ones, so the array ends as
            // held:tail with nothing left of the long run.
            sink.clear();
            sink.append("tail");
        }
        QCOMPARE(out, QByteArray("held:tail"));
    }

    void fillOnePass_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QStringList>("pairs"); // placeholder, value, placeholder, value ...
        QTest::addColumn<QString>("filled");
        // Each occurrence takes the next unused value of its own placeholder: the first %KEY% gets
        // 21 and the second gets 3, though the pair for %VAL% stands between them.
        QTest::newRow("values by occurrence")
            << "%KEY%,%KEY%,%VAL%\r" << QStringList{"%KEY%", "21", "%VAL%", "Diet", "%KEY%", "3"} << "21,3,Diet\r";
        QTest::newRow("value holding a placeholder")
            << "%KEY%,%KEY%,%VAL%" << QStringList{"%KEY%", "21", "%VAL%", "a%KEY%b", "%KEY%", "3"} << "21,3,a%KEY%b";
        // Filling one pair after the other would put 7 into the value just inserted and give
        // 7|%KEY%. In one pass an inserted value is not looked at again.
        QTest::newRow("first value names the next")
            << "%VAL%|%KEY%" << QStringList{"%VAL%", "%KEY%", "%KEY%", "7"} << "%KEY%|7";
        // A placeholder without a value stays in the text and is not emptied.
        QTest::newRow("no value left") << "%KEY% %KEY%" << QStringList{"%KEY%", "1"} << "1 %KEY%";
        QTest::newRow("other order") << "%VER% %KEY%" << QStringList{"%KEY%", "3", "%VER%", "1.0"} << "1.0 3";
    }
    void fillOnePass()
    {
        QFETCH(QStringList, pairs);
        Fills values;
        // The flat list is taken two by two, and the order of the pairs is kept because values are
        // used up in that order.
        for (int i = 0; i + 1 < pairs.size(); i += 2) values.append({pairs[i], pairs[i + 1]});
        QFETCH(QString, templ);
        QTEST(fill(templ, values), "filled");
    }

    // iCalendar content lines: at most 75 octets, a continuation line begins
    // with a blank, no character is split, CR LF ends each line, an empty line
    // is left out.
    void icalLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("lines");
        const QByteArray a74(74, 'a'), a75(75, 'a');
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("short") << QByteArray("A:b") << QByteArray("A:b\r\n");
        // The limit of 75 doesn't count the CR LF, so this line is not folded.
        QTest::newRow("75 octets") << a75 << a75 + "\r\n";
        QTest::newRow("76 octets") << a75 + 'b' << a75 + "\r\n b\r\n";
        // The blank counts towards the 75 octets, so a continuation line holds 74 of the text: 150
        // octets split into 75, 74 and 1.
        QTest::newRow("three lines") << a75 + a74 + 'c' << a75 + "\r\n " + a74 + "\r\n c\r\n";
        // The two octets of the character would fill places 75 and 76, so the whole character
        // moves on and the first line ends at 74.
        QTest::newRow("a character at the fold") << a74 + "\xC3\xAB" << a74 + "\r\n \xC3\xAB\r\n";
        QTest::newRow("four octets at the fold") << a74 + "\xF0\x9F\x98\x80z" << a74 + "\r\n \xF0\x9F\x98\x80z\r\n";
    }
    void icalLines()
    {
        QFETCH(QByteArray, line);
        QByteArray out;
        appendIcalLine(out, line);
        QTEST(out, "lines");
    }

    // An iCalendar stream turns what it is given into content lines, however
    // the texts and their line ends fall between the writes.
    void streamContentLines()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("export.ics");
        QString text;
        // The run of v grows from 0 to 199, so the folds fall at many different places. The second
        // CR makes an empty line, which must be left out. In all this is about 480,000 octets.
        for (int i = 0; i < 4000; ++i) text += QStringLiteral("X-N:%1 Zoë 😀 %2\r\r").arg(i).arg(QString(i % 200, 'v'));
        mExportStream out(target);
        out.setContentLines(true);
        QVERIFY(out.open());
        // The last piece has no line end yet, so the b of the next write must join it as
        // SUMMARY:ab.
        out.write("BEGIN:VCALENDAR\r\rSUMMARY:a");
        out.writeLine("b");
        out.writeUtf8(text.toUtf8()); // larger than a chunk
        out.write("END:");
        out.write("VCALENDAR");
        // The last line was written without a line end; the file must still end with CR LF after
        // the commit.
        QVERIFY(out.commit());
        const QByteArray bytes = readAll(target);
        QVERIFY(bytes.endsWith("END:VCALENDAR\r\n"));
        QByteArray unfolded;
        QList<QByteArray> lines = bytes.split('\n');
        // The bytes end with LF, so the split leaves one empty piece at the end, which is no line.
        QCOMPARE(lines.takeLast(), QByteArray());
        for (const QByteArray &l : lines) {
            QVERIFY2(l.endsWith('\r') && l.count('\r') == 1 && l.size() - 1 <= 75 && l.size() > 1, l.constData());
            // A character cut by a fold would decode to U+FFFD, and its bytes would then differ
            // from the line's.
            QVERIFY(QString::fromUtf8(l).toUtf8() == l); // no character split
            // Undoes the folding: a continuation loses its blank and joins the text before it, any
            // other line gets an LF in front, and the CR goes from both. This works because no
            // line given to the stream begins with a blank itself.
            unfolded += (l.startsWith(' ') ? l.mid(1) : "\n" + l).chopped(1);
        }
        QCOMPARE(unfolded.mid(1),
                 ("BEGIN:VCALENDAR\nSUMMARY:ab\n" + text.replace("\r\r", "\n") + "END:VCALENDAR").toUtf8());
    }

    // UTF-8 without a byte-order mark, CR line ends, the old file replaced only
    // when the new one is complete.
    void streamWritesAndReplaces()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("export.csv");
        writeAll(target, "old");
        mExportStream out(target);
        QVERIFY(out.open());
        out.write("Zoë,");
        out.writeLine("x");
        QCOMPARE(readAll(target), QByteArray("old")); // not yet replaced
        QVERIFY(out.commit());
        QCOMPARE(readAll(target), QByteArray("Zo\xc3\xab,x\r"));
        // Nothing else may remain in the folder, such as a partly written file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.csv"});
    }

    void streamFailures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("cause"); // the words the failure is told by
        QTest::newRow("folder is a file") << "notdir" << "is not there";
        QTest::newRow("read-only folder") << "readonly" << "cannot be written";
        // 50 lines of 44 characters and a CR make 2250 bytes, well past the limit of 512 set in
        // the test.
        QTest::newRow("file-size limit, short writes") << "fsize" << "the file is larger than the system allows";
        QTest::newRow("file-size limit, long writes") << "fsize-long" << "the file is larger than the system allows";
        // 296 letters and the ending .csv make the 300 bytes that the message must name.
        QTest::newRow("a name of 300 characters") << "longname" << "the file name is too long: it has 300 bytes";
    }
    void streamFailures()
    {
        QFETCH(QString, how);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        QString folder = dir.path();
        if (how == "notdir") {
            writeAll(dir.filePath("plain"), "x");
            folder = dir.filePath("plain");
        }
        if (how == "readonly") {
            // File permissions don't stop the superuser, so the write would succeed and the row
            // would fail.
            if (::geteuid() == 0) QSKIP("the superuser writes into read-only folders");
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        const QString target = how == "longname" ? folder + '/' + QString(296, 'n') + ".csv" : folder + "/export.csv";
        if (how != "notdir" && how != "longname") {
            // The old file can only be put there while the folder is writable, so write permission
            // is given first and taken away again for the read-only row.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            writeAll(target, "old");
            if (how == "readonly") QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }

        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error that the stream can report.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        mExportStream out(target);
        bool opened = out.open();
        if (opened) {
            if (how.startsWith("fsize")) {
                rlimit small = saved;
                // Only the soft limit is lowered, so the test can raise it again without special
                // rights.
                small.rlim_cur = 512;
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            // Short writes stay gathered until commit; long ones go at once.
            for (int i = 0; i < 50; ++i) out.writeLine(QString(how == "fsize-long" ? 100000 : 44, 'x'));
            // From here opened means that both steps succeeded; a failure in open() or in commit()
            // leaves it false.
            opened = out.commit();
            ::setrlimit(RLIMIT_FSIZE, &saved);
        }
        // Signal and permissions are put back before the checks, because a failing QVERIFY leaves
        // the function at once. The temporary folder also needs its write permission to be
        // removed.
        std::signal(SIGXFSZ, previous);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(!opened);
        QVERIFY2(out.file().cause().contains(cause), qPrintable(out.file().cause()));
        // An earlier export exists only in the rows where the test wrote one: the read-only folder
        // and the two size limits.
        QCOMPARE(out.file().earlierFile(), how != "notdir" && how != "longname");
        if (how == "longname") {
            QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        } else if (how != "notdir") {
            // A failed export must leave the old file untouched and no partial file beside it.
            QCOMPARE(readAll(target), QByteArray("old"));
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"export.csv"});
        }
    }
};

// The class is declared in a .cpp file, so its moc output is included after it, where the full
// declaration is known.
HALVORN_STORE_TEST_MAIN(tst_exportText)
#include "tst_exportText.moc"
