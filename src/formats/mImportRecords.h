#pragma once
// The records of the program's own export files, read back: journal entries
// and their notes, custom categories and bio data, from CSV or XML bytes.
// Widget-free. Every value is checked as it is read: keys are decimal 32-bit
// integers, Booleans "true" or "false", dates real days ("yyyy-mm-dd", or none:
// empty or "----", as the export writes a missing date). A file that breaks any
// rule is refused whole, with the line it broke it on; nothing of it is handed out.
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
