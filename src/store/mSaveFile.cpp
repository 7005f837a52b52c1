/*
 * Writes a file through a locked part file in the target's folder and renames it over the target
 * at the end. open checks the target and its folder, clears away abandoned part files and makes a
 * new one. writeData gathers bytes in m_buffer, flushBuffer and writeOut send them on, and commit
 * flushes, syncs and renames. The first failure is kept in m_error and m_cause, and every later
 * stage tests ok() before going on. m_fd is 0 or above only while a part file is held, which lets
 * dropPart serve cancel, the destructor and a failed commit alike.
 */
#include "store/mSaveFile.h"

#include "store/mDataFolder.h"
#include "store/mPathKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// These three are shared by all mSaveFile objects of the process, so a test that sets them has to
// set them back; -1 means no limit.
qint64 g_failAfter = -1;
int g_failError = 0;
std::function<void()> g_partMade;
// A part file's name: the start of the target's name, "~", six letters or
// digits and kPartEnd.
constexpr int kRandom = 6;

QString folderOf(const QString &target) { return QDir::toNativeSeparators(QFileInfo(target).absolutePath()); }

// Works on encoded bytes: "/a/b.txt" gives "/a", while "/b.txt" and a path without a slash give
// "/".
QByteArray folderBytes(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}
QByteArray nameBytes(const QByteArray &path) { return path.mid(path.lastIndexOf('/') + 1); }

// The longest name the folder takes, in bytes.
long nameMax(const QByteArray &folder)
{
    // pathconf gives -1 both for an error and for "no limit"; 255 is used in either case.
    const long max = ::pathconf(folder.constData(), _PC_NAME_MAX);
    return max > 0 ? max : 255;
}

// Counted in encoded bytes: "~", six random characters and the 13 bytes of kPartEnd make 20.
qsizetype partExtra() { return 1 + kRandom + QFile::encodeName(mSaveFile::kPartEnd).size(); }

// The start of a part file's name for the target's name: as much of the name
// as fits, cut where a character ends.
QByteArray partStart(const QByteArray &name, long max)
{
    // With a limit of 255, a name of 250 bytes keeps its first 235. In UTF-8 a byte of the form
    // 10xxxxxx continues a character, so the cut moves back until it no longer splits one.
    qsizetype keep = qMin<qsizetype>(name.size(), qMax<qsizetype>(0, max - partExtra()));
    while (keep > 0 && keep < name.size() && (uchar(name[keep]) & 0xC0) == 0x80) --keep;
    return name.left(keep);
}

bool isPartName(const QByteArray &entry, const QByteArray &start)
{
    const QByteArray end = QFile::encodeName(mSaveFile::kPartEnd);
    // The exact length matters: without it the part files of a longer name that begins the same
    // way could match as well.
    if (entry.size() != start.size() + partExtra() || !entry.startsWith(start) || !entry.endsWith(end)) return false;
    if (entry[start.size()] != '~') return false;
    // The cast to uchar is needed because isalnum is undefined for negative char values, which
    // bytes above 127 can be.
    for (qsizetype i = start.size() + 1; i < start.size() + 1 + kRandom; ++i)
        if (!std::isalnum(uchar(entry[i]))) return false;
    return true;
}

// Translates the owner, group and other flags only; Qt's separate "User" flags are ignored, and no
// set-id or sticky bit can come from here.
int modeOf(QFileDevice::Permissions p)
{
    int mode = 0;
    if (p & QFileDevice::ReadOwner) mode |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) mode |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) mode |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) mode |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) mode |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) mode |= S_IXGRP;
    if (p & QFileDevice::ReadOther) mode |= S_IROTH;
    if (p & QFileDevice::WriteOther) mode |= S_IWOTH;
    if (p & QFileDevice::ExeOther) mode |= S_IXOTH;
    return mode;
}
} // namespace

const QString mSaveFile::kPartEnd = QStringLiteral(".halvorn-part");

void mSaveFile::failWritesAfter(qint64 bytes, int error)
{
    g_failAfter = bytes;
    g_failError = error;
}

void mSaveFile::whenPartMade(std::function<void()> made) { g_partMade = std::move(made); }

QString mSaveFile::inFolder(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return {};
    // cleanPath drops a trailing slash except for the root, so the test below keeps "/" from
    // becoming "//name". "/a/b/" with ":x" gives "/a/b/:x".
    QString base = QDir::cleanPath(folder);
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + name;
}

QString mSaveFile::refusedName(const QString &name)
{
    if (name.isEmpty()) return QStringLiteral("No file name was given");
    const QString quoted = QStringLiteral("The file name \"%1\" ").arg(name);
    // Tested before the checks for a blank at either end, which a name of blanks alone would also
    // meet. Only the first reason found is told.
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace(); }))
        return quoted + QStringLiteral("is only blanks");
    if (name == QLatin1String(".")) return quoted + QStringLiteral("names the folder itself");
    if (name == QLatin1String("..")) return quoted + QStringLiteral("names the folder above");
    const bool starts = name.front().isSpace(), ends = name.back().isSpace();
    if (starts && ends) return quoted + QStringLiteral("begins and ends with a blank");
    if (starts) return quoted + QStringLiteral("begins with a blank");
    if (ends) return quoted + QStringLiteral("ends with a blank");
    if (name.contains(QLatin1Char('/'))) return quoted + QStringLiteral("has \"/\" in it");
    if (name.contains(QChar(0))) return quoted + QStringLiteral("has a zero character in it");
    return {};
}

bool mSaveFile::isRooted(const QString &path) { return path.startsWith(QLatin1Char('/')); }

// An empty target stays empty so that open can refuse it. Names such as ":x" or "~/x" are not
// rooted, so they become plain paths below the current folder.
mSaveFile::mSaveFile(const QString &target)
    : m_target(target.isEmpty() || isRooted(target) ? target : QDir::currentPath() + QLatin1Char('/') + target)
{
}

// After a successful commit m_fd is -1, so this removes nothing; otherwise it takes the unfinished
// part file away.
mSaveFile::~mSaveFile() { cancel(); }

QString mSaveFile::causeOf(int error, const QString &target)
{
    // Looking at the disk here may change errno, which is why the error number comes in as an
    // argument.
    const QFileInfo info(target);
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("the disk is full");
    case EROFS: return QStringLiteral("the disk is read-only");
    case EACCES:
    case EPERM:
        // A permission error can come from the file or from its folder; an existing file that is
        // not writable is blamed first.
        if (info.exists() && !info.isWritable())
            return QStringLiteral("the file \"%1\" may not be written").arg(info.fileName());
        return QStringLiteral("the folder \"%1\" cannot be written").arg(folderOf(target));
    case ENOENT:
    case ENOTDIR: return QStringLiteral("the folder \"%1\" is not there").arg(folderOf(target));
    case ENAMETOOLONG: {
        const QByteArray path = QFile::encodeName(target);
        const long max = nameMax(folderBytes(path));
        const qsizetype bytes = nameBytes(path).size();
        // The system gives the same error for a long name and a long path. Both sizes are in
        // bytes, so 130 two-byte letters make 260 and exceed a limit of 255.
        if (bytes > max)
            return QStringLiteral("the file name is too long: it has %1 bytes, and a file written there may have "
                                  "%2 at most")
                .arg(bytes)
                .arg(max);
        return QStringLiteral("the path of the file is too long");
    }
    case EISDIR: return QStringLiteral("a folder of that name is there");
    case EFBIG: return QStringLiteral("the file is larger than the system allows");
    case EIO: return QStringLiteral("the disk could not write it (an input/output error)");
    case 0: return QStringLiteral("the disk refused part of the file");
    default: return QStringLiteral("the system refused it (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString mSaveFile::told(const QString &failed, const QString &nothing) const
{
    QString text = failed + QStringLiteral(": ") + m_cause + QStringLiteral(". ") + nothing;
    return text + (m_earlier ? QStringLiteral("; the earlier file is as it was.") : QStringLiteral("."));
}

void mSaveFile::failWith(int error, const QString &cause)
{
    // The first failure wins; later ones are mostly its consequences and would hide the real
    // cause.
    if (!ok()) return;
    // An unknown error is stored as -1, since 0 would read as success.
    m_error = error == 0 ? -1 : error;
    m_cause = cause;
    // writeOut may be reading from this very buffer when it fails, so its loop must test ok()
    // before it touches the data again.
    m_buffer.clear();
}

void mSaveFile::fail(int error)
{
    // Tested here as well as in failWith, so the folder is not probed again for a file that has
    // already failed.
    if (!ok()) return;
    // A write the system refused without a number: ask the folder what it takes.
    if (error == 0) error = mDataFolder::writeProbe(QFileInfo(m_target).absolutePath());
    failWith(error, causeOf(error, m_target));
}

bool mSaveFile::ownPart(int fd, const QByteArray &part)
{
    // Held while it is written, so no later writer takes it for one a kill
    // left. Between its making and this lock another writer's clean-up may
    // have opened it, found it free and removed it: the lock waits for such a
    // clean-up to end (it holds a part file only for a moment), and the file
    // counts as this writer's only while its name still leads to it.
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    // The open descriptor and the name are compared by inode and device. A link count of 0 means
    // the file was removed, and a mismatch means the name now leads to another file.
    struct stat held {}, named {};
    return locked == 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(part.constData(), &named) == 0
           && held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

int mSaveFile::removeLeftParts(const QString &target)
{
    const QByteArray path = QFile::encodeName(target);
    const QByteArray folder = folderBytes(path);
    // Long names that share their first bytes share this pattern too, so a match alone does not
    // prove a file abandoned; the lock below decides.
    const QByteArray start = partStart(nameBytes(path), nameMax(folder));
    DIR *dir = ::opendir(folder.constData());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!isPartName(name, start)) continue;
        const QByteArray part = folder + '/' + name;
        // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a named pipe of a matching name from
        // blocking the open. Reading access is enough for flock.
        const int fd = ::open(part.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // The lock is tried without waiting and held across the unlink, so a writer waiting in
        // ownPart wakes to find its name gone and makes a new part file.
        struct stat held {}, named {};
        // One a running writer holds is its own: left alone.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(part.constData(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev
            && ::unlink(part.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

bool mSaveFile::open()
{
    // Opening again drops a part file still in progress, before the state of the last attempt is
    // reset.
    cancel();
    m_earlier = false;
    m_written = 0;
    m_error = 0;
    m_cause.clear();
    m_buffer.clear();
    m_final = QFile::encodeName(m_target);
    if (m_target.isEmpty()) {
        failWith(ENOENT, causeOf(ENOENT, m_target));
        return false;
    }
    // Must come before the stat below, which follows links and would report on the file a link
    // names.
    if (!targetTakesAFile()) return false;
    const QByteArray folder = folderBytes(m_final);
    struct stat earlier {};
    // -1 means there is no earlier mode to copy, so the part file keeps what 0666 and the umask
    // give it.
    m_mode = -1;
    if (::stat(m_final.constData(), &earlier) == 0) {
        if (S_ISDIR(earlier.st_mode)) {
            failWith(EISDIR, causeOf(EISDIR, m_target));
            return false;
        }
        m_earlier = S_ISREG(earlier.st_mode);
        // A rename needs write permission on the folder, not on the file it replaces, so without
        // this test a write-protected file would be replaced.
        if (::access(m_final.constData(), W_OK) != 0 && errno == EACCES) {
            failWith(EACCES, causeOf(EACCES, m_target));
            return false;
        }
        // Keeps the permission, set-id and sticky bits and drops the bits for the file type.
        m_mode = int(earlier.st_mode & 07777);
    }
    struct stat place {};
    if (::stat(folder.constData(), &place) != 0 || !S_ISDIR(place.st_mode)) {
        failWith(ENOENT, causeOf(ENOENT, m_target));
        return false;
    }
    const long max = nameMax(folder);
    // The part file's name is shortened to fit, so a target name that is too long would otherwise
    // show up only at the rename, after everything was written.
    if (nameBytes(m_final).size() > max) {
        failWith(ENAMETOOLONG, causeOf(ENAMETOOLONG, m_target));
        return false;
    }
    removeLeftParts(QFile::decodeName(m_final));

    const QByteArray start = folder + '/' + partStart(nameBytes(m_final), max) + '~';
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    int error = 0;
    // Another round follows when the name is taken or when another writer's clean-up removed the
    // new file before its lock; any other error ends the loop.
    for (int round = 0; round < 100 && m_fd < 0; ++round) {
        QByteArray part = start;
        // bounded(62) gives 0 to 61, which covers the 26 + 26 + 10 characters and leaves out the
        // closing zero.
        for (int i = 0; i < kRandom; ++i) part += kLetters[QRandomGenerator::global()->bounded(62)];
        part += QFile::encodeName(kPartEnd);
        // O_EXCL makes the call fail if the name exists, so a file that is already there is never
        // opened or overwritten.
        const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            if (error != EEXIST) break;
            continue;
        }
        if (g_partMade) g_partMade();
        if (ownPart(fd, part)) {
            m_fd = fd;
            m_part = part;
        } else {
            ::close(fd); // taken for a left one by another writer's clean-up: made anew
        }
    }
    if (m_fd < 0) {
        fail(error);
        return false;
    }
    // fchmod is not narrowed by the umask, unlike the mode given to open, so the earlier file's
    // bits are asked for exactly.
    if (m_mode >= 0) ::fchmod(m_fd, mode_t(m_mode));
    m_buffer.reserve(kBuffer);
    // Unbuffered, because m_buffer does the gathering; with a second buffer in QIODevice, bytes
    // could wait where flushBuffer does not reach them.
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool mSaveFile::setPermissions(QFileDevice::Permissions permissions)
{
    // Works only between open and the end of the write, as it changes the part file itself; open
    // resets m_mode, so a mode cannot be set ahead.
    if (m_fd < 0) return false;
    m_mode = modeOf(permissions);
    return ::fchmod(m_fd, mode_t(m_mode)) == 0;
}

bool mSaveFile::writeOut(const char *data, qint64 len)
{
    while (len > 0 && ok()) {
        qint64 allowed = len;
        // With a test limit of 100, 60 bytes written and 80 to come, 40 are still written and then
        // the failure is raised.
        const bool refused = g_failAfter >= 0 && m_written + len > g_failAfter;
        if (refused) allowed = qMax<qint64>(0, g_failAfter - m_written);
        // Cleared so that a write that returns 0 without an error reaches fail as 0, which makes
        // it probe the folder.
        errno = 0;
        const ssize_t written = allowed > 0 ? ::write(m_fd, data, size_t(allowed)) : 0;
        const int error = errno;
        // A signal interrupted the write before any byte went out, so the same bytes are tried
        // again. A short write also loops, with the pointer moved on.
        if (written < 0 && error == EINTR) continue;
        if (written > 0) {
            m_written += written;
            data += written;
            len -= written;
        }
        if (refused) fail(g_failError);
        else if (written <= 0) fail(error);
    }
    return ok();
}

bool mSaveFile::flushBuffer()
{
    if (!ok()) return false;
    if (m_buffer.isEmpty()) return true;
    const bool done = writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0); // keeps its room
    return done;
}

qint64 mSaveFile::writeData(const char *data, qint64 len)
{
    // Returning len means the bytes were accepted, not that they are on the disk; a failure may
    // show only at a later write or at commit.
    if (!ok() || m_fd < 0) return -1;
    // With 65000 bytes gathered, 1000 more would pass 65536, so the old bytes go out first. This
    // also keeps the order right when a large block skips the buffer.
    if (m_buffer.size() + len > kBuffer) {
        if (!flushBuffer()) return -1;
        // A block as large as the buffer goes straight to the disk.
        if (len >= kBuffer) return writeOut(data, len) ? len : -1;
    }
    m_buffer.append(data, len);
    return len;
}

bool mSaveFile::writeAll(QByteArrayView bytes)
{
    return ok() && isOpen() && write(bytes.data(), bytes.size()) == bytes.size();
}

void mSaveFile::dropPart()
{
    // Does nothing for a file never opened or already finished, so repeated calls are harmless.
    // m_error and m_cause are left alone, so cause() still answers afterwards.
    if (m_fd >= 0) {
        ::unlink(m_part.constData()); // removed while still held
        ::close(m_fd);
    }
    m_fd = -1;
    m_part.clear();
    m_buffer.clear();
    if (isOpen()) QIODevice::close();
}

bool mSaveFile::commit()
{
    // A second commit, or one after cancel, returns false here without recording a cause.
    if (!isOpen() || m_fd < 0) return false;
    // The result is not needed, because a failed flush is seen through ok() in the next lines.
    flushBuffer();
    if (ok() && m_sync && ::fsync(m_fd) != 0) fail(errno); // a disk may refuse the bytes only when they go out
    // Comes after the sync, so the target's name does not lead to bytes the disk has yet to
    // accept. Both names are in one folder, and rename swaps the file in a single step.
    if (ok() && ::rename(m_part.constData(), m_final.constData()) != 0) fail(errno);
    if (!ok()) {
        dropPart();
        return false;
    }
    ::close(m_fd);
    // Clearing these after the rename tells the destructor that there is no part file left to
    // remove.
    m_fd = -1;
    m_part.clear();
    QIODevice::close();
    return true;
}

bool mSaveFile::copy(const QString &from, const QString &to, QString *cause)
{
    // The source is opened first, so an unreadable one leaves the target's folder untouched.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (cause) *cause = QStringLiteral("the file \"%1\" could not be read").arg(from);
        return false;
    }
    mSaveFile out(to);
    bool done = out.open();
    if (done) out.setPermissions(source.permissions()); // the copy is no more readable than the file
    while (done && !source.atEnd()) {
        // Reads 1 MiB at a time, so a large file is never held in memory whole. On a read error
        // the early return lets the destructor of `out` drop the part file.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            if (cause) *cause = QStringLiteral("the file \"%1\" could not be read").arg(from);
            return false;
        }
        done = out.writeAll(chunk);
    }
    done = done && out.commit();
    if (!done && cause) *cause = out.cause();
    return done;
}

void mSaveFile::cancel() { dropPart(); }

bool mSaveFile::targetTakesAFile()
{
    using mPathKind::Kind;
    // A folder passes here because open reports it as EISDIR. For the rest the error number only
    // marks the failure; the words come from mPathKind::what.
    const Kind kind = mPathKind::of(m_target);
    if (kind == Kind::None || kind == Kind::File || kind == Kind::Folder) return true;
    failWith(kind == Kind::Link ? ELOOP : EEXIST, QStringLiteral("it ") + mPathKind::what(m_target));
    return false;
}
