// The journal changed by someone else while the program runs, caught however
// coarse the file system's clock, and one rule for a file copied over it or
// moved into its place:
// - rows hidden by damage in the same second as the program's own Save, on a
//   file system with whole-second change times (a loop-mounted ext2 image; skipped
//   where it can't be mounted) and under a clock of whole seconds: a new entry, a
//   delete, an edit and an export right after are refused naming the file, and
//   every file stays byte for byte;
// - a copy of the journal's own bytes moved into its place: no change at all;
// - another journal and an older copy of this one, copied over it or moved into
//   its place: told once in words naming the file, the list shows what the file
//   holds, and the next step works on it;
// - a change met by a refresh while the delete question is open: told, and the
//   delete goes no further; a second change later is told again;
// - the categories window opened over another journal copied over this one:
//   told once, and it lists the categories that journal holds;
// - a delete over a journal cut to nothing: told as damaged, nothing deleted.
#include "ExportAssistant.h"
#include "JournalFixture.h"
#include "Menus.h"
#include "PageDamage.h"
#include "WholeSecondDisk.h"

#include "details/rbc_listClas.h"
#include "details/wind_clas.h"

#include "store/mDataFolder.h"
#include "store/mFilesLeft.h"
#include "store/mRecordKey.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <sys/stat.h>

using namespace jfix;

namespace {
const QString &kText = kCrownText;
const QString kChanged = QStringLiteral(
    "bW7KkvJL.dat was changed by another program while Halvorn was running: the list now shows what the file holds.");

qint32 hiddenKey() { return crownKey(); }
void seed() { addThreeEntries(); }
QStringList dataFiles() { return dataFilePaths(); }

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeOver(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A copy of `bytes` moved into the file's place, its modification time that of the file (cp -p, then mv).
void moveIn(const QString &file, const QByteArray &bytes)
{
    struct stat before {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &before) == 0);
    const QString copy = file + QStringLiteral(".copy");
    writeOver(copy, bytes);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) == 0);
    QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) == 0);
}

void typeNewEntry(wind_main *w, const QString &text = kText)
{
    w->fld_entry->setText(text);
    typeDate(w->fld_start, QDate(2024, 5, 2));
    pass(w);
}

QString allShown()
{
    QStringList out;
    for (const mDialog::Shown &s : mDialog::shownLog()) out << s.text + QLatin1Char(' ') + s.info;
    return out.join(QLatin1String(" | "));
}

enum class Step { NewEntry, Delete, Edit, Export };
const std::pair<const char *, Step> kSteps[] = {
    {"new entry", Step::NewEntry}, {"delete", Step::Delete}, {"edit", Step::Edit}, {"export", Step::Export}};

// The change time of a file, in whole seconds as the store reads it.
qint64 changeSecond(const QString &file)
{
    mFilesLeft::FileState s;
    return mFilesLeft::fileState(file, s) ? s.ctime / 1000000000 : -1;
}
} // namespace

class TestForeignChanges : public QObject {
    Q_OBJECT

    WholeSecondDisk m_disk;
    QTemporaryDir m_out; // exports, off the data folder

private slots:
    void initTestCase() { QVERIFY(m_out.isValid()); }
    void cleanup()
    {
        end();
        mFilesLeft::setClockForTests(0);
        m_disk.unmount();
    }

    void damageInTheSameSecondIsCaught_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("step");
        for (const bool image : {true, false})
            for (const auto &[name, step] : kSteps)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(image ? "ext2, 128-byte inodes" : "clock of whole seconds",
                                                                      QLatin1String(name))))
                    << image << int(step);
    }
    void damageInTheSameSecondIsCaught()
    {
        QFETCH(bool, image);
        QFETCH(int, step);
        if (image && !m_disk.mount(sessionfix::dataFolder()))
            QSKIP(qPrintable(QStringLiteral("an ext2 image can't be loop-mounted here (%1): it needs root and loop devices")
                                 .arg(m_disk.error())));
        if (!image) mFilesLeft::setClockForTests(1000000000);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        rbc_listMain *list = w->list_main;
        list->completeRows();
        QCOMPARE(list->rowCount(), 3);
        const QString file = App()->path2Main();

        // The program's own Save early in a second (again, when a slow disk made it end late), then rows hidden by
        // damage within that second.
        qint64 saved = -1;
        for (int attempt = 0; attempt < 5; ++attempt) {
            list->setListIndex(rowOf(list, hiddenKey() - 20));
            list->edit();
            QTest::keyClicks(w->fld_entry, QStringLiteral(" again"));
            pass(w);
            while (QDateTime::currentMSecsSinceEpoch() % 1000 > 100) QThread::msleep(2);
            QVERIFY(w->saveEntry(true));
            saved = changeSecond(file);
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (now / 1000 == saved && now % 1000 < 600) break;
            saved = -1;
        }
        QVERIFY2(saved >= 0, "a Save that ends early in its second");
        pagedamage::hideLastRow(file, QStringLiteral("main"));
        QCOMPARE(changeSecond(file), saved);
        QVERIFY(!mDataFolder::isMarkedDamaged(file));
        mDialog::resetLog();
        const QList<QByteArray> before = pagedamage::bytesOf(dataFiles());

        QString told;
        switch (Step(step)) {
        case Step::NewEntry:
            typeNewEntry(w);
            QVERIFY(!w->saveEntry(true));
            QCOMPARE(w->fld_entry->text(), kText);
            told = QStringLiteral("Failed to add the record to the database file bW7KkvJL.dat: it is damaged.");
            break;
        case Step::Delete:
            list->setListIndex(rowOf(list, hiddenKey() - 40));
            w->deleteSelected();
            told = QStringLiteral("Failed to delete the record from the database file bW7KkvJL.dat: it is damaged. "
                                  "Nothing was deleted.");
            break;
        case Step::Edit:
            list->setListIndex(rowOf(list, hiddenKey() - 40));
            list->edit();
            QCOMPARE(w->dbKey(), 0);
            told = QStringLiteral("Failed to read the database file bW7KkvJL.dat: it is damaged.");
            break;
        case Step::Export: {
            const QString out = exportfix::prepare(mExportText::CSV, m_out.path());
            exportfix::answerNext();
            list->exportRecords();
            QVERIFY(!QFileInfo::exists(out));
            told = QStringLiteral("The journal file is damaged: its records could not all be read from bW7KkvJL.dat. "
                                  "Nothing was exported.");
            break;
        }
        }
        QCoreApplication::processEvents();
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, told);
        QVERIFY(mDataFolder::isMarkedDamaged(file));
        QVERIFY(pagedamage::bytesOf(dataFiles()) == before);
    }

    // Another journal, an older copy of this one, or this one's own bytes, copied over the file or moved into its
    // place, then a step: the own bytes are no change; any other sound file is told once, the list and the entry in
    // the editor read afresh, and the same step again works on what the file holds.
    void copyPutInPlaceIsTakenAndToldOnce_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("step");
        for (const char *copy : {"own bytes", "another journal", "older copy"})
            for (const bool moved : {false, true})
                for (const auto &[name, step] : kSteps) {
                    if (step == Step::Export) continue;
                    // Its own bytes copied over the file is a write of another program like any other.
                    if (!moved && qstrcmp(copy, "own bytes") == 0) continue;
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2: %3")
                                                 .arg(QLatin1String(copy), moved ? "moved in" : "copied over",
                                                      QLatin1String(name))))
                        << QString::fromLatin1(copy) << moved << int(step);
                }
    }
    void copyPutInPlaceIsTakenAndToldOnce()
    {
        QFETCH(QString, copy);
        QFETCH(bool, moved);
        QFETCH(int, step);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        rbc_listMain *list = w->list_main;
        const QString file = App()->path2Main();
        const QByteArray older = bytesOf(file);
        // Another folder's journal (a file of its own each case): the account's own entries in it are others.
        static int others = 0;
        const QString other = m_out.filePath(QStringLiteral("other%1.dat").arg(++others));
        QVERIFY(QFile::copy(file, other));
        exec(other, "delete from main where ownr=?", {kUser});
        exec(other,
             "insert into main (id,ownr,desc,evnt,sdat,dunk,clas,priv,hide,dadd,vers) values (?,?,?,0,'2023-01-09',0,0,0,0,?,?)",
             {5, kUser, QStringLiteral("Another folder's entry"), mDatabase::today(), mDatabase::text(mSchema::kRowVersion)});
        // The program's own Save: one entry more than the older copy holds, the Flu shot open in the editor.
        typeNewEntry(w, QStringLiteral("Saved in this run"));
        QVERIFY(w->saveEntry(true));
        list->completeRows();
        QCOMPARE(list->rowCount(), 4);
        list->setListIndex(rowOf(list, hiddenKey() - 20));
        list->edit();
        QCOMPARE(w->dbKey(), hiddenKey() - 20);

        const QByteArray bytes = copy == QLatin1String("own bytes") ? bytesOf(file)
                                 : copy == QLatin1String("older copy") ? older
                                                                       : bytesOf(other);
        if (moved) moveIn(file, bytes);
        else writeOver(file, bytes);
        const QList<QStringList> held = entries(QStringLiteral("id,desc"));
        const bool same = copy == QLatin1String("own bytes");
        mDialog::resetLog();
        const QList<QByteArray> before = pagedamage::bytesOf(dataFiles());

        // The step, as the person takes it on what the list showed: the first of the rows shown.
        const qint32 shownKey = hiddenKey() - 40;
        auto take = [&](qint32 key) -> bool {
            switch (Step(step)) {
            case Step::NewEntry:
                list->clearSelection();
                w->clearEntry();
                typeNewEntry(w, QStringLiteral("Typed after the change"));
                return w->saveEntry(true);
            case Step::Delete: {
                const int row = rowOf(list, key);
                if (row < 0) return false;
                const qsizetype count = entries(QStringLiteral("id")).size();
                list->setListIndex(row);
                w->deleteSelected();
                return rowOf(list, key) < 0 && entries(QStringLiteral("id")).size() == count - 1;
            }
            case Step::Edit: {
                const int row = rowOf(list, key);
                if (row < 0) return false;
                list->setListIndex(row);
                list->edit();
                return w->dbKey() == key;
            }
            case Step::Export: break;
            }
            return false;
        };
        const bool first = take(shownKey);
        QCoreApplication::processEvents();
        if (same) {
            QVERIFY2(mDialog::shownLog().isEmpty(), qPrintable(allShown()));
            QVERIFY(first);
            return;
        }
        // Told once, in its words; nothing written by the step that met it; the list shows what the file holds.
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text,
                 Step(step) == Step::Delete ? kChanged + QStringLiteral(" Nothing was deleted.") : kChanged);
        QVERIFY(!mDataFolder::isMarkedDamaged(file));
        list->completeRows();
        QStringList shown, inFile;
        for (int r = 0; r < list->rowCount(); ++r) shown << list->cell(r, 0);
        for (const QStringList &row : entries(QStringLiteral("id,desc"))) inFile << row.first();
        shown.sort();
        inFile.sort();
        QCOMPARE(shown, inFile);
        // The entry in the editor is what the file holds under its key, or none.
        const bool keptOpen = Step(step) == Step::Edit || Step(step) == Step::Delete;
        if (keptOpen && rowOf(list, hiddenKey() - 20) < 0) QCOMPARE(w->dbKey(), 0);
        if (Step(step) != Step::NewEntry) QVERIFY(pagedamage::bytesOf(dataFiles()) == before);
        if (Step(step) == Step::NewEntry) {
            // Told at the refresh after the typing: the Save is the next step, over what the file holds.
            QVERIFY(first);
            QCOMPARE(entries(QStringLiteral("id,desc")).size(), held.size() + 1);
            return;
        }
        QVERIFY(!first || Step(step) == Step::Edit);
        // The next step works on what the file holds: its first row.
        mDialog::resetLog();
        const qint32 next = list->cell(0, 0).toInt();
        QVERIFY(take(next));
        QVERIFY2(mDialog::shownLog().isEmpty(), qPrintable(allShown()));
        if (Step(step) == Step::Delete) QCOMPARE(entries(QStringLiteral("id,desc")).size(), held.size() - 1);
    }

    // An older copy moved in while the delete question is open, met by the refresh that runs meanwhile: told, the
    // list shows what the file holds, and nothing is deleted, though the entry asked about is in the file. Another
    // change later is told again, as the step that meets it.
    void changeWhileTheDeleteQuestionIsOpen()
    {
        wind_main *w = start({}, seed);
        QVERIFY(w);
        App()->prefs()->setValue(QStringLiteral("mflg"), 1); // the delete is asked
        rbc_listMain *list = w->list_main;
        const QString file = App()->path2Main();
        const QByteArray older = bytesOf(file);
        typeNewEntry(w, QStringLiteral("Saved in this run"));
        QVERIFY(w->saveEntry(true));
        list->completeRows();
        moveIn(file, older);
        const QList<QStringList> held = entries(QStringLiteral("id,desc"));
        mDialog::resetLog();
        list->setListIndex(rowOf(list, hiddenKey() - 40));
        {
            const mDialog::AnswererScope answers([list](const mDialog::Shown &s) {
                if (s.text.startsWith(QLatin1String("Are you sure"))) list->refresh(); // the window active again
                return 0;
            });
            w->deleteSelected();
        }
        QCoreApplication::processEvents();
        QStringList told;
        for (const mDialog::Shown &m : mDialog::shownLog()) told << m.text;
        QCOMPARE(told, (QStringList{QStringLiteral("Are you sure you want to delete these records?"), kChanged}));
        QCOMPARE(entries(QStringLiteral("id,desc")), held);
        list->completeRows();
        QCOMPARE(list->rowCount(), held.size());

        // Another journal copied over it: told again by the step that meets it.
        const QString other = m_out.filePath(QStringLiteral("second.dat"));
        QFile::remove(other);
        QVERIFY(QFile::copy(file, other));
        exec(other, "delete from main where id=?", {hiddenKey()});
        writeOver(file, bytesOf(other));
        mDialog::resetLog();
        list->setListIndex(rowOf(list, hiddenKey() - 20));
        list->edit();
        QCoreApplication::processEvents();
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, kChanged);
        list->completeRows();
        QCOMPARE(list->rowCount(), held.size() - 1);
    }

    // Window "Custom Categories..." over another journal copied over this one: told once, in the same words, and the
    // window lists the categories that journal holds; back in the journal, nothing more is told.
    void categoriesOfAnotherJournal()
    {
        wind_main *w = start({}, seed);
        QVERIFY(w);
        const QString file = App()->path2Main();
        const QString other = m_out.filePath(QStringLiteral("categories.dat"));
        QFile::remove(other);
        QVERIFY(QFile::copy(file, other));
        exec(other, "insert into clas (id,name,ownr,dadd,vers) values (90,'Physiotherapy',?,?,'1.2')",
             {kUser, mDatabase::today()});
        writeOver(file, bytesOf(other));
        mDialog::resetLog();
        QStringList listed;
        testmenu::toFront(w);
        QTimer::singleShot(0, w, [w, &listed] {
            wind_clas *c = w->findChild<wind_clas *>();
            if (!c) return;
            for (int r = 0; r < c->list_category->rowCount(); ++r) listed << c->list_category->cell(r, 2);
            c->btn_close->click();
            if (c->isVisible()) c->hide();
        });
        testmenu::choose(w, QStringLiteral("mi_wind"), 2);
        QCoreApplication::processEvents();
        QVERIFY2(listed.contains(QStringLiteral("Physiotherapy")), qPrintable(listed.join(QLatin1String(", "))));
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text, kChanged);
        QVERIFY(!mDataFolder::isMarkedDamaged(file));
    }

    // A delete over a journal cut to nothing: told as damaged, as every other step tells it.
    void deleteOverJournalCutToZero()
    {
        wind_main *w = start({}, seed);
        QVERIFY(w);
        App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        rbc_listMain *list = w->list_main;
        list->completeRows();
        {
            QFile f(App()->path2Main());
            QVERIFY(f.resize(0));
        }
        mDialog::resetLog();
        const QList<QByteArray> before = pagedamage::bytesOf(dataFiles());
        list->setListIndex(rowOf(list, hiddenKey() - 40));
        w->deleteSelected();
        QCoreApplication::processEvents();
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog().first().text,
                 QStringLiteral("Failed to delete the record from the database file bW7KkvJL.dat: it is damaged. "
                                "Nothing was deleted."));
        QVERIFY(mDataFolder::isMarkedDamaged(App()->path2Main()));
        QVERIFY(pagedamage::bytesOf(dataFiles()) == before);
    }
};

HALVORN_TEST_MAIN(TestForeignChanges)
#include "tst_foreignChanges.moc"
