// The accounts module on its own files: the password check, new accounts,
// recovery by the security question, deletion and the account list. Store
// library only, no display.
#include "../support/RamTemp.h"
#include "../support/AccountFiles.h"
#include "../support/PageDamage.h"

#include "store/mAccount.h"
#include "store/mDataFolder.h"
#include "store/mDatabase.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QTemporaryDir>
#include <QtTest>
#include <tuple>

using accountfiles::counts;
using accountfiles::md5;

// The temporary folder lasts for the whole run, and f names the four files of the current case.
// init() makes them anew for each case, which is why a test may damage, delete or replace them.
class TestAccounts : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    mAccount::Files f;
    const QString all = QStringLiteral("1 3 1 1 1 1");

    // A whole rewrite of account 5 over a damaged file: refused, that file alone
    // named and marked, every file byte for byte as before. "delete" and
    // "delete with journal" take the journal along, "delete account" does not.
    void refusedOver(const QString &operation, const QByteArray &digest, const QString &damagedFile)
    {
        // The order matters only in that before[i] must belong to files[i].
        const QStringList files{f.journal, f.notes, f.bio, f.users};
        // A file that can't be opened gives a marker instead of empty bytes, so a file lost during
        // the operation does not pass for one that was empty before.
        const auto bytes = [](const QString &file) {
            QFile in(file);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
        };
        QList<QByteArray> before;
        for (const QString &file : files) before << bytes(file);

        QString cause, failedFile;
        // Changes and removals report through different enums. Both are compared as plain numbers,
        // so the expected value is switched along with the operation.
        int outcome = -1, expected = int(mAccount::Change::Damaged);
        if (operation == "password") {
            outcome = int(mAccount::changePassword(f, 5, digest, md5("better12"), nullptr, &cause));
        } else if (operation.startsWith("delete")) {
            outcome = int(mAccount::remove(f, 5, digest, operation != "delete account", &failedFile, &cause));
            expected = int(mAccount::Removal::Damaged);
            // Removal names the file through an argument of its own, without its folder; the other
            // operations name it in the cause text. A failed check here leaves this helper but not
            // its caller, so callers make it their last step.
            QCOMPARE(failedFile, QFileInfo(damagedFile).fileName());
        } else {
            // Besides the names handled above, "encipher on" and "encipher off" are expected here;
            // a misspelt operation would count as "encipher off".
            outcome = int(mAccount::setEncrypt(f, 5, operation == "encipher on", mAccount::sessionKey(digest), nullptr,
                                               nullptr, &cause));
        }
        QCOMPARE(outcome, expected);
        QCOMPARE(cause, QStringLiteral("The file %1 is damaged.").arg(QFileInfo(damagedFile).fileName()));
        // The mark must be on the damaged file and on no other. The next line then compares the
        // bytes of that file too, so marking it must not write into it.
        for (const QString &file : files) QCOMPARE(mDataFolder::isMarkedDamaged(file), file == damagedFile);
        for (int i = 0; i < files.size(); ++i) QVERIFY2(bytes(files[i]) == before[i], qPrintable(files[i]));
    }

private slots:
    void init()
    {
        f = accountfiles::make(m_dir.path());
        // Ann has a security question and bob has none. Both use the same password, so only the
        // name or the id can tell them apart.
        accountfiles::add(f, 5, "ann", md5("secret12"), 1, "Pet?", md5("Rex"));
        accountfiles::add(f, 6, "bob", md5("secret12"));
    }

    void passwordCheck_data()
    {
        QTest::addColumn<QString>("setup"); // run on the users file first
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("loggedIn"); // the id that login by name gives
        // The two results are independent. verify() goes by the id and ignores the name, while
        // login() goes by the name and ignores the id column, so one row can match in one and fail
        // in the other.
        const int match = int(mAccount::Verdict::Match), no = int(mAccount::Verdict::NoMatch);
        QTest::newRow("right") << ""
                               << "ann" << 5 << md5("secret12") << match << 5;
        QTest::newRow("wrong") << ""
                               << "ann" << 5 << md5("secret13") << no << 0;
        // There is no account 7, so verify() has nothing to compare with, while login() finds bob,
        // account 6, by his name.
        QTest::newRow("another's id") << ""
                                      << "bob" << 7 << md5("secret12") << no << 6;
        // Login names are compared with letter case, so "Ann" finds nobody. The check by id is not
        // affected.
        QTest::newRow("name differs in case") << ""
                                              << "Ann" << 5 << md5("secret12") << match << 0;
        // The two digests are equal, both empty, and must still not match. Otherwise an account
        // without a stored password would open to an empty one.
        QTest::newRow("empty digest on both sides") << "update logn set pwd=x'' where id=5"
                                                    << "ann" << 5 << QByteArray() << no << 0;
        // The stored value has type text and the one given is a byte array. They are compared by
        // their bytes, not by their type.
        QTest::newRow("digest stored as text") << "update logn set pwd='abc' where id=5"
                                               << "ann" << 5 << QByteArray("abc") << match << 5;
        QTest::newRow("name stored as a number") << "update logn set user=7 where id=5"
                                                 << "7" << 5 << md5("secret12") << match << 5;
        // Both accounts have this name and this password, so login() can't tell which one is meant
        // and gives 0 rather than the first.
        QTest::newRow("two accounts of one name") << "update logn set user='ann' where id=6"
                                                  << "ann" << 5 << md5("secret12") << match << 0;
        // A typed name stands for the account of exactly that name, else for the
        // one whose name is the same without the white space at its ends.
        QTest::newRow("typed with blanks around") << ""
                                                  << "\tann " << 5 << md5("secret12") << match << 5;
        QTest::newRow("stored with a blank, typed bare") << "update logn set user='bob ' where id=6"
                                                         << "bob" << 6 << md5("secret12") << match << 6;
        // Account 6 also reads "ann" once its blank is taken off, but the exact name goes first.
        // Its different digest would turn a wrong pick into 0.
        QTest::newRow("look-alikes: the exact one") << "update logn set user='ann ', pwd=x'00' where id=6"
                                                    << "ann" << 5 << md5("secret12") << match << 5;
        // The typed blank is significant here: the name is tried as typed before white space is
        // taken off, so account 6 is found and not account 5.
        QTest::newRow("look-alikes: the other exact one") << "update logn set user='ann ' where id=6"
                                                          << "ann " << 6 << md5("secret12") << match << 6;
        // Neither stored name is exactly "ann", and both become "ann" without their blanks. With
        // two candidates the login is refused, although the password fits both.
        QTest::newRow("two look-alikes, typed bare")
            << "update logn set user=case id when 5 then 'ann ' else ' ann' end"
            << "ann" << 5 << md5("secret12") << match << 0;
        // Without its blank the stored name is empty and would equal the empty name typed. An
        // empty name must not log in to anything.
        QTest::newRow("blanks alone") << "update logn set user=' ' where id=6"
                                      << "" << 6 << md5("secret12") << match << 0;
    }
    void passwordCheck()
    {
        QFETCH(QString, setup);
        QFETCH(QString, name);
        QFETCH(int, id);
        QFETCH(QByteArray, digest);
        if (!setup.isEmpty()) dbfix::exec(f.users, setup);
        QTEST(int(mAccount::verify(f.users, id, digest)), "verdict");
        QTEST(int(mAccount::login(f.users, name, digest)), "loggedIn");
    }

    void unreadableUsersFileGivesNoVerdict()
    {
        QFile::remove(f.users);
        // A file that can't be read has a verdict of its own, so that a caller need not report a
        // wrong password when the file is gone. login() makes no such difference and gives 0.
        QCOMPARE(int(mAccount::verify(f.users, 5, md5("secret12"))), int(mAccount::Verdict::Unreadable));
        QCOMPARE(mAccount::login(f.users, "ann", md5("secret12")), 0);
        // Starts as true so that the check below shows that list() itself set it to false. The
        // empty list alone could also mean a file without accounts.
        bool ok = true;
        QVERIFY(mAccount::list(f.users, &ok).isEmpty());
        QVERIFY(!ok);
    }

    void listAndNames()
    {
        // Sets the three columns the checks below read: mnom for the middle of the full name, phn
        // for the health number, whose leading 0 must survive, and hide for whether the account
        // enciphers.
        dbfix::exec(f.users, "update logn set mnom='B', phn=?, hide=1 where id=5", {mDatabase::text("0123456789")});
        bool ok = false;
        const QList<mAccount::Listed> listed = mAccount::list(f.users, &ok);
        QVERIFY(ok);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].id, 5);
        QCOMPARE(listed[0].user, QString("ann"));
        QCOMPARE(listed[1].user, QString("bob"));
        QCOMPARE(mAccount::fullName(f.users, 5), QString("Ann B Lee"));
        // Account 6 has no mnom, and the name must close up to a single blank. Both accounts are
        // called Ann Lee in the fixture.
        QCOMPARE(mAccount::fullName(f.users, 6), QString("Ann Lee"));
        // An unknown id gives an empty name and no error.
        QCOMPARE(mAccount::fullName(f.users, 9), QString());
        QCOMPARE(mAccount::healthNumber(f.users, 5), QString("0123456789"));
        QVERIFY(mAccount::encrypts(f.users, 5));
        QVERIFY(!mAccount::encrypts(f.users, 6));
    }

    void create()
    {
        // The fields go by position: pnom, snom, login name, question, password digest and the
        // digest of the answer.
        const mAccount::NewAccount cy{"Cy", "Doe", "cy", "Pet?", md5("pass word"), md5("Rex")};
        // The id the names' hash gives owns journal rows already: the next free one is taken.
        const qint32 seeded = mRecordKey::hash(QStringLiteral("CyDoe"));
        // This owner has a journal row but no account in the users file. If the new account took
        // the id, it would take over that row, so a free id has to be looked for beyond the users
        // file.
        dbfix::exec(f.journal, "insert into main (id, ownr) values (1, ?)", {seeded});
        qint32 id = 0;
        QCOMPARE(int(mAccount::create(f, cy, &id)), int(mAccount::Created::Done));
        QCOMPARE(id, mRecordKey::nextKey(seeded));
        // A new account starts with hide at 0, that is, without enciphering.
        QCOMPARE(dbfix::texts(f.users, "select pnom, snom, user, hide, sask, vers from logn where id=?", {id}),
                 (QList<QStringList>{{"Cy", "Doe", "cy", "0", "Pet?", "1.0"}}));
        QCOMPARE(int(mAccount::verify(f.users, id, md5("pass word"))), int(mAccount::Verdict::Match));
        // The answer goes in as plain text here, although create() was given its digest:
        // answerMatches() digests it before comparing.
        QVERIFY(mAccount::answerMatches(f.users, "cy", id, "Rex"));

        // The name is taken now, whatever else differs.
        QString file;
        // The first and last name differ from Cy Doe, so their hash would lead to another id; the
        // login name alone makes this account taken. A caller that needs no id may pass a null
        // pointer.
        QCOMPARE(int(mAccount::create(f, {"Di", "Roe", "cy", "", md5("x"), md5("")}, nullptr, &file)),
                 int(mAccount::Created::Taken));
        QCOMPARE(dbfix::texts(f.users, "select count(*) from logn"), QList<QStringList>{{"3"}});

        // A file that can't be read to probe the id is named, and nothing is stored.
        QFile bio(f.bio);
        QVERIFY(bio.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A page of "x" is no database, so the probe for a free id fails on the bio file. The
        // count of 3 below shows that the probe comes before the new row is stored.
        bio.write(QByteArray(4096, 'x'));
        bio.close();
        QCOMPARE(int(mAccount::create(f, {"Di", "Roe", "di", "", md5("x"), md5("")}, nullptr, &file)),
                 int(mAccount::Created::Damaged));
        QCOMPARE(file, mSchema::kBioFile);
        QCOMPARE(dbfix::texts(f.users, "select count(*) from logn"), QList<QStringList>{{"3"}});
    }

    // A new login name is stored without the white space at its ends, and is
    // taken when an account's name is the same without it (older names too).
    void createLookAlikes_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("created");
        // An empty "stored" means that no account is made; the test also reads the expected number
        // of accounts from it.
        QTest::addColumn<QString>("stored");
        const int done = int(mAccount::Created::Done), taken = int(mAccount::Created::Taken);
        QTest::newRow("exact") << "ann" << taken << "";
        QTest::newRow("trailing blank") << "ann " << taken << "";
        QTest::newRow("tab and blanks") << "\t ann  " << taken << "";
        QTest::newRow("older name with a blank") << "zoe" << taken << "";
        QTest::newRow("older name, typed alike") << " zoe" << taken << "";
        // Names that differ in letter case are different accounts, as they are for login().
        QTest::newRow("letter case differs") << "Ann" << done << "Ann";
        // Only the ends are trimmed; a blank inside the name is part of it.
        QTest::newRow("blank inside") << "a nn" << done << "a nn";
        QTest::newRow("blanks around a new name") << "  cy " << done << "cy";
        QTest::newRow("blanks alone") << "   " << int(mAccount::Created::NoName) << "";
        QTest::newRow("empty") << "" << int(mAccount::Created::NoName) << "";
    }
    void createLookAlikes()
    {
        QFETCH(QString, user);
        QFETCH(int, created);
        QFETCH(QString, stored);
        // The older name with a blank at its end. It is the third account, so the count is 3 after
        // a refusal and 4 after a success.
        accountfiles::add(f, 7, "zoe ", md5("secret12"));
        qint32 id = 0;
        QCOMPARE(int(mAccount::create(f, {"Cy", "Doe", user, "Pet?", md5("x"), md5("y")}, &id)), created);
        // After a refusal id is still 0 and no row is found. The null string used then compares
        // equal to the empty "stored".
        const QList<QStringList> names = dbfix::texts(f.users, "select user from logn where id=?", {id});
        QCOMPARE(names.isEmpty() ? QString() : names.first().first(), stored);
        QCOMPARE(dbfix::texts(f.users, "select count(*) from logn").first().first(),
                 QString::number(stored.isEmpty() ? 3 : 4));
        // Logs in with the name as typed, blanks included: "  cy " must find the account stored as
        // "cy".
        if (!stored.isEmpty()) QCOMPARE(mAccount::login(f.users, user, md5("x")), id);
    }

    void recovery()
    {
        QVERIFY(mAccount::hasQuestion(f.users, "ann"));
        QVERIFY(!mAccount::hasQuestion(f.users, "bob")); // no question stored
        // An account without a question and a name without an account give the same answer.
        QVERIFY(!mAccount::hasQuestion(f.users, "cy"));
        QString question;
        QCOMPARE(mAccount::question(f.users, "ann", &question), 5);
        QCOMPARE(question, QString("Pet?"));
        // By name, question() returns the account's id, with 0 for no account. By id, as used
        // further down, it returns whether there was one.
        QCOMPARE(mAccount::question(f.users, "cy", &question), 0);

        QVERIFY(mAccount::answerMatches(f.users, "ann", 5, "Rex"));
        QVERIFY(!mAccount::answerMatches(f.users, "ann", 5, "rex"));
        // The name and the id must belong to the same account, so a right answer for ann does not
        // count for id 6.
        QVERIFY(!mAccount::answerMatches(f.users, "ann", 6, "Rex")); // another account's id
        QVERIFY(!mAccount::answerMatches(f.users, "bob", 5, "Rex"));
        // This stores the digest of an empty text, which is a real value. Digesting the blank
        // answer gives the same one, so comparing digests alone would accept it.
        dbfix::exec(f.users, "update logn set sans=? where id=5", {md5("")});
        QVERIFY(!mAccount::answerMatches(f.users, "ann", 5, "")); // a blank answer never unlocks

        QCOMPARE(mAccount::storedDigest(f.users, "ann", 5), md5("secret12"));
        // The same pairing of name and id guards the stored digest; a mismatch gives an empty one.
        QVERIFY(mAccount::storedDigest(f.users, "ann", 6).isEmpty());

        QVERIFY(mAccount::setQuestion(f.users, 6, "Town?", md5("Oslo")));
        QVERIFY(mAccount::question(f.users, 6, &question));
        QCOMPARE(question, QString("Town?"));
        QVERIFY(mAccount::answerMatches(f.users, "bob", 6, "Oslo"));
        // An update that finds no row is reported as a failure, so a caller does not take a
        // question for stored when it was not.
        QVERIFY(!mAccount::setQuestion(f.users, 9, "Town?", md5("Oslo"))); // no such account
        QVERIFY(!mAccount::question(f.users, 9, &question));

        // An older name stored with a blank is found as the login finds it.
        dbfix::exec(f.users, "update logn set user='ann ' where id=5");
        QVERIFY(mAccount::hasQuestion(f.users, "ann"));
        QCOMPARE(mAccount::question(f.users, "ann", &question), 5);
        // The answer was replaced by an empty one above, so it has to be put back before it can
        // match again.
        dbfix::exec(f.users, "update logn set sans=? where id=5", {md5("Rex")});
        QVERIFY(mAccount::answerMatches(f.users, "ann", 5, "Rex"));
        QCOMPARE(mAccount::storedDigest(f.users, "ann", 5), md5("secret12"));
    }

    void remove_data()
    {
        QTest::addColumn<bool>("withJournal");
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<bool>("notesFile");
        QTest::addColumn<QString>("blocked"); // a table of the bio file whose deletes fail
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("failedFile");
        // counts() gives six numbers for an account. The first two belong to the account itself
        // and fall to 0 in both kinds of deletion. The last four go along with the journal; the
        // third is that of the notes file and reads "-" when there is none.
        QTest::addColumn<QString>("after");
        const int done = int(mAccount::Removal::Done), wrong = int(mAccount::Removal::WrongPassword),
                  failed = int(mAccount::Removal::Failed);
        QTest::newRow("account only") << false << md5("secret12") << true << "" << done << ""
                                      << "0 0 1 1 1 1";
        QTest::newRow("with journal") << true << md5("secret12") << true << "" << done << ""
                                      << "0 0 0 0 0 0";
        // The notes file may be missing: the deletion still succeeds and clears the rest.
        QTest::newRow("no notes file") << true << md5("secret12") << false << "" << done << ""
                                       << "0 0 - 0 0 0";
        QTest::newRow("wrong password") << true << md5("secret13") << true << "" << wrong << ""
                                        << "1 3 1 1 1 1";
        QTest::newRow("empty password") << true << QByteArray() << true << "" << wrong << ""
                                        << "1 3 1 1 1 1";
        // The deletion spans several files and one table refuses. The counts must all be as
        // before, also in the files that would have allowed it.
        QTest::newRow("a bio table refuses")
            << true << md5("secret12") << true << "medi" << failed << mSchema::kBioFile << "1 3 1 1 1 1";
        QTest::newRow("the users table refuses")
            << true << md5("secret12") << true << "logn" << failed << mSchema::kUsersFile << "1 3 1 1 1 1";
    }
    void remove()
    {
        QFETCH(bool, withJournal);
        QFETCH(QByteArray, digest);
        QFETCH(bool, notesFile);
        QFETCH(QString, blocked);
        QFETCH(QString, after);
        // This case needs a set of files without the notes, so it replaces the one init() made and
        // adds both accounts again.
        if (!notesFile) {
            f = accountfiles::make(m_dir.path(), false);
            accountfiles::add(f, 5, "ann", md5("secret12"));
            accountfiles::add(f, 6, "bob", md5("secret12"));
        }
        const QString bobBefore = counts(f, 6);
        // The trigger aborts every delete on the named table, which makes a step of the removal
        // fail although the file is sound. The table name is put into the text because a name
        // can't be bound as a value.
        if (!blocked.isEmpty())
            dbfix::exec(blocked == "logn" ? f.users : f.bio,
                        QStringLiteral("create trigger keep before delete on %1 begin select raise(abort, 'kept'); end")
                            .arg(blocked));
        QString file;
        QTEST(int(mAccount::remove(f, 5, digest, withJournal, &file)), "outcome");
        QTEST(file, "failedFile");
        QCOMPARE(counts(f, 5), after);
        // Bob's rows lie in the same tables, so a delete that missed its owner condition would
        // show here.
        QCOMPARE(counts(f, 6), bobBefore);
        // The twelve shared categories have owner 0 and must outlive any account.
        QCOMPARE(dbfix::texts(f.journal, "select count(*) from clas where ownr=0"), QList<QStringList>{{"12"}});
        // The removal must not delete a notes file that is there, nor create one that was missing.
        QCOMPARE(QFile::exists(f.notes), notesFile);
    }

    // A whole rewrite of an account's texts (a password change, enciphering on
    // or off) and an account's deletion that meet a damaged page of a file they
    // read tell that file as damaged, mark it, and change nothing in any file,
    // whether or not the account enciphers.
    void wholeRewritesMeetingDamage_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("enciphered"); // the account enciphers before the damage
        QTest::addColumn<QString>("damaged");  // "notes" or "journal"
        const QStringList operations{"password", "encipher on", "encipher off", "delete"};
        // Four operations, two kinds of account and two files make 16 combinations. Leaving out
        // the four that would convert nothing gives 12 rows.
        for (const QString &operation : operations)
            for (const bool enciphered : {false, true})
                for (const QString damaged : {"notes", "journal"}) {
                    if ((operation == "encipher on" && enciphered) || (operation == "encipher off" && !enciphered))
                        continue; // a rewrite that would convert nothing
                    QTest::addRow("%s, %s account, %s file damaged", qPrintable(operation),
                                  enciphered ? "enciphering" : "plain", qPrintable(damaged))
                        << operation << enciphered << damaged;
                }
    }
    void wholeRewritesMeetingDamage()
    {
        QFETCH(QString, operation);
        QFETCH(bool, enciphered);
        QFETCH(QString, damaged);
        const QByteArray digest = md5("secret12");
        f = accountfiles::make(m_dir.path());
        // The cases use the same paths one after another. A damage mark left by an earlier case
        // would break the check that the damaged file alone is marked.
        for (const QString &file : {f.journal, f.notes, f.bio, f.users}) mDataFolder::clearDamaged(file);
        accountfiles::add(f, 5, "ann", digest, 1500);
        accountfiles::add(f, 6, "bob", md5("other"), 1500);
        // Enciphering is a whole rewrite itself and would be refused over a damaged file, so it
        // has to be done before the damage.
        if (enciphered)
            QCOMPARE(int(mAccount::setEncrypt(f, 5, true, mAccount::sessionKey(digest))), int(mAccount::Change::Done));
        const QString damagedFile = damaged == "notes" ? f.notes : f.journal;
        dbfix::damageMiddlePage(damagedFile);
        refusedOver(operation, digest, damagedFile);
    }

    // Damage the engine's page check finds while a plain read passes over it,
    // made after the start's check (also with the file's time put back): every
    // whole rewrite checks every page of every file it writes first, always,
    // and then changes nothing, names and marks the damaged file.
    void wholeRewritesCheckEveryPageFirst_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("enciphered"); // the account enciphers before the damage
        QTest::addColumn<QString>("damaged");  // the file: journal, notes, users or bio
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("keepTime");
        // Each step lists the files its operation writes, and only those are damaged in turn.
        // "delete account" leaves the journal and notes alone, so they are missing there. The
        // lists add up to 18 files, which with keepTime off and on makes 36 rows for each kind of
        // damage.
        const QList<std::tuple<QString, bool, QStringList>> steps{
            {"password", true, {"journal", "notes", "users"}},
            {"password", false, {"journal", "notes", "users"}},
            {"encipher on", false, {"journal", "notes", "users"}},
            {"encipher off", true, {"journal", "notes", "users"}},
            {"delete with journal", false, {"journal", "notes", "users", "bio"}},
            {"delete account", true, {"users", "bio"}}};
        for (const auto &[operation, enciphered, written] : steps)
            for (const QString &damaged : written)
                for (const pagedamage::Kind kind : pagedamage::all())
                    for (const bool keepTime : {false, true})
                        QTest::addRow("%s, %s account, %s file, %s%s", qPrintable(operation),
                                      enciphered ? "enciphering" : "plain", qPrintable(damaged),
                                      pagedamage::name(kind), keepTime ? ", time put back" : "")
                            << operation << enciphered << damaged << int(kind) << keepTime;
    }
    void wholeRewritesCheckEveryPageFirst()
    {
        QFETCH(QString, operation);
        QFETCH(bool, enciphered);
        QFETCH(QString, damaged);
        QFETCH(int, kind);
        QFETCH(bool, keepTime);
        const QByteArray digest = md5("secret12");
        // Built once per kind of account, copied for each row.
        const QString made = m_dir.filePath(enciphered ? "enciphering" : "plain");
        // Gives the paths of the four files in a folder without making them. The order must be
        // that of mAccount::Files: journal, notes, bio, users.
        const auto filesIn = [](const QString &folder) {
            using namespace mSchema;
            return mAccount::Files{folder + '/' + kJournalFile, folder + '/' + kNotesFile, folder + '/' + kBioFile,
                                   folder + '/' + kUsersFile};
        };
        // The folder's existence tells that an earlier row has built this set. The rows work on
        // copies, so the set itself must stay undamaged.
        if (!QFileInfo::exists(made)) {
            QVERIFY(QDir().mkpath(made));
            const mAccount::Files m = accountfiles::make(made);
            accountfiles::add(m, 5, "ann", digest, 1500);
            accountfiles::add(m, 6, "bob", md5("other"), 1500);
            // Enough accounts for the users and bio tables to have more than one level.
            mDatabase users(m.users), bio(m.bio);
            // One transaction for each file covers all 3000 inserts; without it each insert would
            // be committed on its own, which is far slower.
            QVERIFY(users.connect() && users.transaction() && bio.connect() && bio.transaction());
            // The ids 100 to 3099 stay clear of accounts 5 and 6.
            for (int id = 100; id < 3100; ++id) {
                QVERIFY(users.insert("logn", {"id", "pnom", "snom", "user", "hide", "pwd"},
                                     {id, "Someone", "Else", QStringLiteral("user%1").arg(id), 0, md5("x")}));
                QVERIFY(bio.insert("gnrl", {"id"}, {id}));
            }
            QVERIFY(users.commit() && bio.commit());
            // Both connections are closed before the files are worked on by other means and later
            // copied as plain files.
            users.close();
            bio.close();
            for (const QString &file : {m.journal, m.notes, m.bio, m.users}) pagedamage::makeFreePages(file);
            if (enciphered)
                QCOMPARE(int(mAccount::setEncrypt(m, 5, true, mAccount::sessionKey(digest))),
                         int(mAccount::Change::Done));
        }
        const QString folder = m_dir.filePath("run");
        // QFile::copy() does not overwrite an existing file, so the copies of the row before have
        // to go first.
        dbfix::wipeFolder(folder);
        const mAccount::Files from = filesIn(made);
        f = filesIn(folder);
        const QStringList files{f.journal, f.notes, f.bio, f.users};
        const QStringList sources{from.journal, from.notes, from.bio, from.users};
        for (int i = 0; i < files.size(); ++i) {
            QVERIFY(QFile::copy(sources[i], files[i]));
            // The start checked every page of every file.
            mDatabase::passedCheck(files[i]);
        }
        // The damage has to come after passedCheck(): the file then counts as checked although it
        // is no longer sound, and the rewrite must find that out by itself.
        const auto [damagedFile, table] = pagedamage::target(f, damaged);
        pagedamage::make(damagedFile, table, pagedamage::Kind(kind), keepTime);
        refusedOver(operation, digest, damagedFile);
    }

    void removeNamesAMissingFile()
    {
        QFile::remove(f.bio);
        QString file;
        // The password is right, so the missing bio file is the one reason to fail. It is named
        // without its folder.
        QCOMPARE(int(mAccount::remove(f, 5, md5("secret12"), false, &file)), int(mAccount::Removal::Failed));
        QCOMPARE(file, mSchema::kBioFile);
        // Opening a missing database can create an empty file in its place; the failed removal
        // must not leave one behind.
        QVERIFY(!QFile::exists(f.bio));
        // Only the first count is compared, since the bio file that others would be read from is
        // gone. It shows that the account is still in the users file.
        QCOMPARE(counts(f, 5).left(1), QString("1"));
    }
};

HALVORN_STORE_TEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
