#include "kvJL_data.h"

void kvJL_data::coreOpen()
{
    if (isFatal()) return;
    dataOpen();
}
