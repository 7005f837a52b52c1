#include "rbc_listDataPrinter.h"

std::unique_ptr<rbc_listDataPrinter> rbc_listDataPrinter::make(const QString &table)
{
    Q_UNUSED(table);
    return nullptr;
}
