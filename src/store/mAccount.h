#pragma once
// The accounts below the windows: the session-key rule, the one password
// check, creating, listing, recovering and deleting accounts, the tables that
// hold an account's rows, the password change with re-enciphering, and
// switching the enciphering of its texts on and off. Nothing here shows a
// message: each operation tells its caller how it went.
//
// The account work below the windows, for the login window, the preferences, export and deletion. It takes file
// paths (`mAccount::Files`, `App()->accountFiles()`), never the application object; the windows gather their
// controls, call it and show what it answers:
//
// `mAccount::verify(usersFile, id, digest)` (`Match`, `NoMatch`, `Unreadable`: no verdict) and
// `mAccount::login(usersFile, name, digest)` are the one password check; never compare a stored digest anywhere
// else. Every lookup that decides from the users file (a login, a password check, a free name or id, a
// deletion) checks its pages first (`mDatabase::checkBeforeDecide`): a row damage hides is told as damage,
// never as a wrong password or a missing account. `mAccount::digest(text)` is the digest of a typed password or security answer;
//
// `create` (a free id that owns no rows in any file), `list`, `encrypts`, `fullName`, `healthNumber`, the recovery
// (`hasQuestion`, `question`, `answerMatches`, `storedDigest`) and `setQuestion`;
//
// `mAccount::remove(files, id, digest, withJournal)` deletes an account in ONE transaction over every file it
// touches, checking the password inside it (tests/store/tst_crash kills it part-way);
//
// `mAccount::sessionKey(digest)` is the session-key rule (MD5 of the password digest);
//
// `mAccount::ownedTables()` / `ownedTables(File)` list every table holding an account's rows (deletion, the
// new-account id check); a new table an account owns is added there;
//
// `App()->changePassword(id, oldDigest, newDigest)` (`mAccount::changePassword`) re-enciphers the account's texts and
// stores the new digest in ONE transaction over the journal, notes and users files (`where id=? and pwd=<old
// digest>`, one row changed); the session key follows. Use it for every password change; answer `Done`, `NotChanged`,
// `CipherFailed`, `Damaged` (the cause names the file, `mSchema::passwordDamaged`) or `Failed`;
//
// `App()->startEncrypt(on)` (`mAccount::setEncrypt`, answering a `Change`) converts both files and marks the account
// in one transaction, and reports a failure itself (`mSchema::encipherFailed`, naming a damaged file); `mAccount::remove`
// answers `Damaged` with the damaged file's name: "Nothing was deleted: …".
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

// The digest of a typed password or security answer: MD5 of its UTF-8 bytes,
// 16 raw bytes.
QByteArray digest(const QString &text);

// ---- the password check -------------------------------------------------------------
enum class Verdict {
    Match,     // exactly one account row, and its stored digest is the one given
    NoMatch,   // no such row, more than one, another digest, or an empty digest given
    Unreadable // the users file could not be read: no verdict
};
// The one password check: the account `id`'s stored digest (read byte for
// byte, whatever storage class a writer used) against `digest`. After
// Unreadable, `unreadable` tells why in a person's words, naming the file or
// the folder (mDatabase::cause), never as a wrong password.
Verdict verify(const QString &usersFile, qint32 id, const QByteArray &digest, QString *unreadable = nullptr);
// A login name as accounts are told apart: without the white space at its
// ends. New accounts are stored so, and no two may have the same bare name.
QString bareName(const QString &name);
// The id of the account that the typed login name `name` stands for, when
// `digest` is its password; 0 otherwise. The name stands for the one account
// of exactly that name (compared as the text it reads as), else for the one
// account of the same bare name (an older account stored with blanks at its
// ends is found without them); two or more such accounts leave it standing
// for none. Every lookup by name (login, recovery) follows this rule. When the
// users file could not be read, 0 with `unreadable` telling why (as verify).
qint32 login(const QString &usersFile, const QString &name, const QByteArray &digest, QString *unreadable = nullptr);

// ---- the accounts of the users file ---------------------------------------------------
struct Listed {
    qint32 id = 0;
    QString user;
};
// Every account's id and login name, in the file's order; empty (ok false) when
// the file can't be read, and then `unreadable` tells why (as verify).
QList<Listed> list(const QString &usersFile, bool *ok = nullptr, QString *unreadable = nullptr);
// Whether every page of the users file is sound, so that a row a read did not
// find is not there; false (and `unreadable` tells why, as verify) when it is
// damaged (then marked) or can't be read.
bool usersWhole(const QString &usersFile, QString *unreadable = nullptr);
// What a person is told when list could not read the accounts: `why` is its `unreadable`.
QString unreadText(const QString &why);
// Whether the account enciphers its entry and note texts ("hide"); false when
// it has no row or the file can't be read.
bool encrypts(const QString &usersFile, qint32 id);
// "Given Middle Family" of the account (no double blank without a middle name),
// or empty text.
QString fullName(const QString &usersFile, qint32 id);
// The account's personal health number, or empty text.
QString healthNumber(const QString &usersFile, qint32 id);

struct NewAccount {
    QString given, family, user, question;
    QByteArray password; // digest
    QByteArray answer;   // digest of the security answer
};
enum class Created {
    Done,
    Taken,     // an account of that login name exists (compared as bare names)
    NoName,    // the login name is empty, or white space alone
    NoConnect, // a file could not be read; failedFile names it
    Damaged,   // nothing stored: failedFile names the file found damaged (and marked)
    Failed     // the row could not be stored; errorText tells why
};
// Stores a new account, its login name bare, under a free id from the hash of
// given and family name on; an id that still owns rows in any file of `files` is not free. After
// Failed, `cause` is the disk's or the file's part in words (mDatabase::cause),
// or empty; so for remove and setEncrypt.
Created create(const Files &files, const NewAccount &account, qint32 *id = nullptr, QString *failedFile = nullptr,
               QString *errorText = nullptr, QString *cause = nullptr);

// ---- recovery by the security question ---------------------------------------------------
// Whether the one account named `name` has a security question and answer.
// When the file can't be read, false with `unreadable` (when given) telling why in words.
bool hasQuestion(const QString &usersFile, const QString &name, QString *unreadable = nullptr);
// The id and question of the one account named `name`; 0 when there is none,
// or the file can't be read (`unreadable` as for hasQuestion).
qint32 question(const QString &usersFile, const QString &name, QString *question, QString *unreadable = nullptr);
// The stored question of account `id`; false when it has no row or the file
// can't be read.
bool question(const QString &usersFile, qint32 id, QString *question);
// Whether `answer` (a non-empty text) is the security answer of account `id`
// named `name`. When the users file could not be read, false with `unreadable`
// telling why (as verify), never as a wrong answer.
bool answerMatches(const QString &usersFile, const QString &name, qint32 id, const QString &answer,
                   QString *unreadable = nullptr);
// Stores a question and the digest of its answer for account `id`, in one
// transaction that must change exactly one row.
bool setQuestion(const QString &usersFile, qint32 id, const QString &question, const QByteArray &answerDigest);
// The stored digest of account `id` named `name`, for a password change after
// an accepted answer; empty when there is no such single row.
QByteArray storedDigest(const QString &usersFile, const QString &name, qint32 id);

// ---- deletion ---------------------------------------------------------------------------
enum class Removal {
    Done,
    WrongPassword, // nothing removed: `digest` is not the account's
    Damaged,       // nothing removed: failedFile names the file found damaged (and marked)
    Failed         // nothing removed: failedFile names the file that could not be changed
};
// Removes account `id`, its bio rows and, with `withJournal`, its notes,
// immunisations, own categories and entries, in ONE transaction over every file
// it touches: all or nothing, also when the program is killed part-way. The
// password is checked inside the transaction. A notes file that does not exist
// holds no notes.
Removal remove(const Files &files, qint32 id, const QByteArray &digest, bool withJournal, QString *failedFile = nullptr,
               QString *cause = nullptr);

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
    Damaged,      // nothing changed: a file it reads or writes is damaged; `cause` names it (marked)
    Failed        // a database failure; errorText tells it
};
// Changes the account's password digest from oldDigest to newDigest and
// re-enciphers its enciphered entry and note texts from the old session key to
// the new one, in ONE transaction over the journal, notes and users files: a
// crash or a failure at any point leaves the old digest with the old texts, or
// the new digest with the new texts. The digest's update names the old digest
// in its condition and must change exactly one row. After Failed, `cause` is
// the disk's or the file's part in words (mDatabase::cause), or empty.
Change changePassword(const Files &files, qint32 id, const QByteArray &oldDigest, const QByteArray &newDigest,
                      QString *errorText = nullptr, QString *cause = nullptr);

// Brings the account's entry and note texts to the wanted form under key and
// marks the account's choice ("hide" of its users row), in ONE transaction over
// the three files: all or nothing. A text the cipher can't convert keeps its
// form and is counted in failures. Anything but Done changes nothing: NotChanged
// when the account has no row, Damaged when a file it reads or writes is damaged
// (`cause` names it; it is marked), Failed on another database failure.
// `unconverted` names each text counted in failures by its entry's date ("the
// entry of 2024-03-01", "the note of the entry of 2024-03-01"); `entries` gets
// the keys of the entries among them.
Change setEncrypt(const Files &files, qint32 id, bool encrypt, const QByteArray &key, int *failures = nullptr,
                  QString *errorText = nullptr, QString *cause = nullptr, QStringList *unconverted = nullptr,
                  QList<qint32> *entries = nullptr);

} // namespace mAccount
