// The journal, bio-data and category printouts at every print size the
// preferences offer, on pages of several margins in both orientations: nothing
// leaves the printable area, texts keep apart, long values wrap with nothing
// lost, the journal's page count follows the line height, the default size
// prints as it always has, and on A4 paper (PDF read back with pdftotext)
// every date and every word that fits a line is whole and the margins print
// as set.
#include "../journal/JournalFixture.h"
#include "RecordingDevice.h"

#include "details/rbc_listClas.h"
#include "details/wind_clas.h"
#include "print/rbc_prntBiod.h"
#include "print/rbc_prntMain.h"
#include "store/mPrefKeys.h"
#include "store/mSchema.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLocale>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinter>

namespace {
const QString kFont = QStringLiteral("DejaVu Sans");
// The sizes the print size pop-up offers, the default first.
const QList<int> kSizes{11, 9, 10, 12, 14, 16, 18, 20};
// Today's output at 11 points on a letter page with half-inch margins.
const QString kDefaultOutput = QStringLiteral(HALVORN_TEST_DATA "/journal-print-11pt.txt");
// The same for the bio-data printout, then the category printout, with ordinary values.
const QString kBioOutput = QStringLiteral(HALVORN_TEST_DATA "/bio-print-11pt.txt");

class Probe : public rbc_prntMain {
public:
    using rbc_prntMain::marginLeft;
    using rbc_prntMain::marginRight;
    using rbc_prntMain::prntSetup;
};

// The account's names, bio rows and own categories: the values of an ordinary
// account, or long ones (names, a physician, a contact, an e-mail address and
// a phone number wider than a line at large sizes, a category name of one
// long word).
void setBio(bool longValues)
{
    const QString bio = App()->path2Biod();
    for (const QString &t : {mSchema::kGnrl, mSchema::kMedi, mSchema::kRefr})
        jfix::exec(bio, QStringLiteral("delete from ") + t, {});
    const auto text = [&](const char *ordinary, const char *longer) {
        return mDatabase::text(QString::fromUtf8(longValues ? longer : ordinary));
    };
    jfix::exec(App()->path2User(), QStringLiteral("update logn set pnom=?, mnom=?, snom=?, phn=? where id=?"),
               {text("Given", "Maximiliana-Josephine"), text("Middle", "Alexandrina Theodora Wilhelmina"),
                text("Family", "Featherstonehaugh-Montgomery-Smythe"), text("982 114 305", "982 114 305 0042 7781"),
                jfix::kUser});
    jfix::exec(bio, QStringLiteral("insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)"),
               {jfix::kUser, QStringLiteral("1970-03-04"), 1, 2, QStringLiteral("2001-01-01"), mDatabase::text("1.2")});
    jfix::exec(bio,
               QStringLiteral("insert into medi (id,mphy,mnum,mspn,hval,hunt,wval,wunt,thrm,blut,rhes,dadd,vers) "
                              "values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {jfix::kUser,
                text("North Clinic", "Doctor Bartholomew Featherstonehaugh, Riverside Community Health Centre"), 807, 1,
                180, 2, 75.5, 2, 1, 4, 0, QStringLiteral("2001-01-01"), mDatabase::text("1.2")});
    jfix::exec(
        bio, QStringLiteral("insert into refr (id,name,type,phon,mail,adir,adnr,dadd,vers) values (?,?,?,?,?,?,?,?,?)"),
        {jfix::kUser, text("Next Of Kin", "Alexandrina Featherstonehaugh-Montgomery of Riverside"), 1,
         text("555 0100", "+1 (555) 0100 extension 4455, evenings only"),
         text("kin@example.org", "alexandrina.featherstonehaugh-montgomery@riverside-community-health.example.org"), 1,
         0, QStringLiteral("2001-01-01"), mDatabase::text("1.2")});
    jfix::exec(App()->path2Main(), QStringLiteral("delete from clas where id=?"), {990});
    if (longValues)
        jfix::exec(App()->path2Main(), QStringLiteral("insert into clas (id,name,ownr,vers) values (?,?,?,?)"),
                   {990, mDatabase::text("Hypercholesterolaemia-and-cardiovascular-risk-follow-up"), jfix::kUser,
                    QStringLiteral("1.2")});
}

QPageLayout letter(double margin, bool landscape)
{
    return landscape ? pointsPage(792, 612, QMarginsF(margin, margin, margin, margin))
                     : pointsPage(612, 792, QMarginsF(margin, margin, margin, margin));
}

// A journal with long descriptions, long category names, notes of several
// paragraphs, missing and present dates.
void fillJournal()
{
    const QStringList names{QStringLiteral("Physiotherapy and rehabilitation after the knee operation"),
                            QStringLiteral("Allergies"),
                            QStringLiteral("Dental work, crowns and the long root canal treatment")};
    for (int i = 0; i < names.size(); ++i)
        jfix::exec(App()->path2Main(), QStringLiteral("insert into clas (id,name,ownr,vers) values (?,?,?,?)"),
                   {900 + i, names[i], jfix::kUser, QStringLiteral("1.2")});
    const QStringList words =
        QStringLiteral("pain in the left knee after the walk, swelling went down with ice and rest; "
                       "saw the doctor who asked for an x-ray and more tests next week")
            .split(QLatin1Char(' '));
    for (int i = 1; i <= 36; ++i) {
        QStringList d{QStringLiteral("Entry %1").arg(i)};
        for (int w = 0; w < 4 + (i * 7) % 40; ++w) d << words[(i + w) % words.size()];
        if (i % 9 == 0) d << QStringLiteral("physiotherapy");
        jfix::addEntry({.id = i,
                        .desc = d.join(QLatin1Char(' ')),
                        .event = i % 2 == 0,
                        .sdat = i % 11 == 0 ? QString()
                                            : QStringLiteral("2024-%1-%2")
                                                  .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                        .edat = i % 3 == 0 ? QVariant(QStringLiteral("2024-12-31")) : QVariant(),
                        .clas = i % 4 == 0 ? 0 : 899 + i % 4});
        if (i % 5 == 1) {
            const QString note =
                QStringLiteral("Note for entry %1: ").arg(i)
                + QStringList(words.mid(0, 10 + i % 12)).join(QLatin1Char(' '))
                + QStringLiteral("\n\nsecond paragraph with a few more words to wrap over a line or two");
            jfix::exec(App()->path2Note(),
                       QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)"),
                       {100 + i, note, jfix::kUser, i, 0, mDatabase::today(), QStringLiteral("1.2")});
        }
    }
}

// A small journal of another account, for printing to PDF: ordinary texts,
// dates of every kind (a stop date held as 9999-01-01, none at all), category
// names of one word and of many, a note.
struct SmallEntry {
    qint32 id;
    QString desc, sdat, edat;
    qint32 clas;
};
const QList<SmallEntry> kSmall{
    {501, QStringLiteral("Knee pain after the long walk, swelling went down with ice and rest"),
     QStringLiteral("2025-06-14"), QStringLiteral("2025-06-28"), 950},
    {502, QStringLiteral("Flu shot at the clinic"), QStringLiteral("2025-10-03"), QStringLiteral("9999-01-01"), 951},
    {503, QStringLiteral("Checkup"), QString(), QString(), 0},
    {504,
     QStringLiteral("Saw the physiotherapist about a description of the exercises for the knee and the "
                    "shoulder, three times a week for a month"),
     QStringLiteral("2024-11-30"), QStringLiteral("2025-01-02"), 951},
    {505, QStringLiteral("Headache"), QStringLiteral("2023-02-17"), QString(), 950},
};
const QStringList kSmallClas{QStringLiteral("Chronic"),
                             QStringLiteral("Physiotherapy and rehabilitation after the knee operation")};
const QString kSmallNote = QStringLiteral("Arm sore for two days; no fever.");
// A note of many lines across the whole width, of words of every length: its
// lines end at every place near the right margin.
QString longNote()
{
    static const QStringList words = QStringLiteral(
        "walked slowly to the pharmacy for the new prescription and asked about side effects of taking it with "
        "ibuprofen; the pharmacist suggested waiting two hours between doses, drinking plenty of water, avoiding "
        "grapefruit juice, and calling the clinic if dizziness, nausea or a rash appeared within a week")
                                         .split(QLatin1Char(' '));
    QStringList out;
    for (int i = 0; i < 240; ++i) out << words[(i * 7 + i / words.size()) % words.size()];
    return out.join(QLatin1Char(' '));
}

void fillSmallJournal()
{
    for (qsizetype i = 0; i < kSmallClas.size(); ++i)
        jfix::exec(App()->path2Main(), QStringLiteral("insert into clas (id,name,ownr,vers) values (?,?,?,?)"),
                   {950 + int(i), kSmallClas[i], jfix::kOther, QStringLiteral("1.2")});
    for (const SmallEntry &e : kSmall)
        jfix::addEntry({.id = e.id,
                        .owner = jfix::kOther,
                        .desc = e.desc,
                        .sdat = e.sdat,
                        .edat = e.edat.isEmpty() ? QVariant() : QVariant(e.edat),
                        .clas = e.clas});
    jfix::exec(App()->path2Note(),
               QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)"),
               {800, kSmallNote, jfix::kOther, 502, 0, mDatabase::today(), QStringLiteral("1.2")});
    jfix::exec(App()->path2Note(),
               QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)"),
               {801, longNote(), jfix::kOther, 504, 0, mDatabase::today(), QStringLiteral("1.2")});
}

// The categories window's printout on the page layout; answer() answers its
// print dialog.
void printCategoryList(const QPageLayout &layout, const std::function<void()> &answer)
{
    wind_clas w;
    w.show();
    mSystemDialog::Answer a;
    a.accepted = true;
    a.layout = layout;
    mSystemDialog::queue(a);
    w.list_category->setPrinter();
    answer();
    w.list_category->print();
    w.close();
}

// A word of a PDF as pdftotext reads it: its page (from 0), box and text.
struct PdfWord {
    int page;
    QRectF box;
    QString text;
};

// The words of a PDF file; with pages, each page's size in points too.
QList<PdfWord> pdfWords(const QString &pdf, QList<QSizeF> *pages = nullptr)
{
    QList<PdfWord> out;
    QProcess pt;
    pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!pt.waitForFinished(20000)) return out;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">(.*)</word>"));
    static const QRegularExpression pageSize(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    int page = -1;
    for (const QString &line : QString::fromUtf8(pt.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("<page "))) {
            ++page;
            const QRegularExpressionMatch size = pageSize.match(line);
            if (pages) *pages << QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
        }
        const QRegularExpressionMatch m = word.match(line);
        if (!m.hasMatch()) continue;
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        out << PdfWord{page, QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0),
                       m.captured(5)};
    }
    return out;
}

QPageLayout a4(double margin, bool landscape)
{
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

// One line per drawn thing: texts with page and baseline, rectangles with page and box.
QStringList outputLines(const RecordingDevice &dev)
{
    QStringList out;
    for (const Drawn &d : dev.drawn) {
        if (d.kind == Drawn::Text)
            out << QStringLiteral("T %1 %2 %3 %4").arg(d.page).arg(d.at.x()).arg(d.at.y()).arg(d.text);
        else
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(d.kind == Drawn::Fill ? QStringLiteral("F") : QStringLiteral("O"))
                       .arg(d.page)
                       .arg(d.rect.x())
                       .arg(d.rect.y())
                       .arg(d.rect.width())
                       .arg(d.rect.height());
    }
    return out;
}

// Compares lines with a captured output (HALVORN_CAPTURE=1 rewrites it).
void compareCaptured(const QString &file, const QStringList &now)
{
    if (qEnvironmentVariableIsSet("HALVORN_CAPTURE")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write((now.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        QSKIP("captured");
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList was = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < qMax(now.size(), was.size()); ++i) QCOMPARE(now.value(i), was.value(i));
}

// Every text of a printout without its blanks, in drawing order: what wrapping
// must keep whole.
QString withoutBlanks(const QStringList &texts)
{
    QString all = texts.join(QString());
    all.remove(QLatin1Char(' '));
    return all;
}

// A drawn text's box: its advance from the baseline start, ascent to descent.
QRectF boxOf(const Drawn &d, QPaintDevice *dev)
{
    const QFontMetricsF fm(d.font(), dev);
    return QRectF(d.at.x(), d.at.y() - fm.ascent(), fm.horizontalAdvance(d.text), fm.ascent() + fm.descent());
}
} // namespace

class tst_printSizes : public QObject {
    Q_OBJECT

    std::unique_ptr<Probe> p;
    std::unique_ptr<RecordingDevice> dev;
    std::unique_ptr<RecordingDevice> bioDev, clasDev;

    // The bio-data printout (all sections) and the categories window's printout
    // at the size on the page, each on its own device.
    void printBioAndCategories(int size, const QPageLayout &layout)
    {
        App()->prefs()->setValue(mPrefKeys::psiz, size);
        {
            rbc_prntBiod bio;
            applyPageSetup(bio, layout);
            rbc_prntCore::setSeam([&](QPrinter &setup) -> rbc_prntCore::Target * {
                bioDev = std::make_unique<RecordingDevice>(setup);
                return bioDev.get();
            });
            QVERIFY(bio.open(nullptr));
            bio.printBiod(7, jfix::kUser);
            bio.close();
        }
        clasDev.reset();
        printCategoryList(layout, [&] {
            rbc_prntCore::setSeam([&](QPrinter &setup) -> rbc_prntCore::Target * {
                clasDev = std::make_unique<RecordingDevice>(setup);
                return clasDev.get();
            });
        });
        QVERIFY(clasDev);
    }

    void print(int size, const QPageLayout &layout)
    {
        App()->prefs()->setValue(mPrefKeys::psiz, size);
        applyPageSetup(*p, layout);
        dev = std::make_unique<RecordingDevice>(*p->prntSetup());
        RecordingDevice::answerWith(dev.get());
        QVERIFY(p->open(nullptr));
        mDatabase db(App()->path2Main());
        p->setFilter({}, {});
        p->printMain(&db, jfix::kUser);
        p->close();
    }

    // The journal list's print (the bio page, then the small journal) and the
    // categories window's print into PDF files, on the page setup's layout
    // and, when dialog is valid, on the page the print dialog chose; read
    // back with pdftotext: the paper printed on, every date and every word
    // that fits a line whole, nothing shortened, each page's texts from the
    // left and top margins and within the others.
    void printedOnPaper(int size, const QPageLayout &setup, const QPageLayout &dialog)
    {
        static bool filled = false;
        if (!filled) {
            fillSmallJournal();
            filled = true;
        }
        setBio(false);
        App()->prefs()->setValue(mPrefKeys::psiz, size);
        const QPageLayout page = dialog.isValid() ? dialog : setup;
        QTemporaryDir tmp;
        const QString journal = tmp.filePath(QStringLiteral("journal.pdf"));
        const QString categories = tmp.filePath(QStringLiteral("categories.pdf"));
        const auto printDialog = [&](const QString &file) {
            mSystemDialog::Answer a;
            a.accepted = true;
            a.path = file;
            a.layout = dialog;
            mSystemDialog::queue(a);
        };
        rbc_prntCore::setSeam({});
        {
            // The journal list's print: the bio page, then the journal.
            Probe printer;
            applyPageSetup(printer, setup);
            printDialog(journal);
            QVERIFY(printer.open(nullptr));
            printer.printBiod(7, jfix::kUser);
            printer.nextPage();
            mDatabase db(App()->path2Main());
            printer.setFilter({}, {});
            printer.printMain(&db, jfix::kOther);
            printer.close();
            // What the next page setup starts from.
            const QPageLayout kept = printer.prntSetup()->pageLayout();
            QVERIFY(kept.pageSize().isEquivalentTo(page.pageSize()));
            QCOMPARE(kept.orientation(), page.orientation());
            QCOMPARE(kept.margins(QPageLayout::Point), page.margins(QPageLayout::Point));
        }
        printCategoryList(setup, [&] { printDialog(categories); });

        QList<QSizeF> sheets;
        const QList<PdfWord> words = pdfWords(journal, &sheets);
        const QSizeF paper = page.fullRectPoints().size();
        QVERIFY(!sheets.isEmpty());
        for (const QSizeF &sheet : std::as_const(sheets))
            QVERIFY2(qAbs(sheet.width() - paper.width()) < 1 && qAbs(sheet.height() - paper.height()) < 1,
                     qPrintable(QStringLiteral("a page of %1x%2").arg(sheet.width()).arg(sheet.height())));
        QStringList tokens;
        for (const PdfWord &w : words) tokens << w.text;
        QVERIFY2(tokens.contains(QStringLiteral("LOG")), qPrintable(tokens.join(QLatin1Char(' '))));
        // The titles too: a title wider than its line wraps at its blanks.
        QStringList dates, whole{kSmallNote.split(QLatin1Char(' ')) + longNote().split(QLatin1Char(' '))};
        whole << QStringLiteral("USER") << QStringLiteral("HEALTH") << QStringLiteral("LOG")
              << QStringLiteral("PATIENT") << QStringLiteral("BIO") << QStringLiteral("DATA");
        for (const SmallEntry &e : kSmall) {
            dates << (e.sdat.isEmpty() ? rbc_prntMain::kNone : e.sdat) << (e.edat.isEmpty() ? rbc_prntMain::kNone : e.edat);
            whole << e.desc.split(QLatin1Char(' '));
        }
        for (const QString &c : kSmallClas) whole << c.split(QLatin1Char(' '));
        for (const QString &d : std::as_const(dates))
            QVERIFY2(tokens.count(d) >= dates.count(d),
                     qPrintable(QStringLiteral("%1 not whole in: %2").arg(d, tokens.join(QLatin1Char(' ')))));
        for (const QString &w : std::as_const(whole))
            QVERIFY2(tokens.contains(w), qPrintable(QStringLiteral("\"%1\" split in: %2").arg(w, tokens.join(QLatin1Char(' ')))));
        for (const QString &t : std::as_const(tokens)) QVERIFY2(!t.contains(QChar(0x2026)), qPrintable(t));

        // The margins as set: each page's leftmost text at the left margin, its
        // topmost at the top one (a header row's cells, whose labels stand
        // three pen heights above the cells' bottom), nothing past the others.
        RecordingDevice metricsDev(100, 100);
        const QFontMetricsF fm(QFont(kFont, size), &metricsDev);
        const int th = int(std::ceil(fm.ascent()) + std::ceil(fm.descent()));
        const QMarginsF margin = page.margins(QPageLayout::Point);
        const QStringList labels = rbc_prntMain::kHeader.split(QLatin1Char('%')).join(' ').split(' ');
        const auto marginsHeld = [&](const QString &file, const QList<PdfWord> &all) {
            int pages = 0;
            for (const PdfWord &w : all) pages = qMax(pages, w.page + 1);
            QVERIFY(pages > 0);
            for (int page = 0; page < pages; ++page) {
                double left = 1e9, right = -1e9, bottom = -1e9;
                const PdfWord *top = nullptr;
                for (const PdfWord &w : all) {
                    if (w.page != page) continue;
                    left = qMin(left, w.box.left());
                    right = qMax(right, w.box.right());
                    bottom = qMax(bottom, w.box.bottom());
                    if (!top || w.box.top() < top->box.top()) top = &w;
                }
                QVERIFY(top);
                // pdftotext's box starts the font's ascent above the baseline.
                const double topEdge =
                    labels.contains(top->text) ? top->box.top() + fm.ascent() - (th + 3) : top->box.top();
                const QString where = QStringLiteral("%1 page %2: ").arg(file).arg(page + 1);
                // A page of a note's later lines alone begins at their indent.
                QVERIFY2(qAbs(left - margin.left()) <= 1 || (page > 0 && left > margin.left()),
                         qPrintable(where + QStringLiteral("left edge %1").arg(left)));
                QVERIFY2(qAbs(topEdge - margin.top()) <= 1,
                         qPrintable(where + QStringLiteral("top edge %1 (\"%2\")").arg(topEdge).arg(top->text)));
                // No word reaches past the right margin (pdftotext's widths
                // are the font's, in thousandths of its size).
                QVERIFY2(right <= paper.width() - margin.right() + 0.05,
                         qPrintable(where + QStringLiteral("right %1 past %2").arg(right).arg(paper.width() - margin.right())));
                QVERIFY2(bottom <= paper.height() - margin.bottom() + 1,
                         qPrintable(where + QStringLiteral("bottom %1").arg(bottom)));
            }
        };
        marginsHeld(QStringLiteral("journal"), words);
        sheets.clear();
        const QList<PdfWord> clasWords = pdfWords(categories, &sheets);
        QVERIFY(!sheets.isEmpty());
        QVERIFY(qAbs(sheets.first().width() - paper.width()) < 1 && qAbs(sheets.first().height() - paper.height()) < 1);
        QStringList clasTokens;
        for (const PdfWord &w : clasWords) clasTokens << w.text;
        QVERIFY(clasTokens.contains(QStringLiteral("Patient:")));
        for (const QString &w : {QStringLiteral("CUSTOM"), QStringLiteral("HEALTH"), QStringLiteral("CATEGORIES")})
            QVERIFY2(clasTokens.contains(w),
                     qPrintable(QStringLiteral("\"%1\" split in: %2").arg(w, clasTokens.join(QLatin1Char(' ')))));
        for (const QString &t : std::as_const(clasTokens)) QVERIFY2(!t.contains(QChar(0x2026)), qPrintable(t));
        marginsHeld(QStringLiteral("categories"), clasWords);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(jfix::start());
        App()->prefs()->setValue(mPrefKeys::pfnt, kFont);
        App()->prefs()->setValue(mPrefKeys::pprv, true);
        App()->prefs()->setValue(mPrefKeys::pnte, true);
        App()->prefs()->setValue(mPrefKeys::pbio, 0);
        fillJournal();
        p = std::make_unique<Probe>();
    }
    void cleanupTestCase()
    {
        p.reset();
        rbc_prntCore::setSeam({});
        jfix::end();
    }

    // At the default size the printouts are drawn as they always were.
    void defaultSizeUnchanged()
    {
        print(11, letter(36, false));
        const QStringList now = outputLines(*dev);
        compareCaptured(kDefaultOutput, now);
        QCOMPARE(dev->pages, now.last().section(QLatin1Char(' '), 1, 1).toInt() + 1);
    }
    void defaultSizeUnchangedBio()
    {
        setBio(false);
        printBioAndCategories(11, letter(36, false));
        QStringList now = outputLines(*bioDev);
        now << QStringLiteral("pages %1").arg(bioDev->pages);
        now << outputLines(*clasDev);
        now << QStringLiteral("pages %1").arg(clasDev->pages);
        // The birth date's long form follows the system's locale.
        now.replaceInStrings(QLocale::system().toString(QDate(1970, 3, 4), QLocale::LongFormat),
                             QStringLiteral("<date>"));
        compareCaptured(kBioOutput, now);
    }

    void sizesAndPages_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("margin");
        QTest::addColumn<bool>("landscape");
        for (const bool landscape : {false, true})
            for (const int margin : {0, 36, 72})
                for (const int size : kSizes)
                    QTest::addRow("%s, margins %d, %d pt", landscape ? "landscape" : "portrait", margin, size)
                        << size << margin << landscape;
    }
    void sizesAndPages()
    {
        QFETCH(int, size);
        QFETCH(int, margin);
        QFETCH(bool, landscape);
        print(size, letter(margin, landscape));
        const QRectF area(0, 0, dev->width(), dev->height());
        const int left = p->marginLeft(), right = p->marginRight();

        QHash<QPair<int, double>, QList<QRectF>> rows; // texts by page and baseline
        for (const Drawn &d : dev->texts()) {
            const QRectF box = boxOf(d, dev.get());
            QVERIFY2(box.left() >= 0 && box.top() >= 0 && box.bottom() <= area.height()
                         && box.right() < area.width() + 1,
                     qPrintable(QStringLiteral("\"%1\" at %2,%3 (%4 wide) leaves the page %5x%6")
                                    .arg(d.text)
                                    .arg(d.at.x())
                                    .arg(d.at.y())
                                    .arg(box.width())
                                    .arg(area.width())
                                    .arg(area.height())));
            // Widths are whole units: a text may end within a unit past its limit.
            QVERIFY2(box.left() >= left && box.right() < right + 1,
                     qPrintable(QStringLiteral("\"%1\" outside the margins").arg(d.text)));
            rows[{d.page, d.at.y()}] << box;
        }
        // The cells of a row, header labels included, keep apart.
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            QList<QRectF> &boxes = it.value();
            std::sort(boxes.begin(), boxes.end(), [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
            for (qsizetype i = 1; i < boxes.size(); ++i)
                QVERIFY2(
                    boxes[i - 1].right() < boxes[i].left() + 1,
                    qPrintable(QStringLiteral("overlap on page %1 at y %2").arg(it.key().first).arg(it.key().second)));
        }
        // Header labels stay inside their cells; the description keeps half the width.
        const QStringList labels = rbc_prntMain::kHeader.split(QLatin1Char('%'));
        QList<QRectF> cells;
        for (const Drawn &d : dev->drawn)
            if (d.kind == Drawn::Fill && d.page == 0) cells << d.rect;
        QCOMPARE(cells.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QList<Drawn> texts = dev->texts(0);
            const auto label = std::find_if(texts.cbegin(), texts.cend(), [&](const Drawn &d) {
                return d.at.y() > cells[i].top() && d.at.y() <= cells[i].bottom() && d.at.x() >= cells[i].left()
                       && d.at.x() < cells[i].right();
            });
            QVERIFY(label != texts.cend());
            QVERIFY(labels[i].startsWith(label->text.chopped(label->text.endsWith(QChar(0x2026)) ? 1 : 0)));
            const QRectF box = boxOf(*label, dev.get());
            QVERIFY(box.left() >= cells[i].left() && box.right() < cells[i].right() + 1);
        }
        if (p->stackedRows()) {
            // Stacked: the text's band across the whole width below the others.
            QCOMPARE(int(cells[0].width()), right - left);
            QVERIFY(cells[0].top() > cells[1].top());
            QVERIFY(int(cells[1].width() + cells[2].width() + cells[3].width()) <= right - left);
        } else {
            QCOMPARE(int(cells[0].width() + cells[1].width() + cells[2].width() + cells[3].width()), right - left);
        }

        // Above the default size the description keeps the characters per line
        // it has at the default size, up to half the width, unless the
        // category column needs the room (never below thirty average
        // characters). The page count then grows no faster than the line
        // height, corrected by the fewer characters per line where the text
        // holds fewer, by the room a page leaves below its header row, and by
        // the line a stacked row adds.
        static QHash<QPair<int, bool>, QList<double>> at11; // pages, line step, description width, room
        QFontMetricsF fm(QFont(kFont, size), dev.get());
        const double step = std::ceil(fm.ascent()) + 2, desc = cells[0].width();
        QVERIFY(dev->pages > 1);
        double room = area.height();
        for (const Drawn &d : dev->drawn)
            if (d.kind == Drawn::Fill && d.page == 1) room = area.height() - d.rect.bottom();
        if (size == 11) at11.insert({margin, landscape}, {double(dev->pages), step, desc, room});
        const QList<double> base = at11.value({margin, landscape});
        QCOMPARE(base.size(), 4);
        if (size > 11) {
            const double kept = base[2] * size / 11;
            const double readable = 30 * fm.averageCharWidth();
            QVERIFY2(desc >= qMin(qMin(kept, double((right - left) / 2)), readable) - 1,
                     qPrintable(QStringLiteral("description %1 wide of %2").arg(desc).arg(right - left)));
            const double growth =
                step / base[1] * qMax(1.0, kept / desc) * base[3] / room * (p->stackedRows() ? 2 : 1);
            QVERIFY2(
                dev->pages <= base[0] * growth * 1.1 + 1,
                qPrintable(QStringLiteral("%1 pages at %2 pt, %3 at 11 pt").arg(dev->pages).arg(size).arg(base[0])));
        } else {
            QVERIFY(dev->pages <= base[0]);
        }
    }

    // The bio-data and category printouts with long values: every text inside
    // the printable area, every line but the title within the margins (the
    // title is centred on the page), no two texts overlap, and the wrapped
    // lines hold every character of the values, in order.
    void bioAndCategories_data() { sizesAndPages_data(); }
    void bioAndCategories()
    {
        QFETCH(int, size);
        QFETCH(int, margin);
        QFETCH(bool, landscape);
        setBio(true);
        // On a page wide enough for every line, the texts as they are.
        printBioAndCategories(size, pointsPage(4000, 4000, QMarginsF(36, 36, 36, 36)));
        QCOMPARE(bioDev->pages, 1);
        const QString bioWhole = withoutBlanks(bioDev->textStrings());
        const QString clasWhole = withoutBlanks(clasDev->textStrings());
        QVERIFY(bioWhole.contains(QStringLiteral("E-mail:alexandrina.featherstonehaugh-montgomery@riverside")));
        QVERIFY(clasWhole.contains(QStringLiteral("Hypercholesterolaemia-and-cardiovascular-risk-follow-up")));

        const QPageLayout layout = letter(margin, landscape);
        printBioAndCategories(size, layout);
        Probe margins;
        applyPageSetup(margins, layout);
        const int left = margins.marginLeft(), right = margins.marginRight();
        for (RecordingDevice *d : {bioDev.get(), clasDev.get()}) {
            const QRectF area(0, 0, d->width(), d->height());
            const QList<Drawn> texts = d->texts();
            QList<QPair<int, QRectF>> boxes;
            for (const Drawn &t : texts) {
                const QRectF box = boxOf(t, d);
                QVERIFY2(box.left() >= 0 && box.top() >= 0 && box.bottom() <= area.height()
                             && box.right() < area.width() + 1,
                         qPrintable(QStringLiteral("\"%1\" at %2,%3 (%4 wide) leaves the page %5x%6")
                                        .arg(t.text)
                                        .arg(t.at.x())
                                        .arg(t.at.y())
                                        .arg(box.width())
                                        .arg(area.width())
                                        .arg(area.height())));
                if (!t.bold)
                    QVERIFY2(box.left() >= left && box.right() < right + 1,
                             qPrintable(
                                 QStringLiteral("\"%1\" outside the margins %2-%3").arg(t.text).arg(left).arg(right)));
                for (const auto &[page, other] : std::as_const(boxes))
                    QVERIFY2(
                        page != t.page || !box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(other),
                        qPrintable(QStringLiteral("\"%1\" overlaps another text on page %2").arg(t.text).arg(page)));
                boxes << qMakePair(t.page, box);
            }
        }
        QCOMPARE(withoutBlanks(bioDev->textStrings()), bioWhole);
        QCOMPARE(withoutBlanks(clasDev->textStrings()), clasWhole);
    }
    // Printed into PDF files on A4 and read back with pdftotext, at every size,
    // margin and orientation: every date of every entry comes out whole, and
    // so does every word that fits a line (descriptions, category names, the
    // note); nothing is shortened; the journal's, the bio data's and the
    // categories' texts start at the margins set (a page that opens with the
    // header row has its cells' tops there) and stay within them.
    void wholeOnPaper_data() { sizesAndPages_data(); }
    void wholeOnPaper()
    {
        QFETCH(int, size);
        QFETCH(int, margin);
        QFETCH(bool, landscape);
        printedOnPaper(size, a4(margin, landscape), {});
    }

    // The page chosen in the print dialog's properties is the page printed on,
    // whatever the page setup held: the PDF has the dialog's paper, and every
    // word of every entry, of the bio data and of the categories is on it
    // within the dialog's margins. The next page setup starts from it.
    void dialogPageWins_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QPageLayout>("setup");
        QTest::addColumn<QPageLayout>("dialog");
        const QPageLayout a5(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                             QPageLayout::Point);
        // Left 60 mm, right 10 mm.
        const QPageLayout sideMargins(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(170, 36, 28, 36),
                                      QPageLayout::Point);
        QTest::newRow("A4 set up, A5 printed") << 11 << a4(36, false) << a5;
        QTest::newRow("A4 set up, A5 printed, 20 pt") << 20 << a4(36, false) << a5;
        QTest::newRow("landscape set up, portrait printed") << 11 << a4(36, true) << a4(36, false);
        QTest::newRow("margins changed in the dialog only") << 11 << a4(36, false) << sideMargins;
        // A title wider than a small page wraps at its blanks: every word whole.
        const QPageLayout a6(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                             QPageLayout::Point);
        for (const int size : {14, 20}) QTest::addRow("A6, %d pt", size) << size << a4(36, false) << a6;
        // Every line's ink within the right margin, on A4, A5 and Letter Extra
        // (left 60 mm, right 10 mm).
        const QPageLayout letterExtra(QPageSize(QPageSize::LetterExtra), QPageLayout::Portrait,
                                      QMarginsF(170.08, 36, 28.35, 36), QPageLayout::Point);
        for (const int size : {11, 12, 14, 16, 18, 20}) {
            QTest::addRow("A4, %d pt", size) << size << a4(36, false) << a4(36, false);
            QTest::addRow("A5, %d pt", size) << size << a4(36, false) << a5;
            QTest::addRow("Letter Extra, margins 60 and 10 mm, %d pt", size) << size << a4(36, false) << letterExtra;
        }
    }
    void dialogPageWins()
    {
        QFETCH(int, size);
        QFETCH(QPageLayout, setup);
        QFETCH(QPageLayout, dialog);
        printedOnPaper(size, setup, dialog);
    }

    // A word that fits its column or line prints whole: a category name of
    // one long word takes its column's room when the row has it (the rows
    // side by side while the text keeps a readable width, else stacked), and
    // a bio value too wide to stand beside its label takes a line of its own
    // before it is broken.
    void wordsThatFitStayWhole_data()
    {
        QTest::addColumn<QString>("table"); // "clas": the category of an entry
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("margin");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("stacked");
        const QString category = QStringLiteral("Gastroenterologicalendoscopicsurveillancecheckups");
        for (const int margin : {0, 36, 72})
            QTest::addRow("category, landscape, margins %d", margin)
                << "clas" << "name" << category << 11 << margin << true << false;
        QTest::newRow("category, portrait, margins 0") << "clas" << "name" << category << 11 << 0 << false << true;
        QTest::newRow("e-mail address") << "refr" << "mail" << "sebastian.oestergaardvilla@example.org" << 20 << 72
                                        << false << false;
        QTest::newRow("hyphenated contact") << "refr" << "name" << "Oosterhuizen-Achterberg-Ramaswamy" << 20 << 72
                                            << false << false;
        QTest::newRow("hyphenated family name")
            << "logn" << "snom" << "Achterberg-Ramaswamy-Oosterhuizen" << 20 << 72 << false << false;
    }
    void wordsThatFitStayWhole()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, word);
        QFETCH(int, size);
        QFETCH(int, margin);
        QFETCH(bool, landscape);
        QFETCH(bool, stacked);
        App()->prefs()->setValue(mPrefKeys::psiz, size);
        setBio(false);
        std::unique_ptr<RecordingDevice> device; // outlives the printer's job
        Probe printer;
        applyPageSetup(printer, a4(margin, landscape));
        device = std::make_unique<RecordingDevice>(*printer.prntSetup());
        RecordingDevice::answerWith(device.get());
        QVERIFY(printer.open(nullptr));
        if (table == QStringLiteral("clas")) {
            // An account of its own: one entry in the category.
            constexpr qint32 owner = 31, key = 960;
            jfix::exec(App()->path2Main(), QStringLiteral("delete from clas where id=?"), {key});
            jfix::exec(App()->path2Main(), QStringLiteral("insert into clas (id,name,ownr,vers) values (?,?,?,?)"),
                       {key, word, owner, QStringLiteral("1.2")});
            jfix::exec(App()->path2Main(), QStringLiteral("delete from main where ownr=?"), {owner});
            jfix::addEntry({.id = 970, .owner = owner, .desc = QStringLiteral("Checkup at the clinic"),
                            .sdat = QStringLiteral("2025-05-20"), .clas = key});
            mDatabase db(App()->path2Main());
            printer.setFilter({}, {});
            printer.printMain(&db, owner);
            QCOMPARE(printer.stackedRows(), stacked);
        } else {
            const QString file = table == QStringLiteral("logn") ? App()->path2User() : App()->path2Biod();
            jfix::exec(file, QStringLiteral("update %1 set %2=? where id=?").arg(table, column),
                       {mDatabase::text(word), jfix::kUser});
            printer.printBiod(7, jfix::kUser);
        }
        printer.close();
        const QStringList texts = device->textStrings();
        QVERIFY2(std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.contains(word); }),
                 qPrintable(texts.join(QStringLiteral(" | "))));
        // Within the margins.
        for (const Drawn &d : device->texts())
            if (!d.bold)
                QVERIFY2(boxOf(d, device.get()).right() < printer.marginRight() + 1, qPrintable(d.text));
    }
};

HALVORN_TEST_MAIN(tst_printSizes)
#include "tst_printSizes.moc"
