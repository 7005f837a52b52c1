// The journal file changed by someone else while the program runs: a row that
// damage hides (with and without the modification time put back), the file
// removed, the file cut short (a sound copy put in its place: tst_foreignChanges).
// A new entry saved, an entry opened, an entry opened before and saved after: each is told by the file's true cause, nothing is written to any file
// nor loaded into the editor, and the person's typing stays. A sound copy put
// back after damage was found is written again in the same run.
#include "JournalFixture.h"
#include "PageDamage.h"

#include "store/mDataFolder.h"
#include "store/mRecordKey.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

using namespace jfix;

namespace {
const QString &kText = kCrownText;
// The entry damage hides.
qint32 hiddenKey() { return crownKey(); }

void seed()
{
    const qint32 h = hiddenKey();
    addThreeEntries();
    exec(App()->path2Note(), "insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)",
         {7, QStringLiteral("the crown's note"), kUser, h, 0, mDatabase::today(), mDatabase::text(QStringLiteral("1.2"))});
}

enum class Change { Hidden, HiddenTimeKept, Removed, CutShort };
enum class Step { NewEntry, Open, OpenThenSave, OpenOverAnother };

// Every file of the data folder, and the bytes of each (a null array for one that is not there).
QStringList dataFiles() { return dataFilePaths(); }
QList<QByteArray> bytesNow()
{
    QList<QByteArray> out;
    for (const QString &file : dataFiles()) {
        QFile f(file);
        out << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return out;
}

// Makes the change to the journal file, as another program or a person at the shell would.
void change(Change c)
{
    const QString file = App()->path2Main();
    switch (c) {
    case Change::Hidden:
    case Change::HiddenTimeKept: pagedamage::hideLastRow(file, QStringLiteral("main"), c == Change::HiddenTimeKept); break;
    case Change::Removed: QVERIFY(QFile::remove(file)); break;
    case Change::CutShort: {
        QFile f(file);
        QVERIFY(f.resize(f.size() / 2));
        break;
    }
    }
}

// What the person is told, and whether the file is marked damaged then.
QString causeOf(Change c)
{
    switch (c) {
    case Change::Removed: return QStringLiteral("bW7KkvJL.dat: it was moved or removed while Halvorn was running.");
    default: return QStringLiteral("bW7KkvJL.dat: it is damaged.");
    }
}
bool marks(Change c) { return c != Change::Removed; }

void typeNewEntry(wind_main *w)
{
    w->fld_entry->setText(kText);
    typeDate(w->fld_start, QDate(2024, 5, 2));
    pass(w);
}
} // namespace

class TestChangedFiles : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { end(); }

    void changeIsToldNothingWritten_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("step");
        const std::pair<const char *, Change> changes[] = {
            {"hidden row", Change::Hidden},     {"hidden row, time put back", Change::HiddenTimeKept},
            {"removed", Change::Removed},       {"cut short", Change::CutShort},
            // A sound copy moved into its place is taken and told once: tst_foreignChanges.
        };
        const std::pair<const char *, Step> steps[] = {
            {"new entry saved", Step::NewEntry},
            {"entry opened", Step::Open},
            {"entry opened, then saved", Step::OpenThenSave},
            {"entry opened over another, then saved", Step::OpenOverAnother},
        };
        for (const auto &[cname, c] : changes)
            for (const auto &[sname, s] : steps) {
                // An entry opened or saved over a row damage hides: tst_hiddenEntries.
                if ((c == Change::Hidden || c == Change::HiddenTimeKept) && s != Step::NewEntry
                    && s != Step::OpenOverAnother)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(sname), QLatin1String(cname))))
                    << int(c) << int(s);
            }
    }
    void changeIsToldNothingWritten()
    {
        QFETCH(int, change);
        QFETCH(int, step);
        const Change c = Change(change);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        rbc_listMain *list = w->list_main;
        list->completeRows();
        QCOMPARE(list->rowCount(), 3);
        const qint32 key = hiddenKey();
        if (Step(step) == Step::OpenThenSave) {
            list->setListIndex(rowOf(list, key));
            list->edit();
            QCOMPARE(w->dbKey(), key);
        }
        const qint32 other = key - 40; // "Knee pain"
        if (Step(step) == Step::OpenOverAnother) {
            list->setListIndex(rowOf(list, other));
            list->edit();
            QCOMPARE(w->dbKey(), other);
        }
        ::change(c);
        mDialog::resetLog();
        const QList<QByteArray> before = bytesNow();

        switch (Step(step)) {
        case Step::NewEntry: {
            list->clearSelection();
            typeNewEntry(w);
            // Neither Save writes: no key is known free in a file the store did not leave so.
            QVERIFY(!w->saveEntry(true));
            QVERIFY(!w->saveEntry(true));
            QCOMPARE(w->fld_entry->text(), kText);
            QCOMPARE(w->dbKey(), 0);
            QVERIFY(w->isChanged());
            break;
        }
        case Step::Open: {
            list->setListIndex(rowOf(list, key));
            list->edit();
            // Nothing is loaded: no blank entry stands in the editor as the one opened.
            QCOMPARE(w->dbKey(), 0);
            QVERIFY(w->fld_entry->text().isEmpty());
            QVERIFY(!w->isChanged());
            break;
        }
        case Step::OpenOverAnother: {
            // The entry that can't be loaded leaves the one shown as it was: no blank editor.
            list->setListIndex(rowOf(list, key));
            list->edit();
            QCOMPARE(w->dbKey(), other);
            QCOMPARE(w->fld_entry->text(), QStringLiteral("Knee pain"));
            QVERIFY(!w->isChanged());
            // Typing and Save: the shown entry's edit, refused while its row can't be read; never a new entry.
            QTest::keyClicks(w->fld_entry, QStringLiteral(" R"));
            pass(w);
            QVERIFY(!w->saveEntry(true));
            QVERIFY(!w->saveEntry(true));
            QCOMPARE(w->fld_entry->text(), QStringLiteral("Knee pain R"));
            QCOMPARE(w->dbKey(), other);
            QVERIFY(w->isChanged());
            break;
        }
        case Step::OpenThenSave: {
            QTest::keyClicks(w->fld_entry, QStringLiteral(" again"));
            pass(w);
            QVERIFY(!w->saveEntry(true));
            QVERIFY(!w->saveEntry(true));
            QCOMPARE(w->fld_entry->text(), kText + QStringLiteral(" again"));
            QCOMPARE(w->dbKey(), key);
            QVERIFY(w->isChanged());
            break;
        }
        }
        QCoreApplication::processEvents();

        const QList<mDialog::Shown> shown = mDialog::shownLog();
        QVERIFY2(!shown.isEmpty(), "the change is told");
        for (const mDialog::Shown &s : shown) {
            const QString message = s.text + QLatin1Char(' ') + s.info;
            QVERIFY2(message.contains(causeOf(c)), qPrintable(message));
        }
        QCOMPARE(mDataFolder::isMarkedDamaged(App()->path2Main()), marks(c));
        const QList<QByteArray> after = bytesNow();
        for (qsizetype i = 0; i < after.size(); ++i) QVERIFY2(after[i] == before[i], qPrintable(dataFiles()[i]));
    }

    // Damage found, then a sound copy put in the file's place (copied over it, or moved there): the next save
    // checks it and writes it, in the same run.
    void soundCopyPutBackIsWrittenAgain_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("copied over the file") << false;
        QTest::newRow("moved into its place") << true;
    }
    void soundCopyPutBackIsWrittenAgain()
    {
        QFETCH(bool, moved);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        rbc_listMain *list = w->list_main;
        list->completeRows();
        const QString file = App()->path2Main();
        const QByteArray sound = bytesNow().first();
        pagedamage::hideLastRow(file, QStringLiteral("main"));
        // The hidden entry opened: the damage is found and told.
        list->setListIndex(rowOf(list, hiddenKey()));
        list->edit();
        QCOMPARE(w->dbKey(), 0);
        QVERIFY(mDataFolder::isMarkedDamaged(file));
        QVERIFY(mDatabase::foundDamagedInRun(file));

        const QString copy = file + QStringLiteral(".sound");
        {
            QFile f(copy);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(sound), qint64(sound.size()));
        }
        if (moved) {
            QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) == 0);
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(sound), qint64(sound.size()));
            f.close();
            QFile::remove(copy);
        }
        mDialog::resetLog();
        typeNewEntry(w);
        const bool saved = w->saveEntry(true);
        QVERIFY2(mDialog::shownLog().isEmpty(), qPrintable(mDialog::shownLog().value(0).text));
        QVERIFY(saved);
        QVERIFY(!mDataFolder::isMarkedDamaged(file));
        QVERIFY(!mDatabase::foundDamagedInRun(file));
        // The old entry keeps its key; the new one takes the next.
        QCOMPARE(entries("id,desc"), (QList<QStringList>{{QString::number(hiddenKey() - 40), "Knee pain"},
                                                        {QString::number(hiddenKey() - 20), "Flu shot"},
                                                        {QString::number(hiddenKey()), kText},
                                                        {QString::number(hiddenKey() + 1), kText}}));
        list->completeRows();
        QCOMPARE(list->rowCount(), 4);
    }

    // The notes and immunisation buttons pressed while the new entry has no key to file under: no description
    // yet, or no key known free over a row damage hides. Nothing opens or is written, and the person is told why.
    void recordButtonsTellWhyNothingIsFiled_data()
    {
        QTest::addColumn<bool>("described");
        QTest::addColumn<bool>("immunisation");
        QTest::newRow("no description, notes") << false << false;
        QTest::newRow("hidden row, notes") << true << false;
        QTest::newRow("hidden row, immunisation") << true << true;
    }
    void recordButtonsTellWhyNothingIsFiled()
    {
        QFETCH(bool, described);
        QFETCH(bool, immunisation);
        wind_main *w = start({}, seed);
        QVERIFY(w);
        w->list_main->completeRows();
        w->list_main->clearSelection();
        if (described) ::change(Change::Hidden);
        const QList<QByteArray> before = bytesNow();
        typeNewEntry(w);
        if (!described) w->fld_entry->setText(QString());
        if (immunisation) w->pop_class->setKey(2); // the immunisation category
        pass(w);
        mDialog::resetLog();
        rbc_bbtnLog *button = immunisation ? static_cast<rbc_bbtnLog *>(w->btn_immu) : w->btn_note;
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (described) {
            QCOMPARE(mDialog::shownLog().size(), 1);
            QVERIFY2(mDialog::shownLog().first().text.contains(causeOf(Change::Hidden)),
                     qPrintable(mDialog::shownLog().first().text));
        } else {
            QVERIFY(mDialog::shownLog().isEmpty());
            QCOMPARE(mDialog::noteLog().size(), 1);
            QVERIFY(mDialog::noteLog().first().startsWith(QStringLiteral("Type the entry's description first")));
        }
        QCOMPARE(button->heldKey(), 0);
        QCOMPARE(bytesNow(), before);
    }
};

HALVORN_TEST_MAIN(TestChangedFiles)
#include "tst_changedFiles.moc"
