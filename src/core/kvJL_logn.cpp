#include "kvJL_logn.h"

kvJL_logn *App() { return qobject_cast<kvJL_logn *>(QCoreApplication::instance()); }

void kvJL_logn::dataOpen()
{
    if (isFatal()) return;
}
