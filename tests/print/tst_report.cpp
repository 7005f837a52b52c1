// The physician report against a throwaway MariaDB server set up from the
// project's script: the connection test, the first report's insert and the
// later reports' update, what the person is told when a step, the server or
// the settings fail (with the cause in words), TLS (required once a CA file is
// set; without one the person is asked first), the time-out, the note of a
// report sent, messages in words only, and the report account's password kept
// out of the preferences and the program's output.
#include "../journal/JournalFixture.h"
#include "MariaServer.h"
#include "WordsOnly.h"

#include "core/mbar_main.h"
#include "print/rbc_rprtCore.h"
#include "print/wtQN_model.h"
#include "store/mCredentials.h"
#include "store/mPrefKeys.h"
#include "store/mReportSummary.h"

#include <QAction>
#include <QElapsedTimer>
#include <optional>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace jfix;

namespace {
// Goes unescaped between single quotes in the SET statement ahead of the script, so a quote in it
// would end the SQL string early. It is searched for later in output and preferences, so it must
// be a text that can't turn up there by chance.
const QString kPassword = QStringLiteral("r3port-Pa55 word");
const QString kScript = QStringLiteral(HALVORN_TEST_DATA "/../../server/report-server.sql");
// The order here is the order of the tab-separated values that the tests compare. dadd and dmod
// are left out because they hold times of the run, so the tests that need them ask for them by
// name.
const QString kColumns = QStringLiteral("id,pnom,mnom,snom,phn,mphy,mspn,mcid,immu,adnr,mflg,d1st,dlst,vers");
const QString kFailed = QStringLiteral("Failed to submit data to the report server");
const QString kSentNote = QStringLiteral("Your report was sent to the report server.");

// Qt's message handler is a plain function pointer and can carry no object, so the lines it
// catches have to go to a global list. Whoever installs collect clears the list first.
QStringList g_output;
void collect(QtMsgType, const QMessageLogContext &, const QString &text) { g_output << text; }

// A TCP port that takes connections and never answers: a server that hangs.
class SilentPort {
public:
    // Nothing here calls accept. Once the socket listens, the kernel completes the TCP handshake
    // by itself, so a client sees a successful connection and then waits for a greeting that
    // doesn't come.
    SilentPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Value-initialised, so sin_port is 0 and bind lets the kernel choose a free port. The
        // port chosen is known only after getsockname has written it back into the same struct.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The steps depend on one another, and the chain stops at the first that fails. m_port
        // then stays 0, which the test using this class checks before it goes on.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_fd, 4) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
} // namespace

// Both servers start once and serve the whole run, while init puts the preferences, credentials,
// report tables and dialog log back to a known state before each test. A test then changes what it
// is about, picks the menu item through chooseReport, and compares the dialogs, the beeps and the
// row on the server. The beep count serves as the sign of a report sent: 1 more for a success,
// none for a failure.
class TestReport : public QObject {
    Q_OBJECT

    MariaServer m_server;
    MariaServer m_tls;       // offers TLS with a certificate of its own CA
    bool m_reissued = false; // m_tls holds a certificate for another name
    // The answer to the question asked when no CA file is set: Send (0) unless
    // a test says otherwise; every other question is cancelled.
    int m_unchecked = 0;
    // An optional, so that init can build the scope afresh for a test and cleanup can end it. The
    // answerer holds a pointer to this object and should not stay installed between tests.
    std::optional<mDialog::AnswererScope> m_answers;

    // Stores the port as text, the form in which the tests read it back. Tests of malformed ports
    // write the preference directly, since an int can't express them.
    void pointAt(int port, const QString &host = QStringLiteral("127.0.0.1"))
    {
        App()->prefs()->setValue(mPrefKeys::mhst, host);
        App()->prefs()->setValue(mPrefKeys::mprt, QString::number(port));
    }

    // The person's row on the server, tab-separated; empty when there is none.
    QString serverRow(const QString &columns = kColumns, MariaServer *server = nullptr)
    {
        // Reads as root, so the result doesn't depend on the report account's rights, which some
        // tests revoke. A failed query gives "<failed>" and not an empty string, because an empty
        // string means that there is no row: a broken query would otherwise pass the checks that
        // nothing was sent.
        QString out;
        if (!(server ? server : &m_server)
                 ->rootSql(QStringLiteral("SELECT %1 FROM `bW7KwtQN.dat`.kvJL WHERE id=%2").arg(columns).arg(kUser),
                           &out))
            return QStringLiteral("<failed>");
        // Takes off the client's closing line break. It also strips tabs at either end, so an
        // empty first or last column would vanish from the result; empty columns in the middle,
        // such as mnom, are kept.
        return out.trimmed();
    }

    // QVERIFY2 returns from this helper alone. A failure is recorded against the running test, but
    // the caller's next statements still run, so a GRANT placed after a REVOKE is still carried
    // out.
    void root(const QString &sql) { QVERIFY2(m_server.rootSql(sql), qPrintable(m_server.errorText())); }

    // File "Report..." as a person chooses it.
    void chooseReport()
    {
        // A failed check here leaves this helper but not the test that called it. The callers look
        // at the log and the server right afterwards, so they rely on dispatch having finished the
        // report when it returns.
        wind_main *w = win();
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        mbar_main::instance()->enableItems();
        // dispatch is called directly and not by a click, so this check is what shows that a
        // person could have chosen the item at all.
        QVERIFY(mbar_main::instance()->item(QStringLiteral("mi_file"), 9)->isEnabled());
        mbar_main::instance()->dispatch(QStringLiteral("mi_file"), 9);
    }

    // The messages shown, without the question of a link no CA file checks.
    QStringList shown()
    {
        // Leaving the question out lets tests without a CA file compare against an exact list of
        // messages. Those that care about the question count it with uncheckedAsked.
        QStringList out;
        for (const mDialog::Shown &s : mDialog::shownLog())
            if (s.text != rbc_rprtCore::kUncheckedLink) out << s.text;
        return out;
    }
    int uncheckedAsked()
    {
        // The comparison adds 0 or 1. A count rather than a yes or no lets a test notice a
        // question asked twice for one report.
        int n = 0;
        for (const mDialog::Shown &s : mDialog::shownLog()) n += s.text == rbc_rprtCore::kUncheckedLink;
        return n;
    }

    // The person's data: a 10-digit health number, a medical and a contact
    // row, two immunisations, entries in categories 4 and 6.
    void fillAccount(const QString &phn = QStringLiteral("9876543210"))
    {
        // The rows are written straight into the three database files, past the program's own
        // input checks. That is how a test can plant a health number such as one with a dash in
        // it.
        exec(App()->path2User(), QStringLiteral("update logn set phn=? where id=?"), {mDatabase::text(phn), kUser});
        exec(App()->path2Biod(),
             QStringLiteral("insert into medi (id,mphy,mnum,mspn,thrm,vers) values (?,'Dr Hale',12345,1,1,'1.2')"),
             {kUser});
        exec(App()->path2Biod(), QStringLiteral("insert into refr (id,adir,adnr,vers) values (?,1,0,'1.2')"), {kUser});
        exec(App()->path2Main(), QStringLiteral("insert into immu (id,ownr,immu,vers) values (1,?,1,'1.0')"), {kUser});
        exec(App()->path2Main(), QStringLiteral("insert into immu (id,ownr,immu,vers) values (2,?,5,'1.0')"), {kUser});
        addEntry({.id = 1, .clas = 4});
        addEntry({.id = 2, .clas = 6});
        // Gives entry 2 fixed dates, which the first report's expected row shows as d1st and dlst.
        // Without them those columns would depend on what addEntry fills in.
        exec(App()->path2Main(), QStringLiteral("update main set dadd='2020-05-02', dmod='2023-06-30' where id=2"));
        win()->list_main->update();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a machine without MariaDB reports the
        // tests as skipped and not as failed.
        if (!MariaServer::available()) QSKIP("MariaDB server or client not installed (scripts/setup.sh installs them)");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
        // The prefix runs ahead of the script and sets the variable that carries the report
        // account's password. It must match the password that init puts into the credential store,
        // or the logins would be refused.
        QVERIFY2(m_server.loadScript(kScript, QStringLiteral("SET @report_password='%1';").arg(kPassword)),
                 qPrintable(m_server.errorText()));
        QVERIFY2(m_tls.start(true), qPrintable(m_tls.errorText()));
        // The second server is set up from the same script with the same password, so a test can
        // move from one to the other by changing the port and nothing else.
        QVERIFY2(m_tls.loadScript(kScript, QStringLiteral("SET @report_password='%1';").arg(kPassword)),
                 qPrintable(m_tls.errorText()));
    }

    void init()
    {
        QVERIFY(start());
        // The preferences and credentials are written after start, and tests then override single
        // values. The CA file is removed here, so an unchecked link is the starting point unless a
        // test sets one.
        App()->prefs()->setValue(mPrefKeys::wtQn, true);
        pointAt(m_server.port());
        testenv::credentials()->writeItem(mCredentials::kReportPassword, kPassword.toUtf8());
        testenv::credentials()->removeItem(mCredentials::kReportUser);
        testenv::credentials()->removeItem(mCredentials::kReportCA);
        testenv::credentials()->setDown(false);
        testenv::credentials()->setLocked(false);
        // An empty name brings back the certificate for the address, localhost and this host's
        // name. It is done only after a test that replaced it, and here rather than at that test's
        // end, so it also happens when the test failed halfway.
        if (m_reissued) QVERIFY2(m_tls.reissue({}), qPrintable(m_tls.errorText()));
        m_reissued = false;
        // The servers outlive the single test, so a row left by the previous one would turn the
        // next first report into an update. Root does the deleting because the report account has
        // no DELETE right.
        root(QStringLiteral("DELETE FROM `bW7KwtQN.dat`.kvJL"));
        QVERIFY(m_tls.rootSql(QStringLiteral("DELETE FROM `bW7KwtQN.dat`.kvJL")));
        // Comes after the set-up steps, so that a message shown during them isn't counted against
        // the test. It clears the beep count as well as the messages.
        mDialog::resetLog();
        m_unchecked = 0;
        // Other dialogs get their last button: with two buttons the answer is 1, with one it is 0.
        // m_unchecked is read when the question comes up, not now, so a test may still change it
        // after init.
        m_answers.emplace([this](const mDialog::Shown &s) {
            return s.text == rbc_rprtCore::kUncheckedLink ? m_unchecked : int(s.buttons.size()) - 1;
        });
    }
    // Qt Test runs this after a failed test too, so the answerer is removed whichever way the test
    // ended.
    void cleanup() { m_answers.reset(); }

    void cleanupTestCase()
    {
        // The journal is closed before the servers are stopped.
        end();
        m_server.stop();
        m_tls.stop();
    }

    // Loads the script again on a server that is already set up, so it also shows that a repeated
    // run succeeds. An account with an empty name is created for the first run and is gone for the
    // second.
    void scriptWarnsOfAnonymousAccounts()
    {
        const QString prefix = QStringLiteral("SET @report_password='%1';").arg(kPassword);
        root(QStringLiteral("CREATE USER ''@'localhost'"));
        QString out;
        const bool loaded = m_server.loadScript(kScript, prefix, &out);
        // Dropped before the result is checked. A failed check returns at once, and the anonymous
        // account would otherwise stay on the shared server for the tests that follow.
        root(QStringLiteral("DROP USER ''@'localhost'"));
        QVERIFY2(loaded, qPrintable(m_server.errorText()));
        QVERIFY2(out.contains(QStringLiteral("Warning: this server has anonymous accounts ('localhost')")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("DROP USER ''@'localhost';")), qPrintable(out));
        // With the account gone the script must print nothing at all, so the warning above came
        // from the account and is not a fixed text.
        QVERIFY2(m_server.loadScript(kScript, prefix, &out), qPrintable(m_server.errorText()));
        QCOMPARE(out.trimmed(), QString());
    }

    // Compares the server's own wording of the grants, backticks and order of rights included. The
    // two negative checks catch a wider grant standing beside the expected one.
    void scriptGivesTheAccountOnlyItsRights()
    {
        QString grants;
        QVERIFY(m_server.rootSql(QStringLiteral("SHOW GRANTS FOR 'kvJL'@'%'"), &grants));
        QVERIFY2(grants.contains(QStringLiteral("GRANT SELECT, INSERT, UPDATE ON `bW7KwtQN.dat`.`kvJL`")),
                 qPrintable(grants));
        QVERIFY(!grants.contains(QStringLiteral("DELETE")));
        QVERIFY(!grants.contains(QStringLiteral("ALL PRIVILEGES")));
    }

    void connectionTest_data()
    {
        // Some values are words that connectionTest replaces: "server" and "free" as ports,
        // "locked" and an empty text as passwords. Any other text goes into the preferences or the
        // credential store as it stands.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port"); // "server": the running server's
        QTest::addColumn<QString>("password");
        QTest::addColumn<wtQN_model::Failure>("failure");
        using F = wtQN_model::Failure;
        QTest::newRow("running server") << "127.0.0.1"
                                        << "server" << kPassword << F::None;
        // "localhost" is the host the port is tried on, not a local server's socket.
        QTest::newRow("localhost, the server's port") << "localhost"
                                                      << "server" << kPassword << F::None;
        QTest::newRow("localhost, nothing listening") << "localhost"
                                                      << "free" << kPassword << F::Unreachable;
        QTest::newRow("empty host") << ""
                                    << "server" << kPassword << F::Settings;
        QTest::newRow("blank host") << "  "
                                    << "server" << kPassword << F::Settings;
        QTest::newRow("empty port") << "127.0.0.1"
                                    << "" << kPassword << F::Settings;
        QTest::newRow("port 0") << "127.0.0.1"
                                << "0" << kPassword << F::Settings;
        // One above the largest TCP port. With port 0 it marks both ends of the accepted range, 1
        // to 65535.
        QTest::newRow("port 65536") << "127.0.0.1"
                                    << "65536" << kPassword << F::Settings;
        QTest::newRow("port not a number") << "127.0.0.1"
                                           << "33o6" << kPassword << F::Settings;
        QTest::newRow("negative port") << "127.0.0.1"
                                       << "-3306" << kPassword << F::Settings;
        QTest::newRow("nothing listening") << "127.0.0.1"
                                           << "free" << kPassword << F::Unreachable;
        // The top-level domain "invalid" is reserved and resolves nowhere, so the row doesn't
        // depend on the network the test runs in.
        QTest::newRow("unknown host") << "no-such-host.invalid"
                                      << "server" << kPassword << F::Unreachable;
        QTest::newRow("wrong password") << "127.0.0.1"
                                        << "server"
                                        << "wrong" << F::Refused;
        QTest::newRow("no password") << "127.0.0.1"
                                     << "server"
                                     << "" << F::NoPassword;
        // The password is stored, but the keyring is locked (or its unlock was
        // refused): the person must unlock it, not store the password again.
        QTest::newRow("password stored, keyring locked") << "127.0.0.1"
                                                         << "server"
                                                         << "locked" << F::StoreLocked;
    }
    void connectionTest()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(wtQN_model::Failure, failure);
        App()->prefs()->setValue(mPrefKeys::mhst, host);
        // "free" asks for a port on which nothing listens at that moment, so a connection to it is
        // refused at once and the row needs no time-out.
        App()->prefs()->setValue(mPrefKeys::mprt, port == QLatin1String("server") ? QString::number(m_server.port())
                                                  : port == QLatin1String("free")
                                                      ? QString::number(MariaServer::freePort())
                                                      : port);
        // For "locked" the password written by init stays in the store. That is the point of the
        // row: the item exists but can't be read, which must give StoreLocked and not NoPassword.
        if (password.isEmpty()) testenv::credentials()->removeItem(mCredentials::kReportPassword);
        else if (password == QLatin1String("locked")) testenv::credentials()->setLocked(true);
        else testenv::credentials()->writeItem(mCredentials::kReportPassword, password.toUtf8());
        const bool answers = failure == wtQN_model::Failure::None;
        wtQN_model model;
        QCOMPARE(model.test(), answers);
        QCOMPARE(model.failure(), failure);
        // A failed test shows exactly one message and a successful one none. The log isn't reset
        // before the second model runs, so the count below is 2 when both have failed.
        QCOMPARE(mDialog::shownLog().size(), answers ? 0 : 1);
        // Test Connection tries the host and port the window shows, with the
        // same account, and tells the same cause.
        wtQN_model typed;
        // The overload with arguments gets the same host and port as text, so both ways must come
        // to the same result and the same words.
        QCOMPARE(typed.test(App()->prefs()->text(mPrefKeys::mhst), App()->prefs()->text(mPrefKeys::mprt)), answers);
        QCOMPARE(typed.failureText(), model.failureText());
        QCOMPARE(mDialog::shownLog().size(), answers ? 0 : 2);
        if (!answers) {
            const mDialog::Shown &s = mDialog::shownLog().first();
            QCOMPARE(s.title, QStringLiteral("Corlaven Error"));
            QCOMPARE(s.text, QStringLiteral("Unable to connect to the Corlaven server.  %1  "
                                            "Please contact your physician for further instructions.")
                                 .arg(model.failureText()));
            // Only a server that did not answer is called offline.
            QCOMPARE(s.text.contains(QStringLiteral("offline")), failure == wtQN_model::Failure::Unreachable);
            QCOMPARE(s.icon, mDialog::Icon::Note);
        }
        // The beep belongs to a report that was sent. A connection test must not beep, even when
        // the server answers.
        QCOMPARE(mDialog::beepCount(), 0);
    }

    // Sends three reports for one person, and each must end up in the same row. The beep count
    // isn't reset in between, so it runs 1, 2, 3.
    void firstReportInsertsLaterReportsUpdate()
    {
        fillAccount();
        chooseReport();
        QCOMPARE(shown(), QStringList());
        QCOMPARE(mDialog::beepCount(), 1);
        // The local mspn flag decides which server column takes the physician's number. With
        // mspn=1 the number 12345 goes to mspn and mcid gets "----"; after the change to mspn=0
        // below, the two are swapped.
        QCOMPARE(serverRow(),
                 QStringLiteral("%1\tAnn\t\tLee\t9876543210\tDr Hale\t12345\t----\t131\t1\t10\t2020-05-02\t"
                                "2023-06-30\t1.0")
                     .arg(kUser));
        // Both conditions are evaluated by the server, so its clock is compared with itself. A
        // first report has a dadd that is not in the future and no dmod yet, hence "1" and "1".
        QCOMPARE(serverRow(QStringLiteral("dadd IS NOT NULL AND dadd <= NOW(), dmod IS NULL")), QStringLiteral("1\t1"));
        // Sets dadd back to a fixed old time. The two reports may fall within the same second, and
        // an update that wrongly rewrote dadd would then go unnoticed.
        root(QStringLiteral("UPDATE `bW7KwtQN.dat`.kvJL SET dadd='2001-02-03 04:05:06'"));

        // The person changes the physician, the health number and the entries' categories.
        exec(App()->path2User(), QStringLiteral("update logn set phn='1111111111' where id=?"), {kUser});
        exec(App()->path2Biod(), QStringLiteral("update medi set mphy='Dr New', mspn=0 where id=?"), {kUser});
        // Takes the entries out of categories 4 and 6, so the second report has nothing to offer
        // for mflg, d1st and dlst. The values of the first report must survive that.
        exec(App()->path2Main(), QStringLiteral("update main set clas=1"));
        chooseReport();
        QCOMPARE(shown(), QStringList());
        QCOMPARE(mDialog::beepCount(), 2);
        // The corrected health number is sent (the row is found by the id); dadd and vers keep the
        // first report's; mflg, absent now, keeps its earlier value.
        QCOMPARE(serverRow(), QStringLiteral("%1\tAnn\t\tLee\t1111111111\tDr New\t----\t12345\t131\t1\t10\t2020-05-02\t"
                                             "2023-06-30\t1.0")
                                  .arg(kUser));
        QCOMPARE(serverRow(QStringLiteral("dadd, dmod IS NOT NULL")), QStringLiteral("2001-02-03 04:05:06\t1"));

        // A number the person removed is removed on the server too.
        exec(App()->path2User(), QStringLiteral("update logn set phn='' where id=?"), {kUser});
        chooseReport();
        QCOMPARE(shown(), QStringList());
        QCOMPARE(mDialog::beepCount(), 3);
        // Asks for NULL and not for an empty text: the removed number is cleared in the row, while
        // the physician from the report before is still there.
        QCOMPARE(serverRow(QStringLiteral("phn IS NULL, mphy")), QStringLiteral("1\tDr New"));
    }

    // Without a CA file the link is not checked and is enciphered only when the
    // server offers TLS: the person is asked before anything connects, Cancel
    // the default, and Cancel sends nothing. With a CA file, or when no link can
    // be tried, nothing is asked. A report sent is noted in words.
    void anUncheckedLinkAsksFirst_data()
    {
        QTest::addColumn<QString>("link"); // "plain", "tls", "tls+ca", "no password"
        QTest::addColumn<int>("answer");   // 0 Send, 1 Cancel
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no CA file, Cancel") << "plain" << 1 << true << false;
        QTest::newRow("no CA file, Send") << "plain" << 0 << true << true;
        QTest::newRow("no CA file, server with TLS, Cancel") << "tls" << 1 << true << false;
        // The answer is Cancel on purpose. If the question came up in spite of the CA file, the
        // report would be stopped and the missing row would show it.
        QTest::newRow("CA file set") << "tls+ca" << 1 << false << true;
        // Send is the prepared answer, yet nothing is asked or sent: the missing password ends the
        // attempt before the question.
        QTest::newRow("no password: nothing to ask") << "no password" << 0 << false << false;
    }
    void anUncheckedLinkAsksFirst()
    {
        QFETCH(QString, link);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, sent);
        fillAccount();
        // Both "tls" and "tls+ca" begin with "tls" and use the TLS server; the other two use the
        // plain one. The row is read back from the same server further down.
        MariaServer *server = link.startsWith(QLatin1String("tls")) ? &m_tls : &m_server;
        pointAt(server->port());
        if (link == QLatin1String("tls+ca"))
            testenv::credentials()->writeItem(mCredentials::kReportCA, m_tls.caFile().toUtf8());
        if (link == QLatin1String("no password")) testenv::credentials()->removeItem(mCredentials::kReportPassword);
        m_unchecked = answer;
        // Taken before the report. Asking for the count is itself a connection, so a later
        // difference of 1 means that nobody else connected.
        const int before = server->connections();
        chooseReport();
        QCOMPARE(uncheckedAsked(), asked ? 1 : 0);
        if (asked) {
            // The question has to be the first entry in the log, so no other message may come
            // before it.
            const mDialog::Shown &q = mDialog::shownLog().first();
            QCOMPARE(q.text, QStringLiteral("Send your report over a link that may not be enciphered?"));
            QVERIFY2(q.info.startsWith(QStringLiteral("No CA file is set for the report link, so Halvorn can't check "
                                                      "that the server at 127.0.0.1, port %1 is the report server")
                                           .arg(server->port())),
                     qPrintable(q.info));
            QVERIFY(q.info.contains(QStringLiteral("travels unenciphered whenever the server offers no TLS")));
            QCOMPARE(q.buttons, (QStringList{QStringLiteral("Send"), QStringLiteral("Cancel")}));
            QCOMPARE(q.defaultButton, 1);
        }
        // Cancel: not even a connection was made (the count's own question aside).
        if (asked && !sent) QCOMPARE(server->connections() - before, 1);
        QCOMPARE(serverRow(QStringLiteral("pnom"), server), sent ? QStringLiteral("Ann") : QString());
        QCOMPARE(mDialog::beepCount(), sent ? 1 : 0);
        QCOMPARE(mDialog::noteLog(), sent ? QStringList{kSentNote} : QStringList());
        QCOMPARE(shown(), link == QLatin1String("no password")
                              ? QStringList{kFailed + QStringLiteral("\n\nNo report password is stored in the desktop's "
                                                                      "credential store, so Halvorn did not connect.")}
                              : QStringList());
    }

    // The number holds ten digits, but the dash makes it unfit. The report must be stopped with a
    // message and not sent with the dash, without it or with no number.
    void aHealthNumberNotWholeStopsTheReport()
    {
        fillAccount(QStringLiteral("98765-43210"));
        chooseReport();
        QCOMPARE(shown(), QStringList{mReportSummary::kHealthNumberMessage});
        QCOMPARE(mDialog::beepCount(), 0);
        QCOMPARE(serverRow(), QString());
    }

    // Without this database both steps that read it fail, medi and refr. The two messages in that
    // order show that the report goes on to the later step after a failure, yet sends nothing in
    // the end.
    void aFailedStepSendsNothing()
    {
        fillAccount();
        QVERIFY(QFile::remove(App()->path2Biod()));
        chooseReport();
        QCOMPARE(shown(), (QStringList{mReportSummary::message(mReportSummary::BiodMedi),
                                       mReportSummary::message(mReportSummary::BiodRefr)}));
        QCOMPARE(mDialog::beepCount(), 0);
        QCOMPARE(serverRow(), QString());
    }

    // A journal file damaged mid-table: what the report could read of it is no
    // summary. The damage is told once, in place of the steps' messages, and
    // nothing is sent.
    void aDamagedJournalSendsNothing()
    {
        fillAccount();
        dbfix::damageMidTable(App()->path2Main(), kUser);
        // Clears whatever was shown while the file was being damaged, so the checks below see the
        // messages of the report alone.
        mDialog::resetLog();
        chooseReport();
        // Filters by the closing words and expects one hit, so a second telling of the same damage
        // would fail here. The steps' own messages are recognised by their tag and must be
        // missing.
        const QStringList told = shown().filter(QStringLiteral("Nothing was sent."));
        QCOMPARE(told.size(), 1);
        QVERIFY2(
            told.first().startsWith(QStringLiteral("The journal file is damaged: its records could not all be read")),
            qPrintable(told.first()));
        QVERIFY(shown().filter(QStringLiteral("[rbc_rprtCore]")).isEmpty());
        QCOMPARE(mDialog::beepCount(), 0);
        QCOMPARE(serverRow(), QString());
    }

    void serverRefusingTheInsertIsTold()
    {
        fillAccount();
        // Takes away one right and leaves the login and SELECT in place, so the report gets as far
        // as the insert before it fails.
        root(QStringLiteral("REVOKE INSERT ON `bW7KwtQN.dat`.`kvJL` FROM 'kvJL'@'%'"));
        chooseReport();
        // Granted again before the checks. A failed check returns from the test, and the tests
        // after it would find the account without INSERT.
        root(QStringLiteral("GRANT INSERT ON `bW7KwtQN.dat`.`kvJL` TO 'kvJL'@'%'"));
        const QStringList messages = shown();
        // A refused insert gives two messages, the server's own words first and the general one
        // last. A refused update, tested below, puts both into one.
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.first().contains(QStringLiteral("INSERT command denied")), qPrintable(messages.first()));
        QCOMPARE(messages.last(), rbc_rprtCore::kSubmitFailed);
        QCOMPARE(mDialog::beepCount(), 0);
        QCOMPARE(serverRow(), QString());
    }

    void aRefusedUpdateChangesNothing()
    {
        fillAccount();
        chooseReport();
        // Includes dadd and dmod, so even an update that changed nothing but the time stamp would
        // show in the comparison at the end.
        const QString before = serverRow(kColumns + QStringLiteral(",dadd,dmod"));
        QVERIFY(!before.isEmpty());
        // Gives the second report something to change. With the same data an update that slipped
        // through could leave the row looking as before.
        exec(App()->path2Biod(), QStringLiteral("update medi set mphy='Dr New' where id=?"), {kUser});
        root(QStringLiteral("REVOKE UPDATE ON `bW7KwtQN.dat`.`kvJL` FROM 'kvJL'@'%'"));
        // Drops the first report's beep and messages, so the zero below refers to the refused
        // report.
        mDialog::resetLog();
        chooseReport();
        root(QStringLiteral("GRANT UPDATE ON `bW7KwtQN.dat`.`kvJL` TO 'kvJL'@'%'"));
        const QStringList messages = shown();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(rbc_rprtCore::kSubmitFailed
                                             + QStringLiteral("\n\nThe server answered: UPDATE command denied")),
                 qPrintable(messages.first()));
        QCOMPARE(mDialog::beepCount(), 0);
        QCOMPARE(serverRow(kColumns + QStringLiteral(",dadd,dmod")), before);
    }

    void failuresTellTheirCause_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("cause"); // %PORT% the port tried, %CA% the CA file
        // Expected to be false wherever the cause can be found without the server, and also for
        // "down", where the attempt goes to a port other than the server's whose connections are
        // counted.
        QTest::addColumn<bool>("connects"); // whether a login is tried at all
        QTest::newRow("wrong password")
            << "password"
            << "The server at 127.0.0.1, port %PORT% refused the report account \"kvJL\" or its password." << true;
        QTest::newRow("server down") << "down"
                                     << "Nothing answered at 127.0.0.1, port %PORT%: the server may be offline, or "
                                        "the host or port may be wrong."
                                     << false;
        QTest::newRow("no password in the store")
            << "no password"
            << "No report password is stored in the desktop's credential store, so Halvorn did not connect." << false;
        // The keyring's unlock prompt cancelled: told as such, never as a password not stored.
        QTest::newRow("credential store stayed locked, password stored")
            << "locked store"
            << "The desktop's keyring stayed locked (its unlock was cancelled or refused), so Halvorn could not read "
               "the report password and did not connect.  Unlock the keyring and try again."
            << false;
        QTest::newRow("credential store not running")
            << "locked"
            << "The desktop's keyring isn't running or didn't answer, so Halvorn could not read the report password "
               "and did not connect."
            << false;
        QTest::newRow("credential store running, not answering")
            << "silent store"
            << "The desktop's keyring is running but did not answer in time, so Halvorn could not read the report "
               "password and did not connect.  Try again in a moment."
            << false;
        QTest::newRow("certificate of another CA")
            << "other CA"
            << "The server's certificate was not accepted: check that the CA file set for the report link, \"%CA%\", "
               "is the CA that signed the certificate of 127.0.0.1."
            << true;
        // A CA file that can't be read is told as that, and nothing is tried (nor sent unchecked).
        QTest::newRow("CA file not there")
            << "missing CA"
            << "The CA file set for the report link, \"%CA%\", is not there, so Halvorn can't check the server and did "
               "not connect."
            << false;
        QTest::newRow("CA file a folder")
            << "folder CA"
            << "The CA file set for the report link, \"%CA%\", is a folder, not a file, so Halvorn can't check the "
               "server and did not connect."
            << false;
        QTest::newRow("CA file in the home folder, not there")
            << "~/gone.pem"
            << "The CA file set for the report link, \"~/gone.pem\" (that is \"%HOME%/gone.pem\"), is not there, so "
               "Halvorn can't check the server and did not connect."
            << false;
        QTest::newRow("CA file in another's home")
            << "~other/ca.pem"
            << "The CA file set for the report link, \"~other/ca.pem\", begins with \"~\" and a name: Halvorn reads "
               "\"~\" only alone or before \"/\", as your own home folder, so Halvorn can't check the server and did "
               "not connect."
            << false;
        QTest::newRow("CA set, server without TLS")
            << "no TLS"
            << "A CA file is set for the report link, so the link must be enciphered, but the server at 127.0.0.1, "
               "port %PORT% offers no TLS.  Nothing was sent over it."
            << true;
        // Shared by two rows, since a bad port and a blank host are told with the same sentence.
        const QString settings = QStringLiteral("The report server's host or port is not set in the preferences: it "
                                                "needs a host, and a port of 1 to 65535.");
        QTest::newRow("port not a number") << "port" << settings << false;
        QTest::newRow("blank host") << "host" << settings << false;
    }
    void failuresTellTheirCause()
    {
        QFETCH(QString, how);
        QFETCH(QString, cause);
        QFETCH(bool, connects);
        fillAccount();
        // The server whose connections are counted and whose table is read at the end. For "down"
        // it stays the plain server although the port leads elsewhere, so its count must not move.
        MariaServer *server = how == QLatin1String("other CA") ? &m_tls : &m_server;
        pointAt(how == QLatin1String("down") ? MariaServer::freePort() : server->port());
        QString ca;
        if (how == QLatin1String("other CA")) ca = m_tls.otherCaFile();
        if (how == QLatin1String("no TLS")) ca = m_tls.caFile();
        // The CA path is built to fail in one particular way: a file name that doesn't exist, the
        // folder around a real file, or, for names starting with "~", the name of the case itself
        // as the setting.
        if (how == QLatin1String("missing CA")) ca = m_tls.caFile() + QStringLiteral(".gone");
        if (how == QLatin1String("folder CA")) ca = QFileInfo(m_tls.caFile()).absolutePath();
        if (how.startsWith(u'~')) ca = how;
        if (!ca.isEmpty()) testenv::credentials()->writeItem(mCredentials::kReportCA, ca.toUtf8());
        if (how == QLatin1String("password"))
            testenv::credentials()->writeItem(mCredentials::kReportPassword, QByteArray("wrong"));
        if (how == QLatin1String("no password")) testenv::credentials()->removeItem(mCredentials::kReportPassword);
        if (how == QLatin1String("port")) App()->prefs()->setValue(mPrefKeys::mprt, QStringLiteral("port"));
        if (how == QLatin1String("host")) App()->prefs()->setValue(mPrefKeys::mhst, QStringLiteral(" "));
        // Read back after the settings were changed, so the expected text names the port really
        // tried, including the free one picked for "down".
        const QString port = App()->prefs()->text(mPrefKeys::mprt);
        const int before = server->connections();
        // The names lie close together: "locked" takes the store down, "locked store" keeps it
        // running but locked, and "silent store" shortens the time allowed for a call. Each must
        // lead to a sentence of its own.
        if (how == QLatin1String("locked")) testenv::credentials()->setDown(true);
        if (how == QLatin1String("locked store")) testenv::credentials()->setLocked(true);
        if (how == QLatin1String("silent store")) testenv::credentials()->setCallTimeout(1);
        chooseReport();
        // Restored here and before the first check, because init resets the down and locked states
        // but not the call time-out. A value left at 1 would reach the following tests.
        testenv::credentials()->setCallTimeout(0);
        testenv::credentials()->setDown(false);
        testenv::credentials()->setLocked(false);
        // One connection besides the two questions: the check's (given up after it failed).
        QCOMPARE(server->connections() - before, connects ? 2 : 1);
        cause.replace(QStringLiteral("%PORT%"), port).replace(QStringLiteral("%CA%"), ca);
        cause.replace(QStringLiteral("%HOME%"), QDir::homePath());
        // The whole list is compared, so the failure is told once and nothing is shown beside it.
        QCOMPARE(shown(), QStringList{kFailed + QStringLiteral("\n\n") + cause});
        // The words around the paths (a test's home folder may be named like a control).
        const QString words = QString(shown().first()).remove(QDir::homePath());
        QVERIFY2(wordsonly::inWordsOnly(words), qPrintable(words));
        QCOMPARE(mDialog::beepCount(), 0);
        QCOMPARE(serverRow(kColumns, server), QString());
    }

    void thePasswordStaysSecret()
    {
        fillAccount();
        g_output.clear();
        // Captures what the program prints during one report that succeeds and one that is
        // refused, since either path could write out the password it used.
        const QtMessageHandler old = qInstallMessageHandler(collect);
        chooseReport();
        testenv::credentials()->writeItem(mCredentials::kReportPassword, QByteArray("wrong"));
        chooseReport();
        // Put back before any check, so that no early return leaves the collecting handler
        // installed.
        qInstallMessageHandler(old);
        // Shows that the two reports took different paths: the first was sent, the second was
        // refused over the changed password.
        QCOMPARE(mDialog::beepCount(), 1);
        const QString all = g_output.join(QLatin1Char('\n')) + shown().join(QLatin1Char('\n'));
        QVERIFY(!all.contains(kPassword));
        QVERIFY(!all.contains(QStringLiteral("wrong")));
        // Nor does the preferences file hold it.
        App()->close();
        // Read after the program has closed its files, so what is searched is the state left on
        // disk. The check for an empty file keeps the last line from passing on nothing.
        QFile prefs(kvJL_core::prefsFilePath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        const QByteArray bytes = prefs.readAll();
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(kPassword.toUtf8()));
    }

    void tlsWheneverTheServerOffersIt_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("ca"); // "", "right" or "other"
        // Whether Connect succeeds. The third column can be true only together with this one, as
        // the cipher is read over the open connection.
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("enciphered");
        QTest::newRow("server without TLS") << false << "" << true << false;
        QTest::newRow("server with TLS") << true << "" << true << true;
        QTest::newRow("TLS, certificate verified") << true << "right" << true << true;
        QTest::newRow("TLS, certificate of another CA") << true << "other" << false << false;
        QTest::newRow("CA set, server without TLS") << false << "right" << false << false;
        // "~/…" as the README writes it: the CA file in the home folder.
        QTest::newRow("TLS, CA file set from the home folder") << true << "~/" << true << true;
    }
    // Drives the model directly, without the menu item or the question about an unchecked link, so
    // the result is that of the connection itself.
    void tlsWheneverTheServerOffersIt()
    {
        QFETCH(bool, tls);
        QFETCH(QString, ca);
        QFETCH(bool, connects);
        QFETCH(bool, enciphered);
        MariaServer *server = tls ? &m_tls : &m_server;
        pointAt(server->port());
        if (ca == QLatin1String("right"))
            testenv::credentials()->writeItem(mCredentials::kReportCA, m_tls.caFile().toUtf8());
        if (ca == QLatin1String("other"))
            testenv::credentials()->writeItem(mCredentials::kReportCA, m_tls.otherCaFile().toUtf8());
        const QString inHome = QDir::homePath() + QStringLiteral("/.config/Brondwick/report-ca.pem");
        if (ca == QLatin1String("~/")) {
            QVERIFY(QDir().mkpath(QFileInfo(inHome).absolutePath()));
            // QFile::copy doesn't overwrite, so a file left by an earlier run would make it fail.
            QFile::remove(inHome);
            QVERIFY(QFile::copy(m_tls.caFile(), inHome));
            testenv::credentials()->writeItem(mCredentials::kReportCA, QByteArray("~/.config/Brondwick/report-ca.pem"));
        }
        wtQN_model model;
        model.setup();
        QCOMPARE(model.Connect(), connects);
        if (connects) {
            QVERIFY(model.useDatabase());
            // The server's own view of this session: the value in the second column names the
            // cipher and is empty when the link is not enciphered. That can't be told from
            // Connect, which succeeds both ways without a CA file.
            const auto rows = model.SQLSelect(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
            QVERIFY(rows && rows->size() == 1);
            QCOMPARE(!rows->first().value(1).isEmpty(), enciphered);
        } else {
            // Refused, not left open: nothing can be sent over it.
            QVERIFY(!model.SQLSelect(QStringLiteral("SELECT 1")));
            QVERIFY(model.Error());
        }
    }

    // With a CA file the server's certificate must be made out to the host the
    // link names (an address or a host name among its names), not only signed
    // by that CA: a certificate the same CA issued for another name is refused
    // before the login, by the report and by Test Connection, with its cause.
    void theServerNameIsChecked_data()
    {
        QTest::addColumn<QString>("issuedFor"); // "": the address, localhost and this host's name
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("sent");
        QTest::newRow("certificate for another name") << "evil.example"
                                                      << "127.0.0.1" << false;
        QTest::newRow("certificate for the address") << ""
                                                     << "127.0.0.1" << true;
        QTest::newRow("certificate for the host name") << ""
                                                       << "host name" << true;
        QTest::newRow("certificate for localhost") << ""
                                                   << "localhost" << true;
        QTest::newRow("certificate for another name, host localhost") << "evil.example"
                                                                      << "localhost" << false;
    }
    void theServerNameIsChecked()
    {
        QFETCH(QString, issuedFor);
        QFETCH(QString, host);
        QFETCH(bool, sent);
        if (host == QLatin1String("host name")) {
            // The row's "host name" stands for the name of the machine running the test, which is
            // known only now.
            host = MariaServer::hostName();
            addrinfo hints{};
            hints.ai_family = AF_INET;
            addrinfo *found = nullptr;
            const bool loopback =
                ::getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &found) == 0 && found
                && reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
            // Freed before the skip, which returns from the test.
            if (found) ::freeaddrinfo(found);
            if (!loopback) QSKIP("this machine's host name does not lead to 127.0.0.1");
        }
        if (!issuedFor.isEmpty()) {
            // Set before the certificate is replaced, so that init restores it even if reissue
            // fails partway.
            m_reissued = true;
            QVERIFY2(m_tls.reissue(issuedFor), qPrintable(m_tls.errorText()));
        }
        fillAccount();
        pointAt(m_tls.port(), host);
        // The new certificate comes from this same CA, so the signature is good in each row and
        // the name alone decides the outcome.
        testenv::credentials()->writeItem(mCredentials::kReportCA, m_tls.caFile().toUtf8());
        chooseReport();
        // Both places marked %1 take the host, since arg replaces each occurrence of the lowest
        // number; the second arg then fills in the port.
        const QString cause = QStringLiteral("The server at %1, port %2 showed a certificate that is not made out to "
                                             "%1, so it may not be the report server.  Nothing was sent to it.")
                                  .arg(host)
                                  .arg(m_tls.port());
        QCOMPARE(shown(),
                 sent ? QStringList() : QStringList{rbc_rprtCore::kSubmitFailed + QStringLiteral("\n\n") + cause});
        QCOMPARE(mDialog::beepCount(), sent ? 1 : 0);
        QCOMPARE(serverRow(QStringLiteral("pnom"), &m_tls), sent ? QStringLiteral("Ann") : QString());
        // Test Connection with the same host and port.
        mDialog::resetLog();
        wtQN_model link;
        // Must agree with the report sent above. The cause is the same sentence, but here it
        // stands inside the connection test's own message and not after the text of a failed
        // submission.
        QCOMPARE(link.test(host, QString::number(m_tls.port())), sent);
        QCOMPARE(link.failure(), sent ? wtQN_model::Failure::None : wtQN_model::Failure::Name);
        QCOMPARE(shown(), sent ? QStringList() : QStringList{wtQN_model::alertMessage(cause)});
    }

    void aServerThatNeverAnswersIsGivenUpOnce()
    {
        // The server takes the connection and never answers: the report is
        // given up after one time-out, with the one message.
        SilentPort silent;
        // Port 0 would mean that the socket was not set up, and the failure seen below would then
        // have another cause.
        QVERIFY(silent.port() > 0);
        fillAccount();
        pointAt(silent.port());
        QElapsedTimer t;
        t.start();
        chooseReport();
        // kTimeout is in seconds, elapsed in milliseconds. Two attempts that each waited for the
        // full time-out would reach twice kTimeout and fail, while one attempt leaves almost a
        // whole time-out to spare for the rest.
        QVERIFY2(t.elapsed() < 2 * wtQN_model::kTimeout * 1000, qPrintable(QString::number(t.elapsed())));
        // The words are those of a server that can't be reached: a connection accepted but left
        // without an answer is told the same way as a refused one.
        QCOMPARE(shown(), QStringList{rbc_rprtCore::kSubmitFailed
                                      + QStringLiteral("\n\nNothing answered at 127.0.0.1, port %1: the server may be "
                                                       "offline, or the host or port may be wrong.")
                                            .arg(silent.port())});
        QCOMPARE(mDialog::beepCount(), 0);
    }
};

HALVORN_TEST_MAIN(TestReport)
#include "tst_report.moc"
