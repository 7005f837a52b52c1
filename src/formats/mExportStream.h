#pragma once
// The text output stream of an export file. It writes into a new file beside
// the target (store/mSaveFile): the target is replaced only by `commit`, once
// every byte has been written, so a failed export leaves an existing file as it
// was and no partial file behind; the failure keeps its cause (`file()`).
//
// Texts reach the file as their UTF-8 bytes, with no byte-order mark; the
// line delimiter of writeLine is a single CR. Every write is checked: after
// the first failure nothing more is written and commit answers false.
//
// An iCalendar file's stream writes content lines (setContentLines): the
// texts given to it end their lines with CR (or LF) as every export text
// does, and each line reaches the file folded at 75 octets and ended by CR LF,
// an empty line not at all (mExportText::appendIcalLine).
#include "store/mSaveFile.h"

#include <QString>

class mExportStream {
public:
    // Bytes gathered before they go to the file in one checked write.
    static constexpr qsizetype kChunk = 64 * 1024;

    explicit mExportStream(const QString &target);
    ~mExportStream(); // an uncommitted stream leaves the target untouched

    mExportStream(const mExportStream &) = delete;
    mExportStream &operator=(const mExportStream &) = delete;

    // Starts the new file; false when it can't be made (see file().cause()).
    bool open();
    bool isOpen() const { return m_file.isOpen(); }
    // Writes content lines from now on (see above).
    void setContentLines(bool on) { m_contentLines = on; }

    // The text unchanged.
    void write(const QString &text);
    // The text and one CR.
    void writeLine(const QString &text);
    // Bytes that are already UTF-8 text, unchanged: for writers that build
    // their records as bytes (a large block goes to the file in one write).
    void writeUtf8(QByteArrayView bytes);

    // Replaces the target by the new file; false (target untouched, new file
    // removed) when any write or the replacement failed.
    bool commit();
    // Drops the new file; the target stays as it was.
    void cancel();

    // False once a write failed.
    bool ok() const { return m_file.ok(); }
    // The file written: its cause of failure, and whether an earlier file was there.
    const mSaveFile &file() const { return m_file; }
    QString target() const { return m_file.fileName(); }

private:
    void fail();
    // Writes the gathered bytes; false (and the stream failed) on a short write.
    bool flushPending();
    // One checked write; false (and the stream failed) on a short write.
    bool writeBlock(const char *data, qsizetype size);
    // Adds bytes to those gathered: as they are, or as content lines.
    void gather(QByteArrayView bytes);

    mSaveFile m_file;
    QByteArray m_pending;
    bool m_contentLines = false;
    QByteArray m_line; // a content line's start, until its line end comes
};
