// A header click on the journal list: the rows in memory put in the column's
// order, beside the same order read again by the query (what a click cost
// before), for 100,000 and 1,000,000 entries, plain and enciphered. Each
// column both ways, interleaved rounds, min/median/max in ms, each time until
// the list has painted; the two orders are checked equal.
// Then a header click (with no row selected, and with the first), and End,
// right after login, as soon as the first rows are painted and the rest still
// arriving: from the key to the list painted in the new order (or at its last
// row), in rounds alternating the three, each in a new session; the order once
// every row is in is checked against the query's.
//     bench_sort [rounds=N] [login] [ROWS[e] ...]
// measures only the sets named (1000000e: 1,000,000 enciphered entries);
// without any, all four, three rounds; `login` only the lines right after login.
#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchJournal.h"
#include "BenchPaint.h"
#include "core/kvJL_logn.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
int g_rounds = benchsize::rounds(3);

using benchhome::md5;

// `rows` entries of the owner in one transaction: descriptions and dates in
// no order of their keys, equal values among them, open ends, categories 0-14.
void addEntries(qint32 owner, qint32 firstKey, int rows, const QByteArray *key)
{
    benchjournal::writeEntries(App()->path2Main(), owner, firstKey, rows, key, [](int i) {
        const quint32 mix = quint32(i) * 2654435761u;
        const bool event = i % 2;
        const QString sdat = QStringLiteral("%1-%2-%3")
                                 .arg(1990 + mix % 35)
                                 .arg(1 + (mix >> 8) % 12, 2, 10, QChar('0'))
                                 .arg(1 + (mix >> 12) % 28, 2, 10, QChar('0'));
        return benchjournal::Entry{
            QStringLiteral("%1 entry %2 about the day").arg(i % 7 ? "Visit" : "visit").arg(mix % 50000),
            event,
            sdat,
            event ? (i % 4 == 1 ? QStringLiteral("9999-01-01") : sdat) : QString(),
            i % 5 == 0,
            int(mix % 15),
            i % 3 == 0};
    });
}

QStringList keys(rbc_listMain *list)
{
    QStringList out;
    out.reserve(list->rowCount());
    for (int r = 0; r < list->rowCount(); ++r) out << list->cell(r, rbc_listMain::ColKey);
    return out;
}

// Runs `step`, then lets the list paint; the time in ms.
template <typename Step>
double timed(Step step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    const qint64 a = clock.nsecsElapsed();
    QCoreApplication::processEvents();
    if (qEnvironmentVariableIsSet("SORTPROF")) fprintf(stderr, "PROF paint %.1f\n", (clock.nsecsElapsed() - a) / 1e6);
    return clock.nsecsElapsed() / 1e6;
}

using benchfigures::figures;
using benchfigures::median;

using benchpaint::PaintWatch;

// Logs in and waits until the list has painted its first rows; the list.
rbc_listMain *loginPainted(qint32 owner, const QByteArray &password, PaintWatch &watch)
{
    App()->startSession(owner, QStringLiteral("bench"), password);
    auto *w = qobject_cast<wind_main *>(App()->journalWindow());
    if (!w) return nullptr;
    watch.watch(w->list_main);
    w->show();
    QElapsedTimer wait;
    wait.start();
    while ((watch.paints == 0 || w->list_main->rowCount() == 0) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return w->list_main;
}

// Runs `step`, then the event loop until the list has painted; the time in ms.
template <typename Step>
double untilPainted(PaintWatch &watch, Step step)
{
    QElapsedTimer clock;
    clock.start();
    const int before = watch.paints;
    step();
    while (watch.paints == before && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return clock.nsecsElapsed() / 1e6;
}

// A header click ("Log Entries" ascending), the same with the first row
// selected, and End, each right after a login while the rows still arrive.
void rightAfterLogin(const char *what, qint32 owner, const QByteArray &password, double goal)
{
    enum Kind { Click, SelectedClick, End, Kinds };
    std::vector<double> times[Kinds], in[Kinds];
    bool same = true, last = true, kept = true;
    for (int round = 0; round < g_rounds; ++round)
        for (int kind = 0; kind < Kinds; ++kind) {
            PaintWatch watch;
            rbc_listMain *list = loginPainted(owner, password, watch);
            if (!list) {
                std::printf("no journal window\n");
                return;
            }
            in[kind].push_back(list->rowCount());
            if (kind == End) {
                // As the list's focus gives it: a current row, none selected.
                list->selectionModel()->setCurrentIndex(list->model()->index(0, rbc_listMain::ColDesc),
                                                        QItemSelectionModel::NoUpdate);
                times[kind].push_back(untilPainted(watch, [&] {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
                    QCoreApplication::sendEvent(list, &press);
                }));
                const int at = list->currentIndex().row();
                list->completeRows();
                last = last && at == list->rowCount() - 1;
            } else {
                if (kind == SelectedClick) list->setListIndex(0);
                list->header()->setSortIndicator(rbc_listMain::ColDesc, Qt::AscendingOrder);
                times[kind].push_back(untilPainted(watch, [&] { list->HeaderPressed(rbc_listMain::ColDesc); }));
                list->completeRows();
                QCoreApplication::processEvents();
                if (kind == SelectedClick) kept = kept && list->listIndex() == 0 && list->selectedCount() == 1;
                const QStringList sorted = keys(list);
                list->update();
                list->completeRows();
                same = same && keys(list) == sorted;
            }
            watch.watch(nullptr);
            benchhome::logOut();
            QCoreApplication::processEvents();
        }
    std::printf("%-10s right after login, first rows painted (%s rows in): Log Entries asc click %s ms "
                "(goal under %.0f ms), same order as the query once all are in: %s\n",
                what, qPrintable(figures(in[Click])), qPrintable(figures(times[Click])), goal, same ? "yes" : "NO");
    std::printf("%-10s right after login, first rows painted (%s rows in), the first row selected: Log Entries asc "
                "click %s ms (goal under %.0f ms), the first row selected after: %s\n",
                what, qPrintable(figures(in[SelectedClick])), qPrintable(figures(times[SelectedClick])), goal,
                kept ? "yes" : "NO");
    std::printf("%-10s right after login, first rows painted (%s rows in): End %s ms (goal under %.0f ms), at the "
                "last row: %s\n",
                what, qPrintable(figures(in[End])), qPrintable(figures(times[End])), goal, last ? "yes" : "NO");
    std::fflush(stdout);
}

void measure(const char *what, qint32 owner, const QByteArray &password, double goal)
{
    wind_main *w = benchjournal::openJournal(owner, QStringLiteral("bench"), password);
    if (!w) return;
    rbc_listMain *list = w->list_main;
    const QList<QPair<int, const char *>> columns{{rbc_listMain::ColDesc, "Log Entries"},
                                                  {rbc_listMain::ColSdat, "Began"},
                                                  {rbc_listMain::ColEdat, "Ended"},
                                                  {rbc_listMain::ColClas, "Category"}};
    for (const auto &c : columns)
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            std::vector<double> memory, query;
            bool same = true;
            for (int round = 0; round < g_rounds; ++round) {
                // From another order each time, as a person clicks from column to column.
                list->header()->setSortIndicator(rbc_listMain::ColKey, Qt::AscendingOrder);
                list->HeaderPressed(rbc_listMain::ColKey);
                list->header()->setSortIndicator(c.first, order);
                memory.push_back(timed([&] { list->HeaderPressed(c.first); }));
                const QStringList sorted = keys(list);
                // The same order as the query reads it: a reload with the clause, every row in.
                query.push_back(timed([&] {
                    list->update();
                    list->completeRows();
                }));
                same = same && keys(list) == sorted;
            }
            std::printf("%-10s %7d rows, %-11s %-4s: click %s ms (goal under %.0f ms) beside query %s ms, "
                        "ratio %.2f, same order: %s\n",
                        what, list->rowCount(), c.second, order == Qt::AscendingOrder ? "asc" : "desc",
                        qPrintable(figures(memory)), goal, qPrintable(figures(query)), median(memory) / median(query),
                        same ? "yes" : "NO");
        }
    benchhome::logOut();
    QCoreApplication::processEvents();
}
} // namespace

int main(int argc, char **argv)
{
    benchhome::Program program(argc, argv);
    if (!program.opened()) return 1;
    struct Set {
        int rows;
        bool enciphered;
    };
    std::vector<Set> sets;
    bool loginOnly = false;
    for (const QString &a : QCoreApplication::arguments().mid(1)) {
        if (a.startsWith(QLatin1String("rounds="))) {
            g_rounds = qMax(1, a.mid(7).toInt());
            continue;
        }
        if (a == QLatin1String("login")) {
            loginOnly = true;
            continue;
        }
        const bool enciphered = a.endsWith(QLatin1Char('e'));
        const int rows = (enciphered ? a.chopped(1) : a).toInt();
        if (rows > 0) sets.push_back({rows, enciphered});
    }
    if (sets.empty()) {
        const int large = benchsize::rows(100000), huge = benchsize::rows(1000000);
        sets = {{large, false}, {large, true}, {huge, false}, {huge, true}};
    }
    const QByteArray plainPwd = md5("plain"), hiddenPwd = md5("hidden");
    const QByteArray hiddenKey = md5(hiddenPwd); // the session key of that password
    QElapsedTimer clock;
    clock.start();
    // One account per set, the enciphered ones under their own password and
    // enciphering, as their owner set them.
    qint32 firstKey = 1;
    for (size_t s = 0; s < sets.size(); ++s) {
        benchhome::exec(App()->path2User(), QStringLiteral("insert into logn (id, user, hide) values (?, ?, ?)"),
                        {qint32(s + 1), QStringLiteral("bench%1").arg(s + 1), sets[s].enciphered ? 1 : 0});
        addEntries(qint32(s + 1), firstKey, sets[s].rows, sets[s].enciphered ? &hiddenKey : nullptr);
        firstKey += sets[s].rows;
    }
    std::printf("bench_sort: entries written in %lld ms\n", static_cast<long long>(clock.elapsed()));
    for (size_t s = 0; s < sets.size(); ++s)
        rightAfterLogin(sets[s].enciphered ? "enciphered" : "plain", qint32(s + 1),
                        sets[s].enciphered ? hiddenPwd : plainPwd, sets[s].rows > 100000 ? 1000 : 100);
    for (size_t s = 0; s < sets.size() && !loginOnly; ++s)
        measure(sets[s].enciphered ? "enciphered" : "plain", qint32(s + 1), sets[s].enciphered ? hiddenPwd : plainPwd,
                sets[s].rows > 100000 ? 1000 : 100);
    return 0;
}
