/*
 * Drives the application through starts and closes with hand-built preference files, and checks
 * what is read back, what is told and what stays on disk. Bytes made by Raw go to the preferences
 * path through startWith(), App()->open() reads them, the slots look at the dictionary, the data
 * folder and the dialog log, and App()->close() writes a file for another open to read. The
 * application object, the preferences file, the credential store and the dialog log outlive a
 * single slot, so init() clears the last two and startWith() replaces the file before it opens.
 * Starts that could block on a pipe or a device run in a child process. Two short tests at the end
 * cover alert icons and import filters.
 */
#include "StartInChild.h"
#include "TestMain.h"
#include "core/kvJL_type.h"
#include "dialogs/prefsWrite.h"
#include "store/mColour.h"
#include "store/mPathKind.h"
#include "store/mPrefKeys.h"
#include "store/mPrefsFile.h"
#include "store/mSaveFile.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Raw file builder for hand-made (and damaged) preference files.
struct Raw {
    // The calls chain on a temporary Raw, and reading this member at the end of the chain copies
    // the bytes out before the temporary is gone.
    QByteArray bytes;
    // The header is the byte 3, the text 1.1 and one signed byte for the entry count. The count is
    // taken as given and never compared with the entries added, so a test can lie about it: 20
    // with two entries, or -3, which is stored as FD.
    explicit Raw(int count) { bytes.append(char(3)).append("1.1").append(char(qint8(count))); }
    // An entry starts with four key bytes, without a terminator, and one type code; the caller
    // adds the value. Calling this alone lets a test put a false length behind a text code. Keys
    // must be four characters long, as exactly four bytes are copied.
    Raw &key(const char *k, qint8 code)
    {
        bytes.append(k, 4).append(char(code));
        return *this;
    }
    Raw &be32(qint32 v)
    {
        // The value is made unsigned before shifting, so that a negative number gives its two's
        // complement bytes, highest first: 14 becomes 00 00 00 0E and -7 becomes FF FF FF F9.
        const quint32 u = quint32(v);
        bytes.append(char(u >> 24)).append(char(u >> 16)).append(char(u >> 8)).append(char(u));
        return *this;
    }
    Raw &integer(const char *k, qint32 v) { return key(k, 2).be32(v); }
    Raw &text(const char *k, const QByteArray &t)
    {
        // The length counts bytes, not characters, so callers pass text that is already UTF-8. No
        // terminator follows.
        key(k, 8).be32(qint32(t.size()));
        bytes.append(t);
        return *this;
    }
    Raw &boolean(const char *k, bool b)
    {
        key(k, 11);
        bytes.append(char(b ? 1 : 0));
        return *this;
    }
    Raw &colour(const char *k, int r, int g, int b)
    {
        key(k, 16);
        bytes.append(char(r)).append(char(g)).append(char(b));
        return *this;
    }
    Raw &reserved(const char *k, qint8 code)
    {
        // The value is one length byte, 4, and four bytes of filler. A reader that does not use
        // the type can step over it by that length and find the next entry where it begins.
        key(k, code);
        bytes.append(char(4)).append("RSVD");
        return *this;
    }
    Raw &cut(int n)
    {
        // Takes bytes off the end of what has been built so far, so it has to come last in the
        // chain; the header's count and any text length keep promising the missing bytes.
        bytes.chop(n);
        return *this;
    }
};

// Sixteen bytes that begin with a zero and hold FF, which is never valid in UTF-8. A digest
// handled as a C string or decoded as text on its way would come back changed and fail the
// comparisons.
const QByteArray kDigest = QByteArray::fromHex("00ff10a0c38e7f0102030405060708ff");

} // namespace

// QtTest runs the private slots in the order they are declared, and pairs a slot with the one of
// the same name ending in _data, running it once for each row. What a slot leaves in App() or on
// disk is there for the next one, so a slot has to set up its own starting point.
class TestPrefs : public QObject {
    Q_OBJECT

    QString file() const { return kvJL_core::prefsFilePath(); }
    // This is the application's live dictionary, not a snapshot: a setValue() through it is what
    // the next close or save writes.
    Dictionary &prefs() { return *App()->prefs(); }
    // A null pointer means a first start with no file at all, while a pointer to an empty array
    // writes a file of no bytes, which counts as damaged. The old file is removed first, so that a
    // null start can't pick up what an earlier slot's close wrote.
    void startWith(const QByteArray *bytes)
    {
        QFile::remove(file());
        if (bytes) testenv::writeFile(file(), *bytes);
        App()->open();
    }

private slots:
    // Runs before each data row too, so a row never sees the digest or the messages of the row
    // before. The preferences file is not touched here; that is left to startWith().
    void init()
    {
        testenv::credentials()->remove();
        mDialog::resetLog();
    }

    void firstStartHasDefaultsAndDataFolder()
    {
        const QString docs = QDir::homePath() + QStringLiteral("/Documents");
        // The data folder is removed first, so that finding it after the start proves that the
        // start made it.
        QDir(docs + QStringLiteral("/Brondwick")).removeRecursively();
        startWith(nullptr);

        QCOMPARE(prefs().count(), 31);
        // The first and last keys are checked by position, because the dictionary keeps its keys
        // in the order the defaults are set.
        QCOMPARE(prefs().keys().first(), QStringLiteral("lfnt"));
        QCOMPARE(prefs().keys().last(), QStringLiteral("msec"));
        QCOMPARE(prefs().text("lfnt"), QStringLiteral("Helvetica"));
        QCOMPARE(prefs().integer("mflg"), 7);
        QCOMPARE(prefs().value("dhue").value<QColor>(), QColor(0xFF, 0xCC, 0xCC));
        QCOMPARE(prefs().value("uhue").value<QColor>(), QColor(0xFF, 0xCC, 0x66));
        QCOMPARE(prefs().value("phue").value<QColor>(), QColor(0xFF, 0xCC, 0xFF));
        QCOMPARE(prefs().boolean("dprv"), true);
        QCOMPARE(prefs().text("spth"), docs);
        QCOMPARE(prefs().text("xpth"), docs);
        QVERIFY(prefs().value("apwd").toByteArray().isEmpty());
        QCOMPARE(App()->path2Doc(), docs + QStringLiteral("/Brondwick"));
        QVERIFY(QFileInfo(App()->path2Doc()).isDir());
        QVERIFY(mDialog::shownLog().isEmpty());

        // The close writes 30 entries (no "apwd") that read back to the same values.
        const Dictionary before = prefs();
        App()->close();
        const QByteArray written = testenv::readFile(file());
        // The count byte 1e is 30, one less than the 31 settings in memory. The literal is split
        // after \x03 because a hex escape takes in all hex digits that follow, and the 1 of "1.1"
        // would become part of it.
        QCOMPARE(written.left(5), QByteArray("\x03"
                                             "1.1\x1e",
                                             5));
        QVERIFY(!written.contains("apwd"));
        App()->open();
        // Equality with the copy taken before the close covers all 31 settings, including the
        // empty "apwd" that the file leaves out and the start has to supply.
        QVERIFY(prefs() == before);
    }

    void existingDataFolderIsKept()
    {
        // The first start makes sure that the folder is there; the second one then meets a folder
        // with content and must neither empty nor replace it.
        startWith(nullptr);
        testenv::writeFile(App()->path2Doc() + QStringLiteral("/keep.txt"), "x");
        App()->open();
        QCOMPARE(testenv::readFile(App()->path2Doc() + QStringLiteral("/keep.txt")), QByteArray("x"));
    }

    // A place chosen in the preferences that is not there (a disk not plugged
    // in) is told at the start: the place, that it is not there, and where
    // this run keeps its data instead (the data folder in Documents).
    void dataFolderFromSavedLocation_data()
    {
        QTest::addColumn<QString>("spth");
        QTest::addColumn<bool>("usesIt");
        QTest::addColumn<QString>("told"); // empty: nothing is told
        const QString other = QDir::homePath() + QStringLiteral("/elsewhere");
        // The rows need a real folder and a regular file in the home folder. "nowhere" is
        // deliberately not made, and "a-file/data" can't exist because its parent is no folder.
        QDir().mkpath(other);
        testenv::writeFile(QDir::homePath() + QStringLiteral("/a-file"), "x");
        const QString told = QStringLiteral("The place chosen in the preferences for Halvorn's data, %1, %2.");
        QTest::newRow("existing folder") << other << true << "";
        // An empty location counts as none chosen: the data goes to Documents without a message,
        // unlike a chosen place that can't be used.
        QTest::newRow("empty") << QString() << false << "";
        // Used or not, this row ends at the same path, Documents/Brondwick. What sets it apart
        // from a refused place is that nothing is told.
        QTest::newRow("the Documents folder") << QDir::homePath() + QStringLiteral("/Documents") << true << "";
        QTest::newRow("missing folder") << QDir::homePath() + QStringLiteral("/nowhere") << false
                                        << told.arg(QDir::homePath() + QStringLiteral("/nowhere"), "is not there");
        QTest::newRow("under a regular file") << QDir::homePath() + QStringLiteral("/a-file/data") << false
                                              << told.arg(QDir::homePath() + QStringLiteral("/a-file/data"),
                                                          "is not there");
        QTest::newRow("a regular file") << QDir::homePath() + QStringLiteral("/a-file") << false
                                        << told.arg(QDir::homePath() + QStringLiteral("/a-file"), "is not a folder");
        QTest::newRow("relative text") << QStringLiteral("Documents/x") << false
                                       << told.arg("Documents/x", "is not there");
        // The working folder's own folder, named relatively: never taken, so not there either.
        QTest::newRow("relative text of a folder") << QStringLiteral(".") << false << told.arg(".", "is not there");
    }
    void dataFolderFromSavedLocation()
    {
        QFETCH(QString, spth);
        QFETCH(bool, usesIt);
        QFETCH(QString, told);
        // The file holds this one entry, so the other settings keep their defaults and the outcome
        // depends on "spth" alone.
        const QByteArray bytes = Raw(1).text("spth", spth.toUtf8()).bytes;
        startWith(&bytes);
        // For home/elsewhere the result is home/elsewhere/Brondwick; for home/nowhere it is
        // home/Documents/Brondwick. The subfolder is added in both cases, so a chosen place is
        // never filled directly.
        const QString expect =
            (usesIt ? spth : QDir::homePath() + QStringLiteral("/Documents")) + QStringLiteral("/Brondwick");
        QCOMPARE(App()->path2Doc(), expect);
        if (told.isEmpty()) {
            QVERIFY(mDialog::shownLog().isEmpty());
        } else {
            QCOMPARE(mDialog::shownLog().size(), 1);
            QCOMPARE(mDialog::shownLog().first().text, told);
            QCOMPARE(mDialog::shownLog().first().info,
                     QStringLiteral("This run keeps its data in %1, in your Documents folder. If the place chosen is "
                                    "on a disk that is not plugged in, quit Halvorn, plug the disk in and start "
                                    "Halvorn again: the place stays chosen.")
                         .arg(expect));
            // The place stays chosen, for the start that finds it.
            QCOMPARE(prefs().text("spth"), spth);
        }
        // A location changed during the run takes effect only at the next start.
        prefs().setValue("spth", QDir::homePath());
        // path2Doc() still gives the folder settled at the start, so data written during one run
        // can't be split between two places.
        QCOMPARE(App()->path2Doc(), expect);
    }

    void everyTypeRoundTrips_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // The text mixes letters of two, three and one UTF-8 bytes, so a length counted in
        // characters would cut it short when it is written or read.
        QTest::newRow("text non-ASCII") << "aunm" << QVariant(QStringLiteral("Zoë Łukasz 日本"));
        QTest::newRow("font name") << "lfnt" << QVariant(QStringLiteral("DejaVu Sans"));
        QTest::newRow("empty text") << "mhst" << QVariant(QString());
        // The largest and a negative 32-bit value show that the four bytes keep their order and
        // their sign.
        QTest::newRow("int max") << "lsiz" << QVariant(2147483647);
        QTest::newRow("int negative") << "ckey" << QVariant(-5);
        QTest::newRow("mask") << "mflg" << QVariant(5);
        QTest::newRow("bool false") << "dprv" << QVariant(false);
        QTest::newRow("bool true") << "wtQn" << QVariant(true);
        // The parts 80 and FE are above 127, so a reader that took them as signed bytes would give
        // a different colour.
        QTest::newRow("colour") << "dhue" << QVariant::fromValue(mColour{0x01, 0x80, 0xFE});
    }
    void everyTypeRoundTrips()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        startWith(nullptr);
        prefs().setValue(key, value);
        App()->close();
        App()->open();
        // The type is compared as well as the value, because QVariant treats numbers of different
        // types as equal when their values match: a bool true that came back as the integer 1
        // would pass the next line alone.
        QCOMPARE(prefs().value(key).typeId(), value.typeId());
        QCOMPARE(prefs().value(key), value);
        QCOMPARE(prefs().count(), 31);
    }

    void keysInOtherCaseLandOnTheTableSpelling()
    {
        // The keys differ from the known spellings "lfnt", "wtQn" and "mflg" in case only. The
        // count has to stay at 31, since a key kept in its own spelling would add a second entry
        // beside the default.
        const QByteArray bytes = Raw(3).text("LFNT", "Courier").boolean("Wtqn", true).integer("mFLG", 3).bytes;
        startWith(&bytes);
        QCOMPARE(prefs().count(), 31);
        // The key list is searched with case respected, so these three lines see the stored
        // spelling; the lookups below, such as "wtQN", show that reading a value ignores case.
        QVERIFY(prefs().keys().contains(QStringLiteral("lfnt")));
        QVERIFY(prefs().keys().contains(QStringLiteral("wtQn")));
        QVERIFY(!prefs().keys().contains(QStringLiteral("LFNT")));
        QCOMPARE(prefs().text("lfnt"), QStringLiteral("Courier"));
        QCOMPARE(prefs().boolean("wtQN"), true);
        QCOMPARE(prefs().integer("mflg"), 3);
    }

    void damagedOrForeignFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lsiz"); // expected afterwards
        QTest::addColumn<QString>("lfnt");
        QTest::addColumn<int>("mflg");
        QTest::addColumn<bool>("damaged"); // the file is kept and the person told

        // The unknown text has to be stepped over by its length, 7 bytes, for the following "lfnt"
        // to be read. It is dropped without a message, since a file with foreign keys is still
        // whole.
        QTest::newRow("unknown key between known ones")
            << Raw(3).integer("lsiz", 14).text("zzzz", "ignored").text("lfnt", "Times").bytes << 14 << "Times" << 7
            << false;
        // The entry's known key doesn't help it: a reserved type gives no value, so "mflg" keeps
        // its default 7, while "lsiz" behind it is still read as 9.
        QTest::newRow("reserved code for mflg")
            << Raw(2).reserved("mflg", 5).integer("lsiz", 9).bytes << 9 << "Helvetica" << 7 << false;
        // Both entries present are taken before the reader runs out at the third of the promised
        // 20, so damage costs only what could not be read.
        QTest::newRow("count larger than entries present")
            << Raw(20).integer("lsiz", 12).integer("mflg", 1).bytes << 12 << "Helvetica" << 1 << true;
        // The cut leaves two of the four bytes of "mflg". Half a number is not used: the default 7
        // stays, and "lsiz" before it keeps its 12.
        QTest::newRow("ends inside a value")
            << Raw(2).integer("lsiz", 12).integer("mflg", 1).cut(2).bytes << 12 << "Helvetica" << 7 << true;
        QTest::newRow("ends inside a text")
            << Raw(2).integer("lsiz", 12).text("lfnt", "Palatino").cut(3).bytes << 12 << "Helvetica" << 7 << true;
        // With a length that can't be true there is no way to tell where the next entry starts, so
        // reading stops there. The intact "mflg" entry behind it is not taken either and stays 7
        // instead of 1.
        QTest::newRow("negative text length")
            << Raw(3).integer("lsiz", 12).key("lfnt", 8).be32(-7).integer("mflg", 1).bytes << 12 << "Helvetica" << 7
            << true;
        // The length claims 2147483647 bytes where nine follow. It has to be refused against what
        // the file really holds, not used to set aside memory.
        QTest::newRow("huge text length")
            << Raw(3).integer("lsiz", 12).key("lfnt", 8).be32(0x7fffffff).integer("mflg", 1).bytes << 12 << "Helvetica"
            << 7 << true;
        // The count byte is FD, read as -3. No entry is read, even though a good "lsiz" follows,
        // so the default 11 stays.
        QTest::newRow("negative entry count") << Raw(-3).integer("lsiz", 12).bytes << 11 << "Helvetica" << 7 << true;
        QTest::newRow("only the version") << QByteArray("\x03"
                                                        "1.1",
                                                        4)
                                          << 11 << "Helvetica" << 7 << true;
        QTest::newRow("empty file") << QByteArray() << 11 << "Helvetica" << 7 << true;
        // The file is whole, so nothing is told. The text takes the place of the default 11, and
        // asking for it as an integer gives 0.
        QTest::newRow("value of another type") << Raw(1).text("lsiz", "big").bytes << 0 << "Helvetica" << 7 << false;
    }
    void damagedOrForeignFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lsiz);
        QFETCH(QString, lfnt);
        QFETCH(int, mflg);
        QFETCH(bool, damaged);
        const QString copy = file() + QStringLiteral(".damaged");
        // A copy left by the row before would make the checks for a missing or a fresh copy
        // meaningless.
        QFile::remove(copy);
        startWith(&bytes);
        QCOMPARE(prefs().count(), 31);
        QCOMPARE(prefs().integer("lsiz"), lsiz);
        QCOMPARE(prefs().text("lfnt"), lfnt);
        QCOMPARE(prefs().integer("mflg"), mflg);
        QVERIFY(!prefs().hasKey("zzzz"));
        if (!damaged) {
            QVERIFY(mDialog::shownLog().isEmpty());
            QVERIFY(!QFileInfo::exists(copy));
            return;
        }
        // The damaged file is kept as it was, and the person told where and what went back.
        QCOMPARE(testenv::readFile(copy), bytes);
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown told = mDialog::shownLog()[0];
        QVERIFY2(told.text.startsWith("The preferences file was damaged. These settings went back to their defaults: "),
                 qPrintable(told.text));
        // No row supplies these two settings, so they are named in the message for each damaged
        // file.
        QVERIFY(told.text.contains("the place of the data folder"));
        QVERIFY(told.text.contains("the report server's port"));
        // A setting is named only if the file did not give it. Rows that read "lsiz" as 12 before
        // the damage must not list it; rows left at the default 11 must.
        QCOMPARE(told.text.contains("the list font size"), lsiz == 11);
        QCOMPARE(told.info, QStringLiteral("The damaged file was kept as %1.").arg(QDir::toNativeSeparators(copy)));
        // Told once: the file was written whole again.
        App()->close();
        mDialog::resetLog();
        App()->open();
        QVERIFY(mDialog::shownLog().isEmpty());
        QCOMPARE(prefs().integer("lsiz"), lsiz);
        // The second start finds a whole file and leaves the copy alone, so it still holds the
        // damaged bytes for the person to look at.
        QCOMPARE(testenv::readFile(copy), bytes);
    }

    // What stands at the preferences' place when it is no preferences file of
    // its own: a link to one is read and written as that file (the link
    // stays); anything else is told in words, no copy is made and nothing is
    // written through it, and it (and what a link names) stays as it was.
    void oddThingsAtThePreferencesPlace_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("told"); // %1 the preferences path, %2 what a link names; empty: nothing told
        const QString link = QStringLiteral("The preferences file \"%1\" is a link to \"%2\", which ");
        QTest::newRow("a link to a preferences file") << "link to prefs" << QString();
        QTest::newRow("a link to another file") << "link to other" << link + "is not a preferences file.";
        // Long enough for as many entries as its first bytes would count.
        QTest::newRow("a link to a letter of 4 KB") << "link to letter" << link + "is not a preferences file.";
        QTest::newRow("a link to /proc/self/status") << "link to status" << link + "is not a preferences file.";
        QTest::newRow("a link to nothing") << "dangling" << link + "is not there.";
        QTest::newRow("a link to a named pipe") << "link to pipe" << link + "is a named pipe, not a file.";
        QTest::newRow("a named pipe")
            << "pipe" << QStringLiteral("The preferences file \"%1\" is a named pipe, not a file.");
        QTest::newRow("a folder") << "folder" << QStringLiteral("The preferences file \"%1\" is a folder, not a file.");
    }
    void oddThingsAtThePreferencesPlace()
    {
        QFETCH(QString, what);
        QFETCH(QString, told);
        // The close writes the preferences, so it has to happen before anything odd is put at
        // their path; later it would write there from this process and spoil the setup.
        App()->close();
        const QString path = file();
        const QString named = QDir::homePath() + QStringLiteral("/named");
        // QFile::remove() takes away a file, a link or a pipe but not a folder, which
        // removeRecursively() then handles. The link goes first as a link, so what it names is not
        // followed.
        for (const QString &p : {path, named, path + QStringLiteral(".damaged")}) {
            QFile::remove(p);
            QDir(p).removeRecursively();
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QByteArray prefsBytes = Raw(1).integer("lsiz", 14).bytes;
        QByteArray otherBytes("my own notes, not preferences\n");
        // In Raw's layout the fifth byte is the entry count. Here that is the space after "Dear",
        // which would count as 32 entries, and the text is long enough to supply them, so the
        // header itself has to be recognised as wrong.
        if (what == "link to letter")
            otherBytes = QByteArray("Dear Anna,\n\nThank you for the letter of the fourteenth. The garden is doing well "
                                    "this year and the apple trees are full. We hope to see you in the summer.\n\n")
                             .repeated(30);
        const auto fifo = [](const QString &at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; };
        if (what == "link to prefs") testenv::writeFile(named, prefsBytes);
        else if (what == "link to other" || what == "link to letter") testenv::writeFile(named, otherBytes);
        else if (what == "link to pipe") QVERIFY(fifo(named));
        const QString target = what == "link to status" ? QStringLiteral("/proc/self/status") : named;
        if (what.startsWith("link") || what == "dangling") QVERIFY(QFile::link(target, path));
        else if (what == "pipe") QVERIFY(fifo(path));
        else if (what == "folder") QVERIFY(QDir().mkdir(path));

        // A start that a pipe can't hold up, a setting changed and saved in
        // the Preferences window, and a Quit: the place is told at the start,
        // the save that is not kept where it is made, and the Quit adds nothing.
        const testenv::Run run = testenv::startInChild(
            {},
            [what] {
                // A failed check leaves the child through _exit() with its own number, 5, 6 or 7,
                // so run.status tells which step went wrong without running the exit handlers of
                // the test program.
                if (what == "link to prefs" && App()->prefs()->integer("lsiz") != 14) ::_exit(5);
                App()->prefs()->setValue("psiz", 13);
                // The save may report success for a link to real preferences alone; for all other
                // rows it has to report that nothing was kept.
                if (savePrefsTold() != (what == "link to prefs")) ::_exit(6);
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
                if (!App()->isQuitting()) ::_exit(7);
                App()->close(); // as the event loop's end runs it
            },
            20000);
        QVERIFY(!run.hung);
        QCOMPARE(run.status, 0);
        const QList<mDialog::Shown> shown = run.shown;
        // Looked up after the child has ended, so it describes what the run left at the path.
        const QFileInfo stays(path);
        QCOMPARE(stays.isSymLink(), what.startsWith("link") || what == "dangling");
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".damaged")));
        if (told.isEmpty()) {
            QVERIFY(shown.isEmpty());
            // Read back through the file the link names, not through the link. Defaults are set
            // first because read() fills in what the file holds: 14 comes from the original file
            // and 13 from the save in the child, so both must have gone to this one place.
            Dictionary back;
            mPrefKeys::setDefaults(back, kvJL_core::documentsLocation());
            QFile f(named);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(mPrefsFile::read(f, back).whole);
            QCOMPARE(back.integer("lsiz"), 14);
            QCOMPARE(back.integer("psiz"), 13);
        } else {
            // One message is from the start and one from the save. A third would mean that the
            // Quit or the close had told the same thing again.
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown[0].title, QStringLiteral("Preferences"));
            // Texts about a plain pipe or folder have no %2, and arg() complains about an argument
            // without a place, so the link's target is passed only where it is used.
            QCOMPARE(shown[0].text, told.contains("%2") ? told.arg(path, target) : told.arg(path));
            QCOMPARE(shown[1].title, QStringLiteral("Preferences Warning"));
            QCOMPARE(shown[1].text, shown[0].text + QStringLiteral("  Halvorn leaves it as it is: the preferences stay "
                                                                   "in effect until Halvorn quits, and are not kept."));
            QCOMPARE(shown[0].info.startsWith(what.startsWith("link") || what == "dangling"
                                                  ? "Halvorn leaves the link and what it names as they are"
                                                  : "Halvorn leaves it as it is"),
                     true);
            if (what == "link to other" || what == "link to letter") QCOMPARE(testenv::readFile(named), otherBytes);
            // The content of /proc/self/status differs between processes and moments, so the
            // link's target is compared instead of the bytes.
            if (what == "link to status") QCOMPARE(QFile::symLinkTarget(path), target);
            if (what == "dangling") QVERIFY(!QFileInfo::exists(named));
            if (what == "link to pipe") QCOMPARE(mPathKind::of(named), mPathKind::Kind::Pipe);
            if (what == "pipe") QCOMPARE(mPathKind::of(path), mPathKind::Kind::Pipe);
            if (what == "folder") QVERIFY(stays.isDir());
        }
        // A folder left at the preferences path would stay there in later slots, since startWith()
        // clears the path with QFile::remove() only.
        for (const QString &p : {path, named}) {
            QFile::remove(p);
            QDir(p).removeRecursively();
        }
    }

    void digestInOldFileMovesToCredentialStore()
    {
        const QByteArray bytes = Raw(2).text("apwd", kDigest).integer("auid", 42).bytes;
        startWith(&bytes);
        QCOMPARE(prefs().value("apwd").toByteArray(), kDigest);
        QByteArray stored;
        // The move happens during the start itself: the store has the digest before any close or
        // save has run.
        QVERIFY(testenv::credentials()->read(stored));
        QCOMPARE(stored, kDigest);

        App()->close();
        QVERIFY(!testenv::readFile(file()).contains("apwd"));
        // The bytes are searched for as well as the key, since a digest written under another key
        // would pass the line above.
        QVERIFY(!testenv::readFile(file()).contains(kDigest));
        App()->open();
        QCOMPARE(prefs().value("apwd").toByteArray(), kDigest); // from the store now
        QCOMPARE(prefs().integer("auid"), 42);
    }

    // Only a text "apwd" of 16 bytes moves to a keyring that holds none; any other value is dropped.
    void onlyATextDigestMovesToCredentialStore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("moves");
        QTest::newRow("text") << Raw(1).text("apwd", kDigest).bytes << true;
        QTest::newRow("text, other case") << Raw(1).text("APWD", kDigest).bytes << true;
        // The lengths 0, 6, 15 and 17 surround the one that is accepted, 16, so a check for "not
        // empty" or "at least 16" would fail here.
        QTest::newRow("empty text") << Raw(1).text("apwd", {}).bytes << false;
        QTest::newRow("text of 6 bytes") << Raw(1).text("apwd", QByteArray::fromHex("fffe0080c328")).bytes << false;
        QTest::newRow("text of 15 bytes") << Raw(1).text("apwd", kDigest.left(15)).bytes << false;
        QTest::newRow("text of 17 bytes") << Raw(1).text("apwd", kDigest + 'x').bytes << false;
        QTest::newRow("number 0") << Raw(1).integer("apwd", 0).bytes << false;
        QTest::newRow("number 5") << Raw(1).integer("apwd", 5).bytes << false;
        QTest::newRow("false") << Raw(1).boolean("apwd", false).bytes << false;
        QTest::newRow("true") << Raw(1).boolean("Apwd", true).bytes << false;
        QTest::newRow("colour") << Raw(1).colour("apwd", 1, 2, 3).bytes << false;
        QTest::newRow("reserved") << Raw(1).reserved("apwd", 24).bytes << false;
    }
    void onlyATextDigestMovesToCredentialStore()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, moves);
        // Taken after init() has emptied the store, so the difference below counts the start's own
        // changes: exactly one for a move, none for a dropped value.
        const int before = testenv::credentials()->changes();
        startWith(&bytes);
        const QByteArray want = moves ? kDigest : QByteArray();
        QCOMPARE(testenv::credentials()->changes(), before + (moves ? 1 : 0));
        QByteArray stored;
        QCOMPARE(testenv::credentials()->read(stored), moves);
        QCOMPARE(stored, want);
        // Whatever type the file gave, the setting ends as a byte array, empty if the value was
        // dropped, so code that reads it never meets a number or a colour.
        QCOMPARE(prefs().value("apwd").typeId(), int(QMetaType::QByteArray));
        QCOMPARE(prefs().value("apwd").toByteArray(), want);
        App()->close();
        QVERIFY(!testenv::readFile(file()).contains("apwd"));
        QCOMPARE(testenv::credentials()->read(stored), moves);
        QCOMPARE(stored, want);
    }

    void emptyDigestRemovesCredentialItem()
    {
        // The digest is put in the store before a start without a file, so the value seen next can
        // only have come from the store. Emptying the setting alone removes nothing yet; the close
        // carries it out.
        testenv::credentials()->write(kDigest);
        startWith(nullptr);
        QCOMPARE(prefs().value("apwd").toByteArray(), kDigest);
        prefs().setValue("apwd", QByteArray());
        App()->close();
        QVERIFY(!testenv::credentials()->has());
    }

    // A close stores or removes nothing the keyring already holds as it should.
    void closeLeavesAnUnchangedKeyringAlone_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("digest held") << true;
        QTest::newRow("no digest held") << false;
    }
    void closeLeavesAnUnchangedKeyringAlone()
    {
        QFETCH(bool, held);
        if (held) testenv::credentials()->write(kDigest);
        startWith(nullptr);
        // Counted after the start, so that only the close is measured. Comparing has() alone would
        // miss a digest that was needlessly removed and stored again.
        const int before = testenv::credentials()->changes();
        App()->close();
        QCOMPARE(testenv::credentials()->changes(), before);
        QCOMPARE(testenv::credentials()->has(), held);
    }

    void failedSaveKeepsTheOldFile()
    {
        startWith(nullptr);
        prefs().setValue("lfnt", QStringLiteral("Original"));
        App()->close();
        const QByteArray old = testenv::readFile(file());
        // The earlier file has to be well over the 16 bytes allowed below, or the new one might
        // fit and the write would not fail.
        QVERIFY(old.size() > 100);

        // Writes past 16 bytes fail for this process (root ignores permissions, not this limit).
        std::signal(SIGXFSZ, SIG_IGN);
        // Going over the limit normally ends the process with SIGXFSZ; with the signal ignored,
        // the write fails with an error instead. Only the soft limit is lowered, because a process
        // may raise that again up to the hard limit, while a lowered hard limit can't be undone
        // without privileges.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit tiny = saved;
        tiny.rlim_cur = 16;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        prefs().setValue("lfnt", QStringLiteral("Changed"));
        const bool savedNow = App()->savePrefs(); // the Preferences window's Save: told by its cause
        App()->close();
        // The limit is lifted before the checks: a failing check returns from the slot at once and
        // would leave it in force for all later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!savedNow);
        QCOMPARE(App()->prefsUnwritten(), QStringLiteral("the file is larger than the system allows"));
        // The close's own write is told when it fails, with its cause.
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].title, QStringLiteral("Preferences Warning"));
        QCOMPARE(mDialog::shownLog()[0].text,
                 QStringLiteral("The preferences could not be written to \"%1\": the file is larger than the system "
                                "allows. The settings changed since they were last written are not kept; the earlier "
                                "file is as it was.")
                     .arg(QDir::toNativeSeparators(file())));

        QCOMPARE(testenv::readFile(file()), old);
        // The failed writes must not leave a partial or temporary file behind, so the preferences
        // file has to be alone in its folder.
        QStringList leftovers = QDir(QFileInfo(file()).absolutePath()).entryList(QDir::Files);
        QCOMPARE(leftovers, QStringList{QFileInfo(file()).fileName()});
    }

    // A close whose write the disk refuses tells that the settings changed
    // since they were last written are not kept only when one changed, once.
    void closeOnAFullDiskTellsOnlyAChange_data()
    {
        QTest::addColumn<bool>("there");   // a preferences file was there at the start
        QTest::addColumn<bool>("changed"); // a setting changed in the run
        QTest::newRow("nothing changed") << true << false;
        // The defaults never reach the disk in this row, but they are the same at the next start,
        // so nothing is lost and nothing is told.
        QTest::newRow("first start, nothing changed") << false << false;
        QTest::newRow("a setting changed") << true << true;
    }
    void closeOnAFullDiskTellsOnlyAChange()
    {
        QFETCH(bool, there);
        QFETCH(bool, changed);
        const QByteArray bytes = Raw(1).integer("lsiz", 14).bytes;
        startWith(there ? &bytes : nullptr);
        mDialog::resetLog();
        if (changed) prefs().setValue("psiz", 13);
        // From here on writes by mSaveFile fail as if the disk were full; the call with -1 turns
        // that off before the checks, which may leave the slot early.
        mSaveFile::failWritesAfter(0, ENOSPC);
        App()->close();
        App()->close(); // a second close (the event loop's end after a Quit) tells nothing more
        mSaveFile::failWritesAfter(-1, 0);
        QCOMPARE(mDialog::shownLog().size(), changed ? 1 : 0);
        if (changed)
            QCOMPARE(mDialog::shownLog()[0].text,
                     QStringLiteral("The preferences could not be written to \"%1\": the disk is full. The settings "
                                    "changed since they were last written are not kept; the earlier file is as it "
                                    "was.")
                         .arg(QDir::toNativeSeparators(file())));
        // The file at the start had one entry, while a close that succeeds writes 30, so equal
        // bytes prove that it was not replaced. On a first start no file may appear, not even an
        // empty one.
        if (there) QCOMPARE(testenv::readFile(file()), bytes);
        else QVERIFY(!QFileInfo::exists(file()));
    }

    // The desktop's folder settings, which Qt reads for the Documents folder
    // with an open that waits on a pipe, are asked for only when they are a
    // file: anything else is told once, and the start goes on with
    // "Documents" in the home folder.
    void folderSettingsThatAreNoFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("told"); // %1 the folder settings' path
        QTest::newRow("a named pipe") << "pipe" << "The folder settings file \"%1\" is a named pipe, not a file.";
        QTest::newRow("a link to a named pipe")
            << "link to pipe" << "The folder settings file \"%1\" is a link to \"%1.pipe\", which is a named pipe, not a file.";
        QTest::newRow("a link to a device")
            << "link to device" << "The folder settings file \"%1\" is a link to \"/dev/zero\", which is a device, not a file.";
        QTest::newRow("a file") << "file" << QString();
    }
    void folderSettingsThatAreNoFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, told);
        App()->close();
        const QString config = QDir::homePath() + QStringLiteral("/.config");
        const QString dirs = config + QStringLiteral("/user-dirs.dirs");
        const QString docs = QDir::homePath() + QStringLiteral("/Documents");
        const testenv::Run run = testenv::startInChild(
            [&] {
                // As the program runs outside the tests, with its settings in this home.
                QStandardPaths::setTestModeEnabled(false);
                qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
                QDir().mkpath(config);
                const auto fifo = [](const QString &at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; };
                if (what == "pipe" && !fifo(dirs)) ::_exit(6);
                if (what == "link to pipe" && !(fifo(dirs + ".pipe") && QFile::link(dirs + ".pipe", dirs))) ::_exit(6);
                if (what == "link to device" && !QFile::link(QStringLiteral("/dev/zero"), dirs)) ::_exit(6);
                if (what == "file") testenv::writeFile(dirs, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
            },
            [&] {
                // The row with a real file shows that the settings are still read when they can
                // be: $HOME/Papers leads to Papers/Brondwick. The other rows must end in
                // Documents/Brondwick. A wrong place leaves with 7, a failed setup with 6.
                const QString place = what == "file" ? QDir::homePath() + QStringLiteral("/Papers") : docs;
                if (App()->path2Doc() != place + QStringLiteral("/Brondwick")) ::_exit(7);
            },
            20000);
        // Cleared before the checks, since a failing one returns at once and would leave a pipe or
        // a link to an endless device in the home folder for later starts.
        QFile::remove(dirs);
        QFile::remove(dirs + QStringLiteral(".pipe"));
        QDir(config + QStringLiteral("/Brondwick")).removeRecursively();
        QVERIFY(!run.hung);
        QCOMPARE(run.status, 0);
        if (told.isEmpty()) {
            // value(0) gives an empty entry when the list is empty, where [0] would be out of
            // range.
            QVERIFY2(run.shown.isEmpty(), qPrintable(run.shown.value(0).text));
            return;
        }
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].text, told.arg(dirs));
        QCOMPARE(run.shown[0].info,
                 QStringLiteral("Halvorn does not read it, and takes your Documents folder to be %1. Put a file of "
                                "folder settings there (or remove what is there) and start Halvorn again to have it "
                                "read.")
                     .arg(docs));
    }

    void alertKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::newRow("note") << 0 << int(mDialog::Icon::Note);
        QTest::newRow("stop") << 1 << int(mDialog::Icon::Stop);
        // Any kind other than 0 is shown as a stop, so an unknown number gets the stronger icon
        // rather than none.
        QTest::newRow("other") << 7 << int(mDialog::Icon::Stop);
    }
    void alertKinds()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        App()->alertUser(kind, QStringLiteral("Title"), QStringLiteral("Message text."));
        QCOMPARE(mDialog::shownLog().size(), 1);
        const auto &s = mDialog::shownLog().first();
        QCOMPARE(int(s.icon), icon);
        QCOMPARE(s.title, QStringLiteral("Title"));
        QCOMPARE(s.text, QStringLiteral("Message text."));
        QCOMPARE(s.buttons, QStringList{QStringLiteral("OK")});
        // Even a stop alert only shows its message; it does not mark the application as failed.
        QVERIFY(!App()->isFatal());
    }

    void importFilterOffersCsvAndXmlOnly()
    {
        QCOMPARE(kvJL_type::CSV().extensions, QStringList{".csv"});
        QCOMPARE(kvJL_type::CSV().filter(), QString("text/comma-separated-values (*.csv)"));
        const QString f = kvJL_type::importFilter();
        // The import filter joins two types in one entry, so both are offered together. The
        // calendar type below has extensions of its own, yet *.ics must not turn up here.
        QCOMPARE(f, QString("CSV or XML (*.csv *.xml)"));
        QVERIFY(f.contains(QStringLiteral("*.csv")));
        QVERIFY(f.contains(QStringLiteral("*.xml")));
        QVERIFY(!f.contains(QStringLiteral("*.ics")));
        QVERIFY(!f.contains(QStringLiteral("*.htm")));
        // The extra parentheses keep the comma inside the braces from being taken as a separator
        // between the macro's arguments.
        QCOMPARE(kvJL_type::iCalendar().extensions, (QStringList{".ics", ".ical"}));
    }
};

// The class is declared in a source file, so the code that moc generates for it has to be included
// here, after the full declaration.
HALVORN_TEST_MAIN(TestPrefs)
#include "tst_prefs.moc"
