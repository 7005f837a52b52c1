// The page printer: margins from the page setup (the person's own, printed as
// set), the line position, the four kinds of line, pages, and the print
// dialog's answers.
#include "RecordingDevice.h"
#include "SessionFixture.h"

#include "print/rbc_prntPage.h"
#include "store/mPrefKeys.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace {
// The page printer with its protected operations in reach.
class Probe : public rbc_prntCore {
public:
    using rbc_prntCore::marginBottom;
    using rbc_prntCore::marginLeft;
    using rbc_prntCore::marginRight;
    using rbc_prntCore::marginTop;
    using rbc_prntCore::nextLine;
    using rbc_prntCore::prntFontSize;
    using rbc_prntCore::prntFontType;
    using rbc_prntCore::prntLinePos;
    using rbc_prntCore::prntOutput;
    using rbc_prntCore::prntSetup;
};

// Arguments run left, top, right, bottom, as QMarginsF takes them, while the expected lists in the
// tests run left, right, top, bottom.
QPageLayout layout(double w, double h, double l, double t, double r, double b)
{
    return pointsPage(w, h, QMarginsF(l, t, r, b));
}

void setUp(rbc_prntCore &p, const QPageLayout &l) { applyPageSetup(p, l); }

// Set as the font preference and also used to build the fonts measured in lines(), so the expected
// widths match what the page draws.
const QString kFont = QStringLiteral("DejaVu Sans");
} // namespace

// The tests share one session whose font and size preferences are set once in initTestCase(). A
// test that changes them has to put them back, because lines() measures with that font at 12
// points.
class tst_pagePrinter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        sessionfix::openFresh();
        App()->prefs()->setValue(mPrefKeys::pfnt, kFont);
        App()->prefs()->setValue(mPrefKeys::psiz, 12);
    }
    void cleanup()
    {
        // The seam and the dialog state are set through static calls and so outlast a test. A seam
        // left behind could hand a later test a device that was local to lines(), and
        // cancelledPrintDialog() counts the log from zero.
        rbc_prntCore::setSeam({});
        mSystemDialog::reset();
        mSystemDialog::setAnswerer([](const mSystemDialog::Request &) { return mSystemDialog::Answer{}; });
    }

    void margins_data()
    {
        QTest::addColumn<QPageLayout>("page");
        QTest::addColumn<QList<int>>("expected"); // mlft, mrgt, mtop, mbtm
        // The limits are the printable area's edges: the setup's margins lie
        // outside it already.
        QTest::newRow("printable area is the paper") << layout(612, 792, 0, 0, 0, 0) << QList<int>{0, 612, 0, 792};
        // Positions count from the printable area's corner, so left and top are 0. The right limit
        // is 612 - 10 - 27 = 575 and the bottom one 792 - 30 - 40 = 722.
        QTest::newRow("612 wide, 575 printable") << layout(612, 792, 10, 30, 27, 40) << QList<int>{0, 575, 0, 722};
        QTest::newRow("right and bottom margins only") << layout(600, 800, 0, 0, 9, 7) << QList<int>{0, 591, 0, 793};
        QTest::newRow("A4 with 36 all round") << layout(595, 842, 36, 36, 36, 36) << QList<int>{0, 523, 0, 770};
    }
    void margins()
    {
        QFETCH(QPageLayout, page);
        QFETCH(QList<int>, expected);
        Probe p;
        setUp(p, page);
        // The outer parentheses keep the preprocessor from taking the commas inside the braces as
        // separate macro arguments.
        QCOMPARE((QList<int>{p.marginLeft(), p.marginRight(), p.marginTop(), p.marginBottom()}), expected);
    }

    void cancelledPageSetupKeepsTheSetup()
    {
        Probe p;
        setUp(p, layout(612, 792, 10, 30, 27, 40));
        // Refuses the page setup dialog that setPrinter() opens; the limits from the earlier setup
        // must survive it.
        mSystemDialog::queue({false, {}, {}});
        p.setPrinter(nullptr);
        QCOMPARE((QList<int>{p.marginLeft(), p.marginRight(), p.marginTop(), p.marginBottom()}),
                 (QList<int>{0, 575, 0, 722}));
    }

    void fontPreferences_data()
    {
        QTest::addColumn<QVariant>("pfnt");
        QTest::addColumn<QVariant>("psiz");
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("size");
        QTest::newRow("set") << QVariant(kFont) << QVariant(14) << kFont << 14;
        // An invalid QVariant makes the test remove the key, which is different from storing an
        // empty value.
        QTest::newRow("missing") << QVariant() << QVariant() << QStringLiteral("Helvetica") << 11;
        QTest::newRow("wrong kinds") << QVariant(3) << QVariant(QStringLiteral("big")) << QStringLiteral("Helvetica")
                                     << 11;
        // Font and size fall back separately: the valid font is kept while the size 0 becomes 11.
        QTest::newRow("size not above 0") << QVariant(kFont) << QVariant(0) << kFont << 11;
    }
    void fontPreferences()
    {
        QFETCH(QVariant, pfnt);
        QFETCH(QVariant, psiz);
        Dictionary *prefs = App()->prefs();
        const QVariant oldFont = prefs->value(mPrefKeys::pfnt), oldSize = prefs->value(mPrefKeys::psiz);
        if (pfnt.isValid()) prefs->setValue(mPrefKeys::pfnt, pfnt);
        else prefs->remove(mPrefKeys::pfnt);
        if (psiz.isValid()) prefs->setValue(mPrefKeys::psiz, psiz);
        else prefs->remove(mPrefKeys::psiz);
        Probe p;
        const QString font = p.prntFontType();
        const int size = p.prntFontSize();
        // Restored before the checks, because a failing QTEST returns at once and would leave the
        // changed preferences to the tests that follow.
        prefs->setValue(mPrefKeys::pfnt, oldFont);
        prefs->setValue(mPrefKeys::psiz, oldSize);
        QTEST(font, "font");
        QTEST(size, "size");
    }

    // Cancelling draws nothing and leaves no job; the next open asks again.
    void cancelledPrintDialog()
    {
        Probe p;
        QVERIFY(!p.open(nullptr));
        QVERIFY(!p.prntOutput());
        p.nextPage(); // no job: nothing happens
        p.printTitle(QStringLiteral("Title"));
        QVERIFY(!p.open(nullptr));
        // One request for each open(): the calls made without a job asked nothing, and the first
        // refusal was not remembered.
        QCOMPARE(mSystemDialog::askedLog().size(), 2);
        QCOMPARE(mSystemDialog::askedLog().at(1).kind, mSystemDialog::Kind::Print);

        RecordingDevice dev(612, 792);
        // A seam may also return no target; open() must then fail just as it does after a
        // cancelled dialog.
        rbc_prntCore::setSeam([](QPrinter &) -> rbc_prntCore::Target * { return nullptr; });
        QVERIFY(!p.open(nullptr));
        QVERIFY(dev.drawn.isEmpty());
    }

    // The line position and the four kinds of line, as drawn.
    void lines()
    {
        Probe p;
        setUp(p, layout(612, 792, 10, 30, 27, 40));
        RecordingDevice dev(*p.prntSetup());
        RecordingDevice::answerWith(&dev);
        QVERIFY(p.open(nullptr));
        rbc_prntPage *g = p.prntOutput();
        const int th = g->textHeight(), a = g->textAscent();
        QVERIFY(th > 0 && a > 0);
        // Measured against the recording device so that the metrics use its resolution. The page
        // rounds the ascent up to a whole unit.
        QFontMetricsF fm(QFont(kFont, 12), &dev);
        QCOMPARE(a, int(std::ceil(fm.ascent())));
        // The first line's text top (one ascent above its baseline) at the top limit.
        QCOMPARE(p.prntLinePos(), a);

        int pos = p.prntLinePos();
        // Empty lines draw nothing and keep the position.
        p.printTitle({});
        p.printHeader({});
        p.printLine(1, {});
        QCOMPARE(p.prntLinePos(), pos);
        QVERIFY(dev.drawn.isEmpty());

        // The title in bold capitals, centred between the margins (0 and 575)
        // as drawn.
        p.printTitle(QStringLiteral("Health Log"));
        QFont bold(kFont, 12);
        bold.setBold(true);
        bold.setKerning(false); // as the page draws
        const int w = int(std::ceil(QFontMetricsF(bold, &dev).horizontalAdvance(QStringLiteral("HEALTH LOG"))));
        const Drawn *title = dev.find(QStringLiteral("HEALTH LOG"));
        QVERIFY(title);
        QVERIFY(title->bold);
        // The division is between integers, so an odd remainder loses its half: a title 200 wide
        // starts at (575 - 200) / 2 = 187.
        QCOMPARE(title->at, QPointF((575 - w) / 2, pos));
        QCOMPARE(p.prntLinePos(), pos + 4 * th);

        // As wide as the space between the margins: whole; wider: shortened to it.
        const QFontMetricsF bm(bold, &dev);
        int wider = 1; // the fewest W wider than the space between the margins
        while (bm.horizontalAdvance(QString(wider, QLatin1Char('W'))) <= 575) ++wider;
        // The widest title that fits, the narrowest that does not, and one far too wide. If a W
        // were 20 wide, 28 of them (560) would print whole, while 29 (580) and 58 would be
        // shortened.
        for (const int n : {wider - 1, wider, 2 * wider}) {
            pos = p.prntLinePos();
            const QString t(n, QLatin1Char('W'));
            p.printTitle(t);
            const Drawn &d = dev.drawn.last();
            QVERIFY(d.text.startsWith(QStringLiteral("WWWW")));
            QCOMPARE(d.text == t, n < wider);
            QVERIFY(bm.horizontalAdvance(d.text) <= 575);
            // The start is worked out from the full title, not the shortened one. At 580 wide the
            // half difference is negative, so qMax puts the text at the left margin, 0.
            QCOMPARE(d.at, QPointF(qMax(0, (575 - int(std::ceil(bm.horizontalAdvance(t)))) / 2), pos));
        }

        pos = p.prntLinePos();
        p.printHeader(QStringLiteral("General"));
        const Drawn *header = dev.find(QStringLiteral("General"));
        QVERIFY(header && header->underline && !header->bold);
        // Of the five ascents a header takes, two come before its baseline and three after it.
        QCOMPARE(header->at, QPointF(0, pos + 2 * a));
        QCOMPARE(p.prntLinePos(), pos + 5 * a);

        pos = p.prntLinePos();
        // Unlike the other kinds of line, a key and value that are both empty still draw the
        // separator and move the position.
        p.printKeyValue({}, {});
        QCOMPARE(dev.find(QStringLiteral(": "))->at, QPointF(0, pos));
        QCOMPARE(p.prntLinePos(), pos + 2 * a);
        p.printKeyValue(QStringLiteral("Blood"), QStringLiteral("O"));
        QVERIFY(dev.find(QStringLiteral("Blood: O")));

        pos = p.prntLinePos();
        p.printLine(2, QStringLiteral("x"));
        // The indent is part of the text, ten blanks at level 2, so the drawing still starts at x
        // 0.
        QCOMPARE(dev.find(QStringLiteral("          x"))->at, QPointF(0, pos));
        QCOMPARE(p.prntLinePos(), pos + 3 * a);
        // A negative level is accepted and the text still prints.
        p.printLine(-1, QStringLiteral("y"));
        QVERIFY(dev.find(QStringLiteral("y")));

        // An amount of 0 or less moves by the default two ascents; a positive one is used as it
        // is. The first element spells out std::pair so that the bare braces after it have a type
        // to take.
        for (const auto &[amount, grows] : {std::pair{0, 2 * a}, {-5, 2 * a}, {1, 1}, {7, 7}}) {
            pos = p.prntLinePos();
            p.nextLine(amount);
            QCOMPARE(p.prntLinePos(), pos + grows);
        }

        for (const Drawn &d : dev.texts()) {
            QCOMPARE(d.family, kFont);
            QCOMPARE(d.pointSize, 12.0);
            QCOMPARE(d.colour, QColor(Qt::black));
        }
        p.nextPage();
        // The device counts the page it starts on, so one page break makes 2.
        QCOMPARE(dev.pages, 2);
        QCOMPARE(p.prntLinePos(), a);
        // Closed while the device still exists: dev is declared after p and is destroyed first.
        p.close();
        QVERIFY(!p.prntOutput());
        p.nextPage();
        // Still 2, since after close() there is no job for nextPage() to add a page to.
        QCOMPARE(dev.pages, 2);
    }
};

// Q_OBJECT stands in a .cpp file here, so the generated moc source has to be included after the
// class.
HALVORN_TEST_MAIN(tst_pagePrinter)
#include "tst_pagePrinter.moc"
