#pragma once
// The connection to the physician's report server (a MariaDB server reached
// through the MariaDB client library, which verifies the server's certificate
// and name before the login is sent). One object serves one operation: make
// it, `setup`, `Connect`, run its statements, `Close` (or drop it). Settings:
// the host and port from the preferences "mhst" and "mprt"; the report
// account's name, password and the optional CA file from the credential store
// (never from the preferences).
//
// `wtQN_model` (print/wtQN_model.h) is one connection to the report server, on the MariaDB client library itself
// (`libmariadb`, `MYSQL*`; Qt's QMYSQL can't ask it to check the server's name): `setup()` reads "mhst", "mprt" and
// the report account from the credential store (`mCredentials::kReportUser`, `kReportPassword`, `kReportCA`; never
// the preferences; an item the store keeps back is `StoreLocked`), `Connect()` refuses an empty host, a port outside
// 1–65535, a locked store or a missing password before trying, sets 10 s connect/read/write time-outs, always speaks TCP to the host and port set (`MYSQL_OPT_PROTOCOL`:
// "localhost" is no socket file) and asks for TLS; with a CA file the client checks, before the login, that the server offers TLS, that the CA signed its
// certificate and that the host (name or address) is among the certificate's names (`Certificate`, `Name`, `NoTls`).
// `mayTry()` tells whether `Connect()` would try at all; `checksServer()` whether a CA file is set (without one the
// report asks first). `failure()` / `failureText()` give why it failed in a person's words. `test()` (saved host and port) and
// `test(host, port)` (the preferences window's fields) answer whether the server answered and show the "Corlaven
// Error" alert with that cause when not. Make one object per operation; writes go in `Transaction()` / `Commit()`,
// `Rollback()` on any failure. Its statements live there (`SQLExecute`, `SQLSelect` with bound values, `findRow(id,
// lock)`, `InsertRecord`, `UpdateRecord`); `rbc_rprtCore` keeps the steps and messages.
//
// server/report-server.sql creates the server side. Tests that need a server use tests/support/MariaServer.h (a
// throwaway mariadbd on a free 127.0.0.1 port, optionally with TLS and its own CA; `reissue(name)` gives it a
// certificate of the same CA for another name), never a system server.
#include "store/mCredentials.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

class Dictionary;
struct st_mysql;

class wtQN_model {
public:
    // The server's database and table: constants, never taken from outside.
    static const QString kDatabase; // "bW7KwtQN.dat"
    static const QString kTable;    // "kvJL"
    // The columns of the report row that the program may write.
    static const QStringList kColumns;
    // The account name used when the installation stores none.
    static const QString kDefaultUser; // "kvJL"
    // Seconds before a connect or a read gives up.
    static constexpr int kTimeout = 10;

    static const QString kAlertTitle; // "Corlaven Error"
    // The alert of a failed test: the two sentences of kAlertStart and
    // kAlertEnd with the cause between them.
    static const QString kAlertStart; // "Unable to connect to the Corlaven server."
    static const QString kAlertEnd;   // "Please contact your physician for further instructions."
    static QString alertMessage(const QString &cause);

    // Why a connection was not made, or was given up.
    enum class Failure {
        None,
        Settings,    // no host, or no port of 1 to 65535
        NoPassword,  // the credential store holds no report password: nothing tried
        StoreLocked, // the credential store stayed locked or did not answer: nothing tried
        Unreachable, // nothing answered at the host and port
        Refused,     // the server refused the account or its password
        Certificate, // the server's certificate was not accepted
        Name,        // the certificate is good but made out to another host
        NoTls,       // a CA file is set and the server offers no TLS
        CaFile,      // the CA file set can't be read (not there, a folder, not readable): nothing tried
        Other,       // the client's own message says it
    };

    wtQN_model();
    virtual ~wtQN_model();
    wtQN_model(const wtQN_model &) = delete;
    wtQN_model &operator=(const wtQN_model &) = delete;

    // Fills the settings: host, user name, password, port, encryption. Connects
    // nothing and reports nothing.
    virtual void setup();
    // Sets up, connects and asks the server for its databases: true when it
    // answered with rows; on false the person was told why ("Corlaven Error").
    virtual bool test();
    // The same test of the given host and port (the preferences window's
    // fields, saved or not) with the account of the credential store.
    bool test(const QString &host, const QString &portText);

    // Whether the saved host and port can be used: a host that is not empty and
    // a port of 1 to 65535 written in decimal digits. (The client would take an
    // empty host for a local socket.)
    bool settingsUsable() const;
    // A port as the link takes it: 1 to 65535 written in decimal digits; 0 for
    // any other text.
    static int portNumber(const QString &text);

    // Whether Connect would try the server at all: false (with the failure
    // Connect would give) when the host or port is not usable, the credential
    // store kept the account back or holds no password, or the CA file set
    // can't be read.
    bool mayTry();
    // The CA file's path as set in the credential store, a "~" or "~/" at its
    // start read as the home folder; any other path as it stands.
    static QString caPath(const QString &set);
    // Why the CA file at `path` (a path caPath gave) can't be read, in words
    // that follow its name ("is not there", "is a folder, not a file", …);
    // empty when it can be read.
    static QString caUnreadable(const QString &path);

    // Whether a CA file is set, so that the link is enciphered and the server
    // checked before the login; without one the link is enciphered only when
    // the server offers TLS, and the server is not checked.
    bool checksServer() const { return !m_caFile.isEmpty(); }

    // Connects with the settings of `setup`; false (and nothing tried) when the
    // host or port is not usable, there is no password or the credential store
    // did not hand over the account. With a CA file the link must be
    // enciphered, the server's certificate signed by that CA and made out to
    // the host (its name or address among the certificate's names), all before
    // the login is sent; a server without TLS is refused.
    bool Connect();
    // Why the last Connect failed (None after a good one), and that reason in
    // words a person can act on (after a good Connect: a failed statement's).
    Failure failure() const { return m_failure; }
    QString failureText() const;
    // Selects the report database (`USE`).
    bool useDatabase();
    // A query's rows: each row's cells as texts (a null cell is a null text).
    using Rows = QList<QStringList>;
    // Runs one statement with its values bound in order; rows it gives are dropped.
    bool SQLExecute(const QString &sql, const QVariantList &values = {});
    // Runs one query with its values bound in order: its rows, none on failure.
    std::optional<Rows> SQLSelect(const QString &sql, const QVariantList &values = {});
    // Inserts a row into `kTable`: a column for each key of `record` that is one
    // of `kColumns`, with its value bound.
    bool InsertRecord(const Dictionary &record);
    // Updates the row of `id`: every key of `record` that is one of `kColumns`.
    bool UpdateRecord(qint32 id, const Dictionary &record);
    // The rows of `id` in `kTable`: how many the server gives, -1 when the
    // select failed. `lock` holds them until the transaction ends (FOR
    // UPDATE). `sameId` (when given) tells whether the last row's `id` reads
    // back as `id`.
    int findRow(qint32 id, bool lock = false, bool *sameId = nullptr);
    bool Transaction();
    bool Commit();
    bool Rollback();
    void Close();

    // The error flag and message of the last call.
    bool Error() const { return m_error; }
    QString ErrorMessage() const { return m_errorText; }

    // What `setup` filled in (the password is never handed out).
    QString host() const { return m_host; }
    QString portText() const { return m_portText; }
    QString userName() const { return m_user; }

private:
    void setError(bool failed, const QString &text = {});
    bool fail(Failure why, const QString &text);
    bool runTest();
    bool run(const QString &sql, const QVariantList &values, Rows *rows);
    bool runBound(const QString &sql, const QVariantList &values, Rows *rows);
    bool lastFailed();
    bool finish(bool done);
    // The CA file as set, and the path read where "~" stood for the home folder.
    QString caShown() const;

    st_mysql *m_mysql = nullptr;
    QString m_host;
    QString m_portText;
    QString m_user;
    QString m_password;
    QString m_caFile; // the path the client reads (caPath of the item set)
    QString m_caSet;  // the item as set, for the messages
    QString m_caWhy;  // why the CA file can't be read; empty when it can
    // What the credential store answered when it kept an item back (Locked,
    // NoStore, Busy); Found when it kept nothing back.
    mCredentials::Lookup m_storeKept = mCredentials::Lookup::Found;
    Failure m_failure = Failure::None;
    bool m_error = false;
    QString m_errorText;
};
