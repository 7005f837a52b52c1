#include "print/wtQN_model.h"

#include "core/kvJL_logn.h"
#include "store/Dictionary.h"
#include "store/mCredentials.h"
#include "store/mPrefKeys.h"

#include "store/mPathKind.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>
#include <mysql.h>
#include <vector>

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

// An item of the credential store; `kept` is set when the store did not hand
// it over (it stayed locked, none answered, or it was busy with another request),
// which is not the same as no item.
QString credential(const QString &item, mCredentials::Lookup &kept)
{
    // Once the store kept one item back, asking again would only make the
    // person wait out (or dismiss) its unlock prompt once more.
    if (kept != mCredentials::Lookup::Found) return {};
    QByteArray bytes;
    mCredentials *store = App() ? App()->credentialStore() : nullptr;
    const mCredentials::Lookup found = store ? store->lookItem(item, bytes) : mCredentials::Lookup::NoStore;
    if (found != mCredentials::Lookup::Found && found != mCredentials::Lookup::Missing) kept = found;
    if (found != mCredentials::Lookup::Found) return {};
    const QString text = QString::fromUtf8(bytes);
    bytes.fill('\0');
    return text;
}

// The client's error numbers, by what a person can do about them. The client
// gives one number to every refused TLS link: its message tells them apart.
wtQN_model::Failure classify(unsigned code, const QString &message)
{
    if (code == 2026) { // TLS connection error
        if (message.contains(QLatin1String("Validation of SSL server certificate failed")))
            return wtQN_model::Failure::Name; // the chain was verified before the name
        if (message.contains(QLatin1String("server does not support it"))) return wtQN_model::Failure::NoTls;
        return wtQN_model::Failure::Certificate;
    }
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
    default: return wtQN_model::Failure::Other;
    }
}

// The values of a statement, bound as the server's types: whole numbers,
// dates, date-times (local time, as the person reads them), texts (UTF-8) and
// nulls. The bound buffers live as long as this object.
class Binding {
public:
    explicit Binding(const QVariantList &values) : m_binds(values.size())
    {
        for (qsizetype i = 0; i < values.size(); ++i) bind(m_binds[i], values.at(i));
    }
    MYSQL_BIND *binds() { return m_binds.data(); }

private:
    void bind(MYSQL_BIND &b, const QVariant &v)
    {
        b = MYSQL_BIND{};
        if (v.isNull()) {
            b.buffer_type = MYSQL_TYPE_NULL;
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &m_numbers.emplace_back(v.toLongLong());
            return;
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            const bool date = v.typeId() == QMetaType::QDate;
            const QDateTime at = date ? v.toDate().startOfDay() : v.toDateTime().toLocalTime();
            MYSQL_TIME &t = m_times.emplace_back();
            t.year = unsigned(at.date().year());
            t.month = unsigned(at.date().month());
            t.day = unsigned(at.date().day());
            if (!date) {
                t.hour = unsigned(at.time().hour());
                t.minute = unsigned(at.time().minute());
                t.second = unsigned(at.time().second());
            }
            t.time_type = date ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME;
            b.buffer_type = date ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
            b.buffer = &t;
            return;
        }
        default: {
            QByteArray &text = m_texts.emplace_back(v.toString().toUtf8());
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = text.data();
            b.buffer_length = static_cast<unsigned long>(text.size());
            return;
        }
        }
    }

    std::vector<MYSQL_BIND> m_binds;
    std::deque<long long> m_numbers;
    std::deque<MYSQL_TIME> m_times;
    std::deque<QByteArray> m_texts;
};

// A statement of the client, closed when it goes.
struct Statement {
    MYSQL_STMT *s;
    explicit Statement(MYSQL *m) : s(mysql_stmt_init(m)) {}
    ~Statement()
    {
        if (s) mysql_stmt_close(s);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
};

// An identifier quoted for the server (the names are our constants).
QString quoted(const QString &name) { return QLatin1Char('`') + name + QLatin1Char('`'); }
} // namespace

wtQN_model::wtQN_model() = default;

int wtQN_model::portNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 5) return 0;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    const int n = text.toInt();
    return n >= 1 && n <= 65535 ? n : 0;
}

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
    // Any item the store keeps back leaves the account unknown: even a CA file
    // that could not be read must not turn the check of the server off.
    // (Found here: nothing kept back yet.)
    mCredentials::Lookup kept = mCredentials::Lookup::Found;
    m_user = credential(mCredentials::kReportUser, kept);
    if (m_user.isEmpty()) m_user = kDefaultUser;
    m_password = credential(mCredentials::kReportPassword, kept);
    m_portText = prefs ? prefs->text(mPrefKeys::mprt) : QString();
    m_caSet = credential(mCredentials::kReportCA, kept);
    m_caFile = caPath(m_caSet);
    m_caWhy = m_caFile.isEmpty() ? QString() : caUnreadable(m_caFile);
    m_storeKept = kept;
}

QString wtQN_model::caPath(const QString &set)
{
    if (set == QLatin1String("~")) return QDir::homePath();
    if (set.startsWith(QLatin1String("~/"))) return QDir::homePath() + set.mid(1);
    return set;
}

QString wtQN_model::caUnreadable(const QString &path)
{
    // "~name" would be another person's home to a shell: here it is no path Halvorn can read.
    if (path.startsWith(QLatin1Char('~')))
        return QStringLiteral("begins with \"~\" and a name: Halvorn reads \"~\" only alone or before \"/\", as your "
                              "own home folder");
    if (!path.startsWith(QLatin1Char('/'))) return QStringLiteral("is not a full path (from \"/\" or \"~/\")");
    const QFileInfo info(path); // a link is followed, as the client follows it
    if (!info.exists()) return QStringLiteral("is not there");
    if (info.isDir()) return QStringLiteral("is a folder, not a file");
    if (!info.isFile()) return mPathKind::what(info.canonicalFilePath());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info.isReadable() ? QStringLiteral("could not be read (%1)").arg(file.errorString())
                                 : QStringLiteral("may not be read: its permissions don't let you");
    return {};
}

QString wtQN_model::caShown() const
{
    const QString set = u'"' + m_caSet + u'"';
    return m_caSet == m_caFile ? set : set + QStringLiteral(" (that is \"%1\")").arg(m_caFile);
}

bool wtQN_model::settingsUsable() const { return !m_host.trimmed().isEmpty() && portNumber(m_portText) != 0; }

bool wtQN_model::fail(Failure why, const QString &text)
{
    m_failure = why;
    setError(true, text);
    return false;
}

bool wtQN_model::mayTry()
{
    if (!settingsUsable())
        return fail(Failure::Settings, QStringLiteral("The report server's host or port is not set."));
    // A store that kept the account back: the password may well be stored.
    if (m_storeKept != mCredentials::Lookup::Found)
        return fail(Failure::StoreLocked, QStringLiteral("The credential store kept the account back."));
    // Never try a login without the password: the server would see the account
    // with an empty one.
    if (m_password.isEmpty()) return fail(Failure::NoPassword, QStringLiteral("No report password."));
    // A CA file that can't be read checks nothing: the link is not tried (nor sent unchecked).
    if (!m_caWhy.isEmpty()) return fail(Failure::CaFile, QStringLiteral("The CA file can't be read."));
    return true;
}

bool wtQN_model::Connect()
{
    Close();
    m_failure = Failure::None;
    if (!mayTry()) return false;
    m_mysql = mysql_init(nullptr);
    if (!m_mysql) return fail(Failure::Other, QStringLiteral("out of memory"));
    // Time-outs so that a dead server can't hang the program.
    const unsigned int seconds = kTimeout;
    mysql_options(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    mysql_options(m_mysql, MYSQL_OPT_READ_TIMEOUT, &seconds);
    mysql_options(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The host and port set, always over TCP: the client library would take
    // "localhost" for a local server's socket file and never try the port,
    // and the certificate's check and the messages would be about another server.
    const unsigned int tcp = MYSQL_PROTOCOL_TCP;
    mysql_options(m_mysql, MYSQL_OPT_PROTOCOL, &tcp);
    const QByteArray ca = m_caFile.toLocal8Bit();
    if (ca.isEmpty()) {
        // The link is enciphered whenever the server offers it.
        mysql_ssl_set(m_mysql, nullptr, nullptr, nullptr, nullptr, nullptr);
    } else {
        // The server must offer TLS with a certificate signed by this CA and
        // made out to the host; the client checks both before the login.
        const my_bool on = 1;
        mysql_options(m_mysql, MYSQL_OPT_SSL_CA, ca.constData());
        mysql_options(m_mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    }
    const QByteArray host = m_host.trimmed().toUtf8();
    const QByteArray user = m_user.toUtf8();
    QByteArray password = m_password.toUtf8();
    const bool open = mysql_real_connect(m_mysql, host.constData(), user.constData(), password.constData(), nullptr,
                                         unsigned(portNumber(m_portText)), nullptr, 0)
                      != nullptr;
    // The password stays only in the client's own session.
    password.fill('\0');
    if (!open) {
        const QString message = QString::fromUtf8(mysql_error(m_mysql));
        fail(classify(mysql_errno(m_mysql), message), message);
        Close();
        return false;
    }
    // Whatever the client library does, a CA file asks for an enciphered link.
    if (!ca.isEmpty()) {
        const char *cipher = nullptr;
        if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SSL_CIPHER, &cipher) != 0 || !cipher || !*cipher) {
            fail(Failure::NoTls, QStringLiteral("The report server offers no TLS."));
            Close();
            return false;
        }
    }
    setError(false);
    return true;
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
        if (m_storeKept == mCredentials::Lookup::Locked)
            return QStringLiteral("The desktop's keyring stayed locked (its unlock was cancelled or refused), so "
                                  "Halvorn could not read the report password and did not connect.  Unlock the "
                                  "keyring and try again.");
        if (m_storeKept == mCredentials::Lookup::Busy)
            return QStringLiteral("Halvorn was still waiting for the keyring to answer an earlier request, so it did "
                                  "not read the report password and did not connect.  Try again once the keyring "
                                  "has answered.");
        if (m_storeKept == mCredentials::Lookup::NoAnswer)
            return QStringLiteral("The desktop's keyring is running but did not answer in time, so Halvorn could not "
                                  "read the report password and did not connect.  Try again in a moment.");
        return QStringLiteral("The desktop's keyring isn't running or didn't answer, so Halvorn could not read the "
                              "report password and did not connect.");
    case Failure::Unreachable:
        return QStringLiteral("Nothing answered at %1, port %2: the server may be offline, or the host or port "
                              "may be wrong.")
            .arg(host, m_portText);
    case Failure::Refused:
        return QStringLiteral("The server at %1, port %2 refused the report account \"%3\" or its password.")
            .arg(host, m_portText, m_user);
    case Failure::CaFile:
        return QStringLiteral("The CA file set for the report link, %1, %2, so Halvorn can't check the server "
                              "and did not connect.")
            .arg(caShown(), m_caWhy);
    case Failure::Certificate:
        return QStringLiteral("The server's certificate was not accepted: check that the CA file set for the "
                              "report link, %1, is the CA that signed the certificate of %2.")
            .arg(caShown(), host);
    case Failure::Name:
        return QStringLiteral("The server at %1, port %2 showed a certificate that is not made out to %1, so it "
                              "may not be the report server.  Nothing was sent to it.")
            .arg(host, m_portText);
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

bool wtQN_model::SQLExecute(const QString &sql, const QVariantList &values) { return run(sql, values, nullptr); }

std::optional<wtQN_model::Rows> wtQN_model::SQLSelect(const QString &sql, const QVariantList &values)
{
    Rows rows;
    if (!run(sql, values, &rows)) return std::nullopt;
    return rows;
}

bool wtQN_model::lastFailed()
{
    const bool failed = mysql_errno(m_mysql) != 0;
    setError(failed, failed ? QString::fromUtf8(mysql_error(m_mysql)) : QString());
    return failed;
}

bool wtQN_model::run(const QString &sql, const QVariantList &values, Rows *rows)
{
    if (!m_mysql) {
        setError(true, QStringLiteral("not connected"));
        return false;
    }
    if (!values.isEmpty()) return runBound(sql, values, rows);
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(m_mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        lastFailed();
        return false;
    }
    MYSQL_RES *result = mysql_store_result(m_mysql);
    if (!result) return !lastFailed();
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        if (!rows) continue;
        const unsigned long *lengths = mysql_fetch_lengths(result);
        QStringList cells;
        for (unsigned c = 0; c < columns; ++c)
            cells << (row[c] ? QString::fromUtf8(row[c], qsizetype(lengths[c])) : QString());
        rows->append(cells);
    }
    mysql_free_result(result);
    return !lastFailed();
}

bool wtQN_model::runBound(const QString &sql, const QVariantList &values, Rows *rows)
{
    Statement st(m_mysql);
    const auto failed = [&] {
        setError(true, st.s ? QString::fromUtf8(mysql_stmt_error(st.s)) : QStringLiteral("out of memory"));
        return false;
    };
    const QByteArray text = sql.toUtf8();
    if (!st.s || mysql_stmt_prepare(st.s, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        return failed();
    Binding binding(values);
    if (mysql_stmt_bind_param(st.s, binding.binds()) || mysql_stmt_execute(st.s)) return failed();
    MYSQL_RES *meta = mysql_stmt_result_metadata(st.s);
    if (!meta) {
        setError(false);
        return true;
    }
    // Each cell is fetched as text, at its own length.
    const unsigned columns = mysql_num_fields(meta);
    mysql_free_result(meta);
    std::vector<MYSQL_BIND> cells(columns);
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns);
    for (unsigned c = 0; c < columns; ++c) {
        cells[c] = MYSQL_BIND{};
        cells[c].buffer_type = MYSQL_TYPE_STRING;
        cells[c].length = &lengths[c];
        cells[c].is_null = &nulls[c];
    }
    if (mysql_stmt_bind_result(st.s, cells.data())) return failed();
    int step = 0;
    while ((step = mysql_stmt_fetch(st.s)) == 0 || step == MYSQL_DATA_TRUNCATED) {
        QStringList row;
        for (unsigned c = 0; c < columns; ++c) {
            if (nulls[c]) {
                row << QString();
                continue;
            }
            QByteArray cell(qsizetype(lengths[c]), '\0');
            if (!cell.isEmpty()) {
                MYSQL_BIND one{};
                one.buffer_type = MYSQL_TYPE_STRING;
                one.buffer = cell.data();
                one.buffer_length = lengths[c];
                if (mysql_stmt_fetch_column(st.s, &one, c, 0)) return failed();
            }
            row << QString::fromUtf8(cell);
        }
        if (rows) rows->append(row);
    }
    if (step != MYSQL_NO_DATA) return failed();
    setError(false);
    return true;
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
    const std::optional<Rows> rows =
        SQLSelect(QStringLiteral("SELECT `id` FROM %1 WHERE `id`=?%2")
                      .arg(quoted(kTable), lock ? QStringLiteral(" FOR UPDATE") : QString()),
                  {id});
    if (!rows) return -1;
    if (sameId && !rows->isEmpty()) *sameId = rows->last().value(0).toLongLong() == id;
    return int(rows->size());
}

bool wtQN_model::Transaction() { return SQLExecute(QStringLiteral("START TRANSACTION")); }

bool wtQN_model::finish(bool done)
{
    if (!m_mysql) setError(true, QStringLiteral("not connected"));
    else if (done) setError(false);
    else if (!lastFailed()) setError(true, QStringLiteral("the server did not finish the transaction"));
    return !m_error;
}

bool wtQN_model::Commit() { return finish(m_mysql && mysql_commit(m_mysql) == 0); }
bool wtQN_model::Rollback() { return finish(m_mysql && mysql_rollback(m_mysql) == 0); }

void wtQN_model::Close()
{
    if (!m_mysql) return;
    mysql_close(m_mysql);
    m_mysql = nullptr;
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
        const std::optional<Rows> rows = SQLSelect(QStringLiteral("SHOW DATABASES"));
        if (!rows) fail(Failure::Other, m_errorText);
        else if (!(result = !rows->isEmpty())) fail(Failure::Other, QStringLiteral("no databases listed."));
    }
    if (!result) App()->alertUser(0, kAlertTitle, alertMessage(failureText()));
    return result;
}

QString wtQN_model::alertMessage(const QString &cause)
{
    return kAlertStart + QStringLiteral("  ") + cause + QStringLiteral("  ") + kAlertEnd;
}
