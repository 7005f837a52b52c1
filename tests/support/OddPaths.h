#pragma once
// Something other than a file where the program wants one (a link to a file
// of the person's, a link to nothing, a named pipe, a folder), for the tests
// that check it is told and left as it is.
#include "TestMain.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/stat.h>

namespace oddpath {

// What a link's file holds.
inline const QByteArray kOwn("the person's own file");

// Makes `what` at `at`: "link" (to `named`, made holding kOwn), "dangling"
// (a link to `named`, which is not there), "pipe" or "folder". False when it
// could not be made.
inline bool make(const QString &what, const QString &at, const QString &named)
{
    QFile::remove(named);
    if (what == QLatin1String("link")) testenv::writeFile(named, kOwn);
    if (what == QLatin1String("link") || what == QLatin1String("dangling")) return QFile::link(named, at);
    if (what == QLatin1String("pipe")) return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
    if (what == QLatin1String("folder")) return QDir().mkdir(at);
    return false;
}

// Whether `at` is still what `make` made there: a link still naming `named`
// (its file byte for byte as it was, or still not there), the pipe, the folder.
inline bool stays(const QString &what, const QString &at, const QString &named)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(at).constData(), &info) != 0) return false;
    if (what == QLatin1String("link"))
        return S_ISLNK(info.st_mode) && QFileInfo(at).symLinkTarget() == named && testenv::readFile(named) == kOwn;
    if (what == QLatin1String("dangling"))
        return S_ISLNK(info.st_mode) && QFileInfo(at).symLinkTarget() == named && !QFileInfo::exists(named);
    if (what == QLatin1String("pipe")) return S_ISFIFO(info.st_mode);
    if (what == QLatin1String("folder")) return S_ISDIR(info.st_mode);
    return false;
}

// Removes what `make` made (a link's file too).
inline void remove(const QString &at, const QString &named)
{
    if (!QFile::remove(at)) QDir(at).removeRecursively();
    QFile::remove(named);
}

} // namespace oddpath
