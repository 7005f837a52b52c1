#include "store/mFolderLock.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the lock file without following a link and without waiting on a pipe;
// `made` tells whether this call made it.
int openLockFile(const QByteArray &name, bool &made, bool &readOnly)
{
    made = readOnly = false;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | flags, 0600);
    if (fd >= 0) {
        made = true;
        return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(name.constData(), O_RDWR | flags);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A file this copy may not write (or on a disk that takes no writes):
        // the lock is still taken on it, to learn whether a copy holds it.
        fd = ::open(name.constData(), O_RDONLY | flags);
        if (fd < 0 && errno == EACCES && ::chmod(name.constData(), 0600) == 0)
            fd = ::open(name.constData(), O_RDONLY | flags);
        readOnly = fd >= 0;
    }
    return fd;
}
} // namespace

mFolderLock::mFolderLock(const QString &path) : m_path(path) {}

mFolderLock::~mFolderLock() { release(); }

mFolderLock::Taken mFolderLock::take()
{
    release(Remove::Nothing);
    m_foundLeft = false;
    m_error = 0;
    const QByteArray name = QFile::encodeName(m_path);
    // The folder first: held without a byte written.
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : name.left(slash);
    m_dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd >= 0 && ::flock(m_dirFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_dirFd);
        m_dirFd = -1;
        if (error == EWOULDBLOCK) return Taken::Held;
        m_error = error;
        return Taken::Failed;
    }
    const auto failed = [this](int error) {
        m_error = error;
        if (m_dirFd >= 0) ::close(m_dirFd);
        m_dirFd = -1;
        return Taken::Failed;
    };
    // A few rounds at most: each one that ends early met a copy that was just
    // closing (its file went) or a stale file taken away to be made anew.
    for (int round = 0; round < 50; ++round) {
        bool made = false, readOnly = false;
        const int fd = openLockFile(name, made, readOnly);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT) continue; // removed by a copy that closed just now
            // No room for the file: the folder's lock keeps other copies away.
            if ((error == ENOSPC || error == EDQUOT) && m_dirFd >= 0) return Taken::Yes;
            return failed(error);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                failed(0);
                return Taken::Held;
            }
            if (error == EINTR) continue;
            return failed(error);
        }
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) != 0 || ::lstat(name.constData(), &named) != 0 || !sameFile(locked, named)) {
            ::close(fd); // the file was removed or replaced meanwhile: the lock is on the new one
            continue;
        }
        if (!S_ISREG(locked.st_mode)) {
            ::close(fd);
            return failed(EEXIST); // something else has the lock's name
        }
        if (!made) m_foundLeft = true;
        if (readOnly) {
            // No copy holds it and it can't be written: made anew.
            const bool removed = ::unlink(name.constData()) == 0;
            const int error = errno;
            ::close(fd);
            if (removed) continue;
            return failed(error);
        }
        m_fd = fd;
        return Taken::Yes;
    }
    return failed(EAGAIN);
}

mFolderLock::Blocker mFolderLock::blocker() const
{
    struct stat named {};
    if (::lstat(QFile::encodeName(m_path).constData(), &named) != 0) return Blocker::None;
    if (S_ISLNK(named.st_mode)) return Blocker::Link;
    if (S_ISDIR(named.st_mode)) return Blocker::Folder;
    if (!S_ISREG(named.st_mode)) return Blocker::NotAFile;
    return named.st_uid != ::geteuid() ? Blocker::OtherOwner : Blocker::None;
}

QString mFolderLock::blockerOwner() const
{
    struct stat named {};
    if (::lstat(QFile::encodeName(m_path).constData(), &named) != 0) return {};
    if (const passwd *user = ::getpwuid(named.st_uid)) return QString::fromLocal8Bit(user->pw_name);
    return QString::number(named.st_uid);
}

bool mFolderLock::claim()
{
    if (m_fd < 0) {
        m_error = noRoom() ? ENOSPC : 0;
        return false;
    }
    const QByteArray info = QByteArray::number(qint64(::getpid())) + "\nhalvorn\n"
                            + QSysInfo::machineHostName().toUtf8() + '\n';
    const ssize_t written = ::pwrite(m_fd, info.constData(), size_t(info.size()), 0);
    if (written != info.size()) {
        m_error = written < 0 ? errno : ENOSPC; // a short write sets no errno
        return false;
    }
    if (::ftruncate(m_fd, info.size()) != 0) {
        m_error = errno;
        return false;
    }
    QFile::remove(m_path + QStringLiteral(".rmlock"));
    return true;
}

bool mFolderLock::holds() const
{
    if (noRoom()) return true;
    struct stat locked {}, named {};
    return m_fd >= 0 && ::fstat(m_fd, &locked) == 0
           && ::lstat(QFile::encodeName(m_path).constData(), &named) == 0 && sameFile(locked, named);
}

void mFolderLock::release(Remove what)
{
    // The folder's lock goes last, once the file is gone.
    const auto releaseFolder = [this] {
        if (m_dirFd >= 0) ::close(m_dirFd);
        m_dirFd = -1;
    };
    if (m_fd < 0) return releaseFolder();
    // Removed while still held, so that no other copy takes a lock on it.
    if (what == Remove::File && holds()) ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    releaseFolder();
}
