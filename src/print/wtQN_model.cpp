#include "print/wtQN_model.h"

#include "core/kvJL_logn.h"
#include "store/Dictionary.h"
#include "store/mCredentials.h"
#include "store/mPrefKeys.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>

const QString wtQN_model::kDatabase = QStringLiteral("bW7KwtQN.dat");
const QString wtQN_model::kTable = QStringLiteral("kvJL");
const QStringList wtQN_model::kColumns{
    QStringLiteral("id"),   QStringLiteral("pnom"), QStringLiteral("mnom"), QStringLiteral("snom"),
    QStringLiteral("phn"),  QStringLiteral("mphy"), QStringLiteral("mspn"), QStringLiteral("mcid"),
    QStringLiteral("immu"), QStringLiteral("adnr"), QStringLiteral("mflg"), QStringLiteral("d1st"),
    QStringLiteral("dlst"), QStringLiteral("dadd"), QStringLiteral("dmod"), QStringLiteral("vers")};
const QString wtQN_model::kDefaultUser = QStringLiteral("kvJL");
const QString wtQN_model::kAlertTitle = QStringLiteral("Corlaven Error");
const QString wtQN_model::kAlertStart = QStringLiteral("Unable to connect to the Corlaven server.");
const QString wtQN_model::kAlertEnd = QStringLiteral("Please contact your physician for further instructions.");

namespace {
QAtomicInteger<quint64> g_serial;
const QString kDriver = QStringLiteral("QMYSQL");

// The port as a number of 1 to 65535 written in decimal digits; 0 otherwise.
int portNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 5) return 0;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    const int n = text.toInt();
    return n >= 1 && n <= 65535 ? n : 0;
}

QString credential(const QString &item)
{
    QByteArray bytes;
    mCredentials *store = App() ? App()->credentialStore() : nullptr;
    if (!store || !store->readItem(item, bytes)) return {};
    return QString::fromUtf8(bytes);
}

// Whether the credential store can't be asked (locked, or not running).
bool storeDown()
{
    mCredentials *store = App() ? App()->credentialStore() : nullptr;
    return !store || !store->available();
}

// The client's error numbers, by what a person can do about them.
wtQN_model::Failure classify(int code)
{
    switch (code) {
    case 2002: // can't connect (socket or TCP)
    case 2003: // can't connect to the server on the host
    case 2005: // unknown host
    case 2006: // server gone away
    case 2013: // lost the connection (a server that never answers)
        return wtQN_model::Failure::Unreachable;
    case 1044: // access denied to the database
    case 1045: // access denied for the user
    case 1129: // host blocked
    case 1130: // host not allowed to connect
    case 1251: // authentication method not supported
    case 1698: // access denied (socket or plugin)
        return wtQN_model::Failure::Refused;
    case 2026: // TLS connection error: the certificate or the CA file
        return wtQN_model::Failure::Certificate;
    default: return wtQN_model::Failure::Other;
    }
}

// An identifier quoted for the server (the names are our constants).
QString quoted(const QString &name) { return QLatin1Char('`') + name + QLatin1Char('`'); }
} // namespace

wtQN_model::wtQN_model() : m_name(QStringLiteral("halvorn-report-%1").arg(++g_serial)) {}

int wtQN_model::portNumber(const QString &text) { return ::portNumber(text); }

wtQN_model::~wtQN_model() { Close(); }

void wtQN_model::setError(bool failed, const QString &text)
{
    m_error = failed;
    m_errorText = failed ? text : QString();
}

void wtQN_model::setup()
{
    const Dictionary *prefs = App() ? App()->prefs() : nullptr;
    m_host = prefs ? prefs->text(mPrefKeys::mhst) : QString();
    m_user = credential(mCredentials::kReportUser);
    if (m_user.isEmpty()) m_user = kDefaultUser;
    m_password = credential(mCredentials::kReportPassword);
    m_storeDown = m_password.isEmpty() && storeDown();
    m_portText = prefs ? prefs->text(mPrefKeys::mprt) : QString();
    m_caFile = credential(mCredentials::kReportCA);
}

bool wtQN_model::settingsUsable() const { return !m_host.trimmed().isEmpty() && portNumber(m_portText) != 0; }

QString wtQN_model::connectOptions() const
{
    // Time-outs so that a dead server can't hang the program; an SSL option so
    // that the session is enciphered whenever the server offers it, and the
    // server's certificate verified when the installation names its CA.
    QStringList options{QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(kTimeout),
                        QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(kTimeout),
                        QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(kTimeout)};
    if (!m_caFile.isEmpty()) options << QStringLiteral("SSL_CA=") + m_caFile;
    else options << QStringLiteral("SSL_CIPHER=");
    return options.join(QLatin1Char(';'));
}

bool wtQN_model::fail(Failure why, const QString &text)
{
    m_failure = why;
    setError(true, text);
    return false;
}

bool wtQN_model::Connect()
{
    Close();
    m_failure = Failure::None;
    if (!settingsUsable())
        return fail(Failure::Settings, QStringLiteral("The report server's host or port is not set."));
    // Never try a login without the password: the server would see the account
    // with an empty one.
    if (m_password.isEmpty())
        return fail(m_storeDown ? Failure::StoreLocked : Failure::NoPassword, QStringLiteral("No report password."));
    if (m_caFile.contains(QLatin1Char(';')))
        return fail(Failure::Other, QStringLiteral("The CA file's name cannot be used."));
    QString cipher;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, m_name);
        db.setHostName(m_host.trimmed());
        db.setPort(portNumber(m_portText));
        db.setUserName(m_user);
        db.setPassword(m_password);
        db.setConnectOptions(connectOptions());
        m_open = db.open();
        if (m_open) setError(false);
        else fail(classify(db.lastError().nativeErrorCode().toInt()), db.lastError().text());
        // The password stays only in the client's own session.
        db.setPassword(QString());
        // A CA file asks for a verified, enciphered link, but the client falls
        // back to plain text when the server offers no TLS: ask the session.
        if (m_open && !m_caFile.isEmpty()) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")))
                fail(Failure::Other, q.lastError().text());
            else if (!q.next() || q.value(1).toString().isEmpty())
                fail(Failure::NoTls, QStringLiteral("The report server offers no TLS."));
        }
    }
    if (m_open && m_error) {
        Close();
        return false;
    }
    if (!m_open) QSqlDatabase::removeDatabase(m_name);
    return m_open;
}

QString wtQN_model::failureText() const
{
    const QString host = m_host.trimmed();
    switch (m_failure) {
    case Failure::None: return m_error ? QStringLiteral("The server answered: ") + m_errorText : QString();
    case Failure::Settings:
        return QStringLiteral("The report server's host or port is not set in the preferences: it needs a host, "
                              "and a port of 1 to 65535.");
    case Failure::NoPassword:
        return QStringLiteral("No report password is stored in the desktop's credential store, so Halvorn did "
                              "not connect.");
    case Failure::StoreLocked:
        return QStringLiteral("The desktop's credential store (keyring) is locked or not running, so Halvorn has "
                              "no report password and did not connect.  Unlock it and try again.");
    case Failure::Unreachable:
        return QStringLiteral("Nothing answered at %1, port %2: the server may be offline, or the host or port "
                              "may be wrong.")
            .arg(host, m_portText);
    case Failure::Refused:
        return QStringLiteral("The server at %1, port %2 refused the report account \"%3\" or its password.")
            .arg(host, m_portText, m_user);
    case Failure::Certificate:
        return QStringLiteral("The server's certificate was not accepted: check that the CA file set for the "
                              "report link, \"%1\", exists and signed the certificate of %2.")
            .arg(m_caFile, host);
    case Failure::NoTls:
        return QStringLiteral("A CA file is set for the report link, so the link must be enciphered, but the "
                              "server at %1, port %2 offers no TLS.  Nothing was sent over it.")
            .arg(host, m_portText);
    case Failure::Other: return QStringLiteral("The server answered: ") + m_errorText;
    }
    return {};
}

bool wtQN_model::useDatabase()
{
    SQLExecute(QStringLiteral("USE ") + quoted(kDatabase));
    return !m_error;
}

QSqlQuery wtQN_model::SQLExecute(const QString &sql, const QVariantList &values)
{
    if (!m_open) {
        setError(true, QStringLiteral("not connected"));
        return QSqlQuery();
    }
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    bool ok = true;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : values) q.addBindValue(v);
            ok = q.exec();
        }
    }
    setError(!ok, ok ? QString() : q.lastError().text());
    return q;
}

bool wtQN_model::InsertRecord(const Dictionary &record)
{
    QStringList columns, marks;
    QVariantList values;
    for (const QString &key : record.keys()) {
        const int c = kColumns.indexOf(key.toLower());
        if (c < 0) continue;
        columns << quoted(kColumns.at(c));
        marks << QStringLiteral("?");
        values << record.value(key);
    }
    SQLExecute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(quoted(kTable), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
               values);
    return !m_error;
}

bool wtQN_model::UpdateRecord(qint32 id, const Dictionary &record)
{
    QStringList sets;
    QVariantList values;
    for (const QString &key : record.keys()) {
        const int c = kColumns.indexOf(key.toLower());
        if (c < 0) continue;
        sets << quoted(kColumns.at(c)) + QStringLiteral("=?");
        values << record.value(key);
    }
    if (sets.isEmpty()) {
        setError(false);
        return true;
    }
    values << id;
    SQLExecute(QStringLiteral("UPDATE %1 SET %2 WHERE `id`=?").arg(quoted(kTable), sets.join(QLatin1Char(','))),
               values);
    return !m_error;
}

int wtQN_model::findRow(qint32 id, bool lock, bool *sameId)
{
    if (sameId) *sameId = false;
    QSqlQuery q = SQLExecute(QStringLiteral("SELECT `id` FROM %1 WHERE `id`=?%2")
                                 .arg(quoted(kTable), lock ? QStringLiteral(" FOR UPDATE") : QString()),
                             {id});
    if (m_error) return -1;
    int rows = 0;
    while (q.next()) {
        ++rows;
        if (sameId) *sameId = q.value(0).toLongLong() == id;
    }
    return m_error ? -1 : rows;
}

bool wtQN_model::finish(bool (QSqlDatabase::*step)())
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    const bool ok = m_open && (db.*step)();
    setError(!ok, ok ? QString() : db.lastError().text());
    return ok;
}

bool wtQN_model::Transaction() { return finish(&QSqlDatabase::transaction); }
bool wtQN_model::Commit() { return finish(&QSqlDatabase::commit); }
bool wtQN_model::Rollback() { return finish(&QSqlDatabase::rollback); }

void wtQN_model::Close()
{
    if (!m_open) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_open = false;
}

bool wtQN_model::test()
{
    setup();
    return runTest();
}

bool wtQN_model::test(const QString &host, const QString &portText)
{
    setup();
    m_host = host;
    m_portText = portText;
    return runTest();
}

bool wtQN_model::runTest()
{
    bool result = false;
    if (Connect()) {
        QSqlQuery q = SQLExecute(QStringLiteral("SHOW DATABASES"));
        if (m_error) fail(Failure::Other, m_errorText);
        else if (!(result = q.isActive() && q.next())) fail(Failure::Other, QStringLiteral("no databases listed."));
    }
    if (!result) App()->alertUser(0, kAlertTitle, alertMessage(failureText()));
    return result;
}

QString wtQN_model::alertMessage(const QString &cause)
{
    return kAlertStart + QStringLiteral("  ") + cause + QStringLiteral("  ") + kAlertEnd;
}
