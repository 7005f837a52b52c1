#pragma once
// What a connection's statements may write: one guard per connection (`mDatabase` owns it), asked about every
// statement as it is prepared and again when a statement prepared before writes in a later transaction.
// To change what is refused, change this file's .cpp; how a file is checked is store/mDatabaseCheck.cpp, and
// the words a refusal is told in are store/mDatabaseCauses.cpp.
//
// - As a statement is prepared, the engine's authorizer names the schemas it writes (`beginPrepare`,
//   `endPrepare`). One that writes passes `mDatabase::checkLeft` for each of those files at the transaction's
//   first write to it (VACUUM and writing pragmas name none: every file of the connection); a temporary table is
//   no write to a data file.
// - A file found damaged in this run takes no write at all: the authorizer refuses it as it is prepared (also
//   inside statements the engine makes itself), told as that damage (`takeRefused`).
// - The files a transaction wrote are what the store left once it commits or rolls back (`end`), unless someone
//   else wrote one of them meanwhile (`writtenByOthers`, taken just before the commit): that write is not adopted.
//   The transaction's state ends there (`end` resets it); what each prepared statement writes is kept for its
//   later runs.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class mDatabase;

class mWriteGuard {
public:
    explicit mWriteGuard(mDatabase &db) : m_db(db) {}
    mWriteGuard(const mWriteGuard &) = delete;
    mWriteGuard &operator=(const mWriteGuard &) = delete;

    // Installs the authorizer on the connection's engine handle (a `sqlite3 *`).
    void install(void *engine);
    // Around the engine's prepare step of one of our statements: the authorizer names what it writes.
    void beginPrepare();
    void endPrepare();
    // A statement just prepared: false (the connection's error set) when it may not run.
    bool mayRun(void *statement);
    // A statement prepared before, about to run again: the same test for a transaction that has not written its
    // files yet.
    bool mayRunAgain(void *statement);
    // A statement run alone (no transaction open) is its own transaction: ended here when it wrote.
    void ranAlone(bool ran, void *statement);
    // The damaged file the authorizer kept a statement from writing, once.
    QString takeRefused() { return std::exchange(m_refused, QString()); }

    // A transaction begins: the pages the engine writes before its commit are counted from here.
    void begin();
    // The files this transaction wrote that someone else wrote too while it ran.
    QStringList writtenByOthers() const;
    // The transaction ended: with `kept` (committed, or rolled back), the files it wrote are as the store left
    // them, all but `others`. Everything of the transaction is reset.
    void end(bool kept, const QStringList &others = {});
    // The connection closed: everything forgotten.
    void clear();

private:
    using Files = QList<std::pair<QString, QString>>; // schema, file
    bool mayWrite(const Files &files);
    static int authorize(void *self, int action, const char *a, const char *b, const char *schema, const char *view);

    mDatabase &m_db;
    void *m_engine = nullptr;
    QStringList m_written;              // the files this transaction wrote
    QHash<void *, Files> m_writes;      // the files each prepared statement writes
    QStringList m_naming;               // the schemas a statement being prepared writes, as the authorizer names them
    bool m_namingTemp = false;          // the statement being prepared writes something temporary
    bool m_collecting = false;          // the authorizer names them (while our own statement is prepared)
    QString m_refused;                  // the damaged file the authorizer kept a statement from writing
};
