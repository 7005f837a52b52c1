#pragma once
// A file the program writes whole or not at all: the printouts, the exports,
// the preferences file and the backup copies. The bytes go into a part file
// beside the target, under a short name of the program's own that fits
// wherever the target's name fits ("<start of the name>~XXXXXX.halvorn-part");
// the target is replaced only by `commit`, once every byte has been written and
// is on the disk. Every write is checked: after the first failure nothing more
// is written, and `commit` removes the part file and answers false, so an
// earlier file of that name stays byte for byte as it was.
//
// Writes gather in a buffer of `kBuffer` bytes and go to the disk in large
// checked writes (a PDF writer makes very many small ones); the last bytes go
// out, checked, at `commit`. While a part file is written its lock (flock) is
// held; a part file of the target's pattern that no writer holds was left by a
// kill and is removed when that target is written next (`removeLeftParts`). A
// writer's part file is its own from the start: one another writer's clean-up
// removed between its making and its lock is made anew (`ownPart`).
//
// A failure keeps its cause in words, from the system's own error: "the disk
// is full", "the folder "…" is not there", "the folder "…" cannot be
// written", "the file name is too long …" (`cause`); `earlierFile` tells
// whether a file of that name was there to keep, so a message never claims
// an earlier file that wasn't. `told` puts a message together from them.
//
// The target is a path of the file system as it stands: never a Qt resource
// (":…") nor a home ("~"). A name a person typed is joined to its folder with
// `inFolder`, never with QDir::filePath (which takes ":x" for a path of its own).
//
// Only a regular file (or nothing) at the target's place is replaced: a link
// is neither followed into the file it names nor replaced, and a named pipe, a
// socket or a device is never written through; each is told in words
// (`targetTakesAFile`, by store/mPathKind).
//
// Test seams: `failWritesAfter(bytes, error)` makes every later file's writes
// fail once it holds `bytes` bytes, with the system's error number `error`;
// `whenPartMade(act)` runs `act` between a part file's making and its lock.
#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <functional>

class mSaveFile : public QIODevice {
public:
    // Bytes gathered before they go to the disk in one write.
    static constexpr qsizetype kBuffer = 64 * 1024;
    // What a part file's name adds to the start of the target's name.
    static const QString kPartEnd; // ".halvorn-part"

    explicit mSaveFile(const QString &target);
    ~mSaveFile() override; // an uncommitted file leaves the target untouched

    mSaveFile(const mSaveFile &) = delete;
    mSaveFile &operator=(const mSaveFile &) = delete;

    // Starts the part file; false (cause told) when it can't be made.
    bool open();
    // Writes every byte; false (and the file failed) when it couldn't.
    bool writeAll(QByteArrayView bytes);
    // Replaces the target by the part file, once it is on the disk; false
    // (target untouched, part file removed, cause told) when any write, the
    // disk or the replacement failed.
    bool commit();
    // Drops the part file; the target stays as it was.
    void cancel();
    // The mode the file gets (by default an earlier file's, else the usual one).
    bool setPermissions(QFileDevice::Permissions permissions);
    // Whether commit waits until the bytes are on the disk before the file takes
    // its place (the default). A file that can be made again at any time (a
    // printout) may skip the wait: every write is still checked.
    void setSyncOnCommit(bool sync) { m_sync = sync; }

    // False once anything failed.
    bool ok() const { return m_error == 0 && m_cause.isEmpty(); }
    // The cause of the failure in words (lower case, no full stop); empty while ok.
    QString cause() const { return m_cause; }
    // Whether a file of the target's name was there when the part file was started.
    bool earlierFile() const { return m_earlier; }
    QString target() const { return m_target; }
    QString fileName() const { return m_target; }

    // "<failed>: <cause>. <nothing>; the earlier file is as it was." (or
    // "<nothing>." when there was no earlier file).
    QString told(const QString &failed, const QString &nothing) const;

    // Copies the file `from` into `to` whole: `to` is replaced only once the
    // copy is on the disk. False when the copy could not be made (`cause`
    // then holds why); an earlier `to` stays as it was.
    static bool copy(const QString &from, const QString &to, QString *cause = nullptr);

    // The words for a system error number met writing `target`.
    static QString causeOf(int error, const QString &target);

    // The file `name` in `folder`, the name taken as it stands (":x", "~x", "-x" are names);
    // empty for a name that is no file in the folder: "", ".", ".." or one holding "/".
    static QString inFolder(const QString &folder, const QString &name);
    // The one rule for a file name typed alone (the print dialog, the export
    // assistant): a name is that of a file in the folder chosen, as typed.
    // Empty when `name` is one; else why not, as a sentence without its full
    // stop, the name quoted: no name, only blanks, a whole "." or "..", a blank
    // (any white space) at its start or end, or "/" or a zero character in it.
    // Anything else is one file in the folder ("a..b", "Notes... March", "a\b", "...").
    // A blank at either end is refused, never trimmed: dropping it would write
    // another name than the one typed, and kept, no list of files shows it.
    static QString refusedName(const QString &name);
    // A path of the file system from its root ("/…"): a resource or home path is none.
    static bool isRooted(const QString &path);
    // Removes the part files of `target` that a writer killed while it wrote
    // left behind (none held by a running writer); how many went.
    static int removeLeftParts(const QString &target);

    // ---- test seam ---------------------------------------------------------
    // bytes < 0: writes are not refused (the default).
    static void failWritesAfter(qint64 bytes, int error);
    // `made` runs each time a part file has just been made, before the writer
    // locks it (empty: nothing runs).
    static void whenPartMade(std::function<void()> made);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    void fail(int error);
    void failWith(int error, const QString &cause);
    // Sends the gathered bytes to the disk; false once anything failed.
    bool flushBuffer();
    bool writeOut(const char *data, qint64 len);
    // Closes and removes the part file.
    void dropPart();
    // Locks a part file just made at `part`; false when another writer's
    // clean-up removed it before the lock (it is then no file of this writer's).
    static bool ownPart(int fd, const QByteArray &part);
    // False (cause told) when something other than a file or a folder is at the
    // target's place; a folder is told by the open itself.
    bool targetTakesAFile();

    QString m_target;   // as given, made absolute
    QByteArray m_final; // the file replaced
    QByteArray m_part;
    QByteArray m_buffer;
    int m_fd = -1;
    int m_mode = -1;
    int m_error = 0;
    QString m_cause;
    qint64 m_written = 0;
    bool m_earlier = false;
    bool m_sync = true;
};
