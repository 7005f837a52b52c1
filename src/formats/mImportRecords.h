#pragma once
// The records of the program's own export files, read back: journal entries
// and their notes, custom categories and bio data, from CSV or XML bytes.
// Widget-free. Every value is checked as it is read: keys are decimal 32-bit
// integers, Booleans "true" or "false", dates real days ("yyyy-mm-dd", or none:
// empty or "----", as the export writes a missing date). A file that breaks any
// rule is refused whole, with the line it broke it on; nothing of it is handed out.
#include "formats/mImportFile.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace mImportRecords {

struct Entry {
    qint32 id = 0;   // key in the exporting journal
    qint32 ownr = 0; // the exporting account
    QString desc{};
    bool evnt = false;
    QString sdat{}; // yyyy-mm-dd or empty (none)
    QString edat{}; // yyyy-mm-dd or empty (none)
    bool dunk = false;
    qint32 clas = 0;
    bool priv = false;
    // The name of the category `clas` in the exporting journal, where the file
    // carries it (XML: the text of the Category element, "-----" when the key
    // named no category there); CSV files carry keys only.
    bool hasClasName = false;
    QString clasName{};
};

struct Note {
    qint32 id = 0;
    qint32 ownr = 0;
    qint32 main = 0; // the file id of its entry
    QString desc;
};

struct Journal {
    QList<Entry> entries;
    QList<Note> notes;
    // The first note, in file order, of the entry with this file id; null when none.
    const Note *noteOf(qint32 entryId) const;
    QHash<qint32, int> firstNote; // entry file id -> index in notes
};

struct Category {
    qint32 id = 0;
    qint32 ownr = 0;
    QString name;
};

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

// Records hold texts only: a list of them grows by moving their bytes.
Q_DECLARE_TYPEINFO(mImportRecords::Entry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(mImportRecords::Note, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(mImportRecords::Category, Q_RELOCATABLE_TYPE);
