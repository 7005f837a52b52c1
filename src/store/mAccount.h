#pragma once
// The work on an account below the windows: the session-key rule, the tables
// that hold an account's rows, the password change with re-enciphering, and
// switching the enciphering of its texts on and off. Nothing here shows a
// message: each operation tells its caller how it went.
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace mAccount {

// The data folder's files (absolute paths). A notes file that does not exist
// holds no notes.
struct Files {
    QString journal;
    QString notes;
    QString bio;
    QString users;
};

// The session key of a password digest: MD5 of the digest, 16 raw bytes.
// Never log or show it.
QByteArray sessionKey(const QByteArray &digest);

// The files that hold an account's rows.
enum class File { Journal, Notes, Bio };
struct OwnedTable {
    File file;
    QString table;  // a constant
    QString column; // the column holding the account id
};
// Every table holding an account's rows: the notes, then the journal's
// immunisations, own categories and entries, then the bio data (the built-in
// categories belong to owner 0).
const QList<OwnedTable> &ownedTables();
// The tables of one file, as (table, column) pairs in that order.
QList<std::pair<QString, QString>> ownedTables(File file);
QString path(const Files &files, File file);

enum class Change {
    Done,
    NotChanged,   // the stored digest was not oldDigest, or the account is gone
    CipherFailed, // an enciphered text could not be read under the old key
    Failed        // a database failure; errorText tells it
};
// Changes the account's password digest from oldDigest to newDigest and
// re-enciphers its enciphered entry and note texts from the old session key to
// the new one, in ONE transaction over the journal, notes and users files: a
// crash or a failure at any point leaves the old digest with the old texts, or
// the new digest with the new texts. The digest's update names the old digest
// in its condition and must change exactly one row.
Change changePassword(const Files &files, qint32 id, const QByteArray &oldDigest, const QByteArray &newDigest,
                      QString *errorText = nullptr);

// Brings the account's entry and note texts to the wanted form under key and
// marks the account's choice ("hide" of its users row), in ONE transaction over
// the three files: all or nothing. A text the cipher can't convert keeps its
// form and is counted in failures. False (nothing changed) on a database
// failure or when the account has no row.
bool setEncrypt(const Files &files, qint32 id, bool encrypt, const QByteArray &key, int *failures = nullptr,
                QString *errorText = nullptr);

} // namespace mAccount
