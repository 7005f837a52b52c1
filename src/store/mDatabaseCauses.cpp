// What a person is told of a failure: the words for each cause, and which cause a failure has. To change what a
// message says, change it here. A cause names the file, the folder or the disk (never the engine's words or a
// table): damaged, not a database, gone, replaced, changed by another program, another file's copy, not writable,
// the disk full. A store module hands a cause up; the window tells `withCause(message, cause)`.
#include "store/mDatabase.h"

#include "store/mFilesLeft.h"
#include "store/mSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <unistd.h>

const QString mDatabase::kDiskFull = QStringLiteral("The disk is full.");
const QString mDatabase::kNotWritable = QStringLiteral("The file cannot be written.");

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


// How a damaged file is named in an error text: the file and that it is
// damaged. What the engine found there is no person's reading and goes nowhere.
QString mDatabase::damagedText(const QStringList &files, bool notDatabase)
{
    QStringList names;
    for (const QString &f : files) names << QFileInfo(f).fileName();
    if (names.size() == 1)
        return (notDatabase ? QStringLiteral("the file %1 is not a database") : QStringLiteral("the file %1 is damaged"))
            .arg(names.first());
    return QStringLiteral("one of the files %1 is damaged").arg(names.join(QStringLiteral(", ")));
}

QString mDatabase::strangerCause() const
{
    void *handle = engine();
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
        for (const QString &other : mSchema::kDataFiles)
            if (other != name && holds(mSchema::tablesOf(other)))
                return QStringLiteral("The file %1 is not %2: it holds the tables of %3 (%4).")
                    .arg(name, mSchema::fileWords(name), mSchema::fileWords(other), other);
    }
    return {};
}

QString mDatabase::replacedNow(const QString &schema, const QString &file) const
{
    mFilesLeft::FileState now;
    if (file.isEmpty() || !mFilesLeft::fileState(file, now)) return {};
    for (const Opened &o : m_opened)
        if (o.schema == schema && (o.device != now.device || o.inode != now.inode)) return replacedCause(file);
    return {};
}

