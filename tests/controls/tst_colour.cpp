// The colour button and its sample canvas: the framed swatch at the button's
// size, the picker answered or cancelled, the sample sentence centred on the
// colour.
#include "TestMain.h"

#include "controls/rbc_bbtnHue.h"
#include "controls/rbc_cnvsHue.h"
#include "core/mSystemDialog.h"

#include <QApplication>
#include <QFontMetrics>

namespace {
// The box around the pixels of `img` that are not the background colour.
QRect inkBounds(const QImage &img, const QColor &background)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != background) r |= QRect(x, y, 1, 1);
    return r;
}
} // namespace

class tst_colour : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { mSystemDialog::reset(); }
    void swatchIsFramedColourAtButtonSize();
    void picker_data();
    void picker();
    void sampleSentenceCentredOnColour();
    void canvasKeepsItsFirstSize();
};

void tst_colour::swatchIsFramedColourAtButtonSize()
{
    rbc_bbtnHue btn;
    btn.resize(60, 22);
    QCOMPARE(btn.hue(), QColor(0xFF, 0xCC, 0xCC)); // the opening's colour
    btn.setHue(QColor(0x33, 0x66, 0x99));          // no sample canvas: colour and icon only
    QCOMPARE(btn.hue(), QColor(0x33, 0x66, 0x99));
    QCOMPARE(btn.icon().availableSizes(), QList<QSize>{QSize(50, 12)});
    const QImage img = btn.icon().pixmap(QSize(50, 12)).toImage();
    QCOMPARE(img.size(), QSize(50, 12));
    for (QPoint p : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 11), QPoint(49, 11), QPoint(25, 0), QPoint(0, 6)})
        QCOMPARE(img.pixelColor(p), QColor(Qt::black));
    for (QPoint p : {QPoint(1, 1), QPoint(48, 10), QPoint(25, 6)})
        QCOMPARE(img.pixelColor(p), QColor(0x33, 0x66, 0x99));
}

void tst_colour::picker_data()
{
    QTest::addColumn<QColor>("answer"); // invalid: the user cancelled
    QTest::addColumn<QColor>("hue");
    QTest::addColumn<int>("changed");
    QTest::newRow("cancelled") << QColor() << QColor(0x10, 0x20, 0x30) << 0;
    QTest::newRow("same colour confirmed") << QColor(0x10, 0x20, 0x30) << QColor(0x10, 0x20, 0x30) << 1;
    QTest::newRow("new colour") << QColor(0xFF, 0xCC, 0x66) << QColor(0xFF, 0xCC, 0x66) << 1;
}

void tst_colour::picker()
{
    QFETCH(QColor, answer);
    QFETCH(QColor, hue);
    QFETCH(int, changed);

    rbc_cnvsHue sample;
    sample.resize(100, 20);
    rbc_bbtnHue btn;
    btn.resize(60, 22);
    int changes = 0, samples = 0;
    btn.on_hueSample = [&] {
        ++samples;
        return &sample;
    };
    btn.on_hueChanged = [&] { ++changes; };
    btn.setHue(QColor(0x10, 0x20, 0x30));
    QCOMPARE(changes, 0);
    const int samplesBefore = samples;
    const QImage iconBefore = btn.icon().pixmap(QSize(50, 12)).toImage();

    mSystemDialog::reset();
    mSystemDialog::queue({answer.isValid(), {}, answer});
    btn.click();

    const QList<mSystemDialog::Request> calls = mSystemDialog::askedLog();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].kind, mSystemDialog::Kind::Colour);
    QCOMPARE(calls[0].prompt, QString("Choose a highlight colour."));
    QCOMPARE(calls[0].colour, QColor(0x10, 0x20, 0x30));
    QCOMPARE(btn.hue(), hue);
    QCOMPARE(changes, changed);
    QCOMPARE(sample.picture()->toImage().pixelColor(0, 0), hue);
    QCOMPARE(btn.icon().pixmap(QSize(50, 12)).toImage().pixelColor(5, 5), hue);
    if (!changed) {
        QCOMPARE(samples, samplesBefore);
        QCOMPARE(btn.icon().pixmap(QSize(50, 12)).toImage(), iconBefore);
    }
}

void tst_colour::sampleSentenceCentredOnColour()
{
    rbc_cnvsHue canvas;
    canvas.resize(350, 20);
    QVERIFY(!canvas.picture());
    const QColor colour(0xFF, 0xCC, 0xCC);
    canvas.update(colour);
    QVERIFY(canvas.picture());
    const QImage img = canvas.picture()->toImage();
    QCOMPARE(img.size(), QSize(350, 20));
    QCOMPARE(img.pixelColor(0, 0), colour);
    QCOMPARE(img.pixelColor(349, 19), colour);

    QFont font = QApplication::font();
    font.setPointSize(11);
    const QFontMetrics fm(font, canvas.picture());
    const int baseline = 20 - std::max(0, (20 - fm.ascent()) / 2);
    const int left = (350 - fm.horizontalAdvance(rbc_cnvsHue::sampleText())) / 2;
    const QRect ink = inkBounds(img, colour);
    QVERIFY(!ink.isEmpty());
    bool black = false; // drawn in black: the glyphs' stems are fully black
    for (int x = ink.left(); x <= ink.right() && !black; ++x) black = img.pixelColor(x, baseline - 2) == Qt::black;
    QVERIFY(black);
    // Centred across: as much room on the left as on the right, within the glyphs' side bearings.
    QVERIFY2(qAbs(ink.left() - left) <= 2 && qAbs((349 - ink.right()) - left) <= 3,
             qPrintable(QString("ink %1..%2, left edge %3").arg(ink.left()).arg(ink.right()).arg(left)));
    // Capitals stand on the baseline; only descenders go below it.
    QVERIFY(ink.top() >= baseline - fm.ascent());
    QVERIFY(ink.top() < baseline);
    QVERIFY(ink.bottom() <= baseline + fm.descent());
    // The shown canvas is the picture.
    canvas.show();
    QCOMPARE(canvas.grab().toImage().pixelColor(0, 0), colour);
}

void tst_colour::canvasKeepsItsFirstSize()
{
    rbc_cnvsHue canvas;
    canvas.resize(0, 20);
    canvas.update(Qt::red); // no picture can be made at no width
    QVERIFY(!canvas.picture());
    canvas.resize(120, 16);
    canvas.update(Qt::red);
    const QPixmap *first = canvas.picture();
    canvas.resize(300, 40);
    canvas.update(Qt::white);
    QCOMPARE(canvas.picture(), first);
    QCOMPARE(canvas.picture()->size(), QSize(120, 16));
    QCOMPARE(canvas.picture()->toImage().pixelColor(0, 0), QColor(Qt::white));
}

HALVORN_TEST_MAIN(tst_colour)
#include "tst_colour.moc"
