// The checks of a database file's pages, and what the connection does with a file that is not as the store left it.
// To change how a file is checked, change it here: `checkLeft` is the one test before a decision
// (checkBeforeDecide), a whole read (checkWhole) and a statement that writes (the write guard, as it is prepared);
// `checkBeforeRewrite` checks every file of the connection, always, before every row of an account is rewritten
// or deleted; `probe` is the start's check of a file no connection has open.
//
// A file gone, or not the one the connection opened, is refused in those words; one whose stamp is as the store
// left it (store/mFilesLeft.h) needs no check; any other is checked (its header, then every page, or the one table
// a decision reads). A full check that passes lifts the file's damage mark and notes its stamp. Damage any
// statement meets is pinned here (`foundDamage`, from setError alone) on the file that holds it, also an attached
// one, and marked: the write guard refuses every write to it from then on.
#include "store/mDatabase.h"

#include "store/mDataFolder.h"
#include "store/mFilesLeft.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {
QAtomicInteger<quint64> g_probes;

// Full checks of files are made one at a time: a connection that waited finds the stamp the check before it noted.
QMutex g_checking;

bool sound(const QStringList &found) { return found.size() == 1 && found.first() == QLatin1String("ok"); }

// SQLite codes that mean the file is no (sound) database.
bool isDamageCode(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
}

// One check statement: Ok when it answers the single row "ok" (or, with
// `anyRows`, runs at all); Damaged when the engine reports damage.
mDatabase::State checked(QSqlQuery &q, const QString &sql, bool anyRows)
{
    if (!q.exec(sql)) return isDamageCode(q.lastError()) ? mDatabase::State::Damaged : mDatabase::State::Unreadable;
    if (anyRows) {
        while (q.next()) {}
        return q.lastError().isValid() && isDamageCode(q.lastError()) ? mDatabase::State::Damaged
                                                                      : mDatabase::State::Ok;
    }
    // One row "ok" when sound; otherwise rows that describe the damage.
    if (!q.next() || q.value(0).toString() != QLatin1String("ok") || q.next() || q.lastError().isValid())
        return mDatabase::State::Damaged;
    return mDatabase::State::Ok;
}

quint32 bigEndian(const QByteArray &b, int at, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | quint8(b[at + i]);
    return v;
}

// The file's header: a database's first 100 bytes, its page size a power of two
// from 512 to 65536, and a file no shorter than the page count the header gives
// (when the header's count is current).
} // namespace

bool mDatabase::headerSound(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArrayView("SQLite format 3\0", 16))) return false;
    quint32 pageSize = bigEndian(h, 16, 2);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return false;
    const quint32 pages = bigEndian(h, 28, 4);
    const bool countCurrent = bigEndian(h, 92, 4) == bigEndian(h, 24, 4);
    return !countCurrent || pages == 0 || quint64(f.size()) >= quint64(pages) * pageSize;
}

mDatabase::State mDatabase::probe(const QString &path, Check depth)
{
    const QFileInfo fi(path);
    if (!fi.exists()) return State::Missing;
    if (!fi.isFile()) return State::Unreadable;
    if (fi.size() == 0) return State::Empty;
    const QString name = QStringLiteral("halvorn-probe-%1").arg(++g_probes);
    State state = State::Ok;
    {
        // Read-write: the engine can only roll back a transaction that a crash left
        // unfinished on a connection that may write. Nothing else is written.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            state = State::Unreadable;
        } else {
            {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                // The first read rolls back a hot journal.
                state = checked(q, QStringLiteral("select count(*) from sqlite_master"), true);
                if (state == State::Ok && depth == Check::Full) {
                    // Every page read once: mapped, not copied into the page cache.
                    q.exec(QStringLiteral("pragma mmap_size=1073741824"));
                    state = checked(q, QStringLiteral("pragma quick_check"), false);
                } else if (state == State::Ok) {
                    if (!headerSound(path)) state = State::Damaged;
                    if (state == State::Ok)
                        state = checked(q, QStringLiteral("pragma quick_check(sqlite_master)"), false);
                    QStringList tables;
                    if (state == State::Ok
                        && q.exec(QStringLiteral("select name from sqlite_master where type='table' and rootpage>0"))) {
                        while (q.next()) tables << q.value(0).toString();
                    }
                    // Both edges of each table's tree: a few pages each.
                    for (const QString &t : std::as_const(tables)) {
                        if (state != State::Ok) break;
                        for (const char *order : {"asc", "desc"}) {
                            const QString sql = QStringLiteral("select * from %1 order by rowid %2 limit 1")
                                                    .arg(quoted(t), QLatin1String(order));
                            if (!q.exec(sql)) {
                                if (isDamageCode(q.lastError())) state = State::Damaged;
                                continue; // a table without rowids is read by the full check only
                            }
                            while (q.next()) {}
                            if (q.lastError().isValid() && isDamageCode(q.lastError())) state = State::Damaged;
                        }
                    }
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return state;
}


// The engine's check of every page of one schema: "ok", else what it found.
// A check that could not run (busy, no memory) answers an empty list.
QStringList mDatabase::quickCheck(void *engine, const QString &schema, const QString &table)
{
    auto *handle = static_cast<sqlite3 *>(engine);
    QStringList found;
    QString sql = QStringLiteral("pragma %1.quick_check").arg(quoted(schema));
    if (!table.isEmpty()) sql += QStringLiteral("(%1)").arg(quoted(table));
    const int rc = engineTexts(handle, sql, found);
    const int primary = rc & 0xFF;
    if (rc != SQLITE_DONE && primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) return {};
    if (found.isEmpty()) found << QString::fromUtf8(sqlite3_errmsg(handle));
    return found;
}


// ---- damage found ---------------------------------------------------------------

void mDatabase::foundDamage()
{
    QStringList bad;
    auto *handle = static_cast<sqlite3 *>(engine());
    const QList<std::pair<QString, QString>> files = schemaFiles();
    if (!m_attaching.isEmpty()) {
        // A file found damaged as it is attached: that one.
        bad << m_attaching;
    } else if (handle && files.size() > 1) {
        // Several files on this connection: the one whose pages fail the check holds it.
        for (const auto &[schema, file] : files) {
            const QStringList result = quickCheck(handle, schema);
            if (!result.isEmpty() && !sound(result)) bad << file;
        }
        // None could be told: each of them gets the full check at the next start.
        if (bad.isEmpty())
            for (const auto &entry : files) bad << entry.second;
    }
    if (bad.isEmpty()) bad << m_path;
    pinDamage(bad, damagedText(bad, (m_errorCode & 0xFF) == SQLITE_NOTADB));
}

void mDatabase::checkFound(const QStringList &files)
{
    m_error = true;
    m_errorCode = SQLITE_CORRUPT;
    pinDamage(files, damagedText({files.first()}));
}

void mDatabase::pinDamage(const QStringList &files, const QString &text)
{
    // As the store leaves each: damaged, until it changes and a check finds it sound.
    for (const QString &file : files) mFilesLeft::noteDamaged(file);
    m_errorText = text;
    m_damagedFile = files.first();
}

void mDatabase::refuse(const QString &cause)
{
    m_error = true;
    m_errorText = cause;
    m_errorCode = 0;
    m_damagedFile.clear();
    m_cause = cause;
    m_guard.takeRefused();
}

// ---- the file as the store left it -----------------------------------------------

bool mDatabase::checkFile(const QString &schema, const QString &file, QStringList &found)
{
    found.clear();
    auto *handle = static_cast<sqlite3 *>(engine());
    mFilesLeft::Stamp before;
    const bool stamped = mFilesLeft::stampOf(file, before);
    const QStringList result = quickCheck(handle, schema);
    if (result.isEmpty()) {
        // The check could not run (the file busy, no memory): no finding either way, and nothing may be
        // rewritten unchecked.
        setError(true, QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    if (!sound(result)) found = result;
    else if (stamped) mFilesLeft::noteSound(file, before);
    return true;
}

bool mDatabase::checkLeft(const QString &schema, const QString &file, bool *checked, const QString &table)
{
    if (checked) *checked = false;
    auto *handle = static_cast<sqlite3 *>(engine());
    if (!handle || file.isEmpty()) {
        setError(true, QStringLiteral("not connected"));
        return false;
    }
    const QString gone = goneCause(file);
    if (!gone.isEmpty()) {
        refuse(gone);
        return false;
    }
    // Nothing is written to a file no longer at the place where this connection opened it.
    const QString replaced = replacedNow(schema, file);
    if (!replaced.isEmpty()) {
        refuse(replaced);
        return false;
    }
    QMutexLocker serial(&g_checking);
    mFilesLeft::Stamp now;
    if (!mFilesLeft::stampOf(file, now)) {
        setError(true, QStringLiteral("the file can't be read"));
        return false;
    }
    mFilesLeft::Left left;
    const bool known = mFilesLeft::leftOf(file, left);
    // Written by anyone since the store left it: the kernel tells it however fine the clock; the stamp tells the rest.
    const bool written = known && mFilesLeft::written(file);
    const bool unchanged = known && left.stamp == now && !written;
    if (unchanged && !left.damaged) return true;
    const bool moved = known && (left.stamp.file.device != now.file.device || left.stamp.file.inode != now.file.inode);
    // A copy of what the store left moved into its place is no change at all.
    if (moved && !left.damaged && !written && now.file.size == left.stamp.file.size
        && mFilesLeft::sameBytesAsLeft(file))
        return true;
    // Other bytes than the store left (written over, or another file put in its place), not a touch, chmod or chown
    // (the change time alone): checked whole; sound, the file is taken, and the step that met it goes no further
    // (its window reads the file afresh). A sound copy put back over a file found damaged is taken as it is.
    const bool otherBytes = known && !left.damaged
                            && (written || moved || left.stamp.file.size != now.file.size || left.stamp.counter != now.counter);
    // Changed by someone else (or never known, or found damaged): the pages are checked before anything rests on
    // them. A decision on one table of a large file touched from outside checks that table, its other pages being no
    // part of it; a file found damaged before and changed since is checked whole: a sound copy put in its place loses
    // the mark.
    if (checked) *checked = true;
    if (!headerSound(file)) {
        checkFound({file});
        return false;
    }
    // Bytes written from outside that left the header's change counter as it was: the engine would take the pages it
    // holds in memory for the file's. Those not in use by a statement go, and the check reads the file.
    if (otherBytes) sqlite3_db_release_memory(handle);
    const bool whole = otherBytes || table.isEmpty() || (known && left.damaged && !unchanged);
    // Found damaged before and not changed since: told as it was, without a check of the whole file.
    const QStringList result = unchanged && whole ? QStringList(QStringLiteral("damaged"))
                                                  : quickCheck(handle, schema, whole ? QString() : table);
    if (result.isEmpty()) {
        setError(true, QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    if (sound(result)) {
        if (whole) mFilesLeft::noteSound(file, now);
        if (!otherBytes) return true;
        // Sound, but another data file's copy: no statement finds its tables there, and each tells it as that copy.
        if (!strangerCause().isEmpty()) return true;
        mFilesLeft::noteTaken(file);
        refuse(changedCause(file));
        return false;
    }
    checkFound({file});
    // Damage elsewhere in the file: the table the decision reads may still be sound (the file stays marked).
    if (table.isEmpty() || !whole) return false;
    const QStringList own = quickCheck(handle, schema, table);
    if (!sound(own)) {
        if (own.isEmpty()) setError(true, QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    return true;
}

bool mDatabase::takenAfresh(const QString &file) { return mFilesLeft::takeTaken(file); }

int mDatabase::changesTaken() { return mFilesLeft::takenCount(); }

bool mDatabase::checkWhole(const QString &schema) { return checkOne(schema, QString()); }

bool mDatabase::checkBeforeDecide(const QString &schema, const QString &table) { return checkOne(schema, table); }

bool mDatabase::checkOne(const QString &schema, const QString &table)
{
    if (!engine()) {
        setError(true, QStringLiteral("not connected"));
        return false;
    }
    const QString file = schemaFile(schema);
    if (file.isEmpty()) {
        setError(true, QStringLiteral("no database file %1").arg(schema));
        return false;
    }
    if (!checkLeft(schema, file, nullptr, table)) return false;
    setError(false);
    return true;
}

bool mDatabase::checkBeforeRewrite()
{
    const QList<std::pair<QString, QString>> files = schemaFiles();
    if (!engine() || files.isEmpty()) {
        setError(true, QStringLiteral("not connected"));
        return false;
    }
    QStringList bad;
    for (const auto &[schema, file] : files) {
        bool checked = false;
        if (!checkLeft(schema, file, &checked)) {
            if (!damaged()) return false;
            bad << file;
            continue;
        }
        if (checked) continue;
        QStringList result;
        if (!checkFile(schema, file, result)) return false;
        if (!result.isEmpty()) bad << file;
    }
    if (bad.isEmpty()) {
        setError(false);
        return true;
    }
    checkFound(bad);
    return false;
}

bool mDatabase::unchangedSinceCheck(const QString &file) { return mFilesLeft::soundAsLeft(file); }

void mDatabase::forgetLeft() { mFilesLeft::forgetAll(); }

void mDatabase::passedCheck(const QString &file) { mFilesLeft::noteLeftNow(file); }

bool mDatabase::foundDamagedInRun(const QString &file) { return mFilesLeft::damagedInRun(file); }
