#pragma once
// The database files of the data folder: their names, tables, built-in rows and
// the conversion of older journal and notes tables: file, table and message
// constants, the create statements and row versions.
#include <QString>
#include <QStringList>

class mDatabase;

namespace mSchema {

// Files in the data folder.
inline const QString kJournalFile = QStringLiteral("bW7KkvJL.dat");
inline const QString kBioFile = QStringLiteral("bW7Kbiod.dat");
inline const QString kNotesFile = QStringLiteral("bW7Knote.dat");
inline const QString kUsersFile = QStringLiteral("bW7Kuser.dat");
inline const QString kJournalBackup = QStringLiteral("bW7KkvJL11.bak");
inline const QString kNotesBackup = QStringLiteral("bW7Knote11.bak");
// Every file of the data folder the program names (its lock file aside): the
// four database files, and the backup copies an upgrade makes of two of them.
inline const QStringList kDataFiles = {kJournalFile, kBioFile, kNotesFile, kUsersFile};
inline const QStringList kBackups = {kJournalBackup, kNotesBackup};

// The tables a data file of that name holds (empty for another name), and
// the file in words ("the notes file").
QStringList tablesOf(const QString &fileName);
QString fileWords(const QString &fileName);

// Tables and their create statements, as the files have always been written.
inline const QString kMain = QStringLiteral("main");
inline const QString kClas = QStringLiteral("clas");
inline const QString kImmu = QStringLiteral("immu");
inline const QString kNote = QStringLiteral("kvJL");
inline const QString kGnrl = QStringLiteral("gnrl");
inline const QString kMedi = QStringLiteral("medi");
inline const QString kRefr = QStringLiteral("refr");
inline const QString kLogn = QStringLiteral("logn");

extern const QString kCreateMain;
extern const QString kCreateClas;
extern const QString kCreateImmu;
extern const QString kCreateNote;
extern const QString kCreateGnrl;
extern const QString kCreateMedi;
extern const QString kCreateRefr;
extern const QString kCreateLogn;

// Row versions: entries, notes, bio data; categories, immunisations, accounts.
inline const QString kRowVersion = QStringLiteral("1.2");
inline const QString kListVersion = QStringLiteral("1.0");

// The built-in categories, owner 0, key n for the n-th name.
extern const QString kCategories;

// Messages (titles "Database Error").
inline const QString kErrorTitle = QStringLiteral("Database Error");
inline const QString kFileFailed = QStringLiteral("Failed to create the database file  %DBF%.");
inline const QString kTableFailed = QStringLiteral("Failed to create the table %TBL% in the database file %DBF%.");
// A step that failed on a table names the file that holds it (failedIn).
inline const QString kUpdateFailed = QStringLiteral("Failed to update the database file %DBF%.");
inline const QString kUpdateFilesFailed = QStringLiteral("Failed to update the database files %DBF% and %DBF%.");
inline const QString kDeleteFailed = QStringLiteral("Failed to delete the record from the database file %DBF%.");
inline const QString kReadFailed = QStringLiteral("Failed to read the database file %DBF%.");
inline const QString kAddFailed = QStringLiteral("Failed to add the record to the database file %DBF%.");
inline const QString kDamaged =
    QStringLiteral("The database file %DBF% is damaged or is not a database. It has been left as it is.");
inline const QString kUnreadable =
    QStringLiteral("The database file %DBF% cannot be opened. It has been left as it is.");

// A password change that the data files refused (title "Change Password"),
// from the preferences or from the login window's recovery.
inline const QString kPasswordNotWritten =
    QStringLiteral("Your password was not changed: the data files could not be written.  Nothing was changed.");
// The same, stopped by a damaged file, or one that is not the file its name
// says, or a full disk: `cause` names it (mDatabase::cause, placed in the data
// folder of `file` by placedCause); without a cause, kPasswordNotWritten.
QString passwordDamaged(const QString &cause, const QString &file);
// A cause in words (mDatabase::cause) of a step that writes several files of
// the data folder that holds `file`, with its place: a full disk is told as the
// disk that holds that folder; any other cause names its file or folder already.
QString placedCause(const QString &cause, const QString &file);
// An import that wrote nothing: `failed` (what could not be imported), then a
// known cause alone, placed (placedCause), else `why`; then `nothing`. The
// engine's own words never stand beside a cause that tells it.
QString importFailed(const QString &failed, const QString &why, const QString &cause, const QString &file,
                     const QString &nothing);
// Enciphering turned on (off) that failed: `cause` names the damaged,
// missing or unwritable file or folder, or the full disk of the data folder
// that holds `file`, when it is known (mDatabase::cause).
QString encipherFailed(bool encrypt, const QString &cause, const QString &file);

// An upgrade of the data folder's files that was refused (upgrade): the
// files that failed (one or both names), the cause (mDatabase::cause; a full
// disk told as the disk of the data folder that holds `journalFile`), and
// that every file was kept.
QString upgradeFailed(const QStringList &files, const QString &cause, const QString &journalFile);

// A message template whose "%DBF%" is filled with the file of the data folder
// that holds `table` (a constant of this file; the table's own name for a
// table of none), followed by `cause` when there is one (mDatabase::withCause).
// A cause that names a data file (damaged, not a database, can't be written)
// puts that file in the message: the file at fault is named first.
QString failedIn(const QString &message, const QString &table, const QString &cause = {});
// The same with the cause of `db`'s last failure (none without a `db`).
QString failedIn(const QString &message, const QString &table, const mDatabase *db);

// Runs a create statement; true when the engine reported no error.
bool createTable(mDatabase &db, const QString &statement);
// Creates `clas` and inserts the built-in categories.
bool createCategories(mDatabase &db);

// Whether the journal file's `main` (the notes file's `kvJL`) needs converting:
// a table left over from an interrupted conversion, a layout that lacks a
// column of today's, or a first or last row (by rowid) of a version other than
// the current one.
bool journalNeedsUpdate(mDatabase &db);
bool notesNeedUpdate(mDatabase &db);
// Converts `main` of the journal file to today's layout in one transaction:
// the old rows move to `mXXX`, are copied with the current version, and the
// old table is dropped only when every row is in the new one. Resumes a conversion that left its temporary table behind.
// False (and the file as it was) on any failure.
bool updateJournalTable(mDatabase &db);

// The upgrade of the data folder's files: which tables need converting (the
// notes of `notesFile`, empty for none, read on a connection of its own), and
// their conversion in one transaction over the journal file (`db`) and the
// notes file attached to it: both files are converted or neither changes.
// False on any failure, `failed` then the file names whose step failed (both
// when their common commit did), db's outcome telling why (mDatabase::cause).
struct Upgrade {
    bool journal = false;
    bool notes = false;
};
Upgrade upgradeDue(mDatabase &journal, const QString &notesFile);
bool upgrade(mDatabase &db, const QString &notesFile, const Upgrade &due, QStringList *failed);

} // namespace mSchema
