#pragma once
// A throwaway MariaDB server for tests: its own data folder in a temporary
// folder (from mariadb-install-db), its own socket, a free TCP port on
// 127.0.0.1, no anonymous users; optionally TLS with a certificate signed by a
// CA made for it. It is stopped (and its folder removed) by stop() or the
// destructor. No test ever talks to a system server.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

class MariaServer {
public:
    MariaServer();
    ~MariaServer();
    MariaServer(const MariaServer &) = delete;
    MariaServer &operator=(const MariaServer &) = delete;

    // Whether the server and client programs are installed.
    static bool available();

    // Starts the server; with `tls` it offers TLS with a certificate signed by
    // caFile() whose names are 127.0.0.1, localhost and this machine's host name
    // (its subject is none of them). False (see errorText()) when it did not come up.
    bool start(bool tls = false);
    // A running TLS server takes a new certificate from the same CA, made out
    // to `name` only (a host name); an empty name gives back the first one.
    bool reissue(const QString &name);
    // This machine's host name.
    static QString hostName();
    void stop();
    bool isRunning() const;

    int port() const { return m_port; }
    QString socket() const { return m_dir.path() + QStringLiteral("/sock"); }
    // The CA that signed the server's certificate (TLS only), and a CA that did not.
    QString caFile() const { return m_dir.path() + QStringLiteral("/ca.pem"); }
    QString otherCaFile() const { return m_dir.path() + QStringLiteral("/other-ca.pem"); }
    QString errorText() const { return m_error; }

    // Runs SQL as the server's root through its socket; the output (tab
    // separated, no column names) goes to `out`. False on a client error.
    bool rootSql(const QString &sql, QString *out = nullptr);
    // Loads an SQL script after `prefix` (e.g. "SET @report_password='x';"),
    // stopping at the first error; what it printed goes to `out`.
    bool loadScript(const QString &path, const QString &prefix, QString *out = nullptr);
    // How many connections (failed logins too) the server has taken so far,
    // this question's own included: each call adds one.
    int connections();

    // A TCP port nothing listens on now.
    static int freePort();

private:
    bool run(const QString &program, const QStringList &args, const QByteArray &input, QString *out, int msecs);
    bool makeCertificates();
    bool makeServerCertificate(const QString &name);

    QTemporaryDir m_dir;
    QProcess *m_server = nullptr;
    int m_port = 0;
    QString m_error;
};
