// Quitting closes the journal window without logging out; a Cancel at the
// discard question keeps the window and the program going. (Its own program:
// an accepted quit ends the application's event loops.)
#include "JournalFixture.h"

using namespace jfix;

class TestQuit : public QObject {
    Q_OBJECT

    // The application's Quit, as the Quit item and the session's end send it.
    static void quit()
    {
        QEvent event(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &event);
    }

private slots:
    void cancelKeepsTheSession()
    {
        wind_main *w = start();
        App()->prefs()->setValue("mflg", 7);
        w->fld_entry->setText("unsaved");
        quit(); // the discard question is answered with Cancel
        QCOMPARE(mDialog::shownLog().size(), 1);
        QVERIFY(w->isVisible());
        QVERIFY(!App()->isQuitting());
        QCOMPARE(App()->journalWindow(), w);
        QCOMPARE(w->fld_entry->text(), QStringLiteral("unsaved"));
    }

    void quitClosesWithoutLoggingOut()
    {
        wind_main *w = start();
        quit();
        QVERIFY(App()->isQuitting());
        QVERIFY(!w->isVisible());
        // The session was not ended: no login, the window still the session's.
        QCOMPARE(App()->journalWindow(), w);
        QVERIFY(!App()->loginWindow());
        QVERIFY(!App()->userPwd().isEmpty());
    }
};

HALVORN_TEST_MAIN(TestQuit)
#include "tst_quit.moc"
