#include "mModal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace {
class HideWatch : public QObject {
public:
    explicit HideWatch(QEventLoop *loop) : m_loop(loop) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Hide) m_loop->quit();
        return QObject::eventFilter(o, e);
    }

private:
    QEventLoop *m_loop;
};
} // namespace

void mModal::runAndReturn(const std::function<void()> &modal)
{
    const QPointer<QWidget> before = QApplication::activeWindow();
    modal();
    // Asked also when Qt still takes it for the active one: the display may
    // have given the keyboard to no window at all.
    if (before && before->isVisible()) before->activateWindow();
}

void mModal::run(QWidget *window, Qt::WindowModality modality)
{
    if (!window) return;
    window->setWindowModality(modality);
    if (auto *dlg = qobject_cast<QDialog *>(window)) {
        runAndReturn([dlg] { dlg->exec(); });
        return;
    }
    runAndReturn([window] {
        QEventLoop loop;
        HideWatch watch(&loop);
        QPointer<QWidget> guard(window);
        window->installEventFilter(&watch);
        QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
        window->show();
        if (window->isVisible()) loop.exec(QEventLoop::DialogExec);
        if (guard) guard->removeEventFilter(&watch);
    });
}
