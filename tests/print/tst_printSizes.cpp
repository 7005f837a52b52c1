// The journal printout at every print size the preferences offer, on pages of
// several margins in both orientations: nothing leaves the printable area, the
// cells of a row keep apart, the page count follows the line height, and the
// default size prints as it always has.
#include "../journal/JournalFixture.h"
#include "RecordingDevice.h"

#include "print/rbc_prntMain.h"
#include "store/mPrefKeys.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinter>

namespace {
const QString kFont = QStringLiteral("DejaVu Sans");
// The sizes the print size pop-up offers, the default first.
const QList<int> kSizes{11, 9, 10, 12, 14, 16, 18, 20};
// Today's output at 11 points on a letter page with half-inch margins.
const QString kDefaultOutput = QStringLiteral(HALVORN_TEST_DATA "/journal-print-11pt.txt");

class Probe : public rbc_prntMain {
public:
    using rbc_prntMain::marginLeft;
    using rbc_prntMain::marginRight;
    using rbc_prntMain::prntSetup;
};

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
    const QStringList words = QStringLiteral("pain in the left knee after the walk, swelling went down with ice and rest; "
                                             "saw the doctor who asked for an x-ray and more tests next week")
                                  .split(QLatin1Char(' '));
    for (int i = 1; i <= 36; ++i) {
        QStringList d{QStringLiteral("Entry %1").arg(i)};
        for (int w = 0; w < 4 + (i * 7) % 40; ++w) d << words[(i + w) % words.size()];
        if (i % 9 == 0) d << QStringLiteral("physiotherapy");
        jfix::addEntry({.id = i, .desc = d.join(QLatin1Char(' ')), .event = i % 2 == 0,
                        .sdat = i % 11 == 0 ? QString() : QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                        .edat = i % 3 == 0 ? QVariant(QStringLiteral("2024-12-31")) : QVariant(),
                        .clas = i % 4 == 0 ? 0 : 899 + i % 4});
        if (i % 5 == 1) {
            const QString note = QStringLiteral("Note for entry %1: ").arg(i) +
                                 QStringList(words.mid(0, 10 + i % 12)).join(QLatin1Char(' ')) +
                                 QStringLiteral("\n\nsecond paragraph with a few more words to wrap over a line or two");
            jfix::exec(App()->path2Note(),
                       QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)"),
                       {100 + i, note, jfix::kUser, i, 0, mDatabase::today(), QStringLiteral("1.2")});
        }
    }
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

QFont fontOf(const Drawn &d)
{
    QFont f(d.family);
    f.setPointSizeF(d.pointSize);
    f.setBold(d.bold);
    f.setUnderline(d.underline);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// A drawn text's box: its advance from the baseline start, ascent to descent.
QRectF boxOf(const Drawn &d, QPaintDevice *dev)
{
    const QFontMetricsF fm(fontOf(d), dev);
    return QRectF(d.at.x(), d.at.y() - fm.ascent(), fm.horizontalAdvance(d.text), fm.ascent() + fm.descent());
}
} // namespace

class tst_printSizes : public QObject {
    Q_OBJECT

    std::unique_ptr<Probe> p;
    std::unique_ptr<RecordingDevice> dev;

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

    // At the default size the printout is drawn as it always was.
    void defaultSizeUnchanged()
    {
        print(11, letter(36, false));
        const QStringList now = outputLines(*dev);
        if (qEnvironmentVariableIsSet("HALVORN_CAPTURE")) {
            QFile f(kDefaultOutput);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
            f.write((now.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            QSKIP("captured");
        }
        QFile f(kDefaultOutput);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList was = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(dev->pages, was.last().section(QLatin1Char(' '), 1, 1).toInt() + 1);
        for (qsizetype i = 0; i < qMax(now.size(), was.size()); ++i)
            QCOMPARE(now.value(i), was.value(i));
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
            QVERIFY2(box.left() >= 0 && box.top() >= 0 && box.bottom() <= area.height() && box.right() < area.width() + 1,
                     qPrintable(QStringLiteral("\"%1\" at %2,%3 (%4 wide) leaves the page %5x%6")
                                                        .arg(d.text).arg(d.at.x()).arg(d.at.y()).arg(box.width())
                                                        .arg(area.width()).arg(area.height())));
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
                QVERIFY2(boxes[i - 1].right() < boxes[i].left() + 1,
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
                return d.at.y() > cells[i].top() && d.at.y() <= cells[i].bottom() && d.at.x() >= cells[i].left() &&
                       d.at.x() < cells[i].right();
            });
            QVERIFY(label != texts.cend());
            QVERIFY(labels[i].startsWith(label->text.chopped(label->text.endsWith(QChar(0x2026)) ? 1 : 0)));
            const QRectF box = boxOf(*label, dev.get());
            QVERIFY(box.left() >= cells[i].left() && box.right() < cells[i].right() + 1);
        }
        QCOMPARE(int(cells[0].width() + cells[1].width() + cells[2].width() + cells[3].width()), right - left);

        // Above the default size the description keeps the characters per line
        // it has at the default size, up to half the width. The page count then
        // grows no faster than the line height, corrected by the fewer
        // characters per line where half the width holds fewer, and by the
        // room a page leaves below its header row.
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
            QVERIFY2(desc >= qMin(kept, double((right - left) / 2)) - 1,
                     qPrintable(QStringLiteral("description %1 wide of %2").arg(desc).arg(right - left)));
            const double growth = step / base[1] * qMax(1.0, kept / desc) * base[3] / room;
            QVERIFY2(dev->pages <= base[0] * growth * 1.1 + 1,
                     qPrintable(QStringLiteral("%1 pages at %2 pt, %3 at 11 pt").arg(dev->pages).arg(size).arg(base[0])));
        } else {
            QVERIFY(dev->pages <= base[0]);
        }
    }
};

HALVORN_TEST_MAIN(tst_printSizes)
#include "tst_printSizes.moc"
