#include "dialogs/keyringWait.h"

#include "core/mModal.h"
#include "controls/windowShell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The note: nothing closes it (a window manager's close box, Alt+F4, Escape);
// it goes when the wait ends.
class WaitNote : public QWidget {
public:
    WaitNote() : QWidget(nullptr, windowShell::kFixedFrame) {}

protected:
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

// Keeps clicks and keys out of the program while a wait lasts, from its first
// moment (before the note shows); a click or key shows the note at once.
class Gate : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *e) override;
};

int g_depth = 0;
QPointer<QWidget> g_note;
QPointer<QTimer> g_delay;
Gate *g_gate = nullptr;

void showNote()
{
    if (g_depth <= 0 || g_note) return;
    auto *w = new WaitNote;
    w->setObjectName(QStringLiteral("wind_wait"));
    w->setWindowTitle(QStringLiteral("Keyring"));
    // Over every window of the program.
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

// A click or key met the wait: the note says why nothing answers.
void bringNote()
{
    if (g_delay) g_delay->stop();
    showNote();
    mModal::bringToFront(g_note);
}

bool Gate::eventFilter(QObject *, QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        bringNote();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // The window manager's close box (any window's) waits too.
        if (!e->spontaneous()) return false;
        e->ignore();
        return true;
    default: return false;
    }
}
} // namespace

namespace keyringWait {

void shown(bool waiting)
{
    if (waiting) {
        if (++g_depth > 1) return;
        if (!g_gate) {
            g_gate = new Gate;
            qApp->installEventFilter(g_gate);
        }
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
    delete g_gate;
    g_gate = nullptr;
    delete g_note.data();
}

QWidget *note() { return g_note; }

QTimer *delay() { return g_delay; }

} // namespace keyringWait
