// The categories window opened from the journal as a new user would: Window
// "Custom Categories..." shows it within the journal window; categories are
// added, renamed and deleted there, and once it has closed the journal's
// category pop-up and its entries show what was stored.
#include "../journal/JournalFixture.h"
#include "Menus.h"
#include "PageDamage.h"
#include "Settle.h"

#include "details/rbc_listClas.h"
#include "details/wind_clas.h"

#include <QAction>
#include <QMimeData>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <tuple>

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

// Own categories of fixed keys, two of them of one name, and another
// account's category named as one of them; made before the login.
constexpr qint32 kSports = 5001, kDentalA = 5002, kDentalB = 5003, kDiet = 5004, kAllergies = 5005,
                 kOthersSports = 6001;
void addCategories()
{
    const QString insert = "insert into clas (id, name, ownr, vers) values (?, ?, ?, '1.0')";
    for (const auto &[id, name, owner] : {std::tuple{kSports, "Sports", kUser}, {kDentalA, "Dental", kUser},
                                          {kDentalB, "Dental", kUser}, {kDiet, "Diet", kUser},
                                          {kAllergies, "Allergies", kUser}, {kOthersSports, "Sports", kOther}})
        dbfix::exec(App()->path2Main(), insert, {id, mDatabase::text(name), owner});
}

// The "Dental" that the pop-up does not show first: choosing by the name
// never finds it.
qint32 secondDental(wind_main *w)
{
    const qint32 shown = w->pop_class->getKey();
    w->pop_class->setChoice(QStringLiteral("Dental"));
    const qint32 first = w->pop_class->getKey();
    w->pop_class->setKey(shown);
    return first == kDentalA ? kDentalB : kDentalA;
}

// The entry "Pear tree fell" under a category, loaded with Edit.
void editEntry(wind_main *w, qint32 clas)
{
    addEntry({.id = 1, .desc = "Pear tree fell", .clas = clas});
    w->list_main->update();
    w->list_main->setListIndex(rowOf(w->list_main, 1));
    w->btn_bar_Action(0);
    QCOMPARE(w->dbKey(), 1);
}

// Adds " R" to the description as typed and presses Save.
void changeAndSave(wind_main *w)
{
    w->fld_entry->setFocus();
    QTest::keyClick(w->fld_entry, Qt::Key_End);
    QTest::keyClicks(w->fld_entry, " R");
    pass(w);
    QVERIFY(w->btn_bar[2]->isEnabled());
    QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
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

    // The entry open in the editor keeps its category by key through any
    // change of the categories; only a deleted one leaves it without, shown
    // as an unsaved change and told before anything is stored.
    void editorKeepsItsCategory_data()
    {
        QTest::addColumn<QString>("filed"); // "Sports", or "second Dental"
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("kept");
        QTest::newRow("renamed") << "Sports" << "rename Sports" << "Fitness" << true;
        QTest::newRow("another added") << "Sports" << "add Gardening" << "Sports" << true;
        QTest::newRow("another deleted") << "Sports" << "delete Diet" << "Sports" << true;
        QTest::newRow("second of two of a name, another added") << "second Dental" << "add Gardening" << "Dental"
                                                                << true;
        QTest::newRow("deleted") << "Sports" << "delete Sports" << "UNCATEGORIZED" << false;
    }
    void editorKeepsItsCategory()
    {
        QFETCH(QString, filed);
        QFETCH(QString, change);
        QFETCH(bool, kept);
        wind_main *w = start({}, addCategories);
        QVERIFY(w);
        App()->prefs()->setValue("mflg", 7);
        const qint32 clas = filed == "Sports" ? kSports : secondDental(w);
        editEntry(w, clas);
        QCOMPARE(w->pop_class->getKey(), clas);
        mDialog::resetLog();

        const QStringList step = change.split(' ');
        QCOMPARE(inCategories(w, [&step](wind_clas *c) {
                     if (step[0] == "add") {
                         typeName(c, step[1]);
                     } else {
                         select(c, step[1]);
                         if (step[0] == "rename") {
                             c->btn_bar[0]->click();
                             typeName(c, "Fitness");
                         } else {
                             mDialog::queueAnswers({0});
                             c->btn_bar[1]->click();
                             return;
                         }
                     }
                     c->btn_bar[2]->click();
                 }),
                 1);
        QList<mDialog::Shown> told; // the notes, not the delete question
        for (const mDialog::Shown &s : mDialog::shownLog())
            if (s.icon == mDialog::Icon::Note) told << s;
        QTEST(w->pop_class->currentText(), "shown");
        QCOMPARE(w->pop_class->getKey(), kept ? clas : 0);
        QCOMPARE(w->isChanged(), !kept);
        pass(w);
        QCOMPARE(w->btn_bar[2]->isEnabled(), !kept); // Save, before anything was typed
        if (kept) {
            QVERIFY(told.isEmpty());
        } else {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told.first().text, "The category \"Sports\" of the entry you are editing was deleted.");
            QCOMPARE(told.first().info, wind_main::kClassDeletedExplanation);
        }

        changeAndSave(w);
        QCOMPARE(entries("desc,clas"), (QList<QStringList>{{"Pear tree fell R", QString::number(kept ? clas : 0)}}));
    }

    // A new entry being typed is told too; an empty editor whose preset
    // category goes away has nothing to tell.
    void deletedCategoryOfANewEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("new entry") << "Sprained ankle";
        QTest::newRow("empty editor") << "";
    }
    void deletedCategoryOfANewEntry()
    {
        QFETCH(QString, typed);
        wind_main *w = start({}, addCategories);
        App()->prefs()->setValue("mflg", 7);
        if (!typed.isEmpty()) QTest::keyClicks(w->fld_entry, typed);
        w->pop_class->setKey(kSports);
        pass(w);
        const bool changed = w->isChanged();
        mDialog::resetLog();
        inCategories(w, [](wind_clas *c) {
            select(c, "Sports");
            mDialog::queueAnswers({0});
            c->btn_bar[1]->click();
        });
        QCOMPARE(w->pop_class->getKey(), 0);
        QCOMPARE(w->isChanged(), changed);
        QCOMPARE(mDialog::shownLog().size(), typed.isEmpty() ? 1 : 2); // the delete question, and the note
    }

    // A drop of this journal keeps the dragged entry's category by its key. A
    // key of another journal (another data folder's, another account's) says
    // nothing about this one's categories: its entry comes in as a new one and
    // its category is matched by the name alone, equal key or not, where
    // exactly one category has it; anything else shows as a change and is
    // told. Save stores the editor's entry and leaves the dragged one as it was.
    void dropKeepsItsCategory_data()
    {
        QTest::addColumn<QString>("journal"); // "this", "other folder", "other account", "none" (names none)
        QTest::addColumn<QString>("name");    // the drag's "clas"; empty: as dragged
        QTest::addColumn<QString>("key");     // the drag's category key; "-": none, empty: as dragged
        QTest::addColumn<int>("expected");    // -1: the second "Dental"
        QTest::addColumn<QString>("told");
        const QString ambiguous = "The dropped entry's category \"Dental\" could be more than one of your "
                                  "categories, and the drop does not tell which.";
        const QString unknown = "The dropped entry's category \"Gardening\" is not one of your categories.";
        const QString foreign = "7777";
        const QString sports = QString::number(kSports), diet = QString::number(kDiet);
        QTest::newRow("this journal's drag") << "this" << "" << "" << -1 << "";
        QTest::newRow("this journal, no category") << "this" << "----" << "0" << 0 << "";
        QTest::newRow("this journal, without a key, one of the name") << "this" << "Sports" << "-" << int(kSports) << "";
        QTest::newRow("this journal, without a key, two of the name") << "this" << "" << "-" << 0 << ambiguous;
        QTest::newRow("this journal, a key of another name here") << "this" << "Sports" << diet << int(kSports) << "";
        QTest::newRow("this journal, a key of another name, two of the name")
            << "this" << "" << diet << 0 << ambiguous;
        QTest::newRow("other folder, none of the name") << "other folder" << "Gardening" << foreign << 0 << unknown;
        QTest::newRow("other folder, one of the name, foreign key")
            << "other folder" << "Sports" << foreign << int(kSports) << "";
        QTest::newRow("other folder, one of the name, equal key")
            << "other folder" << "Sports" << sports << int(kSports) << "";
        QTest::newRow("other folder, one of the name, a key of another name here")
            << "other folder" << "Sports" << diet << int(kSports) << "";
        QTest::newRow("other folder, own before built-in") << "other folder" << "Allergies" << "3" << int(kAllergies)
                                                           << "";
        QTest::newRow("other folder, two of the name, equal key") << "other folder" << "" << "" << 0 << ambiguous;
        QTest::newRow("other folder, two of the name, foreign key") << "other folder" << "" << foreign << 0 << ambiguous;
        QTest::newRow("other folder, no category") << "other folder" << "----" << "0" << 0 << "";
        QTest::newRow("other account, its key") << "other account" << "Sports" << QString::number(kOthersSports)
                                                << int(kSports) << "";
        QTest::newRow("a drag naming no journal, one of the name") << "none" << "Sports" << "-" << int(kSports) << "";
        QTest::newRow("a drag naming no journal, two of the name") << "none" << "" << "-" << 0 << ambiguous;
    }
    void dropKeepsItsCategory()
    {
        QFETCH(QString, journal);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(int, expected);
        QFETCH(QString, told);
        wind_main *w = start({}, addCategories);
        QVERIFY(w);
        const qint32 second = secondDental(w);
        if (expected < 0) expected = second;
        addEntry({.id = 1, .desc = "Pear tree fell", .clas = second});
        w->list_main->update();
        w->list_main->setListIndex(rowOf(w->list_main, 1));
        QMimeData drag;
        QVERIFY(w->list_main->DragRow(&drag, 0));
        if (!name.isEmpty()) drag.setData("clas", name.toUtf8());
        if (key == "-") drag.removeFormat(rbc_listMain::kDragClassKey);
        else if (!key.isEmpty()) drag.setData(rbc_listMain::kDragClassKey, key.toUtf8());
        const QByteArray folder = rbc_listMain::journalOfDrag().split('\n').first();
        if (journal == "other folder") drag.setData(rbc_listMain::kDragJournal, "/elsewhere/Brondwick/main\n17");
        if (journal == "other account") drag.setData(rbc_listMain::kDragJournal, folder + "\n" + QByteArray::number(kOther));
        if (journal == "none") drag.removeFormat(rbc_listMain::kDragJournal);
        const bool own = journal == "this";

        mDialog::resetLog();
        w->grp_main_DropObject(&drag, Qt::CopyAction);
        QVERIFY(testenv::settle()); // the note comes once the drop has ended
        QCOMPARE(w->dbKey(), own ? 1 : 0);
        QCOMPARE(w->pop_class->getKey(), expected);
        QCOMPARE(w->isChanged(), !own || !told.isEmpty());
        pass(w);
        QCOMPARE(w->btn_bar[2]->isEnabled(), !own || !told.isEmpty());
        QStringList shown;
        for (const mDialog::Shown &s : mDialog::shownLog()) shown << s.text << s.info;
        const QString category = told + " " + wind_main::kClassDroppedExplanation;
        QStringList note;
        if (!own)
            note = QStringList{wind_main::kDroppedNew,
                               wind_main::kDroppedNewExplanation + (told.isEmpty() ? "" : "\n\n" + category)};
        else if (!told.isEmpty())
            note = QStringList{told, wind_main::kClassDroppedExplanation};
        QCOMPARE(shown, note);

        mDialog::resetLog();
        changeAndSave(w);
        QVERIFY(mDialog::shownLog().isEmpty());
        QList<QStringList> stored = entries("desc,clas");
        std::sort(stored.begin(), stored.end());
        const QStringList saved{"Pear tree fell R", QString::number(expected)};
        const QList<QStringList> both{{"Pear tree fell", QString::number(second)}, saved};
        QCOMPARE(stored, own ? QList<QStringList>{saved} : both);
    }

    // The categories can't be read (their table damaged, the journal cut to nothing): the window tells it once as it
    // opens; an Add there tells its own refusal alone, and the journal's reload after the window closes tells the
    // same cause no more.
    void unreadCategoriesToldOnce_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("their table damaged") << false;
        QTest::newRow("the journal cut to nothing") << true;
    }
    void unreadCategoriesToldOnce()
    {
        QFETCH(bool, cut);
        wind_main *w = start({}, [] { addEntry({.id = 5, .desc = QStringLiteral("Knee")}); });
        QVERIFY(w);
        App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        const QString file = App()->path2Main();
        const pagedamage::KeptFiles kept({file});
        if (cut) QVERIFY(QFile(file).resize(0));
        else pagedamage::breakRoot(file, QStringLiteral("clas"));
        mDialog::resetLog();
        const QString unread = QStringLiteral("The categories could not be read. The file bW7KkvJL.dat is damaged.");
        QStringList opened, added;
        inCategories(w, [&](wind_clas *c) {
            for (const mDialog::Shown &m : mDialog::shownLog()) opened << m.text;
            mDialog::resetLog();
            typeName(c, QStringLiteral("Physiotherapy"));
            c->btn_bar_Action(2);
            for (const mDialog::Shown &m : mDialog::shownLog()) added << m.text;
            mDialog::resetLog();
        });
        QCoreApplication::processEvents();
        QCOMPARE(opened, QStringList{unread});
        QCOMPARE(added,
                 QStringList{QStringLiteral("Failed to add the record to the database file bW7KkvJL.dat: it is damaged.")});
        for (const mDialog::Shown &m : mDialog::shownLog()) QVERIFY2(m.text != unread, qPrintable(m.text));
    }
};

HALVORN_TEST_MAIN(tst_categoriesJournal)
#include "tst_categoriesJournal.moc"
