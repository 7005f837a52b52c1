#include "rbc_prntPage.h"

#include <QPaintDevice>
#include <QPen>
#include <QThreadPool>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// Qt's PDF engine (also under the system's printers) takes buffers of 10 MB
// and more for every page it writes. glibc's allocator takes them from the top
// of the heap and, its trim threshold having followed the largest block freed,
// gives them back to the system at each free: every page then maps and clears
// them again, which was most of a large print's time (five times the rest).
// While a job paints, blocks up to 32 MB come from the heap and up to 64 MB
// stay free at its top; what is left free goes back to the system when the
// job ends, on a thread of the pool: walking the heap takes up to 10 ms after
// a large print, which the window would otherwise wait for at its close.
void keepLargeBlocks()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void releaseLargeBlocks()
{
#ifdef __GLIBC__
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}
} // namespace

rbc_prntPage::rbc_prntPage(QPaintDevice *device, std::function<bool()> newPage)
    : m_device(device), m_newPage(std::move(newPage))
{
    m_font.setKerning(false);
    // Latin text needs no shaping; a script that does is still shaped.
    m_font.setStyleStrategy(QFont::PreferNoShaping);
}

bool rbc_prntPage::begin()
{
    if (m_halted) return false;
    if (m_painter.isActive()) return true;
    if (m_withheld || m_tried || !m_device) return false;
    m_tried = true;
    keepLargeBlocks();
    if (!m_painter.begin(m_device)) return false;
    m_painter.setFont(m_font);
    m_painter.setPen(QPen(inked(), m_penWidth));
    m_painter.setBrush(Qt::NoBrush);
    return true;
}

void rbc_prntPage::withhold()
{
    if (!m_painter.isActive()) m_withheld = true;
}

rbc_prntPage::~rbc_prntPage()
{
    if (m_painter.isActive()) m_painter.end();
    if (m_tried) releaseLargeBlocks();
}

void rbc_prntPage::fontChanged()
{
    m_metrics.reset();
    if (isActive()) m_painter.setFont(m_font);
}

const QFontMetricsF &rbc_prntPage::metrics() const
{
    if (!m_metrics) m_metrics.emplace(m_font, m_device);
    return *m_metrics;
}

void rbc_prntPage::setTextFont(const QString &family)
{
    m_font.setFamily(family);
    fontChanged();
}

void rbc_prntPage::setTextSize(int size)
{
    if (size > 0) m_font.setPointSize(size);
    fontChanged();
}

void rbc_prntPage::setBold(bool on)
{
    if (m_font.bold() == on) return;
    m_font.setBold(on);
    fontChanged();
}

void rbc_prntPage::setUnderline(bool on)
{
    if (m_font.underline() == on) return;
    m_font.setUnderline(on);
    fontChanged();
}

void rbc_prntPage::setForeColor(const QColor &colour)
{
    if (m_colour == colour) return;
    m_colour = colour;
    if (isActive()) m_painter.setPen(QPen(inked(), m_penWidth));
}

void rbc_prntPage::setGrayscale(bool on)
{
    m_grayscale = on;
    if (isActive()) m_painter.setPen(QPen(inked(), m_penWidth));
}

QColor rbc_prntPage::inked() const
{
    if (!m_grayscale) return m_colour;
    const int gray = qGray(m_colour.rgb());
    return QColor(gray, gray, gray, m_colour.alpha());
}

void rbc_prntPage::setPenSize(int width, int height)
{
    m_penWidth = width;
    m_penHeight = height;
    if (isActive()) m_painter.setPen(QPen(inked(), m_penWidth));
}

int rbc_prntPage::textHeight() const { return int(std::ceil(metrics().ascent()) + std::ceil(metrics().descent())); }
int rbc_prntPage::textAscent() const { return int(std::ceil(metrics().ascent())); }
int rbc_prntPage::textDescent() const { return int(std::ceil(metrics().descent())); }
double rbc_prntPage::stringWidth(const QString &text) const { return metrics().horizontalAdvance(text); }
double rbc_prntPage::textExtent(const QString &text) const
{
    if (text.isEmpty()) return 0;
    return qMax(metrics().horizontalAdvance(text), metrics().boundingRect(text).right());
}
double rbc_prntPage::averageCharWidth() const { return metrics().averageCharWidth(); }

void rbc_prntPage::drawString(const QString &text, int x, int y, int widthLimit, bool condense)
{
    if (text.isEmpty() || !begin()) return;
    QString shown = text;
    if (condense && widthLimit > 0 && textExtent(text) > widthLimit) {
        // Shortened by advances, then further while its ink still reaches past the limit.
        for (qreal room = widthLimit; room > 0; room -= 1) {
            shown = metrics().elidedText(text, Qt::ElideRight, room);
            if (textExtent(shown) <= widthLimit) break;
        }
    }
    m_painter.drawText(QPointF(x, y), shown);
}

void rbc_prntPage::fillRect(int x, int y, int width, int height)
{
    if (begin()) m_painter.fillRect(QRect(x, y, width, height), inked());
}

void rbc_prntPage::drawRect(int x, int y, int width, int height)
{
    if (!begin()) return;
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRectF(x, y, width, height));
}

bool rbc_prntPage::nextPage() { return begin() && m_newPage && m_newPage(); }
