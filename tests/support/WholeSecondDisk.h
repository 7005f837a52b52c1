#pragma once
// A file system that keeps change times in whole seconds (ext2 with 128-byte
// inodes), made in an image file of the test's own and loop-mounted over a
// folder. Mounting needs root (or CAP_SYS_ADMIN) and loop devices: a test that
// can't mount skips with error().
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

class WholeSecondDisk {
public:
    bool mount(const QString &folder)
    {
        m_folder = folder;
        if (!m_image.isValid()) return fail(QStringLiteral("no folder for the image"));
        const QString image = m_image.filePath(QStringLiteral("whole-seconds.img"));
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(32 << 20)) return fail(QStringLiteral("no room for the image"));
        f.close();
        if (!run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                            QStringLiteral("ext2"), QStringLiteral("-I"), QStringLiteral("128"), image}))
            return false;
        QDir().mkpath(folder);
        if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, folder})) return false;
        m_mounted = true;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return true;
    }
    ~WholeSecondDisk() { unmount(); }
    void unmount()
    {
        if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        m_mounted = false;
    }
    QString error() const { return m_error; }

private:
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }
    bool run(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(program + QStringLiteral(": ")
                        + QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + p.errorString());
        return true;
    }

    QTemporaryDir m_image;
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};
