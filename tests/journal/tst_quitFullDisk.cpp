// A Quit after the disk refused the preferences: they are written again, and
// when the disk still refuses them the person chooses to quit anyway or stay.
// (Its own program: an accepted Quit ends the application's event loops, so
// each case runs in a child; the preferences' folder is a small RAM-backed
// mount of the test's own, skipped where mounting is not permitted.)
#include "JournalFixture.h"
#include "SmallDisk.h"

#include "store/mPrefsFile.h"

#include <QTemporaryDir>
#include <sys/wait.h>
#include <unistd.h>

using namespace jfix;

class tst_quitFullDisk : public QObject {
    Q_OBJECT

    QTemporaryDir m_out; // off the small disk

private slots:
    void initTestCase()
    {
        SmallDisk probe;
        if (!probe.mount(m_out.path() + QStringLiteral("/probe")))
            QSKIP(qPrintable(QStringLiteral("a small RAM-backed file system can't be mounted here (%1): "
                                            "it needs root or CAP_SYS_ADMIN")
                                 .arg(probe.error())));
    }

    // Preferences the disk refused are written again at Quit; when the disk
    // still refuses them the person chooses to quit anyway or stay.
    void quitAfterARefusedPreferencesSave_data()
    {
        QTest::addColumn<bool>("roomAgain");
        QTest::addColumn<int>("answer"); // at the question: 0 "Quit Anyway", 1 "Stay"
        QTest::addColumn<bool>("changed"); // a setting changed since the preferences were written
        QTest::newRow("room again at Quit") << true << -1 << true;
        QTest::newRow("still full, quit anyway") << false << 0 << true;
        QTest::newRow("still full, stay") << false << 1 << true;
        // Nothing to lose: no question, and the close's own write tells nothing.
        QTest::newRow("still full, nothing changed") << false << -1 << false;
    }
    void quitAfterARefusedPreferencesSave()
    {
        QFETCH(bool, roomAgain);
        QFETCH(int, answer);
        QFETCH(bool, changed);
        const QString prefs = kvJL_core::prefsFilePath();
        SmallDisk prefsDisk;
        QVERIFY(prefsDisk.mount(QFileInfo(prefs).absolutePath()));
        const QString result = m_out.path() + QStringLiteral("/quit.txt");
        QFile::remove(result);
        // An accepted Quit ends the program's event loops: it runs in a child
        // (this copy has quit, leaving the folder to it).
        end();
        App()->close();
        const pid_t pid = ::fork();
        if (pid == 0) {
            wind_main *w = start();
            QByteArray out;
            if (w && App()->savePrefs()) {
                if (changed) App()->prefs()->setValue(QStringLiteral("mflg"), 3); // no question asked before a deletion
                prefsDisk.fill(0);
                out += App()->savePrefs() ? "saved on a full disk\n" : "refused\n";
                if (roomAgain) prefsDisk.restore();
                mDialog::resetLog();
                if (answer >= 0) mDialog::queueAnswers({answer});
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
                if (App()->isQuitting()) App()->close(); // as the event loop's end runs it
                for (const mDialog::Shown &shown : mDialog::shownLog())
                    out += shown.text.toUtf8() + '|' + shown.info.toUtf8() + '|' + shown.buttons.join('/').toUtf8() + '\n';
                out += App()->isQuitting() ? "quits\n" : "stays\n";
                prefsDisk.restore();
                QFile file(prefs);
                Dictionary read;
                read.setValue(QStringLiteral("mflg"), 0);
                if (file.open(QIODevice::ReadOnly)) mPrefsFile::read(file, read);
                out += "mflg " + QByteArray::number(read.integer(QStringLiteral("mflg"))) + '\n';
            }
            testenv::writeFile(result, out);
            ::_exit(0);
        }
        ::waitpid(pid, nullptr, 0);
        QByteArray expected = "refused\n";
        if (!roomAgain && changed)
            expected += "The preferences could not be written to \"" + QDir::toNativeSeparators(prefs).toUtf8()
                        + "\": the disk is full.|The changes made to them since they were last written are lost "
                          "if Halvorn quits now. Stay to make room on the disk and quit again, or quit anyway.|"
                          "Quit Anyway/Stay\n";
        expected += answer == 1 ? "stays\n" : "quits\n";
        expected += roomAgain && changed ? "mflg 3\n" : "mflg 7\n";
        QCOMPARE(QString::fromUtf8(testenv::readFile(result)), QString::fromUtf8(expected));
    }

};

HALVORN_TEST_MAIN(tst_quitFullDisk)
#include "tst_quitFullDisk.moc"
