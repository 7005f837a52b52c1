// Start-up of the program a person starts (build/app/halvorn) until its login
// window's first paint has gone to the screen, with an empty data folder and
// with a journal of 1,000,000 entries, beside a bare Qt window (bare_window,
// built beside this bench) in the same run. Each start is a fresh process,
// timed from before it is started until it writes "painted" (the program does
// so only when HALVORN_TELL_FIRST_PAINT is set, see app/FirstPaint.h).
// Interleaved rounds, min/median/max. On the X display of $DISPLAY; without
// one, on an Xvfb display of its own; without Xvfb, offscreen (said so).
#include "BenchFigures.h"
#include "BenchSize.h"
#include "store/mDatabase.h"
#include "store/mSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
const int kRows = benchsize::rows(1000000);
const int kRuns = benchsize::rounds(7);

// A home folder whose data folder holds a journal of `rows` entries of one owner.
bool makeHome(const QString &home, int rows)
{
    const QString data = home + QStringLiteral("/Documents/Brondwick");
    if (!QDir().mkpath(data) || !QDir().mkpath(home + QStringLiteral("/run"))) return false;
    if (rows == 0) return true;
    const QString file = data + QLatin1Char('/') + mSchema::kJournalFile;
    {
        mDatabase db(file);
        if (!db.create() || !mSchema::createTable(db, mSchema::kCreateMain) || !mSchema::createCategories(db)
            || !mSchema::createTable(db, mSchema::kCreateImmu))
            return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
    db.setDatabaseName(file);
    bool ok = db.open() && db.transaction();
    {
        QSqlQuery q(db);
        ok = ok
             && q.prepare(QStringLiteral("insert into main (id,ownr,desc,evnt,sdat,dunk,clas,priv,hide,dadd,vers) "
                                         "values (?,1,?,0,?,0,?,0,0,'2024-01-01','1.2')"));
        for (int i = 0; ok && i < rows; ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(QStringLiteral("Journal entry number %1 with some words of text").arg(i));
            q.addBindValue(QStringLiteral("2024-%1-01").arg(1 + i % 12, 2, 10, QChar('0')));
            q.addBindValue(i % 15);
            ok = q.exec();
        }
    }
    ok = ok && db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    return ok;
}

// One start in ms, from before the process starts until it tells its first
// paint; -1 when it failed. The process is ended after it.
double startup(const QString &program, const QString &home, const QProcessEnvironment &base)
{
    QProcess p;
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("HALVORN_TELL_FIRST_PAINT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    QByteArray out;
    while (!out.contains('\n') && p.waitForReadyRead(120000)) out += p.readAllStandardOutput();
    const double ms = clock.nsecsElapsed() / 1e6;
    p.terminate();
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return out.startsWith("painted") ? ms : -1;
}

// An Xvfb display of the bench's own, ended with it.
struct OwnDisplay {
    QProcess xvfb;
    QString name;
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) return false;
        for (int n = 200; n < 300; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            name = QStringLiteral(":%1").arg(n);
            xvfb.start(program, {name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24")});
            for (int i = 0; i < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++i) QThread::msleep(50);
            return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
        }
        return false;
    }
    ~OwnDisplay()
    {
        if (xvfb.state() == QProcess::NotRunning) return;
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
};

using benchfigures::figures;
using benchfigures::median;
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = QDir(folder).absoluteFilePath(QStringLiteral("../app/halvorn"));
    const QString bare = QDir(folder).absoluteFilePath(QStringLiteral("bare_window"));
    if (!QFile::exists(program) || !QFile::exists(bare)) {
        std::printf("build app/halvorn and bench/bare_window first\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    OwnDisplay own;
    QString where;
    if (!env.value(QStringLiteral("DISPLAY")).isEmpty()) {
        where = QStringLiteral("X display %1").arg(env.value(QStringLiteral("DISPLAY")));
    } else if (own.start()) {
        env.insert(QStringLiteral("DISPLAY"), own.name);
        where = QStringLiteral("Xvfb display %1 of its own").arg(own.name);
    }
    if (where.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        where = QStringLiteral("offscreen (no X display and no Xvfb)");
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    QTemporaryDir empty, large, plain;
    if (!makeHome(empty.path(), 0) || !makeHome(large.path(), kRows) || !makeHome(plain.path(), 0)) {
        std::printf("could not make the data folders\n");
        return 1;
    }
    // The first starts make the files and warm the caches.
    startup(bare, plain.path(), env);
    startup(program, empty.path(), env);
    startup(program, large.path(), env);
    std::vector<double> base, small, big;
    for (int i = 0; i < kRuns; ++i) {
        base.push_back(startup(bare, plain.path(), env));
        small.push_back(startup(program, empty.path(), env));
        big.push_back(startup(program, large.path(), env));
    }
    for (const std::vector<double> *v : {&base, &small, &big})
        if (std::find(v->begin(), v->end(), -1.0) != v->end()) {
            std::printf("a start failed\n");
            return 1;
        }
    std::printf("start-up to first paint, %s, %d interleaved rounds (min/median/max):\n", qPrintable(where), kRuns);
    std::printf("  %-44s %s ms (baseline)\n", "a bare Qt window", qPrintable(figures(base)));
    std::printf("  %-44s %s ms, median %.2fx the bare window\n", "halvorn's login window, empty data folder",
                qPrintable(figures(small)), median(small) / median(base));
    std::printf("  %-44s %s ms, median %.2fx the bare window, %.2fx the empty folder\n",
                qPrintable(QStringLiteral("halvorn's login window, %1 entries").arg(kRows)), qPrintable(figures(big)), median(big) / median(base),
                median(big) / median(small));
    return 0;
}
