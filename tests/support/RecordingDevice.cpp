/*
 * Records what a QPainter draws as a list of Drawn entries instead of producing pixels. The engine
 * remembers the pen and brush the painter reports, and each text or rectangle call appends an
 * entry with those colours and the current page, which newPage moves on. Tests then search that
 * list. Two helpers feed the print code a device or a page layout in place of a dialog's answer.
 */
#include "RecordingDevice.h"

#include "core/mSystemDialog.h"

#include <QPaintEngine>
#include <QPageSize>
#include <QPrinter>
#include <QTextItem>
#include <cmath>

namespace {
class RecordingEngine : public QPaintEngine {
public:
    // With all features claimed, QPainter emulates nothing and leaves transforms to the engine,
    // which ignores them: recorded positions are the painter's own coordinates.
    explicit RecordingEngine(RecordingDevice *d) : QPaintEngine(QPaintEngine::AllFeatures), m_dev(d) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override
    {
        // Drawing calls carry no colour, so the last pen and brush reported stay in force until
        // flagged as changed.
        if (state.state() & DirtyPen) m_pen = state.pen();
        if (state.state() & DirtyBrush) m_brush = state.brush();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        Drawn d;
        d.kind = Drawn::Text;
        // pages starts at 1, so the first page is recorded as 0.
        d.page = m_dev->pages - 1;
        d.text = item.text();
        d.at = p;
        d.colour = m_pen.color();
        d.bold = item.font().bold();
        d.underline = item.font().underline();
        d.family = item.font().family();
        d.pointSize = item.font().pointSizeF();
        m_dev->drawn << d;
    }
    void drawRects(const QRectF *rects, int count) override
    {
        // A rectangle with both brush and pen gives two entries, Fill before Outline; with neither
        // it gives none.
        for (int i = 0; i < count; ++i) {
            if (m_brush.style() != Qt::NoBrush) record(Drawn::Fill, rects[i], m_brush.color());
            if (m_pen.style() != Qt::NoPen) record(Drawn::Outline, rects[i], m_pen.color());
        }
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *, int) override {}

private:
    void record(Drawn::Kind kind, const QRectF &r, const QColor &c)
    {
        Drawn d;
        d.kind = kind;
        d.page = m_dev->pages - 1;
        d.rect = r;
        d.colour = c;
        m_dev->drawn << d;
    }
    // Not owned: the device owns this engine.
    RecordingDevice *m_dev;
    QPen m_pen;
    QBrush m_brush;
};
} // namespace

// Sizes are in points, rounded: 595.3 becomes 595.
RecordingDevice::RecordingDevice(const QPrinter &setup)
    : RecordingDevice(int(std::lround(setup.pageRect(QPrinter::Point).width())),
                      int(std::lround(setup.pageRect(QPrinter::Point).height())))
{}

RecordingDevice::RecordingDevice(int width, int height)
    : m_width(width), m_height(height), m_engine(std::make_unique<RecordingEngine>(this))
{}

// Defined here because deleting the engine needs the complete QPaintEngine type.
RecordingDevice::~RecordingDevice() = default;

QPaintEngine *RecordingDevice::paintEngine() const { return m_engine.get(); }

bool RecordingDevice::newPage()
{
    // Earlier entries stay in drawn with their own page number.
    ++pages;
    return true;
}

int RecordingDevice::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth: return m_width;
    case PdmHeight: return m_height;
    // Points to whole millimetres, fraction dropped: 540 * 25.4 / 72 = 190.5 gives 190.
    case PdmWidthMM: return int(m_width * 25.4 / 72);
    case PdmHeightMM: return int(m_height * 25.4 / 72);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 72;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return 0;
    }
}

QList<Drawn> RecordingDevice::texts(int page) const
{
    QList<Drawn> out;
    for (const Drawn &d : drawn)
        if (d.kind == Drawn::Text && (page < 0 || d.page == page)) out << d;
    return out;
}

QStringList RecordingDevice::textStrings(int page) const
{
    QStringList out;
    for (const Drawn &d : texts(page)) out << d.text;
    return out;
}

const Drawn *RecordingDevice::find(const QString &s) const
{
    for (const Drawn &d : drawn)
        if (d.kind == Drawn::Text && d.text == s) return &d;
    return nullptr;
}

void RecordingDevice::answerWith(RecordingDevice *device)
{
    // The lambda holds the bare pointer: the device must outlive any printing through the seam.
    rbc_prntCore::setSeam([device](QPrinter &) -> rbc_prntCore::Target * { return device; });
}

QPageLayout pointsPage(double w, double h, const QMarginsF &margins)
{
    // ExactMatch stops a size close to a standard one from being snapped to it.
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, margins, QPageLayout::Point, QMarginsF());
}

void applyPageSetup(rbc_prntCore &printer, const QPageLayout &layout)
{
    mSystemDialog::Answer a;
    a.accepted = true;
    a.layout = layout;
    // Queued before setPrinter, so the answer is already waiting.
    mSystemDialog::queue(a);
    printer.setPrinter(nullptr);
}
