// Replays every file of the fuzz corpus (fuzz/corpus/<target>/) through its
// target's entry point, as the fuzz targets do: a file named ok_* is one the
// program's export wrote and must be read; one named bad_* is damaged and must
// be refused with its reason and position; any other (kept from a fuzz run)
// may go either way. No file may break a parser rule (importTargets.h).
#include "importTargets.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class tst_replay : public QObject {
    Q_OBJECT
private slots:
    void replay_data();
    void replay();
    void everyTargetHasSeeds();
};

void tst_replay::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(HALVORN_FUZZ_CORPUS));
    for (const QString &target : importTargets::names()) {
        const QDir dir(corpus.filePath(target));
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(target + u'/' + file.fileName())) << target << file.filePath();
    }
}

void tst_replay::replay()
{
    QFETCH(QString, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const importTargets::Outcome out = importTargets::run(target, file.readAll());
    QVERIFY(out.known);
    QVERIFY2(out.fault.isEmpty(), qPrintable(out.fault));
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1String("ok_"))) {
        QVERIFY2(out.read, qPrintable(out.failure.text()));
        QVERIFY(out.records > 0);
    } else if (name.startsWith(QLatin1String("bad_"))) {
        QVERIFY2(!out.read, "a damaged file was read");
    }
}

// A target without a file it must read, or without one it must refuse, replays
// nothing worth having.
void tst_replay::everyTargetHasSeeds()
{
    const QDir corpus(QStringLiteral(HALVORN_FUZZ_CORPUS));
    for (const QString &target : importTargets::names()) {
        const QDir dir(corpus.filePath(target));
        QVERIFY2(!dir.entryList({QStringLiteral("ok_*")}, QDir::Files).isEmpty(), qPrintable(target));
        QVERIFY2(!dir.entryList({QStringLiteral("bad_*")}, QDir::Files).isEmpty(), qPrintable(target));
    }
}

QTEST_GUILESS_MAIN(tst_replay)
#include "tst_replay.moc"
