#pragma once
// The records of the program's own export files, read back: journal entries
// and their notes, custom categories and bio data, from CSV or XML bytes.
// Widget-free. Every value is checked as it is read: keys are decimal 32-bit
// integers, Booleans "true" or "false", dates real days ("yyyy-mm-dd", or none:
// empty or "----", as the export writes a missing date). A file that breaks any
// rule is refused whole, with the line it broke it on; nothing of it is handed out.
//
// `mImportRecords::readJournal/readCategories/readBio(bytes, format, out, failure)` give typed, checked records (XML
// journal and category records are checked as the stream goes by, as a walk of the whole tree would check them: a fault
// of the XML is told before a bad value, entries before notes), or refuse the whole file with a `mImportFile::Failure`
// and hand out nothing: `Kind::Damaged` (`text()`: "what (line N, column M)"), or the whole file as `Empty` (0 bytes)
// or `Foreign` (a CSV file without a block of the program's tables, an XML file that does not start with markup or
// whose root is not `Halvorn`). Texts are unescaped in one pass (`mExportText::unescape`, "\x0D" as the system's line
// end) and are never null, so an empty text is stored as one; a text holding the escape of a NUL ("\x00"), which no
// stored text keeps, is refused at the escape (CSV) or its element (XML). An XML note's text drops only the layout the
// export writes around it (line end and three tabs before, line end and indentation after); its own blanks stay. A bio
// Boolean, physician number, unit or blood group may be empty (the export's form of a column without a value; the
// window reads it as none) because its block must be closed. An XML entry also hands over its category's name
// (`hasClasName`, `clasName`: the Category element's text, "-----" for none); CSV carries keys only.
#include "formats/mImportFile.h"
#include "store/mImported.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace mImportRecords {

using Entry = mImported::Entry;
using Note = mImported::Note;

struct Journal {
    QList<Entry> entries;
    QList<Note> notes;
    // The first note, in file order, of the entry with this file id; null when none.
    const Note *noteOf(qint32 entryId) const;
    QHash<qint32, int> firstNote; // entry file id -> index in notes
};

using Category = mImported::Category;

// A bio section: column name (lower case) -> value text, checked by its kind.
// A Boolean, the physician number, a unit or the blood group may be empty:
// the export's form of a column without a value.
using Section = QMap<QString, QString>;
struct Bio {
    bool hasLogin = false;
    qint32 loginId = 0;
    Section logn, gnrl, medi, refr; // empty when the file lacks the section
};

// Format codes as the export's: 1 CSV, 4 XML.
bool readJournal(const QByteArray &bytes, int format, Journal &out, mImportFile::Failure &failure);
bool readCategories(const QByteArray &bytes, int format, QList<Category> &out, mImportFile::Failure &failure);
bool readBio(const QByteArray &bytes, int format, Bio &out, mImportFile::Failure &failure);

} // namespace mImportRecords
