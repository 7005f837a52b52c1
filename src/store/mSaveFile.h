#pragma once
// A file the program writes whole or not at all: the printouts, the exports
// and the preferences file. The bytes go into a new file beside the target
// (QSaveFile); the target is replaced only by `commit`, once every byte has
// been written and is on the disk. Every write is checked: after the first
// failure nothing more is written, and `commit` removes the new file and
// answers false, so an earlier file of that name stays byte for byte as it was.
//
// A failure keeps its cause in words, from the system's own error: "the disk
// is full", "the folder "…" is not there", "the folder "…" cannot be
// written", "the file name is too long …" (`cause`); `earlierFile` tells
// whether a file of that name was there to keep, so a message never claims
// an earlier file that wasn't. `told` puts a message together from them.
//
// It is a device of its own (opened unbuffered: a device buffer would hide a
// short write until the commit), so a painter's PDF writer can write into it.
//
// Test seam: `failWritesAfter(bytes, error)` makes every later file's writes
// fail once it holds `bytes` bytes, with the system's error number `error`.
#include <QSaveFile>
#include <QString>

class mSaveFile : public QSaveFile {
public:
    explicit mSaveFile(const QString &target);
    ~mSaveFile() override; // an uncommitted file leaves the target untouched

    mSaveFile(const mSaveFile &) = delete;
    mSaveFile &operator=(const mSaveFile &) = delete;

    // Starts the new file; false (cause told) when it can't be made.
    bool open();
    // Writes every byte; false (and the file failed) when it couldn't.
    bool writeAll(QByteArrayView bytes);
    // Replaces the target by the new file, once it is on the disk; false
    // (target untouched, new file removed, cause told) when any write, the
    // disk or the replacement failed. Use this, not QSaveFile::commit.
    bool commit();
    // Drops the new file; the target stays as it was.
    void cancel();

    // False once anything failed.
    bool ok() const { return m_error == 0 && m_cause.isEmpty(); }
    // The cause of the failure in words (lower case, no full stop); empty while ok.
    QString cause() const { return m_cause; }
    // Whether a file of the target's name was there when the new file was started.
    bool earlierFile() const { return m_earlier; }
    QString target() const { return fileName(); }

    // "<failed>: <cause>. <nothing>; the earlier file is as it was." (or
    // "<nothing>." when there was no earlier file).
    QString told(const QString &failed, const QString &nothing) const;

    // Copies the file `from` into `to` whole: `to` is replaced only once the
    // copy is on the disk. False when the copy could not be made (`cause`
    // then holds why); an earlier `to` stays as it was.
    static bool copy(const QString &from, const QString &to, QString *cause = nullptr);

    // The words for a system error number met writing `target`.
    static QString causeOf(int error, const QString &target);

    // ---- test seam ---------------------------------------------------------
    // bytes < 0: writes are not refused (the default).
    static void failWritesAfter(qint64 bytes, int error);

protected:
    qint64 writeData(const char *data, qint64 len) override;

private:
    void fail(int error);

    int m_error = 0;
    QString m_cause;
    qint64 m_written = 0;
    bool m_earlier = false;
};
