// The export assistant (its controls from the preferences, enabling, pages,
// keys, refused names and its result), the writer base (cancel, replace,
// failures reported with the old file kept and no beep) and the category
// export from the categories window, byte for byte in each format.
#include "CrashFixture.h"
#include "IcsReaders.h"
#include "Menus.h"
#include "OddPaths.h"
#include "Settle.h"
#include "SessionFixture.h"
#include "TestMain.h"
#include "TypedNames.h"

#include "controls/rbc_bbtnDir.h"
#include "controls/rbc_chkbLink.h"
#include "controls/rbc_efldArea.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldFile.h"
#include "details/rbc_listClas.h"
#include "details/wind_clas.h"
#include "export/rbc_xprtClas.h"
#include "export/wind_xprt.h"
#include "formats/mExportStream.h"
#include "records/rbc_popmRrcd.h"
#include "store/mPrefKeys.h"
#include "store/mSaveFile.h"
#include "store/mSchema.h"

#include <QAction>
#include <QPushButton>
#include <QStackedWidget>
#include <QXmlStreamReader>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {
constexpr int kOwner = 5;

void exec(const QString &file, const QString &sql, const QVariantList &values = {})
{
    mDatabase db(file);
    QVERIFY(db.connect());
    db.exec(sql, values);
    QVERIFY2(!db.error(), qPrintable(db.errorText()));
}

template <class T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c) qFatal("no control %s", qPrintable(name));
    return c;
}

wind_xprt *openAssistant()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<wind_xprt *>(w); a && a->isVisible()) return a;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *a = qobject_cast<wind_xprt *>(w); a && a->isVisible()) return a;
    return nullptr;
}

// Runs `act` on the assistant while it is shown modally.
void whileShown(const std::function<void(wind_xprt &)> &act)
{
    QTimer::singleShot(0, [act] {
        wind_xprt *a = openAssistant();
        if (!a) qFatal("the assistant is not shown");
        act(*a);
    });
}

// Presses "Export" (button 0 on the output page).
void pressExport(wind_xprt &a) { child<QPushButton>(&a, "btn_xprtBar_0")->click(); }

Dictionary runAssistant(int page, const std::function<void(wind_xprt &)> &act)
{
    wind_xprt a;
    whileShown(act);
    a.display(page, nullptr);
    return a.prefs();
}

QString checks(wind_xprt &a)
{
    QString s;
    for (const char *n :
         {"chk_xprtOpts_0", "chk_xprtOpts_1", "chk_xprtBio_0", "chk_xprtBio_1", "chk_xprtBio_2", "chk_xprtOpts_2"}) {
        auto *box = child<QCheckBox>(&a, n);
        s += box->isChecked() ? (box->isEnabled() ? 'X' : 'x') : (box->isEnabled() ? 'O' : 'o');
    }
    return s;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The test writer: records what the base hands to its events.
class Writer : public rbc_xprtClas {
public:
    using rbc_xprtClas::xoutFormat;
    using rbc_xprtClas::xoutPath;
    bool options = false;
    int inits = 0;
    bool exportOptions() override { return options; }
    void exportInit(const Dictionary &) override { ++inits; }
};

const QString kHtmlHead =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\r"
    "        \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\r<head>\r"
    "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />\r"
    "\t<title>Halvorn Custom Categories</title>\r\t<meta name=\"generator\" content=\"Halvorn\" />\r"
    "</head>\r<body>\r\r";
// Content lines; the calendar named after the account's holder.
const QString kICalHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Brondwick//Halvorn 1.1//EN\r\n"
                          "CALSCALE:GREGORIAN\r\nCOMMENT:basic header information\r\n"
                          "COMMENT:custom header information\r\nX-WR-CALNAME;VALUE=TEXT:Ann Lee & <Co>\r\n"
                          "COMMENT: custom categories\r\n";
// A file of an earlier export that the next export may replace.
const QByteArray kOldExport("earlier export\r\n\x00\xFF kept whole\r", 30);
const QString kXmlHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?>\r<Halvorn type=\"kvJl\" bundle-id=\"net.brondwick.halvorn\">\r\r"
    "\t<CustomCategories table=\"clas\" ownr=\"5\" vers=\"1.0\">\r";
} // namespace

class tst_export : public QObject {
    Q_OBJECT

    QTemporaryDir m_out;
    Dictionary m_prefs;

    QString outPath(const QString &name) const { return m_out.path() + '/' + name; }

    // Runs File "Export..." of a categories window, choosing the format and
    // the output folder (through its folder button) and pressing Export.
    void exportCategories(wind_clas &w, int format, const QString &name = "export")
    {
        QVERIFY(testmenu::toFront(&w));             // before the driver is armed: activation runs the event loop
        mSystemDialog::queue({true, m_out.path()}); // the folder button's dialog
        whileShown([format, name](wind_xprt &a) {
            QCOMPARE(child<QStackedWidget>(&a, "page_xprt")->currentIndex(), 1);
            child<rbc_popmFrmt>(&a, "pop_xprtFmt")->setKey(format);
            child<rbc_efldFile>(&a, "fld_xprtNom")->setString(name);
            child<rbc_bbtnDir>(&a, "btn_xprtPath")->click();
            pressExport(a);
        });
        QVERIFY(testmenu::choose(&w, "mi_file", 5));
        testenv::cancelSystemDialogs();
    }

private slots:
    void initTestCase()
    {
        sessionfix::openFresh();
        sessionfix::login(kOwner);
        exec(App()->path2User(), "insert into logn (id, pnom, mnom, snom) values (?, ?, ?, ?)",
             {kOwner, "Ann", "", "Lee & <Co>"});
        m_prefs = *App()->prefs();
    }
    void init()
    {
        *App()->prefs() = m_prefs;
        mDialog::resetLog();
        for (const QString &f : QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(outPath(f));
    }
    void cleanup()
    {
        // The assistant reads the preferences and never writes them.
        QVERIFY(*App()->prefs() == m_prefs || QTest::currentTestFunction() == QByteArray("assistantFromPreferences"));
    }

    // ---- the assistant -------------------------------------------------------------------

    void assistantFromPreferences_data()
    {
        QTest::addColumn<QVariantList>("prefs"); // xprv, xbio, xnte, xfmt, xpth
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::function<void(wind_xprt &)>>("act");
        QTest::addColumn<QString>("boxes");       // X ticked, O unticked; lower case: disabled
        QTest::addColumn<QVariantList>("result"); // xprv, xbio, xnte, xfmt, file name
        const auto none = std::function<void(wind_xprt &)>([](wind_xprt &) {});
        const QString docs = kvJL_core::documentsLocation();
        QTest::newRow("defaults") << QVariantList{false, 0, false, 0, docs} << "export" << none << "OOoooO"
                                  << QVariantList{false, 0, false, 1, docs + "/export.csv"};
        QTest::newRow("bio 5") << QVariantList{true, 5, true, 4, docs} << "export" << none << "XXXOXX"
                               << QVariantList{true, 5, true, 4, docs + "/export.xml"};
        QTest::newRow("bio unticked keeps the section ticks")
            << QVariantList{false, 7, false, 2, docs} << "export"
            << std::function<void(wind_xprt &)>([](wind_xprt &a) { child<QCheckBox>(&a, "chk_xprtOpts_1")->click(); })
            << "OOxxxO" << QVariantList{false, 0, false, 2, docs + "/export.ics"};
        QTest::newRow("bio with no section") << QVariantList{false, 8, false, 3, docs} << "export" << none << "OXOOOO"
                                             << QVariantList{false, 0, false, 3, docs + "/export.htm"};
        QTest::newRow("a blank inside the name")
            << QVariantList{false, 0, false, 9, m_out.path()} << "my file" << none << "OOoooO"
            << QVariantList{false, 0, false, 1, m_out.path() + "/my file.csv"};
    }
    void assistantFromPreferences()
    {
        QFETCH(QVariantList, prefs);
        QFETCH(QString, name);
        QFETCH(std::function<void(wind_xprt &)>, act);
        QFETCH(QString, boxes);
        QFETCH(QVariantList, result);
        const QStringList keys{mPrefKeys::xprv, mPrefKeys::xbio, mPrefKeys::xnte, mPrefKeys::xfmt, mPrefKeys::xpth};
        for (int i = 0; i < 5; ++i) App()->prefs()->setValue(keys[i], prefs[i]);
        const Dictionary before = *App()->prefs();

        QString shown, path, fileName;
        const Dictionary got = runAssistant(0, [&](wind_xprt &a) {
            fileName = child<rbc_efldFile>(&a, "fld_xprtNom")->text();
            path = child<rbc_efldArea>(&a, "fld_xprtPath")->toPlainText();
            act(a);
            shown = checks(a);
            child<rbc_efldFile>(&a, "fld_xprtNom")->setString(name);
            child<QPushButton>(&a, "btn_xprtBar_0")->click(); // Next
            pressExport(a);
        });
        QCOMPARE(fileName, QString("export"));
        QCOMPARE(path, prefs[4].toString());
        QCOMPARE(shown, boxes);
        QCOMPARE(got.keys(), keys);
        for (int i = 0; i < 4; ++i) QCOMPARE(got.value(keys[i]), result[i]);
        QCOMPARE(got.text(mPrefKeys::xpth), result[4].toString());
        QVERIFY(*App()->prefs() == before);
    }

    // Cancel and Escape on either page empty the result; Return presses button 0.
    void assistantKeysAndCancel_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("how"); // 0 Cancel button, 1 Escape, 2 Return
        QTest::addColumn<bool>("exported");
        QTest::newRow("Cancel, options") << 0 << 0 << false;
        QTest::newRow("Cancel, output") << 1 << 0 << false;
        QTest::newRow("Escape, options") << 0 << 1 << false;
        QTest::newRow("Escape, output") << 1 << 1 << false;
        QTest::newRow("Return, output") << 1 << 2 << true;
    }
    void assistantKeysAndCancel()
    {
        QFETCH(int, page);
        QFETCH(int, how);
        const Dictionary got = runAssistant(page, [how](wind_xprt &a) {
            if (how == 0) child<QPushButton>(&a, "btn_xprtBar_2")->click();
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &a;
            if (how == 1) QTest::keyClick(focus, Qt::Key_Escape);
            if (how == 2) QTest::keyClick(focus, Qt::Key_Return);
            if (a.isVisible()) a.reject();
        });
        QTEST(!got.isEmpty(), "exported");
    }

    // Opened on the output page the bar says "Next", Previous disabled, until
    // the first refresh; Previous leads to the options, Next back.
    void assistantRefresh()
    {
        QStringList seen;
        runAssistant(1, [&](wind_xprt &a) {
            auto *next = child<QPushButton>(&a, "btn_xprtBar_0");
            auto *previous = child<QPushButton>(&a, "btn_xprtBar_1");
            auto state = [&] { return next->text() + (previous->isEnabled() ? "+" : "-") + " " + next->toolTip(); };
            seen << state();
            QVERIFY(testenv::fireTimer(child<QTimer>(&a, "timr_updt")));
            QCOMPARE(next->text(), QString("Export"));
            seen << state();
            previous->click();
            seen << QString::number(child<QStackedWidget>(&a, "page_xprt")->currentIndex()) + " " + state();
            QVERIFY(testenv::fireTimer(child<QTimer>(&a, "timr_updt")));
            QCOMPARE(next->text(), QString("Next"));
            seen << state();
            next->click();
            seen << QString::number(child<QStackedWidget>(&a, "page_xprt")->currentIndex());
            a.reject();
        });
        QCOMPARE(seen, (QStringList{"Next- ", "Export+ Start exporting", "0 Export+ Start exporting",
                                    "Next- Go to the next setup panel", "1"}));
    }

    // A typed name is a file in the chosen folder, exactly as typed, under the
    // rule the print dialog keeps; any other name, or no folder, is refused in
    // words that say why, and the assistant stays open.
    void assistantTargets_data()
    {
        typednames::addColumns();
        typednames::addRows();
        QTest::newRow("a full path") << "/tmp/x" << "has \"/\" in it";
        QTest::newRow("no folder") << "export" << wind_xprt::kNoFolder;         // no folder chosen
        QTest::newRow("missing folder") << "export" << wind_xprt::kNoFolder;    // one that isn't there
    }
    void assistantTargets()
    {
        QFETCH(QString, name);
        QFETCH(QString, refused);
        const QString folder = QTest::currentDataTag() == QByteArray("no folder")        ? QString()
                               : QTest::currentDataTag() == QByteArray("missing folder") ? "/no/such/folder"
                                                                                         : m_out.path();
        App()->prefs()->setValue(mPrefKeys::xpth, folder);
        m_prefs = *App()->prefs();
        bool stayed = false;
        const Dictionary got = runAssistant(1, [&](wind_xprt &a) {
            child<rbc_efldFile>(&a, "fld_xprtNom")->setString(name);
            pressExport(a);
            stayed = a.isVisible();
            if (stayed) a.reject();
        });
        App()->prefs()->setValue(mPrefKeys::xpth, kvJL_core::documentsLocation());
        m_prefs = *App()->prefs();
        if (refused.isEmpty()) {
            QVERIFY(!stayed);
            QCOMPARE(mDialog::shownLog().size(), 0);
            QCOMPARE(got.text(mPrefKeys::xpth), m_out.path() + '/' + name + ".csv");
            return;
        }
        QVERIFY(stayed);
        QVERIFY(got.isEmpty());
        QCOMPARE(mDialog::shownLog().size(), 1);
        const QString told = mDialog::shownLog().first().text;
        QVERIFY2(told.contains(refused), qPrintable(told));
        if (refused != wind_xprt::kNoFolder && !name.isEmpty()) QVERIFY2(told.contains('"' + name + '"'), qPrintable(told));
        QCOMPARE(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // ---- the writer base ---------------------------------------------------------------------

    void writerLifecycle()
    {
        App()->prefs()->setValue(mPrefKeys::xpth, m_out.path());
        m_prefs = *App()->prefs();
        {
            Writer cancelled;
            cancelled.options = true;
            int page = -1;
            whileShown([&](wind_xprt &a) {
                page = child<QStackedWidget>(&a, "page_xprt")->currentIndex();
                a.reject();
            });
            QVERIFY(!cancelled.open(nullptr));
            QCOMPARE(page, 0);
            QCOMPARE(cancelled.inits, 0);
            QVERIFY(!cancelled.isOpen());
        }
        Writer w;
        QVERIFY(!w.isOpen());
        QCOMPARE(w.xoutFormat(), 0);
        whileShown([](wind_xprt &a) {
            QCOMPARE(child<QStackedWidget>(&a, "page_xprt")->currentIndex(), 1);
            pressExport(a);
        });
        QVERIFY(w.open(nullptr));
        QVERIFY(w.isOpen());
        QCOMPARE(w.inits, 1);
        QCOMPARE(w.xoutFormat(), 1);
        QCOMPARE(w.xoutPath(), m_out.filePath("export.csv"));
        QCOMPARE(mDialog::beepCount(), 0);
        w.close();
        QVERIFY(!w.isOpen());
        QCOMPARE(w.xoutFormat(), -1);
        QCOMPARE(mDialog::beepCount(), 1);
        QCOMPARE(readFile(m_out.filePath("export.csv")), QByteArray("table,clas\rid,ownr,name\rtable,end\r"));
        App()->prefs()->setValue(mPrefKeys::xpth, kvJL_core::documentsLocation());
        m_prefs = *App()->prefs();
    }

    // ---- the category export from the categories window ------------------------------------

    void categoryExport_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("bytes");
        // Listed by name: "A&<>\"" (21), then "b,%KEY%\\" (17).
        QTest::newRow("CSV") << 1 << true << "export.csv"
                             << "table,clas\rid,ownr,name\r21,5,A&<>\\x22\r17,5,b\\x2C%KEY%\\x5C\rtable,end\r";
        QTest::newRow("iCalendar") << 2 << true << "export.ics"
                                   << kICalHead + "X-KVJL-USER-CATEGORIES:A&<>\",b\\,%KEY%\\\\\r\nEND:VCALENDAR\r\n";
        QTest::newRow("XHTML")
            << 3 << true << "export.htm"
            << kHtmlHead
                   + "<center>\r\t<h1>Patient: Ann Lee &amp; &lt;Co&gt;</h1>\r</center>\r\r<ul>\r"
                     "\t<li>A&amp;&lt;&gt;\"</li>\r\t<li>b,%KEY%\\</li>\r</ul>\r\r</body>\r</html>\r";
        QTest::newRow("XML") << 4 << true << "export.xml"
                             << kXmlHead
                                    + "\t\t<Category id=\"21\">A&amp;&lt;&gt;\"</Category>\r"
                                      "\t\t<Category id=\"17\">b,%KEY%\\</Category>\r"
                                      "\t</CustomCategories>\r\r</Halvorn>\r";
        QTest::newRow("CSV, no rows") << 1 << false << "export.csv"
                                      << "table,clas\rid,ownr,name\rtable,end\r";
        QTest::newRow("iCalendar, no rows")
            << 2 << false << "export.ics" << kICalHead + "X-KVJL-USER-CATEGORIES:\r\nEND:VCALENDAR\r\n";
    }
    void categoryExport()
    {
        QFETCH(int, format);
        QFETCH(QString, file);
        exec(App()->path2Main(), "delete from clas where ownr<>0");
        QFETCH(bool, rows);
        if (rows) {
            exec(App()->path2Main(), "insert into clas (id, name, ownr, vers) values (21, ?, 5, '1.0')", {"A&<>\""});
            exec(App()->path2Main(), "insert into clas (id, name, ownr, vers) values (17, ?, 5, '1.0')", {"b,%KEY%\\"});
        }
        wind_clas w;
        w.show();
        mDialog::resetLog();
        // Twice to one name: the second file replaces the first once the person says "Replace".
        exportCategories(w, format);
        QCOMPARE(mDialog::shownLog().size(), 0);
        mDialog::queueAnswers({0});
        exportCategories(w, format);
        const QByteArray bytes = readFile(outPath(file));
        QTEST(QString::fromUtf8(bytes), "bytes");
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.contains('\n'), format == 2);
        QCOMPARE(mDialog::beepCount(), 2);
        QCOMPARE(mDialog::shownLog().size(), 1); // the question before the replacement
        QCOMPARE(QDir(m_out.path()).entryList(QDir::Files), QStringList{file});
        if (format >= 3) {
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd()) xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        }
        if (format == 2) {
            // Calendar programs read it: the calendar's name and the category names, decoded.
            QList<QVariantMap> found;
            QString why;
            QVERIFY2(icsread::read(outPath(file), found, why), qPrintable(why));
            QCOMPARE(found.size(), 1);
            QCOMPARE(found[0].value("X-WR-CALNAME").toString(), QString("Ann Lee & <Co>"));
            QCOMPARE(found[0].value("X-KVJL-USER-CATEGORIES").toString(),
                     rows ? QString("A&<>\",b,%KEY%\\") : QString());
            QVERIFY(!found[0].contains("X-WR-TIMEZONE"));
        }
    }

    // Cancel writes nothing and does not beep.
    void categoryExportCancelled()
    {
        wind_clas w;
        w.show();
        mDialog::resetLog();
        whileShown([](wind_xprt &a) { child<QPushButton>(&a, "btn_xprtBar_2")->click(); });
        w.list_category->exportRecords();
        QCOMPARE(mDialog::beepCount(), 0);
        QCOMPARE(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // An existing file is replaced only when the person says so. The question
    // names the file and its folder, Return keeps it; Cancel leaves it byte for
    // byte, writes nothing beside it and does not beep; Replace writes the new
    // export in its place.
    void exportOverAnExistingFile_data()
    {
        QTest::addColumn<int>("answer"); // 0 "Replace", 1 "Cancel"
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("Cancel") << 1 << kOldExport;
        QTest::newRow("Replace") << 0 << QByteArray("table,clas\rid,ownr,name\r21,5,Ward\rtable,end\r");
    }
    void exportOverAnExistingFile()
    {
        QFETCH(int, answer);
        exec(App()->path2Main(), "delete from clas where ownr<>0");
        exec(App()->path2Main(), "insert into clas (id, name, ownr, vers) values (21, 'Ward', 5, '1.0')");
        const QString target = outPath("export.csv");
        testenv::writeFile(target, kOldExport);
        wind_clas w;
        w.show();
        mDialog::resetLog();
        mDialog::queueAnswers({answer});
        exportCategories(w, 1);

        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown &q = mDialog::shownLog().first();
        QCOMPARE(q.icon, mDialog::Icon::Caution);
        QCOMPARE(q.text, QStringLiteral("A file named \"export.csv\" already exists. Do you want to replace it?"));
        QCOMPARE(q.info, QStringLiteral("It is in the folder \"%1\". Replacing it writes this export in its place; "
                                        "Cancel leaves it as it is.")
                             .arg(QDir::toNativeSeparators(m_out.path())));
        QCOMPARE(q.buttons, (QStringList{"Replace", "Cancel"}));
        QCOMPARE(q.defaultButton, 1);
        QTEST(readFile(target), "after");
        QCOMPARE(mDialog::beepCount(), answer == 0 ? 1 : 0);
        QCOMPARE(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"export.csv"});
    }

    // A typed name is a name in the folder chosen, whatever it begins with and
    // up to the folder's own limit: an earlier file of that name there is
    // replaced (one of the same name in the working folder is left alone), and
    // the part file a writer killed there left beside it goes.
    void oddNamesLandInTheChosenFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a resource's colon") << ":notes";
        QTest::newRow("a home's tilde") << "~notes";
        QTest::newRow("a leading hyphen") << "-notes";
        QTest::newRow("250 bytes") << QString(246, 'n');
    }
    void oddNamesLandInTheChosenFolder()
    {
        QFETCH(QString, name);
        exec(App()->path2Main(), "delete from clas where ownr<>0");
        exec(App()->path2Main(), "insert into clas (id, name, ownr, vers) values (21, 'Ward', 5, '1.0')");
        const QString target = outPath(name + ".csv");
        testenv::writeFile(target, kOldExport);
        QVERIFY(crashfix::killedChild([target] {
            mSaveFile left(target);
            if (left.open() && left.writeAll(QByteArray(1 << 17, 'x'))) ::raise(SIGKILL); // mid-write
        }));
        QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QTemporaryDir working;
        const QString wasWorking = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        testenv::writeFile(working.path() + "/" + name + ".csv", kOldExport);
        wind_clas w;
        w.show();
        mDialog::resetLog();
        mDialog::queueAnswers({0}); // "Replace"
        exportCategories(w, 1, name);
        QDir::setCurrent(wasWorking);

        QCOMPARE(mDialog::shownLog().size(), 1); // the question alone
        QCOMPARE(mDialog::beepCount(), 1);
        QCOMPARE(readFile(target), QByteArray("table,clas\rid,ownr,name\r21,5,Ward\rtable,end\r"));
        QCOMPARE(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{name + ".csv"});
        QCOMPARE(readFile(working.path() + "/" + name + ".csv"), kOldExport);
    }

    // A file that can't be made or completed is reported naming the file and
    // the cause, and an earlier file only where there was one; the old file
    // stays, no part of the new one is left, and there is no beep.
    void categoryExportFails_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("told"); // %1 the file
        const QString failed = QStringLiteral("The export file \"%1\" could not be written: ");
        QTest::newRow("target is a folder")
            << "folder" << "export" << failed + "a folder of that name is there. Nothing was written.";
        // Neither followed into the file it names nor replaced (%2: that file).
        QTest::newRow("target is a link to a file")
            << "link" << "export" << failed + "it is a link to \"%2\". Nothing was written.";
        QTest::newRow("target is a link to nothing")
            << "dangling" << "export" << failed + "it is a link to \"%2\". Nothing was written.";
        QTest::newRow("target is a named pipe")
            << "pipe" << "export" << failed + "it is a named pipe, not a file. Nothing was written.";
        QTest::newRow("file-size limit")
            << "fsize" << "export"
            << failed + "the file is larger than the system allows. Nothing was written; the earlier file is as it was.";
        QTest::newRow("file-size limit, a new name")
            << "fsize-new" << "export"
            << failed + "the file is larger than the system allows. Nothing was written.";
        QTest::newRow("a name of 300 characters")
            << "new" << QString(296, 'n')
            << failed + "the file name is too long: it has 300 bytes, and a file written there may have 255 at most. "
                        "Nothing was written.";
    }
    void categoryExportFails()
    {
        QFETCH(QString, how);
        QFETCH(QString, name);
        QFETCH(QString, told);
        exec(App()->path2Main(), "delete from clas where ownr<>0");
        for (int i = 1; i <= 50; ++i)
            exec(App()->path2Main(), "insert into clas (id, name, ownr, vers) values (?, ?, 5, '1.0')",
                 {100 + i, QString("category number %1").arg(i)});
        const QString target = outPath(name + ".xml");
        const QString kept = QDir::homePath() + "/kept.xml";
        QFile::remove(kept);
        const bool odd = how == "folder" || how == "link" || how == "dangling" || how == "pipe";
        if (odd) QVERIFY(oddpath::make(how, target, kept));
        else if (how == "fsize") testenv::writeFile(target, "old");
        wind_clas w;
        w.show();
        mDialog::resetLog();

        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (how.startsWith("fsize")) {
            rlimit small = saved;
            small.rlim_cur = 512;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        if (how == "fsize") mDialog::queueAnswers({0}); // "Replace"
        exportCategories(w, 4, name);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(mDialog::beepCount(), 0);
        // A file is asked about first (a folder of that name is not).
        if (how == "fsize") QCOMPARE(mDialog::shownLog().takeFirst().buttons, (QStringList{"Replace", "Cancel"}));
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().title, rbc_xprtCore::kAlertTitle);
        const QString shown = QDir::toNativeSeparators(target);
        QCOMPARE(mDialog::shownLog().first().text, told.contains("%2") ? told.arg(shown, kept) : told.arg(shown));
        const QStringList left =
            QDir(m_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        if (how == "fsize") QCOMPARE(readFile(target), QByteArray("old"));
        // What stands there stays, and what a link names is as it was (or still not there).
        if (odd) QVERIFY(oddpath::stays(how, target, kept));
        QCOMPARE(left, how == "new" || how == "fsize-new" ? QStringList{} : QStringList{name + ".xml"});
        oddpath::remove(target, kept);
    }
};

HALVORN_TEST_MAIN(tst_export)
#include "tst_export.moc"
