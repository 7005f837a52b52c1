// Exports a journal of 100,000 entries with 20,000 notes to CSV and to XML,
// plain and enciphered, and prints each time beside `sqlite3 -csv` dumping the
// same rows of the same file (goal for plain CSV: within 2x of the dump), and
// beside reading those rows without writing anything. Each figure is the best
// of three runs.
#include "BenchHome.h"
#include "Factories.h"
#include "core/kvJL_logn.h"
#include "export/rbc_xprtMain.h"
#include "export/wind_xprt.h"
#include "formats/mExportText.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mPrefKeys.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
constexpr int kRows = 100000;
constexpr int kNotes = 20000;

QByteArray md5(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }

void addEntries(qint32 owner, qint32 firstKey, const QByteArray *key)
{
    mCipher cipher(key ? *key : QByteArray());
    for (const bool notes : {false, true}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(notes ? App()->path2Note() : App()->path2Main());
        db.open();
        db.transaction();
        {
            QSqlQuery q(db);
            q.prepare(notes ? QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)")
                            : QStringLiteral("insert into main (id,ownr,desc,evnt,sdat,edat,dunk,clas,priv,hide,dadd,vers) "
                                             "values (?,?,?,?,?,?,?,?,?,?,?,?)"));
            for (int i = 0; i < (notes ? kNotes : kRows); ++i) {
                const int entry = notes ? i * (kRows / kNotes) : i;
                QString desc = notes ? QStringLiteral("Note %1: took the tablets twice a day, felt better after a week.").arg(i)
                                     : QStringLiteral("Journal entry number %1 with some words of text about how the day went, "
                                                      "what the doctor said & what comes next").arg(i);
                if (key) cipher.encrypt(desc, desc);
                QVariantList values;
                if (notes) {
                    values = {firstKey + i, desc, owner, firstKey + entry, key ? 1 : 0, QStringLiteral("2024-01-01"), QStringLiteral("1.2")};
                } else {
                    const bool event = i % 2;
                    const QString sdat = QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0'));
                    values = {firstKey + i, owner, desc, event ? 1 : 0, sdat, event ? QStringLiteral("9999-01-01") : QString(),
                              i % 5 == 0 ? 1 : 0, i % 15, i % 3 == 0 ? 1 : 0, key ? 1 : 0, QStringLiteral("2024-01-01"),
                              QStringLiteral("1.2")};
                }
                for (const QVariant &v : values) q.addBindValue(v);
                q.exec();
            }
        }
        db.commit();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    }
}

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

// One export in ms; `commit` (when given) is how much of it the replacing
// of the target took (the file is flushed to the disk before it replaces the old one).
qint64 exportOnce(qint32 owner, int format, const QString &folder, qint64 *commit = nullptr)
{
    Dictionary *prefs = App()->prefs();
    prefs->setValue(mPrefKeys::xprv, true);
    prefs->setValue(mPrefKeys::xnte, true);
    prefs->setValue(mPrefKeys::xbio, 0);
    prefs->setValue(mPrefKeys::xfmt, format);
    prefs->setValue(mPrefKeys::xpth, folder);
    rbc_xprtMain writer;
    QTimer::singleShot(0, [] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *a = qobject_cast<wind_xprt *>(t); a && a->isVisible()) {
                auto *next = a->findChild<QPushButton *>(QStringLiteral("btn_xprtBar_0"));
                next->click();
                next->click();
            }
    });
    if (!writer.open(nullptr)) return -1;
    QElapsedTimer clock; // the writing, not the assistant
    clock.start();
    mDatabase db(App()->path2Main());
    db.connect();
    writer.setFilter({}, QStringLiteral(" order by sdat asc"));
    writer.exportMain(&db, owner);
    db.close();
    const qint64 written = clock.elapsed();
    writer.close();
    const qint64 ms = clock.elapsed();
    if (commit) *commit = ms - written;
    return ms;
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
            const qint64 t = exportOnce(owner, format, folder, &commit);
            if (t >= 0 && (ms < 0 || t < ms)) {
                ms = t;
                bestCommit = commit;
            }
        }
        const QString file = folder + QStringLiteral("/export") + mExportText::extension(format);
        std::printf("%-10s %-3s %d entries, %d notes: export %lld ms (%.2fx the dump; of which the file's commit to disk %lld ms), "
                    "%lld kB%s\n",
                    what, format == mExportText::CSV ? "CSV" : "XML", kRows, kNotes, static_cast<long long>(ms),
                    dump > 0 ? double(ms) / double(dump) : 0.0, static_cast<long long>(bestCommit),
                    static_cast<long long>(QFileInfo(file).size() / 1024),
                    format == mExportText::CSV && !qstrcmp(what, "plain") ? " (goal: within 2x)" : "");
    }
    App()->startLogin(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchhome::isolate(home.path());
    kvJL_logn app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    app.setCredentialStore(mCredentials::memory());
    installFactories();
    app.open();
    if (app.isFatal()) return 1;
    const QByteArray plainPwd = md5("plain"), hiddenPwd = md5("hidden");
    const QByteArray hiddenKey = md5(hiddenPwd);
    addEntries(1, 1, nullptr);
    addEntries(2, kRows + 1, &hiddenKey);
    measure("plain", 1, plainPwd, home.path());
    measure("enciphered", 2, hiddenPwd, home.path());
    return 0;
}
