// The journal list's printer, import parser and export writer, and what it
// answers of the session and the preferences.
#include "rbc_listMain.h"

#include "core/kvJL_logn.h"
#include "export/rbc_xprtMain.h"
#include "import/rbc_mprtMain.h"
#include "print/rbc_prntMain.h"
#include "records/rbc_listDataExporter.h"
#include "records/rbc_listDataImporter.h"
#include "records/rbc_listDataPrinter.h"

// Ties the journal's concrete printer, parser and writer to this list: each maker binds one class
// to lambdas that call back into the list's own data methods. The lambdas hold `this`, so the list
// must still exist whenever one of them runs.
std::unique_ptr<rbc_listDataPrinter> rbc_listMain::makePrinter()
{
    return rbc_listDataPrinter::bound<rbc_prntMain>([this](rbc_prntMain &printer) { dataPrint(printer); },
                                                    [this](rbc_prntMain &printer) { return printReady(printer); });
}

std::unique_ptr<rbc_listDataImporter> rbc_listMain::makeImporter()
{
    return rbc_listDataImporter::bound<rbc_mprtMain>([this](rbc_mprtMain &parser) { dataImport(parser); });
}

std::unique_ptr<rbc_listDataExporter> rbc_listMain::makeExporter()
{
    return rbc_listDataExporter::bound<rbc_xprtMain>([this](rbc_xprtMain &writer) { dataExport(writer); });
}

// Asked of the application at each call and not kept here, so a caller gets the session as it is
// then.
mSession rbc_listMain::dataSession() { return App()->session(); }

const Dictionary *rbc_listMain::dataPrefs() { return App()->prefs(); }
