#include "mExportStream.h"

#include "mExportText.h"

mExportStream::mExportStream(const QString &target) : m_file(target) {}

mExportStream::~mExportStream()
{
    if (m_file.isOpen()) m_file.cancelWriting();
}

bool mExportStream::open()
{
    // Unbuffered: the device's own buffer would hide a short write at commit
    // (QSaveFile then replaces the target with a truncated file); the stream
    // gathers its bytes itself and checks each write.
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!m_ok) m_error = m_file.errorString();
    return m_ok;
}

void mExportStream::fail()
{
    if (m_ok && m_error.isEmpty()) m_error = m_file.errorString();
    m_ok = false;
    m_pending.clear();
    m_line.clear();
    m_file.cancelWriting();
}

void mExportStream::write(const QString &text)
{
    if (!m_ok || !m_file.isOpen() || text.isEmpty()) return;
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
    const qint64 written = m_file.write(data, size);
    if (written == size) return true;
    if (written >= 0 || m_file.error() == QFileDevice::NoError)
        m_error = QStringLiteral("the disk refused part of the file");
    fail();
    return false;
}

bool mExportStream::flushPending()
{
    if (!m_ok) return false;
    if (m_pending.isEmpty()) return true;
    if (!writeBlock(m_pending.constData(), m_pending.size())) return false;
    m_pending.resize(0); // keeps its room for the next chunk
    return true;
}

void mExportStream::writeLine(const QString &text)
{
    if (!m_ok || !m_file.isOpen()) return;
    gather(text.toUtf8());
    gather("\r");
    if (m_pending.size() >= kChunk) flushPending();
}

void mExportStream::writeUtf8(QByteArrayView bytes)
{
    if (!m_ok || !m_file.isOpen() || bytes.isEmpty()) return;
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
    if (!flushPending()) {
        m_file.cancelWriting();
        m_file.commit(); // closes and removes the new file
        return false;
    }
    if (!m_file.commit()) {
        m_ok = false;
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void mExportStream::cancel()
{
    if (!m_file.isOpen()) return;
    m_file.cancelWriting();
    m_file.commit();
}
