// Start-up to the login window, with an empty data folder and with a journal of
// 1,000,000 entries; each start is a fresh process (this program run with
// --child, which loads the same libraries the program does), timed from before
// the process is started until the child reports the login window shown (its
// window exposed). Prints min/median/max of interleaved starts, the large
// journal beside the empty folder.
#include "Factories.h"
#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kRows = 1000000;
constexpr int kRuns = 5;

int child(int argc, char **argv)
{
    kvJL_logn app(argc, argv);
    app.setCredentialStore(mCredentials::memory());
    installFactories();
    app.open();
    QWidget *login = app.isFatal() ? nullptr : app.loginWindow();
    QElapsedTimer wait;
    wait.start();
    while (login && !(login->isVisible() && login->windowHandle() && login->windowHandle()->isExposed())
           && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const bool ok = login && login->windowHandle() && login->windowHandle()->isExposed();
    std::printf("%s\n", ok ? "shown" : "failed");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// A home folder whose data folder holds a journal of `rows` entries of one owner.
bool makeHome(const QString &home, int rows)
{
    const QString data = home + QStringLiteral("/Documents/Brondwick");
    if (!QDir().mkpath(data)) return false;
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

// One start in milliseconds, from before the process starts until it reports
// the login window shown; -1 when it failed.
double startup(const QString &program, const QString &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {QStringLiteral("--child")});
    QByteArray out;
    while (!out.contains('\n') && p.waitForReadyRead(120000)) out += p.readAllStandardOutput();
    const double ms = clock.nsecsElapsed() / 1e6;
    p.waitForFinished(120000);
    return out.startsWith("shown") ? ms : -1;
}

QString figures(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return QString::asprintf("%.1f/%.1f/%.1f", v.front(), v[v.size() / 2], v.back());
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) return child(argc, argv);
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    QTemporaryDir empty, large;
    if (!makeHome(empty.path(), 0) || !makeHome(large.path(), kRows)) {
        std::printf("could not make the data folders\n");
        return 1;
    }
    startup(program, empty.path()); // the first start makes the files
    startup(program, large.path());
    QList<double> base, big;
    for (int i = 0; i < kRuns; ++i) {
        base << startup(program, empty.path());
        big << startup(program, large.path());
    }
    if (base.contains(-1) || big.contains(-1)) {
        std::printf("a start failed\n");
        return 1;
    }
    std::printf("%-46s %s ms (min/median/max, baseline)\n", "start-up to login shown, empty data folder",
                qPrintable(figures(base)));
    std::printf("%-46s %s ms, median %.2fx baseline (goal <= 1.5x)\n", "start-up to login shown, 1,000,000 entries",
                qPrintable(figures(big)), median(big) / median(base));
    return 0;
}
