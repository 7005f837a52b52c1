#pragma once
// The data folder's own files: who may read them, and the marks that keep a
// damaged database file under the full check until it passes it.
//
// store/mDataFolder: the open makes the data folder 0700 and the program's own files in it 0600 (`makePrivate`; new
// database files are made 0600 by `mDatabase::create`, their journals follow); exports keep the umask. A file found
// damaged (at start, or by a read: `SQLITE_CORRUPT`) is marked beside it (`<file>.damaged`): every start checks it
// in full and refuses it until it passes. `settleJournals` runs before any file is opened: journals naming a
// super-journal at another place (a folder moved after a crash) are undone together, or the folder is refused naming
// the old place; a change whose super-journal is found nowhere had committed, and its journals go.
#include <QString>
#include <QStringList>

namespace mDataFolder {

// The path with links and "." and ".." resolved (the same file however it was
// named); a path that does not exist yet: made absolute and cleaned.
QString canonicalPath(const QString &path);

// Makes a folder of the program's own readable by its owner only (0700).
void makeFolderPrivate(const QString &folder);
// Makes a file of the program's own readable and writable by its owner only:
// the group's and others' permissions are taken away.
void makeFilePrivate(const QString &file);
// The folder made private, and every file in it whose name starts with one of
// `ownNames` (database files, their journals, backups and marks, the lock).
// Other files (an export the person put there) keep their modes.
void makePrivate(const QString &folder, const QStringList &ownNames);

// Whether a new file can be written in the folder: 0 when a small file could be
// made, written to the disk and removed there, else the system's error number
// of the step that failed (ENOSPC or EDQUOT: no room; EROFS, EACCES or EPERM:
// the folder takes no files). Nothing is left behind.
int writeProbe(const QString &folder);
// For tests: every writeProbe answers `error` without writing (0: probes write).
void setWriteProbeFailure(int error);

// A database file found damaged stays marked (a small file beside it) until a
// full check finds it sound: every start checks it fully and refuses it.
void markDamaged(const QString &file);
bool isMarkedDamaged(const QString &file);
void clearDamaged(const QString &file);
// The name of the mark beside a database file.
QString damageMark(const QString &file);

// A change to several files at once (one transaction over attached files) that
// a crash cut short leaves a journal beside each file naming, by absolute path,
// the super-journal that ties them together. Opened at another path (the folder
// moved, copied or restored elsewhere), the engine would take each journal as
// committed and keep every file's half. Call this before any file is opened:
// a change whose super-journal came along with the folder is undone in every
// file; one whose super-journal is still at its old place (where the change may
// yet be undone) is refused, with that folder. One whose super-journal is
// neither here nor there had committed (the engine deletes it at the commit
// point): its journals are removed and the files stand, as in place. A
// super-journal that no journal names is removed.
struct Settled {
    bool refused = false;
    QString originalFolder; // where the refused change was being made
};
Settled settleJournals(const QString &folder, const QStringList &files);
// The super-journal a journal names, or empty (none, or not a journal left hot).
QString superJournalOf(const QString &journal);

} // namespace mDataFolder
