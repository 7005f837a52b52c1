#pragma once
// The paste fuzz target: one input is one paste into one of the program's
// text fields, by one of the ways a person pastes. The fuzz target
// (fuzz_paste.cpp, with libFuzzer) and the replay test (tst_pasteReplay.cpp,
// every build, offscreen) hand each input to run(), so both check the same
// rules. It needs a QApplication and the menu bar (mbar_main) made first:
// start() makes them.
//
// The input's bytes: [field] [limit or part] [way] [selection start]
// [selection length] then the field's text, a zero byte, and the text pasted
// (both UTF-8). Fields: a line with a length limit (none for 0), a date part
// (year, month, day: digits only, at most 4 or 2), a text area. Ways: the
// Edit menu's key (Ctrl+V), Shift+Insert, the Edit menu's item, the middle
// button (the selection clipboard).
//
// Rules checked on every input: the field then holds either the text it held
// (a refusal, told by one note and one beep; or a paste that changed nothing)
// or that text with the pasted text in place of the selection (for the middle
// button: at one place), whole, with no note; never anything else. A text
// area gives its line ends (CR LF, CR, the line and paragraph separators) as
// LF and a no-break space as a space, as its plain text does. A pasted text
// keeps the field's limit and rule (a date part holds digits only). A change
// raises coreChanged; a refusal raises none. Selections hold whole characters
// (never half of a surrogate pair), as a person's do. In corpus/paste/, ok_*
// inputs must be pasted and bad_* refused; others (found by the fuzzer) may go
// either way.
//
// Running it (set up as for the import targets, importTargets.h; Qt keeps
// allocations of its own until exit, so leaks are not checked):
//
//     cmake --build build-fuzz -j4 --target fuzz_paste
//     mkdir -p build-fuzz/work/paste
//     ASAN_OPTIONS=detect_leaks=0 build-fuzz/fuzz/fuzz_paste build-fuzz/work/paste fuzz/corpus/paste
//         -max_len=512 -timeout=10 -max_total_time=300
#include <QByteArray>
#include <QString>

namespace pasteTarget {

// Makes the application object (offscreen unless a platform is set) and the
// menu bar, once.
void start(int &argc, char **argv);
// Closes them again (the fuzz target never does: its process just ends).
void stop();
struct Outcome {
    bool pasted = false;  // the field took the paste
    bool refused = false; // the field refused it, told
    QString fault;        // a broken rule; empty when none
};
Outcome run(const QByteArray &bytes);

} // namespace pasteTarget
