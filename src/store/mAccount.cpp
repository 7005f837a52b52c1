#include "store/mAccount.h"

#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <list>

using namespace mSchema;

namespace mAccount {

QByteArray sessionKey(const QByteArray &digest) { return QCryptographicHash::hash(digest, QCryptographicHash::Md5); }

QByteArray digest(const QString &text) { return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5); }

namespace {
// The one digest comparison: account `id` must have exactly one logn row, and
// its `column` (pwd or sans, read byte for byte) must equal `digest`; an empty
// digest never matches. `db` is on the users file (connected here when it is
// not open) or has it as its main file. Every page of the users file is
// checked first (a row that damage hides is no missing row), unless the
// caller has just checked them (`checked`).
Verdict check(mDatabase &db, const QString &column, qint32 id, const QByteArray &digest, bool checked = false)
{
    if (!db.isOpen() && !db.connect()) return Verdict::Unreadable;
    if (!checked && !db.checkBeforeDecide()) return Verdict::Unreadable;
    const QList<QVariantList> r = db.rows(QStringLiteral("select cast(%1 as blob) from logn where id=?").arg(column), {id});
    if (db.error()) return Verdict::Unreadable;
    if (digest.isEmpty() || r.size() != 1 || r.first().value(0).toByteArray() != digest) return Verdict::NoMatch;
    return Verdict::Match;
}

// The `columns` of account `id`'s one logn row, read on `db`; false when the
// file can't be read or there is not exactly one such row.
bool accountRow(mDatabase &db, qint32 id, const QString &columns, QVariantList &row)
{
    const QList<QVariantList> r = db.rows(QStringLiteral("select %1 from logn where id=?").arg(columns), {id});
    if (db.error() || r.size() != 1) return false;
    row = r.first();
    return true;
}

// Why the users file on `db` could not be read, in a person's words.
void unreadableCause(const mDatabase &db, QString *unreadable)
{
    if (!unreadable) return;
    *unreadable = db.cause().isEmpty()
                      ? QStringLiteral("The file %1 cannot be read.").arg(QFileInfo(db.path()).fileName())
                      : db.cause();
}

// The rows that `sql` gives on the users file; false when it can't be read
// (`unreadable` then tells why).
bool usersRows(const QString &usersFile, const QString &sql, const QVariantList &values, QList<QVariantList> &out,
               QString *unreadable = nullptr)
{
    out.clear();
    if (usersFile.isEmpty()) return false;
    mDatabase db(usersFile);
    if (db.connect()) out = db.rows(sql, values);
    if (!db.error()) return true;
    unreadableCause(db, unreadable);
    return false;
}
// The id of the one account a typed login name stands for: the one row of
// exactly that name; without one, the one row whose name is the same without
// the white space at its ends (a name stored with blanks before new names were
// stored without them); 0 when there is none, more than one, or the file
// can't be read (every page of it is checked first: db.error() tells it).
// `db` is connected here when it is not open.
qint32 named(mDatabase &db, const QString &name)
{
    if (!db.isOpen() && !db.connect()) return 0;
    if (!db.checkBeforeDecide()) return 0;
    const QList<QVariantList> r = db.rows(QStringLiteral("select id, user from logn"));
    if (db.error()) return 0;
    const QString bare = bareName(name);
    qint32 exact = 0, loose = 0;
    int exactRows = 0, looseRows = 0;
    for (const QVariantList &row : r) {
        const QString user = mDatabase::toText(row.value(1));
        if (user == name && exactRows++ == 0) exact = mDatabase::toInt(row.value(0));
        if (!bare.isEmpty() && bareName(user) == bare && looseRows++ == 0) loose = mDatabase::toInt(row.value(0));
    }
    if (exactRows > 0) return exactRows == 1 ? exact : 0;
    return looseRows == 1 ? loose : 0;
}

// A failed step's text and the disk's or the file's part in it, for the caller.
void tell(QString *errorText, const mDatabase &db, QString *cause = nullptr)
{
    if (errorText) *errorText = db.errorText();
    if (cause) *cause = db.cause();
}

// A whole rewrite that failed: Damaged when the failure found a damaged file
// (named in `cause`, and marked), else Failed.
Change failedChange(QString *errorText, const mDatabase &db, QString *cause)
{
    tell(errorText, db, cause);
    return db.damaged() ? Change::Damaged : Change::Failed;
}
} // namespace

Verdict verify(const QString &usersFile, qint32 id, const QByteArray &digest, QString *unreadable)
{
    if (unreadable) unreadable->clear();
    if (usersFile.isEmpty()) return Verdict::Unreadable;
    mDatabase db(usersFile);
    const Verdict verdict = check(db, QStringLiteral("pwd"), id, digest);
    if (verdict == Verdict::Unreadable) unreadableCause(db, unreadable);
    return verdict;
}

QString bareName(const QString &name) { return name.trimmed(); }

qint32 login(const QString &usersFile, const QString &name, const QByteArray &digest, QString *unreadable)
{
    if (unreadable) unreadable->clear();
    if (usersFile.isEmpty()) return 0;
    mDatabase db(usersFile);
    const qint32 id = named(db, name);
    const Verdict verdict = id == 0 ? Verdict::NoMatch : check(db, QStringLiteral("pwd"), id, digest, true);
    // A file that could not be read is told as that, never as a wrong name or password.
    if (db.error()) unreadableCause(db, unreadable);
    return verdict == Verdict::Match ? id : 0;
}

QList<Listed> list(const QString &usersFile, bool *ok, QString *unreadable)
{
    if (unreadable) unreadable->clear();
    QList<QVariantList> r;
    // An account that damage hides is not left out of the list as if it were not there.
    const bool read = usersWhole(usersFile, unreadable)
                      && usersRows(usersFile, QStringLiteral("select id,user from logn"), {}, r, unreadable);
    if (ok) *ok = read;
    QList<Listed> out;
    if (read)
        for (const QVariantList &row : std::as_const(r))
            out.append({mDatabase::toInt(row.value(0)), mDatabase::toText(row.value(1))});
    return out;
}

bool usersWhole(const QString &usersFile, QString *unreadable)
{
    if (unreadable) unreadable->clear();
    mDatabase db(usersFile);
    if (!usersFile.isEmpty() && db.connect() && db.checkBeforeDecide()) return true;
    unreadableCause(db, unreadable);
    return false;
}

QString unreadText(const QString &why)
{
    return mDatabase::withCause(QStringLiteral("The accounts could not be read."), why);
}

bool encrypts(const QString &usersFile, qint32 id)
{
    QList<QVariantList> r;
    return usersRows(usersFile, QStringLiteral("select hide from logn where id=?"), {id}, r) && r.size() == 1
           && mDatabase::toBool(r.first().value(0));
}

QString fullName(const QString &usersFile, qint32 id)
{
    QList<QVariantList> r;
    if (!usersRows(usersFile, QStringLiteral("select pnom,mnom,snom from logn where id=?"), {id}, r) || r.size() != 1)
        return {};
    const QString mnom = mDatabase::toText(r.first().value(1));
    const QString middle = mnom.isEmpty() ? QStringLiteral(" ") : QLatin1Char(' ') + mnom + QLatin1Char(' ');
    return (mDatabase::toText(r.first().value(0)) + middle + mDatabase::toText(r.first().value(2))).trimmed();
}

QString healthNumber(const QString &usersFile, qint32 id)
{
    QList<QVariantList> r;
    if (!usersRows(usersFile, QStringLiteral("select phn from logn where id=?"), {id}, r) || r.size() != 1) return {};
    return mDatabase::toText(r.first().value(0));
}

namespace {
// A free account id from `start` on that owns no rows in any file; 0 when the
// key probe gives none. A file that can't be read is named in `failedFile`
// (`damaged` set when its pages are damaged). A table that holds no row of a
// key has its pages checked (once) before the key is taken as free: a row
// that damage hides is still owned.
qint32 freeId(mDatabase &users, const Files &files, qint32 start, QString *failedFile, bool *damaged)
{
    QSet<QString> checked;
    for (;;) {
        qint32 key = start;
        if (!mRecordKey::freeKey(users, kLogn, start, key)) key = start;
        if (key == 0) return 0;
        bool owned = false;
        for (const OwnedTable &t : ownedTables()) {
            const QString file = path(files, t.file);
            if (file.isEmpty() || !QFileInfo(file).isFile()) continue;
            mDatabase db(file);
            const QList<QVariantList> r =
                db.connect()
                    ? db.rows(QStringLiteral("select 1 from %1 where %2=? limit 1").arg(t.table, t.column), {key})
                    : QList<QVariantList>();
            const QString checkedTable = file + QLatin1Char('|') + t.table;
            if (db.isOpen() && !db.error() && r.isEmpty() && !checked.contains(checkedTable)) {
                if (db.checkBeforeDecide(QStringLiteral("main"), t.table)) checked.insert(checkedTable);
            }
            if (!db.isOpen() || db.error()) {
                if (failedFile) *failedFile = QFileInfo(file).fileName();
                if (damaged) *damaged = db.damaged();
                return 0;
            }
            if (!r.isEmpty()) {
                owned = true;
                break;
            }
        }
        if (!owned) return key;
        start = mRecordKey::nextKey(key);
    }
}
} // namespace

Created create(const Files &files, const NewAccount &account, qint32 *id, QString *failedFile, QString *errorText,
               QString *cause)
{
    if (id) *id = 0;
    if (failedFile) failedFile->clear();
    if (errorText) errorText->clear();
    if (cause) cause->clear();
    // The name is stored without the white space at its ends, and no two
    // accounts have names that read alike without it.
    const QString user = bareName(account.user);
    if (user.isEmpty()) return Created::NoName;
    mDatabase db(files.users);
    if (files.users.isEmpty() || !db.connect()) {
        if (failedFile) *failedFile = kUsersFile;
        return Created::NoConnect;
    }
    {
        // The name is free and the id new only when no row is hidden by damage.
        const QList<QVariantList> r =
            db.checkBeforeDecide() ? db.rows(QStringLiteral("select user from logn")) : QList<QVariantList>();
        if (db.error()) {
            if (failedFile) *failedFile = kUsersFile;
            return db.damaged() ? Created::Damaged : Created::NoConnect;
        }
        for (const QVariantList &row : r)
            if (bareName(mDatabase::toText(row.value(0))) == user) return Created::Taken;
    }
    QString unread;
    bool damaged = false;
    const qint32 key = freeId(db, files, mRecordKey::hash(account.given + account.family), &unread, &damaged);
    if (key == 0) {
        if (unread.isEmpty()) return Created::Failed;
        if (failedFile) *failedFile = unread;
        return damaged ? Created::Damaged : Created::NoConnect;
    }
    const QStringList columns{QStringLiteral("id"),   QStringLiteral("pnom"), QStringLiteral("snom"),
                              QStringLiteral("user"), QStringLiteral("hide"), QStringLiteral("pwd"),
                              QStringLiteral("dadd"), QStringLiteral("vers"), QStringLiteral("sask"),
                              QStringLiteral("sans")};
    const QVariantList values{key,
                              mDatabase::text(account.given),
                              mDatabase::text(account.family),
                              mDatabase::text(user),
                              0,
                              account.password,
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                              mDatabase::text(kListVersion),
                              mDatabase::text(account.question),
                              account.answer};
    mTransaction t(db);
    if (!t.started() || !db.insert(kLogn, columns, values) || db.error() || !t.commit()) {
        tell(errorText, db, cause);
        return Created::Failed;
    }
    if (id) *id = key;
    return Created::Done;
}

bool hasQuestion(const QString &usersFile, const QString &name, QString *unreadable)
{
    if (unreadable) unreadable->clear();
    if (usersFile.isEmpty()) return false;
    mDatabase db(usersFile);
    const qint32 id = named(db, name);
    QVariantList row;
    const bool has = id != 0 && accountRow(db, id, QStringLiteral("cast(sans as blob), sask"), row)
                     && !row.value(0).toByteArray().isEmpty() && !mDatabase::toText(row.value(1)).isEmpty();
    if (db.error()) unreadableCause(db, unreadable);
    return has;
}

qint32 question(const QString &usersFile, const QString &name, QString *text, QString *unreadable)
{
    if (unreadable) unreadable->clear();
    if (usersFile.isEmpty()) return 0;
    mDatabase db(usersFile);
    const qint32 id = named(db, name);
    QVariantList row;
    const bool read = id != 0 && accountRow(db, id, QStringLiteral("sask"), row);
    if (db.error()) unreadableCause(db, unreadable);
    if (!read) return 0;
    if (text) *text = mDatabase::toText(row.value(0));
    return id;
}

bool question(const QString &usersFile, qint32 id, QString *question)
{
    QList<QVariantList> r;
    if (!usersRows(usersFile, QStringLiteral("select sask from logn where id=?"), {id}, r) || r.size() != 1)
        return false;
    if (question) *question = mDatabase::toText(r.first().value(0));
    return true;
}

bool answerMatches(const QString &usersFile, const QString &name, qint32 id, const QString &answer,
                   QString *unreadable)
{
    if (unreadable) unreadable->clear();
    // A blank answer never unlocks the recovery.
    if (id == 0 || answer.isEmpty() || usersFile.isEmpty()) return false;
    mDatabase db(usersFile);
    const bool matches =
        named(db, name) == id && check(db, QStringLiteral("sans"), id, digest(answer), true) == Verdict::Match;
    if (db.error()) unreadableCause(db, unreadable);
    return matches;
}

bool setQuestion(const QString &usersFile, qint32 id, const QString &question, const QByteArray &answerDigest)
{
    if (usersFile.isEmpty() || !QFileInfo(usersFile).isFile()) return false;
    mDatabase db(usersFile);
    if (!db.connect()) return false;
    mTransaction t(db);
    bool ok = false;
    {
        const mDatabase::Query q = db.exec(QStringLiteral("update logn set sask=?, sans=? where id=?"),
                                    {mDatabase::text(question), answerDigest, id});
        ok = !db.error() && q.numRowsAffected() == 1;
    }
    return ok && t.commit();
}

QByteArray storedDigest(const QString &usersFile, const QString &name, qint32 id)
{
    if (id == 0 || usersFile.isEmpty()) return {};
    mDatabase db(usersFile);
    QVariantList row;
    if (named(db, name) != id || !accountRow(db, id, QStringLiteral("cast(pwd as blob)"), row)) return {};
    return row.value(0).toByteArray();
}

Removal remove(const Files &files, qint32 id, const QByteArray &digest, bool withJournal, QString *failedFile,
               QString *cause)
{
    if (failedFile) failedFile->clear();
    // Every file the deletion touches, attached to the users file's connection:
    // the engine commits them together or not at all.
    struct Part {
        File file;
        QString schema;
        QString name;
    };
    QList<Part> parts;
    if (withJournal) {
        // A notes file that does not exist holds no notes.
        if (files.notes.isEmpty() || QFileInfo(files.notes).isFile())
            parts.append({File::Notes, QStringLiteral("note"), kNotesFile});
        parts.append({File::Journal, QStringLiteral("jrnl"), kJournalFile});
    }
    parts.append({File::Bio, QStringLiteral("biod"), kBioFile});

    mDatabase db(files.users);
    // Whatever way it fails, the disk's or the file's part is told too (after the rollback).
    const auto told = qScopeGuard([&] {
        if (cause) *cause = db.cause();
    });
    // A file found damaged on the way (marked by then) is the one to name, whatever step met it.
    auto failed = [&](const QString &file) {
        const bool damaged = db.damaged() && !db.damagedFile().isEmpty();
        if (failedFile) *failedFile = damaged ? QFileInfo(db.damagedFile()).fileName() : file;
        return damaged ? Removal::Damaged : Removal::Failed;
    };
    if (files.users.isEmpty() || !db.connect()) return failed(kUsersFile);
    std::list<mDatabase::Attached> attached;
    for (const Part &p : std::as_const(parts))
        if (path(files, p.file).isEmpty() || !attached.emplace_back(db, path(files, p.file), p.schema).ok())
            return failed(p.name);
    mTransaction t(db);
    if (!t.started()) return failed(kUsersFile);
    // Every page of every file it deletes from is checked first, before the
    // password is compared: damage a plain read passes over would hide the
    // account's row (told as a wrong password) or let a delete miss rows.
    if (!db.checkBeforeRewrite()) return failed(kUsersFile);
    // Nothing is removed unless the password is the account's.
    switch (check(db, QStringLiteral("pwd"), id, digest, true)) {
    case Verdict::Match: break;
    case Verdict::NoMatch: return Removal::WrongPassword;
    case Verdict::Unreadable: return failed(kUsersFile);
    }
    for (const Part &p : std::as_const(parts)) {
        for (const auto &[table, column] : ownedTables(p.file)) {
            db.exec(QStringLiteral("delete from %1.%2 where %3=?").arg(p.schema, table, column), {id});
            if (db.error()) return failed(p.name);
        }
    }
    db.exec(QStringLiteral("delete from logn where id=?"), {id});
    if (db.error() || !t.commit()) return failed(kUsersFile);
    return Removal::Done;
}

const QList<OwnedTable> &ownedTables()
{
    static const QString ownr = QStringLiteral("ownr"), id = QStringLiteral("id");
    static const QList<OwnedTable> tables{{File::Notes, kNote, ownr},   {File::Journal, kImmu, ownr},
                                          {File::Journal, kClas, ownr}, {File::Journal, kMain, ownr},
                                          {File::Bio, kGnrl, id},       {File::Bio, kMedi, id},
                                          {File::Bio, kRefr, id}};
    return tables;
}

QList<std::pair<QString, QString>> ownedTables(File file)
{
    QList<std::pair<QString, QString>> out;
    for (const OwnedTable &t : ownedTables())
        if (t.file == file) out.append({t.table, t.column});
    return out;
}

QString path(const Files &files, File file)
{
    switch (file) {
    case File::Journal: return files.journal;
    case File::Notes: return files.notes;
    case File::Bio: return files.bio;
    }
    return {};
}

namespace {
const QString kNotesSchema = QStringLiteral("note");
const QString kUsersSchema = QStringLiteral("usrs");

// The journal file with the users file and (when it exists) the notes file
// attached for as long as `attached` lives; the tables holding texts, journal first.
bool openAll(mDatabase &db, const Files &files, std::list<mDatabase::Attached> &attached, QStringList &textTables)
{
    db.setPath(files.journal);
    if (!db.connect() || !attached.emplace_back(db, files.users, kUsersSchema).ok()) return false;
    textTables = {kMain};
    if (!files.notes.isEmpty() && QFileInfo(files.notes).isFile()) {
        if (!attached.emplace_back(db, files.notes, kNotesSchema).ok()) return false;
        textTables << kNotesSchema + QLatin1Char('.') + kNote;
    }
    return true;
}

} // namespace

Change changePassword(const Files &files, qint32 id, const QByteArray &oldDigest, const QByteArray &newDigest,
                      QString *errorText, QString *cause)
{
    if (errorText) errorText->clear();
    if (cause) cause->clear();
    if (id == 0 || oldDigest.isEmpty() || newDigest.isEmpty()) return Change::NotChanged;
    mCipher from(sessionKey(oldDigest)), to(sessionKey(newDigest));
    if (!from.isValid() || !to.isValid()) return Change::CipherFailed;
    mDatabase db;
    std::list<mDatabase::Attached> attached;
    QStringList textTables;
    if (!openAll(db, files, attached, textTables)) return failedChange(errorText, db, cause);
    mTransaction t(db);
    // Every page of the three files is checked before any text is rewritten.
    if (!t.started() || !db.checkBeforeRewrite()) return failedChange(errorText, db, cause);
    // The old digest in the condition: a digest changed meanwhile changes nothing.
    mDatabase::Query q =
        db.exec(QStringLiteral("update %1.logn set pwd=? where id=? and cast(pwd as blob)=?").arg(kUsersSchema),
                {newDigest, id, oldDigest});
    if (db.error()) return failedChange(errorText, db, cause);
    if (q.numRowsAffected() != 1) return Change::NotChanged;
    q = mDatabase::Query();
    for (const QString &table : std::as_const(textTables)) {
        if (!mEncryption::convertRows(db, table, id, mEncryption::Step::Rekey, &from, &to))
            return db.error() ? failedChange(errorText, db, cause) : Change::CipherFailed;
    }
    if (!t.commit()) return failedChange(errorText, db, cause);
    return Change::Done;
}

Change setEncrypt(const Files &files, qint32 id, bool encrypt, const QByteArray &key, int *failures,
                  QString *errorText, QString *cause, QStringList *unconverted, QList<qint32> *entries)
{
    if (failures) *failures = 0;
    if (unconverted) unconverted->clear();
    if (entries) entries->clear();
    QStringList named;
    QList<qint32> keys;
    if (errorText) errorText->clear();
    if (cause) cause->clear();
    mDatabase db;
    std::list<mDatabase::Attached> attached;
    QStringList textTables;
    if (!openAll(db, files, attached, textTables)) return failedChange(errorText, db, cause);
    mTransaction t(db);
    // Every page of the three files is checked before any text is rewritten.
    if (!t.started() || !db.checkBeforeRewrite()) return failedChange(errorText, db, cause);
    mCipher cipher(key);
    int failed = 0;
    for (const QString &table : std::as_const(textTables)) {
        int n = 0;
        QList<qint64> rows;
        if (!mEncryption::convertRows(db, table, id, encrypt ? mEncryption::Step::Encrypt : mEncryption::Step::Decrypt,
                                      &cipher, &cipher, &n, &rows))
            return failedChange(errorText, db, cause);
        failed += n;
        // Each text left as it was, by its entry's date.
        const bool notes = table != kMain;
        const QString dateOf = notes ? QStringLiteral("select m.sdat from %1 n left join main m on m.id=n.main and "
                                                      "m.ownr=n.ownr where n.rowid=?")
                                           .arg(table)
                                     : QStringLiteral("select sdat from main where rowid=?");
        for (const qint64 rowid : std::as_const(rows)) {
            const QList<QVariantList> r = db.rows(dateOf, {rowid});
            if (db.error()) return failedChange(errorText, db, cause);
            const QString date = r.isEmpty() ? QString() : mDatabase::toText(r.first().value(0)).left(10);
            const QString entry = date.isEmpty() ? QStringLiteral("the entry of no date")
                                                 : QStringLiteral("the entry of %1").arg(date);
            named << (notes ? QStringLiteral("the note of ") + entry : entry);
            if (!notes) keys << qint32(rowid); // an entry's rowid is its key
        }
    }
    mDatabase::Query q =
        db.exec(QStringLiteral("update %1.logn set hide=? where id=?").arg(kUsersSchema), {encrypt ? 1 : 0, id});
    if (db.error()) return failedChange(errorText, db, cause);
    if (q.numRowsAffected() != 1) return Change::NotChanged;
    q = mDatabase::Query();
    if (!t.commit()) return failedChange(errorText, db, cause);
    if (failures) *failures = failed;
    if (unconverted) *unconverted = named;
    if (entries) *entries = keys;
    return Change::Done;
}

} // namespace mAccount
