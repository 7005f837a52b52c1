#include "kvJL_data.h"

#include "store/mDatabase.h"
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
// finds the copy that its first run made.
void backUp(const QString &file, const QString &backupName, bool keepExisting)
{
    const QString backup = QFileInfo(file).absolutePath() + QLatin1Char('/') + backupName;
    if (keepExisting && QFileInfo::exists(backup)) return;
    QFile::remove(backup);
    QFile::copy(file, backup);
}
} // namespace

qint32 kvJL_data::hash(const QString &text) const { return mRecordKey::hash(text); }

QString kvJL_data::key2str(qint32 key) const { return mRecordKey::key2str(key); }

void kvJL_data::fatal(const QString &message)
{
    if (!isFatal()) alertUser(-1, kErrorTitle, message);
}

bool kvJL_data::db_fileUsable(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (mDatabase::probe(path)) {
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
                                       const QList<std::pair<QString, TableMaker>> &tables)
{
    path.clear();
    if (folder.isEmpty() || name.isEmpty() || !QFileInfo(folder).isDir()) return Made::Failed;
    const QString file = QDir(folder).absoluteFilePath(name);
    const mDatabase::State state = mDatabase::probe(file);
    if (state != mDatabase::State::Missing && state != mDatabase::State::Empty) {
        if (!db_fileUsable(file)) return Made::Failed;
        path = file;
        return Made::Existing;
    }
    // A file without a single byte holds nothing: it is made anew.
    if (state == mDatabase::State::Empty && !QFile::remove(file)) return Made::Failed;
    mDatabase db(file);
    if (!db.create()) return Made::Failed;
    for (const auto &[table, make] : tables) {
        if (!make(db)) {
            fatal(fill(fill(kTableFailed, kDBF, name), kTBL, table));
            return Made::Failed;
        }
    }
    db.close();
    path = file;
    return Made::Created;
}

QString kvJL_data::db_initKvJL(const QString &folder, const QString &name)
{
    QString path;
    const Made made = db_makeFile(folder, name, path,
                                  {{kMain, [this](mDatabase &db) { return db_initKvJLMain(db); }},
                                   {kClas, [this](mDatabase &db) { return db_initKvJLClas(db); }},
                                   {kImmu, [this](mDatabase &db) { return db_initKvJLImmu(db); }}});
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
    const QString folder = QFileInfo(file).absolutePath();
    if (journalNeedsUpdate(db)) {
        if (!db_kvJLUpdt(db, kRowVersion)) return fatal(fill(kUpdateFailed, kTBL, kMain));
    } else if (!db_noteUpdtKvJL(folder, kNotesFile, false)) {
        // Notes left in an older layout by an earlier, interrupted upgrade.
        return fatal(fill(kUpdateFailed, kTBL, kNote));
    }
    if (isFatal()) return;
    if (!db_hasTable(kImmu, file) && !db_initKvJLImmu(db)) fatal(fill(kUpdateFailed, kTBL, kImmu));
}

bool kvJL_data::db_kvJLUpdt(mDatabase &db, const QString &version)
{
    Q_UNUSED(version); // the current row version is the only target
    backUp(db.path(), kJournalBackup, db.hasTable(QStringLiteral("mXXX")));
    if (!db_kvJLUpdtMain(db)) return false;
    return db_noteUpdtKvJL(QFileInfo(db.path()).absolutePath(), kNotesFile, true);
}

bool kvJL_data::db_kvJLUpdtMain(mDatabase &db) { return updateJournalTable(db); }

bool kvJL_data::db_noteUpdtKvJL(const QString &folder, const QString &name, bool force)
{
    if (folder.isEmpty() || name.isEmpty()) return false;
    const QString file = QDir(folder).absoluteFilePath(name);
    // No notes file: nothing to convert; the open makes a new one.
    const mDatabase::State state = mDatabase::probe(file);
    if (state == mDatabase::State::Missing || state == mDatabase::State::Empty) return true;
    if (!db_fileUsable(file)) return false;

    mDatabase db(file);
    if (!db.connect()) return false;
    const bool resume = db.hasTable(QStringLiteral("pXXX"));
    const bool due = force ? (resume || db.hasTable(kNote)) : notesNeedUpdate(db);
    if (!due) return true;
    db.close();
    backUp(file, kNotesBackup, resume);
    if (!db.connect()) return false;
    return updateNotesTable(db);
}

// ---- enciphered texts --------------------------------------------------------------

QString kvJL_data::encryptData(const QString &text, const QByteArray &key, bool encrypt, bool *ok)
{
    if (!ok)
        return encrypt ? mEncryption::fEncryptString(key, text) : mEncryption::fDecryptString(key, text);
    mCipher cipher(key);
    QString out;
    *ok = encrypt ? cipher.encrypt(text, out) : cipher.decrypt(text, out);
    return *ok ? out : QString();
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
