// The checks of a database file's pages and what the store left in each file.
// The store keeps each file's stamp (device, inode, size, change time, the
// header's change counter) after the start's check (passedCheck), after each of
// its own commits (any connection: keepStamps) and after each full check that
// passed. `checkLeft` is the one test before a decision (checkBeforeDecide),
// a whole read (checkWhole) and a statement that writes (mayRun, right after
// it is prepared): a file gone or not the one the connection opened or the
// store left is refused in those words; one whose stamp is as left needs no
// check; any other is checked (its header, then every page, or the one table a
// decision reads), and a full check that passes lifts the file's damage mark.
// A whole rewrite (a password change, enciphering on or off, an account's
// deletion) calls `db.checkBeforeRewrite()` inside its transaction: every file
// of the connection, always (damage a failing disk leaves changes no stamp,
// and such a rewrite is rare).
//
// Damage found by any statement (`exec`, `rows`, `read`, `prepare`/`run`, `statement`/`Statement::run`, `commit`,
// also their prepare steps) is pinned in `mDatabase::setError`, the one place, on the file that holds it, also an
// attached one (`damagedFile()`, named in `errorText()` by its name alone: what the engine found is no person's
// reading), and marked there; from then on, until a full check finds it sound, the engine's authorizer (`authorize`,
// installed on every connection) and `mayRun` refuse every statement that would write that file (VACUUM and writing
// pragmas included, which raise no write the authorizer names), told as that damage (`foundDamagedInRun`). A
// statement that met no such table names a data file that holds another's tables (`strangerCause`, in cause()).
// Read rows with `read` or `rows`, never a bare `QSqlQuery::next()` loop: its failure part-way is not recorded.
#include "store/mDatabase.h"
#include "store/mDatabaseWatch.h"
#include "store/mFileChanges.h"

#include "store/mDataFolder.h"
#include "store/mSchema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QtEndian>
#include <sqlite3.h>

namespace {
// Runs one statement on the engine's handle and gives its first column's
// texts; the engine's result code (SQLITE_DONE when every row was read).
int engineTexts(sqlite3 *handle, const QString &sql, QStringList &out, int column = 0)
{
    out.clear();
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        out << QString::fromUtf8(p ? p : "");
    }
    sqlite3_finalize(st);
    return rc;
}

// The engine's check of every page of one schema: "ok", else what it found.
// A check that could not run (busy, no memory) answers an empty list.
QStringList quickCheck(sqlite3 *handle, const QString &schema, const QString &table = QString())
{
    QStringList found;
    QString sql = QStringLiteral("pragma %1.quick_check").arg(mDatabase::quoted(schema));
    if (!table.isEmpty()) sql += QStringLiteral("(%1)").arg(mDatabase::quoted(table));
    const int rc = engineTexts(handle, sql, found);
    const int primary = rc & 0xFF;
    if (rc != SQLITE_DONE && primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) return {};
    if (found.isEmpty()) found << QString::fromUtf8(sqlite3_errmsg(handle));
    return found;
}

bool sound(const QStringList &found) { return found.size() == 1 && found.first() == QLatin1String("ok"); }

// What a file looks like from outside: it changes with every write of any
// connection (a commit raises the change counter in the header), and with a
// file put in its place.
struct Stamp {
    mDatabaseWatch::FileState file;
    quint32 counter = 0;
    bool operator==(const Stamp &o) const = default;
};

// A file too short to hold the counter stamps with none (its header is no
// database's: the check finds it so).
bool stampOf(const QString &file, Stamp &s)
{
    if (!mDatabaseWatch::fileState(file, s.file)) return false;
    s.counter = 0;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    if (!f.seek(24)) return true;
    const QByteArray b = f.read(4);
    if (b.size() == 4) s.counter = qFromBigEndian<quint32>(b.constData());
    return true;
}

// What the store left in each file: its stamp after the start's check, after
// each commit of the store's own (any connection) and after each check that
// passed; and whether it was found damaged then. Full checks of files are
// made one at a time (`checking`): a connection that waited finds the stamp
// the check before it noted.
struct Left {
    Stamp stamp;
    bool damaged = false;
};
struct Known {
    QMutex lock;
    QHash<QString, Left> files;
    QMutex checking;
};
Known &known()
{
    static Known k;
    return k;
}

QString fileKey(const QString &file) { return mDataFolder::canonicalPath(file); }

bool leftOf(const QString &file, Left &out)
{
    Known &k = known();
    QMutexLocker locker(&k.lock);
    const auto it = k.files.constFind(fileKey(file));
    if (it == k.files.cend()) return false;
    out = *it;
    return true;
}

void noteLeft(const QString &file, const Stamp &stamp, bool damaged)
{
    const QString key = fileKey(file);
    {
        Known &k = known();
        QMutexLocker locker(&k.lock);
        k.files.insert(key, {stamp, damaged});
    }
    // Every write from now on is another's.
    mFileChanges::watch(key);
}

// Whether someone wrote the file's bytes since the store left it, as the kernel tells it.
bool writtenSinceLeft(const QString &file, bool *watched = nullptr) { return mFileChanges::written(fileKey(file), watched); }

void forget(const QString &file)
{
    Known &k = known();
    QMutexLocker locker(&k.lock);
    k.files.remove(fileKey(file));
}

bool stillPassed(const QString &file, const Stamp &now)
{
    Left left;
    return leftOf(file, left) && !left.damaged && left.stamp == now;
}

// Whether a file is as the store last left it (its stamp unchanged).
bool sameAsLeft(const QString &file)
{
    Left left;
    Stamp now;
    return leftOf(file, left) && stampOf(file, now) && left.stamp == now && !writtenSinceLeft(file);
}

bool sameFile(const mDatabaseWatch::FileState &a, const mDatabaseWatch::FileState &b)
{
    return a.device == b.device && a.inode == b.inode;
}

// The files found damaged in this run: no statement writes them any more.
// A file is known by where it is (device and inode): one put in its place is another file.
struct FoundDamaged {
    QMutex lock;
    QHash<QString, std::pair<quint64, quint64>> files;
    QAtomicInt any; // set with the first: the authorizer's fast answer until then
};
FoundDamaged &foundDamaged()
{
    static FoundDamaged f;
    return f;
}

// A file found sound in full again: its mark goes, and it may be written.
void soundAgain(const QString &file)
{
    mDataFolder::clearDamaged(file);
    FoundDamaged &found = foundDamaged();
    QMutexLocker locker(&found.lock);
    found.files.remove(fileKey(file));
}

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

// How a damaged file is named in an error text: the file and that it is
// damaged. What the engine found there is no person's reading and goes nowhere.
QString damagedText(const QStringList &files, bool notDatabase = false)
{
    QStringList names;
    for (const QString &f : files) names << QFileInfo(f).fileName();
    if (names.size() == 1)
        return (notDatabase ? QStringLiteral("the file %1 is not a database") : QStringLiteral("the file %1 is damaged"))
            .arg(names.first());
    return QStringLiteral("one of the files %1 is damaged").arg(names.join(QStringLiteral(", ")));
}
} // namespace

QString mDatabase::schemaFile(const QString &schema) const
{
    auto *handle = static_cast<sqlite3 *>(engine());
    const char *file = handle ? sqlite3_db_filename(handle, schema.toUtf8().constData()) : nullptr;
    return file ? QString::fromUtf8(file) : QString();
}

QList<std::pair<QString, QString>> mDatabase::schemaFiles() const
{
    QList<std::pair<QString, QString>> out;
    auto *handle = static_cast<sqlite3 *>(engine());
    if (!handle) return out;
    QStringList names;
    if (engineTexts(handle, QStringLiteral("pragma database_list"), names, 1) != SQLITE_DONE) return out;
    for (const QString &name : std::as_const(names)) {
        const QString file = schemaFile(name);
        if (!file.isEmpty() && name != QLatin1String("temp")) out.append({name, file});
    }
    return out;
}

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

QString mDatabase::strangerCause() const
{
    auto *handle = static_cast<sqlite3 *>(engine());
    if (!handle) return {};
    for (const auto &[schema, file] : schemaFiles()) {
        const QString name = QFileInfo(file).fileName();
        const QStringList own = mSchema::tablesOf(name);
        if (own.isEmpty()) continue;
        QStringList held;
        if (engineTexts(handle,
                        QStringLiteral("select lower(name) from %1.sqlite_master where type='table'").arg(quoted(schema)),
                        held)
            != SQLITE_DONE)
            continue;
        const auto holds = [&held](const QStringList &tables) {
            for (const QString &t : tables)
                if (!held.contains(t.toLower())) return false;
            return true;
        };
        // A file that lacks some of its tables is still that file; one that
        // holds none of them and another's whole set is that other's copy.
        bool ownAny = false;
        for (const QString &t : own) ownAny = ownAny || held.contains(t.toLower());
        if (ownAny) continue;
        for (const QString &other : {mSchema::kJournalFile, mSchema::kNotesFile, mSchema::kBioFile, mSchema::kUsersFile})
            if (other != name && holds(mSchema::tablesOf(other)))
                return QStringLiteral("The file %1 is not %2: it holds the tables of %3 (%4).")
                    .arg(name, mSchema::fileWords(name), mSchema::fileWords(other), other);
    }
    return {};
}

void mDatabase::pinDamage(const QStringList &files, const QString &text)
{
    FoundDamaged &found = foundDamaged();
    for (const QString &file : files) {
        mDataFolder::markDamaged(file);
        // As the store leaves it: damaged, until it changes and a check finds it sound.
        Stamp now;
        if (stampOf(file, now)) noteLeft(file, now, true);
        else forget(file);
        mDatabaseWatch::FileState state;
        if (!mDatabaseWatch::fileState(file, state)) continue;
        QMutexLocker locker(&found.lock);
        found.files.insert(fileKey(file), {state.device, state.inode});
        found.any.storeRelease(1);
    }
    m_errorText = text;
    m_damagedFile = files.first();
}

bool mDatabase::checkFile(const QString &schema, const QString &file, QStringList &found)
{
    found.clear();
    auto *handle = static_cast<sqlite3 *>(engine());
    Stamp before;
    const bool stamped = stampOf(file, before);
    const QStringList result = quickCheck(handle, schema);
    if (result.isEmpty()) {
        // The check could not run (the file busy, no memory): no finding either way, and nothing may be
        // rewritten unchecked.
        setError(true, QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    if (!sound(result)) found = result;
    else if (stamped) {
        soundAgain(file);
        noteLeft(file, before, false);
    }
    return true;
}

void mDatabase::refuse(const QString &cause)
{
    m_error = true;
    m_errorText = cause;
    m_errorCode = 0;
    m_damagedFile.clear();
    m_cause = cause;
    m_refused.clear();
}

void mDatabase::noteOpened(const QString &schema)
{
    mDatabaseWatch::FileState state;
    const QString file = schemaFile(schema);
    m_opened.removeIf([&](const Opened &o) { return o.schema == schema; });
    if (!file.isEmpty() && mDatabaseWatch::fileState(file, state)) m_opened.append({schema, state.device, state.inode});
}

QString mDatabase::replacedNow(const QString &schema, const QString &file) const
{
    mDatabaseWatch::FileState now;
    if (file.isEmpty() || !mDatabaseWatch::fileState(file, now)) return {};
    for (const Opened &o : m_opened)
        if (o.schema == schema && (o.device != now.device || o.inode != now.inode)) return replacedCause(file);
    return {};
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
    QMutexLocker serial(&known().checking);
    Stamp now;
    if (!stampOf(file, now)) {
        setError(true, QStringLiteral("the file can't be read"));
        return false;
    }
    Left left;
    const bool known = leftOf(file, left);
    // Written by anyone since the store left it: the kernel tells it however fine the clock; the stamp tells the rest.
    const bool written = known && writtenSinceLeft(file);
    const bool unchanged = known && left.stamp == now && !written;
    if (unchanged && !left.damaged) return true;
    const bool moved = known && !sameFile(left.stamp.file, now.file);
    // A copy of what the store left moved into its place is no change at all.
    if (moved && !left.damaged && !written && now.file.size == left.stamp.file.size
        && mFileChanges::sameBytesAsLeft(fileKey(file))) {
        noteLeft(file, now, false);
        return true;
    }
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
        if (whole) {
            soundAgain(file);
            noteLeft(file, now, false);
        }
        if (!otherBytes) return true;
        // Sound, but another data file's copy: no statement finds its tables there, and each tells it as that copy.
        if (!strangerCause().isEmpty()) return true;
        mFileChanges::noteTaken(fileKey(file));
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

bool mDatabase::takenAfresh(const QString &file) { return mFileChanges::takeTaken(fileKey(file)); }

int mDatabase::changesTaken() { return mFileChanges::takenCount(); }

bool mDatabase::mayRun(void *statement)
{
    const QStringList named = std::exchange(m_naming, QStringList());
    const bool temporary = std::exchange(m_namingTemp, false);
    auto *st = static_cast<sqlite3_stmt *>(statement);
    if (st) m_writes.remove(st);
    if (!st || sqlite3_stmt_readonly(st)) return true;
    // A temporary table is no write to a data file.
    if (named.isEmpty() && temporary) return true;
    // The files it writes: those the authorizer named, else (VACUUM, a pragma) every file of the connection.
    QList<std::pair<QString, QString>> files;
    if (named.isEmpty()) files = schemaFiles();
    else
        for (const QString &schema : named) files.append({schema, schemaFile(schema)});
    // Kept for each later run: a statement prepared once and run again, in a transaction of its own or a later one.
    m_writes.insert(st, files);
    return mayWrite(files);
}

bool mDatabase::mayRunAgain(void *statement)
{
    auto *st = static_cast<sqlite3_stmt *>(statement);
    if (!st || sqlite3_stmt_readonly(st)) return true;
    const auto it = m_writes.constFind(st);
    return it == m_writes.cend() || mayWrite(*it);
}

bool mDatabase::mayWrite(const QList<std::pair<QString, QString>> &files)
{
    // The first write of a transaction to each file passes the test; later ones in it are the store's own.
    for (const auto &[schema, file] : files) {
        if (file.isEmpty()) continue;
        if (!m_written.contains(file)) {
            if (!checkLeft(schema, file)) return false;
            m_written << file;
        }
        if (foundDamagedInRun(file)) {
            checkFound({file});
            return false;
        }
    }
    return true;
}

QStringList mDatabase::writtenByOthers() const
{
    // Pages the engine had to write before the commit (its cache full) are its own writes: no foreign write can be
    // told from them then, and the stamp decides as before.
    auto *handle = static_cast<sqlite3 *>(engine());
    int spilled = 0, highest = 0;
    if (!handle || sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &highest, 0) != SQLITE_OK || spilled > 0)
        return {};
    QStringList out;
    for (const QString &file : m_written)
        if (writtenSinceLeft(file)) out << file;
    return out;
}

void mDatabase::keepStamps(const QStringList &others)
{
    // A file someone else wrote while the transaction ran is not what the store left: the next step checks it.
    for (const QString &file : std::as_const(m_written)) {
        Stamp now;
        if (!others.contains(file) && !foundDamagedInRun(file) && stampOf(file, now)) noteLeft(file, now, false);
    }
    // The transaction is over: the next one's first write to each file is checked again.
    m_written.clear();
}

void mDatabase::keepStampsIfCommitted(bool ran, void *statement)
{
    auto *st = static_cast<sqlite3_stmt *>(statement);
    auto *handle = static_cast<sqlite3 *>(engine());
    if (!st || !handle || m_written.isEmpty() || sqlite3_stmt_readonly(st) || !sqlite3_get_autocommit(handle)) return;
    // A statement alone is its own transaction: committed, its files are as the store left them; failed, as before.
    if (ran) keepStamps({});
    else m_written.clear();
}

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

bool mDatabase::unchangedSinceCheck(const QString &file)
{
    Stamp now;
    return stampOf(file, now) && stillPassed(file, now) && !writtenSinceLeft(file);
}

void mDatabase::forgetLeft()
{
    {
        Known &k = known();
        QMutexLocker locker(&k.lock);
        k.files.clear();
    }
    mFileChanges::forgetAll();
}

void mDatabase::passedCheck(const QString &file)
{
    Stamp now;
    if (stampOf(file, now)) noteLeft(file, now, false);
    else forget(file);
}

bool mDatabase::foundDamagedInRun(const QString &file)
{
    FoundDamaged &found = foundDamaged();
    if (!found.any.loadAcquire() || file.isEmpty()) return false;
    mDatabaseWatch::FileState state;
    if (!mDatabaseWatch::fileState(file, state)) return false;
    const QString key = fileKey(file);
    {
        QMutexLocker locker(&found.lock);
        const auto it = found.files.constFind(key);
        if (it == found.files.cend() || *it != std::pair(state.device, state.inode)) return false;
    }
    // Its mark taken away (the file found sound in full again): it may be written.
    return mDataFolder::isMarkedDamaged(file);
}

int mDatabase::authorize(void *self, int action, const char *a, const char *b, const char *schema, const char *view)
{
    Q_UNUSED(b);
    Q_UNUSED(view);
    auto *db = static_cast<mDatabase *>(self);
    const char *written = writtenSchema(action, a, schema);
    // The schemas a statement of ours writes, for the check before it runs (a pragma: the one it names).
    const char *named = action == SQLITE_PRAGMA ? schema : written;
    if (db->m_collecting && named && qstrcmp(named, "temp") != 0) {
        const QString name = QString::fromUtf8(named);
        if (!db->m_naming.contains(name)) db->m_naming << name;
    }
    if (db->m_collecting && ((named && qstrcmp(named, "temp") == 0) || temporaryAction(action))) db->m_namingTemp = true;
    if (!foundDamaged().any.loadAcquire()) return SQLITE_OK;
    if (!written || qstrcmp(written, "temp") == 0) return SQLITE_OK;
    const QString file = db->schemaFile(QString::fromUtf8(written));
    if (!foundDamagedInRun(file)) return SQLITE_OK;
    // A file changed since it was found damaged (a copy put in its place) is checked whole before our own
    // statement runs (mayRun): sound, it loses its mark.
    if (db->m_collecting && !sameAsLeft(file)) return SQLITE_OK;
    db->m_refused = file;
    return SQLITE_DENY;
}
