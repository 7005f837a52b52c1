#include "dialogs/keyringWait.h"

#include "controls/windowShell.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {
int g_depth = 0;
QPointer<QWidget> g_note;
QPointer<QTimer> g_delay;

void showNote()
{
    if (g_depth <= 0 || g_note) return;
    auto *w = new QWidget(nullptr, windowShell::kFixedFrame);
    w->setObjectName(QStringLiteral("wind_wait"));
    w->setWindowTitle(QStringLiteral("Keyring"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Nothing in the program takes a click or a key until the keyring answers.
    w->setWindowModality(Qt::ApplicationModal);
    auto *box = new QVBoxLayout(w);
    auto *text = new QLabel(QStringLiteral("Halvorn is waiting for the keyring.\nIf it asks for its password, answer "
                                           "its window (it may lie behind this one)."),
                            w);
    text->setObjectName(QStringLiteral("lbl_wait"));
    box->addWidget(text);
    box->setSizeConstraint(QLayout::SetFixedSize);
    g_note = w;
    w->show();
}
} // namespace

namespace keyringWait {

void shown(bool waiting)
{
    if (waiting) {
        if (++g_depth > 1) return;
        if (!g_delay) {
            g_delay = new QTimer;
            g_delay->setSingleShot(true);
            QObject::connect(g_delay, &QTimer::timeout, &showNote);
        }
        g_delay->start(kShowAfterMs);
        return;
    }
    if (g_depth <= 0 || --g_depth > 0) return;
    if (g_delay) g_delay->stop();
    delete g_note.data();
}

QWidget *note() { return g_note; }

} // namespace keyringWait
