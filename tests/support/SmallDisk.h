#pragma once
// A small RAM-backed disk (tmpfs) mounted over a folder of the test's own:
// filled to a few bytes, or made read-only. Mounting needs root or
// CAP_SYS_ADMIN: a test that can't mount skips with error().
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class SmallDisk {
public:
    bool mount(const QString &folder, const char *size = "1m")
    {
        m_path = QFile::encodeName(folder);
        QDir().mkpath(folder);
        if (::mount("tmpfs", m_path.constData(), "tmpfs", 0, (QByteArray("size=") + size + ",mode=0700").constData()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_mounted = true;
        return true;
    }
    ~SmallDisk()
    {
        restore();
        if (m_mounted) ::umount2(m_path.constData(), MNT_DETACH);
    }
    QString error() const { return m_error; }

    // Takes all the free room but `leave` bytes.
    bool fill(qint64 leave)
    {
        struct statvfs s {};
        if (::statvfs(m_path.constData(), &s) != 0) return false;
        const qint64 room = qint64(s.f_bavail) * qint64(s.f_frsize) - leave;
        const QByteArray filler = m_path + "/filler";
        const int fd = ::open(filler.constData(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0) return false;
        const bool done = room <= 0 || ::posix_fallocate(fd, 0, room) == 0;
        ::close(fd);
        return done;
    }
    // A read-only view of the folder (or of one file in it) laid over it (a
    // remount would wait for the files the program keeps open for writing,
    // such as its lock).
    bool readOnly(const QString &file = {})
    {
        m_boundAt = file.isEmpty() ? m_path : m_path + '/' + QFile::encodeName(file);
        if (::mount(m_boundAt.constData(), m_boundAt.constData(), nullptr, MS_BIND, nullptr) != 0) return false;
        m_bound = true;
        return ::mount(nullptr, m_boundAt.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    // Room again, writable again.
    void restore()
    {
        if (m_bound) ::umount2(m_boundAt.constData(), MNT_DETACH);
        m_bound = false;
        ::unlink((m_path + "/filler").constData());
    }

private:
    QByteArray m_path;
    QByteArray m_boundAt;
    QString m_error;
    bool m_mounted = false;
    bool m_bound = false;
};
