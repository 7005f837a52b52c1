// A row that damage hides (its page's cell count lowered by one: a plain read
// skips it without an error) is never taken for a row that isn't there: the
// bio window's load and Save, every category list and change, a category
// delete's entries, a note's delete and an entry's (with its notes or its immunisation record) are each refused and told naming the
// damaged file, the file is marked, nothing is written and no shorter list is
// shown as if whole. And the category delete's question counts the entries it
// moves to UNCATEGORIZED.
#include "JournalFixture.h"
#include "PageDamage.h"

#include "bio/wind_biod.h"
#include "controls/contextMenu.h"
#include "details/rbc_listClas.h"
#include "details/wind_clas.h"
#include "journal/rbc_bbtnNote.h"
#include "store/mDataFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>

using namespace jfix;

namespace {
// The account's own categories; the last (highest key) is the last row of `clas`.
constexpr qint32 kOwnFirst = 100, kOwnLast = 102;
// The entry whose two notes are stored; the second is the last row of `kvJL`.
constexpr qint32 kNoted = 50;
// The entry filed under kOwnLast that is the last row of `main`.
constexpr qint32 kLastEntry = 900;

enum class Step { BioLoad, BioSave, Popup, Window, List, New, Rename, Delete, Notes, Entry, EntryRow, EntryImmu, SaveAfter };

void seed()
{
    const QString journal = App()->path2Main();
    for (qint32 id = kOwnFirst; id <= kOwnLast; ++id)
        exec(journal, "insert into clas (id,name,ownr,dadd,vers) values (?,?,?,?,?)",
             {id, mDatabase::text(QStringLiteral("Own %1").arg(id)), kUser, mDatabase::today(),
              mDatabase::text(QStringLiteral("1.0"))});
    addEntry({.id = 10, .desc = QStringLiteral("Knee pain"), .clas = kOwnLast});
    addEntry({.id = kNoted, .desc = QStringLiteral("Flu shot"), .clas = 2});
    addEntry({.id = kLastEntry, .desc = QStringLiteral("Slept badly"), .clas = kOwnLast});
    const QString bio = App()->path2Biod();
    exec(bio, "insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)",
         {kUser, QStringLiteral("1984-07-09"), 0, 2, mDatabase::today(), mDatabase::text(QStringLiteral("1.2"))});
    exec(bio, "insert into refr (id,name,phon,type,dadd,vers) values (?,?,?,?,?,?)",
         {kUser, mDatabase::text(QStringLiteral("Bo")), mDatabase::text(QStringLiteral("555 0100")), 1,
          mDatabase::today(), mDatabase::text(QStringLiteral("1.2"))});
    // Immunisation records of two entries; the last entry's is the last row of `immu`.
    for (const qint32 id : {10, kLastEntry})
        exec(journal, "insert into immu (id,ownr,immu,name,dimm,dadd,vers) values (?,?,?,?,?,?,?)",
             {id, kUser, 3, mDatabase::text(QStringLiteral("Tetanus booster")), QStringLiteral("2024-01-02"),
              mDatabase::today(), mDatabase::text(QStringLiteral("1.0"))});
    // The last entry's note: it stays while its entry can't be deleted.
    exec(App()->path2Note(), "insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)",
         {3, QStringLiteral("note 3"), kUser, kLastEntry, 0, mDatabase::today(), mDatabase::text(QStringLiteral("1.0"))});
    for (qint32 id : {7, 8})
        exec(App()->path2Note(), "insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)",
             {id, QStringLiteral("note %1").arg(id), kUser, kNoted, 0, mDatabase::today(),
              mDatabase::text(QStringLiteral("1.0"))});
}

using pagedamage::bytesOf;

int rowNamed(rbc_listClas *list, const QString &name)
{
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->cell(r, 2) == name) return r;
    return -1;
}
} // namespace

class TestHiddenRows : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        contextMenu::setChooser({});
        end();
    }

    // Each step over a damage that hides a row it rests on, with the file's
    // modification time moved or put back.
    void damageIsToldNeverTakenForNoRow_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("which"); // the damaged file: journal, notes, users, bio
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("keepTime");
        const struct {
            const char *name;
            Step step;
            const char *which, *table;
        } rows[] = {
            {"bio load, bio file", Step::BioLoad, "bio", "gnrl"},
            {"bio load, users file", Step::BioLoad, "users", "logn"},
            {"bio save", Step::BioSave, "bio", "gnrl"},
            {"bio save, users file", Step::BioSave, "users", "logn"},
            {"category pop-up", Step::Popup, "journal", "clas"},
            {"categories window", Step::Window, "journal", "clas"},
            {"journal list's categories", Step::List, "journal", "clas"},
            {"new category", Step::New, "journal", "clas"},
            {"renamed category", Step::Rename, "journal", "clas"},
            {"category delete", Step::Delete, "journal", "main"},
            {"notes delete", Step::Notes, "notes", "kvJL"},
            {"entry delete, its notes", Step::Entry, "notes", "kvJL"},
            {"entry delete, its row", Step::EntryRow, "journal", "main"},
            {"entry delete, its immunisation record", Step::EntryImmu, "journal", "immu"},
            {"entry save after the categories were found damaged", Step::SaveAfter, "journal", "clas"},
        };
        for (const auto &r : rows)
            for (const bool keepTime : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(QLatin1String(r.name),
                                                                   keepTime ? QStringLiteral(", time put back")
                                                                            : QString())))
                    << int(r.step) << QString::fromLatin1(r.which) << QString::fromLatin1(r.table) << keepTime;
    }
    void damageIsToldNeverTakenForNoRow()
    {
        QFETCH(int, step);
        QFETCH(QString, which);
        QFETCH(QString, table);
        QFETCH(bool, keepTime);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        const QString damaged = which == QLatin1String("journal") ? App()->path2Main()
                                : which == QLatin1String("notes") ? App()->path2Note()
                                : which == QLatin1String("users") ? App()->path2User()
                                                                  : App()->path2Biod();
        const QString file = QFileInfo(damaged).fileName();
        const auto hide = [&] {
            pagedamage::hideLastRow(damaged, table, keepTime);
            mDialog::resetLog();
        };
        const QStringList files{App()->path2Main(), App()->path2Note(), App()->path2User(), App()->path2Biod()};
        QList<QByteArray> before;
        const auto kept = [&] { before = bytesOf(files); };

        switch (Step(step)) {
        case Step::BioLoad: {
            hide();
            kept();
            wind_biod b;
            // Nothing can be saved over the rows.
            QVERIFY(!b.btn_bar[0]->isEnabled());
            QTest::keyClicks(b.fld_contact[1], QStringLiteral("9"));
            b.timr_updt_Action();
            QVERIFY(!b.btn_bar[0]->isEnabled());
            break;
        }
        case Step::BioSave: {
            wind_biod b;
            QCOMPARE(b.fld_contact[1]->text(), QStringLiteral("555 0100"));
            hide();
            kept();
            QTest::keyClicks(b.fld_contact[1], QStringLiteral("9"));
            QVERIFY(!b.saveRecord());
            QVERIFY(b.isChanged());
            break;
        }
        case Step::Popup: {
            hide();
            kept();
            rbc_popmClass pop(App()->session());
            QCOMPARE(pop.count(), 1);
            QCOMPARE(pop.itemText(0), rbc_popmClass::kUnread);
            break;
        }
        case Step::Window: {
            hide();
            kept();
            wind_clas c(w);
            c.show();
            QCOMPARE(c.list_category->rowCount(), 0);
            break;
        }
        case Step::List: {
            hide();
            kept();
            w->list_main->update();
            w->list_main->completeRows();
            QTest::qWait(0);
            const int row = rowOf(w->list_main, 10);
            QVERIFY(row >= 0);
            QCOMPARE(w->list_main->cell(row, rbc_listMain::ColClas), rbc_listMain::kUnreadCategory);
            // The pop-up reading them in the same step tells nothing more: one message.
            w->pop_class->update();
            QCoreApplication::processEvents();
            QCOMPARE(mDialog::shownLog().size(), 1);
            break;
        }
        case Step::New:
        case Step::Rename: {
            wind_clas c(w);
            c.show();
            QCOMPARE(c.list_category->rowCount(), 3);
            if (Step(step) == Step::Rename) {
                c.list_category->setListIndex(rowNamed(c.list_category, QStringLiteral("Own 100")));
                c.list_category->edit();
                QCOMPARE(c.dbKey(), kOwnFirst);
            }
            hide();
            kept();
            c.fld_category->selectAll();
            QTest::keyClicks(c.fld_category, QStringLiteral("Sleep"));
            c.timr_updt_Action();
            c.btn_bar[2]->click();
            // The details stay as typed, to be saved once the file is sound.
            QCOMPARE(c.fld_category->text(), QStringLiteral("Sleep"));
            break;
        }
        case Step::Delete: {
            wind_clas c(w);
            c.show();
            c.list_category->setListIndex(rowNamed(c.list_category, QStringLiteral("Own 102")));
            hide();
            kept();
            c.list_category->deleteRecord();
            QCOMPARE(c.list_category->rowCount(), 3);
            break;
        }
        case Step::Notes: {
            w->btn_note->update(kNoted);
            QCOMPARE(w->btn_note->text(), QStringLiteral("Has Notes"));
            hide();
            kept();
            contextMenu::setChooser([](const QStringList &) { return int(rbc_bbtnNote::RowDelete); });
            w->btn_note->click();
            break;
        }
        case Step::Entry: {
            hide();
            kept();
            w->list_main->setListIndex(rowOf(w->list_main, kNoted));
            w->list_main->deleteRecord();
            QVERIFY(rowOf(w->list_main, kNoted) >= 0);
            break;
        }
        case Step::EntryRow:
        case Step::EntryImmu: {
            hide();
            kept();
            w->list_main->setListIndex(rowOf(w->list_main, kLastEntry));
            w->deleteSelected();
            // Nothing went, and the list shows every entry still.
            QCOMPARE(mDialog::shownLog().size(), 1);
            QVERIFY(mDialog::shownLog().first().text.endsWith(QStringLiteral(" Nothing was deleted.")));
            for (const qint32 key : {10, kNoted, kLastEntry}) QVERIFY(rowOf(w->list_main, key) >= 0);
            break;
        }
        case Step::SaveAfter: {
            hide();
            w->pop_class->update();
            QCOMPARE(mDialog::shownLog().size(), 1); // the categories could not be read
            mDialog::resetLog();
            kept();
            // A new entry's save would write the file found damaged: refused, the typing kept.
            QTest::keyClicks(w->fld_entry, QStringLiteral("Headache"));
            w->fld_start[0]->setDate(QDate(2024, 3, 1));
            w->timr_updt_Action();
            QVERIFY(!w->saveEntry(false));
            QCOMPARE(w->fld_entry->text(), QStringLiteral("Headache"));
            break;
        }
        }
        QCoreApplication::processEvents();

        const QList<mDialog::Shown> shown = mDialog::shownLog();
        QVERIFY2(!shown.isEmpty(), "the damage is told");
        // Each names the damaged file, once, as damaged.
        for (const mDialog::Shown &s : shown) {
            QVERIFY2(s.text.contains(QStringLiteral("The file %1 is damaged.").arg(file))
                         || s.text.contains(QStringLiteral(" %1: it is damaged.").arg(file)),
                     qPrintable(s.text));
            QVERIFY2(s.text.count(file) == 1, qPrintable(s.text));
        }
        QVERIFY(mDataFolder::isMarkedDamaged(damaged));
        const QList<QByteArray> after = bytesOf(files);
        for (qsizetype i = 0; i < files.size(); ++i) QVERIFY2(after[i] == before[i], qPrintable(files[i]));
    }

    // The delete question says how many entries, of any account, move to UNCATEGORIZED.
    void deleteQuestionCountsTheEntriesItMoves_data()
    {
        QTest::addColumn<QList<qint32>>("filed"); // the owners of the entries filed under the category
        QTest::addColumn<QString>("told");
        QTest::newRow("none") << QList<qint32>{} << QStringLiteral("No entries are filed under this category.");
        QTest::newRow("one") << QList<qint32>{kUser}
                             << QStringLiteral("The 1 entry filed under this category will be moved to UNCATEGORIZED.");
        QTest::newRow("three, one of another account")
            << QList<qint32>{kUser, kUser, kOther}
            << QStringLiteral("The 3 entries filed under this category will be moved to UNCATEGORIZED.");
    }
    void deleteQuestionCountsTheEntriesItMoves()
    {
        QFETCH(QList<qint32>, filed);
        QFETCH(QString, told);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        // Entries of other categories are not counted.
        exec(App()->path2Main(), "update main set clas=2");
        qint32 id = 2000;
        for (const qint32 owner : filed) addEntry({.id = ++id, .owner = owner, .clas = kOwnFirst});
        App()->prefs()->setValue(QStringLiteral("mflg"), 1);
        wind_clas c(w);
        c.show();
        c.list_category->setListIndex(rowNamed(c.list_category, QStringLiteral("Own 100")));
        mDialog::resetLog();
        mDialog::queueAnswers({1}); // Cancel
        c.list_category->deleteRecord();
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown &q = mDialog::shownLog().first();
        QCOMPARE(q.text, QStringLiteral("Are you sure you want to delete these records?"));
        QCOMPARE(q.info, QStringLiteral("Deleted records are not recoverable.  ") + told);
        QCOMPARE(c.list_category->rowCount(), 3);
    }

    // The delete question names the entry that goes, told apart by its start date, and everything filed
    // under it that goes with it: after a header click the selection keeps its row, which now holds another entry.
    void deleteQuestionNamesTheEntry_data()
    {
        QTest::addColumn<int>("answer"); // 0 Yes, 1 Cancel
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("record");
        QTest::addColumn<QString>("goes"); // after the entry's name
        QTest::newRow("its note, Cancel") << 1 << true << false << " and its note";
        QTest::newRow("its note and its record, Yes") << 0 << true << true << ", its note and its immunization record";
        QTest::newRow("its record") << 1 << false << true << " and its immunization record";
        QTest::newRow("nothing filed, Yes") << 0 << false << false << "";
    }
    void deleteQuestionNamesTheEntry()
    {
        QFETCH(int, answer);
        QFETCH(bool, note);
        QFETCH(bool, record);
        QFETCH(QString, goes);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        App()->prefs()->setValue(QStringLiteral("mflg"), 1);
        rbc_listMain *list = w->list_main;
        list->setListIndex(rowOf(list, 10)); // "Knee pain"
        const int row = list->listIndex();
        list->header()->setSortIndicator(rbc_listMain::ColDesc, Qt::AscendingOrder);
        QVERIFY(list->HeaderPressed(rbc_listMain::ColDesc));
        QCOMPARE(list->listIndex(), row);
        const qint32 key = list->getKey();
        const QString desc = list->cell(row, rbc_listMain::ColDesc), start = list->cell(row, rbc_listMain::ColSdat);
        QCOMPARE(key, kNoted);
        QVERIFY(!start.isEmpty());
        if (!note) exec(App()->path2Note(), "delete from kvJL where main=?", {key});
        if (record)
            exec(App()->path2Main(), "insert into immu (id,ownr,immu,name,dimm,dadd,vers) values (?,?,?,?,?,?,?)",
                 {key, kUser, 3, mDatabase::text(QStringLiteral("Flu")), QStringLiteral("2024-01-02"),
                  mDatabase::today(), mDatabase::text(QStringLiteral("1.0"))});
        mDialog::resetLog();
        mDialog::queueAnswers({answer});
        w->deleteSelected();
        QVERIFY(!mDialog::shownLog().isEmpty());
        const mDialog::Shown &q = mDialog::shownLog().first();
        QCOMPARE(q.text, QStringLiteral("Are you sure you want to delete these records?"));
        QCOMPARE(q.info, QStringLiteral("Deleted records are not recoverable.  The entry \"%1\" of %2%3 will be deleted.")
                             .arg(desc, start, goes));
        QCOMPARE(rowOf(list, key) < 0, answer == 0);
        QVERIFY(rowOf(list, 10) >= 0);
    }
};

HALVORN_TEST_MAIN(TestHiddenRows)
#include "tst_hiddenRows.moc"
