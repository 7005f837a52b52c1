#pragma once
// The page graphics of an open print job: a painter on the job's device with
// the printer's text font, size and style, pen colour and pen size, the text
// measures of the current font, and the way to the next page.
//
// Coordinates are whole device units (points: the printer runs at 72 per
// inch), origin at the top left of the printable area, y downwards; a text is
// drawn with its baseline at the given y.
//
// Painting on the device begins with the first drawing or page change (or
// begin()); the measures need none. So a print that is given up before it
// draws (withhold()) leaves the device untouched: no file, no printer job.
//
// `rbc_prntPage` is the page graphics of an open job: font, bold/underline, pen colour and size, text height,
// ascent, descent, fractional `stringWidth`, `drawString(text, x, baseline, widthLimit, condense)` (condense elides
// to the limit), `fillRect`/`drawRect` in the pen colour, `nextPage()`. Text is unshaped for Latin script
// (PreferNoShaping), which keeps large prints fast. Painting on the device begins with the first drawing, so a job
// given up before it (`rbc_prntCore::abandon(message)`: tells, and `close()` then prints nothing) writes no file and
// sends no printer job. While a job paints, glibc's allocator keeps blocks up to 32 MB on the heap (Qt's PDF engine
// takes buffers of 10 MB and more for every page; handing them back to the system at each page was most of a large
// print's time); the job's end gives the free memory back. bench/bench_print prints a 10,000-entry print beside a
// bare painter drawing the same (recorded on `RecordingDevice`) into a PDF file.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <functional>
#include <optional>

class QPaintDevice;

class rbc_prntPage {
public:
    // The page graphics of device; newPage starts the device's next page.
    rbc_prntPage(QPaintDevice *device, std::function<bool()> newPage);
    ~rbc_prntPage();
    rbc_prntPage(const rbc_prntPage &) = delete;
    rbc_prntPage &operator=(const rbc_prntPage &) = delete;

    // Begins painting unless it began already; false when it could not (or
    // was withheld or halted).
    bool begin();
    // Nothing is painted from now on, unless painting began already.
    void withhold();
    // Nothing more is drawn and no page is begun from now on, whether painting
    // began or not (a stopped print): begin, the drawing and nextPage do nothing.
    void halt() { m_halted = true; }
    // True while painting.
    bool isActive() const { return m_painter.isActive(); }
    // True once something was drawn or a page changed (painting was tried,
    // whether it began or not).
    bool tried() const { return m_tried; }

    void setTextFont(const QString &family);
    void setTextSize(int size);
    double textPointSize() const { return m_font.pointSizeF(); }
    void setBold(bool on);
    void setUnderline(bool on);
    bool bold() const { return m_font.bold(); }
    void setForeColor(const QColor &colour);
    QColor foreColor() const { return m_colour; }
    // Colours are drawn in their shades of gray (a print chosen in grayscale).
    void setGrayscale(bool on);
    void setPenSize(int width, int height);
    int penWidth() const { return m_penWidth; }
    int penHeight() const { return m_penHeight; }

    // Measures of the current font: height (ascent + descent), ascent, descent
    // as whole units, and the fractional width of a text.
    int textHeight() const;
    int textAscent() const;
    int textDescent() const;
    double stringWidth(const QString &text) const;
    // How far right of its start a text reaches: its advance or its ink (a
    // glyph may reach past its advance), whichever is further. A text drawn at
    // x stays within a limit when x + textExtent(text) is at most the limit.
    double textExtent(const QString &text) const;
    // The font's average character width.
    double averageCharWidth() const;

    // Draws text with its baseline at (x, y). With a width limit above 0 and
    // condense on, a text that reaches past the limit (textExtent) is
    // shortened with "…" to one line within it.
    void drawString(const QString &text, int x, int y, int widthLimit = 0, bool condense = false);
    // Fills, or outlines, a rectangle in the pen colour.
    void fillRect(int x, int y, int width, int height);
    void drawRect(int x, int y, int width, int height);

    // Ends the page and starts the next; false when the device refused.
    bool nextPage();

private:
    void fontChanged();
    // The colour drawn: the pen colour, or its gray.
    QColor inked() const;
    const QFontMetricsF &metrics() const;

    QPaintDevice *m_device;
    std::function<bool()> m_newPage;
    QPainter m_painter;
    QFont m_font;
    QColor m_colour = Qt::black;
    int m_penWidth = 1;
    int m_penHeight = 1;
    bool m_grayscale = false;
    bool m_tried = false;    // begin was tried
    bool m_withheld = false; // never begins
    bool m_halted = false;   // draws no more
    mutable std::optional<QFontMetricsF> m_metrics;
};
