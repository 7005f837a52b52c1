// Exports a journal of 100,000 entries with 20,000 notes to CSV and to XML,
// plain and enciphered, and prints each time beside `sqlite3 -csv` dumping the
// same rows of the same file (goal for plain CSV: within 2x of the dump), and
// beside reading those rows without writing anything. Three rounds of all of
// them back to back; the round of the median CSV ratio is printed.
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
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
using benchjournal::kNotes;
using benchjournal::kRows;

using benchhome::md5;

// Processor time used so far, in ms: this process's or its finished children's.
double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// `sqlite3 -csv` dumping the same entry rows into a file, in ms.
qint64 sqliteDump(qint32 owner, const QString &folder, double *cpu = nullptr)
{
    const double before = cpuMs(RUSAGE_CHILDREN);
    QProcess p;
    p.setStandardOutputFile(folder + QStringLiteral("/dump.csv"));
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("sqlite3"),
            {QStringLiteral("-csv"), App()->path2Main(),
             QStringLiteral("select id,ownr,\"desc\",evnt,sdat,edat,dunk,clas,priv,hide,dadd,dmod "
                            "from main where ownr=%1 order by \"sdat\" asc")
                 .arg(owner)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    if (cpu) *cpu = cpuMs(RUSAGE_CHILDREN) - before;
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
    db.read(
        QStringLiteral("select id,ownr,\"desc\",evnt,sdat,edat,dunk,clas,priv,hide,dadd,dmod from main where ownr=? "
                       "order by \"sdat\" asc"),
        {owner}, [&](const mDatabase::Row &) {
            ++rows;
            return true;
        });
    const qint64 ms = clock.elapsed();
    db.close();
    return rows == kRows ? ms : -1;
}

// One round: the dump, the bare read and each export, back to back, so that
// they meet the machine in the same state (it may be busy with other work).
struct Round {
    qint64 dump = -1, bare = -1, csv = -1, xml = -1, csvCommit = 0, xmlCommit = 0;
    double dumpCpu = 0, csvCpu = 0, xmlCpu = 0;
};
const int kRounds = benchsize::rounds(3);

void measure(const char *what, qint32 owner, const QByteArray &password, const QString &folder)
{
    App()->startSession(owner, QStringLiteral("bench"), password);
    QList<Round> rounds;
    for (int i = 0; i < kRounds; ++i) {
        Round r;
        r.dump = sqliteDump(owner, folder, &r.dumpCpu);
        r.bare = bareRead(owner);
        double before = cpuMs(RUSAGE_SELF);
        r.csv = benchjournal::exportJournal(owner, mExportText::CSV, folder, &r.csvCommit);
        r.csvCpu = cpuMs(RUSAGE_SELF) - before;
        before = cpuMs(RUSAGE_SELF);
        r.xml = benchjournal::exportJournal(owner, mExportText::XML, folder, &r.xmlCommit);
        r.xmlCpu = cpuMs(RUSAGE_SELF) - before;
        if (r.dump > 0 && r.csv >= 0 && r.xml >= 0) rounds << r;
    }
    if (rounds.isEmpty()) {
        std::printf("%-10s the export or the dump failed\n", what);
        return;
    }
    // The round of the median CSV ratio tells.
    std::sort(rounds.begin(), rounds.end(), [](const Round &a, const Round &b) {
        return double(a.csv) / double(a.dump) < double(b.csv) / double(b.dump);
    });
    const Round &r = rounds[rounds.size() / 2];
    std::printf(
        "%-10s sqlite3 -csv dump of the %d entries: %lld ms (processor %.0f ms); bare read (mDatabase::read, no "
        "writing): %lld ms\n",
        what, kRows, static_cast<long long>(r.dump), r.dumpCpu, static_cast<long long>(r.bare));
    for (const int format : {mExportText::CSV, mExportText::XML}) {
        const bool csv = format == mExportText::CSV;
        const qint64 ms = csv ? r.csv : r.xml;
        const double cpu = csv ? r.csvCpu : r.xmlCpu;
        std::printf(
            "%-10s %-3s %d entries, %d notes: export %lld ms, %.2fx the dump (processor %.0f ms, %.2fx the dump's; "
            "the file's commit to disk %lld ms), %lld kB%s\n",
            what, csv ? "CSV" : "XML", kRows, kNotes, static_cast<long long>(ms), double(ms) / double(r.dump), cpu,
            r.dumpCpu > 0 ? cpu / r.dumpCpu : 0.0, static_cast<long long>(csv ? r.csvCommit : r.xmlCommit),
            static_cast<long long>(QFileInfo(benchjournal::exportFile(format, folder)).size() / 1024),
            csv && !qstrcmp(what, "plain") ? " (goal: within 2x)" : "");
    }
    benchhome::logOut();
}
} // namespace

int main(int argc, char **argv)
{
    benchhome::Program program(argc, argv);
    if (!program.opened()) return 1;
    const QByteArray plainPwd = md5("plain"), hiddenPwd = md5("hidden");
    const QByteArray hiddenKey = md5(hiddenPwd);
    benchjournal::addEntries(1, 1, nullptr);
    benchjournal::addEntries(2, kRows + 1, &hiddenKey);
    measure("plain", 1, plainPwd, program.home());
    measure("enciphered", 2, hiddenPwd, program.home());
    return 0;
}
