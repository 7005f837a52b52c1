/*
 * Runs external programs to set up a private database server, start it, query it and shut it down.
 * start() makes the data folder and certificates when they do not exist yet, launches the server
 * and then polls it until it answers. SQL goes through rootSql(), which feeds a command-line
 * client over the socket, so it needs a server that is up. Short-lived programs all pass through
 * run(), which leaves the reason for a failure in m_error. The data folder and certificates live
 * in m_dir and outlast stop(), so a later start() finds them again.
 */
#include "MariaServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A fixed path, since sbin folders are often not on an ordinary user's PATH; the other programs
// are looked up there.
const QString kServer = QStringLiteral("/usr/sbin/mariadbd");

// Empty when the program is not on the PATH, which is what available() tests for.
QString program(const QString &name) { return QStandardPaths::findExecutable(name); }

// Small, quick to make: the tests hold a few rows.
// Each server keeps its temporary files in a folder of its own: a server
// starting elsewhere removes leftover temporary tables from the folder it uses.
QStringList engineOptions(const QString &tmp)
{
    // Both mariadb-install-db and the server get this same list: InnoDB refuses to start when the
    // ibdata1 size it is told does not fit the file already made.
    return {QStringLiteral("--tmpdir=") + tmp, QStringLiteral("--innodb-log-file-size=4M"),
            QStringLiteral("--innodb-buffer-pool-size=16M"),
            QStringLiteral("--innodb-data-file-path=ibdata1:4M:autoextend"), QStringLiteral("--skip-name-resolve")};
}

// The server refuses to run as root unless told so with --user=root, hence this test before both
// the install and the start.
bool asRoot() { return ::geteuid() == 0; }
} // namespace

QString MariaServer::hostName()
{
    // Zero-filled, with the last byte held back from gethostname, so the text is terminated even
    // when a long name is cut.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return QString::fromLocal8Bit(name);
}

MariaServer::MariaServer() = default;

// m_dir is destroyed after this body, so the server has ended before its folder is removed.
MariaServer::~MariaServer() { stop(); }

bool MariaServer::available()
{
    return QFileInfo(kServer).isExecutable() && !program(QStringLiteral("mariadb-install-db")).isEmpty()
           && !program(QStringLiteral("mariadb")).isEmpty() && !program(QStringLiteral("openssl")).isEmpty();
}

int MariaServer::freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick an unused port; getsockname then tells which. The result stays 0
    // when any step fails.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool MariaServer::run(const QString &prog, const QStringList &args, const QByteArray &input, QString *out, int msecs)
{
    QProcess p;
    p.start(prog, args);
    if (!p.waitForStarted(5000)) {
        m_error = prog + QStringLiteral(": did not start");
        return false;
    }
    if (!input.isEmpty()) p.write(input);
    // The client reads its SQL from standard input until it ends; without this close it would wait
    // for more until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(msecs)) {
        p.kill();
        p.waitForFinished(2000);
        m_error = prog + QStringLiteral(": timed out");
        return false;
    }
    // Filled before the exit code is looked at, so a caller also gets what a failing program
    // printed.
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = prog + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

bool MariaServer::makeCertificates()
{
    const QString openssl = program(QStringLiteral("openssl"));
    const QString d = m_dir.path() + QLatin1Char('/');
    // Makes a self-signed certificate and its key: "ca" gives ca.pem and ca-key.pem. With -nodes
    // the key has no passphrase, so no step stops to ask for one.
    const auto ca = [&](const QString &name, const QString &cn) {
        return run(openssl,
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=") + cn, QStringLiteral("-keyout"),
                    d + name + QStringLiteral("-key.pem"), QStringLiteral("-out"), d + name + QStringLiteral(".pem")},
                   {}, nullptr, 30000);
    };
    if (!ca(QStringLiteral("ca"), QStringLiteral("Halvorn test CA"))
        || !ca(QStringLiteral("other-ca"), QStringLiteral("Another test CA")))
        return false;
    return makeServerCertificate({});
}

bool MariaServer::makeServerCertificate(const QString &name)
{
    const QString openssl = program(QStringLiteral("openssl"));
    const QString d = m_dir.path() + QLatin1Char('/');
    QFile ext(d + QStringLiteral("server.ext"));
    if (!ext.open(QIODevice::WriteOnly)) return false;
    // The names a client may connect by go here. With an empty name the subject matches none of
    // them, so only these entries can satisfy a host name check; with "db.test", subject and entry
    // are both that name.
    ext.write(name.isEmpty()
                  ? QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:%1\n").arg(hostName()).toUtf8()
                  : QStringLiteral("subjectAltName=DNS:%1\n").arg(name).toUtf8());
    ext.close();
    // First a new key and a signing request, then the CA's signature. The names are passed at the
    // signing step, because x509 -req does not take them over from the request by default. The
    // files keep their paths, which reissue() relies on.
    return run(openssl,
               {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                QStringLiteral("-subj"),
                QStringLiteral("/CN=") + (name.isEmpty() ? QStringLiteral("Halvorn test server") : name),
                QStringLiteral("-keyout"), d + QStringLiteral("server-key.pem"), QStringLiteral("-out"),
                d + QStringLiteral("server.csr")},
               {}, nullptr, 30000)
           && run(openssl,
                  {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                   d + QStringLiteral("server.csr"), QStringLiteral("-CA"), d + QStringLiteral("ca.pem"),
                   QStringLiteral("-CAkey"), d + QStringLiteral("ca-key.pem"), QStringLiteral("-CAcreateserial"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                   d + QStringLiteral("server.ext"), QStringLiteral("-out"), d + QStringLiteral("server.pem")},
                  {}, nullptr, 30000);
}

bool MariaServer::reissue(const QString &name)
{
    // The order matters: FLUSH SSL makes the server read again the files it was started with, so
    // the new ones must be in place first.
    return isRunning() && makeServerCertificate(name) && rootSql(QStringLiteral("FLUSH SSL"));
}

bool MariaServer::start(bool tls)
{
    // A second start() replaces the running server, whose data folder must be released first.
    stop();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString d = m_dir.path() + QLatin1Char('/');
    const QString data = d + QStringLiteral("data");
    const QString tmp = d + QStringLiteral("tmp");
    QDir().mkpath(tmp);
    // Only the first start installs; later ones keep the accounts and rows already there.
    if (!QFileInfo(data).isDir()) {
        QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                         QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")};
        if (asRoot()) args << QStringLiteral("--user=root");
        args << engineOptions(tmp);
        if (!run(program(QStringLiteral("mariadb-install-db")), args, {}, nullptr, 120000)) return false;
    }
    // server.pem is the last file makeCertificates() writes, so it stands for the whole set. A
    // restart therefore keeps a certificate made by reissue().
    if (tls && !QFileInfo::exists(d + QStringLiteral("server.pem")) && !makeCertificates()) return false;

    // Picked anew at each start, so port() has to be read again after a restart.
    m_port = freePort();
    // --no-defaults must come first to be accepted; it keeps the machine's own option files out.
    QStringList args{QStringLiteral("--no-defaults"),
                     QStringLiteral("--datadir=") + data,
                     QStringLiteral("--socket=") + socket(),
                     QStringLiteral("--port=%1").arg(m_port),
                     QStringLiteral("--bind-address=127.0.0.1"),
                     QStringLiteral("--pid-file=") + d + QStringLiteral("pid"),
                     QStringLiteral("--log-error=") + d + QStringLiteral("error.log"),
                     QStringLiteral("--skip-log-bin")};
    if (asRoot()) args << QStringLiteral("--user=root");
    args << engineOptions(tmp);
    if (tls)
        args << QStringLiteral("--ssl-ca=") + d + QStringLiteral("ca.pem")
             << QStringLiteral("--ssl-cert=") + d + QStringLiteral("server.pem")
             << QStringLiteral("--ssl-key=") + d + QStringLiteral("server-key.pem");
    else args << QStringLiteral("--skip-ssl");
    m_server = new QProcess;
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->setStandardErrorFile(QProcess::nullDevice());
    m_server->start(kServer, args);
    if (!m_server->waitForStarted(5000)) {
        m_error = QStringLiteral("mariadbd did not start");
        stop();
        return false;
    }
    QElapsedTimer t;
    t.start();
    // A started process does not accept connections at once, so a trivial query is retried. Failed
    // tries write to m_error, so errorText() means something only after a false return.
    while (!rootSql(QStringLiteral("SELECT 1"))) {
        // Gives up at once when the process has ended, otherwise after 60 seconds.
        if (m_server->state() != QProcess::Running || t.elapsed() > 60000) {
            QFile log(d + QStringLiteral("error.log"));
            // Replaces the client's last connection error with the final 2000 bytes of the
            // server's log, which tell more.
            m_error = QStringLiteral("mariadbd did not come up: ")
                      + (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000)) : QString());
            stop();
            return false;
        }
        QThread::msleep(100);
    }
    // Anonymous accounts would shadow a named one connecting from localhost.
    return rootSql(QStringLiteral("DROP USER IF EXISTS ''@'localhost', ''@'%1'; FLUSH PRIVILEGES;").arg(hostName()));
}

bool MariaServer::isRunning() const { return m_server && m_server->state() == QProcess::Running; }

void MariaServer::stop()
{
    // Harmless without a server, so start(), its failure paths and the destructor can all call it.
    if (!m_server) return;
    if (m_server->state() != QProcess::NotRunning) {
        m_server->terminate(); // SIGTERM: the server shuts down cleanly
        if (!m_server->waitForFinished(30000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
    delete m_server;
    // isRunning() and the next stop() test this pointer, so it must not outlive the object.
    m_server = nullptr;
}

bool MariaServer::rootSql(const QString &sql, QString *out)
{
    // Root has no password here, as the install step chose the "normal" method. SQL goes in as
    // input, not as an argument, so whole scripts fit.
    return run(program(QStringLiteral("mariadb")),
               {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socket(), QStringLiteral("-uroot"),
                QStringLiteral("-N"), QStringLiteral("-B")},
               sql.toUtf8(), out, 30000);
}

bool MariaServer::loadScript(const QString &path, const QString &prefix, QString *out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + path;
        return false;
    }
    // Prefix and script go to one client session, so variables set in the prefix are still there
    // for the script.
    return rootSql(prefix + QLatin1Char('\n') + QString::fromUtf8(f.readAll()), out);
}

int MariaServer::connections()
{
    QString out;
    if (!rootSql(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Connections'"), &out)) return -1;
    // The output is a line such as "Connections", a tab and "42"; the part after the tab gives 42.
    // Compare two readings, since start() adds connections of its own.
    return out.section(QLatin1Char('\t'), 1).trimmed().toInt();
}
