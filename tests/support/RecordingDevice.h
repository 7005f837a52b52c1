#pragma once
// A page device for print tests: it stands in for the print dialog's printer
// (rbc_prntCore::setSeam) and records every text drawn with its baseline
// position, font style and colour, every filled or outlined rectangle and
// every page change. Its page is the printable area of the printer setup it
// was made for, at 72 units per inch.
#include "print/rbc_prntCore.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPaintDevice>
#include <QRectF>
#include <QString>
#include <memory>

class QPrinter;

struct Drawn {
    enum Kind { Text, Fill, Outline };
    Kind kind = Text;
    int page = 0; // 0-based
    QString text;
    QPointF at;    // a text's baseline start
    QRectF rect;   // a rectangle
    QColor colour; // text or rectangle colour
    bool bold = false;
    bool underline = false;
    QString family;
    double pointSize = 0;

    // The font a text was drawn in, as the printer sets it up.
    QFont font() const
    {
        QFont f(family);
        f.setPointSizeF(pointSize);
        f.setBold(bold);
        f.setUnderline(underline);
        f.setKerning(false);
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }
};

class RecordingDevice : public QPaintDevice, public rbc_prntCore::Target {
public:
    explicit RecordingDevice(const QPrinter &setup);
    RecordingDevice(int width, int height);
    ~RecordingDevice() override;

    QPaintEngine *paintEngine() const override;
    QPaintDevice *device() override { return this; }
    bool newPage() override;

    QList<Drawn> drawn;
    int pages = 1;

    // Texts only; on one page when page >= 0.
    QList<Drawn> texts(int page = -1) const;
    QStringList textStrings(int page = -1) const;
    // The first text drawn that equals s; null when none.
    const Drawn *find(const QString &s) const;
    // Makes the seam answer every print dialog with this device (null: cancel).
    static void answerWith(RecordingDevice *device);

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    int m_width, m_height;
    std::unique_ptr<QPaintEngine> m_engine;
};

// A page of w × h points with the given margins (points).
QPageLayout pointsPage(double w, double h, const QMarginsF &margins);
// Sets up the printer's page as an accepted page-setup dialog does.
void applyPageSetup(rbc_prntCore &printer, const QPageLayout &layout);
