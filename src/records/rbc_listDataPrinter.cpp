/*
 * Keeps one program-wide factory for printers and one for import parsers; make hands the table
 * name to the stored factory and answers null until setFactory has run.
 */
#include "rbc_listDataPrinter.h"

namespace {
rbc_listDataPrinter::Factory &factory()
{
    // Built on the first call, so setFactory works even during static initialisation.
    static rbc_listDataPrinter::Factory f;
    return f;
}
} // namespace

void rbc_listDataPrinter::setFactory(Factory f) { factory() = std::move(f); }

std::unique_ptr<rbc_listDataPrinter> rbc_listDataPrinter::make(const QString &table)
{
    return factory() ? factory()(table) : nullptr;
}

// ---- import parsers (records/rbc_listDataImporter.h) ------------------------------
#include "rbc_listDataImporter.h"

namespace {
rbc_listDataImporter::Factory &importerFactory()
{
    static rbc_listDataImporter::Factory f;
    return f;
}
} // namespace

void rbc_listDataImporter::setFactory(Factory f) { importerFactory() = std::move(f); }

std::unique_ptr<rbc_listDataImporter> rbc_listDataImporter::make(const QString &table)
{
    return importerFactory() ? importerFactory()(table) : nullptr;
}
