#pragma once
// Which data files someone else wrote since the store last left them, however
// fine the file system's clock: the kernel's file-change notification
// (inotify) on each file the store left, drained after each of its own commits.
// A change time is only as fine as the file system's clock (whole seconds on
// ext2/ext3 with 128-byte inodes, one tick on older ext4), so a stamp taken
// within that tick of the store's own commit can't tell a later foreign write;
// the notification is queued as the write happens. The stamp (mDatabaseCheck.cpp)
// stays for what notification can't see: a file put in the place of the watched
// one, writes from another machine, a queue that overflowed, no watch to be had.
//
// `watch(file)` marks the moment the store left the file (its start's check,
// each of its own commits, a check that passed): what was queued for it until
// then is the store's own, and every later write to its bytes is another's
// (`written`). The file is kept open to read, so a copy of it moved into its
// place can be told by its bytes (`sameBytesAsLeft`). Files are named by one
// key each (the caller's canonical path). One lock; no database here.
//
// Changes found sound are noted (`noteTaken`) until the window that shows the
// file reads it afresh (`takeTaken`).
#include <QString>

namespace mFileChanges {

// The store left `file` just now: what was queued for it so far was its own, and
// the watch is on the file now at that place (renewed when another was put there).
void watch(const QString &file);
// Whether anything wrote the bytes of the file the store left since watch(). `watched`
// (when given) tells whether the kernel watches it at all; unwatched, this answers false.
bool written(const QString &file, bool *watched = nullptr);
// Whether the file now at the place holds byte for byte what the file the store
// left held (kept open since watch(), and written by no one since).
bool sameBytesAsLeft(const QString &file);
// Stops every watch and closes what was kept open (the data folder released).
void forgetAll();

// A file someone else changed was found sound and taken: the window that shows
// it reads it afresh. takeTaken answers whether it was noted, and forgets it.
void noteTaken(const QString &file);
bool takeTaken(const QString &file);
// How many were noted in this run.
int takenCount();

} // namespace mFileChanges
