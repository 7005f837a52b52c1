#include "wind_prnt.h"

#include "controls/windowShell.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The note's count of the pages done.
QString doneText(int pages) { return QStringLiteral("Printing: %1 done.").arg(wind_prnt::pagesText(pages)); }
} // namespace

QString wind_prnt::pagesText(int pages)
{
    return pages == 1 ? QStringLiteral("1 page") : QLocale().toString(pages) + QStringLiteral(" pages");
}

wind_prnt::wind_prnt(QWidget *parent) : QDialog(parent, windowShell::kFixedFrame | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("wind_prnt"));
    setWindowTitle(QStringLiteral("Printing"));
    // Nothing else in the program takes a click or a key while the print runs.
    setWindowModality(Qt::ApplicationModal);
    auto *box = new QVBoxLayout(this);
    lbl_pages = new QLabel(doneText(0), this);
    lbl_pages->setObjectName(QStringLiteral("lbl_pages"));
    // Wide enough for any count, so that the note keeps its size as it counts.
    lbl_pages->setFixedWidth(qMax(220, lbl_pages->fontMetrics().horizontalAdvance(doneText(9999999)) + 8));
    box->addWidget(lbl_pages);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    btn_stop = new QPushButton(QStringLiteral("Stop"), this);
    btn_stop->setObjectName(QStringLiteral("btn_stop"));
    btn_stop->setAutoDefault(false);
    btn_stop->setDefault(true);
    connect(btn_stop, &QPushButton::clicked, this, [this] { btn_stop_Action(); });
    row->addWidget(btn_stop);
    box->addLayout(row);
    box->setSizeConstraint(QLayout::SetFixedSize);

    timr_show = new QTimer(this);
    timr_show->setObjectName(QStringLiteral("timr_show"));
    timr_show->setSingleShot(true);
    timr_show->setInterval(kShowAfterMs);
    connect(timr_show, &QTimer::timeout, this, [this] {
        if (m_stop) return;
        // Busy, with a Stop that takes a click: the busy arrow over the note.
        if (!m_pause) m_pause = std::make_unique<mBusy::Pause>(Qt::BusyCursor);
        show();
    });
    timr_show->start();
}

void wind_prnt::setPages(int pages)
{
    if (!m_stop) lbl_pages->setText(doneText(pages));
}

void wind_prnt::btn_stop_Action()
{
    m_stop = true;
    btn_stop->setEnabled(false);
    lbl_pages->setText(QStringLiteral("Stopping…"));
}

void wind_prnt::closeEvent(QCloseEvent *event)
{
    // The note stays until the print has ended; closing it asks the print to stop.
    if (!m_stop) btn_stop_Action();
    event->ignore();
}

void wind_prnt::reject()
{
    if (!m_stop) btn_stop_Action();
}
