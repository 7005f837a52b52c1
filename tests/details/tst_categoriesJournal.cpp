// The categories window opened from the journal as a new user would: Window
// "Custom Categories..." shows it within the journal window; categories are
// added, renamed and deleted there, and once it has closed the journal's
// category pop-up and its entries show what was stored.
#include "../journal/JournalFixture.h"
#include "Menus.h"

#include "details/rbc_listClas.h"
#include "details/wind_clas.h"

#include <QAction>
#include <QPushButton>
#include <functional>

using namespace jfix;

namespace {
// Chooses Window "Custom Categories..." and runs `steps` in the categories
// window while it is shown; the window is closed with "Cancel" afterwards
// (hidden, should a question keep it open). Answers how many windows closed.
int inCategories(wind_main *w, const std::function<void(wind_clas *)> &steps)
{
    int closed = 0;
    testmenu::toFront(w); // before the steps are queued: activation runs the event loop
    QTimer::singleShot(0, w, [w, &steps, &closed] {
        wind_clas *c = w->findChild<wind_clas *>();
        if (!c) return;
        c->on_windClosed = [&closed] { ++closed; };
        steps(c);
        c->btn_close->click();
        if (c->isVisible()) c->hide();
    });
    testmenu::choose(w, QStringLiteral("mi_wind"), 2);
    return closed;
}

void typeName(wind_clas *c, const QString &name)
{
    c->fld_category->selectAll();
    QTest::keyClick(c->fld_category, Qt::Key_Backspace);
    QTest::keyClicks(c->fld_category, name);
    c->timr_updt_Action();
}

void select(wind_clas *c, const QString &name)
{
    rbc_listClas *list = c->list_category;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->cell(r, 2) == name) list->setListIndex(r);
    c->timr_updt_Action();
}

// The pop-up's rows of categories that are not built in: the account's own.
QStringList ownInPopup(wind_main *w)
{
    QStringList out;
    for (int i = 0; i < w->pop_class->count(); ++i) {
        const QVariant key = w->pop_class->itemData(i);
        if (key.isValid() && (key.toInt() < 0 || key.toInt() > 12)) out << w->pop_class->itemText(i);
    }
    return out;
}

QString categoryOf(wind_main *w, qint32 entry)
{
    const int row = rowOf(w->list_main, entry);
    return row < 0 ? QStringLiteral("<none>") : w->list_main->cell(row, rbc_listMain::ColClas);
}

qint32 keyOf(const QString &name)
{
    return dbfix::texts(App()->path2Main(), "select id from clas where name=? and ownr=?",
                        {mDatabase::text(name), kUser})
        .value(0)
        .value(0)
        .toInt();
}
} // namespace

class tst_categoriesJournal : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { end(); }

    void categoriesFollowIntoTheJournal()
    {
        wind_main *w = start();
        QVERIFY(w);
        App()->prefs()->setValue("mflg", 7);
        QVERIFY(ownInPopup(w).isEmpty());

        // A new user adds two categories.
        int closed = inCategories(w, [](wind_clas *c) {
            for (const QString name : {"Diet", "Asthma"}) {
                typeName(c, name);
                c->btn_bar[2]->click();
            }
        });
        QCOMPARE(closed, 1);
        QVERIFY(!w->findChild<wind_clas *>()); // none lives on
        QCOMPARE(ownInPopup(w), (QStringList{"Asthma", "Diet"}));
        const qint32 diet = keyOf("Diet");
        const qint32 asthma = keyOf("Asthma");
        QCOMPARE(diet, App()->hash("Diet"));

        // Entries filed under them, as the editor stores them.
        addEntry({.id = 1, .clas = diet});
        addEntry({.id = 2, .clas = asthma});
        w->list_main->update();
        QCOMPARE(categoryOf(w, 1), "Diet");

        // Diet is renamed and Asthma deleted (Yes to the question).
        closed = inCategories(w, [](wind_clas *c) {
            select(c, "Diet");
            c->btn_bar[0]->click();
            typeName(c, "Diet plan");
            c->btn_bar[2]->click();
            select(c, "Asthma");
            mDialog::queueAnswers({0});
            c->btn_bar[1]->click();
        });
        QCOMPARE(closed, 1);
        QCOMPARE(ownInPopup(w), QStringList{"Diet plan"});
        QCOMPARE(categoryOf(w, 1), "Diet plan");
        QCOMPARE(categoryOf(w, 2), rbc_listMain::kNoCategory);
        QCOMPARE(entries("id,clas"), (QList<QStringList>{{"1", QString::number(diet)}, {"2", "0"}}));
        QCOMPARE(keyOf("Diet plan"), diet);
    }
};

HALVORN_TEST_MAIN(tst_categoriesJournal)
#include "tst_categoriesJournal.moc"
