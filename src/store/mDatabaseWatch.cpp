/*
 * Snapshots a database file's state and its connection's data_version, then compares a later
 * snapshot with the marked one; a snapshot that fails part-way stays invalid and counts as a
 * change.
 */
#include "store/mDatabaseWatch.h"

mDatabaseWatch::mDatabaseWatch(const QString &path) : m_path(path), m_db(path) {}

mDatabaseWatch::~mDatabaseWatch() = default;

mDatabaseWatch::State mDatabaseWatch::current()
{
    State s;
    if (!mFilesLeft::fileState(m_path, s.file)) return s;
    // A file put in the place of the one the connection has open needs a new connection.
    if (m_db.isOpen() && (s.file.device != m_marked.file.device || s.file.inode != m_marked.file.inode)) m_db.close();
    // Data_version values compare only within one connection, so an open one is reused.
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
    // A failed mark() keeps this true until one succeeds.
    if (!m_marked.valid) return true;
    const State now = current();
    return !now.valid || !(now == m_marked);
}
