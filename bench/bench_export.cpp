// Exports a journal of 100,000 entries with 20,000 notes to CSV and to XML,
// plain and enciphered, and prints each time beside `sqlite3 -csv` dumping the
// same rows of the same file (goal for plain CSV: within 2x of the dump).
#include "BenchHome.h"
#include "BenchJournal.h"
#include "Factories.h"
#include "core/kvJL_logn.h"
#include "formats/mExportText.h"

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

void measure(const char *what, qint32 owner, const QByteArray &password, const QString &folder)
{
    App()->startSession(owner, QStringLiteral("bench"), password);
    const qint64 dump = sqliteDump(owner, folder);
    for (const int format : {mExportText::CSV, mExportText::XML}) {
        const qint64 ms = benchjournal::exportJournal(owner, format, folder);
        const QString file = benchjournal::exportFile(format, folder);
        std::printf("%-10s %-3s %d entries, %d notes: export %lld ms, %lld kB; sqlite3 -csv dump %lld ms (goal for plain CSV: %lld ms)\n",
                    what, format == mExportText::CSV ? "CSV" : "XML", kRows, kNotes, static_cast<long long>(ms),
                    static_cast<long long>(QFileInfo(file).size() / 1024), static_cast<long long>(dump),
                    static_cast<long long>(2 * dump));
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
