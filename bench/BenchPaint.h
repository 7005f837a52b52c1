#pragma once
// Counts the paints of a list's rows (its viewport), for a benchmark that
// stops its clock when the list shows what it timed.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>

namespace benchpaint {
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QAbstractScrollArea *list = nullptr) { watch(list); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    // Counts the paints of this list from now on.
    void watch(QAbstractScrollArea *list)
    {
        viewport = list ? list->viewport() : nullptr;
        paints = 0;
        qApp->removeEventFilter(this);
        if (viewport) qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o == viewport) ++paints;
        return false;
    }
    int paints = 0;
    QWidget *viewport = nullptr;
};
} // namespace benchpaint
