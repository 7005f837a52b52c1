#pragma once
// The import parsers' entry points, one per fuzz target: the fuzz targets
// (fuzz_target.cpp, built with libFuzzer) and the replay test (tst_replay.cpp,
// in every build) hand each input to run(), so both exercise exactly the same
// calls and check the same rules.
//
// Rules checked on every input, whatever its bytes:
// - a refused input carries a failure text and, when it is damaged, a position
//   (a line from 1 that lies within the input; for XML also a column); an input
//   refused whole as empty has no bytes; nothing of a refused input is kept;
// - an accepted input keeps only what the parser's own rules allow (every value
//   line of a table block has as many fields as its column line, the note of an
//   entry is the first one filed under it), no element read has more
//   attributes than mImportFile::kMaxAttributes, no text read holds a NUL, and
//   every text read comes back the same from the CSV value the export would
//   write for it.
// A broken rule is a fault of the parser: `fault` names it.
//
// fuzz/importTargets.cpp is the one driver: `importTargets::run(target, bytes)` hands the bytes to a parser entry
// (csv_blocks: the CSV line list, fields and table blocks; xml_sections: the XML document and its sections;
// journal_csv/xml, categories_csv/xml, bio_csv/xml: the record parsers of formats/mImportRecords; prefs_file: the
// preferences file's reader, store/mPrefsFile: whole only where the file ends with its last entry) and checks the
// rules every outcome keeps: a refusal has a reason, a damaged file's refusal a line within the file, and keeps
// nothing; a text read comes back from its CSV value. A new parser entry gets a target there, a folder
// fuzz/corpus/<target>/ and a line in fuzz/CMakeLists.txt.
//
// fuzz/corpus/<target>/: `ok_*` files are what the program's exports wrote and must be read; `bad_*` files are
// damaged (truncated block, no closing line, field counts, huge lines, bad keys, Booleans and dates, invalid UTF-8,
// NUL bytes, lone CR, DOCTYPE and entities, deep nesting) and must be refused. The ctest `fuzz/replay` (every build)
// replays them all through the same driver. Keep an input a fuzzer found (after mending the parser) there as `bad_*`
// or `ok_*`.
//
// Running the fuzzers (clang's libFuzzer, with the address and undefined-behaviour sanitizers), in a build folder of
// their own (the default set-up does not install clang: `apt-get install clang libclang-rt-dev` first; the last
// command below is one line):
//
//     CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVORN_FUZZ=ON
//     cmake --build build-fuzz -j4 --target fuzz_all
//     mkdir -p build-fuzz/work/journal_csv
//     build-fuzz/fuzz/fuzz_journal_csv build-fuzz/work/journal_csv fuzz/corpus/journal_csv
//         -dict=fuzz/import.dict -max_len=8192 -timeout=10 -max_total_time=300
//
// The first folder takes what the fuzzer finds (keep it out of the repository); a crash or broken rule is written as
// crash-*/timeout-* and printed with the rule. `fuzz_<target> FILE` replays one input.
#include "formats/mImportFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace importTargets {

struct Outcome {
    bool known = false; // the target exists
    bool read = false;  // the input was accepted
    mImportFile::Failure failure;
    qsizetype records = 0; // records (or blocks, or elements) it gave
    QString fault;         // a broken rule; empty when none
};

// The target names: csv_blocks, xml_sections, journal_csv, journal_xml,
// categories_csv, categories_xml, bio_csv, bio_xml, prefs_file; typed_names (typedNamesTarget.h).
QStringList names();
Outcome run(const QString &target, const QByteArray &bytes);

} // namespace importTargets
