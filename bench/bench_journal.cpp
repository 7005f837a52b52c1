// The journal list of an account with 100,000 entries, first with plain texts,
// then with enciphered ones. Prints, each beside its baseline from the same run:
// - a reload beside a bare QSQLITE query that reads the same rows;
// - a login until the rows are shown beside that reload and the goal;
// - one Shift+arrow step (with the refresh pass and repaint it causes) with
//   every row selected beside the same step with one row selected.
#include "BenchHome.h"
#include "Factories.h"
#include "core/kvJL_logn.h"
#include "core/mCipherAlert.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"

#include <QCryptographicHash>
#include <QKeyEvent>
#include <QTimer>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kRows = 100000;
constexpr int kRuns = 3;

QByteArray md5(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }

// Adds the owner's entries in one transaction: a third private, a fifth with
// uncertain dates, half of them Events, categories 0 to 14.
void addEntries(const QString &file, qint32 owner, qint32 firstKey, const QByteArray *key)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
    db.setDatabaseName(file);
    db.open();
    db.transaction();
    mCipher cipher(key ? *key : QByteArray());
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into main (id,ownr,desc,evnt,sdat,edat,dunk,clas,priv,hide,dadd,vers) "
                                 "values (?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < kRows; ++i) {
            QString desc = QStringLiteral("Journal entry number %1 with some words of text").arg(i);
            if (key) cipher.encrypt(desc, desc);
            const bool event = i % 2;
            const QString sdat = QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0'));
            q.addBindValue(firstKey + i);
            q.addBindValue(owner);
            q.addBindValue(desc);
            q.addBindValue(event ? 1 : 0);
            q.addBindValue(sdat);
            q.addBindValue(event ? (i % 4 == 1 ? QStringLiteral("9999-01-01") : QStringLiteral("2025-01-01")) : QString());
            q.addBindValue(i % 5 == 0 ? 1 : 0);
            q.addBindValue(i % 15);
            q.addBindValue(i % 3 == 0 ? 1 : 0);
            q.addBindValue(key ? 1 : 0);
            q.addBindValue(QStringLiteral("2024-01-01"));
            q.addBindValue(QStringLiteral("1.2"));
            q.exec();
        }
    }
    db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
}

// The best of the runs of reading every column of the owner's rows.
qint64 bareQuery(const QString &file, qint32 owner, const QString &sql)
{
    qint64 best = -1;
    for (int run = 0; run < kRuns; ++run) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-read"));
        db.setDatabaseName(file);
        QElapsedTimer clock;
        clock.start();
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
        const qint64 ms = clock.elapsed();
        best = best < 0 ? ms : qMin(best, ms);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-read"));
    }
    return best;
}

// Shows rows once the list's viewport has painted with rows in it.
class PaintWatch : public QObject {
public:
    bool painted = false;
    rbc_listMain *list = nullptr;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && list && o == list->viewport() && list->rowCount() > 0) painted = true;
        return false;
    }
};

wind_main *journal() { return qobject_cast<wind_main *>(App()->journalWindow()); }

void logOut()
{
    benchhome::logOut();
    QCoreApplication::processEvents();
}

// The best of the runs from startSession until the list has painted its rows.
qint64 loginToRows(qint32 owner, const QByteArray &password)
{
    qint64 best = -1;
    for (int run = 0; run < kRuns; ++run) {
        PaintWatch watch;
        qApp->installEventFilter(&watch);
        QElapsedTimer clock;
        clock.start();
        App()->startSession(owner, QStringLiteral("bench"), password);
        wind_main *w = journal();
        if (!w) return -1;
        watch.list = w->list_main;
        while (!watch.painted && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 ms = clock.elapsed();
        qApp->removeEventFilter(&watch);
        // Whatever the first activation still does counts too.
        QCoreApplication::processEvents();
        best = best < 0 ? ms : qMin(best, ms);
        logOut();
    }
    return best;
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
    const qint64 login = loginToRows(owner, password);
    App()->startSession(owner, QStringLiteral("bench"), password);
    wind_main *w = journal();
    if (!w) {
        std::printf("no journal window\n");
        return;
    }
    QCoreApplication::processEvents();
    qint64 best = -1;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        w->list_main->update();
        const qint64 ms = clock.elapsed();
        best = best < 0 ? ms : qMin(best, ms);
    }
    const qint64 bare = bareQuery(App()->path2Main(), owner, w->list_main->query());
    const double goal = owner == 1 ? 1.0 : 1.5;
    std::printf("%-11s %d rows: reload %lld ms, bare query %lld ms, ratio %.2f (goal %.1f)\n", what,
                w->list_main->rowCount(), static_cast<long long>(best), static_cast<long long>(bare),
                bare > 0 ? double(best) / double(bare) : 0.0, goal);
    std::printf("%-11s login to rows shown %lld ms (goal under %d ms), beside the reload %lld ms\n", what,
                static_cast<long long>(login), owner == 1 ? 400 : 500, static_cast<long long>(best));
    if (owner == 1) {
        w->show();
        w->activateWindow();
        QCoreApplication::processEvents();
        int few = 0, most = 0;
        const qint64 one = selectionStep(w, false, &few);
        const qint64 many = selectionStep(w, true, &most);
        std::printf("%-11s Shift+Up step to %d selected rows %lld us, to %d selected rows %lld us, ratio %.2f\n",
                    what, most, static_cast<long long>(many), few, static_cast<long long>(one),
                    one > 0 ? double(many) / double(one) : 0.0);
    }
    logOut();
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchhome::isolate(home.path());
    kvJL_logn app(argc, argv);
    if (!benchhome::open(app)) return 1;

    const QByteArray plainPwd = md5("plain"), hiddenPwd = md5("hidden");
    const QByteArray hiddenKey = md5(hiddenPwd); // the session key of that password
    QElapsedTimer clock;
    clock.start();
    addEntries(app.path2Main(), 1, 1, nullptr);
    addEntries(app.path2Main(), 2, kRows + 1, &hiddenKey);
    std::printf("bench_journal: %d entries for each of two accounts written in %lld ms\n", kRows,
                static_cast<long long>(clock.elapsed()));
    measure("plain", 1, plainPwd);
    measure("enciphered", 2, hiddenPwd);
    return 0;
}
