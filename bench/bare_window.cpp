// The baseline of bench_startup: the least a Qt program does to show a window
// (a QApplication, one window with a label); it writes "painted" on its
// standard output once the window's first paint has gone to the screen.
#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>


int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstPaint watch;
    app.installEventFilter(&watch);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A window")));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
