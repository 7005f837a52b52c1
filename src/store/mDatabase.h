#pragma once
// One database file on its own, uniquely named QSQLITE connection, and the statements run on it:
//     mDatabase db(file);  if (!db.connect()) tell(db.cause());
//     mTransaction t(db);  db.exec(sql, {values});  t.commit();
// Every statement is prepared in one place (`prepareStatement`) and asked about by the connection's write guard
// before it runs. Where to change a rule: how a file is checked, store/mDatabaseCheck.cpp; what is refused,
// store/mWriteGuard.cpp; what a person is told, store/mDatabaseCauses.cpp; what the store left in each file,
// store/mFilesLeft.cpp. Each value is bound; table and column names come from constants (an identifier read from a
// file: `quoted`). Let every Query and Statement die before close() (close() ends any left).
#include "store/mWriteGuard.h"

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <initializer_list>

class mDatabase {
public:
    explicit mDatabase(const QString &path = {});
    ~mDatabase();
    mDatabase(const mDatabase &) = delete;
    mDatabase &operator=(const mDatabase &) = delete;

    void setPath(const QString &path);
    QString path() const { return m_path; }

    // Opens an existing file; never creates one. False when the file is missing,
    // cannot be opened or is not a database (errorText() tells why; a file found
    // damaged is named and marked). A window or list may keep one mDatabase and
    // connect it around each operation.
    bool connect();
    // Creates a new, empty database file and opens it; false when the file exists
    // already or cannot be made.
    bool create();
    bool isOpen() const { return m_open; }
    // Closes the connection and removes it; safe to call when closed.
    void close();

    // What exec() ran: the rows of a query, read one at a time (a failure part-way sets the database's error():
    // never take it for the last row), or what a change did. Let it die before close() (close() ends it).
    class Query {
    public:
        Query() = default;
        Query(Query &&other) noexcept;
        Query &operator=(Query &&other) noexcept;
        ~Query();
        // Moves to the next row; false after the last one and on a failure (error() of its database tells which).
        bool next();
        // A cell of the row next() moved to, as Row::value gives it; the row with its column names.
        QVariant value(int column) const;
        QSqlRecord record() const;
        // The rows the change made, changed or deleted (-1 for a query); the key of the row it inserted (none: null).
        int numRowsAffected() const { return m_changes; }
        QVariant lastInsertId() const { return m_insertId ? QVariant(m_insertId) : QVariant(); }

    private:
        friend class mDatabase;
        Query(mDatabase *db, void *statement, bool onRow, int changes, qint64 insertId)
            : m_db(db), m_stmt(statement), m_first(onRow), m_changes(changes), m_insertId(insertId) {}
        void end();
        mDatabase *m_db = nullptr;
        void *m_stmt = nullptr; // null after the last row: the statement is finished then
        bool m_first = false;   // the first row, stepped to when it ran, not yet handed
        bool m_onRow = false;
        int m_changes = -1;
        qint64 m_insertId = 0;
    };
    // Runs one statement with its values bound in order (a text with a lone
    // surrogate goes in with U+FFFD for it, store/mText.h). error() tells the outcome.
    Query exec(const QString &sql, const QVariantList &values = {});
    // Runs a query and reads every row (each a list of the selected columns).
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {});
    // The rows of one query on `file`, connected for it alone; false when the
    // file can't be opened or the query fails (`cause` then tells why). With
    // `whole`, a read that decides: the file's pages are checked first
    // (checkWhole), and a file that can't be read whole gives no rows.
    static bool rowsOf(const QString &file, const QString &sql, const QVariantList &values, QList<QVariantList> &out,
                       QString *cause = nullptr, bool whole = false);
    // Inserts one row; column names must be constants.
    bool insert(const QString &table, const QStringList &columns, const QVariantList &values);

    // Use mTransaction (below), never these by hand: many rows go in one transaction.
    bool transaction();
    bool commit();
    bool rollback();

    // Attaches another database file under `schema` (a constant) to this
    // connection: its tables are `schema.table`, and a transaction covers both
    // files (the engine commits them together or not at all). Only an existing
    // file is attached. Prefer the scope `Attached`, which detaches it again.
    bool attach(const QString &file, const QString &schema);
    // An attached file for a scope: attached as it is made (ok() tells whether it was), detached as it goes,
    // keeping the outcome of the steps before (a person is told the work's failure, never the detach's).
    // Declare it before the transaction and the queries that use it, so that they end first.
    class Attached {
    public:
        Attached(mDatabase &db, const QString &file, const QString &schema);
        ~Attached();
        Attached(const Attached &) = delete;
        Attached &operator=(const Attached &) = delete;
        bool ok() const { return m_ok; }

    private:
        mDatabase &m_db;
        QString m_schema;
        bool m_ok;
    };

    // The error flag of the last operation and its text.
    bool error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    // The engine's (extended) result code of the last failure; 0 when there is
    // none or the failure came from no statement (not connected, no file).
    int errorCode() const { return m_errorCode; }
    // Why the last step failed, in a person's words, where the disk, the
    // folder or a file is the cause, naming it: "The file <name> is damaged."
    // (the file that holds found damage), "The data folder <path> was moved or
    // removed while Halvorn was running." (or "The file <name> was …"), "The
    // file <name> cannot be written." (or "The data folder <path> cannot be
    // written."), kDiskFull; empty for anything else.
    QString cause() const;
    // Whether the last failure found the file damaged (not a database, or a
    // page that can't be read as one): a read that stopped there is no end of the rows.
    bool damaged() const;
    // The file that holds the damage the last failure found: this connection's
    // own file or an attached one (each is checked to tell which); empty when
    // no damage was found. That file is marked (mDataFolder::markDamaged), and
    // errorText() names it.
    QString damagedFile() const { return m_damagedFile; }

    // Before a file of this connection ("main", or the schema of an attached
    // one) is read whole or a decision is taken from a read of it: the file is
    // what the store left there (its stamp after the start's check, the
    // store's own commits, a check that passed), or every page of it is checked
    // now (the engine's quick check and the header). False when it finds
    // damage (the file marked; error(), damaged() and errorText() tell it as a
    // read that found it, also for a file found damaged before and unchanged
    // since), when the file was removed, or put in the place of the one this
    // connection opened or of the one the store left (cause() tells it), and
    // when the check could not run. A sound file found marked loses its mark:
    // it may be written again.
    bool checkWhole(const QString &schema = QStringLiteral("main"));
    // Checks every page of every file of this connection (its own and each
    // attached one) before a whole rewrite (every row of an account rewritten
    // or deleted): the engine's quick check, always, whatever the files' stamps
    // tell (damage a failing disk leaves changes no stamp). Call it inside the
    // rewrite's transaction, so that nothing changes between the check and the
    // rewrite. False when it finds damage: every file that holds some is marked,
    // the first is damagedFile() and named in errorText(), and error() and
    // damaged() tell it; false too (not damaged()) when the check could not run.
    bool checkBeforeRewrite();
    // Before a decision rests on a read of a file of this connection (a key
    // found free, no row found, fewer rows than there are: a page whose cells
    // damage hides passes a plain read): as checkWhole; with `table`, a file
    // not as the store left it has that table and its indexes checked (a large
    // file's small table), and one found damaged before too (damage elsewhere
    // in the file is no part of the decision).
    bool checkBeforeDecide(const QString &schema = QStringLiteral("main"), const QString &table = QString());
    // Whether a file was found damaged in this run (pinned by any connection):
    // from then on no statement of this program writes it. A statement that
    // would (insert, update, delete, a change of its tables, VACUUM, a pragma
    // that writes) is refused as it is prepared, told as damage of that file
    // (damaged(), damagedFile(), cause()); reads go on. Until its mark is taken
    // away: a check of every page finds the file sound (a sound copy put in its
    // place is checked so before the first write to it).
    static bool foundDamagedInRun(const QString &file);
    // Forgets what the store left in every file: the data folder is free for
    // others (its lock released); the next start's check notes it again.
    static void forgetLeft();
    // Notes that a file passed a check of every page just now (the start's).
    static void passedCheck(const QString &file);
    // True when the file passed a check of every page and has not changed since.
    static bool unchangedSinceCheck(const QString &file);
    // The name of the file a cause() tells damaged ("The file <name> is
    // damaged." or "… is not a database."), `what` then "damaged" or "not a
    // database"; empty for any other cause.
    static QString damagedName(const QString &cause, QString *what = nullptr);
    // `message` followed by cause() when there is one: what a person is told
    // when a write failed.
    QString withCause(const QString &message) const { return withCause(message, cause()); }
    // `message` followed by `cause` (a cause() handed up by a store module).
    static QString withCause(const QString &message, const QString &cause);
    // The same followed by `then`, what the person is told after the cause
    // (advice, what was kept): the cause always comes before it.
    static QString withCause(const QString &message, const QString &cause, const QString &then);
    // The words for an engine result code (the one place that maps them).
    static QString causeOf(int code);
    static const QString kDiskFull;    // "The disk is full."
    static const QString kNotWritable; // "The file cannot be written.": causeOf's words, cause() names the file
    // The cause a folder or a file that is no longer where it was gives; empty
    // while the file (and its folder) is there.
    static QString goneCause(const QString &file);
    // The cause a file put in the place of another gives: "The file <name> was
    // replaced while Halvorn was running. …".
    static QString replacedCause(const QString &file);
    // The cause a sound file someone else changed gives, the step that met it
    // refused and the file taken: "bW7KkvJL.dat was changed by another program
    // while Halvorn was running: the list now shows what the file holds." (the
    // journal), "The file <name> was changed by another program while Halvorn
    // was running." (any other). isChangedCause: the journal's, a whole message.
    static QString changedCause(const QString &file);
    static bool isChangedCause(const QString &cause);
    // Whether a file someone else changed was taken since the last call (its
    // window reads it afresh then): answers once.
    static bool takenAfresh(const QString &file);
    // How many files someone else changed were taken in this run: a step that asked a question goes no further
    // when one was taken while it was open.
    static int changesTaken();
    // The outcome of the last operation, kept across a step that follows a
    // failure (a rollback, a detach): what a person is told is the failure.
    struct Outcome {
        bool error = false;
        QString text;
        int code = 0;
        QString damagedFile;
        QString cause;
    };
    Outcome outcome() const { return {m_error, m_errorText, m_errorCode, m_damagedFile, m_cause}; }
    void restore(const Outcome &o);

    // Table names of the file on `schema` ("main", or an attached file's name); empty when it can't be read.
    QStringList tables(const QString &schema = QStringLiteral("main"));
    // Whether a table of that name exists there, names compared without regard to case.
    bool hasTable(const QString &name, const QString &schema = QStringLiteral("main"));
    // Column names of a table there, lower case; empty when there is no such table.
    QStringList columns(const QString &table, const QString &schema = QStringLiteral("main"));

    // What an existing file holds. A transaction that a crash left unfinished
    // (a hot `-journal` beside the file) is rolled back first, as the engine does
    // on any open; a file that is no sound database is left as it is.
    // Full checks every page; Quick checks the header, the size, the schema and
    // both ends of every table, reading a few pages only whatever the file's size.
    enum class State { Ok, Missing, Empty, Damaged, Unreadable };
    enum class Check { Quick, Full };
    static State probe(const QString &path, Check depth = Check::Full);

    // An identifier (a table or column name read from a file) quoted for SQL.
    static QString quoted(const QString &identifier);

    // ---- values ------------------------------------------------------------------
    // Read every column through toText/toInt/toBool: they accept any storage class other writers used. Dates are
    // ISO texts (today()), Booleans 1/0. Raw bytes (digests, the session key) are bound as QByteArray and read with
    // "select cast(col as blob)", so that a text another writer stored comes back byte for byte.
    // The bound form of a text for a column declared "string" (numeric affinity):
    // a text that the engine would turn into a number ("007", "1.0", " 12") goes
    // in as UTF-8 bytes so that it reads back exactly; any other text as text.
    // Use the same form to compare such a column with a text.
    static QVariant text(const QString &s);
    // A value of any storage class read as text (null reads as empty text; a real
    // number reads the way the engine writes it, "1.0" for one).
    static QString toText(const QVariant &v);
    // A value of any storage class read as a signed 32-bit integer (null or
    // non-numeric text reads as 0).
    static qint32 toInt(const QVariant &v);
    // A value of any storage class read as a Boolean: a non-zero number, or the
    // text "true" in any case; anything else is false.
    static bool toBool(const QVariant &v);
    // Today as an SQL date text.
    static QString today();

    // ---- fast reads ------------------------------------------------------------
    // The current row of a fast read (read()), its cells taken straight from the
    // engine's statement. Every cell reads exactly as exec() would give it:
    // value() is the QVariant the QSQLITE driver makes, and toText/toInt/toBool
    // answer what the static functions of the same names answer for that value,
    // without making the QVariant where the cell's storage class allows.
    class Row {
    public:
        int count() const;
        // The engine's kind of a cell's value.
        enum class Kind { Null, Integer, Real, Text, Blob };
        Kind kind(int column) const;
        // The bytes of a text or blob cell as the engine holds them; null for
        // any other. Valid until the next row.
        QByteArrayView bytes(int column) const;
        QVariant value(int column) const;
        QString toText(int column) const;
        qint32 toInt(int column) const;
        bool toBool(int column) const;
        // The bytes of a text cell made of ASCII characters only (the same bytes
        // as toText(column).toLatin1()); null for any other cell. Valid until
        // the next row.
        QByteArrayView ascii(int column) const;
        // The UTF-8 bytes of toText(column) (what toText(column).toUtf8() gives):
        // a text cell of valid UTF-8 is handed as the engine holds it (valid
        // until the next row); any other cell is converted into `scratch`,
        // which the answer then views.
        QByteArrayView utf8(int column, QByteArray &scratch) const;

    private:
        friend class mDatabase;
        explicit Row(void *statement) : m_stmt(statement) {}
        void *m_stmt;
    };
    // Runs a query with its values bound in order (as exec() binds them) on the
    // engine's own handle of this connection and calls `each` for every row, in
    // order, until it answers false. False, with error() and errorText(), when
    // the connection is closed, the statement can't be prepared or a row can't
    // be read; the rows before the failure were handed over.
    bool read(const QString &sql, const QVariantList &values, const std::function<bool(const Row &)> &each);

    // ---- statements run many times ---------------------------------------------
    // A statement prepared once and run for many rows: no statement text is parsed
    // again and no value list is made per row. Values are bound in order as exec()
    // binds them (a text with a lone surrogate goes in with U+FFFD for it). Each run
    // in a new transaction passes the write guard again. Let it die before close().
    class Statement {
    public:
        Statement(Statement &&other) noexcept;
        Statement &operator=(Statement &&) = delete;
        ~Statement();
        // False when the statement could not be prepared (error() of its database tells why).
        bool isValid() const { return m_stmt != nullptr; }
        // Runs it once with these values; false on failure, with error() and
        // errorText() of its database set.
        bool run(std::initializer_list<QVariant> values);
        bool run(const QVariantList &values);

    private:
        friend class mDatabase;
        Statement(mDatabase *db, void *statement) : m_db(db), m_stmt(statement) {}
        template <typename Values> bool runWith(const Values &values);
        mDatabase *m_db;
        void *m_stmt;
        QList<QByteArray> m_texts; // the UTF-8 of each text bound, kept for the next row
    };
    Statement statement(const QString &sql);

private:
    friend class mWriteGuard;
    // The engine's handle of the open connection (a `sqlite3 *`); null when closed.
    void *engine() const { return m_handle; }
    bool openConnection(bool mayCreate);
    // The one way a statement is made: prepared on the engine's handle (`persistent`: for many runs), the write
    // guard naming what it writes and deciding whether it may run. Null, with the error set, otherwise.
    void *prepareStatement(const QString &sql, bool persistent);
    // Binds values in order to a statement; false (the error set) when one can't be bound.
    bool bindAll(void *statement, const QVariantList &values);
    // A statement made here ends: finalized unless close() ended it already.
    void release(void *statement);
    bool isLive(void *statement) const { return m_live.contains(statement); }
    // Sets the outcome of the last operation; a failure takes the engine's
    // result code of the connection when it is open. The one place where damage
    // the engine reports (any statement, its prepare step, a commit) is pinned
    // on the file that holds it and marked (foundDamage).
    void setError(bool failed, const QString &text = {});
    // setError from the engine's own message of the last failure (or success).
    void setEngineError(bool failed);
    // Damage found by a check of every page: the files that hold it marked, the
    // first named.
    void checkFound(const QStringList &files);
    // A data file of this connection that holds none of its own tables and the
    // whole set of another data file's (that file's copy), named in words; empty
    // when there is none.
    QString strangerCause() const;
    // Damage pinned: the files marked damaged (each checked in full at the next
    // start), the first one named the damaged file, `text` the error text.
    void pinDamage(const QStringList &files, const QString &text);
    // One file's check of every page, always (a whole rewrite's). False when
    // the check could not run (the error set); else `found` is empty when the
    // file is sound (its stamp noted, its mark taken away), or holds what the
    // engine found.
    bool checkFile(const QString &schema, const QString &file, QStringList &found);
    // The file of `schema` is what the store left there, or is checked in full
    // now (`checked` then true); false (the error set) when it is damaged,
    // gone or replaced, or the check could not run.
    // With `table`, a file not as the store left it has its header and that table checked (nothing noted).
    bool checkLeft(const QString &schema, const QString &file, bool *checked = nullptr,
                   const QString &table = QString());
    // checkWhole and checkBeforeDecide: one file of the connection (one table of it, when named).
    bool checkOne(const QString &schema, const QString &table);
    // Notes the file of `schema` as this connection opened it.
    void noteOpened(const QString &schema);
    // The cause a file of this connection gives that is no longer the one it
    // opened, or not the one the store left (and not one found damaged, whose
    // sound copy may take its place); empty otherwise.
    QString replacedNow(const QString &schema, const QString &file) const;
    // A step refused before any statement ran: `cause` is what cause() tells.
    void refuse(const QString &cause);
    // How damaged files are named in an error text: the file and that it is damaged (what the engine found there
    // is no person's reading and goes nowhere).
    static QString damagedText(const QStringList &files, bool notDatabase = false);
    // The header of a database file: its first 100 bytes, a page size the
    // engine makes, and a file no shorter than the pages the header counts.
    static bool headerSound(const QString &path);
    // A failure found damage: find the file of this connection that holds it,
    // mark it and name it in the error text.
    void foundDamage();
    // The file of one schema of this connection, as the engine names it;
    // empty when the schema is not attached or has no file.
    QString schemaFile(const QString &schema) const;
    // The files of this connection by schema ("main" first).
    QList<std::pair<QString, QString>> schemaFiles() const;
    // The cause of a failure just met, while the connection still tells its
    // files (cause()).
    QString causeNow() const;
    // Runs one statement straight on an engine handle, outside the guard and the outcome (the checks' own
    // statements), and gives its `column`'s texts; the engine's result code (SQLITE_DONE when every row was read).
    static int engineTexts(void *engine, const QString &sql, QStringList &out, int column = 0);
    // The engine's check of every page of one schema (of one table, when named): "ok", else what it found; empty
    // when the check could not run (busy, no memory).
    static QStringList quickCheck(void *engine, const QString &schema, const QString &table = QString());

    QString m_path;
    QString m_name;
    bool m_open = false;
    void *m_handle = nullptr;
    bool m_error = false;
    QString m_errorText;
    int m_errorCode = 0;
    QString m_damagedFile;
    QString m_cause;
    QString m_attaching; // the file being attached, while it is
    // The files this connection has open, by schema: where each was (device, inode) when it was opened.
    struct Opened {
        QString schema;
        quint64 device = 0, inode = 0;
    };
    QList<Opened> m_opened;
    QSet<void *> m_live; // the statements made here and not yet ended
    mWriteGuard m_guard{*this};
};

// A transaction that rolls back when it goes out of scope unless commit() was
// called and succeeded. Use it where a routine has several ways out:
//     mTransaction t(db);
//     if (!t.started()) return false;
//     ... each failure just returns ...
//     return t.commit();
//
// Declare queries after it (or in an inner block), so that they end before the
// rollback. The database's error() and errorText() after the rollback still tell
// the failure that led to it (a failed commit, the statement that failed), never
// the rollback's own outcome.
class mTransaction {
public:
    explicit mTransaction(mDatabase &db) : m_db(db), m_open(db.transaction()) {}
    ~mTransaction() { rollback(); }
    mTransaction(const mTransaction &) = delete;
    mTransaction &operator=(const mTransaction &) = delete;

    bool started() const { return m_open; }
    // True when the transaction was committed; after a failed commit it is rolled back.
    bool commit()
    {
        if (!m_open) return false;
        if (m_db.commit()) {
            m_open = false;
            return true;
        }
        rollback();
        return false;
    }
    void rollback()
    {
        if (!m_open) return;
        const mDatabase::Outcome failure = m_db.outcome();
        m_db.rollback();
        m_db.restore(failure);
        m_open = false;
    }

private:
    mDatabase &m_db;
    bool m_open;
};
