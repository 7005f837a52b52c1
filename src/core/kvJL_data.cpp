#include "kvJL_data.h"

#include "store/mDatabase.h"
#include "store/mDataFolder.h"
#include "store/mSaveFile.h"
#include "core/mCipherAlert.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace mSchema;
using mRecordKey::fill;

namespace {
const QString kDBF = QStringLiteral("%DBF%");
const QString kTBL = QStringLiteral("%TBL%");

// A copy of the file, replacing an older copy; kept when a resumed conversion
// finds the copy that its first run made. False when the copy could not be
// made (`cause` then tells why): no upgrade begins without it.
bool backUp(const QString &file, const QString &backupName, bool keepExisting, QString &cause)
{
    const QString backup = QFileInfo(file).absolutePath() + QLatin1Char('/') + backupName;
    if (keepExisting && QFileInfo::exists(backup)) return true;
    // Whole or not at all: a copy the disk refuses leaves the older copy as it was.
    if (!mSaveFile::copy(file, backup, &cause)) return false;
    mDataFolder::makeFilePrivate(backup);
    return true;
}
} // namespace

qint32 kvJL_data::hash(const QString &text) const { return mRecordKey::hash(text); }

QString kvJL_data::key2str(qint32 key) const { return mRecordKey::key2str(key); }

void kvJL_data::fatal(const QString &message)
{
    if (!isFatal()) alertUser(-1, kErrorTitle, message);
}

namespace {
// The file probed, every page of it: a damaged page anywhere in a file drops
// or changes rows without a word where they are read, so every file is checked
// in full at each start. Damage is remembered until the check finds the file sound.
mDatabase::State probeFile(const QString &file)
{
    // Checked already during this start (the notes file by the journal's upgrade check).
    if (!mDataFolder::isMarkedDamaged(file) && !QFileInfo::exists(file + QStringLiteral("-journal"))
        && mDatabase::unchangedSinceCheck(file))
        return mDatabase::State::Ok;
    const mDatabase::State state = mDatabase::probe(file, mDatabase::Check::Full);
    if (state == mDatabase::State::Damaged) mDataFolder::markDamaged(file);
    else if (state == mDatabase::State::Ok) {
        mDataFolder::clearDamaged(file);
        // A whole read of the file finds it checked until it changes.
        mDatabase::passedCheck(file);
    }
    return state;
}

const QString kMovedMidChange = QStringLiteral(
    "The database files were being changed together in the data folder at %DIR% when the program stopped, and that "
    "change can only be undone there. Move the data folder back to %DIR% and start again. The files have been left "
    "as they are.");
} // namespace

bool kvJL_data::db_fileUsable(const QString &path) { return db_fileUsable(path, probeFile(path)); }

bool kvJL_data::db_fileUsable(const QString &path, mDatabase::State state)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (state) {
    case mDatabase::State::Damaged: fatal(fill(kDamaged, kDBF, shown)); return false;
    case mDatabase::State::Unreadable: fatal(fill(kUnreadable, kDBF, shown)); return false;
    default: return true;
    }
}

void kvJL_data::coreOpen()
{
    if (isFatal()) return;
    pDBm.clear();
    pDBb.clear();
    pDBn.clear();
    const QString folder = path2Doc();

    // A change to several files that a crash cut short is undone in all of them
    // before any is opened, even when the folder was at another place then.
    const mDataFolder::Settled settled =
        mDataFolder::settleJournals(folder, {kJournalFile, kBioFile, kNotesFile, kUsersFile});
    if (settled.refused)
        return fatal(mRecordKey::fillAll(kMovedMidChange, QStringLiteral("%DIR%"),
                                         QDir::toNativeSeparators(settled.originalFolder)));

    pDBm = db_initKvJL(folder, kJournalFile);
    if (isFatal()) return;
    if (path2Main().isEmpty()) return fatal(fill(kFileFailed, kDBF, kJournalFile));

    pDBb = db_initBiod(folder, kBioFile);
    if (isFatal()) return;
    if (path2Biod().isEmpty()) return fatal(fill(kFileFailed, kDBF, kBioFile));

    pDBn = db_initNote(folder, kNotesFile);
    if (isFatal()) return;
    if (path2Note().isEmpty()) return fatal(fill(kFileFailed, kDBF, kNotesFile));

    dataOpen();
}

kvJL_data::Made kvJL_data::db_makeFile(const QString &folder, const QString &name, QString &path,
                                       const QList<std::pair<QString, TableMaker>> &tables, bool complete)
{
    path.clear();
    if (folder.isEmpty() || name.isEmpty() || !QFileInfo(folder).isDir()) return Made::Failed;
    const QString file = QDir(folder).absoluteFilePath(name);
    const mDatabase::State state = probeFile(file);
    if (state != mDatabase::State::Missing && state != mDatabase::State::Empty) {
        if (!db_fileUsable(file, state)) return Made::Failed;
        if (complete && !db_completeFile(file, tables)) return Made::Failed;
        path = file;
        return Made::Existing;
    }
    // A file without a single byte holds nothing: it is made anew.
    if (state == mDatabase::State::Empty && !QFile::remove(file)) return Made::Failed;
    mDatabase db(file);
    if (!db.create()) return Made::Failed;
    {
        // All of the file's tables or none: an interrupted start leaves an empty file.
        QString failedTable;
        {
            mTransaction t(db);
            if (!t.started()) return Made::Failed;
            for (const auto &[table, make] : tables) {
                if (!make(db)) {
                    failedTable = table;
                    break;
                }
            }
            if (failedTable.isEmpty() && !t.commit()) {
                fatal(fill(kFileFailed, kDBF, name));
                return Made::Failed;
            }
        } // a table that failed: everything rolled back before the alert
        if (!failedTable.isEmpty()) {
            fatal(fill(fill(kTableFailed, kDBF, name), kTBL, failedTable));
            return Made::Failed;
        }
    }
    db.close();
    path = file;
    return Made::Created;
}

bool kvJL_data::db_completeFile(const QString &path, const QList<std::pair<QString, TableMaker>> &tables)
{
    mDatabase db(path);
    if (!db.connect()) return false;
    const QStringList have = db.tables();
    if (db.error()) return false;
    QList<std::pair<QString, TableMaker>> missing;
    for (const auto &entry : tables) {
        bool found = false;
        for (const QString &t : have) found = found || t.compare(entry.first, Qt::CaseInsensitive) == 0;
        if (!found) missing << entry;
    }
    if (missing.isEmpty()) return true;
    QString failedTable;
    {
        mTransaction t(db);
        if (!t.started()) return false;
        for (const auto &[table, make] : std::as_const(missing)) {
            if (!make(db)) {
                failedTable = table;
                break;
            }
        }
        if (failedTable.isEmpty() && t.commit()) return true;
    } // rolled back before the alert
    if (!failedTable.isEmpty()) {
        fatal(fill(fill(kTableFailed, kDBF, QFileInfo(path).fileName()), kTBL, failedTable));
        return false;
    }
    fatal(fill(kUpdateFailed, kDBF, QFileInfo(path).fileName()));
    return false;
}

QList<std::pair<QString, kvJL_data::TableMaker>> kvJL_data::journalTables()
{
    return {{kMain, [this](mDatabase &db) { return db_initKvJLMain(db); }},
            {kClas, [this](mDatabase &db) { return db_initKvJLClas(db); }},
            {kImmu, [this](mDatabase &db) { return db_initKvJLImmu(db); }}};
}

QString kvJL_data::db_initKvJL(const QString &folder, const QString &name)
{
    QString path;
    // An existing journal is brought up to date first, then completed.
    const Made made = db_makeFile(folder, name, path, journalTables(), false);
    if (made == Made::Existing) db_kvJLChck(path);
    return path;
}

QString kvJL_data::db_initBiod(const QString &folder, const QString &name)
{
    QString path;
    db_makeFile(folder, name, path,
                {{kGnrl, [this](mDatabase &db) { return db_initBiodGnrl(db); }},
                 {kMedi, [this](mDatabase &db) { return db_initBiodMedi(db); }},
                 {kRefr, [this](mDatabase &db) { return db_initBiodRefr(db); }}});
    return path;
}

QString kvJL_data::db_initNote(const QString &folder, const QString &name)
{
    QString path;
    db_makeFile(folder, name, path, {{kNote, [](mDatabase &db) { return createTable(db, kCreateNote); }}});
    return path;
}

bool kvJL_data::db_initKvJLMain(mDatabase &db) { return createTable(db, kCreateMain); }
bool kvJL_data::db_initKvJLClas(mDatabase &db) { return createCategories(db); }
bool kvJL_data::db_initKvJLImmu(mDatabase &db) { return createTable(db, kCreateImmu); }
bool kvJL_data::db_initBiodGnrl(mDatabase &db) { return createTable(db, kCreateGnrl); }
bool kvJL_data::db_initBiodMedi(mDatabase &db) { return createTable(db, kCreateMedi); }
bool kvJL_data::db_initBiodRefr(mDatabase &db) { return createTable(db, kCreateRefr); }

bool kvJL_data::db_hasTable(const QString &table, const QString &file)
{
    mDatabase db(file);
    return db.connect() && db.hasTable(table);
}

void kvJL_data::db_kvJLChck(const QString &file)
{
    mDatabase db(file);
    if (!db.connect()) return;
    // The notes file is converted with the journal, and on its own when an
    // earlier upgrade left it behind.
    const QString notes = QDir(QFileInfo(file).absolutePath()).absoluteFilePath(kNotesFile);
    const mDatabase::State notesState = probeFile(notes);
    // No notes file: nothing to convert; the open makes a new one.
    const bool haveNotes = notesState != mDatabase::State::Missing && notesState != mDatabase::State::Empty;
    if (haveNotes && !db_fileUsable(notes, notesState)) return;
    const mSchema::Upgrade due = upgradeDue(db, haveNotes ? notes : QString());
    if ((due.journal || due.notes) && !db_kvJLUpdt(db, due, haveNotes ? notes : QString())) return;
    if (isFatal()) return;
    db.close();
    db_completeFile(file, journalTables());
}

bool kvJL_data::db_kvJLUpdt(mDatabase &db, const mSchema::Upgrade &due, const QString &notes)
{
    // A copy of each file converted, as it was before (kept when a resumed
    // conversion finds the copy that its first run made).
    // An upgrade whose copy fails is not begun: the files stay as they are.
    QString cause;
    const auto noCopy = [&](const QString &file, const QString &backup) {
        QString told = fill(kUpdateFailed, kDBF, QFileInfo(file).fileName());
        told.chop(1); // its full stop
        // A full disk is told as the disk of the data folder.
        const QString why = cause == QStringLiteral("the disk is full")
                                ? placedCause(mDatabase::kDiskFull, file)
                                : cause.left(1).toUpper() + cause.mid(1) + QLatin1Char('.');
        fatal(mDatabase::withCause(
            told + QStringLiteral(": its copy %1 could not be made first.").arg(backup), why,
            QStringLiteral("The files have been left as they were, and the update is tried again at the next start.")));
        return false;
    };
    if (due.journal && !backUp(db.path(), kJournalBackup, db.hasTable(QStringLiteral("mXXX")), cause))
        return noCopy(db.path(), kJournalBackup);
    if (due.notes) {
        mDatabase n(notes);
        const bool resume = n.connect() && n.hasTable(QStringLiteral("pXXX"));
        n.close();
        if (!backUp(notes, kNotesBackup, resume, cause)) return noCopy(notes, kNotesBackup);
    }
    // Both files in one transaction: never a journal at one version and its notes at another.
    QStringList failed;
    if (upgrade(db, notes, due, &failed)) return true;
    fatal(upgradeFailed(failed, db.cause(), db.path()));
    return false;
}

// ---- enciphered texts --------------------------------------------------------------

QString kvJL_data::encryptData(const QString &text, const QByteArray &key, bool encrypt, bool *ok)
{
    if (!ok) return encrypt ? mEncryption::fEncryptString(key, text) : mEncryption::fDecryptString(key, text);
    if (!m_cipher || m_cipherKey != key) {
        forgetCipher();
        m_cipher = std::make_unique<mCipher>(key);
        m_cipherKey = key;
    }
    QString out;
    *ok = encrypt ? m_cipher->encrypt(text, out) : m_cipher->decrypt(text, out);
    return *ok ? out : QString();
}

void kvJL_data::forgetCipher()
{
    m_cipher.reset();
    m_cipherKey.fill('\0');
    m_cipherKey.clear();
}

void kvJL_data::encryptKvJLClas(bool, qint32, const QByteArray &) {}

bool kvJL_data::encryptKvJLMain(bool encrypt, qint32 owner, const QByteArray &key)
{
    int failures = 0;
    const bool ok = mEncryption::convertOwner(path2Main(), kMain, owner, encrypt, key, &failures);
    if (failures > 0) mEncryption::reportFailure();
    return ok;
}

bool kvJL_data::encryptNoteKvJL(bool encrypt, qint32 owner, const QByteArray &key)
{
    int failures = 0;
    const bool ok = mEncryption::convertOwner(path2Note(), kNote, owner, encrypt, key, &failures);
    if (failures > 0) mEncryption::reportFailure();
    return ok;
}

bool kvJL_data::reencryptTexts(qint32 owner, const QByteArray &oldKey, const QByteArray &newKey)
{
    return mEncryption::rekeyOwner(path2Main(), path2Note(), owner, oldKey, newKey);
}
