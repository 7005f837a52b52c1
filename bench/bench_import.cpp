// Imports a journal of 100,000 entries with 20,000 notes, exported by the
// program as CSV and as XML, into another account through the journal's
// File "Import..." (read, merge in one transaction, reload), and prints each
// time beside `sqlite3`'s `.import` of the same rows, as CSV, into empty tables
// of the same shape (goal for plain CSV: within 3x of it):
// - into an account that does not encipher, and into one that does;
// - into a journal whose keys are all free, and once more with every key of
//   the file taken (each entry and note probed upward to a free key).
#include "BenchHome.h"
#include "BenchJournal.h"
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

namespace {
using benchjournal::kNotes;
using benchjournal::kRows;
constexpr qint32 kSource = 1, kPlain = 3, kHidden = 4;

QByteArray md5(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }

void exec(const QString &file, const QString &sql, const QVariantList &values = {})
{
    mDatabase db(file);
    if (!db.connect()) return;
    db.exec(sql, values);
    if (db.error()) std::printf("  (failed: %s)\n", qPrintable(db.errorText()));
}

// The rows an import of the source writes, as `sqlite3 -csv` gives them.
bool sqliteCsv(const QString &file, const QString &sql, const QString &to)
{
    QProcess p;
    p.setStandardOutputFile(to);
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), file, sql});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// `sqlite3` importing the entries and notes CSV into a new file holding the
// journal's and the notes' tables, in ms.
qint64 sqliteImport(const QString &folder)
{
    const QString entries = folder + QStringLiteral("/entries.csv"), notes = folder + QStringLiteral("/notes.csv");
    if (!sqliteCsv(App()->path2Main(),
                   QStringLiteral("select id,ownr,desc,evnt,sdat,edat,dunk,clas,priv,hide,dadd,dmod,vers from main where ownr=%1")
                       .arg(kSource),
                   entries) ||
        !sqliteCsv(App()->path2Note(),
                   QStringLiteral("select id,desc,ownr,main,hide,dadd,dmod,vers from kvJL where ownr=%1").arg(kSource), notes))
        return -1;
    const QString target = folder + QStringLiteral("/baseline.db");
    QFile::remove(target);
    QProcess make;
    make.start(QStringLiteral("sqlite3"), {target, mSchema::kCreateMain + u';' + mSchema::kCreateNote + u';'});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) return -1;
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("sqlite3"), {target, QStringLiteral(".mode csv"), QStringLiteral(".import %1 main").arg(entries),
                                        QStringLiteral(".import %1 kvJL").arg(notes)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    return clock.elapsed();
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
// with "Merge"; its time in ms. Tells what the import showed besides.
qint64 importOnce(const QString &file)
{
    wind_main *w = journal();
    if (!w) return -1;
    mSystemDialog::queue({true, file});
    mDialog::resetLog();
    QElapsedTimer clock;
    clock.start();
    w->list_main->importRecords();
    const qint64 ms = clock.elapsed();
    for (const mDialog::Shown &s : mDialog::shownLog())
        if (!s.buttons.contains(QStringLiteral("Merge"))) std::printf("  (shown: %s %s)\n", qPrintable(s.text), qPrintable(s.info));
    return ms;
}

// The parsing alone, in ms.
qint64 readOnce(const QString &file, int format)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    QElapsedTimer clock;
    clock.start();
    const QByteArray bytes = f.readAll();
    mImportRecords::Journal j;
    mImportFile::Failure failure;
    if (!mImportRecords::readJournal(bytes, format, j, failure)) std::printf("  (refused: %s)\n", qPrintable(failure.text()));
    return clock.elapsed();
}

void measure(const char *what, qint32 owner, const QByteArray &password, const QString files[2], qint64 baseline)
{
    App()->startSession(owner, QStringLiteral("bench"), password);
    QCoreApplication::processEvents();
    for (const int format : {mExportText::CSV, mExportText::XML}) {
        const QString &file = files[format == mExportText::CSV ? 0 : 1];
        const char *kind = format == mExportText::CSV ? "CSV" : "XML";
        removeRows(owner);
        const qint64 read = readOnce(file, format);
        const qint64 free = importOnce(file);
        std::printf("%-10s %s %d entries, %d notes: import %lld ms (reading the file %lld ms); sqlite3 .import %lld ms "
                    "(goal for plain CSV: %lld ms)\n",
                    what, kind, kRows, kNotes, static_cast<long long>(free), static_cast<long long>(read),
                    static_cast<long long>(baseline), static_cast<long long>(3 * baseline));
        std::fflush(stdout);
        const qint64 taken = importOnce(file);
        std::printf("%-10s %s the same again, every key taken: import %lld ms; sqlite3 .import %lld ms\n", what, kind,
                    static_cast<long long>(taken), static_cast<long long>(baseline));
        std::fflush(stdout);
        const qint64 entries = count(App()->path2Main(), QStringLiteral("main"), owner);
        const qint64 notes = count(App()->path2Note(), QStringLiteral("kvJL"), owner);
        if (entries != 2 * kRows || notes != 2 * kNotes)
            std::printf("  (the account holds %lld entries and %lld notes, not %d and %d)\n", static_cast<long long>(entries),
                        static_cast<long long>(notes), 2 * kRows, 2 * kNotes);
    }
    removeRows(owner);
    benchhome::logOut();
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchhome::isolate(home.path());
    kvJL_logn app(argc, argv);
    if (!benchhome::open(app)) return 1;
    mDialog::setAnswerer([](const mDialog::Shown &) { return 0; }); // "Merge", "OK"
    const QByteArray sourcePwd = md5("source"), plainPwd = md5("plain"), hiddenPwd = md5("hidden");
    for (const auto &[id, hide] : {std::pair{kSource, 0}, std::pair{kPlain, 0}, std::pair{kHidden, 1}})
        exec(App()->path2User(), QStringLiteral("insert into logn (id, user, hide) values (?, ?, ?)"),
             {id, QStringLiteral("bench%1").arg(id), hide});

    benchjournal::addEntries(kSource, 1, nullptr);
    App()->startSession(kSource, QStringLiteral("bench"), sourcePwd);
    const QString folder = home.path();
    QString files[2];
    for (const int format : {mExportText::CSV, mExportText::XML}) {
        benchjournal::exportJournal(kSource, format, folder);
        files[format == mExportText::CSV ? 0 : 1] = folder + QStringLiteral("/import") + mExportText::extension(format);
        QFile::remove(files[format == mExportText::CSV ? 0 : 1]);
        QFile::rename(benchjournal::exportFile(format, folder), files[format == mExportText::CSV ? 0 : 1]);
    }
    benchhome::logOut();
    const qint64 baseline = sqliteImport(folder);
    removeRows(kSource); // the journal the imports go into starts empty

    measure("plain", kPlain, plainPwd, files, baseline);
    measure("enciphered", kHidden, hiddenPwd, files, baseline);
    return 0;
}
