/*
 * Hands the lower layers callables that build the login, journal and preferences windows, reach
 * the preferences and alerts, show the keyring wait and run the search editor. A window is made
 * when its lambda runs, not when it is stored.
 */
#include "Factories.h"

#include "accounts/wind_logn.h"
#include "controls/rbc_efldText.h"
#include "core/kvJL_logn.h"
#include "dialogs/keyringWait.h"
#include "dialogs/wind_srchText.h"
#include "journal/wind_main.h"
#include "prefs/wind_pref.h"
#include "records/rbc_windData.h"

void installFactories()
{
    auto &windows = kvJL_core::windowFactories();
    windows.login = [] { return static_cast<QWidget *>(new wind_logn); };
    windows.journal = [] { return static_cast<QWidget *>(new wind_main); };
    windows.prefs = [] { return static_cast<QWidget *>(new wind_pref); };

    // App() is looked up inside the lambdas at each call, so nothing read at installation is kept.
    rbc_windData::setProgram(
        {[] { return static_cast<const Dictionary *>(App()->prefs()); },
         [](const QString &title, const QString &message) { App()->alertUser(-1, title, message); }});

    // A keyring request that waits for its person shows it.
    mCredentials::setWaitShown(&keyringWait::shown);

    rbc_efldText::setSearchEditor([](const std::shared_ptr<Dictionary> &settings, QWidget *window) {
        wind_srchText dlg;
        dlg.newSearch(settings, window);
        return dlg.settings();
    });
}
