/*
 * Runs SQL on one SQLite connection. Qt's driver opens the file, and the statements are then
 * prepared, bound and stepped directly on the engine handle taken from it. prepareStatement()
 * enters each statement in m_live, and release() or close() takes it out and finalizes it, so a
 * Query or Statement left over after a close can ask whether its pointer still counts. exec(),
 * read() and Statement's runs ask m_guard before a statement runs and report to it afterwards.
 * Failures go through setError(), which keeps the last outcome and decides whether it means a
 * damaged file, so callers read the outcome before the next statement replaces it.
 */
#include "store/mDatabase.h"

#include "store/mDataFolder.h"
#include "store/mFilesLeft.h"
#include "store/mText.h"

#include <QAtomicInteger>
#include <QDate>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QStringEncoder>
#include <cmath>
#include <utility>
#include <sqlite3.h>

namespace {
// Atomic, so that two objects constructed at once on different threads still get different
// connection names.
QAtomicInteger<quint64> g_serial;

const QString kDriver = QStringLiteral("QSQLITE");

sqlite3 *handleOf(void *engine) { return static_cast<sqlite3 *>(engine); }
sqlite3_stmt *stmt(void *p) { return static_cast<sqlite3_stmt *>(p); }
} // namespace

// Qt keeps its connections in one table by name, so each object needs a name of its own, even for
// two objects on the same path: halvorn-db-1, then halvorn-db-2.
mDatabase::mDatabase(const QString &path) : m_path(path), m_name(QStringLiteral("halvorn-db-%1").arg(++g_serial)) {}

mDatabase::~mDatabase() { close(); }

// The old connection is closed first, with its statements; the new path takes effect at the next
// connect() or create().
void mDatabase::setPath(const QString &path)
{
    close();
    m_path = path;
}

// ---- the outcome -------------------------------------------------------------------

void mDatabase::setError(bool failed, const QString &text)
{
    m_error = failed;
    m_errorText = failed ? text : QString();
    m_damagedFile.clear();
    sqlite3 *handle = failed ? handleOf(engine()) : nullptr;
    m_errorCode = handle ? sqlite3_extended_errcode(handle) : 0;
    m_cause.clear();
    // A write kept from a file found damaged in this run is told as that damage.
    const QString refused = m_guard.takeRefused();
    // Both signs are needed, a file noted by the guard and the engine's authorization error. The
    // low byte of an extended code is its primary code: 279 & 0xFF is 23, SQLITE_AUTH.
    if (failed && !refused.isEmpty() && (m_errorCode & 0xFF) == SQLITE_AUTH) {
        checkFound({refused});
        return;
    }
    // A data file cut to no database header (to nothing, which the engine reads as an empty database): damaged.
    if (failed && !damaged() && m_errorText.contains(QLatin1String("no such table"))) {
        // A missing table alone proves nothing, since the SQL may simply name a wrong one. Only a
        // file with no goneCause() and an unsound header is taken as damaged, and the first such
        // file ends the search.
        for (const auto &[schema, file] : schemaFiles())
            if (goneCause(file).isEmpty() && !headerSound(file)) {
                checkFound({file});
                return;
            }
    }
    // Whatever step met it, damage is pinned on the file that holds it, here
    // alone; its cause is the damaged file (cause()), no other is looked for.
    if (damaged()) foundDamage();
    else if (failed) m_cause = causeNow();
}

// The engine's message belongs to the latest call on the handle, so this is called right after the
// step or bind it reports, before other SQL runs.
void mDatabase::setEngineError(bool failed)
{
    sqlite3 *handle = handleOf(engine());
    setError(failed, failed && handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString());
}

// Puts a saved outcome back field by field. Going through setError() instead would read the
// engine's code anew and start the search for damage and cause again.
void mDatabase::restore(const Outcome &o)
{
    m_error = o.error;
    m_errorText = o.text;
    m_errorCode = o.code;
    m_damagedFile = o.damagedFile;
    m_cause = o.cause;
}

// ---- the connection ----------------------------------------------------------------

bool mDatabase::openConnection(bool mayCreate)
{
    close();
    const QFileInfo fi(m_path);
    // SQLite would make an empty database at a path that holds nothing, so a plain connect refuses
    // a missing file before the engine sees it.
    if (m_path.isEmpty() || (!mayCreate && !fi.isFile())) {
        setError(true, QStringLiteral("no database file"));
        return false;
    }
    {
        // The block ends the life of db before removeDatabase() below: Qt wants no QSqlDatabase
        // object left on a connection that is being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, m_name);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            setError(true, db.lastError().databaseText());
        } else {
            // The engine's handle of this very connection: the library the driver uses.
            const QVariant handle = db.driver()->handle();
            // The type name is compared before the cast, as the variant's bytes are read as a
            // pointer. The handle still belongs to the driver: it is closed through db.close(),
            // never directly here.
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
                m_handle = *static_cast<sqlite3 *const *>(handle.constData());
            m_open = m_handle != nullptr;
            if (!m_open) {
                db.close();
                setError(true, QStringLiteral("no engine handle"));
            }
        }
    }
    if (!m_open) {
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    // No statement of this connection writes a file found damaged in this run.
    m_guard.install(m_handle);
    noteOpened(QStringLiteral("main"));
    // A new file is the person's alone; its journals take its mode.
    if (mayCreate) mDataFolder::makeFilePrivate(m_path);
    // A file that isn't a database opens without complaint: the first read fails.
    exec(QStringLiteral("select count(*) from sqlite_master"));
    if (m_error) {
        // What the read found (a damaged file named and marked) is what the connect tells.
        const Outcome why = outcome();
        close();
        restore(why);
        return false;
    }
    setError(false);
    return true;
}

bool mDatabase::connect() { return openConnection(false); }

bool mDatabase::create()
{
    // Asked before the open, which would take an existing file as it is; passedCheck() below would
    // then vouch for content that nobody had checked.
    if (m_path.isEmpty() || QFileInfo::exists(m_path)) {
        setError(true, QStringLiteral("the file exists already"));
        return false;
    }
    if (!openConnection(true)) return false;
    // A file made now holds what the store put there.
    passedCheck(schemaFile(QStringLiteral("main")));
    return true;
}

void mDatabase::close()
{
    // A failed open has already removed its connection name and left m_open false, so there is
    // nothing to undo and a repeated close is harmless.
    if (!m_open) return;
    // A query or statement still alive ends here: the engine closes no connection with statements of its own.
    for (void *st : std::as_const(m_live)) sqlite3_finalize(stmt(st));
    // With the set empty, release() finds nothing to remove for a Query or Statement that is still
    // around, so its destructor doesn't finalize the same statement twice.
    m_live.clear();
    {
        // The false keeps Qt from opening the connection again if it is closed; it is fetched here
        // only to be shut.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_open = false;
    m_handle = nullptr;
    m_opened.clear();
    m_guard.clear();
}

bool mDatabase::rowsOf(const QString &file, const QString &sql, const QVariantList &values,
                       QList<QVariantList> &out, QString *cause, bool whole)
{
    // The connection lives for this call only. With `whole` the file must also pass checkWhole()
    // before a row is read.
    mDatabase db(file);
    const bool open = db.connect() && (!whole || db.checkWhole());
    out = open ? db.rows(sql, values) : QList<QVariantList>();
    // A check that says no fails the call even when it leaves no error behind. True with an empty
    // list therefore means that the query found no rows, and rows read before a failure are
    // dropped below.
    if (!db.error() && (open || !whole)) return true;
    out.clear();
    if (cause) *cause = db.cause();
    return false;
}

// ---- statements --------------------------------------------------------------------

namespace {
// Binds one value the way the QSQLITE driver binds it.
int bindValue(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (v.isNull()) return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT has the engine copy the bytes during the call; b is gone when this
        // function returns, before the statement is stepped.
        return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return sqlite3_bind_int(st, i, v.toInt());
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return sqlite3_bind_int64(st, i, v.toLongLong());
    default: {
        const QString s = v.toString();
        // The engine wants the length in bytes, not characters: "abc" is 3 UTF-16 units, so 6.
        // Types without a case of their own come here too and are stored as their text.
        return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}
} // namespace

void *mDatabase::prepareStatement(const QString &sql, bool persistent)
{
    // Gives back a statement entered in m_live, or null. Success leaves the previous outcome
    // standing: the caller's step sets the new one.
    sqlite3 *handle = handleOf(engine());
    if (!handle) {
        setError(true, QStringLiteral("not connected"));
        return nullptr;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    // The guard's authorizer names the schemas the statement writes as it is prepared.
    m_guard.beginPrepare();
    // No tail pointer is asked for, so only the first statement of the text is compiled and
    // whatever follows it is ignored. The persistent flag tells the engine that the statement will
    // be kept for long.
    const int rc = sqlite3_prepare_v3(handle, text.constData(), int(text.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr);
    m_guard.endPrepare();
    if (rc != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        // A text that holds no statement (blanks, a comment) is no failure of the engine's.
        setError(true, rc == SQLITE_OK ? QStringLiteral("no statement") : QString::fromUtf8(sqlite3_errmsg(handle)));
        return nullptr;
    }
    if (!m_guard.mayRun(st)) {
        sqlite3_finalize(st);
        return nullptr;
    }
    m_live.insert(st);
    return st;
}

bool mDatabase::bindAll(void *statement, const QVariantList &values)
{
    // Parameters count from 1, the list from 0. Too few values leave the remaining parameters NULL
    // without an error; with two marks and three values the third bind fails as out of range.
    for (qsizetype i = 0; i < values.size(); ++i)
        if (bindValue(stmt(statement), int(i + 1), mText::bindable(values[i])) != SQLITE_OK) {
            setEngineError(true);
            return false;
        }
    return true;
}

void mDatabase::release(void *statement)
{
    // Removing from the set is both the test and the claim: a null pointer, or a statement that
    // close() has already finalized, is passed over.
    if (statement && m_live.remove(statement)) sqlite3_finalize(stmt(statement));
}

mDatabase::Query mDatabase::exec(const QString &sql, const QVariantList &values)
{
    void *st = prepareStatement(sql, false);
    if (!st) return Query();
    if (!bindAll(st, values)) {
        release(st);
        return Query();
    }
    sqlite3 *handle = handleOf(engine());
    // The first step is taken here, so a statement that gives no rows has done its work when
    // exec() returns. One that gives rows stands on its first, which Query::next() then hands out.
    const int rc = sqlite3_step(stmt(st));
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    const bool writes = !sqlite3_stmt_readonly(stmt(st));
    // For a reading statement the engine would still report the count and row id of an earlier
    // write, so those are given as -1 and 0.
    const int changes = writes ? sqlite3_changes(handle) : -1;
    const qint64 inserted = writes ? sqlite3_last_insert_rowid(handle) : 0;
    setEngineError(!ok);
    m_guard.ranAlone(ok, st);
    // Without a row the statement is finalized at once. With one it stays open, and keeps its read
    // lock on the file, until the Query is ended or destroyed.
    if (rc != SQLITE_ROW) {
        release(st);
        return Query(this, nullptr, false, changes, inserted);
    }
    return Query(this, st, true, changes, inserted);
}

// The exchange leaves the source without a statement, so only one of the two releases it.
mDatabase::Query::Query(Query &&other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_first(other.m_first), m_onRow(other.m_onRow),
      m_changes(other.m_changes), m_insertId(other.m_insertId)
{
}

// The statement held so far is released before the other is taken over. Without the test for
// self-assignment, end() would release the very statement that is to be kept.
mDatabase::Query &mDatabase::Query::operator=(Query &&other) noexcept
{
    if (this != &other) {
        end();
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_first = other.m_first;
        m_onRow = other.m_onRow;
        m_changes = other.m_changes;
        m_insertId = other.m_insertId;
    }
    return *this;
}

mDatabase::Query::~Query() { end(); }

void mDatabase::Query::end()
{
    if (m_stmt && m_db) m_db->release(m_stmt);
    m_stmt = nullptr;
    m_onRow = false;
}

bool mDatabase::Query::next()
{
    // A close() of the database finalizes the statement under a living Query, so the pointer is
    // looked up before it is stepped.
    if (!m_stmt || !m_db->isLive(m_stmt)) {
        m_stmt = nullptr;
        m_onRow = false;
        return false;
    }
    // exec() already stands on the first row, so the first call only reports it. For two rows:
    // exec() steps to row 1, the first next() steps nowhere, the second steps to row 2, and the
    // third meets the end and returns false.
    if (std::exchange(m_first, false)) return m_onRow = true;
    const int rc = sqlite3_step(stmt(m_stmt));
    if (rc == SQLITE_ROW) return m_onRow = true;
    // A row that can't be read is a failure, never the end of the rows.
    m_db->setEngineError(rc != SQLITE_DONE);
    end();
    return false;
}

QVariant mDatabase::Query::value(int column) const
{
    // Before the first next(), after the last row or for a column out of range this is an invalid
    // QVariant, whereas a NULL in the database comes as a null of type QString.
    return m_onRow && column >= 0 && column < Row(m_stmt).count() ? Row(m_stmt).value(column) : QVariant();
}

QSqlRecord mDatabase::Query::record() const
{
    QSqlRecord out;
    if (!m_stmt) return out;
    const Row row(m_stmt);
    for (int i = 0; i < row.count(); ++i) {
        const QVariant v = m_onRow ? row.value(i) : QVariant();
        // SQLite types each value rather than each column, so a field's type is that of the
        // current row and may differ on the next one.
        QSqlField field(QString::fromUtf8(sqlite3_column_name(stmt(m_stmt), i)), v.metaType());
        field.setValue(v);
        out.append(field);
    }
    return out;
}

bool mDatabase::read(const QString &sql, const QVariantList &values, const std::function<bool(const Row &)> &each)
{
    // Hands each row to the callback as it is stepped, without collecting them. Rows may have been
    // handed over before a failure, so the callback's results count only when this returns true.
    void *st = prepareStatement(sql, false);
    if (!st) return false;
    if (!bindAll(st, values)) {
        release(st);
        return false;
    }
    const Row row(st);
    int rc;
    while ((rc = sqlite3_step(stmt(st))) == SQLITE_ROW)
        if (!each(row)) {
            // A callback that has seen enough ends the read early; that counts as success, so the
            // code is set to the one for a normal end.
            rc = SQLITE_DONE;
            break;
        }
    const bool ok = rc == SQLITE_DONE;
    // A file found damaged while reading is pinned and marked there (checked in full at the next start).
    setEngineError(!ok);
    m_guard.ranAlone(ok, st);
    release(st);
    return ok;
}

QList<QVariantList> mDatabase::rows(const QString &sql, const QVariantList &values)
{
    // After a failure the list still holds the rows read before it, and an empty list may mean
    // either no rows or an error: error() tells which.
    QList<QVariantList> out;
    read(sql, values, [&out](const Row &r) {
        const int n = r.count();
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row << r.value(i);
        out << row;
        return true;
    });
    return out;
}

bool mDatabase::insert(const QString &table, const QStringList &columns, const QVariantList &values)
{
    // Only the values are bound; table and column names go into the text as given, so they must be
    // fit for SQL already. Columns a and b give "insert into t (a,b) values (?,?)".
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    exec(QStringLiteral("insert into %1 (%2) values (%3)")
             .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
         values);
    return !m_error;
}

int mDatabase::engineTexts(void *engine, const QString &sql, QStringList &out, int column)
{
    // Works on the bare handle, without the guard, m_live or the stored outcome. setError()
    // depends on that: it gets here through schemaFiles() while it is still settling an outcome.
    // SQLITE_DONE means that every row was read.
    out.clear();
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(handleOf(engine), text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        // A NULL is kept as an empty text, so the list has one entry for each row.
        out << QString::fromUtf8(p ? p : "");
    }
    sqlite3_finalize(st);
    return rc;
}

// ---- transactions ------------------------------------------------------------------

bool mDatabase::transaction()
{
    // The pages the engine writes before the commit (its cache full) are counted from here.
    m_guard.begin();
    // A plain begin takes no lock on the file yet; a file busy with another's write shows only at
    // the first statement that needs the lock.
    exec(QStringLiteral("begin"));
    return !m_error;
}

bool mDatabase::commit()
{
    // A commit writes the pages the transaction changed, and may read others:
    // damage it meets is pinned as any statement's. What it leaves is what the
    // store left (no check is needed before the next decision), unless someone
    // else wrote a file while the transaction ran: that write is not adopted.
    const QStringList others = m_guard.writtenByOthers();
    exec(QStringLiteral("commit"));
    // Autocommit is on again when no transaction is open. A commit that fails because the file is
    // busy leaves the transaction open, so the guard goes on counting and the caller can commit
    // again or roll back.
    const bool ok = !m_error;
    // A commit that failed with the transaction still open ends with its rollback.
    if (ok || (m_handle && sqlite3_get_autocommit(handleOf(m_handle)))) m_guard.end(ok, others);
    return ok;
}

bool mDatabase::rollback()
{
    // The files as they were before the transaction: as the store left them.
    const QStringList others = m_guard.writtenByOthers();
    exec(QStringLiteral("rollback"));
    // The guard's transaction ends even if the statement failed, unlike at a commit: after some
    // errors the engine has already rolled back by itself, and then reports that no transaction is
    // active.
    const bool ok = !m_error;
    m_guard.end(ok, others);
    return ok;
}

// ---- attached files ----------------------------------------------------------------

bool mDatabase::attach(const QString &file, const QString &schema)
{
    // Attaching a missing file would make the engine create an empty one, so it is refused first.
    // The file is on no schema at this point, so its goneCause() is asked for separately when
    // setError() found no cause.
    if (!QFileInfo(file).isFile()) {
        setError(true, QStringLiteral("no database file"));
        if (m_cause.isEmpty()) m_cause = goneCause(file);
        return false;
    }
    // Damage met while attaching is the attached file's (it is on no schema yet).
    m_attaching = file;
    exec(QStringLiteral("attach database ? as %1").arg(schema), {file});
    m_attaching.clear();
    if (!m_error) noteOpened(schema);
    return !m_error;
}

// An empty file name leaves m_ok false without calling attach(), so in that case no error is set
// on the database.
mDatabase::Attached::Attached(mDatabase &db, const QString &file, const QString &schema)
    : m_db(db), m_schema(schema), m_ok(!file.isEmpty() && db.attach(file, schema))
{
}

mDatabase::Attached::~Attached()
{
    // If the connection was closed meanwhile, the attached file went with it. Otherwise a Query
    // over this schema must have ended before this runs, as the engine doesn't detach a file that
    // is still being read.
    if (!m_ok || !m_db.isOpen()) return;
    const Outcome before = m_db.outcome();
    m_db.exec(QStringLiteral("detach database ") + m_schema);
    m_db.m_opened.removeIf([&](const Opened &o) { return o.schema == m_schema; });
    m_db.restore(before); // the work's outcome is told, never the detach's
}

void mDatabase::noteOpened(const QString &schema)
{
    // Device and inode tell the file itself rather than its path, which another file may take over
    // later. An older entry of the schema is replaced, so each schema has at most one.
    mFilesLeft::FileState state;
    const QString file = schemaFile(schema);
    m_opened.removeIf([&](const Opened &o) { return o.schema == schema; });
    if (!file.isEmpty() && mFilesLeft::fileState(file, state)) m_opened.append({schema, state.device, state.inode});
}

QString mDatabase::schemaFile(const QString &schema) const
{
    // The engine gives null for an unknown schema and an empty name for one without a file, such
    // as an in-memory database; both come back empty.
    const char *file = m_handle ? sqlite3_db_filename(handleOf(m_handle), schema.toUtf8().constData()) : nullptr;
    return file ? QString::fromUtf8(file) : QString();
}

QList<std::pair<QString, QString>> mDatabase::schemaFiles() const
{
    QList<std::pair<QString, QString>> out;
    QStringList names;
    // Column 1 of database_list is the schema's name. The names are gathered first and each path
    // is then asked for through schemaFile(); schemas without a file are left out.
    if (!m_handle || engineTexts(m_handle, QStringLiteral("pragma database_list"), names, 1) != SQLITE_DONE) return out;
    for (const QString &name : std::as_const(names)) {
        const QString file = schemaFile(name);
        if (!file.isEmpty() && name != QLatin1String("temp")) out.append({name, file});
    }
    return out;
}

QStringList mDatabase::tables(const QString &schema)
{
    QStringList out;
    for (const QVariantList &r :
         rows(QStringLiteral("select name from %1.sqlite_master where type='table' order by rowid").arg(schema)))
        out << toText(r.value(0));
    return out;
}

bool mDatabase::hasTable(const QString &name, const QString &schema)
{
    // Compared without regard to case, as SQLite treats table names. A failed read gives an empty
    // list and so also answers false.
    const QStringList all = tables(schema);
    for (const QString &t : all)
        if (t.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList mDatabase::columns(const QString &table, const QString &schema)
{
    QStringList out;
    for (const QVariantList &r : rows(QStringLiteral("select name from pragma_table_info(?, ?)"), {table, schema}))
        out << toText(r.value(0)).toLower();
    return out;
}

QString mDatabase::quoted(const QString &identifier)
{
    // A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier.
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// ---- values ----------------------------------------------------------------------

QVariant mDatabase::text(const QString &s)
{
    // A numeric literal is made of digits, signs, points, exponent letters and blanks
    // only; such a text goes in as bytes so that numeric affinity leaves it alone.
    bool digit = false;
    // In a numeric column "007" would be stored as 7 and "1e5" as 100000; as bytes both stay as
    // typed, and toText() reads them back. "12a" leaves the loop at the a and stays a text, and so
    // does "-", which has no digit.
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') digit = true;
        else if (!(u == '+' || u == '-' || u == '.' || u == 'e' || u == 'E' || u == ' ' || u == '\t' || u == '\n'
                   || u == '\r' || u == '\f' || u == '\v'))
            return s;
    }
    return digit ? QVariant(s.toUtf8()) : QVariant(s);
}

QString mDatabase::toText(const QVariant &v)
{
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    case QMetaType::QString: return v.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Fifteen digits hide binary rounding, so 0.1 + 0.2 gives "0.3". A whole number gets ".0"
        // to stay recognizable as a real: 3.0 prints as "3" and becomes "3.0", while "1e+20" is
        // left alone.
        QString s = QString::number(d, 'g', 15);
        if (std::isfinite(d) && !s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
            s += QStringLiteral(".0");
        return s;
    }
    default: return v.toString();
    }
}

qint32 mDatabase::toInt(const QVariant &v)
{
    // A text must be a whole integer: " 42 " gives 42, but "3.7" and "12abc" give 0, whereas a
    // real 3.7 is cut to 3. Values beyond 32 bits keep their low bits, so 4294967297 gives 1.
    if (v.isNull() || !v.isValid()) return 0;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
    case QMetaType::QString: return qint32(toText(v).trimmed().toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return qint32(qint64(v.toDouble()));
    default: return qint32(v.toLongLong());
    }
}

bool mDatabase::toBool(const QVariant &v)
{
    if (v.isNull() || !v.isValid()) return false;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
    case QMetaType::QString: {
        // "TRUE" and "2" are true; "0.0" is false, and so is a word such as "yes", which is
        // neither "true" nor a number.
        const QString t = toText(v).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0;
    }
    case QMetaType::Bool: return v.toBool();
    default: return v.toDouble() != 0;
    }
}

// The local date as yyyy-MM-dd, which sorts by date when compared as text.
QString mDatabase::today() { return QDate::currentDate().toString(Qt::ISODate); }

// ---- fast reads ----------------------------------------------------------------------

int mDatabase::Row::count() const { return sqlite3_column_count(stmt(m_stmt)); }

mDatabase::Row::Kind mDatabase::Row::kind(int column) const
{
    switch (sqlite3_column_type(stmt(m_stmt), column)) {
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Real;
    case SQLITE_TEXT: return Kind::Text;
    case SQLITE_BLOB: return Kind::Blob;
    default: return Kind::Null;
    }
}

QByteArrayView mDatabase::Row::bytes(int column) const
{
    // The view points into the engine's memory and holds only until the statement moves on or the
    // same column is fetched in another form. Numbers and NULL give a null view; an empty text
    // gives an empty view that isn't null.
    sqlite3_stmt *st = stmt(m_stmt);
    const int type = sqlite3_column_type(st, column);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) return {};
    const void *p = type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(st, column))
                                        : sqlite3_column_blob(st, column);
    return QByteArrayView(p ? static_cast<const char *>(p) : "", sqlite3_column_bytes(st, column));
}

QVariant mDatabase::Row::value(int column) const
{
    sqlite3_stmt *st = stmt(m_stmt);
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(st, column);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st, column));
    }
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, column));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default: {
        // Fetching UTF-16 may convert the value inside the statement, so a view taken earlier from
        // bytes(), ascii() or utf8() for this column no longer holds. The size is in bytes: 6 make
        // 3 characters.
        const void *p = sqlite3_column_text16(st, column);
        return QString(static_cast<const QChar *>(p), sqlite3_column_bytes16(st, column) / int(sizeof(QChar)));
    }
    }
}

QByteArrayView mDatabase::Row::ascii(int column) const
{
    // A null view means "not a text, or not all ASCII"; an empty text gives an empty view that
    // isn't null. toText() relies on that difference to choose its short way.
    sqlite3_stmt *st = stmt(m_stmt);
    if (sqlite3_column_type(st, column) != SQLITE_TEXT) return {};
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    const int n = sqlite3_column_bytes(st, column);
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) > 0x7F) return {};
    return QByteArrayView(p ? p : "", n);
}

QByteArrayView mDatabase::Row::utf8(int column, QByteArray &scratch) const
{
    // The result lies either in the engine's memory or in `scratch`, so the caller must keep
    // `scratch` alive and unchanged, and the statement on this row, for as long as the view is
    // used.
    sqlite3_stmt *st = stmt(m_stmt);
    if (sqlite3_column_type(st, column) == SQLITE_TEXT) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        const QByteArrayView bytes(p ? p : "", sqlite3_column_bytes(st, column));
        // The engine reads U+FFFE and U+FFFF as U+FFFD when it gives a text
        // (toText), so bytes holding them take the long way.
        bool plain = true;
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) > 0x7F) {
                plain = false;
                break;
            }
        if (plain || (bytes.isValidUtf8() && !bytes.contains("\xEF\xBF\xBE") && !bytes.contains("\xEF\xBF\xBF")))
            return bytes;
    }
    // Numbers, blobs, NULL and texts that aren't valid UTF-8 get here: an integer 5 becomes "5"
    // and a NULL an empty view.
    scratch = toText(column).toUtf8();
    return scratch;
}

QString mDatabase::Row::toText(int column) const
{
    sqlite3_stmt *st = stmt(m_stmt);
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QString::number(qlonglong(sqlite3_column_int64(st, column)));
    case SQLITE_TEXT: {
        // ASCII bytes mean the same in Latin-1, so such a text is widened directly and the engine
        // needn't convert it to UTF-16.
        const QByteArrayView a = ascii(column);
        if (!a.isNull()) return QString::fromLatin1(a);
        break;
    }
    default: break;
    }
    return mDatabase::toText(value(column));
}

qint32 mDatabase::Row::toInt(int column) const
{
    sqlite3_stmt *st = stmt(m_stmt);
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER: return qint32(sqlite3_column_int64(st, column));
    default: return mDatabase::toInt(value(column));
    }
}

bool mDatabase::Row::toBool(int column) const
{
    sqlite3_stmt *st = stmt(m_stmt);
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL: return false;
    // Tested in all 64 bits: 4294967296 is true here, although toInt() cuts it to 0.
    case SQLITE_INTEGER: return sqlite3_column_int64(st, column) != 0;
    default: return mDatabase::toBool(value(column));
    }
}


// ---- statements run many times -----------------------------------------------------

mDatabase::Statement mDatabase::statement(const QString &sql)
{
    void *st = prepareStatement(sql, true);
    // Preparing alone leaves an older error standing, so success is recorded here. After a failure
    // the Statement is empty, and running it would replace the engine's message with "no
    // statement": check the error first.
    if (st) setError(false);
    return Statement(this, st);
}

// The text buffers can move along because no binding outlasts runWith(), which clears them all
// before it returns.
mDatabase::Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_texts(std::move(other.m_texts))
{
}

mDatabase::Statement::~Statement()
{
    // The connection may be closed by now, but the mDatabase object itself must outlive its
    // statements, as it is called here.
    if (m_stmt) m_db->release(m_stmt);
}

bool mDatabase::Statement::run(std::initializer_list<QVariant> values) { return runWith(values); }

bool mDatabase::Statement::run(const QVariantList &values) { return runWith(values); }

template <typename Values> bool mDatabase::Statement::runWith(const Values &values)
{
    sqlite3_stmt *st = m_stmt && m_db->isLive(m_stmt) ? stmt(m_stmt) : nullptr;
    if (!st) {
        m_db->setError(true, QStringLiteral("no statement"));
        return false;
    }
    // The authorizer spoke when the statement was prepared, perhaps many runs ago, so the guard is
    // asked anew before each run.
    if (!m_db->m_guard.mayRunAgain(st)) return false;
    int i = 0;
    int rc = SQLITE_OK;
    if (m_texts.size() < qsizetype(values.size())) m_texts.resize(qsizetype(values.size()));
    for (const QVariant &v : values) {
        ++i;
        // Nulls and values that aren't texts take the common way; their bytes are copied by the
        // engine or fit in the call.
        if (v.typeId() != QMetaType::QString || v.isNull()) rc = bindValue(st, i, v);
        else {
            // Straight into UTF-8, the form the engine keeps, in this column's
            // own buffer: no copy of the text made per row.
            const QVariant bindable = mText::bindable(v);
            const QStringView bound = *static_cast<const QString *>(bindable.constData());
            QByteArray &utf8 = m_texts[i - 1];
            QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            // The required space is an upper bound, so the length really written is worked out
            // from the end pointer and passed on: "é" is one UTF-16 unit but 2 bytes.
            utf8.resize(encoder.requiredSpace(bound.size()));
            const qsizetype size = encoder.appendToBuffer(utf8.data(), bound) - utf8.constData();
            // SQLITE_STATIC means that the engine keeps the pointer and makes no copy, so the
            // buffer must stay untouched until the bindings are cleared. One buffer shared by all
            // columns would overwrite the texts bound before it.
            rc = sqlite3_bind_text64(st, i, utf8.constData(), sqlite3_uint64(size), SQLITE_STATIC, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    // Only a finished statement counts as success. One that returns a row is reported as failed,
    // so this is for statements that give none.
    const bool ok = rc == SQLITE_DONE;
    m_db->setEngineError(!ok);
    m_db->m_guard.ranAlone(ok, st);
    // A statement that has been stepped takes no new bindings until it is reset. Clearing them
    // then drops the pointers into m_texts and keeps a later run with fewer values from storing
    // this run's values again.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return ok;
}
