// Writers of one target at once: each one's part file is its own from the
// moment it is made, so another writer's clean-up of the part files a kill
// left never takes it, and no writer fails another.
#include "../support/RamTemp.h"
#include "store/mSaveFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

class TestSaveFile : public QObject {
    Q_OBJECT

    static bool write(const QString &target, const QByteArray &bytes, QString *cause = nullptr)
    {
        mSaveFile f(target);
        const bool done = f.open() && f.writeAll(bytes) && f.commit();
        if (cause) *cause = f.cause();
        return done;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList parts(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral("*") + mSaveFile::kPartEnd}, QDir::Files | QDir::Hidden);
    }

private slots:
    void cleanup() { mSaveFile::whenPartMade({}); }

    // Another writer cleans up the part files of the same target in the
    // moment between this writer's making of its part file and its lock.
    void cleanUpBeforeTheLockTakesNothing_data()
    {
        QTest::addColumn<int>("cleanUps"); // how many of this writer's part files are taken that way
        QTest::newRow("once") << 1;
        QTest::newRow("three times") << 3;
    }
    void cleanUpBeforeTheLockTakesNothing()
    {
        QFETCH(int, cleanUps);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("com_brondwick_kvJL.prefs"));
        QVERIFY(write(target, "earlier"));
        int left = cleanUps, removed = 0;
        mSaveFile::whenPartMade([&] {
            if (left-- > 0) removed += mSaveFile::removeLeftParts(target);
        });
        QString cause;
        QVERIFY2(write(target, "the whole new file", &cause), qPrintable(cause));
        QCOMPARE(removed, cleanUps); // each part file was taken as one a kill left
        QCOMPARE(read(target), QByteArray("the whole new file"));
        QCOMPARE(parts(dir.path()), QStringList());
    }

    // Three processes write one target many times at once: not one write
    // fails, and the target is always one writer's whole file.
    void writersOfOneTargetNeverFailEachOther()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("journal.pdf"));
        constexpr int kWriters = 3, kWrites = 300;
        const auto content = [](int writer) { return QByteArray(3000 + writer, char('a' + writer)); };
        QList<pid_t> children;
        for (int w = 0; w < kWriters; ++w) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                QByteArray failures;
                for (int i = 0; i < kWrites; ++i) {
                    QString cause;
                    if (!write(target, content(w), &cause)) failures += cause.toUtf8() + '\n';
                    // What a reader finds is always a whole file of one writer.
                    const QByteArray found = read(target);
                    if (found != content(0) && found != content(1) && found != content(2))
                        failures += "a file of " + QByteArray::number(found.size()) + " bytes\n";
                }
                QFile out(dir.filePath(QStringLiteral("failures-%1").arg(w)));
                const bool told = out.open(QIODevice::WriteOnly) && out.write(failures) == failures.size();
                out.close();
                ::_exit(told ? 0 : 1);
            }
            QVERIFY(pid > 0);
            children << pid;
        }
        for (const pid_t pid : std::as_const(children)) {
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (int w = 0; w < kWriters; ++w)
            QCOMPARE(QString::fromUtf8(read(dir.filePath(QStringLiteral("failures-%1").arg(w)))), QString());
        QCOMPARE(parts(dir.path()), QStringList());
    }
};

HALVORN_STORE_TEST_MAIN(TestSaveFile)
#include "tst_saveFile.moc"
