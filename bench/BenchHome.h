#pragma once
// Benchmarks run offscreen in a throwaway home folder, away from the user's data.
#include "Factories.h"
#include "core/kvJL_logn.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

namespace benchhome {
inline void isolate(const QString &home)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

// Opens the program's application object as a benchmark uses it: the
// factories installed, credentials in memory, open after the last window
// closes; false when the open was fatal.
inline bool open(kvJL_logn &app)
{
    installFactories();
    app.setQuitOnLastWindowClosed(false);
    app.setCredentialStore(mCredentials::memory());
    app.open();
    return !app.isFatal();
}

// Ends the session of the moment; its journal window is gone on return.
inline void logOut()
{
    App()->startLogin(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace benchhome
