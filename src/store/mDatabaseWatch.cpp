#include "store/mDatabaseWatch.h"

#include <QFile>
#include <QAtomicInteger>
#include <sys/stat.h>

namespace {
QAtomicInteger<qint64> g_clock = 0;
} // namespace

mDatabaseWatch::mDatabaseWatch(const QString &path) : m_path(path), m_db(path) {}

mDatabaseWatch::~mDatabaseWatch() = default;

mDatabaseWatch::State mDatabaseWatch::current()
{
    State s;
    if (!fileState(m_path, s.file)) return s;
    // A file put in the place of the one the connection has open needs a new connection.
    if (m_db.isOpen() && (s.file.device != m_marked.file.device || s.file.inode != m_marked.file.inode)) m_db.close();
    if (!m_db.isOpen() && !m_db.connect()) return s;
    bool read = false;
    m_db.read(QStringLiteral("pragma data_version"), {}, [&](const mDatabase::Row &r) {
        s.version = r.value(0).toLongLong();
        read = true;
        return false;
    });
    s.valid = read && !m_db.error();
    return s;
}

void mDatabaseWatch::mark() { m_marked = current(); }

bool mDatabaseWatch::changed()
{
    if (!m_marked.valid) return true;
    const State now = current();
    return !now.valid || !(now == m_marked);
}

bool mDatabaseWatch::fileState(const QString &file, FileState &s)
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

void mDatabaseWatch::setClockForTests(qint64 nanoseconds) { g_clock.storeRelaxed(nanoseconds); }
