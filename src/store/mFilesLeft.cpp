#include "store/mFilesLeft.h"

#include "store/mDataFolder.h"

#include <QAtomicInteger>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QAtomicInteger<qint64> g_clock = 0;

// The kernel's watch on one file the store left.
struct Watched {
    int wd = -1;      // the watch on the file left there; -1: none (the stamp tells alone)
    int kept = -1;    // that file, kept open to read
    dev_t device = 0;
    ino_t inode = 0;
    bool written = false; // a write to its bytes since the store left it
};

struct State {
    QMutex lock;
    QHash<QString, mFilesLeft::Left> left;
    QHash<QString, std::pair<quint64, quint64>> damaged; // found damaged in this run: where each was
    QAtomicInt anyDamaged;                                // set with the first: the authorizer's fast answer until then
    int queue = -1; // the notification's descriptor; -1 until the first watch, -2 when none can be had
    QHash<QString, Watched> watched;
    QHash<int, QString> byWatch;
    QSet<QString> taken;
    int takenCount = 0;
    QList<int> spare; // files opened to compare: closed only with the rest, no engine's lock rests on a close
};
State &state()
{
    static State s;
    return s;
}

QString keyOf(const QString &file) { return mDataFolder::canonicalPath(file); }

// Reads what the kernel queued (lock held): a write marks its file; a watch the kernel ended (the file gone) or
// a queue that overflowed leaves the stamp to tell.
void drain(State &s)
{
    if (s.queue < 0) return;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(s.queue, buffer, sizeof buffer);
        if (n <= 0) return; // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const struct inotify_event *>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                for (Watched &w : s.watched) w.wd = -1;
                s.byWatch.clear();
                continue;
            }
            const auto it = s.byWatch.constFind(e->wd);
            if (it == s.byWatch.cend()) continue;
            Watched &w = s.watched[*it];
            if (e->mask & IN_MODIFY) w.written = true;
            if (e->mask & IN_IGNORED) {
                s.byWatch.remove(e->wd);
                w.wd = -1;
            }
        }
    }
}

void stopWatch(State &s, Watched &w)
{
    if (w.wd >= 0) {
        ::inotify_rm_watch(s.queue, w.wd);
        s.byWatch.remove(w.wd);
    }
    w.wd = -1;
    // The file kept is no longer the one at the place (or the folder is released): no lock of the engine's rests on it.
    if (w.kept >= 0) ::close(w.kept);
    w.kept = -1;
}

void addWatch(State &s, Watched &w, const QString &key)
{
    if (s.queue < 0 || w.wd >= 0 || w.kept < 0) return;
    w.wd = ::inotify_add_watch(s.queue, QFile::encodeName(key).constData(), IN_MODIFY | IN_DONT_FOLLOW);
    if (w.wd >= 0) s.byWatch.insert(w.wd, key);
}

// The store left the file just now (lock held): what was queued for it so far was its own, and the watch is on
// the file now at that place (renewed when another was put there).
void watch(State &s, const QString &key)
{
    if (key.isEmpty()) return;
    if (s.queue == -1) {
        s.queue = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (s.queue < 0) s.queue = -2;
    }
    drain(s);
    Watched &w = s.watched[key];
    w.written = false;
    const QByteArray name = QFile::encodeName(key);
    struct stat now {};
    if (::stat(name.constData(), &now) != 0) {
        stopWatch(s, w);
        return;
    }
    if (w.kept >= 0 && (now.st_dev != w.device || now.st_ino != w.inode)) stopWatch(s, w);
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
    addWatch(s, w, key);
}

bool writtenLocked(State &s, const QString &key, bool *watched = nullptr)
{
    drain(s);
    const auto it = s.watched.constFind(key);
    const bool is = it != s.watched.cend() && it->wd >= 0;
    if (watched) *watched = is;
    return is && it->written;
}

void noteLeftLocked(State &s, const QString &key, const mFilesLeft::Stamp &stamp, bool damaged)
{
    s.left.insert(key, {stamp, damaged});
    // Every write from now on is another's.
    watch(s, key);
}
} // namespace

namespace mFilesLeft {

bool fileState(const QString &file, FileState &s)
{
    const QByteArray name = QFile::encodeName(file);
    struct stat info {};
    if (file.isEmpty() || ::stat(name.constData(), &info) != 0) return false;
    s.device = quint64(info.st_dev);
    s.inode = quint64(info.st_ino);
    s.size = qint64(info.st_size);
    s.mtime = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    s.ctime = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    if (const qint64 tick = g_clock.loadRelaxed(); tick > 0) {
        s.mtime -= s.mtime % tick;
        s.ctime -= s.ctime % tick;
    }
    return true;
}

void setClockForTests(qint64 nanoseconds) { g_clock.storeRelaxed(nanoseconds); }

bool stampOf(const QString &file, Stamp &s)
{
    if (!fileState(file, s.file)) return false;
    s.counter = 0;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    if (!f.seek(24)) return true;
    const QByteArray b = f.read(4);
    if (b.size() == 4) s.counter = qFromBigEndian<quint32>(b.constData());
    return true;
}

void noteLeft(const QString &file, const Stamp &stamp, bool damaged)
{
    State &s = state();
    QMutexLocker locker(&s.lock);
    noteLeftLocked(s, keyOf(file), stamp, damaged);
}

void noteLeftNow(const QString &file)
{
    Stamp now;
    if (stampOf(file, now)) {
        noteLeft(file, now, false);
        return;
    }
    State &s = state();
    QMutexLocker locker(&s.lock);
    s.left.remove(keyOf(file));
}

bool leftOf(const QString &file, Left &out)
{
    State &s = state();
    QMutexLocker locker(&s.lock);
    const auto it = s.left.constFind(keyOf(file));
    if (it == s.left.cend()) return false;
    out = *it;
    return true;
}

bool written(const QString &file, bool *watched)
{
    State &s = state();
    QMutexLocker locker(&s.lock);
    return writtenLocked(s, keyOf(file), watched);
}

namespace {
bool asLeft(const QString &file, bool sound)
{
    Stamp now;
    if (!stampOf(file, now)) return false;
    State &s = state();
    const QString key = keyOf(file);
    QMutexLocker locker(&s.lock);
    const auto it = s.left.constFind(key);
    return it != s.left.cend() && it->stamp == now && !(sound && it->damaged) && !writtenLocked(s, key);
}
} // namespace

bool sameAsLeft(const QString &file) { return asLeft(file, false); }

bool soundAsLeft(const QString &file) { return asLeft(file, true); }

bool sameBytesAsLeft(const QString &file)
{
    State &s = state();
    const QString key = keyOf(file);
    QMutexLocker locker(&s.lock);
    drain(s);
    const auto it = s.watched.constFind(key);
    if (it == s.watched.cend() || it->kept < 0 || it->written) return false;
    const int left = it->kept;
    const int now = ::open(QFile::encodeName(key).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    Watched &w = s.watched[key];
    if (!same) {
        s.spare << now;
        return false;
    }
    // The same bytes: the file now at the place is the one the store left, watched from now on.
    stopWatch(s, w);
    w.kept = now;
    w.device = b.st_dev;
    w.inode = b.st_ino;
    w.written = false;
    addWatch(s, w, key);
    Stamp stamp;
    if (stampOf(key, stamp)) noteLeftLocked(s, key, stamp, false);
    return true;
}

void noteDamaged(const QString &file)
{
    mDataFolder::markDamaged(file);
    Stamp now;
    const bool stamped = stampOf(file, now);
    FileState where;
    const bool located = fileState(file, where);
    State &s = state();
    const QString key = keyOf(file);
    QMutexLocker locker(&s.lock);
    // As the store leaves it: damaged, until it changes and a check finds it sound.
    if (stamped) noteLeftLocked(s, key, now, true);
    else s.left.remove(key);
    if (!located) return;
    s.damaged.insert(key, {where.device, where.inode});
    s.anyDamaged.storeRelease(1);
}

void noteSound(const QString &file, const Stamp &stamp)
{
    mDataFolder::clearDamaged(file);
    State &s = state();
    const QString key = keyOf(file);
    QMutexLocker locker(&s.lock);
    s.damaged.remove(key);
    noteLeftLocked(s, key, stamp, false);
}

bool anyDamagedInRun() { return state().anyDamaged.loadAcquire() != 0; }

bool damagedInRun(const QString &file)
{
    if (!anyDamagedInRun() || file.isEmpty()) return false;
    FileState now;
    if (!fileState(file, now)) return false;
    {
        State &s = state();
        QMutexLocker locker(&s.lock);
        const auto it = s.damaged.constFind(keyOf(file));
        if (it == s.damaged.cend() || *it != std::pair(now.device, now.inode)) return false;
    }
    // Its mark taken away (the file found sound in full again): it may be written.
    return mDataFolder::isMarkedDamaged(file);
}

void noteTaken(const QString &file)
{
    State &s = state();
    QMutexLocker locker(&s.lock);
    s.taken.insert(keyOf(file));
    ++s.takenCount;
}

bool takeTaken(const QString &file)
{
    State &s = state();
    QMutexLocker locker(&s.lock);
    return s.taken.remove(keyOf(file));
}

int takenCount()
{
    State &s = state();
    QMutexLocker locker(&s.lock);
    return s.takenCount;
}

void forgetAll()
{
    State &s = state();
    QMutexLocker locker(&s.lock);
    s.left.clear();
    for (Watched &w : s.watched) stopWatch(s, w);
    s.watched.clear();
    s.byWatch.clear();
    s.taken.clear();
    for (const int fd : std::as_const(s.spare)) ::close(fd);
    s.spare.clear();
    if (s.queue >= 0) ::close(s.queue);
    s.queue = -1;
}

} // namespace mFilesLeft
