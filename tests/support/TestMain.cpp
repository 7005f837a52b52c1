/*
 * Redirects a test process's environment into one folder, and gives tests whole-file reads and
 * writes plus the application's credential store.
 */
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace testenv {

void isolate(const QString &dir)
{
    qputenv("HOME", dir.toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (dir + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (dir + QStringLiteral("/Documents")).toUtf8());
    QDir(dir).mkpath(QStringLiteral("Documents"));
    QStandardPaths::setTestModeEnabled(true);
}

// Null when the installed store is of another type.
mCredentialsMemory *credentials() { return dynamic_cast<mCredentialsMemory *>(App()->credentialStore()); }

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// A missing or unreadable file gives the same empty result as an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace testenv
