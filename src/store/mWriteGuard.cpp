#include "store/mWriteGuard.h"

#include "store/mDatabase.h"
#include "store/mFilesLeft.h"

#include <sqlite3.h>

namespace {
// Whether an authorizer's action writes the file of its schema, and which schema.
const char *writtenSchema(int action, const char *a, const char *schema)
{
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE: return schema;
    case SQLITE_ALTER_TABLE: return a; // the schema comes first here
    default: return nullptr;
    }
}

// Whether an authorizer's action makes or drops something temporary (in no data file).
bool temporaryAction(int action)
{
    switch (action) {
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW: return true;
    default: return false;
    }
}

sqlite3 *handleOf(void *engine) { return static_cast<sqlite3 *>(engine); }
} // namespace

void mWriteGuard::install(void *engine)
{
    m_engine = engine;
    if (engine) sqlite3_set_authorizer(handleOf(engine), &mWriteGuard::authorize, this);
}

void mWriteGuard::beginPrepare()
{
    m_naming.clear();
    m_namingTemp = false;
    m_collecting = true;
}

void mWriteGuard::endPrepare() { m_collecting = false; }

bool mWriteGuard::mayRun(void *statement)
{
    const QStringList named = std::exchange(m_naming, QStringList());
    const bool temporary = std::exchange(m_namingTemp, false);
    auto *st = static_cast<sqlite3_stmt *>(statement);
    if (st) m_writes.remove(st);
    if (!st || sqlite3_stmt_readonly(st)) return true;
    // A temporary table is no write to a data file.
    if (named.isEmpty() && temporary) return true;
    // The files it writes: those the authorizer named, else (VACUUM, a pragma) every file of the connection.
    Files files;
    if (named.isEmpty()) files = m_db.schemaFiles();
    else
        for (const QString &schema : named) files.append({schema, m_db.schemaFile(schema)});
    // Kept for each later run: a statement prepared once and run again, in a transaction of its own or a later one.
    m_writes.insert(st, files);
    return mayWrite(files);
}

bool mWriteGuard::mayRunAgain(void *statement)
{
    auto *st = static_cast<sqlite3_stmt *>(statement);
    if (!st || sqlite3_stmt_readonly(st)) return true;
    const auto it = m_writes.constFind(st);
    return it == m_writes.cend() || mayWrite(*it);
}

bool mWriteGuard::mayWrite(const Files &files)
{
    // The first write of a transaction to each file passes the test; later ones in it are the store's own.
    for (const auto &[schema, file] : files) {
        if (file.isEmpty()) continue;
        if (!m_written.contains(file)) {
            if (!m_db.checkLeft(schema, file)) return false;
            m_written << file;
        }
        if (mFilesLeft::damagedInRun(file)) {
            m_db.checkFound({file});
            return false;
        }
    }
    return true;
}

void mWriteGuard::ranAlone(bool ran, void *statement)
{
    auto *st = static_cast<sqlite3_stmt *>(statement);
    if (!st || !m_engine || m_written.isEmpty() || sqlite3_stmt_readonly(st) || !sqlite3_get_autocommit(handleOf(m_engine)))
        return;
    // Committed, its files are as the store left them; failed, as before.
    end(ran);
}

void mWriteGuard::begin()
{
    if (m_engine) {
        int spilled = 0, highest = 0;
        sqlite3_db_status(handleOf(m_engine), SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &highest, 1);
    }
    end(false);
}

QStringList mWriteGuard::writtenByOthers() const
{
    // Pages the engine had to write before the commit (its cache full) are its own writes: no foreign write can be
    // told from them then, and the stamp decides as before.
    int spilled = 0, highest = 0;
    if (!m_engine || sqlite3_db_status(handleOf(m_engine), SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &highest, 0) != SQLITE_OK
        || spilled > 0)
        return {};
    QStringList out;
    for (const QString &file : m_written)
        if (mFilesLeft::written(file)) out << file;
    return out;
}

void mWriteGuard::end(bool kept, const QStringList &others)
{
    // A file someone else wrote while the transaction ran is not what the store left: the next step checks it.
    if (kept)
        for (const QString &file : std::as_const(m_written)) {
            mFilesLeft::Stamp now;
            if (!others.contains(file) && !mFilesLeft::damagedInRun(file) && mFilesLeft::stampOf(file, now))
                mFilesLeft::noteLeft(file, now, false);
        }
    // The next transaction's first write to each file is checked again.
    m_written.clear();
    m_naming.clear();
    m_namingTemp = false;
    m_collecting = false;
    m_refused.clear();
}

void mWriteGuard::clear()
{
    end(false);
    m_writes.clear();
}

int mWriteGuard::authorize(void *self, int action, const char *a, const char *b, const char *schema, const char *view)
{
    Q_UNUSED(b);
    Q_UNUSED(view);
    auto *guard = static_cast<mWriteGuard *>(self);
    const char *written = writtenSchema(action, a, schema);
    // The schemas a statement of ours writes, for the check before it runs (a pragma: the one it names).
    const char *named = action == SQLITE_PRAGMA ? schema : written;
    if (guard->m_collecting && named && qstrcmp(named, "temp") != 0) {
        const QString name = QString::fromUtf8(named);
        if (!guard->m_naming.contains(name)) guard->m_naming << name;
    }
    if (guard->m_collecting && ((named && qstrcmp(named, "temp") == 0) || temporaryAction(action)))
        guard->m_namingTemp = true;
    if (!mFilesLeft::anyDamagedInRun()) return SQLITE_OK;
    if (!written || qstrcmp(written, "temp") == 0) return SQLITE_OK;
    const QString file = guard->m_db.schemaFile(QString::fromUtf8(written));
    if (!mFilesLeft::damagedInRun(file)) return SQLITE_OK;
    // A file changed since it was found damaged (a copy put in its place) is checked whole before our own
    // statement runs (mayRun): sound, it loses its mark.
    if (guard->m_collecting && !mFilesLeft::sameAsLeft(file)) return SQLITE_OK;
    guard->m_refused = file;
    return SQLITE_DENY;
}
