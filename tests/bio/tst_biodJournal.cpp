// The bio-data window opened as a person opens it: Window "User Bio..." in
// the journal window shows it modally within the journal window; what is
// saved there is shown again the next time.
#include "../journal/JournalFixture.h"

#include "bio/wind_biod.h"

#include <QAction>
#include <QPushButton>
#include <functional>

using namespace jfix;

namespace {
// Chooses Window "User Bio..." and runs `steps` in the window while it is shown.
bool inBio(wind_main *w, const std::function<void(wind_biod *)> &steps)
{
    bool ran = false;
    QTimer::singleShot(0, w, [w, &steps, &ran] {
        wind_biod *b = w->findChild<wind_biod *>();
        if (!b) return;
        ran = true;
        steps(b);
        if (b->isVisible()) b->hide();
    });
    w->menuEnable();
    if (mi_wind(3)->isEnabled()) w->menuAction(QStringLiteral("mi_wind"), 3);
    return ran;
}
} // namespace

class tst_biodJournal : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { end(); }
    void openedFromTheJournal();
};

void tst_biodJournal::openedFromTheJournal()
{
    wind_main *w = start();
    QVERIFY(w);
    QCOMPARE(mi_wind(3)->text(), QString("User Bio..."));
    QVERIFY(inBio(w, [w](wind_biod *b) {
        QCOMPARE(b->parentWidget(), w);
        QCOMPARE(b->windowModality(), Qt::WindowModal);
        QCOMPARE(b->windowTitle(), QString("Ann Lee's Bio"));
        b->fld_name[1]->setText("Q");
        b->fld_medical[3]->setText("Dr. Holm");
        b->timr_updt_Action();
        b->btn_bar[0]->click();
        QVERIFY(!b->isVisible());
    }));
    // The journal's title follows the new names at once.
    QCOMPARE(w->windowTitle(), QString("Ann Q Lee's Health Journal"));
    QVERIFY(inBio(w, [](wind_biod *b) {
        QCOMPARE(b->windowTitle(), QString("Ann Q Lee's Bio"));
        QCOMPARE(b->fld_medical[3]->text(), QString("Dr. Holm"));
        QCOMPARE(b->dbKey(), kUser);
        b->btn_bar[1]->click();
    }));
    // A new window each time: none is left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w->findChild<wind_biod *>());
}

HALVORN_TEST_MAIN(tst_biodJournal)
#include "tst_biodJournal.moc"
