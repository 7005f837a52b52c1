#include "store/mDataFolder.h"

#include "store/mPathKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtEndian>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace mDataFolder {

namespace {
// Takes away the group's and others' permission bits; never follows a link.
void ownerOnly(const QString &path, mode_t keep)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode)) return;
    const mode_t wanted = info.st_mode & keep;
    if ((info.st_mode & 07777) != wanted) ::chmod(name.constData(), wanted);
}
} // namespace

void makeFolderPrivate(const QString &folder) { ownerOnly(folder, S_IRWXU); }

namespace {
int g_probeFailure = 0;
} // namespace

void setWriteProbeFailure(int error) { g_probeFailure = error; }

int writeProbe(const QString &folder)
{
    if (g_probeFailure != 0) return g_probeFailure;
    QByteArray name = QFile::encodeName(folder) + "/.halvorn.probe-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return errno;
    // About what a lock file holds, and on the disk: a full disk may take the
    // bytes into memory and refuse them only when they are written out.
    const QByteArray bytes(512, 'x');
    int error = 0;
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    if (written < 0) error = errno;
    else if (written != bytes.size()) error = ENOSPC; // a short write sets no errno
    else if (::fsync(fd) != 0) error = errno;
    ::close(fd);
    ::unlink(name.constData());
    return error;
}

void makeFilePrivate(const QString &file) { ownerOnly(file, S_IRUSR | S_IWUSR); }

void makePrivate(const QString &folder, const QStringList &ownNames)
{
    makeFolderPrivate(folder);
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        for (const QString &own : ownNames) {
            if (name.startsWith(own, Qt::CaseInsensitive)) {
                makeFilePrivate(dir.filePath(name));
                break;
            }
        }
    }
}

QString damageMark(const QString &file) { return file + QStringLiteral(".damaged"); }

void markDamaged(const QString &file)
{
    if (file.isEmpty() || isMarkedDamaged(file)) return;
    QSaveFile f(damageMark(file));
    if (!f.open(QIODevice::WriteOnly)) return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write("This database file was found damaged. It is checked in full at every start\n"
            "and refused until the check finds it sound; then this mark goes.\n");
    f.commit();
}

bool isMarkedDamaged(const QString &file) { return !file.isEmpty() && QFileInfo::exists(damageMark(file)); }

void clearDamaged(const QString &file)
{
    if (isMarkedDamaged(file)) QFile::remove(damageMark(file));
}

namespace {
// The engine's mark at the start of a journal's header and after a super-journal's name.
const QByteArray kJournalMagic = QByteArray::fromHex("d9d505f920a163d7");

// The journal's trailer: [name][length][checksum][magic] at its very end.
struct Trailer {
    QString superJournal;
    qint64 magicAt = -1;
};

Trailer trailerOf(const QString &journal)
{
    Trailer t;
    QFile f;
    if (!mPathKind::openToRead(f, journal)) return t; // a journal is a file: never waited on as a pipe
    const qint64 size = f.size();
    if (size < 28 || f.read(8) != kJournalMagic) return t; // not a journal a crash left to roll back
    if (!f.seek(size - 16)) return t;
    const QByteArray tail = f.read(16);
    if (tail.size() != 16 || tail.mid(8) != kJournalMagic) return t;
    const quint32 length = qFromBigEndian<quint32>(tail.constData());
    quint32 sum = qFromBigEndian<quint32>(tail.constData() + 4);
    if (length == 0 || length > quint32(size - 16) || length > 65536 || !f.seek(size - 16 - length)) return t;
    const QByteArray name = f.read(length);
    if (name.size() != qsizetype(length)) return t;
    for (const char c : name) sum -= quint32(qint32(static_cast<signed char>(c)));
    if (sum != 0) return t; // the engine ignores a name whose checksum fails
    t.superJournal = QFile::decodeName(name.left(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0')));
    t.magicAt = size - 8;
    return t;
}

// Unties a journal from its super-journal: the engine then rolls the file back
// on its own, as a single-file change.
bool untie(const QString &journal, qint64 magicAt)
{
    const int fd = ::open(QFile::encodeName(journal).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const char zeros[8] = {};
    const bool ok = ::pwrite(fd, zeros, 8, magicAt) == 8 && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Opens the file for writing and reads it: the engine rolls a hot journal back.
bool rollBack(const QString &file)
{
    static int serial = 0;
    const QString name = QStringLiteral("halvorn-settle-%1").arg(++serial);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("select count(*) from sqlite_master")) && q.next();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

QString canonicalPath(const QString &path)
{
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : c;
}

QString superJournalOf(const QString &journal) { return trailerOf(journal).superJournal; }

namespace {
// Super-journals that no journal of the files names any more: one a kill left
// as it was being written (before any file named it), or one of a change
// already settled. Nothing can use them: they go.
void removeStraySuperJournals(const QString &folder, const QStringList &files)
{
    QSet<QString> named;
    for (const QString &name : files) {
        const QString super = superJournalOf(QDir(folder).filePath(name) + QStringLiteral("-journal"));
        if (!super.isEmpty()) named.insert(QFileInfo(super).fileName());
    }
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (named.contains(entry)) continue;
        for (const QString &name : files) {
            if (entry.startsWith(name + QStringLiteral("-mj"))) {
                QFile::remove(dir.filePath(entry));
                break;
            }
        }
    }
}
} // namespace

Settled settleJournals(const QString &folder, const QStringList &files)
{
    const QString here = canonicalPath(folder);
    // The files tied to each super-journal named at another place.
    QMap<QString, QList<std::pair<QString, Trailer>>> ties;
    for (const QString &name : files) {
        const QString file = QDir(folder).filePath(name);
        const QString journal = file + QStringLiteral("-journal");
        const Trailer t = trailerOf(journal);
        if (t.superJournal.isEmpty()) continue;
        const QFileInfo super(t.superJournal);
        if (canonicalPath(super.absolutePath()) == here) continue; // the engine finds it where it is named
        ties[t.superJournal] << std::pair{file, t};
    }
    for (auto it = ties.cbegin(); it != ties.cend(); ++it) {
        const QFileInfo named(it.key());
        const QString broughtAlong = QDir(folder).filePath(named.fileName());
        if (QFileInfo::exists(broughtAlong)) {
            // Not committed when the folder left its old place: undo it in every file.
            // First untie them all, so that a crash in between leaves journals the
            // next start rolls back anyway.
            for (const auto &[file, t] : it.value())
                if (!untie(file + QStringLiteral("-journal"), t.magicAt)) return {true, named.absolutePath()};
            for (const auto &[file, t] : it.value())
                if (!rollBack(file)) return {true, named.absolutePath()};
            QFile::remove(broughtAlong);
        } else if (named.exists()) {
            // The change may still be undone where it was made; here it cannot be told.
            return {true, named.absolutePath()};
        } else {
            // Not here and not at its old place: the change had committed (the
            // engine deletes the super-journal at its commit point) and the kill
            // came before its journals went. As the engine does in place, the
            // files stand as they are and the journals go (one that can't be
            // removed names a super-journal the engine finds nowhere either).
            for (const auto &entry : it.value()) QFile::remove(entry.first + QStringLiteral("-journal"));
        }
    }
    removeStraySuperJournals(folder, files);
    return {};
}

} // namespace mDataFolder
