/*
 * Saves the preferences and words the warning by the reason the save failed.
 */
#include "prefsWrite.h"

#include "core/kvJL_logn.h"

#include <QDir>

bool savePrefsTold()
{
    kvJL_logn *app = App();
    if (!app || !app->prefs()) return false;
    if (app->savePrefs()) return true;
    // Tested before the general failure below: a text in prefsLeft means the file is being left
    // alone, so this warning must not promise another try at quitting. That text itself opens the
    // message.
    if (!app->prefsLeft().isEmpty()) {
        // Told at the start; told again where the person saves and is not kept.
        app->alertUser(1, QStringLiteral("Preferences Warning"),
                       app->prefsLeft()
                           + QStringLiteral("  Halvorn leaves it as it is: the preferences stay in effect until "
                                            "Halvorn quits, and are not kept."));
        return false;
    }
    app->alertUser(1, QStringLiteral("Preferences Warning"),
                   QStringLiteral("The preferences could not be written to \"%1\": %2.  They stay in effect "
                                  "until Halvorn quits, which tries to write them again.")
                       .arg(QDir::toNativeSeparators(kvJL_core::prefsFilePath()), app->prefsUnwritten()));
    return false;
}
