// The journal printout: the table, its cells and wrapping, pages, notes,
// options, the list's order, and the list's Print and Page Setup commands.
#include "CrashFixture.h"
#include "DialogDriver.h"
#include "OddPaths.h"
#include "../journal/JournalFixture.h"
#include "PageDamage.h"
#include "RecordingDevice.h"
#include "Settle.h"
#include "SmallDisk.h"
#include "TypedNames.h"

#include "core/mDialog.h"
#include "print/rbc_prntBiod.h"
#include "print/rbc_prntClas.h"
#include "print/rbc_prntMain.h"
#include "print/rbc_prntPage.h"
#include "store/mColour.h"
#include "store/mDataFolder.h"
#include "store/mEncryption.h"
#include "store/mPrefKeys.h"
#include "store/mSaveFile.h"
#include "store/mSchema.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {
using jfix::Entry;
const QString kFont = QStringLiteral("DejaVu Sans");
const QStringList kLabels{QStringLiteral("Log Entries"), QStringLiteral("Began"), QStringLiteral("Ended"),
                          QStringLiteral("Category")};

class Probe : public rbc_prntMain {
public:
    using rbc_prntMain::marginBottom;
    using rbc_prntMain::marginLeft;
    using rbc_prntMain::marginRight;
    using rbc_prntMain::prntLinePos;
    using rbc_prntMain::prntOutput;
    using rbc_prntMain::prntSetup;
};

// A page of w × h points with 36 points of margin all round.
QPageLayout page(double w, double h) { return pointsPage(w, h, QMarginsF(36, 36, 36, 36)); }

void setUp(rbc_prntCore &p, const QPageLayout &l) { applyPageSetup(p, l); }

void addNote(qint32 id, qint32 entry, const QString &text, bool hide = false, qint32 owner = jfix::kUser)
{
    jfix::exec(App()->path2Note(),
               QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)"),
               {id, text, owner, entry, hide ? 1 : 0, mDatabase::today(), QStringLiteral("1.2")});
}

void setPref(const QString &key, const QVariant &v) { App()->prefs()->setValue(key, v); }

// The note of the print of the moment, shown or not; null when none.
QWidget *printNote()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("wind_prnt")) return w;
    return nullptr;
}

// The texts of each page of a PDF file.
QStringList pdfPages(const QString &pdf)
{
    QProcess pt;
    pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!pt.waitForFinished(20000)) return {};
    QStringList pages = QString::fromUtf8(pt.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

} // namespace

class tst_journalPrint : public QObject {
    Q_OBJECT

    wind_main *w = nullptr;
    std::unique_ptr<Probe> p;
    std::unique_ptr<RecordingDevice> dev;

    // Prints the account's journal on a fresh recording device of the probe's page.
    void print(const QString &order = {})
    {
        dev = std::make_unique<RecordingDevice>(*p->prntSetup());
        RecordingDevice::answerWith(dev.get());
        QVERIFY(p->open(nullptr));
        mDatabase db(App()->path2Main());
        p->setFilter({}, order);
        p->printMain(&db, jfix::kUser);
        p->close();
    }

    // The print dialog's next answer: a 300-point square page, printed into `pdf`.
    static void answerPrintInto(const QString &pdf)
    {
        mSystemDialog::Answer answer;
        answer.accepted = true;
        answer.path = pdf;
        answer.layout = pointsPage(300, 300, QMarginsF(20, 20, 20, 20));
        mSystemDialog::queue(answer);
    }

    // 300 entries of the account, shown in the list: a print of many pages.
    void addLongJournal()
    {
        mDatabase db(App()->path2Main());
        QVERIFY(db.connect() && db.transaction());
        for (int i = 1; i <= 300; ++i)
            QVERIFY(db.insert("main", {"id", "ownr", "desc", "sdat", "hide", "vers"},
                              {i, jfix::kUser, QStringLiteral("Entry %1 of a long journal").arg(i), "2024-01-01", 0,
                               "1.2"}));
        QVERIFY(db.commit());
        w->list_main->update();
    }

    // The working folder a test prints from: an empty one of its own, put back when it goes.
    struct InWorkingFolder {
        QTemporaryDir dir;
        const QString was = QDir::currentPath();
        InWorkingFolder() { QDir::setCurrent(dir.path()); }
        ~InWorkingFolder() { QDir::setCurrent(was); }
    };
    // One entry in the journal list, so that a print has something to print.
    void addOneEntry()
    {
        jfix::addEntry({.id = 1, .desc = QStringLiteral("Ankle sprain"), .sdat = QStringLiteral("2024-06-02")});
        w->list_main->update();
    }

    // The file the real print dialog offers when `print` shows it (then cancelled).
    static QString offeredBy(const std::function<void()> &print)
    {
        QString offered;
        bool ran = false;
        const dialogDriver::Armed armed = dialogDriver::whenShown<QPrintDialog>(
            [&offered](QPrintDialog *dlg) {
                auto *file = dlg->findChild<QLineEdit *>(QStringLiteral("filename"));
                offered = !file ? QStringLiteral("(no file field)")
                                : file->isEnabled() ? file->text()
                                                    : QStringLiteral("(a printer chosen)");
                dlg->reject();
            },
            &ran);
        mSystemDialog::setAnswerer({}); // the real dialog
        print();
        mSystemDialog::setAnswerer([](const mSystemDialog::Request &) { return mSystemDialog::Answer{}; });
        return ran ? offered : QStringLiteral("(no dialog)");
    }

    // What the real print dialog did while the journal was printed with `name`
    // typed alone into it (Print to File, the name typed, Return); it is
    // cancelled when it opens again.
    struct Typed {
        QString offered;   // the file it offered
        QString qtRefused; // what the dialog's own check said before it closed
        int shown = 0;     // how often it opened
    };
    Typed printTyped(const QString &name)
    {
        Typed seen;
        QTimer drive;
        drive.setInterval(10);
        connect(&drive, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                seen.qtRefused = box->text();
                box->done(0);
            } else if (auto *dlg = qobject_cast<QPrintDialog *>(modal)) {
                // The person's side of the dialog: its printer list and file field.
                auto *printers = dlg->findChild<QComboBox *>(QStringLiteral("printers"));
                auto *file = dlg->findChild<QLineEdit *>(QStringLiteral("filename"));
                if (seen.shown++ || !printers || !file) return dlg->reject(); // opened again
                printers->setCurrentIndex(printers->count() - 1); // Print to File (PDF)
                seen.offered = file->text();
                file->setFocus();
                file->setText(name);
                QTimer::singleShot(0, file, [file] { QTest::keyClick(file, Qt::Key_Return); });
            }
        });
        drive.start();
        mSystemDialog::setAnswerer({}); // the real dialog, driven by the timer
        w->list_main->print();
        drive.stop();
        mSystemDialog::setAnswerer([](const mSystemDialog::Request &) { return mSystemDialog::Answer{}; });
        return seen;
    }

    // Prints the journal into the file named `name` alone, typed in the real
    // print dialog (or answered for it), and checks it against the typed-name rule.
    void printNameAlone(bool typed)
    {
        QFETCH(QString, name);
        QFETCH(QString, refused);
        if (!typed && name.isEmpty()) QSKIP("an answer without a file prints on the printer");
        addOneEntry();
        const InWorkingFolder working;
        const QString docs = kvJL_core::documentsLocation();
        const auto entries = [](const QString &folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList docsBefore = entries(docs), homeBefore = entries(QDir::homePath());
        // The dialog's own check, before it closes, takes a name as a path from
        // the working folder (an empty one of the program's while it is open,
        // with a "~" folder): it refuses itself a name that is no file it can
        // write there (none, ".", "..", one through a folder that isn't there)
        // and a Qt resource's (":x").
        const bool qtFirst = typed
                             && (name.isEmpty() || name == u"." || name == u".." || name.startsWith(u':')
                                 || (name.contains(u'/') && !name.startsWith(u"../") && !name.startsWith(u"~/")));
        if (qtFirst) refused = QStringLiteral("(the dialog's own)");
        mDialog::resetLog();
        Typed seen;
        if (typed) {
            seen = printTyped(name);
        } else {
            mSystemDialog::queue({true, name, {}});
            w->list_main->print();
        }
        const QStringList docsAfter = entries(docs), homeAfter = entries(QDir::homePath());
        const QString pdf = docs + '/' + name;
        if (refused.isEmpty()) QFile::remove(pdf);
        if (typed) {
            QCOMPARE(seen.shown, refused.isEmpty() ? 1 : 2); // a refused name opens the dialog again
            QCOMPARE(seen.offered, docs + QStringLiteral("/User Health Log.pdf"));
            QCOMPARE(!seen.qtRefused.isEmpty(), qtFirst);
        }
        QCOMPARE(homeAfter, homeBefore);
        QVERIFY(QDir(working.dir.path()).isEmpty());
        if (refused.isEmpty()) {
            QCOMPARE(mDialog::shownLog().size(), 0);
            QSet<QString> expected(docsBefore.cbegin(), docsBefore.cend());
            expected.insert(name);
            QCOMPARE(QSet<QString>(docsAfter.cbegin(), docsAfter.cend()), expected);
            return;
        }
        QCOMPARE(docsAfter, docsBefore);
        QCOMPARE(mDialog::shownLog().size(), qtFirst ? 0 : 1);
        if (qtFirst) return;
        const QString told = mDialog::shownLog().first().text;
        QVERIFY2(told.contains(refused), qPrintable(told));
    }

private slots:
    void init()
    {
        w = jfix::start();
        QVERIFY(w);
        setPref(mPrefKeys::pfnt, kFont);
        setPref(mPrefKeys::psiz, 10);
        setPref(mPrefKeys::pprv, true);
        setPref(mPrefKeys::pnte, true);
        setPref(mPrefKeys::pmrk, false);
        setPref(mPrefKeys::pbio, 0);
        p = std::make_unique<Probe>();
        setUp(*p, page(612, 792));
    }
    void cleanup()
    {
        p.reset();
        rbc_prntCore::setSeam({});
        mSystemDialog::reset();
        mSystemDialog::setAnswerer([](const mSystemDialog::Request &) { return mSystemDialog::Answer{}; });
        jfix::end();
    }

    // Title, header row, column widths and the cells of one row.
    void tableAndCells()
    {
        jfix::addEntry({.id = 1,
                        .desc = QStringLiteral("Flu shot"),
                        .event = true,
                        .sdat = QStringLiteral("2024-03-01"),
                        .edat = QStringLiteral("9999-01-01"),
                        .clas = 4});
        jfix::addEntry({.id = 2, .desc = QStringLiteral("Checkup"), .sdat = QString(), .edat = QVariant(), .clas = 0});
        jfix::addEntry({.id = 3, .owner = jfix::kOther, .desc = QStringLiteral("Not mine")});
        print(QStringLiteral(" order by id asc")); // not a list column: the file's order
        const int th = p->prntOutput() ? 0 : 0;
        Q_UNUSED(th);
        QFontMetricsF fm(QFont(kFont, 10), dev.get());
        const int clas = int(fm.horizontalAdvance(QStringLiteral("1234567890123456789012345")) + 6);
        const int date = int(fm.horizontalAdvance(QStringLiteral("MMMM-MM-MM")) + 6);
        QCOMPARE(p->prnt_logSpacing(QStringLiteral("clas")), clas);
        QCOMPARE(p->prnt_logSpacing(QStringLiteral("sdat")), date);
        QCOMPARE(p->prnt_logSpacing(QStringLiteral("edat")), date);
        // The table spans the printable area: the page setup's margins lie outside it.
        QCOMPARE(p->prnt_logSpacing(QStringLiteral("desc")), 540 - 2 * date - clas);
        QCOMPARE(p->prnt_logSpacing(QStringLiteral("chdr")), 0);

        const QStringList texts = dev->textStrings();
        QCOMPARE(texts.mid(0, 5), QStringList{QStringLiteral("USER HEALTH LOG")} + kLabels);
        QVERIFY(!texts.contains(QStringLiteral("Not mine")));
        // Header cells: filled CCCCCC, outlined FFFFFF, side by side from the left margin.
        QList<Drawn> fills, outlines;
        for (const Drawn &d : dev->drawn) {
            if (d.kind == Drawn::Fill) fills << d;
            if (d.kind == Drawn::Outline) outlines << d;
        }
        QCOMPARE(fills.size(), 4);
        QCOMPARE(outlines.size(), 4);
        const QList<int> widths{540 - 2 * date - clas, date, date, clas};
        int x = 0;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(fills[i].colour, QColor(0xCCCCCC));
            QCOMPARE(outlines[i].colour, QColor(0xFFFFFF));
            QCOMPARE(fills[i].rect.x(), double(x));
            QCOMPARE(int(fills[i].rect.width()), widths[i]);
            // Labels centred in their cell, black.
            const Drawn *label = dev->find(kLabels[i]);
            const int t = int(fm.horizontalAdvance(kLabels[i]));
            QCOMPARE(int(label->at.x()), x + qMax(0, (widths[i] - t) / 2));
            QCOMPARE(label->colour, QColor(Qt::black));
            x += widths[i];
        }
        // Row cells centred in their columns, on the baseline of the text's first line.
        const Drawn *text = dev->find(QStringLiteral("Flu shot"));
        QVERIFY(text);
        QCOMPARE(int(text->at.x()), 0);
        const int descW = widths[0];
        for (const auto &[cell, left, width] :
             {std::tuple{QStringLiteral("2024-03-01"), descW, date},
              std::tuple{QStringLiteral("Continuing"), descW + date, date},
              std::tuple{QStringLiteral("Medications"), descW + 2 * date, clas}}) {
            const Drawn *d = dev->find(cell);
            QVERIFY2(d, qPrintable(cell));
            QCOMPARE(d->at.y(), text->at.y());
            QCOMPARE(int(d->at.x()), left + qMax(0, (width - int(fm.horizontalAdvance(cell))) / 2));
        }
        // Missing dates and category: "-----" three times on the second row.
        const Drawn *second = dev->find(QStringLiteral("Checkup"));
        int dashes = 0;
        for (const Drawn &d : dev->texts())
            if (d.text == QStringLiteral("-----") && d.at.y() == second->at.y()) ++dashes;
        QCOMPARE(dashes, 3);
    }

    // The "Began" and "Ended" cells say what the list says: an Event that has
    // not ended is "Continuing" whatever open end it stores, and the dates of an
    // entry whose dates are uncertain carry the list's mark.
    void datesAsTheListShows_data()
    {
        QTest::addColumn<bool>("event");
        QTest::addColumn<QVariant>("edat");
        QTest::addColumn<bool>("dunk");
        QTest::addColumn<QStringList>("cells"); // Began, Ended
        const QVariant none(QMetaType::fromType<QString>());
        QTest::newRow("ongoing, open end stored") << true << QVariant(QStringLiteral("9999-01-01")) << false
                                                  << QStringList{"2024-03-01", "Continuing"};
        QTest::newRow("ongoing, later open end") << true << QVariant(QStringLiteral("9999-12-31")) << false
                                                 << QStringList{"2024-03-01", "Continuing"};
        QTest::newRow("ongoing, no stop date") << true << none << false << QStringList{"2024-03-01", "Continuing"};
        QTest::newRow("ongoing, uncertain") << true << QVariant(QStringLiteral("9999-01-01")) << true
                                            << QStringList{"2024-03-01*", "Continuing"};
        QTest::newRow("ended, uncertain") << true << QVariant(QStringLiteral("2024-03-09")) << true
                                          << QStringList{"2024-03-01*", "2024-03-09*"};
        QTest::newRow("ended") << true << QVariant(QStringLiteral("2024-03-09")) << false
                               << QStringList{"2024-03-01", "2024-03-09"};
        QTest::newRow("milestone, uncertain") << false << none << true << QStringList{"2024-03-01*", "-----"};
        QTest::newRow("milestone") << false << none << false << QStringList{"2024-03-01", "-----"};
    }
    void datesAsTheListShows()
    {
        QFETCH(bool, event);
        QFETCH(QVariant, edat);
        QFETCH(bool, dunk);
        QFETCH(QStringList, cells);
        jfix::addEntry({.id = 1, .desc = QStringLiteral("Knee"), .event = event, .edat = edat, .dunk = dunk, .clas = 4});
        print();
        const Drawn *text = dev->find(QStringLiteral("Knee"));
        QVERIFY(text);
        QStringList dates;
        for (const Drawn &d : dev->texts())
            if (d.at.y() == text->at.y() && d.at.x() > text->at.x() && d.text != QStringLiteral("Medications"))
                dates << d.text;
        QCOMPARE(dates, cells);

        // Read back from the printout's PDF file too.
        rbc_prntCore::setSeam({});
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("journal.pdf"));
        mSystemDialog::queue({true, pdf, {}});
        w->list_main->update();
        w->list_main->print();
        const QStringList pages = pdfPages(pdf);
        QVERIFY(!pages.isEmpty());
        QString row;
        for (const QString &line : pages.first().split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("Knee"))) row = line.simplified();
        QCOMPARE(row, QStringLiteral("Knee %1 Medications").arg(cells.join(QLatin1Char(' '))));
    }

    // A category name wider than its column wraps within it at blanks, each
    // line centred in the column, nothing left out; the row is as tall as
    // its lines.
    void categoryWrapsInCell()
    {
        const QString name = QStringLiteral("A very long category name that runs on and on");
        jfix::exec(App()->path2Main(), QStringLiteral("insert into clas (id,name,ownr,vers) values (?,?,?,?)"),
                   {900, name, jfix::kUser, QStringLiteral("1.2")});
        jfix::addEntry({.id = 1, .desc = QStringLiteral("x"), .clas = 900});
        jfix::addEntry({.id = 2, .desc = QStringLiteral("next")});
        print();
        QVERIFY(!p->stackedRows());
        const int clas = p->prnt_logSpacing(QStringLiteral("clas"));
        const int left = 540 - clas;
        QFontMetricsF fm(QFont(kFont, 10), dev.get());
        const int a = int(std::ceil(fm.ascent())), th = a + int(std::ceil(fm.descent()));
        const Drawn *x = dev->find(QStringLiteral("x"));
        QVERIFY(x);
        QStringList pieces;
        double y = x->at.y();
        for (const Drawn &d : dev->texts())
            if (d.at.x() >= left && d.at.y() >= x->at.y() && d.page == x->page && d.text != QStringLiteral("-----")
                && !d.text.startsWith(QStringLiteral("2024"))) {
                QCOMPARE(d.at.y(), y);
                QCOMPARE(int(d.at.x()), left + qMax(0, (clas - int(fm.horizontalAdvance(d.text))) / 2));
                QVERIFY(fm.horizontalAdvance(d.text) <= clas);
                pieces << d.text;
                y += a + 2;
            }
        QVERIFY2(pieces.size() > 1, qPrintable(pieces.join('|')));
        QCOMPARE(pieces.join(' '), name);
        QCOMPARE(dev->find(QStringLiteral("next"))->at.y(), x->at.y() + pieces.size() * (a + 2) + th);
    }

    // Where the columns can't stand side by side with a readable text, a row
    // stacks: its dates and category on its first line, its text below across
    // the whole width; the header row in two bands likewise. Dates stay whole.
    void stackedRows()
    {
        setPref(mPrefKeys::psiz, 20);
        const QString text = QStringLiteral("a description of the knee with swelling after the walk, ice and rest "
                                            "and more words to run over a line or two");
        jfix::addEntry({.id = 1, .desc = text, .edat = QStringLiteral("2024-03-09"), .clas = 4});
        addNote(50, 1, QStringLiteral("the note"));
        print();
        QVERIFY(p->stackedRows());
        QCOMPARE(p->prnt_logSpacing(QStringLiteral("desc")), 540);
        QFontMetricsF fm(QFont(kFont, 20), dev.get());
        const int a = int(std::ceil(fm.ascent())), h = a + int(std::ceil(fm.descent())) + 6;
        QList<QRectF> fills;
        for (const Drawn &d : dev->drawn)
            if (d.kind == Drawn::Fill) fills << d.rect;
        QCOMPARE(fills.size(), 4);
        // "Log Entries" across the whole width, on the band below the others.
        QCOMPARE(fills[0], QRectF(0, fills[1].top() + h, 540, h));
        QCOMPARE(fills[1].left(), 0.0);
        QCOMPARE(fills[2].left(), fills[1].right());
        QCOMPARE(fills[3].left(), fills[2].right());
        QCOMPARE(fills[3].right(), 540.0);
        const Drawn *began = dev->find(QStringLiteral("2024-03-01"));
        const Drawn *ended = dev->find(QStringLiteral("2024-03-09"));
        QVERIFY(began && ended);
        QCOMPARE(ended->at.y(), began->at.y());
        QVERIFY(began->at.x() >= 0 && began->at.x() + fm.horizontalAdvance(began->text) <= fills[1].right());
        QStringList lines;
        double y = began->at.y() + a + 2;
        for (const Drawn &d : dev->texts())
            if (d.at.x() == 0 && d.at.y() > began->at.y() && !d.text.startsWith(QStringLiteral("[1]"))) {
                QCOMPARE(d.at.y(), y);
                QVERIFY(fm.horizontalAdvance(d.text) <= 540);
                lines << d.text;
                y += a + 2;
            }
        QVERIFY(lines.size() > 1);
        QVERIFY2(lines.first().endsWith(QStringLiteral(" [1] ")), qPrintable(lines.first()));
        QCOMPARE(lines.join(' ').remove(QStringLiteral(" [1] ")), text);
    }

    // Word wrap within "Log Entries", with the note tag after line 0.
    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("note");
        QTest::addColumn<int>("descWidth");     // width of "Log Entries" wanted
        QTest::addColumn<QStringList>("lines"); // as drawn at the left margin
        QTest::newRow("fits") << "two words" << false << 200 << QStringList{"two words"};
        QTest::newRow("tag on line 0") << "two words" << true << 200 << QStringList{"two words [1] "};
        const QString a = QString(10, 'a'), b = QString(10, 'b'), c = QString(10, 'c'), d = QString(10, 'd'),
                      e = QString(10, 'e'), f = QString(10, 'f');
        QTest::newRow("wraps at blanks") << QStringList{a, b, c, d, e, f}.join(' ') << false << 0
                                         << QStringList{a + ' ' + b + ' ' + c, d + ' ' + e + ' ' + f};
        // A word wider than the column (20 W wide) is cut where the column
        // ends, after its last hyphen that fits when it has one.
        const auto W = [](int n) { return QString(n, 'W'); };
        QTest::newRow("word wider than column")
            << "a " + W(50) + " b" << false << 200 << QStringList{"a", W(20), W(20), W(10) + " b"};
        QTest::newRow("word wider than column, with a hyphen")
            << "a " + W(15) + '-' + W(15) + " b" << false << 200 << QStringList{"a", W(15) + '-', W(15) + " b"};
        // The tag counts on the first line only where it is drawn: a word
        // that fits a line is never cut for it.
        QTest::newRow("first word with tag too wide")
            << W(50) << true << 200 << QStringList{W(18) + " [1] ", W(20), W(12)};
        QTest::newRow("first word fits only without the tag")
            << W(19) << true << 200 << QStringList{" [1] ", W(19)};
        // Past the tag's line a word as wide as the column (within the point
        // or two where it is measured whole) stays whole.
        {
            RecordingDevice probeDev(100, 100);
            const int full = int(QFontMetricsF(QFont(kFont, 10), &probeDev).horizontalAdvance(W(20))) + 1;
            QTest::newRow("word filling the column after the tag's line")
                << "a " + W(20) << true << full << QStringList{"a [1] ", W(20)};
        }
        QTest::newRow("double blanks stay inside") << "alpha  beta " << false << 200 << QStringList{"alpha  beta"};
        QTest::newRow("blanks only") << "     " << true << 200 << QStringList{};
    }
    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(bool, note);
        QFETCH(int, descWidth);
        QFETCH(QStringList, lines);
        // The page is made as wide as gives "Log Entries" the wanted width
        // (0: exactly the width of three words of ten letters with room for
        // nothing more).
        {
            RecordingDevice probeDev(100, 100);
            QFontMetricsF fm(QFont(kFont, 10), &probeDev);
            const int clas = int(fm.horizontalAdvance(QStringLiteral("1234567890123456789012345")) + 6);
            const int date = int(fm.horizontalAdvance(QStringLiteral("MMMM-MM-MM")) + 6);
            const int want =
                descWidth > 0 ? descWidth : int(fm.horizontalAdvance(QStringList(3, QString(10, 'a')).join(' '))) + 1;
            setUp(*p, page(72 + want + 2 * date + clas, 792));
        }
        jfix::addEntry({.id = 1, .desc = text});
        jfix::addEntry({.id = 2, .desc = QStringLiteral("next")});
        if (note) addNote(50, 1, QStringLiteral("the note"));
        print();
        QStringList drawn;
        const Drawn *next = dev->find(QStringLiteral("next"));
        const Drawn *first = nullptr;
        const auto texts = dev->texts(); // the pointers below point into this copy
        for (const Drawn &d : texts)
            if (int(d.at.x()) == 0 && !kLabels.contains(d.text) && d.at.y() < next->at.y()
                && d.text != QStringLiteral("USER HEALTH LOG")) {
                drawn << d.text;
                if (!first) first = &d;
            }
        QCOMPARE(drawn, lines);
        QFontMetricsF fm(QFont(kFont, 10), dev.get());
        const int a = int(std::ceil(fm.ascent())), th = a + int(std::ceil(fm.descent()));
        // Lines step by ascent + 2 pen heights; the next row starts a text height after the last line.
        const Drawn *began = nullptr;
        for (const Drawn &d : texts)
            if (d.text == QStringLiteral("2024-03-01")) {
                began = &d;
                break;
            }
        QVERIFY(began);
        const int rowTop = int(began->at.y());
        QCOMPARE(int(next->at.y()), rowTop + int(lines.size()) * (a + 2) + th);
        if (first) QCOMPARE(int(first->at.y()), rowTop);
        if (note) QVERIFY(dev->find(QStringLiteral("[1] the note")));
    }

    // An empty text: the three cells, no tag, and the row advances by a text
    // height and two ascents; the note follows the table under its number.
    void emptyTextWithNote()
    {
        jfix::addEntry({.id = 1, .desc = QString()});
        jfix::addEntry({.id = 2, .desc = QStringLiteral("next")});
        addNote(50, 1, QStringLiteral("note of the empty one"));
        print();
        QFontMetricsF fm(QFont(kFont, 10), dev.get());
        const int a = int(std::ceil(fm.ascent())), th = a + int(std::ceil(fm.descent()));
        QList<Drawn> dates;
        for (const Drawn &d : dev->texts())
            if (d.text == QStringLiteral("2024-03-01")) dates << d;
        QCOMPARE(dates.size(), 2);
        QCOMPARE(int(dates[1].at.y()), int(dates[0].at.y()) + th + 2 * a);
        QVERIFY(!dev->find(QStringLiteral("[1] ")));
        QVERIFY(dev->find(QStringLiteral("[1] note of the empty one")));
    }

    // Rows never reach below the bottom limit; each page of the table starts
    // with the header row; notes break over pages with their prefix.
    void pageBreaks()
    {
        setUp(*p, page(560, 300)); // printable 488 wide, 228 high
        const QString words = QStringLiteral("lorem ipsum dolor sit amet ");
        for (int i = 1; i <= 30; ++i)
            jfix::addEntry({.id = i, .desc = QString::number(i) + QLatin1Char(' ') + words.repeated(1 + i % 3)});
        QString longNote;
        for (int i = 0; i < 40; ++i) longNote += QStringLiteral("line %1\n").arg(i);
        addNote(70, 30, longNote);
        print();
        QFontMetricsF fm(QFont(kFont, 10), dev.get());
        const int descent = int(std::ceil(fm.descent()));
        QVERIFY(dev->pages > 3);
        const int bottom = p->marginBottom();
        for (const Drawn &d : dev->texts())
            QVERIFY2(d.at.y() + descent <= bottom,
                     qPrintable(QStringLiteral("%1 at %2 on page %3").arg(d.text).arg(d.at.y()).arg(d.page)));
        // Every page holding entry rows begins with the header row.
        int lastTablePage = 0;
        for (const Drawn &d : dev->texts())
            if (d.text == QStringLiteral("2024-03-01")) lastTablePage = d.page;
        for (int page = 0; page <= lastTablePage; ++page) {
            QStringList t = dev->textStrings(page);
            if (page == 0) t.removeFirst();
            QCOMPARE(t.mid(0, 4), kLabels);
            // A row that fits on a page is never split: the page goes on with a whole row.
            if (page > 0 && page <= lastTablePage) QCOMPARE(t.value(4), QStringLiteral("2024-03-01"));
        }
        // All thirty rows, in order, each once.
        QStringList starts;
        for (const Drawn &d : dev->texts())
            if (d.at.x() == 0 && d.text.contains(QStringLiteral("lorem")) && d.text.at(0).isDigit())
                starts << d.text.section(QLatin1Char(' '), 0, 0);
        QStringList expected;
        for (int i = 1; i <= 30; ++i) expected << QString::number(i);
        QCOMPARE(starts, expected);
        // The note runs over pages: line 0 tagged, the others prefixed, no header on its pages.
        QVERIFY(dev->find(QStringLiteral("[1] line 0")));
        QVERIFY(dev->find(QStringLiteral("     line 39")));
        const int notePage = dev->find(QStringLiteral("     line 39"))->page;
        QVERIFY(notePage > dev->find(QStringLiteral("[1] line 0"))->page);
        QVERIFY(!dev->textStrings(notePage).contains(QStringLiteral("Log Entries")));
    }

    // Note numbers follow the entries with a note; a note that can't be
    // loaded is left out and the others keep their numbers.
    void noteNumbers()
    {
        jfix::addEntry({.id = 1, .desc = QStringLiteral("A")});
        jfix::addEntry({.id = 2, .desc = QStringLiteral("B")});
        jfix::addEntry({.id = 3, .desc = QStringLiteral("C")});
        jfix::addEntry({.id = 4, .desc = QStringLiteral("D")});
        addNote(500, 1, QStringLiteral("note A"));
        addNote(600, 3, QStringLiteral("note C\n\nafter a blank line"));
        addNote(500, 4, QStringLiteral("note D shares A's key")); // two rows with one key: neither loads
        addNote(700, 2, QStringLiteral("someone else's"), false, jfix::kOther);
        print();
        const QStringList t = dev->textStrings();
        QVERIFY(t.contains(QStringLiteral("A [1] ")));
        QVERIFY(t.contains(QStringLiteral("B")));
        QVERIFY(t.contains(QStringLiteral("C [2] ")));
        QVERIFY(t.contains(QStringLiteral("D [3] ")));
        const qsizetype at = t.indexOf(QStringLiteral("[2] note C"));
        QVERIFY(at > 0);
        QCOMPARE(t.mid(at), (QStringList{QStringLiteral("[2] note C"), QStringLiteral("      "),
                                         QStringLiteral("     after a blank line")}));
        QVERIFY(!t.join(QLatin1Char('|')).contains(QStringLiteral("note A")));
        QVERIFY(!t.join(QLatin1Char('|')).contains(QStringLiteral("note D")));

        setPref(mPrefKeys::pnte, false);
        print();
        QVERIFY(dev->textStrings().contains(QStringLiteral("A")));
        QVERIFY(!dev->textStrings().join(QString()).contains(QLatin1Char('[')));
    }

    // Private entries: in "phue" with "pmrk", black without, left out without "pprv".
    void privateEntries_data()
    {
        QTest::addColumn<bool>("pprv");
        QTest::addColumn<bool>("pmrk");
        QTest::addColumn<QColor>("colour"); // invalid: not printed
        QTest::newRow("marked") << true << true << QColor(0x33, 0x66, 0x99);
        QTest::newRow("unmarked") << true << false << QColor(Qt::black);
        QTest::newRow("left out") << false << true << QColor();
    }
    void privateEntries()
    {
        QFETCH(bool, pprv);
        QFETCH(bool, pmrk);
        QFETCH(QColor, colour);
        setPref(mPrefKeys::pprv, pprv);
        setPref(mPrefKeys::pmrk, pmrk);
        setPref(mPrefKeys::phue, QVariant::fromValue(mColour{0x33, 0x66, 0x99}));
        jfix::addEntry({.id = 1, .desc = QStringLiteral("secret"), .sdat = QStringLiteral("2024-05-05"), .priv = true});
        jfix::addEntry({.id = 2, .desc = QStringLiteral("open")});
        print();
        const Drawn *d = dev->find(QStringLiteral("secret"));
        QCOMPARE(dev->find(QStringLiteral("open"))->colour, QColor(Qt::black));
        if (!colour.isValid()) {
            QVERIFY(!d);
            QVERIFY(!dev->find(QStringLiteral("2024-05-05")));
            return;
        }
        QVERIFY(d);
        QCOMPARE(d->colour, colour);
        QCOMPARE(dev->find(QStringLiteral("2024-05-05"))->colour, colour);
    }

    // Nothing to print: not even the title.
    void everyEntryPrivate()
    {
        setPref(mPrefKeys::pprv, false);
        jfix::addEntry({.id = 1, .desc = QStringLiteral("secret"), .priv = true});
        print();
        QVERIFY(dev->drawn.isEmpty());
    }

    // Enciphered texts print as plain text.
    void encipheredEntry()
    {
        jfix::end();
        jfix::Account a;
        a.encrypt = true;
        w = jfix::start(a);
        setPref(mPrefKeys::pfnt, kFont);
        setPref(mPrefKeys::pnte, true);
        mCipher cipher(App()->userPwd());
        QString stored, storedNote;
        QVERIFY(cipher.encrypt(QStringLiteral("hidden words"), stored));
        QVERIFY(cipher.encrypt(QStringLiteral("hidden note"), storedNote));
        jfix::addEntry({.id = 1, .desc = stored, .hide = true});
        addNote(5, 1, storedNote, true);
        print();
        QVERIFY(dev->find(QStringLiteral("hidden words [1] ")));
        QVERIFY(dev->find(QStringLiteral("[1] hidden note")));
        QVERIFY(!dev->find(stored));
    }

    // In an order by the texts, enciphered ones print where they read, among
    // the plain ones (as the list shows them), their notes numbered down the page.
    void encipheredInReadOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("asc") << " order by desc asc"
                             << QStringList{"Kiwi", "apple [1] ", "banana", "cherry [2] ", "mango", "walk"};
        QTest::newRow("desc") << " order by desc desc"
                              << QStringList{"walk", "mango", "cherry [1] ", "banana", "apple [2] ", "Kiwi"};
    }
    void encipheredInReadOrder()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, printed);
        jfix::end();
        jfix::Account a;
        a.encrypt = true;
        w = jfix::start(a);
        setPref(mPrefKeys::pfnt, kFont);
        setPref(mPrefKeys::pnte, true);
        mCipher cipher(App()->userPwd());
        const QStringList texts{"walk", "banana", "apple", "Kiwi", "cherry", "mango"};
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QString stored = texts[i];
            if (i % 2 == 0) QVERIFY(cipher.encrypt(texts[i], stored));
            jfix::addEntry({.id = qint32(i + 1), .desc = stored, .hide = i % 2 == 0});
        }
        addNote(5, 3, QStringLiteral("note apple"));
        addNote(6, 5, QStringLiteral("note cherry"));
        print(order);
        QStringList got;
        for (const QString &t : dev->textStrings())
            for (const QString &want : printed)
                if (t == want) got << t;
        QCOMPARE(got, printed);
        const QStringList t = dev->textStrings();
        QVERIFY(t.indexOf(QStringLiteral("[1] note ") + (order.endsWith("desc") ? "cherry" : "apple")) > 0);
        QVERIFY(t.indexOf(QStringLiteral("[2] note ") + (order.endsWith("desc") ? "apple" : "cherry")) > 0);
    }

    // The order clause is rebuilt from the list's columns only.
    void orderClause_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("used");
        QTest::newRow("text column") << " order by desc asc"
                                     << " order by \"desc\" asc";
        QTest::newRow("descending") << " order by sdat desc"
                                    << " order by \"sdat\" desc";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a list column") << " order by dadd asc"
                                           << "";
        QTest::newRow("injected") << " order by clas; drop table main"
                                  << "";
        QTest::newRow("expression") << " order by (select 1) asc"
                                    << "";
    }
    void orderClause()
    {
        QFETCH(QString, given);
        QFETCH(QString, used);
        rbc_prntMain m;
        m.setFilter(QStringLiteral(" and priv=1"), given);
        QCOMPARE(m.orderClause(), used);
        QCOMPARE(m.condition(), QStringLiteral(" and priv=1"));
    }

    // Printing through the list: its order by each column, "Log Entries" included.
    void listOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        for (const int c : {int(rbc_listMain::ColDesc), int(rbc_listMain::ColSdat), int(rbc_listMain::ColEdat),
                            int(rbc_listMain::ColClas)}) {
            QTest::addRow("column %d ascending", c) << c << 1;
            QTest::addRow("column %d descending", c) << c << 2;
        }
    }
    void listOrder()
    {
        QFETCH(int, column);
        QFETCH(int, clicks);
        jfix::addEntry({.id = 1,
                        .desc = QStringLiteral("bravo"),
                        .event = true,
                        .sdat = QStringLiteral("2024-02-01"),
                        .edat = QStringLiteral("2024-09-01"),
                        .clas = 5});
        jfix::addEntry({.id = 2,
                        .desc = QStringLiteral("delta"),
                        .event = true,
                        .sdat = QStringLiteral("2024-04-01"),
                        .edat = QStringLiteral("2024-07-01"),
                        .clas = 3});
        jfix::addEntry({.id = 3,
                        .desc = QStringLiteral("alpha"),
                        .event = true,
                        .sdat = QStringLiteral("2024-03-01"),
                        .edat = QStringLiteral("2024-08-01"),
                        .clas = 6});
        jfix::addEntry({.id = 4,
                        .desc = QStringLiteral("charlie"),
                        .event = true,
                        .sdat = QStringLiteral("2024-01-01"),
                        .edat = QStringLiteral("2024-10-01"),
                        .clas = 4});
        rbc_listMain *list = w->list_main;
        list->update();
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                              QPoint(list->header()->sectionViewportPosition(column) + 5, 5));
        QStringList shown;
        for (int r = 0; r < list->rowCount(); ++r) shown << list->cell(r, rbc_listMain::ColDesc);
        QCOMPARE(shown.size(), 4);
        QVERIFY(!list->orderClause().isEmpty());
        RecordingDevice d(612, 792);
        RecordingDevice::answerWith(&d);
        list->print();
        QStringList printed;
        for (const Drawn &t : d.texts())
            if (QStringList{"alpha", "bravo", "charlie", "delta"}.contains(t.text)) printed << t.text;
        QCOMPARE(printed, shown);
    }

    // The window's commands: a cancelled dialog prints nothing; a page setup
    // holds for the next print of the same list and not for another list.
    void windowCommands()
    {
        jfix::addEntry({.id = 1, .desc = QStringLiteral("only entry")});
        rbc_listMain *list = w->list_main;
        list->update();
        mbar_main::instance()->enableItems();
        QAction *printItem = mi_file(7);
        QAction *setupItem = mi_file(6);
        QVERIFY(printItem && setupItem);
        QVERIFY(printItem->isEnabled() && setupItem->isEnabled());

        // Cancelled: nothing asked of the device.
        mSystemDialog::reset();
        printItem->trigger();
        QCOMPARE(mSystemDialog::askedLog().size(), 1);
        QCOMPARE(mSystemDialog::askedLog().at(0).kind, mSystemDialog::Kind::Print);

        // Page setup: half-letter landscape with wide margins.
        mSystemDialog::Answer a;
        a.accepted = true;
        a.layout = pointsPage(400, 300, QMarginsF(50, 40, 50, 40));
        mSystemDialog::queue(a);
        setupItem->trigger();
        QSizeF seen;
        rbc_prntCore::setSeam([&seen](QPrinter &setup) -> rbc_prntCore::Target * {
            seen = setup.pageRect(QPrinter::Point).size();
            return nullptr;
        });
        printItem->trigger();
        QCOMPARE(seen, QSizeF(300, 220));
        printItem->trigger();
        QCOMPARE(seen, QSizeF(300, 220));

        // Another journal list has a printer of its own.
        rbc_listMain other;
        other.on_dataTable = [] { return QStringLiteral("main"); };
        other.open();
        other.update();
        seen = {};
        other.print();
        QVERIFY(seen.isValid());
        QVERIFY(seen != QSizeF(300, 220));
    }

    // End to end: File > Print… into a PDF file, read back as text.
    void printToPdf()
    {
        setPref(mPrefKeys::pmrk, true);
        jfix::addEntry({.id = 1,
                        .desc = QStringLiteral("Ankle sprain while hiking"),
                        .event = true,
                        .sdat = QStringLiteral("2024-06-02"),
                        .edat = QStringLiteral("2024-06-20"),
                        .clas = 5});
        jfix::addEntry(
            {.id = 2, .desc = QStringLiteral("Private entry"), .sdat = QStringLiteral("2024-07-01"), .priv = true});
        addNote(9, 1, QStringLiteral("Ice and rest for two weeks"));
        rbc_listMain *list = w->list_main;
        list->update();
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("journal.pdf"));
        mSystemDialog::queue({true, pdf, {}});
        mbar_main::instance()->enableItems();
        mi_file(7)->trigger();
        QVERIFY(QFileInfo(pdf).size() > 0);
        QProcess pt;
        pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(pt.waitForFinished(10000));
        const QString text = QString::fromUtf8(pt.readAllStandardOutput());
        for (const QString &s :
             {QStringLiteral("USER HEALTH LOG"), QStringLiteral("Log Entries"), QStringLiteral("Began"),
              QStringLiteral("Category"), QStringLiteral("Ankle sprain while hiking [1]"), QStringLiteral("2024-06-02"),
              QStringLiteral("2024-06-20"), QStringLiteral("Private entry"),
              QStringLiteral("[1] Ice and rest for two weeks")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in:\n") + text));
    }

    // A printout's file is the one chosen, whatever its name begins with and up
    // to the folder's own limit; an earlier file there is replaced and a part
    // file a writer killed there left goes. A name alone is a name in the
    // Documents folder, never in the working folder.
    void printFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("alone"); // the name without its folder
        QTest::newRow("a resource's colon") << ":notes.pdf" << false;
        QTest::newRow("a home's tilde") << "~notes.pdf" << false;
        QTest::newRow("a leading hyphen") << "-notes.pdf" << false;
        QTest::newRow("250 bytes") << QString(246, 'n') + ".pdf" << false;
        QTest::newRow("a resource's colon, the name alone") << ":notes.pdf" << true;
    }
    void printFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, alone);
        jfix::addEntry({.id = 1, .desc = QStringLiteral("Ankle sprain"), .sdat = QStringLiteral("2024-06-02")});
        w->list_main->update();
        QTemporaryDir tmp, working;
        const QString folder = alone ? kvJL_core::documentsLocation() : tmp.path();
        const QString pdf = folder + '/' + name;
        testenv::writeFile(pdf, "earlier");
        QVERIFY(crashfix::killedChild([pdf] {
            mSaveFile left(pdf);
            if (left.open() && left.writeAll(QByteArray(1 << 17, 'x'))) ::raise(SIGKILL); // mid-write
        }));
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(before.size(), 2);
        const QString wasWorking = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        mSystemDialog::queue({true, alone ? name : pdf, {}});
        mDialog::resetLog();
        w->list_main->print();
        QDir::setCurrent(wasWorking);
        const QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QFile::remove(pdf);
        QCOMPARE(mDialog::shownLog().size(), 0);
        QCOMPARE(after, QStringList{name});
        QVERIFY(QDir(working.path()).isEmpty());
    }

    // A name typed alone in the print dialog itself (which hands it back in
    // the home folder: "~x" too) is a file in the offered file's folder
    // (Documents, the first time), exactly as typed ("a..b", "a\\b" too). One
    // the rule refuses ("../x", only blanks, a blank at either end) is told in
    // words once the dialog has closed, and the dialog opens again; one the
    // dialog's own check refuses (".", "~/x", ":x") keeps it open: nothing is
    // written anywhere, never in the home or the working folder.
    void printDialogNameAlone_data()
    {
        typednames::addColumns();
        QTest::newRow("a home's tilde, with .pdf") << "~notes.pdf" << QString();
        QTest::newRow("a resource's colon, with .pdf") << ":notes.pdf" << QString();
        typednames::addRows();
    }
    void printDialogNameAlone() { printNameAlone(true); }
    // A name answered alone goes where one typed alone goes, under the same rule.
    void printAnsweredNameAlone_data()
    {
        typednames::addColumns();
        typednames::addRows();
    }
    void printAnsweredNameAlone() { printNameAlone(false); }

    // A name typed alone for a file that is there already: the program asks
    // (the dialog looked for it in a folder of the program's own, so it asks
    // nothing itself). Cancel opens the dialog again and leaves the file as it
    // was; Replace prints over it.
    void printDialogAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Replace") << true;
    }
    void printDialogAsksBeforeReplacing()
    {
        QFETCH(bool, replace);
        addOneEntry();
        const InWorkingFolder working;
        const QString name = QStringLiteral("Notes... March.pdf");
        const QString pdf = kvJL_core::documentsLocation() + u'/' + name;
        const auto removePdf = qScopeGuard([&pdf] { QFile::remove(pdf); });
        testenv::writeFile(pdf, QByteArray("kept"));
        mDialog::resetLog();
        mDialog::queueAnswers({replace ? 0 : 1});
        const Typed seen = printTyped(name);
        QCOMPARE(seen.qtRefused, QString());
        QCOMPARE(seen.shown, replace ? 1 : 2);
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown asked = mDialog::shownLog().first();
        QCOMPARE(asked.text, QStringLiteral("A file \"%1\" is already there. Replace it with this printout?").arg(pdf));
        QCOMPARE(asked.buttons.first(), QStringLiteral("Replace"));
        QCOMPARE(asked.defaultButton, 1); // Return keeps the file
        const QByteArray bytes = testenv::readFile(pdf);
        QCOMPARE(bytes == "kept", !replace);
        QCOMPARE(bytes.startsWith("%PDF"), replace);
        QVERIFY(QDir(working.dir.path()).isEmpty());
    }

    // A full path typed (or chosen with the dialog's "..." button) is the
    // person's, also one right in the home folder, which the dialog hands back
    // as it hands back a name typed alone.
    void printDialogFullPathInHome()
    {
        addOneEntry();
        const InWorkingFolder working;
        const QString pdf = QDir::homePath() + QStringLiteral("/Chosen here.pdf");
        const auto removePdf = qScopeGuard([&pdf] { QFile::remove(pdf); });
        const QString docs = kvJL_core::documentsLocation();
        const QStringList docsBefore = QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        mDialog::resetLog();
        const Typed seen = printTyped(pdf);
        QCOMPARE(seen.shown, 1);
        QCOMPARE(seen.qtRefused, QString());
        QCOMPARE(mDialog::shownLog().size(), 0);
        QVERIFY(testenv::readFile(pdf).startsWith("%PDF"));
        QCOMPARE(QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), docsBefore);
        QVERIFY(QDir(working.dir.path()).isEmpty());
        // The next printout is offered in Documents again: the last one's folder goes.
        auto gone = std::make_unique<QTemporaryDir>();
        mSystemDialog::queue({true, gone->filePath(QStringLiteral("last.pdf")), {}});
        w->list_main->print();
    }

    // The print dialog offers a file named after what is printed in the folder
    // of the account's last printout, else in Documents: never in the working
    // or the home folder (the dialog's own choice). A folder gone since, or
    // another account's printouts, start in Documents again.
    void printDialogOffersFile()
    {
        addOneEntry();
        const InWorkingFolder working;
        const QString docs = kvJL_core::documentsLocation();
        rbc_prntBiod bio;
        rbc_prntClas categories;
        const auto journal = [this] { w->list_main->print(); };
        const auto other = [](rbc_prntCore &p) { return [q = &p] { QVERIFY(!q->open(nullptr)); }; };
        QStringList offered{offeredBy(journal), offeredBy(other(bio)), offeredBy(other(categories))};
        auto last = std::make_unique<QTemporaryDir>();
        mSystemDialog::queue({true, last->filePath(QStringLiteral("mine.pdf")), {}});
        journal();
        QVERIFY(QFile::exists(last->filePath(QStringLiteral("mine.pdf"))));
        offered << offeredBy(journal) << offeredBy(other(categories));
        const QString first = last->path();
        last.reset(); // the folder goes
        offered << offeredBy(other(bio));
        last = std::make_unique<QTemporaryDir>();
        mSystemDialog::queue({true, last->filePath(QStringLiteral("mine.pdf")), {}});
        journal();
        jfix::end();
        sessionfix::login(jfix::kUser + 1); // another account
        offered << offeredBy(other(categories));
        QCOMPARE(offered, (QStringList{docs + "/User Health Log.pdf", docs + "/Patient Bio Data.pdf",
                                       docs + "/Custom Health Categories.pdf", first + "/User Health Log.pdf",
                                       first + "/Custom Health Categories.pdf", docs + "/Patient Bio Data.pdf",
                                       docs + "/Custom Health Categories.pdf"}));
        QVERIFY(QDir(working.dir.path()).isEmpty());
    }

    // A long print answers the event loop between every two pages; after a
    // moment its note shows the pages done and a Stop button. Stop ends the
    // print part-way: no part of a file is left, a file already at the path
    // stays as it was, and the person is told. Unstopped, the file is whole.
    void longPrint_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("printed whole") << false;
        QTest::newRow("stopped") << true;
    }
    void longPrint()
    {
        QFETCH(bool, stop);
        addLongJournal();
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("journal.pdf"));
        QFile earlier(pdf);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("an earlier printout") > 0);
        earlier.close();
        answerPrintInto(pdf);

        // A zero timer runs at every pass of the event loop.
        int passes = 0;
        bool noteShown = false;
        QString counted;
        QTimer ping;
        ping.setInterval(0);
        connect(&ping, &QTimer::timeout, [&] {
            ++passes;
            QWidget *note = printNote();
            if (!stop || passes != 4 || !note) return;
            QVERIFY(testenv::fireTimer(note->findChild<QTimer *>(QStringLiteral("timr_show"))));
            noteShown = note->isVisible();
            counted = note->findChild<QLabel *>(QStringLiteral("lbl_pages"))->text();
            note->findChild<QPushButton *>(QStringLiteral("btn_stop"))->click();
        });
        mDialog::resetLog();
        ping.start();
        w->list_main->print();
        ping.stop();
        QVERIFY(!printNote());
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("journal.pdf")});
        if (stop) {
            QVERIFY(noteShown);
            QVERIFY2(counted.startsWith(QStringLiteral("Printing: ")), qPrintable(counted));
            // Stopped after its fourth page: nothing more was printed.
            QCOMPARE(passes, 4);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("an earlier printout"));
            QCOMPARE(mDialog::shownLog().size(), 1);
            const QString told = mDialog::shownLog()[0].text;
            QVERIFY2(told.startsWith(QStringLiteral("Printing stopped after 4 pages")), qPrintable(told));
            QVERIFY2(told.contains(pdf), qPrintable(told));
            QCOMPARE(mDialog::shownLog()[0].icon, mDialog::Icon::Note);
        } else {
            QVERIFY(mDialog::shownLog().isEmpty());
            const QStringList pages = pdfPages(pdf);
            QVERIFY2(pages.size() > 10, qPrintable(QString::number(pages.size())));
            QVERIFY(pages.last().contains(QStringLiteral("Entry 300 of a long journal")));
            // The event loop ran between every two pages.
            QVERIFY2(passes >= pages.size() - 1, qPrintable(QStringLiteral("%1 passes").arg(passes)));
        }
    }

    // A printout into a file that the disk refuses part of is not written:
    // an earlier file of that name stays byte for byte as it was, no part of
    // the new file is left, and the cause is told (an earlier file only where
    // there was one). The refusal is made at the device, or by a small disk.
    void refusedFile_data()
    {
        QTest::addColumn<QString>("disk"); // "device": it refuses past `after` bytes; "small": a small full disk
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("earlier");
        QTest::newRow("refused at once, an earlier file") << "device" << qint64(0) << true;
        QTest::newRow("refused at once, a new name") << "device" << qint64(0) << false;
        QTest::newRow("refused part-way, an earlier file") << "device" << qint64(6000) << true;
        QTest::newRow("refused part-way, a new name") << "device" << qint64(6000) << false;
        QTest::newRow("a small full disk, an earlier file") << "small" << qint64(0) << true;
        QTest::newRow("a small full disk, a new name") << "small" << qint64(0) << false;
    }
    void refusedFile()
    {
        QFETCH(QString, disk);
        QFETCH(qint64, after);
        QFETCH(bool, earlier);
        addLongJournal();
        QTemporaryDir tmp;
        QString folder = tmp.path();
        SmallDisk small;
        if (disk == "small") {
            folder = tmp.filePath(QStringLiteral("disk"));
            if (!small.mount(folder, "256k"))
                QSKIP(qPrintable(QStringLiteral("a small disk can't be mounted here (%1)").arg(small.error())));
        }
        const QString pdf = QDir(folder).filePath(QStringLiteral("p.pdf"));
        const QByteArray before(10000, 'e');
        if (earlier) testenv::writeFile(pdf, before);
        if (disk == "small") QVERIFY(small.fill(4096));
        else mSaveFile::failWritesAfter(after, ENOSPC);
        answerPrintInto(pdf);
        mDialog::resetLog();
        w->list_main->print();
        mSaveFile::failWritesAfter(-1, 0);

        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("filler"));
        QCOMPARE(left, earlier ? QStringList{QStringLiteral("p.pdf")} : QStringList{});
        if (earlier) QCOMPARE(testenv::readFile(pdf), before);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].icon, mDialog::Icon::Stop);
        QCOMPARE(mDialog::shownLog()[0].text,
                 QStringLiteral("The printout could not be written to \"%1\": the disk is full. Nothing was "
                                "printed%2")
                     .arg(pdf, earlier ? QStringLiteral("; the earlier file is as it was.") : QStringLiteral(".")));
        QCOMPARE(mDialog::beepCount(), 0);
        QVERIFY(!printNote());
    }

    // A printout's file chosen where something other than a file stands: a
    // link is neither followed into the file it names nor replaced, a named
    // pipe is never written through (nor waited on), a folder stays. Each is
    // told in words, and nothing is printed.
    void targetNotAFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("cause"); // %1 the file a link names
        QTest::newRow("a link to a file") << "link" << "it is a link to \"%1\"";
        QTest::newRow("a link to nothing") << "dangling" << "it is a link to \"%1\"";
        QTest::newRow("a named pipe") << "pipe" << "it is a named pipe, not a file";
        QTest::newRow("a folder") << "folder" << "a folder of that name is there";
    }
    void targetNotAFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, cause);
        jfix::addEntry({.id = 1, .desc = QStringLiteral("Knee")});
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("p.pdf"));
        const QString named = tmp.filePath(QStringLiteral("mine.txt"));
        QVERIFY(oddpath::make(what, pdf, named));
        answerPrintInto(pdf);
        mDialog::resetLog();
        w->list_main->print();

        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].icon, mDialog::Icon::Stop);
        QCOMPARE(mDialog::shownLog()[0].text, QStringLiteral("The printout could not be written to \"%1\": %2. Nothing "
                                                             "was printed.")
                                                  .arg(pdf, cause.contains("%1") ? cause.arg(named) : cause));
        QVERIFY(oddpath::stays(what, pdf, named));
        QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        QCOMPARE(left, what == "link" ? QStringList({"mine.txt", "p.pdf"}) : QStringList{"p.pdf"});
        QVERIFY(!printNote());
    }

    // A Stop leaves the pages done exactly as the whole print has them and
    // draws nothing after them: not the header row of a row going on over
    // pages, not the rest of a long note on the last page done.
    void stopDrawsNothingMore_data()
    {
        QTest::addColumn<int>("rowWords");
        QTest::addColumn<int>("noteParagraphs");
        QTest::newRow("a row over many pages") << 3000 << 0;
        QTest::newRow("a note over many pages") << 0 << 400;
    }
    void stopDrawsNothingMore()
    {
        QFETCH(int, rowWords);
        QFETCH(int, noteParagraphs);
        QStringList words;
        for (int i = 0; i < rowWords; ++i) words << QStringLiteral("word%1").arg(i);
        jfix::addEntry({.id = 1, .desc = rowWords ? words.join(QLatin1Char(' ')) : QStringLiteral("Knee")});
        if (noteParagraphs) {
            QStringList paragraphs;
            for (int i = 0; i < noteParagraphs; ++i) paragraphs << QStringLiteral("Paragraph %1 of the note").arg(i);
            addNote(50, 1, paragraphs.join(QLatin1Char('\n')));
        }
        w->list_main->update();
        // Every text and rectangle as drawn, with its page and place.
        const auto drawing = [](const QList<Drawn> &drawn, int pages) {
            QStringList out;
            for (const Drawn &x : drawn)
                if (x.page < pages)
                    out << QStringLiteral("%1 %2 %3,%4 %5").arg(x.page).arg(int(x.kind)).arg(x.at.x()).arg(x.at.y())
                               .arg(x.kind == Drawn::Text ? x.text : QString());
            return out;
        };

        dev = std::make_unique<RecordingDevice>(612, 792);
        RecordingDevice::answerWith(dev.get());
        w->list_main->print();
        const QList<Drawn> whole = dev->drawn;
        const int wholePages = dev->pages;
        QVERIFY2(wholePages > 4, qPrintable(QString::number(wholePages)));

        dev = std::make_unique<RecordingDevice>(612, 792);
        RecordingDevice::answerWith(dev.get());
        int passes = 0;
        QTimer ping;
        ping.setInterval(0);
        connect(&ping, &QTimer::timeout, [&] {
            QWidget *note = printNote();
            if (!note || ++passes != 3) return;
            note->findChild<QPushButton *>(QStringLiteral("btn_stop"))->click();
        });
        mDialog::resetLog();
        ping.start();
        w->list_main->print();
        ping.stop();
        QCOMPARE(passes, 3);
        QVERIFY(dev->pages < wholePages);
        for (const Drawn &x : dev->drawn) QVERIFY2(x.page < dev->pages, qPrintable(x.text));
        QCOMPARE(drawing(dev->drawn, dev->pages), drawing(whole, dev->pages));
        QCOMPARE(mDialog::shownLog().size(), 1);
        QVERIFY(mDialog::shownLog()[0].text.startsWith(QStringLiteral("Printing stopped after")));
    }

    // No printout ends on a page without an entry: a last row that reaches
    // the bottom limit begins no page of a header row alone.
    void lastPageHoldsAnEntry()
    {
        setPref(mPrefKeys::pnte, false);
        for (int i = 1; i <= 12; ++i) jfix::addEntry({.id = i, .desc = QStringLiteral("entry %1").arg(i)});
        // Page heights over more than one row's step: the last row ends at
        // every place on its page, the bottom limit included.
        for (int height = 200; height < 240; ++height) {
            setUp(*p, pointsPage(400, height, QMarginsF(10, 10, 10, 10)));
            print();
            const QStringList last = dev->textStrings(dev->pages - 1);
            QVERIFY2(std::any_of(last.cbegin(), last.cend(),
                                 [](const QString &t) { return t.startsWith(QStringLiteral("entry ")); }),
                     qPrintable(QStringLiteral("page height %1: the last page holds %2")
                                    .arg(height)
                                    .arg(last.join(QStringLiteral(" | ")))));
        }
    }

    // A journal or notes file damaged in the middle of its rows: the print
    // tells, and prints nothing at all, not the rows before the damage nor the
    // bio page ahead of them; a file already at the chosen path stays as it was.
    void damagedMidTable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pbio");
        QTest::newRow("journal") << "journal" << 0;
        QTest::newRow("journal, bio page first") << "journal" << 7;
        QTest::newRow("notes") << "notes" << 0;
        QTest::newRow("notes, bio page first") << "notes" << 7;
    }
    void damagedMidTable()
    {
        QFETCH(QString, file);
        QFETCH(int, pbio);
        setPref(mPrefKeys::pbio, pbio);
        const bool notes = file == QStringLiteral("notes");
        const QString path = notes ? App()->path2Note() : App()->path2Main();
        {
            mDatabase db(path);
            QVERIFY(db.connect() && db.transaction());
            for (int i = 100; i < 1100; ++i) {
                const QString text(200, QChar('a' + i % 26));
                QVERIFY(notes ? db.insert("kvJL", {"id", "desc", "ownr", "main", "hide", "vers"},
                                          {i, text, jfix::kUser, i, 0, "1.2"})
                              : db.insert("main", {"id", "ownr", "desc", "sdat", "hide", "vers"},
                                          {i, jfix::kUser, text, "2024-01-01", 0, "1.2"}));
            }
            QVERIFY(db.commit());
        }
        jfix::addEntry({.id = 1, .desc = QStringLiteral("Flu shot")});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek((f.size() / 4096 / 2) * 4096));
        f.write(QByteArray(16, char(0xA5)));
        f.close();

        QTemporaryDir tmp;
        const QString fresh = tmp.filePath(QStringLiteral("journal.pdf"));
        const QString earlier = tmp.filePath(QStringLiteral("earlier.pdf"));
        QFile e(earlier);
        QVERIFY(e.open(QIODevice::WriteOnly) && e.write("an earlier printout") > 0);
        e.close();
        for (const QString &pdf : {fresh, earlier}) {
            mDialog::resetLog();
            mSystemDialog::queue({true, pdf, {}});
            w->list_main->print();
            QCOMPARE(mDialog::shownLog().size(), 1);
            const QString told = mDialog::shownLog()[0].text;
            QVERIFY2(told.startsWith(QStringLiteral("The %1 file is damaged: ").arg(file)), qPrintable(told));
            QVERIFY2(told.endsWith(QStringLiteral("Nothing was printed.")), qPrintable(told));
        }
        QVERIFY(!QFile::exists(fresh));
        QVERIFY(e.open(QIODevice::ReadOnly));
        QCOMPARE(e.readAll(), QByteArray("an earlier printout"));

        // Drawn on a device: nothing at all.
        dev = std::make_unique<RecordingDevice>(612, 792);
        RecordingDevice::answerWith(dev.get());
        w->list_main->print();
        QVERIFY(dev->drawn.isEmpty());
        QCOMPARE(dev->pages, 1);
    }

    // A file the printout needs that is removed, cut short, replaced by one that is no database or holds a row that
    // damage hides (with the file's time put back or not) while the program runs: nothing is printed (a file
    // already at the chosen path stays as it was), and the person is told once, naming the file and why, with
    // "Nothing was printed."; the data files are as they were and a damaged one is marked. The notes file counts
    // only when the notes are printed ("pnte").
    void fileLostWhileRunning_data()
    {
        pagedamage::lostFileRows(QStringLiteral("printed"), "notes removed, notes not printed");
    }
    void fileLostWhileRunning()
    {
        QFETCH(QString, which);
        QFETCH(QString, how);
        QFETCH(bool, notes);
        QFETCH(QString, told);
        setPref(mPrefKeys::pnte, notes);
        jfix::addEntry({.id = 1, .desc = QStringLiteral("Flu shot"), .sdat = QStringLiteral("2024-03-01")});
        jfix::exec(App()->path2Note(),
                   QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)"),
                   {11, QStringLiteral("Sore arm"), jfix::kUser, 1, 0, QStringLiteral("2024-03-01"),
                    QStringLiteral("1.2")});
        w->list_main->update();
        const QString file = which == QLatin1String("notes") ? App()->path2Note() : App()->path2Main();
        pagedamage::lose(file, which == QLatin1String("notes") ? mSchema::kNote : mSchema::kMain, how);
        QFile data[] = {QFile(App()->path2Main()), QFile(App()->path2Note())};
        QList<QByteArray> before;
        for (QFile &d : data) before << (d.open(QIODevice::ReadOnly) ? d.readAll() : QByteArray()), d.close();

        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("earlier.pdf"));
        QFile e(pdf);
        QVERIFY(e.open(QIODevice::WriteOnly) && e.write("an earlier printout") > 0);
        e.close();
        mDialog::resetLog();
        mSystemDialog::queue({true, pdf, {}});
        w->list_main->print();
        QStringList shown;
        for (const mDialog::Shown &m : mDialog::shownLog()) shown << m.text;
        QVERIFY(e.open(QIODevice::ReadOnly));
        const QByteArray printed = e.readAll();
        e.close();
        if (told.isEmpty()) {
            QVERIFY(shown.isEmpty());
            QVERIFY(printed.startsWith("%PDF"));
            return;
        }
        QCOMPARE(shown, QStringList{told});
        QCOMPARE(printed, QByteArray("an earlier printout"));
        QList<QByteArray> after;
        for (QFile &d : data) after << (d.open(QIODevice::ReadOnly) ? d.readAll() : QByteArray()), d.close();
        QVERIFY(after == before);
        QCOMPARE(mDataFolder::isMarkedDamaged(file), how != QLatin1String("removed"));
        mDataFolder::clearDamaged(file);
    }
};

HALVORN_TEST_MAIN(tst_journalPrint)
#include "tst_journalPrint.moc"
