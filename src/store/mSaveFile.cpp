#include "store/mSaveFile.h"

#include "store/mDataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
qint64 g_failAfter = -1;
int g_failError = 0;
// QSaveFile writes beside the target under its name and ".XXXXXX".
constexpr int kPartSuffix = 7;

QString folderOf(const QString &target) { return QDir::toNativeSeparators(QFileInfo(target).absolutePath()); }
} // namespace

void mSaveFile::failWritesAfter(qint64 bytes, int error)
{
    g_failAfter = bytes;
    g_failError = error;
}

mSaveFile::mSaveFile(const QString &target) : QSaveFile(target) {}

mSaveFile::~mSaveFile() { cancel(); }

QString mSaveFile::causeOf(int error, const QString &target)
{
    const QFileInfo info(target);
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("the disk is full");
    case EROFS: return QStringLiteral("the disk is read-only");
    case EACCES:
    case EPERM:
        if (info.exists() && !info.isWritable())
            return QStringLiteral("the file \"%1\" may not be written").arg(info.fileName());
        return QStringLiteral("the folder \"%1\" cannot be written").arg(folderOf(target));
    case ENOENT:
    case ENOTDIR: return QStringLiteral("the folder \"%1\" is not there").arg(folderOf(target));
    case ENAMETOOLONG: {
        const long max = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
        const qsizetype bytes = QFile::encodeName(info.fileName()).size();
        if (max > kPartSuffix && bytes > max - kPartSuffix)
            return QStringLiteral("the file name is too long: it has %1 bytes, and a file written there may have "
                                  "%2 at most")
                .arg(bytes)
                .arg(max - kPartSuffix);
        return QStringLiteral("the path of the file is too long");
    }
    case EISDIR: return QStringLiteral("a folder of that name is there");
    case EFBIG: return QStringLiteral("the file is larger than the system allows");
    case EIO: return QStringLiteral("the disk could not write it (an input/output error)");
    case 0: return QStringLiteral("the disk refused part of the file");
    default: return QStringLiteral("the system refused it (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString mSaveFile::told(const QString &failed, const QString &nothing) const
{
    QString text = failed + QStringLiteral(": ") + m_cause + QStringLiteral(". ") + nothing;
    return text + (m_earlier ? QStringLiteral("; the earlier file is as it was.") : QStringLiteral("."));
}

void mSaveFile::fail(int error)
{
    if (!ok()) return;
    // A write the system refused without a number: ask the folder what it takes.
    if (error == 0) error = mDataFolder::writeProbe(QFileInfo(fileName()).absolutePath());
    m_error = error == 0 ? -1 : error;
    m_cause = causeOf(error, fileName());
    if (isOpen()) QSaveFile::cancelWriting();
}

bool mSaveFile::open()
{
    const QFileInfo info(fileName());
    m_earlier = info.isFile();
    m_written = 0;
    m_error = 0;
    m_cause.clear();
    errno = 0;
    if (QSaveFile::open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return true;
    const int error = errno;
    // QSaveFile refuses some names before it tries the system.
    if (info.isDir()) m_cause = causeOf(EISDIR, fileName());
    else if (!QFileInfo(info.absolutePath()).isDir()) m_cause = causeOf(ENOENT, fileName());
    else if (info.exists() && !info.isWritable()) m_cause = causeOf(EACCES, fileName());
    else m_cause = causeOf(error, fileName());
    m_error = error == 0 ? -1 : error;
    return false;
}

qint64 mSaveFile::writeData(const char *data, qint64 len)
{
    if (!ok()) return -1;
    qint64 allowed = len;
    const bool refused = g_failAfter >= 0 && m_written + len > g_failAfter;
    if (refused) allowed = qMax<qint64>(0, g_failAfter - m_written);
    errno = 0;
    const qint64 written = allowed > 0 ? QSaveFile::writeData(data, allowed) : 0;
    const int error = errno;
    if (written > 0) m_written += written;
    if (!refused && written == len) return written;
    fail(refused ? g_failError : error);
    return -1;
}

bool mSaveFile::writeAll(QByteArrayView bytes)
{
    return ok() && isOpen() && write(bytes.data(), bytes.size()) == bytes.size();
}

bool mSaveFile::commit()
{
    if (!isOpen()) return false;
    if (ok() && ::fsync(handle()) != 0) fail(errno); // a disk may refuse the bytes only when they go out
    if (!ok()) {
        QSaveFile::cancelWriting();
        QSaveFile::commit(); // closes and removes the new file
        return false;
    }
    errno = 0;
    if (QSaveFile::commit()) return true;
    const int error = errno;
    m_error = error == 0 ? -1 : error;
    m_cause = error == 0 ? errorString() : causeOf(error, fileName());
    return false;
}

bool mSaveFile::copy(const QString &from, const QString &to, QString *cause)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (cause) *cause = QStringLiteral("the file \"%1\" could not be read").arg(from);
        return false;
    }
    mSaveFile out(to);
    bool done = out.open();
    if (done) out.setPermissions(source.permissions()); // the copy is no more readable than the file
    while (done && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            if (cause) *cause = QStringLiteral("the file \"%1\" could not be read").arg(from);
            return false;
        }
        done = out.writeAll(chunk);
    }
    done = done && out.commit();
    if (!done && cause) *cause = out.cause();
    return done;
}

void mSaveFile::cancel()
{
    if (!isOpen()) return;
    QSaveFile::cancelWriting();
    QSaveFile::commit();
}
