#include "Factories.h"

#include "accounts/wind_logn.h"
#include "controls/rbc_efldText.h"
#include "core/kvJL_logn.h"
#include "dialogs/wind_srchText.h"
#include "journal/wind_main.h"
#include "prefs/wind_pref.h"
#include "import/rbc_mprtClas.h"
#include "import/rbc_mprtMain.h"
#include "print/rbc_prntClas.h"
#include "print/rbc_prntMain.h"
#include "records/rbc_listDataImporter.h"
#include "records/rbc_listDataPrinter.h"
#include "store/mSchema.h"

void installFactories()
{
    auto &windows = kvJL_core::windowFactories();
    windows.login = [] { return static_cast<QWidget *>(new wind_logn); };
    windows.journal = [] { return static_cast<QWidget *>(new wind_main); };
    windows.prefs = [] { return static_cast<QWidget *>(new wind_pref); };

    rbc_efldText::setSearchEditor([](const std::shared_ptr<Dictionary> &settings, QWidget *window) {
        wind_srchText dlg;
        dlg.newSearch(settings, window);
        return dlg.settings();
    });

    // The page printers of the record lists, by table.
    rbc_listDataPrinter::setFactory([](const QString &table) -> std::unique_ptr<rbc_listDataPrinter> {
        if (table == mSchema::kMain) return std::make_unique<rbc_prntMain>();
        if (table == mSchema::kClas) return std::make_unique<rbc_prntClas>();
        return nullptr;
    });

    // The import parsers of the record lists, by table.
    rbc_listDataImporter::setFactory([](const QString &table) -> std::unique_ptr<rbc_listDataImporter> {
        if (table == mSchema::kMain) return std::make_unique<rbc_mprtMain>();
        if (table == mSchema::kClas) return std::make_unique<rbc_mprtClas>();
        return nullptr;
    });
}
