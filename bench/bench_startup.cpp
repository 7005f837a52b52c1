// Start-up to the login window, with an empty data folder and with a journal of
// 1,000,000 entries; each start is a fresh process (this program run with
// --child), timed from its first line until the login window exists. Prints
// the median of several starts, the large journal beside the empty folder.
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
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kRows = 1000000;
constexpr int kRuns = 5;

int child(int argc, char **argv)
{
    QElapsedTimer t;
    t.start();
    kvJL_logn app(argc, argv);
    app.setCredentialStore(mCredentials::memory());
    installFactories();
    app.open();
    QCoreApplication::processEvents();
    const bool ok = !app.isFatal() && app.loginWindow();
    std::printf("%lld\n", ok ? static_cast<long long>(t.nsecsElapsed() / 1000) : -1LL);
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
        ok = ok && q.prepare(QStringLiteral("insert into main (id,ownr,desc,evnt,sdat,dunk,clas,priv,hide,dadd,vers) "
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

// The median start-up time in milliseconds, or -1 when a start failed.
double startup(const QString &program, const QString &home)
{
    QList<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("--child")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) return -1;
        times << QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble() / 1000.0;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
    const double base = startup(program, empty.path());
    const double big = startup(program, large.path());
    std::printf("%-46s %8.1f ms   (baseline)\n", "start-up to login, empty data folder", base);
    std::printf("%-46s %8.1f ms   %.2fx baseline (goal <= 1.5x)\n", "start-up to login, 1,000,000 entries", big,
                base > 0 ? big / base : 0.0);
    return base < 0 || big < 0 ? 1 : 0;
}
