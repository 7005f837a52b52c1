// The journal list of an account with 100,000 entries, first with plain texts,
// then with enciphered ones. Prints, each beside its baseline from the same
// run, interleaved rounds, min/median/max:
// - a reload beside the engine's own read of the same rows (sqlite3_step,
//   every column read) and beside a bare QSQLITE query that reads them;
// - a fresh process's first login until the first rows are painted (100,000
//   plain and enciphered entries, 1,000,000 plain ones), beside the same login
//   to an empty journal (and to an account without entries in the full one);
// - one Shift+arrow step (with the refresh pass and repaint it causes) with
//   every row selected beside the same step with one row selected;
// - a login's password check (the users file's pages checked first, as every
//   login does) with these journals beside the same reads unchecked.
#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchJournal.h"
#include "Factories.h"
#include "core/kvJL_logn.h"
#include "core/mCipherAlert.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"
#include "store/mAccount.h"
#include "store/mDatabase.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QKeyEvent>
#include <QTimer>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QProcess>
#include <algorithm>
#include <tuple>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {
const int kRows = benchsize::rows(100000);
const int kLarge = benchsize::rows(1000000);
const int kRuns = benchsize::rounds(3);
const int kLogins = benchsize::rounds(5);

using benchhome::md5;

// Adds the owner's entries in one transaction: a third private, a fifth with
// uncertain dates, half of them Events, categories 0 to 14.
void addEntries(const QString &file, qint32 owner, qint32 firstKey, const QByteArray *key, int rows = kRows)
{
    benchjournal::writeEntries(file, owner, firstKey, rows, key, [](int i) {
        const bool event = i % 2;
        return benchjournal::Entry{
            QStringLiteral("Journal entry number %1 with some words of text").arg(i),
            event,
            QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0')),
            event ? (i % 4 == 1 ? QStringLiteral("9999-01-01") : QStringLiteral("2025-01-01")) : QString(),
            i % 5 == 0,
            i % 15,
            i % 3 == 0};
    });
}

// One bare QSQLITE query reading every column of the owner's rows, in ms.
double bareQuery(const QString &file, qint32 owner, const QString &sql)
{
    QElapsedTimer clock;
    clock.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-read"));
        db.setDatabaseName(file);
        db.open();
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(sql);
            q.addBindValue(owner);
            q.exec();
            qsizetype n = 0;
            while (q.next())
                for (int c = 0; c < 9; ++c) n += q.value(c).isValid();
            if (n == 0) std::printf("  (no rows read)\n");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-read"));
    return clock.nsecsElapsed() / 1e6;
}

// The engine's own read of the same rows: sqlite3_step, each column's value
// read in its stored kind (texts as UTF-8), in ms.
double engineRead(const QString &file, qint32 owner, const QString &sql)
{
    QElapsedTimer clock;
    clock.start();
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    qsizetype n = 0;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(st, 1, owner);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < 9; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: n += sqlite3_column_int64(st, c) != 0; break;
                case SQLITE_FLOAT: n += sqlite3_column_double(st, c) != 0; break;
                case SQLITE_NULL: break;
                default:
                    n += sqlite3_column_text(st, c) != nullptr;
                    n += sqlite3_column_bytes(st, c);
                    break;
                }
            }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (n == 0) std::printf("  (no rows read)\n");
    return clock.nsecsElapsed() / 1e6;
}

using benchfigures::figures;
using benchfigures::median;

// Shows rows once the list's viewport has painted with rows in it.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool empty = false; // an account without entries: the painted list is the goal
    rbc_listMain *list = nullptr;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && list && o == list->viewport() && (empty || list->rowCount() > 0))
            painted = true;
        return false;
    }
};

wind_main *journal() { return qobject_cast<wind_main *>(App()->journalWindow()); }

void logOut()
{
    benchhome::logOut();
    QCoreApplication::processEvents();
}

// In a fresh process (this program with --login home owner): the program
// opened as at start-up, then the owner's login until the list has painted
// its rows (or, without rows, the journal window has painted), in ms.
// First line: the login; second line: the start before it (the application
// object made and opened: its files checked).
int childLogin(int argc, char **argv)
{
    QElapsedTimer started;
    started.start();
    benchhome::Program program(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (!program.opened()) return 1;
    const double startMs = started.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    const qint32 owner = QByteArray(argv[3]).toInt();
    const QByteArray password = md5(argv[4]);
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    App()->startSession(owner, QStringLiteral("bench"), password);
    wind_main *w = journal();
    if (!w) return 1;
    watch.list = w->list_main;
    watch.empty = w->list_main->rowCount() == 0;
    while (!watch.painted && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::printf("%f\n%f\n", watch.painted ? clock.nsecsElapsed() / 1e6 : -1.0, startMs);
    std::fflush(stdout);
    qApp->removeEventFilter(&watch);
    logOut();
    return 0;
}

// The login of a fresh process, in ms; `start` (when given) takes the start before it.
double freshLogin(const QString &home, qint32 owner, const char *password, std::vector<double> *start = nullptr)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--login"), home, QString::number(owner), QString::fromLatin1(password)});
    p.waitForFinished(120000);
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    if (start) start->push_back(lines.value(1).trimmed().toDouble());
    return lines.value(0).trimmed().toDouble();
}

// A home whose journal holds `rows` plain entries of account 1 and nothing
// else, its files made by a first start.
void journalHome(const QTemporaryDir &home, int rows)
{
    freshLogin(home.path(), 3, "plain");
    QDirIterator found(home.path(), {QStringLiteral("bW7KkvJL.dat")}, QDir::Files, QDirIterator::Subdirectories);
    if (found.hasNext()) addEntries(found.next(), 1, 1, nullptr, rows);
}

void key(QWidget *to, int code, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers);
    QCoreApplication::sendEvent(to, &press);
    QCoreApplication::sendEvent(to, &release);
}

// The best of the Shift+Up steps, each with the refresh pass and the repaint it
// causes, in microseconds: with every row selected (Home, then Shift+End) or
// with the last row alone (End). `selected` tells how many rows the step left selected.
qint64 selectionStep(wind_main *w, bool all, int *selected)
{
    w->timr_updt->setInterval(0);
    rbc_listMain *list = w->list_main;
    qint64 best = -1;
    for (int run = 0; run < kRuns * 3; ++run) {
        list->setFocus();
        if (all) {
            key(list, Qt::Key_Home, Qt::NoModifier);
            key(list, Qt::Key_End, Qt::ShiftModifier);
        } else {
            key(list, Qt::Key_End, Qt::NoModifier);
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        key(list, Qt::Key_Up, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const qint64 us = clock.nsecsElapsed() / 1000;
        best = best < 0 ? us : qMin(best, us);
    }
    *selected = list->selectedCount();
    return best;
}

void measure(const char *what, qint32 owner, const QByteArray &password)
{
    App()->startSession(owner, QStringLiteral("bench"), password);
    wind_main *w = journal();
    if (!w) {
        std::printf("no journal window\n");
        return;
    }
    QCoreApplication::processEvents();
    std::vector<double> reload, bare, engine;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        w->list_main->update();
        w->list_main->completeRows();
        reload.push_back(clock.nsecsElapsed() / 1e6);
        bare.push_back(bareQuery(App()->path2Main(), owner, w->list_main->query()));
        engine.push_back(engineRead(App()->path2Main(), owner, w->list_main->query()));
    }
    std::printf("%-11s %d rows: reload %s ms beside the engine's read %s ms (ratio %.2f) and a bare QSQLITE query "
                "%s ms (ratio %.2f)\n",
                what, w->list_main->rowCount(), qPrintable(figures(reload)), qPrintable(figures(engine)),
                median(reload) / median(engine), qPrintable(figures(bare)), median(reload) / median(bare));
    if (owner == 1) {
        w->show();
        w->activateWindow();
        QCoreApplication::processEvents();
        int few = 0, most = 0;
        const qint64 one = selectionStep(w, false, &few);
        const qint64 many = selectionStep(w, true, &most);
        std::printf("%-11s Shift+Up step to %d selected rows %lld us, to %d selected rows %lld us, ratio %.2f\n", what,
                    most, static_cast<long long>(many), few, static_cast<long long>(one),
                    one > 0 ? double(many) / double(one) : 0.0);
    }
    logOut();
}

} // namespace

// The password check of a login as the login window makes it (the users
// file's pages checked, the name looked up, the digest compared), beside the
// same two reads with no check; the accounts of the journal's owners.
void measureLoginCheck(const QByteArray &password)
{
    const QString users = App()->path2User();
    {
        mDatabase db(users);
        if (!db.connect()) return;
        for (qint32 id = 1; id <= 4; ++id)
            db.insert(QStringLiteral("logn"), {QStringLiteral("id"), QStringLiteral("user"), QStringLiteral("pwd")},
                      {id, QStringLiteral("owner%1").arg(id), password});
    }
    std::vector<double> checked, bare;
    QElapsedTimer clock;
    for (int run = 0; run < 50; ++run) {
        clock.start();
        const qint32 id = mAccount::login(users, QStringLiteral("owner1"), password);
        checked.push_back(clock.nsecsElapsed() / 1e3);
        clock.start();
        mDatabase db(users);
        if (db.connect()) {
            db.rows(QStringLiteral("select id, user from logn"));
            db.rows(QStringLiteral("select cast(pwd as blob) from logn where id=?"), {id});
        }
        db.close();
        bare.push_back(clock.nsecsElapsed() / 1e3);
    }
    std::printf("a login's password check with %d entries: the same reads unchecked %s us (baseline), with the users "
                "file's pages checked first %s us\n",
                kRows, qPrintable(figures(bare)), qPrintable(figures(checked)));
    // A new account's id: each table that holds no row of it is checked (the journal's entries the largest).
    std::vector<double> create;
    for (int run = 0; run < 3; ++run) {
        mDatabase journal(App()->path2Main());
        if (!journal.connect()) return;
        clock.start();
        journal.checkBeforeDecide(QStringLiteral("main"), QStringLiteral("main"));
        create.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("a new account's id, the check of the journal's entries table (%d entries): %s ms\n", 2 * kRows + kLarge,
                qPrintable(figures(create)));
}

int main(int argc, char **argv)
{
    if (argc > 4 && qstrcmp(argv[1], "--login") == 0) return childLogin(argc, argv);
    benchhome::Program program(argc, argv);
    if (!program.opened()) return 1;

    const QByteArray plainPwd = md5("plain"), hiddenPwd = md5("hidden");
    const QByteArray hiddenKey = md5(hiddenPwd); // the session key of that password
    QElapsedTimer clock;
    clock.start();
    addEntries(App()->path2Main(), 1, 1, nullptr);
    addEntries(App()->path2Main(), 2, kRows + 1, &hiddenKey);
    addEntries(App()->path2Main(), 4, 2 * kRows + 1, nullptr, kLarge);
    std::printf("bench_journal: %d entries for each of two accounts and %d for a third written in %lld ms\n", kRows,
                kLarge, static_cast<long long>(clock.elapsed()));
    measure("plain", 1, plainPwd);
    measure("enciphered", 2, hiddenPwd);
    measureLoginCheck(plainPwd);

    // First logins, each in a fresh process, interleaved. The baseline is an
    // empty journal: a data folder of its own, made by a first login that is
    // not counted. Account 3 has no entries in the large journal: the engine
    // reads the whole file to find none. This copy frees the data folder.
    program.close();
    QTemporaryDir emptyHome;
    freshLogin(emptyHome.path(), 3, "plain");
    std::vector<double> empty, none, plain, hidden, large;
    for (int run = 0; run < kLogins; ++run) {
        empty.push_back(freshLogin(emptyHome.path(), 3, "plain"));
        none.push_back(freshLogin(program.home(), 3, "plain"));
        plain.push_back(freshLogin(program.home(), 1, "plain"));
        hidden.push_back(freshLogin(program.home(), 2, "hidden"));
        large.push_back(freshLogin(program.home(), 4, "plain"));
    }
    std::printf("first login to rows shown, fresh process: empty journal %s ms (baseline)\n", qPrintable(figures(empty)));
    std::printf("  no entries among %d others %s ms, %.2fx baseline\n", 2 * kRows + kLarge, qPrintable(figures(none)),
                median(none) / median(empty));
    std::printf("  %d plain entries %s ms, %.2fx baseline (goal within 2x)\n", kRows, qPrintable(figures(plain)),
                median(plain) / median(empty));
    std::printf("  %d enciphered entries %s ms, %.2fx baseline (goal within 2x)\n", kRows, qPrintable(figures(hidden)),
                median(hidden) / median(empty));
    std::printf("  %d plain entries %s ms, %.2fx baseline (goal under 1000 ms)\n", kLarge, qPrintable(figures(large)),
                median(large) / median(empty));

    // The start before the login checks every file whole: a journal holding
    // only the account's entries, so the start's part is the account's.
    QTemporaryDir home100k, home1m;
    journalHome(home100k, kRows);
    journalHome(home1m, kLarge);
    std::vector<double> startEmpty, startSmall, startLarge, loginEmpty, loginSmall, loginLarge;
    for (int run = 0; run < kLogins; ++run) {
        loginEmpty.push_back(freshLogin(emptyHome.path(), 3, "plain", &startEmpty));
        loginSmall.push_back(freshLogin(home100k.path(), 1, "plain", &startSmall));
        loginLarge.push_back(freshLogin(home1m.path(), 1, "plain", &startLarge));
    }
    const auto sum = [](const std::vector<double> &a, const std::vector<double> &b) {
        std::vector<double> out;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) out.push_back(a[i] + b[i]);
        return out;
    };
    std::printf("start, then first login to rows shown, fresh process, the journal holding the account's entries only:\n");
    std::printf("  empty journal: start %s ms, login %s ms, together %s ms (baseline)\n",
                qPrintable(figures(startEmpty)), qPrintable(figures(loginEmpty)),
                qPrintable(figures(sum(startEmpty, loginEmpty))));
    for (const auto &[rows, start, login] : {std::tuple{kRows, &startSmall, &loginSmall},
                                             std::tuple{kLarge, &startLarge, &loginLarge}})
        std::printf("  %d plain entries: start %s ms, login %s ms, together %s ms, +%.0f ms over the baseline\n", rows,
                    qPrintable(figures(*start)), qPrintable(figures(*login)), qPrintable(figures(sum(*start, *login))),
                    median(sum(*start, *login)) - median(sum(startEmpty, loginEmpty)));
    return 0;
}
