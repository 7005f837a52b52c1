// What the program's own Save costs the next whole read: End, Find Next and
// Select All in the journal list right after an entry was edited and saved
// (from the Save: its row written, the list reloaded, the step), beside the
// same right after a reload of the unchanged file (from the reload), at
// 100,000 and 1,000,000 entries. The store keeps
// each file's stamp after its own commits, so the read after a Save needs no
// check of the file's pages; the two should cost the same. Interleaved
// rounds, min/median/max in ms, and the ratio of the medians.
//     bench_ownSave [rounds=N] [ROWS ...]
#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchJournal.h"
#include "controls/rbc_efldCore.h"
#include "core/mDialog.h"
#include "dialogs/wind_srchMain.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
int g_rounds = benchsize::rounds(7);

double timed(const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

void key(QWidget *to, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
}

// The first search, through the dialog: a text no entry holds, so each Find Next goes through every row.
void setSearch(rbc_listMain *list)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<wind_srchMain *>(w); d && d->isVisible()) {
                poll.stop();
                d->pop_srch[0]->setCurrentIndex(0);
                d->fld_srch[0]->setText(QStringLiteral("no such words"));
                d->btn_srch[0]->click();
                return;
            }
    });
    poll.start(5);
    list->search(0);
}

void measure(qint32 owner, int rows)
{
    wind_main *w = benchjournal::openJournal(owner, QStringLiteral("bench%1").arg(owner), benchhome::md5("pass"));
    if (!w) return;
    rbc_listMain *list = w->list_main;
    setSearch(list);
    enum Kind { End, Find, SelectAll, Kinds };
    const char *names[Kinds] = {"End", "Find Next", "Select All"};
    const std::function<void()> acts[Kinds] = {
        [list] { key(list, Qt::Key_End); },
        [list] { list->search(1); },
        [list] { list->menuAction(QStringLiteral("mi_edit"), 5); }, // Edit "Select All"
    };
    std::vector<double> unchanged[Kinds], afterSave[Kinds];
    int saved = 0, failed = 0;
    for (int round = 0; round < g_rounds; ++round)
        for (int k = 0; k < Kinds; ++k) {
            // An unchanged file: a reload, then the step at once.
            unchanged[k].push_back(timed([&] {
                list->update();
                acts[k]();
            }));
            // The program's own Save: an entry opened and edited, saved (its row written, the list reloaded), then
            // the step at once.
            list->setListIndex(rows / 2);
            list->edit();
            w->fld_entry->setText(QStringLiteral("Saved again %1 %2").arg(round).arg(k));
            w->timr_updt_Action();
            afterSave[k].push_back(timed([&] {
                if (w->saveEntry(true)) ++saved;
                else ++failed;
                acts[k]();
            }));
            list->clearSelection();
        }
    using namespace benchfigures;
    for (int k = 0; k < Kinds; ++k)
        std::printf("%8d entries %-10s: after the program's own Save %s ms, unchanged file %s ms, ratio %.2f\n",
                    list->rowCount(), names[k], qPrintable(figures(afterSave[k])), qPrintable(figures(unchanged[k])),
                    median(afterSave[k]) / median(unchanged[k]));
    std::printf("  (%d saves, %d refused)\n", saved, failed);
    App()->prefs()->setValue(QStringLiteral("mflg"), 0);
    benchhome::logOut();
    QCoreApplication::processEvents();
}
} // namespace

int main(int argc, char **argv)
{
    benchhome::Program program(argc, argv);
    if (!program.opened()) return 1;
    std::vector<int> sets;
    for (const QString &a : QCoreApplication::arguments().mid(1)) {
        if (a.startsWith(QLatin1String("rounds="))) g_rounds = qMax(1, a.mid(7).toInt());
        else if (a.toInt() > 0) sets.push_back(a.toInt());
    }
    if (sets.empty()) sets = {benchsize::rows(100000), benchsize::rows(1000000)};
    // Every message (the search's "no entry found") answered at once.
    const mDialog::AnswererScope answers([](const mDialog::Shown &) { return 0; });
    qint32 firstKey = 1;
    for (size_t s = 0; s < sets.size(); ++s) {
        const qint32 owner = qint32(s + 1);
        benchhome::exec(App()->path2User(), QStringLiteral("insert into logn (id, user, hide) values (?, ?, ?)"),
                        {owner, QStringLiteral("bench%1").arg(owner), 0});
        benchjournal::writeEntries(App()->path2Main(), owner, firstKey, sets[s], nullptr, benchjournal::sampleEntry);
        firstKey += sets[s];
    }
    App()->prefs()->setValue(QStringLiteral("mflg"), 0);
    std::printf("bench_ownSave: %d rounds, min/median/max ms\n", g_rounds);
    for (size_t s = 0; s < sets.size(); ++s) measure(qint32(s + 1), sets[s]);
    return 0;
}
