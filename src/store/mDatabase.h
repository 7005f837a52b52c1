#pragma once
// A database object: one single-file SQLite database reached through its own,
// uniquely named QSQLITE connection. Make one on a file, connect it around an
// operation (connect, statements, commit after writes, close) and keep no query
// alive past close(). Every value is bound; table and column names come from
// constants only.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class mDatabase {
public:
    explicit mDatabase(const QString &path = {});
    ~mDatabase();
    mDatabase(const mDatabase &) = delete;
    mDatabase &operator=(const mDatabase &) = delete;

    void setPath(const QString &path);
    QString path() const { return m_path; }

    // Opens an existing file; never creates one. False when the file is missing,
    // cannot be opened or is not a database (errorText() tells why).
    bool connect();
    // Creates a new, empty database file and opens it; false when the file exists
    // already or cannot be made.
    bool create();
    bool isOpen() const { return m_open; }
    // Closes the connection and removes it; safe to call when closed.
    void close();

    // Runs one statement with its values bound in order (a text with a lone
    // surrogate goes in with U+FFFD for it, store/mText.h). error() tells the outcome.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // Runs a query and reads every row (each a list of the selected columns).
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {});
    // Inserts one row; column names must be constants.
    bool insert(const QString &table, const QStringList &columns, const QVariantList &values);

    bool transaction();
    bool commit();
    bool rollback();

    // A statement prepared once and run many times with run(): for many rows.
    // An invalid query (error() set) when the statement can't be prepared.
    QSqlQuery prepare(const QString &sql);
    // Runs a prepared statement with its values bound in order; false on failure.
    bool run(QSqlQuery &query, const QVariantList &values);
    // Attaches another database file under `schema` (a constant) to this
    // connection: its tables are `schema.table`, and a transaction covers both
    // files (the engine commits them together or not at all). Only an existing
    // file is attached.
    bool attach(const QString &file, const QString &schema);

    // The error flag of the last operation and its text.
    bool error() const { return m_error; }
    QString errorText() const { return m_errorText; }

    // Table names of the database; empty when it can't be read.
    QStringList tables();
    // Whether a table of that name exists, names compared without regard to case.
    bool hasTable(const QString &name);
    // Column names of a table, lower case; empty when there is no such table.
    QStringList columns(const QString &table);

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

private:
    bool openConnection(bool mayCreate);
    bool finish(bool (QSqlDatabase::*step)());
    void setError(bool failed, const QString &text = {});

    QString m_path;
    QString m_name;
    bool m_open = false;
    bool m_error = false;
    QString m_errorText;
};

// A transaction that rolls back when it goes out of scope unless commit() was
// called and succeeded. Use it where a routine has several ways out:
//     mTransaction t(db);
//     if (!t.started()) return false;
//     ... each failure just returns ...
//     return t.commit();
class mTransaction {
public:
    explicit mTransaction(mDatabase &db) : m_db(db), m_open(db.transaction()) {}
    ~mTransaction()
    {
        if (m_open) m_db.rollback();
    }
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
        m_db.rollback();
        m_open = false;
        return false;
    }
    void rollback()
    {
        if (m_open) m_db.rollback();
        m_open = false;
    }

private:
    mDatabase &m_db;
    bool m_open;
};
