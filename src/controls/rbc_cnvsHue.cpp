/*
 * Renders a colour with sample text into a pixmap, which paintEvent copies to the widget; nothing
 * is painted before the first successful update.
 */
#include "rbc_cnvsHue.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

rbc_cnvsHue::rbc_cnvsHue(QWidget *parent) : QWidget(parent) {}

void rbc_cnvsHue::update(const QColor &colour)
{
    if (!pImg) {
        // Without a usable size no pixmap is made, and a later call tries again.
        if (width() <= 0 || height() <= 0) return;
        pImg = std::make_unique<QPixmap>(width(), height());
        if (pImg->isNull()) {
            pImg.reset();
            return;
        }
    }
    const int w = pImg->width();
    const int h = pImg->height();
    pImg->fill(colour);

    QPainter p(pImg.get());
    QFont font = QApplication::font();
    font.setPointSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics fm = p.fontMetrics(); // as the picture measures
    const QString text = sampleText();
    // drawText takes the baseline: height 40 and ascent 12 give 26, so the ascent spans 14 to 26.
    const int y = h - std::max(0, (h - fm.ascent()) / 2);
    const int x = (w - fm.horizontalAdvance(text)) / 2;
    p.drawText(x, y, text);
    p.end();

    // Qualified because update(colour) hides the base class's overloads.
    QWidget::update();
}

void rbc_cnvsHue::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (!pImg) return;
    QPainter p(this);
    p.drawPixmap(0, 0, *pImg);
}
