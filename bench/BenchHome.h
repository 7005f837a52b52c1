#pragma once
// Benchmarks run offscreen in a throwaway home folder, away from the user's data.
#include "Factories.h"
#include "core/kvJL_logn.h"
#include "store/mDatabase.h"

#include <QCryptographicHash>
#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace benchhome {

// The MD5 digest of some bytes (a password as the program hashes it).
inline QByteArray md5(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }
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

// The start of a benchmark: its home folder (a throwaway one unless given)
// isolated, then the application object made and opened in it.
//     benchhome::Program program(argc, argv);
//     if (!program.opened()) return 1;
class Program {
public:
    Program(int &argc, char **argv, const QString &home = QString())
        : m_home(home), m_app(argc, argv), m_opened(open(m_app))
    {}
    bool opened() const { return m_opened; }
    QString home() const { return m_home.path; }
    // Frees the data folder (for a fresh process that opens it).
    void close() { m_app.close(); }

private:
    struct Home {
        explicit Home(const QString &given)
        {
            if (given.isEmpty()) dir.emplace();
            path = given.isEmpty() ? dir->path() : given;
            isolate(path);
        }
        std::optional<QTemporaryDir> dir;
        QString path;
    };
    Home m_home;
    kvJL_logn m_app;
    bool m_opened;
};

// Ends the session of the moment; its journal window is gone on return.
// Runs one statement on a file of the data folder; a failure is printed.
inline void exec(const QString &file, const QString &sql, const QVariantList &values = {})
{
    mDatabase db(file);
    if (!db.connect()) return;
    db.exec(sql, values);
    if (db.error()) std::printf("  (failed: %s)\n", qPrintable(db.errorText()));
}

inline void logOut()
{
    App()->startLogin(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace benchhome
