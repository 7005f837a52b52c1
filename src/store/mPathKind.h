#pragma once
// What a path names, taken as it stands (a link is not followed: lstat), and
// the one way the program opens a file it reads whole: only a regular file,
// never through a link, never so that the open waits (a named pipe blocks an
// ordinary open until a writer comes; a device may never answer).
//
// Where a file is wanted and something else is there, the person is told what
// it is, in words (`what`: "is a link to "…"", "is a named pipe, not a file"),
// and it is left as it is: the preferences file, the data folder's own files,
// the file chosen for import, the targets of exports and printouts
// (store/mSaveFile).
//
// A path Qt can't name (bytes that are not UTF-8, as in a home folder made
// under another encoding) decodes to another name, one a new folder would get:
// `nameable` tells it, `shownBytes` shows such bytes as "\xFF".
#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

namespace mPathKind {

enum class Kind { None, File, Link, Folder, Pipe, Socket, Device };

// What is at `path` itself (a link is a link, wherever it leads).
Kind of(const QString &path);
// The path a link names, as the link holds it (made absolute against the
// link's folder); empty when `path` is no link.
QString linkTarget(const QString &path);

// In words, to follow the thing's name: "is a link to "/x/y"", "is a named
// pipe, not a file", "is a folder, not a file", "is a socket, not a file",
// "is a device, not a file", "is not there"; empty for a regular file.
QString what(const QString &path);

// Opens `path` to read if it is a regular file: never through a link, and
// anything else (a pipe, a device) is not opened at all. False (and `file`
// closed) otherwise, with `why` in words as `what` gives them, or the
// system's reason.
bool openToRead(QFile &file, const QString &path, QString *why = nullptr,
                QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Whether `raw` (a path as the system hands it over, from the environment)
// is the path Qt names when it decodes it: false for bytes that are not UTF-8.
bool nameable(const QByteArray &raw);
// The path for a person: its text, each byte that is no UTF-8 shown as "\xFF".
QString shownBytes(const QByteArray &raw);

} // namespace mPathKind
