/*
 * Runs the application's open twice on one application object and checks how a fatal alert ends
 * it. The application subclass can withhold the preferences buffer or raise an alert in the core
 * stage, and counts the stages reached. The cases depend on their order: the second reuses the
 * object, counters, alert log and preferences file the first leaves behind.
 */
#include "TestMain.h"

#include <QFile>
#include <QTimer>

// An application object whose preferences buffer can't be made, and that
// counts how far the open got.
class FailingApp : public kvJL_logn {
public:
    using kvJL_logn::kvJL_logn;
    bool failPrefs = false;
    bool failAfterPrefs = false;
    int coreOpens = 0;
    int dataOpens = 0;

protected:
    std::unique_ptr<Dictionary> makePrefs() override { return failPrefs ? nullptr : kvJL_logn::makePrefs(); }
    void coreOpen() override
    {
        ++coreOpens;
        if (failAfterPrefs) alertUser(-1, QStringLiteral("Database Error"), QStringLiteral("Broken."));
        kvJL_logn::coreOpen();
    }
    void dataOpen() override
    {
        ++dataOpens;
        kvJL_logn::dataOpen();
    }
};

static FailingApp *app() { return static_cast<FailingApp *>(App()); }

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void appIsTheOneObject()
    {
        QVERIFY(App() != nullptr);
        QCOMPARE(static_cast<QCoreApplication *>(App()), QCoreApplication::instance());
    }

    void fatalAlertStopsTheOpenAndExitsWithFailure()
    {
        // A preferences file that must survive the failed run unchanged.
        const QByteArray before("\x03"
                                "1.1\x01lsiz\x02\x00\x00\x00\x0e",
                                14);
        // The explicit length of 14 (1+3+1+4+1+4) keeps the zero bytes, at which a plain C string
        // would end. The literal is split after \x03 because the escape would otherwise take in
        // the digit 1.
        testenv::writeFile(kvJL_core::prefsFilePath(), before);

        app()->failPrefs = true;
        // Queued so that the open runs inside exec(): an exit() called before the loop starts has
        // no effect.
        QTimer::singleShot(0, app(), [] { app()->open(); });
        // 99 differs from the expected 1, so a hang fails the status check.
        QTimer::singleShot(5000, app(), [] { QCoreApplication::exit(99); }); // guard
        const int status = QCoreApplication::exec();

        QCOMPARE(status, 1);
        QVERIFY(app()->isFatal());
        QCOMPARE(app()->coreOpens, 0);
        QCOMPARE(mDialog::shownLog().size(), 1);
        const auto &s = mDialog::shownLog().first();
        QCOMPARE(s.icon, mDialog::Icon::Stop);
        QCOMPARE(s.title, QStringLiteral("Core Failure"));
        QCOMPARE(s.text, QStringLiteral("Failed to create the preferences buffer."));
        QCOMPARE(testenv::readFile(kvJL_core::prefsFilePath()), before);
    }

    void fatalLaterSavesPreferencesAndStopsLaterStages()
    {
        mDialog::resetLog();
        // The first case left its file here, which would satisfy the final existence check by
        // itself.
        QFile::remove(kvJL_core::prefsFilePath());
        app()->failPrefs = false;
        app()->failAfterPrefs = true;
        QTimer::singleShot(0, app(), [] { app()->open(); });
        QTimer::singleShot(5000, app(), [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 1);
        // The first case never got this far, so the count starts from 0.
        QCOMPARE(app()->coreOpens, 1);
        QCOMPARE(app()->dataOpens, 0);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, QStringLiteral("Broken."));
        QVERIFY(QFile::exists(kvJL_core::prefsFilePath())); // written by the close on the way out
    }
};

HALVORN_TEST_MAIN_APP(TestStartup, FailingApp)
#include "tst_startup.moc"
