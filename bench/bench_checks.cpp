// The page checks before a decision, at a journal of 100,000 entries and
// 20,000 notes. Every file here is as the store left it (the program's own
// writes), so each check is a comparison of the file's stamp; a file someone
// else changed is checked in full (bench_ownSave has the reads after a Save).
// Prints, interleaved rounds, min/median/max in ms:
// - the bio window's open (its load reads the names and the bio rows after
//   checking the users and bio files) beside those two checks alone;
// - the categories window's open (its list reads the account's categories
//   after checking the pages of `clas`) beside that check alone, and the
//   journal list's reload beside the same check (it reads the names too);
// - the whole journal file's check a category delete runs (twice: its
//   question's count, then the delete), and the notes file's check a note's
//   delete or move and an entry's delete run, for comparison;
// - an entry's open (Edit: its row read, the notes button's face decided after
//   the notes file's check, which runs only when the file changed since it last
//   passed one) and a note's open (its read, checked the same way), each beside
//   that check alone on the unchanged notes file, and the first open after the
//   program wrote a note (the store left the file so: no check runs).
#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchJournal.h"
#include "bio/wind_biod.h"
#include "details/wind_clas.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"
#include "store/mCategories.h"
#include "store/mNotes.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr qint32 kOwner = 5;
constexpr int kRounds = 21;

double timed(const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    return clock.nsecsElapsed() / 1e6;
}

// A check of `file` as a decision runs it: connected, checked, closed.
void check(const QString &file, const QString &table = QString())
{
    mDatabase db(file);
    if (!db.connect() || !db.checkBeforeDecide(QStringLiteral("main"), table))
        std::printf("  (check failed: %s)\n", qPrintable(db.errorText()));
}
} // namespace

int main(int argc, char **argv)
{
    benchhome::Program program(argc, argv);
    if (!program.opened()) return 1;
    benchhome::exec(App()->path2User(), QStringLiteral("insert into logn (id,pnom,snom,user,hide,vers) values (?,?,?,?,?,?)"),
                    {kOwner, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann"), 0,
                     QStringLiteral("1.0")});
    benchhome::exec(App()->path2Biod(), QStringLiteral("insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)"),
                    {kOwner, QStringLiteral("1984-07-09"), 0, 2, QStringLiteral("2024-01-01"), QStringLiteral("1.2")});
    for (int i = 0; i < 40; ++i)
        benchhome::exec(App()->path2Main(), QStringLiteral("insert into clas (id,name,ownr,dadd,vers) values (?,?,?,?,?)"),
                        {100 + i, QStringLiteral("Own %1").arg(i), kOwner, QStringLiteral("2024-01-01"),
                         QStringLiteral("1.0")});
    benchjournal::addEntries(kOwner, 1, nullptr);
    App()->startSession(kOwner, QStringLiteral("ann"), benchhome::md5("pass"));
    auto *journal = qobject_cast<wind_main *>(App()->journalWindow());
    if (!journal) return 1;
    QCoreApplication::processEvents();
    journal->list_main->completeRows();

    // An entry in the middle of the list; the notes are those of the first 20,000 entries.
    rbc_listMain *list = journal->list_main;
    const int row = list->rowCount() / 2;
    const qint32 entry = list->cell(row, rbc_listMain::ColKey).toInt();
    const mSession session = App()->session();
    const auto checkedNotes = [] {
        mDatabase db(App()->path2Note());
        if (!db.connect() || !db.checkWhole()) std::printf("  (check failed: %s)\n", qPrintable(db.errorText()));
    };
    const auto touchNotes = [session, entry] {
        // A note written and taken back by the program itself: the file is as the store left it.
        mNotes::add(session, 999999, entry, QStringLiteral("x"), QStringLiteral("2024-01-01"));
        benchhome::exec(App()->path2Note(), QStringLiteral("delete from kvJL where id=?"), {999999});
    };
    std::vector<double> bioOpen, bioChecks, clasOpen, clasCheck, listReload, fileCheck, notesCheck, entryOpen,
        noteOpen, stampOnly, entryAfterWrite;
    for (int round = 0; round < kRounds; ++round) {
        bioOpen.push_back(timed([] { wind_biod w; }));
        bioChecks.push_back(timed([] {
            check(App()->path2User());
            check(App()->path2Biod());
        }));
        clasOpen.push_back(timed([journal] {
            wind_clas w(journal);
            w.show();
        }));
        clasCheck.push_back(timed([] { check(App()->path2Main(), QStringLiteral("clas")); }));
        listReload.push_back(timed([journal] {
            journal->list_main->update();
            journal->list_main->completeRows();
        }));
        fileCheck.push_back(timed([] { check(App()->path2Main()); }));
        notesCheck.push_back(timed([] { check(App()->path2Note()); }));
        checkedNotes();
        entryOpen.push_back(timed([journal, list, row] {
            list->setListIndex(row);
            list->edit();
            journal->btn_note->update(journal->dbKey());
        }));
        noteOpen.push_back(timed([session, entry] {
            mNotes::Note note;
            mNotes::read(session, entry, note);
        }));
        stampOnly.push_back(timed(checkedNotes));
        touchNotes();
        entryAfterWrite.push_back(timed([journal, list, row] {
            list->setListIndex(row);
            list->edit();
            journal->btn_note->update(journal->dbKey());
        }));
        QCoreApplication::processEvents();
    }
    using benchfigures::figures;
    std::printf("100,000 entries, 20,000 notes; %d rounds, min/median/max ms\n", kRounds);
    std::printf("bio window open               %s\n", qPrintable(figures(bioOpen, 1)));
    std::printf("  its checks (users, bio)     %s\n", qPrintable(figures(bioChecks, 2)));
    std::printf("categories window open        %s\n", qPrintable(figures(clasOpen, 1)));
    std::printf("  its check (clas)            %s\n", qPrintable(figures(clasCheck, 2)));
    std::printf("journal list reload           %s\n", qPrintable(figures(listReload)));
    std::printf("whole journal file check      %s (a category delete runs it twice)\n", qPrintable(figures(fileCheck)));
    std::printf("notes file check              %s\n", qPrintable(figures(notesCheck, 1)));
    std::printf("entry open (Edit, notes face) %s\n", qPrintable(figures(entryOpen, 2)));
    std::printf("note open (its read)          %s\n", qPrintable(figures(noteOpen, 2)));
    std::printf("  notes check, file unchanged %s\n", qPrintable(figures(stampOnly, 3)));
    std::printf("entry open after a note write %s\n", qPrintable(figures(entryAfterWrite, 1)));
    App()->prefs()->setValue(QStringLiteral("mflg"), 0);
    App()->startLogin(false);
    return 0;
}
