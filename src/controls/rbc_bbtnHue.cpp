/*
 * Holds one colour and draws it as the button's icon. Each new colour passes through setHue, which
 * stores it, rebuilds the swatch and updates the sample canvas; the picker route then raises
 * hueChanged.
 */
#include "rbc_bbtnHue.h"

#include "rbc_cnvsHue.h"

#include "core/mSystemDialog.h"

#include <QPainter>
#include <QPixmap>

rbc_bbtnHue::rbc_bbtnHue(QWidget *parent) : QToolButton(parent)
{
    connect(this, &QToolButton::clicked, this, [this] { Event_Action(); });
    // Called from the constructor, this runs the class's own Event_Open, not a subclass override.
    Event_Open();
}

void rbc_bbtnHue::Event_Open() { setHue(QColor(0xFF, 0xCC, 0xCC)); }

void rbc_bbtnHue::Event_Action()
{
    mSystemDialog::Request r;
    r.prompt = prompt();
    r.colour = hue();
    const QColor picked = mSystemDialog::chooseColour(window(), r);
    if (!picked.isValid()) return;
    setHue(picked);
    hueChanged();
}

void rbc_bbtnHue::setHue(const QColor &colour)
{
    // Copying just the three channels drops transparency, and an invalid colour becomes black.
    pHue = QColor(colour.red(), colour.green(), colour.blue());
    hue_swatch();
    if (rbc_cnvsHue *sample = hueSample()) sample->update(pHue);
}

void rbc_bbtnHue::hue_swatch()
{
    // A 30 by 20 button gets a 20 by 10 swatch; at 10 pixels or less either way the icon is left
    // alone.
    const QSize size(width() - 10, height() - 10);
    if (size.width() <= 0 || size.height() <= 0) return;
    QPixmap swatch(size);
    if (swatch.isNull()) return;
    swatch.fill(pHue);
    QPainter p(&swatch);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the given width and height, hence the -1.
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    p.end();
    setIconSize(size);
    setIcon(QIcon(swatch));
}

void rbc_bbtnHue::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    hue_swatch();
}
