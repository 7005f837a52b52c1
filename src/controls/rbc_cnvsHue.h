#pragma once
// The colour sample: a line of text drawn in black on a colour, so that the
// user sees how text reads on it. The colour button beside it passes every
// colour it takes (rbc_bbtnHue::hueSample).
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <memory>

class rbc_cnvsHue : public QWidget {
    Q_OBJECT
public:
    explicit rbc_cnvsHue(QWidget *parent = nullptr);

    static QString sampleText() { return QStringLiteral("The quick brown fox jumps over the lazy dog"); }

    // Redraws the sample in the colour and repaints. The first call makes the
    // picture at the canvas's size of that moment; it keeps that size.
    virtual void update(const QColor &colour);
    using QWidget::update;

    // The sample picture; null before the first update.
    const QPixmap *picture() const { return pImg.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QPixmap> pImg;
};
