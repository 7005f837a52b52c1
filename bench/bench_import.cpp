// Imports a journal of 100,000 entries with 20,000 notes, exported by the
// program as CSV and as XML, into another account through the journal's
// File "Import..." (read, merge in one transaction, reload, until the list has
// painted with every row the reload reads), and prints each
// time beside `sqlite3`'s `.import` of the same rows, as CSV, into empty tables
// of the same shape (goals for a plain account: CSV within 3x of it, XML within
// 2.5x), in interleaved rounds, min/median/max:
// - into an account that does not encipher, and into one that does;
// - into a journal whose keys are all free, and once more with every key of
//   the file taken (each entry and note probed upward to a free key);
// - the reading of the file alone.
#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchJournal.h"
#include "BenchPaint.h"
#include "Factories.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "core/mSystemDialog.h"
#include "formats/mImportRecords.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"
#include "store/mSchema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {
using benchhome::exec;
using benchjournal::kNotes;
using benchjournal::kRows;
constexpr qint32 kSource = 1, kPlain = 3, kHidden = 4;
const int kRounds = benchsize::rounds(3);
using benchfigures::figures;
using benchfigures::median;

using benchhome::md5;

// The rows an import of the source writes, as `sqlite3 -csv` gives them.
bool sqliteCsv(const QString &file, const QString &sql, const QString &to)
{
    QProcess p;
    p.setStandardOutputFile(to);
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), file, sql});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The source's rows as `sqlite3 -csv` writes them, for sqliteImport.
bool sqliteSources(const QString &folder)
{
    return sqliteCsv(
               App()->path2Main(),
               QStringLiteral(
                   "select id,ownr,desc,evnt,sdat,edat,dunk,clas,priv,hide,dadd,dmod,vers from main where ownr=%1")
                   .arg(kSource),
               folder + QStringLiteral("/entries.csv"))
           && sqliteCsv(
               App()->path2Note(),
               QStringLiteral("select id,desc,ownr,main,hide,dadd,dmod,vers from kvJL where ownr=%1").arg(kSource),
               folder + QStringLiteral("/notes.csv"));
}

// `sqlite3` importing the entries and notes CSV into a new file holding the
// journal's and the notes' tables, in ms.
double sqliteImport(const QString &folder)
{
    const QString target = folder + QStringLiteral("/baseline.db");
    QFile::remove(target);
    QProcess make;
    make.start(QStringLiteral("sqlite3"), {target, mSchema::kCreateMain + u';' + mSchema::kCreateNote + u';'});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) return -1;
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("sqlite3"),
            {target, QStringLiteral(".mode csv"), QStringLiteral(".import %1/entries.csv main").arg(folder),
             QStringLiteral(".import %1/notes.csv kvJL").arg(folder)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    return clock.nsecsElapsed() / 1e6;
}

wind_main *journal() { return qobject_cast<wind_main *>(App()->journalWindow()); }

void removeRows(qint32 owner)
{
    exec(App()->path2Main(), QStringLiteral("delete from main where ownr=?"), {owner});
    exec(App()->path2Note(), QStringLiteral("delete from kvJL where ownr=?"), {owner});
}

qint64 count(const QString &file, const QString &table, qint32 owner)
{
    mDatabase db(file);
    if (!db.connect()) return -1;
    const QList<QVariantList> r = db.rows(QStringLiteral("select count(*) from %1 where ownr=?").arg(table), {owner});
    return r.isEmpty() ? -1 : r.first().value(0).toLongLong();
}

// One File "Import..." of the journal window, answering the owner question
// with "Merge"; its time in ms until the list has painted with every row the
// reload after it reads (the rows come from the event loop after the import
// call returns). Tells what the import showed besides.
double importOnce(const QString &file)
{
    wind_main *w = journal();
    if (!w) return -1;
    rbc_listMain *list = w->list_main;
    mSystemDialog::queue({true, file});
    mDialog::resetLog();
    benchpaint::PaintWatch watch(list);
    QElapsedTimer clock;
    clock.start();
    list->importRecords();
    watch.paints = 0;
    while ((list->rowsPending() || watch.paints == 0) && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = clock.nsecsElapsed() / 1e6;
    for (const mDialog::Shown &s : mDialog::shownLog())
        if (!s.buttons.contains(QStringLiteral("Merge")) && !s.buttons.contains(QStringLiteral("Import Uncategorized")))
            std::printf("  (shown: %s %s)\n", qPrintable(s.text), qPrintable(s.info));
    return ms;
}

// The reading of the file alone (as the import reads it), in ms.
double readOnce(const QString &file, int format)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray bytes;
    mImportRecords::Journal j;
    mImportFile::Failure failure;
    const mImportFile::TextKind kind =
        format == mExportText::XML ? mImportFile::TextKind::Markup : mImportFile::TextKind::Utf8;
    if (!mImportFile::readFile(file, bytes, failure, kind) || !mImportRecords::readJournal(bytes, format, j, failure))
        std::printf("  (refused: %s)\n", qPrintable(failure.text()));
    return clock.nsecsElapsed() / 1e6;
}

// The imports into the owner's journal beside sqlite3's, in interleaved rounds.
void measure(const char *what, qint32 owner, const QByteArray &password, const QString files[2], const QString &folder)
{
    App()->startSession(owner, QStringLiteral("bench"), password);
    if (wind_main *w = journal()) w->show(); // the list paints what it shows
    QCoreApplication::processEvents();
    std::vector<double> baseline, read[2], freeKeys[2], taken[2];
    for (int round = 0; round < kRounds; ++round) {
        baseline.push_back(sqliteImport(folder));
        for (const int k : {0, 1}) {
            const int format = k == 0 ? mExportText::CSV : mExportText::XML;
            removeRows(owner);
            read[k].push_back(readOnce(files[k], format));
            freeKeys[k].push_back(importOnce(files[k]));
            taken[k].push_back(importOnce(files[k]));
            const qint64 entries = count(App()->path2Main(), QStringLiteral("main"), owner);
            const qint64 notes = count(App()->path2Note(), QStringLiteral("kvJL"), owner);
            if (entries != 2 * kRows || notes != 2 * kNotes)
                std::printf("  (the account holds %lld entries and %lld notes, not %d and %d)\n",
                            static_cast<long long>(entries), static_cast<long long>(notes), 2 * kRows, 2 * kNotes);
        }
    }
    std::printf("%-10s %d entries, %d notes, min/median/max of %d rounds: sqlite3 .import %s ms\n", what, kRows, kNotes,
                kRounds, qPrintable(figures(baseline)));
    for (const int k : {0, 1}) {
        const char *kind = k == 0 ? "CSV" : "XML";
        std::printf("%-10s   %s import %s ms, %.2fx sqlite3 .import (goal for a plain account: within %s); "
                    "reading the file %s ms\n",
                    what, kind, qPrintable(figures(freeKeys[k])), median(freeKeys[k]) / median(baseline),
                    k == 0 ? "3x" : "2.5x", qPrintable(figures(read[k])));
        std::printf("%-10s   %s the same again, every key taken: import %s ms, %.2fx sqlite3 .import\n", what, kind,
                    qPrintable(figures(taken[k])), median(taken[k]) / median(baseline));
    }
    std::fflush(stdout);
    removeRows(owner);
    benchhome::logOut();
}
} // namespace

int main(int argc, char **argv)
{
    benchhome::Program program(argc, argv);
    if (!program.opened()) return 1;
    // "Merge", "OK"; and every entry comes in where the account lacks its category, as a whole import does.
    mDialog::setAnswerer([](const mDialog::Shown &s) {
        return std::max(0, int(s.buttons.indexOf(QStringLiteral("Import Uncategorized"))));
    });
    const QByteArray sourcePwd = md5("source"), plainPwd = md5("plain"), hiddenPwd = md5("hidden");
    for (const auto &[id, hide] : {std::pair{kSource, 0}, std::pair{kPlain, 0}, std::pair{kHidden, 1}})
        exec(App()->path2User(), QStringLiteral("insert into logn (id, user, hide) values (?, ?, ?)"),
             {id, QStringLiteral("bench%1").arg(id), hide});

    benchjournal::addEntries(kSource, 1, nullptr);
    App()->startSession(kSource, QStringLiteral("bench"), sourcePwd);
    const QString folder = program.home();
    QString files[2];
    for (const int format : {mExportText::CSV, mExportText::XML}) {
        benchjournal::exportJournal(kSource, format, folder);
        files[format == mExportText::CSV ? 0 : 1] = folder + QStringLiteral("/import") + mExportText::extension(format);
        QFile::remove(files[format == mExportText::CSV ? 0 : 1]);
        QFile::rename(benchjournal::exportFile(format, folder), files[format == mExportText::CSV ? 0 : 1]);
    }
    benchhome::logOut();
    if (!sqliteSources(folder)) std::printf("  (sqlite3 could not write the rows)\n");
    removeRows(kSource); // the journal the imports go into starts empty

    measure("plain", kPlain, plainPwd, files, folder);
    measure("enciphered", kHidden, hiddenPwd, files, folder);
    return 0;
}
