#pragma once
// Benchmarks run offscreen in a throwaway home folder, away from the user's data.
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
} // namespace benchhome
