// A window's handlers bound to its controls' hooks run while the window is
// whole, and never while it is being destroyed (its base QWidget deletes the
// controls and moves the focus after the window's own destructor has run).
#include "TestMain.h"

#include "core/Hook.h"

#include <QWidget>

namespace {
int g_calls = 0;

// A control that raises its events while it is destroyed, as a field losing
// the focus does when its window goes.
class Raiser : public QObject {
public:
    using QObject::QObject;
    ~Raiser() override
    {
        on_event();
        g_calls += on_answer();
    }
    Hook<void()> on_event;
    Hook<int()> on_answer;
};
} // namespace

class HookWindow : public QWidget {
    Q_OBJECT
public:
    HookWindow() : ctl(new Raiser(this))
    {
        ctl->on_event.bind(this, &HookWindow::ctl_event);
        ctl->on_answer.bind(this, [this] { return answer; });
    }
    void ctl_event() { g_calls += answer; }
    Raiser *ctl;
    int answer = 1;
};

class TestHooks : public QObject {
    Q_OBJECT
private slots:
    void handlersRunOnlyOnAWholeWindow()
    {
        g_calls = 0;
        auto *w = new HookWindow;
        w->ctl->on_event();
        QCOMPARE(g_calls, 1);
        QCOMPARE(w->ctl->on_answer(), 1);
        delete w; // the control raises both events while the window's base destroys it
        QCOMPARE(g_calls, 1);
    }
};

HALVORN_TEST_MAIN(TestHooks)
#include "tst_hooks.moc"
