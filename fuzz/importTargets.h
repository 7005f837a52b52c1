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
//   entry is the first one filed under it), and every text read comes back the
//   same from the CSV value the export would write for it.
// A broken rule is a fault of the parser: `fault` names it.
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
// categories_csv, categories_xml, bio_csv, bio_xml.
QStringList names();
Outcome run(const QString &target, const QByteArray &bytes);

} // namespace importTargets
