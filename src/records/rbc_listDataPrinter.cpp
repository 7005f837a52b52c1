#include "rbc_listDataPrinter.h"

namespace {
rbc_listDataPrinter::Factory &factory()
{
    static rbc_listDataPrinter::Factory f;
    return f;
}
} // namespace

void rbc_listDataPrinter::setFactory(Factory f) { factory() = std::move(f); }

std::unique_ptr<rbc_listDataPrinter> rbc_listDataPrinter::make(const QString &table)
{
    return factory() ? factory()(table) : nullptr;
}
