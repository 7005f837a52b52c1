#pragma once
// What the store left in each data file, for the whole process: the file's stamp when the store last left it,
// whether it was damaged then, the files found damaged in this run, and which files someone else wrote since
// (the kernel's change notification). One lock guards all of it; nothing here opens a database.
//
// To change what counts as "the same file as the store left": `Stamp` and `stampOf` (what is compared) and
// `written` (what the kernel tells). The connection decides what to do with a file that differs
// (store/mDatabaseCheck.cpp).
//
// A stamp is only as fine as the file system's clock (whole seconds on ext2/ext3 with 128-byte inodes), so a
// write within that tick of the store's own commit is caught by the notification (inotify, IN_MODIFY on each
// file left, drained each time the store notes a file as left). The stamp still tells what the notification
// can't see: a file put in the place of the watched one, writes from another machine, a queue that overflowed.
// Files are named by their canonical path (mDataFolder::canonicalPath).
#include <QString>
#include <QtGlobal>

namespace mFilesLeft {

// Where a file is and when it last changed, as the file system tells it (times in nanoseconds).
struct FileState {
    quint64 device = 0, inode = 0;
    qint64 size = 0, mtime = 0, ctime = 0;
    bool operator==(const FileState &o) const = default;
};
// False when it can't be told.
bool fileState(const QString &file, FileState &s);
// For tests: times told only to `nanoseconds` (a file system with a coarse clock); 0: as the file system tells them.
void setClockForTests(qint64 nanoseconds);

// What a database file looks like from outside: it changes with every commit of any connection (the header's
// change counter) and with a file put in its place.
struct Stamp {
    FileState file;
    quint32 counter = 0;
    bool operator==(const Stamp &o) const = default;
};
// A file too short to hold the counter is stamped with none (its header is no database's).
bool stampOf(const QString &file, Stamp &s);

struct Left {
    Stamp stamp;
    bool damaged = false;
};
// The store left `file` just now, as `stamp` tells it, sound or damaged: what the kernel queued for it until now
// was the store's own, and every later write to it is another's.
void noteLeft(const QString &file, const Stamp &stamp, bool damaged);
// The stamp taken now noted as left sound (forgotten when none can be taken).
void noteLeftNow(const QString &file);
// What the store last left there; false when it left nothing known.
bool leftOf(const QString &file, Left &out);
// Whether anyone wrote the bytes of the file the store left since it left them. `watched` (when given) tells
// whether the kernel watches it at all; unwatched, this answers false.
bool written(const QString &file, bool *watched = nullptr);
// Whether the file there is exactly as the store left it: its stamp, and no write since.
bool sameAsLeft(const QString &file);
// The same, and left sound.
bool soundAsLeft(const QString &file);
// Whether the file now at the place holds byte for byte what the file the store left held (kept open since,
// written by no one): then it is taken as left.
bool sameBytesAsLeft(const QString &file);

// A file found damaged in this run, known by where it is (device and inode): another put in its place is not it.
// Its mark in the data folder is set too (mDataFolder::markDamaged: checked in full at the next start).
void noteDamaged(const QString &file);
// A file a check of every page found sound just now, as `stamp` tells it: no longer damaged, its mark gone.
void noteSound(const QString &file, const Stamp &stamp);
// Whether the file at the place was found damaged in this run and still carries its mark.
bool damagedInRun(const QString &file);
// Whether any file was found damaged in this run (a fast answer for every statement until then).
bool anyDamagedInRun();

// A file someone else changed was found sound and taken: the window that shows it reads it afresh.
// takeTaken answers whether it was noted, and forgets it; takenCount: how many were in this run.
void noteTaken(const QString &file);
bool takeTaken(const QString &file);
int takenCount();

// Forgets what the store left in every file and stops watching them (the data folder's lock released).
void forgetAll();

} // namespace mFilesLeft
