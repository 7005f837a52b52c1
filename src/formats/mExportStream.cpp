#include "mExportStream.h"

#include "mExportText.h"

mExportStream::mExportStream(const QString &target) : m_file(target) {}

mExportStream::~mExportStream() = default; // the file, uncommitted, leaves the target untouched

bool mExportStream::open()
{
    // The file is unbuffered (a device buffer would hide a short write until
    // the commit): the stream gathers its bytes itself and checks each write.
    return m_file.open();
}

void mExportStream::fail()
{
    m_pending.clear();
    m_line.clear();
}

void mExportStream::write(const QString &text)
{
    if (!ok() || !m_file.isOpen() || text.isEmpty()) return;
    gather(text.toUtf8());
    if (m_pending.size() >= kChunk) flushPending();
}

void mExportStream::gather(QByteArrayView bytes)
{
    if (!m_contentLines) {
        m_pending.append(bytes.data(), bytes.size());
        return;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        if (m_line.isEmpty()) {
            mExportText::appendIcalLine(m_pending, bytes.sliced(start, i - start));
        } else {
            m_line.append(bytes.sliced(start, i - start));
            mExportText::appendIcalLine(m_pending, m_line);
            m_line.clear();
        }
        start = i + 1;
    }
    m_line.append(bytes.sliced(start));
}

bool mExportStream::writeBlock(const char *data, qsizetype size)
{
    if (m_file.writeAll(QByteArrayView(data, size))) return true;
    fail();
    return false;
}

bool mExportStream::flushPending()
{
    if (!ok()) return false;
    if (m_pending.isEmpty()) return true;
    if (!writeBlock(m_pending.constData(), m_pending.size())) return false;
    m_pending.resize(0); // keeps its room for the next chunk
    return true;
}

void mExportStream::writeLine(const QString &text)
{
    if (!ok() || !m_file.isOpen()) return;
    gather(text.toUtf8());
    gather("\r");
    if (m_pending.size() >= kChunk) flushPending();
}

void mExportStream::writeUtf8(QByteArrayView bytes)
{
    if (!ok() || !m_file.isOpen() || bytes.isEmpty()) return;
    if (m_pending.isEmpty() && bytes.size() >= kChunk && !m_contentLines) {
        writeBlock(bytes.data(), bytes.size()); // a block as large as a chunk goes straight to the file
        return;
    }
    gather(bytes);
    if (m_pending.size() >= kChunk) flushPending();
}

bool mExportStream::commit()
{
    if (!m_file.isOpen()) return false;
    if (!m_line.isEmpty()) { // a last line without its line end
        mExportText::appendIcalLine(m_pending, m_line);
        m_line.clear();
    }
    flushPending();
    return m_file.commit(); // a failed write or replacement: the new file removed, the target untouched
}

void mExportStream::cancel() { m_file.cancel(); }
