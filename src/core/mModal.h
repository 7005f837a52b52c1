#pragma once
// Shows a window modally and returns when it has been closed (hidden). A
// QDialog runs its own exec(); any other window (a QMainWindow built on the
// window bases) runs a local event loop until it hides.
#include <Qt>

class QWidget;

namespace mModal {
void run(QWidget *window, Qt::WindowModality modality);
}
