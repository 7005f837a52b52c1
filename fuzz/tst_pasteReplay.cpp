// Replays every file of fuzz/corpus/paste/ through the paste target, as the
// fuzz target does: no input may break a rule of pasteTarget.h; ok_* inputs
// are pasted, bad_* refused and told.
#include "pasteTarget.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class tst_pasteReplay : public QObject {
    Q_OBJECT
private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(HALVORN_FUZZ_CORPUS "/paste"));
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(file.fileName())) << file.filePath();
        QVERIFY(dir.count() > 0);
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pasteTarget::Outcome out = pasteTarget::run(file.readAll());
        QVERIFY2(out.fault.isEmpty(), qPrintable(out.fault));
        const QString name = QFileInfo(path).fileName();
        if (name.startsWith(QLatin1String("ok_"))) QVERIFY2(out.pasted, "a paste was not taken");
        else if (name.startsWith(QLatin1String("bad_"))) QVERIFY2(out.refused, "a paste was not refused");
    }
};

int main(int argc, char **argv)
{
    pasteTarget::start(argc, argv);
    int failed = 0;
    {
        tst_pasteReplay tc;
        failed = QTest::qExec(&tc, argc, argv);
    }
    pasteTarget::stop();
    return failed;
}

#include "tst_pasteReplay.moc"
