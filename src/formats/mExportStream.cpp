#include "mExportStream.h"

mExportStream::mExportStream(const QString &target) : m_file(target) {}

mExportStream::~mExportStream()
{
    if (m_file.isOpen()) m_file.cancelWriting();
}

bool mExportStream::open()
{
    m_ok = m_file.open(QIODevice::WriteOnly);
    if (!m_ok) m_error = m_file.errorString();
    return m_ok;
}

void mExportStream::fail()
{
    if (m_ok) m_error = m_file.errorString();
    m_ok = false;
    m_file.cancelWriting();
}

void mExportStream::write(const QString &text)
{
    if (!m_ok || !m_file.isOpen() || text.isEmpty()) return;
    const QByteArray bytes = text.toUtf8();
    if (m_file.write(bytes) != bytes.size()) fail();
}

void mExportStream::writeLine(const QString &text) { write(text + QLatin1Char('\r')); }

bool mExportStream::commit()
{
    if (!m_file.isOpen()) return false;
    if (!m_ok) {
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
