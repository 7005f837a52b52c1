#include "store/mFileChanges.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What is known of one file the store left.
struct Watched {
    int wd = -1;      // the kernel's watch on the file left there; -1: none (the stamp tells alone)
    int kept = -1;    // that file, kept open to read
    dev_t device = 0;
    ino_t inode = 0;
    bool written = false; // a write to its bytes since the store left it
};

struct Changes {
    QMutex lock;
    int queue = -1; // the notification's descriptor; -1 until the first watch, -2 when none can be had
    QHash<QString, Watched> files;
    QHash<int, QString> byWatch;
    QSet<QString> taken;
    int takenCount = 0; // every change taken in the run
    QList<int> spare; // files opened to compare: closed only with the rest, no engine's lock rests on a close
};
Changes &changes()
{
    static Changes c;
    return c;
}

// Reads what the kernel queued (lock held): a write marks its file, a watch the
// kernel ended (the file gone) or a queue that overflowed leaves the stamp to tell.
void drain(Changes &c)
{
    if (c.queue < 0) return;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(c.queue, buffer, sizeof buffer);
        if (n <= 0) return; // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const struct inotify_event *>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                for (Watched &w : c.files) w.wd = -1;
                c.byWatch.clear();
                continue;
            }
            const auto it = c.byWatch.constFind(e->wd);
            if (it == c.byWatch.cend()) continue;
            Watched &w = c.files[*it];
            if (e->mask & IN_MODIFY) w.written = true;
            if (e->mask & IN_IGNORED) {
                c.byWatch.remove(e->wd);
                w.wd = -1;
            }
        }
    }
}

void stopWatch(Changes &c, Watched &w)
{
    if (w.wd >= 0) {
        ::inotify_rm_watch(c.queue, w.wd);
        c.byWatch.remove(w.wd);
    }
    w.wd = -1;
    // The file kept is no longer the one at the place (or the folder is released): no lock of the engine's rests on it.
    if (w.kept >= 0) ::close(w.kept);
    w.kept = -1;
}
} // namespace

void mFileChanges::watch(const QString &file)
{
    if (file.isEmpty()) return;
    Changes &c = changes();
    QMutexLocker locker(&c.lock);
    if (c.queue == -1) {
        c.queue = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (c.queue < 0) c.queue = -2;
    }
    drain(c);
    Watched &w = c.files[file];
    w.written = false;
    const QByteArray name = QFile::encodeName(file);
    struct stat now {};
    if (::stat(name.constData(), &now) != 0) {
        stopWatch(c, w);
        return;
    }
    if (w.kept >= 0 && (now.st_dev != w.device || now.st_ino != w.inode)) stopWatch(c, w);
    if (w.kept < 0) {
        w.kept = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat opened {};
        if (w.kept >= 0 && (::fstat(w.kept, &opened) != 0 || opened.st_dev != now.st_dev || opened.st_ino != now.st_ino)) {
            ::close(w.kept);
            w.kept = -1;
        }
        w.device = now.st_dev;
        w.inode = now.st_ino;
    }
    if (c.queue >= 0 && w.wd < 0 && w.kept >= 0) {
        w.wd = ::inotify_add_watch(c.queue, name.constData(), IN_MODIFY | IN_DONT_FOLLOW);
        if (w.wd >= 0) c.byWatch.insert(w.wd, file);
    }
}

bool mFileChanges::written(const QString &file, bool *watched)
{
    Changes &c = changes();
    QMutexLocker locker(&c.lock);
    drain(c);
    const auto it = c.files.constFind(file);
    const bool is = it != c.files.cend() && it->wd >= 0;
    if (watched) *watched = is;
    return is && it->written;
}

bool mFileChanges::sameBytesAsLeft(const QString &file)
{
    Changes &c = changes();
    QMutexLocker locker(&c.lock);
    drain(c);
    const auto it = c.files.constFind(file);
    if (it == c.files.cend() || it->kept < 0 || it->written) return false;
    const int left = it->kept;
    const int now = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (now < 0) return false;
    struct stat a {}, b {};
    bool same = ::fstat(left, &a) == 0 && ::fstat(now, &b) == 0 && S_ISREG(b.st_mode) && a.st_size == b.st_size;
    QByteArray x(1 << 16, Qt::Uninitialized), y(1 << 16, Qt::Uninitialized);
    for (off_t at = 0; same && at < a.st_size;) {
        const ssize_t n = ::pread(left, x.data(), size_t(x.size()), at);
        const ssize_t m = n > 0 ? ::pread(now, y.data(), size_t(n), at) : -1;
        same = n > 0 && m == n && std::memcmp(x.constData(), y.constData(), size_t(n)) == 0;
        at += n;
    }
    Watched &w = c.files[file];
    if (!same) {
        c.spare << now;
        return false;
    }
    // The same bytes: the file now at the place is the one the store left, watched from now on.
    stopWatch(c, w);
    w.kept = now;
    w.device = b.st_dev;
    w.inode = b.st_ino;
    w.written = false;
    if (c.queue >= 0) {
        w.wd = ::inotify_add_watch(c.queue, QFile::encodeName(file).constData(), IN_MODIFY | IN_DONT_FOLLOW);
        if (w.wd >= 0) c.byWatch.insert(w.wd, file);
    }
    return true;
}

void mFileChanges::forgetAll()
{
    Changes &c = changes();
    QMutexLocker locker(&c.lock);
    for (Watched &w : c.files) stopWatch(c, w);
    c.files.clear();
    c.byWatch.clear();
    c.taken.clear();
    for (const int fd : std::as_const(c.spare)) ::close(fd);
    c.spare.clear();
    if (c.queue >= 0) ::close(c.queue);
    c.queue = -1;
}

void mFileChanges::noteTaken(const QString &file)
{
    Changes &c = changes();
    QMutexLocker locker(&c.lock);
    c.taken.insert(file);
    ++c.takenCount;
}

int mFileChanges::takenCount()
{
    Changes &c = changes();
    QMutexLocker locker(&c.lock);
    return c.takenCount;
}

bool mFileChanges::takeTaken(const QString &file)
{
    Changes &c = changes();
    QMutexLocker locker(&c.lock);
    return c.taken.remove(file);
}
