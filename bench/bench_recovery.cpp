// A login to an account with 10,000 entries and 10,000 notes, from the session's
// start until the journal window shows every row, beside what the recovery of
// new entries never saved adds to it. Each login looks for the records the
// program keeps of new entries (one small read of the journal file's table
// list when there are none); before, every journal window's opening looked for
// notes and immunisation records under a key no entry has, over every note of
// the account. Interleaved rounds, min/median/max, in one process:
// - the landing as it is now;
// - the recovery's own step, as the landing runs it (the landing without it is
//   the landing before the recovery existed);
// - the left-over query that the opening ran before (the landing with it
//   instead of the recovery's step is the landing before this change).
#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchJournal.h"
#include "store/mJournal.h"

#include <QElapsedTimer>
#include <cstdio>
#include <vector>

namespace {
const int kEntries = benchsize::rows(10000);
const int kRuns = benchsize::rounds(15);

using benchfigures::figures;
using benchfigures::median;

// The read the opening made before: the account's notes and immunisation
// records under a key no entry of the account has, in ms.
double oldLeftOverQuery(qint32 owner)
{
    QElapsedTimer clock;
    clock.start();
    mDatabase db(App()->path2Main());
    qsizetype n = 0;
    if (db.connect() && db.attach(App()->path2Note(), QStringLiteral("note"))) {
        db.read(QStringLiteral("select n.main, min(n.dadd) from note.kvJL n where n.ownr=? and not exists "
                               "(select 1 from main m where m.id=n.main and m.ownr=n.ownr) group by n.main"),
                {owner}, [&](const mDatabase::Row &) { return ++n, true; });
        db.read(QStringLiteral("select i.id, i.dimm from immu i where i.ownr=? and not exists "
                               "(select 1 from main m where m.id=i.id and m.ownr=i.ownr)"),
                {owner}, [&](const mDatabase::Row &) { return ++n, true; });
    }
    db.close();
    if (n != 0) std::printf("  (left-overs found: %lld)\n", static_cast<long long>(n));
    return clock.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    benchhome::Program program(argc, argv);
    if (!program.opened()) return 1;
    benchjournal::writeEntries(App()->path2Main(), 1, 1, kEntries, nullptr, benchjournal::sampleEntry);
    benchjournal::writeNotes(1, 1, nullptr, kEntries, 1);
    const QByteArray password = benchhome::md5("plain");
    std::vector<double> landing, recovery, before;
    // One landing first, not counted: the files' first reads.
    benchjournal::openJournal(1, QStringLiteral("bench"), password);
    benchhome::logOut();
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (!benchjournal::openJournal(1, QStringLiteral("bench"), password)) return 1;
        landing.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        mJournal::LeftOvers found;
        mJournal::recoverPending(App()->session(), QStringLiteral("Unsaved new entry (recovered)"), found);
        recovery.push_back(clock.nsecsElapsed() / 1e6);
        if (found.entries != 0) std::printf("  (entries recovered: %d)\n", found.entries);
        before.push_back(oldLeftOverQuery(1));
        benchhome::logOut();
    }
    std::vector<double> without, withOld;
    for (size_t i = 0; i < landing.size(); ++i) {
        without.push_back(landing[i] - recovery[i]);
        withOld.push_back(landing[i] - recovery[i] + before[i]);
    }
    std::printf("bench_recovery: login of an account with %d entries and %d notes until every row is in, in ms "
                "(min/median/max of %d):\n",
                kEntries, kEntries, kRuns);
    std::printf("  landing now                                          %s\n", qPrintable(figures(landing, 2)));
    std::printf("  of it, the recovery's step (no records kept)         %s\n", qPrintable(figures(recovery, 3)));
    std::printf("  landing without that step: before the recovery       %s (baseline)\n",
                qPrintable(figures(without, 2)));
    std::printf("  the left-over query each opening ran before          %s\n", qPrintable(figures(before, 3)));
    std::printf("  landing with that query instead: before this change  %s\n", qPrintable(figures(withOld, 2)));
    std::printf("  now / before the recovery: %.3fx; before this change / before the recovery: %.3fx (medians)\n",
                median(landing) / median(without), median(withOld) / median(without));
    return 0;
}
