// The journal window's menus: which items it enables and the commands of the
// File, Search, View, Window and Help menus.
#include "wind_main.h"

#include "rbc_listMain.h"
#include "store/mPrefKeys.h"

#include "controls/rbc_efldCore.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "core/mSystemDialog.h"
#include "dialogs/dialogShell.h"
#include "dialogs/wind_about.h"
#include "records/rbc_popmClass.h"

#include <QAction>

const QString wind_main::kMakerSite = QStringLiteral("https://www.brondwick.com");
const QString wind_main::kMakerHome = kMakerSite + QStringLiteral("/");
const QString wind_main::kMakerFeedback = kMakerSite + QStringLiteral("/Brondwick/feedback/");

namespace {
// File items by index.
enum FileItem {
    Save = 0,
    Edit = 1,
    Delete = 2,
    Close = 3,
    Import = 4,
    Export = 5,
    PageSetup = 6,
    Print = 7,
    LogOut = 8,
    Report = 9
};
// The Search item that goes to a line; the others search.
constexpr int kGoTo = 3;
constexpr int kViewItems = 4;

void enable(const QString &name, int index, bool on = true)
{
    if (QAction *item = mbar_main::instance()->item(name, index)) item->setEnabled(on);
}

void enableFile(int index, bool on = true) { enable(QStringLiteral("mi_file"), index, on); }

bool hasText(const Dictionary *prefs, const QString &key) { return !prefs->value(key).toString().isEmpty(); }
} // namespace

void wind_main::dataMenuEnable()
{
    const Dictionary *prefs = App()->prefs();
    enable(QStringLiteral("mi_about"), -1);
    enable(QStringLiteral("mi_bw7K"), 1);
    enable(QStringLiteral("mi_bw7K"), 0);
    // As the Save button: a changed entry with a description.
    enableFile(Save, isChanged() && fld_entry->hasString());
    if (list_main->hasSelections()) {
        const bool one = list_main->selectedCount() == 1;
        enableFile(Delete, one);
        enableFile(Edit, one);
    }
    const bool rows = list_main->rowCount() > 0;
    // An export can be brought back into a journal without entries (a new account's).
    enableFile(Import);
    if (rows) {
        for (const int i : {PageSetup, Print, Export}) enableFile(i);
        enableFile(Report, reportObject() && prefs && prefs->boolean(mPrefKeys::wtQn) && hasText(prefs, mPrefKeys::mhst)
                               && hasText(prefs, mPrefKeys::mprt));
    }
    // Close Window, its key and the close box log out under automatic login
    // too: Log Out says so as they do (the next start logs in again).
    enableFile(LogOut);
    enable(QStringLiteral("mi_prefs"), -1);
    if (rows) {
        enable(QStringLiteral("mi_navi"), kGoTo);
        enable(QStringLiteral("mi_navi"), 0);
        const bool repeat = list_main->hasSearch();
        enable(QStringLiteral("mi_navi"), 1, repeat);
        enable(QStringLiteral("mi_navi"), 2, repeat);
    }
    // The View items stay available even when the View shows no entry, so
    // that "All" can always be chosen again.
    for (int i = 0; i < kViewItems; ++i) enable(QStringLiteral("mi_view"), i);
    enable(QStringLiteral("mi_wind"), 3);
    enable(QStringLiteral("mi_wind"), 2);
}

bool wind_main::editMenuFile(int index)
{
    switch (index) {
    case Save: saveEntry(true); return true;
    case Edit: list_main->edit(); return true;
    case Delete: deleteSelected(); return true;
    case Import: list_main->importRecords(); return true;
    case Export: list_main->exportRecords(); return true;
    case PageSetup: list_main->setPrinter(); return true;
    case Print: list_main->print(); return true;
    case LogOut: close(); return true;
    case Report: sendReport(App()->userID()); return true;
    default: return false; // Close Window: the base closes the window
    }
}

bool wind_main::menuAction(const QString &name, int index)
{
    if (name == QLatin1String("mi_navi")) return _mi_navi_Action(index);
    if (name == QLatin1String("mi_view")) return _mi_view_Action(index);
    if (name == QLatin1String("mi_about")) return _mi_about_Action();
    if (name == QLatin1String("mi_bw7K")) return _mi_bw7K_Action(index);
    return rbc_windData::menuAction(name, index);
}

bool wind_main::_mi_navi_Action(int index)
{
    if (index == kGoTo) list_main->jumpTo();
    else list_main->search(index);
    return true;
}

bool wind_main::_mi_view_Action(int index)
{
    for (int i = 0; i < kViewItems; ++i)
        if (QAction *item = mi_view(i)) item->setChecked(i == index);
    list_main->update();
    return true;
}

bool wind_main::_mi_wind_Action(int index)
{
    switch (index) {
    case 3: openBio(); return true;
    case 2:
        openCategories();
        // Category names may have changed: the entries and the pop-up follow
        // (the entries first: they show what a note about the editor's category tells).
        list_main->update();
        db_opsClassUpdate();
        return true;
    default: return rbc_windData::_mi_wind_Action(index);
    }
}

bool wind_main::_mi_about_Action()
{
    wind_about about(this);
    dialogShell::runWithin(&about, this);
    return true;
}

bool wind_main::_mi_bw7K_Action(int index)
{
    const QString address = index == 0 ? kMakerHome : index == 1 ? kMakerFeedback : QString();
    if (address.isEmpty() || mSystemDialog::openWebPage(address)) return true;
    // Nothing may fail unseen: the person gets the address to open it another way.
    mDialog::show(this, mDialog::Icon::Caution,
                  index == 0 ? QStringLiteral("About Brondwick") : QStringLiteral("Report a Bug"),
                  QStringLiteral("The web page could not be opened: no web browser could be started."),
                  QStringLiteral("Its address is %1. Open it in a web browser yourself.").arg(address));
    return true;
}
