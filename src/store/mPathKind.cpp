/*
 * Tells what a path names from its lstat mode, and opens regular files without following a link in
 * the last part of the path. `openToRead` asks twice, by path before the open and by descriptor
 * after it, because the path can come to name something else in between. Both answers go through
 * `kindOf` and `words`, so a refusal reads the same whichever check made it. The byte functions
 * deal with names that don't survive Qt's decoding.
 */
#include "store/mPathKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mPathKind {

namespace {
Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode)) return Kind::File;
    if (S_ISLNK(mode)) return Kind::Link;
    if (S_ISDIR(mode)) return Kind::Folder;
    if (S_ISFIFO(mode)) return Kind::Pipe;
    if (S_ISSOCK(mode)) return Kind::Socket;
    // Character and block devices end here, as does any mode not recognised above.
    return Kind::Device;
}

QString words(Kind kind, const QString &path)
{
    switch (kind) {
    case Kind::File: return {};
    case Kind::None: return QStringLiteral("is not there");
    case Kind::Link: return QStringLiteral("is a link to \"%1\"").arg(QDir::toNativeSeparators(linkTarget(path)));
    case Kind::Folder: return QStringLiteral("is a folder, not a file");
    case Kind::Pipe: return QStringLiteral("is a named pipe, not a file");
    case Kind::Socket: return QStringLiteral("is a socket, not a file");
    case Kind::Device: return QStringLiteral("is a device, not a file");
    }
    return {};
}

// The length of the UTF-8 sequence at `i`, or 0 when the byte there starts none.
qsizetype sequenceAt(const QByteArray &raw, qsizetype i)
{
    // The lead byte gives the length, and each byte after it must be of the form 10xxxxxx: C3 A9
    // gives 2, C3 28 gives 0. C0, C1 and F5 upwards start no sequence.
    const uchar c = uchar(raw[i]);
    const qsizetype n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > raw.size()) return 0;
    for (qsizetype k = 1; k < n; ++k)
        if ((uchar(raw[i + k]) & 0xC0) != 0x80) return 0;
    // Overlong forms and surrogates don't come back as they went.
    const QByteArray one = raw.mid(i, n);
    return QString::fromUtf8(one).toUtf8() == one ? n : 0;
}
} // namespace

Kind of(const QString &path)
{
    struct stat info {};
    // Any lstat failure counts as None, so a folder on the way that may not be searched reads the
    // same as a missing file.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0) return Kind::None;
    return kindOf(info.st_mode);
}

QString linkTarget(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
    // readlink fails on anything but a link, which gives the empty answer. It writes no
    // terminator, so the count sets the length.
    if (n <= 0) return {};
    target.truncate(qsizetype(n));
    const QString named = QFile::decodeName(target);
    if (named.startsWith(QLatin1Char('/'))) return QDir::cleanPath(named);
    // A relative target counts from the link's folder, not the working directory: `../c` in
    // `/a/b/link` gives `/a/c`.
    return QDir::cleanPath(QFileInfo(path).absolutePath() + QLatin1Char('/') + named);
}

QString what(const QString &path) { return words(of(path), path); }

bool openToRead(QFile &file, const QString &path, QString *why, QIODevice::OpenMode mode)
{
    file.close();
    const auto refuse = [why](const QString &words) {
        if (why) *why = words;
        return false;
    };
    // Anything but a file is told without being opened (a device may act on an open).
    const Kind kind = of(path);
    if (kind != Kind::File) return refuse(words(kind, path));
    // It may have been swapped since: the open itself follows no link and
    // waits on nothing, and what it opened is asked again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(QString::fromLocal8Bit(std::strerror(errno)).toLower());
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close may change errno, so the reason is kept first.
        const int error = errno;
        ::close(fd);
        return refuse(QString::fromLocal8Bit(std::strerror(error)).toLower());
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(words(kindOf(info.st_mode), path));
    }
    // A regular file: read as any other.
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK was only for the open; reads go on without it.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Once this succeeds, `file` owns the descriptor and closes it; on every failure before that
    // it is closed here.
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    return true;
}

// A lone byte E9 decodes to the replacement character, which encodes as EF BF BD, so the
// comparison fails.
bool nameable(const QByteArray &raw) { return QFile::encodeName(QFile::decodeName(raw)) == raw; }

QString shownBytes(const QByteArray &raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size();) {
        const qsizetype n = sequenceAt(raw, i);
        if (n == 0) {
            // Only one byte is passed over, so what follows gets its own chance to be read as
            // text: C3 28 shows as `\xC3(`.
            out += QStringLiteral("\\x") + QString::number(uint(uchar(raw[i])), 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
            continue;
        }
        out += QString::fromUtf8(raw.mid(i, n));
        i += n;
    }
    return out;
}

} // namespace mPathKind
