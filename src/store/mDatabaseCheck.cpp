// The checks of a database file's pages: mDatabase::checkWhole before a
// whole read (the engine's quick check, skipped while the file's stamp shows
// it unchanged since it last passed one, the start's check included:
// passedCheck, unchangedSinceCheck), mDatabase::checkBeforeRewrite before a
// whole rewrite (every file of the connection, always), and the marks of damage
// a statement found (foundDamage), pinned on the file that holds it, also an
// attached one. The start's check of each file is mDatabase::probe (mDatabase.cpp).
//
// A whole read (export, printout, report, import merge) calls `db.checkWhole(schema)` first: the engine's quick
// check, run only when the file changed since it last passed one. A whole rewrite (a password change, enciphering
// on or off, an account's deletion: every row of an account rewritten or deleted) calls `db.checkBeforeRewrite()`
// inside its transaction, before it changes anything: the quick check of every file of the connection, always
// (damage a failing disk leaves changes no stamp, and such a rewrite is rare). Damage found by any statement
// (`exec`, `rows`, `read`, `prepare`/`run`, `statement`/`Statement::run`, `commit`, also their prepare steps) is
// pinned in `mDatabase::setError`, the one place, on the file that holds it, also an attached one (`damagedFile()`,
// named in `errorText()` by its name alone: what the engine found is no person's reading), and marked there; from
// then on, until its mark is taken away, the engine's authorizer (`authorize`, installed on every connection) refuses
// every statement that would write that file, as it is prepared, told as that damage (`foundDamagedInRun`). A
// step that decides from what a read did not find calls `db.checkBeforeDecide(schema, table)` first, always. A
// statement that met no such table names a data file that holds another's tables (`strangerCause`, in cause()). Read rows with `read` or `rows`, never a bare `QSqlQuery::next()`
// loop: its failure part-way is not recorded.
#include "store/mDatabase.h"
#include "store/mDatabaseWatch.h"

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

bool stampOf(const QString &file, Stamp &s)
{
    if (!mDatabaseWatch::fileState(file, s.file)) return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(24)) return false;
    const QByteArray b = f.read(4);
    if (b.size() != 4) return false;
    s.counter = qFromBigEndian<quint32>(b.constData());
    return true;
}

// The files that passed a check of every page, as they were then.
struct Passed {
    QMutex lock;
    QHash<QString, Stamp> files;
};
Passed &passed()
{
    static Passed p;
    return p;
}

QString fileKey(const QString &file) { return mDataFolder::canonicalPath(file); }

bool stillPassed(const QString &file, const Stamp &now)
{
    Passed &p = passed();
    QMutexLocker locker(&p.lock);
    const auto it = p.files.constFind(fileKey(file));
    return it != p.files.cend() && *it == now;
}

void notePassed(const QString &file, const Stamp *stamp)
{
    Passed &p = passed();
    QMutexLocker locker(&p.lock);
    if (stamp) p.files.insert(fileKey(file), *stamp);
    else p.files.remove(fileKey(file));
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
        notePassed(file, nullptr);
        mDatabaseWatch::FileState state;
        if (!mDatabaseWatch::fileState(file, state)) continue;
        QMutexLocker locker(&found.lock);
        found.files.insert(fileKey(file), {state.device, state.inode});
        found.any.storeRelease(1);
    }
    m_errorText = text;
    m_damagedFile = files.first();
}

bool mDatabase::checkFile(const QString &schema, const QString &file, bool always, QStringList &found,
                          const QString &table)
{
    found.clear();
    auto *handle = static_cast<sqlite3 *>(engine());
    Stamp before;
    const bool stamped = stampOf(file, before);
    // A check of one table says nothing of the file's other pages: it is neither skipped nor noted.
    const bool whole = table.isEmpty();
    if (!always && whole && stamped && stillPassed(file, before)) return true;
    const QStringList result = quickCheck(handle, schema, table);
    if (result.isEmpty()) {
        // The check could not run (the file busy, no memory): no finding either way, and nothing may be
        // read or rewritten unchecked.
        setError(true, QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    if (!sound(result)) found = result;
    else if (whole) notePassed(file, stamped ? &before : nullptr);
    return true;
}

bool mDatabase::checkWhole(const QString &schema) { return checkOne(schema, QString(), false); }

bool mDatabase::checkBeforeDecide(const QString &schema, const QString &table) { return checkOne(schema, table, true); }

bool mDatabase::checkOne(const QString &schema, const QString &table, bool always)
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
    QStringList found;
    if (!checkFile(schema, file, always, found, table)) return false;
    if (found.isEmpty()) {
        setError(false);
        return true;
    }
    checkFound({file});
    return false;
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
        QStringList result;
        if (!checkFile(schema, file, true, result)) return false;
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
    return stampOf(file, now) && stillPassed(file, now);
}

void mDatabase::passedCheck(const QString &file)
{
    Stamp now;
    if (stampOf(file, now)) notePassed(file, &now);
    else notePassed(file, nullptr);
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
    if (!foundDamaged().any.loadAcquire()) return SQLITE_OK;
    const char *written = writtenSchema(action, a, schema);
    if (!written || qstrcmp(written, "temp") == 0) return SQLITE_OK;
    auto *db = static_cast<mDatabase *>(self);
    const QString file = db->schemaFile(QString::fromUtf8(written));
    if (!foundDamagedInRun(file)) return SQLITE_OK;
    db->m_refused = file;
    return SQLITE_DENY;
}
