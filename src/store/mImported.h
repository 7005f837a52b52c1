#pragma once
// Records that come into the files from outside: the journal entries, notes
// and categories that an import hands to the store to merge
// (mJournal::merge, mCategories::addImported). The import file readers
// (formats/mImportRecords) fill them; the store knows nothing of the files.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace mImported {

// The category name an export writes for an entry whose key names no category.
inline const QByteArray kNoCategory = QByteArrayLiteral("-----");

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
    // carries it (XML: the text of the Category element, kNoCategory when the
    // key named no category there); CSV files carry keys only.
    bool hasClasName = false;
    QString clasName{};
};

struct Note {
    qint32 id = 0;
    qint32 ownr = 0;
    qint32 main = 0; // the file id of its entry
    QString desc;
};

struct Category {
    qint32 id = 0;
    qint32 ownr = 0;
    QString name;
};

} // namespace mImported

// Records hold texts only: a list of them grows by moving their bytes.
Q_DECLARE_TYPEINFO(mImported::Entry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(mImported::Note, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(mImported::Category, Q_RELOCATABLE_TYPE);
