#include "prefsWrite.h"

#include "core/kvJL_logn.h"

#include <QDir>

bool savePrefsTold()
{
    kvJL_logn *app = App();
    if (!app || !app->prefs()) return false;
    if (app->savePrefs()) return true;
    app->alertUser(1, QStringLiteral("Preferences Warning"),
                   QStringLiteral("The preferences could not be written to \"%1\": %2.  They stay in effect "
                                  "until Halvorn quits, which tries to write them again.")
                       .arg(QDir::toNativeSeparators(kvJL_core::prefsFilePath()), app->prefsUnwritten()));
    return false;
}
