#include "store/mDatabase.h"

#include "store/mDataFolder.h"
#include "store/mText.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringEncoder>
#include <cmath>
#include <utility>
#include <sqlite3.h>
#include <unistd.h>

namespace {
QAtomicInteger<quint64> g_serial;

const QString kDriver = QStringLiteral("QSQLITE");

// The engine's statement of a query the QSQLITE driver prepared; null when none.
void *statementOf(const QSqlQuery &q)
{
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(handle.constData());
    return nullptr;
}

// SQLite codes that mean the file is no (sound) database.
bool isDamageCode(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
}
} // namespace

mDatabase::mDatabase(const QString &path) : m_path(path), m_name(QStringLiteral("halvorn-db-%1").arg(++g_serial)) {}

mDatabase::~mDatabase() { close(); }

void mDatabase::setPath(const QString &path)
{
    close();
    m_path = path;
}

const QString mDatabase::kDiskFull = QStringLiteral("The disk is full.");
const QString mDatabase::kNotWritable = QStringLiteral("The file cannot be written.");

void mDatabase::setError(bool failed, const QString &text)
{
    m_error = failed;
    m_errorText = failed ? text : QString();
    m_damagedFile.clear();
    sqlite3 *handle = failed ? static_cast<sqlite3 *>(engine()) : nullptr;
    m_errorCode = handle ? sqlite3_extended_errcode(handle) : 0;
    m_cause.clear();
    // A write kept from a file found damaged in this run is told as that damage.
    const QString refused = std::exchange(m_refused, QString());
    if (failed && !refused.isEmpty() && (m_errorCode & 0xFF) == SQLITE_AUTH) {
        checkFound({refused});
        return;
    }
    // A data file cut to no database header (to nothing, which the engine reads as an empty database): damaged.
    if (failed && !damaged() && m_errorText.contains(QLatin1String("no such table"))) {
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

bool mDatabase::rowsOf(const QString &file, const QString &sql, const QVariantList &values,
                       QList<QVariantList> &out, QString *cause, bool whole)
{
    mDatabase db(file);
    const bool open = db.connect() && (!whole || db.checkWhole());
    out = open ? db.rows(sql, values) : QList<QVariantList>();
    if (!db.error() && (open || !whole)) return true;
    out.clear();
    if (cause) *cause = db.cause();
    return false;
}

void mDatabase::restore(const Outcome &o)
{
    m_error = o.error;
    m_errorText = o.text;
    m_errorCode = o.code;
    m_damagedFile = o.damagedFile;
    m_cause = o.cause;
}

QString mDatabase::goneCause(const QString &file)
{
    if (file.isEmpty()) return {};
    const QFileInfo fi(file);
    const QString folder = fi.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("The data folder %1 was moved or removed while Halvorn was running.")
            .arg(QDir::toNativeSeparators(folder));
    if (!fi.exists())
        return QStringLiteral("The file %1 was moved or removed while Halvorn was running.").arg(fi.fileName());
    return {};
}

QString mDatabase::replacedCause(const QString &file)
{
    return QStringLiteral("The file %1 was replaced while Halvorn was running. Quit Halvorn and start it again to "
                          "use the file now in its place.")
        .arg(QFileInfo(file).fileName());
}

namespace {
const QString kChangedList = QStringLiteral(": the list now shows what the file holds.");
} // namespace

QString mDatabase::changedCause(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    // The journal window reads the journal afresh; any other file is read afresh by the next step.
    if (name == QLatin1String("bW7KkvJL.dat"))
        return name + QStringLiteral(" was changed by another program while Halvorn was running") + kChangedList;
    return QStringLiteral("The file %1 was changed by another program while Halvorn was running.").arg(name);
}

bool mDatabase::isChangedCause(const QString &cause) { return cause.endsWith(kChangedList); }

QString mDatabase::causeNow() const
{
    // The files this connection works on: its own and each attached one.
    QList<std::pair<QString, QString>> files = schemaFiles();
    if (files.isEmpty()) files.append({QStringLiteral("main"), m_path});
    // A folder or a file that went away is the cause, whatever the engine made of it.
    for (const auto &entry : std::as_const(files)) {
        const QString gone = goneCause(entry.second);
        if (!gone.isEmpty()) return gone;
    }
    // A file put in the place of the one the connection opened, or of the one the store left.
    for (const auto &[schema, file] : std::as_const(files)) {
        const QString replaced = replacedNow(schema, file);
        if (!replaced.isEmpty()) return replaced;
    }
    // A table that is not there: a data file replaced by another's copy.
    if (m_errorText.contains(QLatin1String("no such table"))) {
        const QString stranger = strangerCause();
        if (!stranger.isEmpty()) return stranger;
    }
    const QString words = causeOf(m_errorCode);
    if (words != kNotWritable) return words;
    // What can't be written: the folder (no journal can be made beside a file), else the file.
    auto *handle = static_cast<sqlite3 *>(engine());
    const QString folder = QFileInfo(files.first().second).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QStringLiteral("The data folder %1 cannot be written.").arg(QDir::toNativeSeparators(folder));
    QString file = files.first().second;
    for (const auto &[schema, path] : std::as_const(files)) {
        if ((handle && sqlite3_db_readonly(handle, schema.toUtf8().constData()) == 1)
            || ::access(QFile::encodeName(path).constData(), W_OK) != 0) {
            file = path;
            break;
        }
    }
    return QStringLiteral("The file %1 cannot be written.").arg(QFileInfo(file).fileName());
}

QString mDatabase::causeOf(int code)
{
    switch (code & 0xFF) {
    case SQLITE_FULL: return kDiskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return kNotWritable;
    case SQLITE_IOERR:
        // A read that failed is no write's cause.
        return code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ ? QString() : kNotWritable;
    default: return {};
    }
}

namespace {
const QString kDamagedCause = QStringLiteral("The file %1 is damaged.");
const QString kNotDatabaseCause = QStringLiteral("The file %1 is not a database.");
} // namespace

QString mDatabase::cause() const
{
    if (damaged() && !m_damagedFile.isEmpty())
        return ((m_errorCode & 0xFF) == SQLITE_NOTADB ? kNotDatabaseCause : kDamagedCause)
            .arg(QFileInfo(m_damagedFile).fileName());
    return m_cause;
}

QString mDatabase::damagedName(const QString &cause, QString *what)
{
    for (const QString &form : {kDamagedCause, kNotDatabaseCause}) {
        const qsizetype at = form.indexOf(QLatin1String("%1"));
        const QStringView head = QStringView(form).left(at), tail = QStringView(form).mid(at + 2);
        if (cause.size() <= head.size() + tail.size() || !cause.startsWith(head) || !cause.endsWith(tail)) continue;
        const QString name = cause.mid(head.size(), cause.size() - head.size() - tail.size());
        if (name.contains(QLatin1Char(' '))) continue;
        if (what) *what = tail.mid(4, tail.size() - 5).toString(); // " is damaged." -> "damaged"
        return name;
    }
    return {};
}

bool mDatabase::damaged() const
{
    return m_error && ((m_errorCode & 0xFF) == SQLITE_CORRUPT || (m_errorCode & 0xFF) == SQLITE_NOTADB);
}

QString mDatabase::withCause(const QString &message, const QString &cause)
{
    return cause.isEmpty() ? message : message + QLatin1Char(' ') + cause;
}

QString mDatabase::withCause(const QString &message, const QString &cause, const QString &then)
{
    const QString told = withCause(message, cause);
    return then.isEmpty() ? told : told + QStringLiteral("  ") + then;
}

bool mDatabase::openConnection(bool mayCreate)
{
    close();
    const QFileInfo fi(m_path);
    if (m_path.isEmpty() || (!mayCreate && !fi.isFile())) {
        setError(true, QStringLiteral("no database file"));
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, m_name);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            setError(true, db.lastError().text());
        } else {
            m_open = true;
        }
    }
    if (!m_open) {
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    // No statement of this connection writes a file found damaged in this run.
    if (auto *handle = static_cast<sqlite3 *>(engine())) sqlite3_set_authorizer(handle, &mDatabase::authorize, this);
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
    if (!m_open) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_open = false;
    m_opened.clear();
    m_written.clear();
    m_writes.clear();
}

QSqlQuery mDatabase::exec(const QString &sql, const QVariantList &values)
{
    if (!m_open) {
        setError(true, QStringLiteral("not connected"));
        return QSqlQuery();
    }
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    if (!prepared(q, sql)) return q;
    for (const QVariant &v : values) q.addBindValue(mText::bindable(v));
    const bool ok = q.exec();
    setError(!ok, ok ? QString() : q.lastError().text());
    keepStampsIfCommitted(ok, statementOf(q));
    return q;
}

QList<QVariantList> mDatabase::rows(const QString &sql, const QVariantList &values)
{
    QList<QVariantList> out;
    QSqlQuery q = exec(sql, values);
    if (m_error) return out;
    const int n = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row << q.value(i);
        out << row;
    }
    if (q.lastError().isValid()) setError(true, q.lastError().text());
    return out;
}

bool mDatabase::insert(const QString &table, const QStringList &columns, const QVariantList &values)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    exec(QStringLiteral("insert into %1 (%2) values (%3)")
             .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
         values);
    return !m_error;
}

bool mDatabase::prepared(QSqlQuery &q, const QString &sql)
{
    // The authorizer names the schemas the statement writes as it is prepared.
    m_naming.clear();
    m_namingTemp = false;
    m_collecting = true;
    const bool ok = q.prepare(sql);
    m_collecting = false;
    if (!ok) {
        m_naming.clear();
        setError(true, q.lastError().text());
        return false;
    }
    if (!mayRun(statementOf(q))) {
        const Outcome why = outcome();
        q.finish();
        q.clear();
        restore(why);
        return false;
    }
    return true;
}

bool mDatabase::finish(bool (QSqlDatabase::*step)())
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    const bool ok = m_open && (db.*step)();
    setError(!ok, ok ? QString() : db.lastError().text());
    return ok;
}

bool mDatabase::transaction()
{
    // The pages the engine writes before the commit (its cache full) are counted from here.
    if (auto *handle = static_cast<sqlite3 *>(engine())) {
        int spilled = 0, highest = 0;
        sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &highest, 1);
    }
    m_written.clear();
    return finish(&QSqlDatabase::transaction);
}
bool mDatabase::commit()
{
    // A commit writes the pages the transaction changed, and may read others:
    // damage it meets is pinned as any statement's. What it leaves is what the
    // store left (no check is needed before the next decision), unless someone
    // else wrote a file while the transaction ran: that write is not adopted.
    const QStringList others = writtenByOthers();
    const bool ok = finish(&QSqlDatabase::commit);
    if (ok) keepStamps(others);
    return ok;
}
bool mDatabase::rollback()
{
    // The files as they were before the transaction: as the store left them.
    const QStringList others = writtenByOthers();
    const bool ok = finish(&QSqlDatabase::rollback);
    if (ok) keepStamps(others);
    return ok;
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

namespace {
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
    const QString name = QStringLiteral("halvorn-probe-%1").arg(++g_serial);
    State state = State::Ok;
    {
        // Read-write: the engine can only roll back a transaction that a crash left
        // unfinished on a connection that may write. Nothing else is written.
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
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

QString mDatabase::quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QSqlQuery mDatabase::prepare(const QString &sql)
{
    if (!m_open) {
        setError(true, QStringLiteral("not connected"));
        return QSqlQuery();
    }
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    if (prepared(q, sql)) setError(false);
    return q;
}

bool mDatabase::run(QSqlQuery &query, const QVariantList &values)
{
    if (!m_open) {
        setError(true, QStringLiteral("not connected"));
        return false;
    }
    if (!mayRunAgain(statementOf(query))) return false;
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, mText::bindable(values[i]));
    const bool ok = query.exec();
    setError(!ok, ok ? QString() : query.lastError().text());
    keepStampsIfCommitted(ok, statementOf(query));
    return ok;
}

bool mDatabase::attach(const QString &file, const QString &schema)
{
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

// ---- values ----------------------------------------------------------------------

QVariant mDatabase::text(const QString &s)
{
    // A numeric literal is made of digits, signs, points, exponent letters and blanks
    // only; such a text goes in as bytes so that numeric affinity leaves it alone.
    bool digit = false;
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

QString mDatabase::today() { return QDate::currentDate().toString(Qt::ISODate); }

// ---- fast reads ----------------------------------------------------------------------

namespace {
sqlite3_stmt *stmt(void *p) { return static_cast<sqlite3_stmt *>(p); }

// Binds one value the way the QSQLITE driver binds it.
int bindValue(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (v.isNull()) return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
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
        return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}
} // namespace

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
        const void *p = sqlite3_column_text16(st, column);
        return QString(static_cast<const QChar *>(p), sqlite3_column_bytes16(st, column) / int(sizeof(QChar)));
    }
    }
}

QByteArrayView mDatabase::Row::ascii(int column) const
{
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
    case SQLITE_INTEGER: return sqlite3_column_int64(st, column) != 0;
    default: return mDatabase::toBool(value(column));
    }
}

bool mDatabase::read(const QString &sql, const QVariantList &values, const std::function<bool(const Row &)> &each)
{
    if (!m_open) {
        setError(true, QStringLiteral("not connected"));
        return false;
    }
    sqlite3 *engine = static_cast<sqlite3 *>(this->engine());
    if (!engine) {
        setError(true, QStringLiteral("no engine handle"));
        return false;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    m_naming.clear();
    m_namingTemp = false;
    m_collecting = true;
    const int prepared = sqlite3_prepare_v2(engine, text.constData(), int(text.size()), &st, nullptr);
    m_collecting = false;
    if (prepared != SQLITE_OK || !st) {
        setError(true, QString::fromUtf8(sqlite3_errmsg(engine)));
        sqlite3_finalize(st);
        return false;
    }
    if (!mayRun(st)) {
        sqlite3_finalize(st);
        return false;
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (bindValue(st, int(i + 1), values[i]) != SQLITE_OK) {
            setError(true, QString::fromUtf8(sqlite3_errmsg(engine)));
            sqlite3_finalize(st);
            return false;
        }
    }
    const Row row(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        if (!each(row)) {
            rc = SQLITE_DONE;
            break;
        }
    const bool ok = rc == SQLITE_DONE;
    // A file found damaged while reading is pinned and marked there (checked in full at the next start).
    setError(!ok, ok ? QString() : QString::fromUtf8(sqlite3_errmsg(engine)));
    keepStampsIfCommitted(ok, st);
    sqlite3_finalize(st);
    return ok;
}

void *mDatabase::engine() const
{
    if (!m_open) return nullptr;
    // The engine's handle of this very connection: the library the driver uses.
    const QVariant handle = QSqlDatabase::database(m_name, false).driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

// ---- fast writes -----------------------------------------------------------------------

mDatabase::Statement mDatabase::statement(const QString &sql)
{
    sqlite3 *engine = static_cast<sqlite3 *>(this->engine());
    if (!engine) {
        setError(true, m_open ? QStringLiteral("no engine handle") : QStringLiteral("not connected"));
        return Statement(this, nullptr);
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    m_naming.clear();
    m_namingTemp = false;
    m_collecting = true;
    const int prepared =
        sqlite3_prepare_v3(engine, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    m_collecting = false;
    if (prepared != SQLITE_OK || !st) {
        setError(true, QString::fromUtf8(sqlite3_errmsg(engine)));
        sqlite3_finalize(st);
        return Statement(this, nullptr);
    }
    if (!mayRun(st)) {
        sqlite3_finalize(st);
        return Statement(this, nullptr);
    }
    setError(false);
    return Statement(this, st);
}

mDatabase::Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_texts(std::move(other.m_texts))
{
    other.m_stmt = nullptr;
}

mDatabase::Statement::~Statement() { sqlite3_finalize(stmt(m_stmt)); }

bool mDatabase::Statement::run(std::initializer_list<QVariant> values)
{
    sqlite3_stmt *st = stmt(m_stmt);
    if (!st) {
        m_db->setError(true, QStringLiteral("no statement"));
        return false;
    }
    if (!m_db->mayRunAgain(st)) return false;
    int i = 0;
    int rc = SQLITE_OK;
    if (m_texts.size() < qsizetype(values.size())) m_texts.resize(qsizetype(values.size()));
    for (const QVariant &v : values) {
        ++i;
        if (v.typeId() != QMetaType::QString || v.isNull()) rc = bindValue(st, i, v);
        else {
            // Straight into UTF-8, the form the engine keeps, in this column's
            // own buffer: no copy of the text made per row.
            const QVariant bindable = mText::bindable(v);
            const QStringView bound = *static_cast<const QString *>(bindable.constData());
            QByteArray &utf8 = m_texts[i - 1];
            QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            utf8.resize(encoder.requiredSpace(bound.size()));
            const qsizetype size = encoder.appendToBuffer(utf8.data(), bound) - utf8.constData();
            rc = sqlite3_bind_text64(st, i, utf8.constData(), sqlite3_uint64(size), SQLITE_STATIC, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const bool ok = rc == SQLITE_DONE;
    m_db->setError(!ok, ok ? QString() : QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))));
    m_db->keepStampsIfCommitted(ok, st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return ok;
}
