// Exports a journal of 100,000 entries with 20,000 notes to CSV and to XML,
// plain and enciphered, and prints each time beside `sqlite3 -csv` dumping the
// same rows of the same file (goal for plain CSV: within 2x of the dump), and
// beside reading those rows without writing anything. Each figure is the best
// of three runs.
#include "BenchHome.h"
#include "BenchJournal.h"
#include "Factories.h"
#include "core/kvJL_logn.h"
#include "formats/mExportText.h"
#include "store/mDatabase.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {
using benchjournal::kNotes;
using benchjournal::kRows;

QByteArray md5(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }

// `sqlite3 -csv` dumping the same entry rows into a file, in ms.
qint64 sqliteDump(qint32 owner, const QString &folder)
{
    QProcess p;
    p.setStandardOutputFile(folder + QStringLiteral("/dump.csv"));
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), App()->path2Main(),
                                        QStringLiteral("select id,ownr,\"desc\",evnt,sdat,edat,dunk,clas,priv,hide,dadd,dmod "
                                                       "from main where ownr=%1 order by \"sdat\" asc").arg(owner)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    return clock.elapsed();
}

// Reading the same entry rows through mDatabase::read and doing nothing with
// them, in ms: the floor of any export.
qint64 bareRead(qint32 owner)
{
    mDatabase db(App()->path2Main());
    if (!db.connect()) return -1;
    QElapsedTimer clock;
    clock.start();
    qint64 rows = 0;
    db.read(QStringLiteral("select id,ownr,\"desc\",evnt,sdat,edat,dunk,clas,priv,hide,dadd,dmod from main where ownr=? "
                           "order by \"sdat\" asc"),
            {owner}, [&](const mDatabase::Row &) {
                ++rows;
                return true;
            });
    const qint64 ms = clock.elapsed();
    db.close();
    return rows == kRows ? ms : -1;
}

// The best of a few runs: the machine may be busy with other work.
constexpr int kRuns = 3;
template <class Run> qint64 best(Run run)
{
    qint64 ms = -1;
    for (int i = 0; i < kRuns; ++i) {
        const qint64 t = run();
        if (t >= 0 && (ms < 0 || t < ms)) ms = t;
    }
    return ms;
}

void measure(const char *what, qint32 owner, const QByteArray &password, const QString &folder)
{
    App()->startSession(owner, QStringLiteral("bench"), password);
    const qint64 dump = best([&] { return sqliteDump(owner, folder); });
    std::printf("%-10s sqlite3 -csv dump of the %d entries: %lld ms; bare read (mDatabase::read, no writing): %lld ms\n", what,
                kRows, static_cast<long long>(dump), static_cast<long long>(best([&] { return bareRead(owner); })));
    for (const int format : {mExportText::CSV, mExportText::XML}) {
        qint64 ms = -1, bestCommit = 0;
        for (int i = 0; i < kRuns; ++i) {
            qint64 commit = 0;
            const qint64 t = benchjournal::exportJournal(owner, format, folder, &commit);
            if (t >= 0 && (ms < 0 || t < ms)) {
                ms = t;
                bestCommit = commit;
            }
        }
        const QString file = benchjournal::exportFile(format, folder);
        std::printf("%-10s %-3s %d entries, %d notes: export %lld ms (%.2fx the dump; of which the file's commit to disk %lld ms), "
                    "%lld kB%s\n",
                    what, format == mExportText::CSV ? "CSV" : "XML", kRows, kNotes, static_cast<long long>(ms),
                    dump > 0 ? double(ms) / double(dump) : 0.0, static_cast<long long>(bestCommit),
                    static_cast<long long>(QFileInfo(file).size() / 1024),
                    format == mExportText::CSV && !qstrcmp(what, "plain") ? " (goal: within 2x)" : "");
    }
    benchhome::logOut();
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchhome::isolate(home.path());
    kvJL_logn app(argc, argv);
    if (!benchhome::open(app)) return 1;
    const QByteArray plainPwd = md5("plain"), hiddenPwd = md5("hidden");
    const QByteArray hiddenKey = md5(hiddenPwd);
    benchjournal::addEntries(1, 1, nullptr);
    benchjournal::addEntries(2, kRows + 1, &hiddenKey);
    measure("plain", 1, plainPwd, home.path());
    measure("enciphered", 2, hiddenPwd, home.path());
    return 0;
}
