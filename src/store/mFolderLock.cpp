#include "store/mFolderLock.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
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
    // A few rounds at most: each one that ends early met a copy that was just
    // closing (its file went) or a stale file taken away to be made anew.
    for (int round = 0; round < 50; ++round) {
        bool made = false, readOnly = false;
        const int fd = openLockFile(name, made, readOnly);
        if (fd < 0) {
            if (errno == ENOENT) continue; // removed by a copy that closed just now
            m_error = errno;
            return Taken::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return Taken::Held;
            if (error == EINTR) continue;
            m_error = error;
            return Taken::Failed;
        }
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) != 0 || ::lstat(name.constData(), &named) != 0 || !sameFile(locked, named)) {
            ::close(fd); // the file was removed or replaced meanwhile: the lock is on the new one
            continue;
        }
        if (!S_ISREG(locked.st_mode)) {
            ::close(fd);
            m_error = EEXIST; // something else has the lock's name
            return Taken::Failed;
        }
        if (!made) m_foundLeft = true;
        if (readOnly) {
            // No copy holds it and it can't be written: made anew.
            const bool removed = ::unlink(name.constData()) == 0;
            const int error = errno;
            ::close(fd);
            if (removed) continue;
            m_error = error;
            return Taken::Failed;
        }
        m_fd = fd;
        return Taken::Yes;
    }
    m_error = EAGAIN;
    return Taken::Failed;
}

bool mFolderLock::claim()
{
    if (m_fd < 0) return false;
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
    struct stat locked {}, named {};
    return m_fd >= 0 && ::fstat(m_fd, &locked) == 0
           && ::lstat(QFile::encodeName(m_path).constData(), &named) == 0 && sameFile(locked, named);
}

void mFolderLock::release(Remove what)
{
    if (m_fd < 0) return;
    // Removed while still held, so that no other copy takes a lock on it.
    if (what == Remove::File && holds()) ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}
