#include "store/mAccount.h"

#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mSchema.h"

#include <QCryptographicHash>
#include <QFileInfo>

using namespace mSchema;

namespace mAccount {

QByteArray sessionKey(const QByteArray &digest)
{
    return QCryptographicHash::hash(digest, QCryptographicHash::Md5);
}

const QList<OwnedTable> &ownedTables()
{
    static const QString ownr = QStringLiteral("ownr"), id = QStringLiteral("id");
    static const QList<OwnedTable> tables{
        {File::Notes, kNote, ownr},   {File::Journal, kImmu, ownr}, {File::Journal, kClas, ownr},
        {File::Journal, kMain, ownr}, {File::Bio, kGnrl, id},       {File::Bio, kMedi, id},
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
// attached; the tables holding texts, journal first.
bool openAll(mDatabase &db, const Files &files, QStringList &textTables)
{
    db.setPath(files.journal);
    if (!db.connect() || !db.attach(files.users, kUsersSchema)) return false;
    textTables = {kMain};
    if (!files.notes.isEmpty() && QFileInfo(files.notes).isFile()) {
        if (!db.attach(files.notes, kNotesSchema)) return false;
        textTables << kNotesSchema + QLatin1Char('.') + kNote;
    }
    return true;
}

void tell(QString *errorText, const mDatabase &db)
{
    if (errorText) *errorText = db.errorText();
}
} // namespace

Change changePassword(const Files &files, qint32 id, const QByteArray &oldDigest, const QByteArray &newDigest,
                      QString *errorText)
{
    if (errorText) errorText->clear();
    if (id == 0 || oldDigest.isEmpty() || newDigest.isEmpty()) return Change::NotChanged;
    mCipher from(sessionKey(oldDigest)), to(sessionKey(newDigest));
    if (!from.isValid() || !to.isValid()) return Change::CipherFailed;
    mDatabase db;
    QStringList textTables;
    if (!openAll(db, files, textTables)) {
        tell(errorText, db);
        return Change::Failed;
    }
    mTransaction t(db);
    if (!t.started()) {
        tell(errorText, db);
        return Change::Failed;
    }
    // The old digest in the condition: a digest changed meanwhile changes nothing.
    QSqlQuery q = db.exec(QStringLiteral("update %1.logn set pwd=? where id=? and cast(pwd as blob)=?").arg(kUsersSchema),
                          {newDigest, id, oldDigest});
    if (db.error()) {
        tell(errorText, db);
        return Change::Failed;
    }
    if (q.numRowsAffected() != 1) return Change::NotChanged;
    q = QSqlQuery();
    for (const QString &table : std::as_const(textTables)) {
        if (!mEncryption::convertRows(db, table, id, mEncryption::Step::Rekey, &from, &to)) {
            if (db.error()) {
                tell(errorText, db);
                return Change::Failed;
            }
            return Change::CipherFailed;
        }
    }
    if (!t.commit()) {
        tell(errorText, db);
        return Change::Failed;
    }
    return Change::Done;
}

bool setEncrypt(const Files &files, qint32 id, bool encrypt, const QByteArray &key, int *failures, QString *errorText)
{
    if (failures) *failures = 0;
    if (errorText) errorText->clear();
    mDatabase db;
    QStringList textTables;
    if (!openAll(db, files, textTables)) {
        tell(errorText, db);
        return false;
    }
    mTransaction t(db);
    if (!t.started()) {
        tell(errorText, db);
        return false;
    }
    mCipher cipher(key);
    int failed = 0;
    for (const QString &table : std::as_const(textTables)) {
        int n = 0;
        if (!mEncryption::convertRows(db, table, id, encrypt ? mEncryption::Step::Encrypt : mEncryption::Step::Decrypt,
                                      &cipher, &cipher, &n)) {
            tell(errorText, db);
            return false;
        }
        failed += n;
    }
    QSqlQuery q = db.exec(QStringLiteral("update %1.logn set hide=? where id=?").arg(kUsersSchema), {encrypt ? 1 : 0, id});
    if (db.error() || q.numRowsAffected() != 1) {
        tell(errorText, db);
        return false;
    }
    q = QSqlQuery();
    if (!t.commit()) {
        tell(errorText, db);
        return false;
    }
    if (failures) *failures = failed;
    return true;
}

} // namespace mAccount
