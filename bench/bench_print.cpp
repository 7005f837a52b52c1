// Prints the journal of an account with 10,000 entries, each with a note, to
// a PDF file: first with plain texts, then with enciphered ones. Prints, in
// interleaved rounds, min/median/max, each print's time beside the goal of 2 s
// and beside its baseline: a bare painter drawing the same texts and
// rectangles at the same places into a PDF file (what Qt's PDF engine needs
// for that document). Beside them, where the time goes: the same print on a
// device that only records (reading, layout, Qt's text layout: no PDF), and a
// bare query that reads the same rows. Beside each print's time, the longest
// time the program did not answer (between two passes of its event loop, the
// journal's read before the print dialog apart), goal under 1 s; and the same
// for a journal of 100,000 entries without notes (a daily entry for some 270
// years). Beside each, the print's close (the PDF's end written and checked, the file put in its
// place) and the bare painter's end of the same print: the close's baseline, a PDF file the
// printer writes itself, replaced in place, as every print was written before the checked writer.
#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchJournal.h"
#include "RecordingDevice.h"
#include "Factories.h"
#include "core/kvJL_logn.h"
#include "core/mSystemDialog.h"
#include "print/rbc_prntMain.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mPrefKeys.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
const int kRows = benchsize::rows(10000);
const int kRuns = benchsize::rounds(3);
constexpr qint64 kGoalMs = 2000;
constexpr qint64 kFreezeGoalMs = 1000;

using benchfigures::figures;
using benchfigures::median;

using benchhome::md5;

// The baseline: a bare painter draws what the print drew into a PDF file of
// the same page, changing font and pen only where the print's change.
qint64 replay(const RecordingDevice &recorded, const QString &pdf, qint64 *end = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    QPrinter printer;
    printer.setResolution(72);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPainter painter(&printer);
    int page = 0;
    const Drawn *fontOf = nullptr;
    QColor pen(Qt::black);
    painter.setPen(pen);
    for (const Drawn &d : recorded.drawn) {
        for (; page < d.page; ++page) printer.newPage();
        if (d.colour != pen) painter.setPen(pen = d.colour);
        if (d.kind == Drawn::Text) {
            if (!fontOf || fontOf->family != d.family || fontOf->pointSize != d.pointSize || fontOf->bold != d.bold
                || fontOf->underline != d.underline) {
                painter.setFont(d.font());
                fontOf = &d;
            }
            painter.drawText(d.at, d.text);
        } else if (d.kind == Drawn::Fill) {
            painter.fillRect(d.rect, d.colour);
        } else {
            painter.drawRect(d.rect);
        }
    }
    for (; page < recorded.pages - 1; ++page) printer.newPage();
    const qint64 ending = clock.elapsed();
    painter.end(); // the PDF's end: what the print's close writes too
    if (end) *end = clock.elapsed() - ending;
    return clock.elapsed();
}

// The owner's kRows entries of the sample journal and one note each.
void addEntriesWithNotes(qint32 owner, qint32 firstKey, const QByteArray *key)
{
    benchjournal::writeEntries(App()->path2Main(), owner, firstKey, kRows, key, benchjournal::sampleEntry);
    benchjournal::writeNotes(owner, firstKey, key, kRows, 1);
}

qint64 bareQuery(qint32 owner)
{
    QElapsedTimer clock;
    clock.start();
    mDatabase db(App()->path2Main());
    db.connect();
    qsizetype n = 0;
    {
        mDatabase::Query q =
            db.exec(QStringLiteral("select id,priv,hide,sdat,edat,desc,clas from main where ownr=?"), {owner});
        while (q.next()) n += q.value(5).toString().size();
    }
    db.close();
    return n > 0 ? clock.elapsed() : -1;
}

// What one print took: in all, the journal's read before the print dialog,
// and the longest time between two passes of the event loop after it.
struct Took {
    qint64 total = -1;
    qint64 read = 0;
    qint64 freeze = 0;
    qint64 close = 0; // the close: the PDF's end written, the file in its place
};

// Prints the owner's journal into pdf, or onto a recorder, as the journal
// list does (read, print dialog, pages); the times in ms.
Took print(qint32 owner, const QString &pdf, std::unique_ptr<RecordingDevice> *recorder = nullptr)
{
    if (recorder) {
        rbc_prntCore::setSeam([recorder](QPrinter &setup) -> rbc_prntCore::Target * {
            *recorder = std::make_unique<RecordingDevice>(setup);
            return recorder->get();
        });
    } else {
        rbc_prntCore::setSeam({});
        mSystemDialog::queue({true, pdf, {}});
    }
    Took took;
    QElapsedTimer clock;
    clock.start();
    rbc_prntMain printer;
    mDatabase db(App()->path2Main());
    printer.setFilter({}, QStringLiteral(" order by sdat asc"));
    if (!printer.prepare(&db, owner)) {
        std::printf("nothing to print\n");
        return took;
    }
    took.read = clock.elapsed();
    // A zero timer runs at every pass of the event loop.
    qint64 last = clock.elapsed();
    QTimer ping;
    ping.setInterval(0);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        took.freeze = qMax(took.freeze, now - last);
        last = now;
    });
    ping.start();
    if (!printer.open(nullptr)) {
        std::printf("the print job did not open\n");
        return took;
    }
    printer.printMain(&db, owner);
    const qint64 closing = clock.elapsed();
    printer.close();
    took.close = clock.elapsed() - closing;
    ping.stop();
    took.total = clock.elapsed();
    took.freeze = qMax(took.freeze, took.total - last);
    return took;
}

void measure(const char *what, qint32 owner, const QByteArray &password, const QString &folder)
{
    App()->startSession(owner, QStringLiteral("bench"), password);
    const QString pdf = folder + QStringLiteral("/journal-%1.pdf").arg(owner);
    const QString bare = folder + QStringLiteral("/bare-%1.pdf").arg(owner);
    std::vector<double> printed, freezes, engine, recorded, query, closes, ends;
    std::unique_ptr<RecordingDevice> recorder;
    for (int run = 0; run < kRuns; ++run) {
        const Took took = print(owner, pdf);
        printed.push_back(double(took.total));
        freezes.push_back(double(took.freeze));
        closes.push_back(double(took.close));
        recorded.push_back(double(print(owner, pdf, &recorder).total));
        qint64 end = 0;
        engine.push_back(double(replay(*recorder, bare, &end)));
        ends.push_back(double(end));
        query.push_back(double(bareQuery(owner)));
    }
    rbc_prntCore::setSeam({});
    const qsizetype texts = recorder->texts().size(), pages = recorder->pages;
    std::printf("%-11s %d entries with notes, %lld texts on %lld pages: print to PDF %s ms (goal %lld ms), %lld kB;\n"
                "            longest freeze while printing %s ms (goal under %lld ms)\n"
                "            baseline: a bare painter drawing the same into a PDF file %s ms, %lld kB (ratio %.2f)\n"
                "            the print on a recording device (no PDF) %s ms; bare query %s ms\n"
                "            the print's close (the PDF's end, the file in its place) %s ms; the bare painter's "
                "end %s ms\n",
                what, kRows, static_cast<long long>(texts), static_cast<long long>(pages), qPrintable(figures(printed)),
                static_cast<long long>(kGoalMs), static_cast<long long>(QFileInfo(pdf).size() / 1024),
                qPrintable(figures(freezes)), static_cast<long long>(kFreezeGoalMs),
                qPrintable(figures(engine)), static_cast<long long>(QFileInfo(bare).size() / 1024),
                median(printed) / median(engine), qPrintable(figures(recorded)), qPrintable(figures(query)),
                qPrintable(figures(closes)), qPrintable(figures(ends)));
    benchhome::logOut();
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchhome::isolate(home.path());
    kvJL_logn app(argc, argv);
    if (!benchhome::open(app)) return 1;
    app.prefs()->setValue(mPrefKeys::pfnt, QStringLiteral("DejaVu Sans"));
    app.prefs()->setValue(mPrefKeys::psiz, 10);
    app.prefs()->setValue(mPrefKeys::pprv, true);
    app.prefs()->setValue(mPrefKeys::pnte, true);
    app.prefs()->setValue(mPrefKeys::pmrk, true);

    const QByteArray plainPwd = md5("plain"), hiddenPwd = md5("hidden");
    const QByteArray hiddenKey = md5(hiddenPwd);
    addEntriesWithNotes(1, 1, nullptr);
    addEntriesWithNotes(2, kRows + 1, &hiddenKey);
    measure("plain", 1, plainPwd, home.path());
    measure("enciphered", 2, hiddenPwd, home.path());

    // A long journal: the print's time beside the longest freeze.
    benchjournal::writeEntries(App()->path2Main(), 3, 2 * kRows + 1, benchjournal::kRows, nullptr,
                               benchjournal::sampleEntry);
    App()->startSession(3, QStringLiteral("bench"), plainPwd);
    std::vector<double> total, read, freeze, closes, ends;
    {
        // The close's baseline: the bare painter's end of the same print, as
        // a file written by the printer itself (no part file, no checks).
        std::unique_ptr<RecordingDevice> recorder;
        print(3, home.path() + QStringLiteral("/long.pdf"), &recorder);
        for (int run = 0; run < kRuns; ++run) {
            qint64 end = 0;
            replay(*recorder, home.path() + QStringLiteral("/bare-long.pdf"), &end);
            ends.push_back(double(end));
        }
    }
    for (int run = 0; run < kRuns; ++run) {
        const Took took = print(3, home.path() + QStringLiteral("/long.pdf"));
        total.push_back(double(took.total));
        closes.push_back(double(took.close));
        read.push_back(double(took.read));
        freeze.push_back(double(took.freeze));
    }
    std::printf("long        %d entries, no notes: print to PDF %s ms, %lld kB; the journal's read before the "
                "print dialog %s ms;\n            longest freeze while printing %s ms (goal under %lld ms); "
                "the print's close %s ms;\n            the bare painter's end of the same %s ms\n",
                benchjournal::kRows, qPrintable(figures(total)),
                static_cast<long long>(QFileInfo(home.path() + QStringLiteral("/long.pdf")).size() / 1024),
                qPrintable(figures(read)), qPrintable(figures(freeze)), static_cast<long long>(kFreezeGoalMs),
                qPrintable(figures(closes)), qPrintable(figures(ends)));
    benchhome::logOut();
    return 0;
}
