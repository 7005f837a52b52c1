#pragma once
// The lock that keeps one running copy of the program per data folder.
//
// store/mFolderLock: an advisory lock (flock) on an open file, held for the program's life; the system releases
// it however the process ends (a kill, a power loss), so no file left behind can block a start. What the file
// holds (the holder's pid and host) is information for people only: an empty, half-written or unreadable file
// is never taken for a running copy. A clean release removes the file; one found at start was left by a copy
// that ended without closing (`foundLeft`). Holders remove the file only while they hold its lock and it is
// still the file of that name, so two copies never hold two files at once.
//
// The folder itself is locked too, first: it takes no bytes, so on a full disk where no lock file can be made the
// folder is still held (`noRoom`), and two copies still never run on one folder. What stands at the lock file's
// place when no lock could be taken there is told by `blocker`: a link, a folder, something that is not a file,
// or a file that belongs to another user (`blockerOwner`).
#include <QString>

class mFolderLock {
public:
    enum class Taken {
        Yes,    // this copy holds the lock
        Held,   // another running copy holds it
        Failed, // no lock could be made or taken (error() tells why)
    };

    explicit mFolderLock(const QString &path);
    ~mFolderLock(); // release(Remove::File)
    mFolderLock(const mFolderLock &) = delete;
    mFolderLock &operator=(const mFolderLock &) = delete;

    Taken take();
    // Writes who holds the lock into its file and removes the helper file an
    // earlier version's lock could leave beside it ("<lock>.rmlock"). False,
    // with error(), when the write failed (the disk full, say).
    bool claim();
    enum class Remove { File, Nothing };
    // Lets the lock go; Remove::Nothing leaves its file as it was found.
    void release(Remove what = Remove::File);

    // True while this copy holds the lock on the file that has the lock's name.
    bool holds() const;
    // The file was there and no running copy held it: its last holder ended
    // without closing. Also told when the lock then could not be taken.
    bool foundLeft() const { return m_foundLeft; }
    // The system's error number of the step that failed (0: none).
    int error() const { return m_error; }
    // The lock is held on the folder alone: the disk had no room for its file.
    bool noRoom() const { return m_fd < 0 && m_dirFd >= 0; }

    enum class Blocker { None, Link, Folder, NotAFile, OtherOwner };
    // What is at the lock file's place, after a take or claim that failed.
    Blocker blocker() const;
    // The user that owns the lock file (its name, else its number).
    QString blockerOwner() const;
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    int m_dirFd = -1;
    bool m_foundLeft = false;
    int m_error = 0;
};
