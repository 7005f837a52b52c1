// Enciphered texts: the stored form, failures, and the conversion and
// re-enciphering of an account's entries and notes.
#include "DbFixture.h"
#include "PageDamage.h"
#include "TestMain.h"

#include "core/mBusy.h"
#include "core/mCipherAlert.h"
#include "core/mModal.h"
#include "store/mSchema.h"

#include <QCryptographicHash>
#include <QCursor>
#include <QGuiApplication>

using namespace mSchema;

namespace {
// Gives the raw 16-byte digest, not its hexadecimal text, so the result can serve directly as a
// key or as a value for the pwd column.
QByteArray md5(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); }
// The digest is taken twice because that is the form of a session's key: startSession is handed
// md5 of a password, and userPwd() then returns md5 of that value.
const QByteArray kKey = md5(md5("correct horse"));
} // namespace

// Each test works on real database files in the data folder: init wipes the folder and opens the
// application anew, seed adds rows where a test needs them, and startSession then picks the
// account and with it the key. The helpers below read the files back through separate queries, so
// a test compares what was stored, not what the application remembers. Messages are counted in the
// mDialog log, which is shared state and is cleared before each test.
class TestCipher : public QObject {
    Q_OBJECT

    // Rows of one owner and another, a category, and the account rows.
    void seed()
    {
        // A QVERIFY that fails here leaves seed only. The calling test is marked as failed but
        // goes on.
        mDatabase j(App()->path2Main()), n(App()->path2Note()), u(App()->path2User());
        QVERIFY(j.connect() && n.connect() && u.connect());
        for (int id : {1, 2}) {
            // The account row holds the single digest of the password, while its texts are
            // enciphered under the double one. With hide at 0 the account starts with plain texts.
            QVERIFY(u.insert(kLogn, {"id", "user", "pwd", "hide"}, {id, "user" + QString::number(id), md5("pw"), 0}));
            // Owner 1 gets ids 10 to 12 and owner 2 gets 20 to 22. A note has the id and the text
            // of its entry, so the tests can compare the two files row by row. The accent and the
            // dash bring characters of more than one UTF-8 byte into the texts.
            for (int i = 0; i < 3; ++i) {
                const QString text = QStringLiteral("Entry %1 of %2 – Zoë").arg(i).arg(id);
                QVERIFY(
                    j.insert(kMain, {"id", "ownr", "desc", "hide", "dmod"}, {id * 10 + i, id, text, 0, "2001-01-01"}));
                QVERIFY(
                    n.insert(kNote, {"id", "ownr", "main", "desc", "hide"}, {id * 10 + i, id, id * 10 + i, text, 0}));
            }
        }
    }
    // Sorting by id puts the three rows of owner 1 first, which is why the tests take mid(3) for
    // the rows of owner 2. In a row, index 1 is the owner, 2 the text and 3 the hide flag.
    QList<QStringList> rows(const QString &file, const QString &table)
    {
        return dbfix::texts(file, QStringLiteral("select id, ownr, desc, hide from %1 order by id, rowid").arg(table));
    }
    // A snapshot for "nothing changed" checks. It leaves out dmod and the users file, so tests
    // that care about those query them separately.
    QList<QStringList> all()
    {
        return rows(App()->path2Main(), kMain) + rows(App()->path2Note(), kNote)
               + dbfix::texts(App()->path2Main(), "select * from clas order by id");
    }
    QStringList texts(int owner, const QString &file, const QString &table)
    {
        QStringList out;
        for (const QStringList &r : rows(file, table))
            if (r[1] == QString::number(owner)) out << r[2];
        return out;
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the files or messages of the one before.
    void init()
    {
        dbfix::wipeFolder(kvJL_core::documentsLocation() + QStringLiteral("/Brondwick"));
        App()->open();
        QVERIFY(!App()->isFatal());
        mDialog::resetLog();
    }

    // The lengths are those of Base64 over the UTF-8 bytes with no block padding: 10 bytes make
    // four groups of three, so 16 characters, and 1001 bytes make 334 groups, so 1336. A cipher
    // that filled up 8-byte blocks would give 24 for the ten bytes.
    void storedForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("ten bytes") << "0123456789" << 16;
        QTest::newRow("accents") << QStringLiteral("Zoë") << 8; // four UTF-8 bytes
        QTest::newRow("long") << QString(1001, 'x') << 1336;
    }
    void storedForm()
    {
        QFETCH(QString, text);
        const QString stored = mEncryption::fEncryptString(kKey, text);
        QTEST(int(stored.size()), "length");
        QVERIFY(text.isEmpty() || stored != text);
        // Nothing random goes into the stored form. The conversion tests rely on this when they
        // compare a note's stored text with that of its entry.
        QCOMPARE(mEncryption::fEncryptString(kKey, text), stored); // equal texts, equal stored texts
        QCOMPARE(mEncryption::fDecryptString(kKey, stored), text);
        // The third argument of encryptData sets the direction: true enciphers, false deciphers.
        QCOMPARE(App()->encryptData(App()->encryptData(text, kKey, true), kKey, false), text);
        QVERIFY(mDialog::shownLog().isEmpty());
    }

    void knownKeyStream()
    {
        // Blowfish of the zero block under the zero key is 4EF997456198DD78; with the
        // zero starting vector that is the first block of the key stream.
        QCOMPARE(mEncryption::fEncryptString(QByteArray(16, '\0'), QString(8, QChar(0))), "TvmXRWGY3Xg=");
    }

    void wrongKeyIsAFailure()
    {
        // A wrong key gives bytes that are no UTF-8 text: a failure, never garbage shown as text.
        const QString stored = mEncryption::fEncryptString(kKey, "Peanut allergy");
        // fDecryptString reports a failure in two ways at once, by returning the word "Fail" and
        // by showing a message. encryptData with an ok pointer returns an empty text and sets the
        // flag instead.
        QCOMPARE(mEncryption::fDecryptString(md5("other"), stored), "Fail");
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].text, "String Encryption Failed ...");
        // The flag starts as true, so the false seen below must have been written by the call. The
        // later success must likewise set it back to true.
        bool ok = true;
        QVERIFY(App()->encryptData(stored, md5("other"), false, &ok).isEmpty());
        QVERIFY(!ok);
        QCOMPARE(App()->encryptData(stored, kKey, false, &ok), "Peanut allergy");
        QVERIFY(ok);
    }

    void failuresAreReported()
    {
        // The spaces and the exclamation mark lie outside the Base64 alphabet, so this text fails
        // before any key matters. The next line fails for the other reason, an empty key.
        QCOMPARE(mEncryption::fDecryptString(kKey, "not base64 at all!"), "Fail");
        QCOMPARE(mEncryption::fEncryptString(QByteArray(), "no key"), "Fail");
        QCOMPARE(mDialog::shownLog().size(), 2);
        QCOMPARE(mDialog::shownLog()[0].text, "String Encryption Failed ...");
        QCOMPARE(mDialog::shownLog()[0].title, QStringLiteral("Encryption Error"));
        bool ok = true;
        App()->encryptData("x y z", kKey, false, &ok);
        QVERIFY(!ok);
        // The count is still 2: a caller that passes an ok pointer gets the failure through it and
        // no message is shown.
        QCOMPARE(mDialog::shownLog().size(), 2);
    }

    void startEncryptConvertsOwnTextsOnly()
    {
        seed();
        App()->startSession(1, "user1", md5("pw"));
        QCOMPARE(App()->userPwd(), md5(md5("pw")));
        const QStringList plainMain = texts(1, App()->path2Main(), kMain);
        const QStringList plainNotes = texts(1, App()->path2Note(), kNote);
        // The rows of owner 2 and the categories are recorded before the switch, because a
        // conversion that forgot to filter by owner would still pass the checks on owner 1.
        const QList<QStringList> other =
            rows(App()->path2Main(), kMain).mid(3) + rows(App()->path2Note(), kNote).mid(3);
        const QList<QStringList> clas = dbfix::texts(App()->path2Main(), "select * from clas");

        App()->startEncrypt(true);
        QVERIFY(App()->userEncrypt());
        // The choice is kept in the account row as well as in the running session, so both are
        // checked.
        QCOMPARE(dbfix::texts(App()->path2User(), "select hide from logn where id=1"), (QList<QStringList>{{"1"}}));
        const QStringList hiddenMain = texts(1, App()->path2Main(), kMain);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(mEncryption::fDecryptString(App()->userPwd(), hiddenMain[i]), plainMain[i]);
            QCOMPARE(texts(1, App()->path2Note(), kNote)[i], hiddenMain[i]); // same text, same stored text
        }
        QCOMPARE(rows(App()->path2Main(), kMain).mid(3) + rows(App()->path2Note(), kNote).mid(3), other);
        QCOMPARE(dbfix::texts(App()->path2Main(), "select * from clas"), clas);
        // One distinct date over all entries means that the conversion left dmod alone: changing
        // the stored form does not count as an edit by the person.
        QCOMPARE(dbfix::texts(App()->path2Main(), "select distinct dmod from main"),
                 (QList<QStringList>{{"2001-01-01"}}));

        // Again: nothing changes.
        const QList<QStringList> once = all();
        // A pass that ignored the rows' hide flags would encipher the stored texts a second time,
        // and the comparison with the snapshot would show it.
        App()->startEncrypt(true);
        QCOMPARE(all(), once);

        App()->startEncrypt(false);
        QVERIFY(!App()->userEncrypt());
        QCOMPARE(texts(1, App()->path2Main(), kMain), plainMain);
        QCOMPARE(texts(1, App()->path2Note(), kNote), plainNotes);
        QVERIFY(mDialog::shownLog().isEmpty());
    }

    // A whole rewrite shows that it is working from its start to its end: the
    // busy cursor is set before any row changes and taken away once the
    // rewrite is done, or once its failure has been told.
    void rewriteShowsItIsBusy_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("damaged"); // the journal file damaged: the rewrite fails
        QTest::newRow("enciphering on") << "encipher" << false;
        QTest::newRow("enciphering off") << "decipher" << false;
        QTest::newRow("password change") << "password" << false;
        QTest::newRow("enciphering on, a damaged file") << "encipher" << true;
        QTest::newRow("password change, a damaged file") << "password" << true;
    }
    void rewriteShowsItIsBusy()
    {
        QFETCH(QString, step);
        QFETCH(bool, damaged);
        seed();
        App()->startSession(1, "user1", md5("pw"));
        // Deciphering and a password change both need enciphered texts to start from. This set-up
        // runs before the damage, the snapshot and the observer, so none of it appears in what the
        // test records.
        if (step == "decipher") App()->startEncrypt(true);
        if (step == "password") App()->startEncrypt(true); // its texts are enciphered again under the new key
        if (damaged) {
            pagedamage::prepare(App()->path2Main(), kMain);
            pagedamage::make(App()->path2Main(), kMain, pagedamage::Kind::HeaderCounts);
        }
        // Reads the files anew at each call. The pwd and hide columns of the accounts are
        // included, so a change to the account row also counts as rewritten.
        const auto stored = [this] { return all() + dbfix::texts(App()->path2User(), "select pwd, hide from logn"); };
        const QList<QStringList> before = stored();
        QStringList seen;
        // The observer writes one line of text per change of the busy state, holding the cursor,
        // the state of the rows and the number of messages at that moment. Comparing the list
        // afterwards checks the order of these events, not just their outcome. A cursor of -1
        // means that no override is set.
        mBusy::setObserver([&](bool busy) {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            seen << QStringLiteral("%1, cursor %2, rows %3, %4 told")
                        .arg(busy ? "set" : "taken away")
                        .arg(cursor ? int(cursor->shape()) : -1)
                        .arg(stored() == before ? "as before" : "rewritten")
                        .arg(mDialog::shownLog().size());
        });
        mDialog::resetLog();
        // The comparison yields true only for Change::Done, so it must be true on a sound file and
        // false on a damaged one.
        if (step == "password")
            QCOMPARE(App()->changePassword(1, md5("pw"), md5("new")) == mAccount::Change::Done, !damaged);
        else App()->startEncrypt(step == "encipher");
        // The observer holds references to local variables of this function, so it has to be taken
        // off before they go.
        mBusy::setObserver({});

        // A password change hands its failure to the window that tells it.
        const QString after = damaged ? QStringLiteral("taken away, cursor -1, rows as before, %1 told")
                                            .arg(step == "password" ? 0 : 1)
                                      : QStringLiteral("taken away, cursor -1, rows rewritten, 0 told");
        // Exactly two lines are expected, so a rewrite that set and cleared the busy state once
        // per file would fail here.
        QCOMPARE(seen, (QStringList{QStringLiteral("set, cursor %1, rows as before, 0 told").arg(int(Qt::WaitCursor)),
                                    after}));
        QVERIFY(!QGuiApplication::overrideCursor());
        // A window that waits for the person meanwhile has the ordinary cursor.
        {
            const mBusy busy;
            int during = -1;
            // Inside the modal run the wait cursor gives way to the arrow, and it must be back as
            // soon as the run returns, since the mBusy object is still alive.
            mModal::runAndReturn([&] { during = QGuiApplication::overrideCursor()->shape(); });
            QCOMPARE(during, int(Qt::ArrowCursor));
            QCOMPARE(int(QGuiApplication::overrideCursor()->shape()), int(Qt::WaitCursor));
        }
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void conversionSkipsRowsInWantedFormAndFailures()
    {
        seed();
        App()->startSession(1, "user1", md5("pw"));
        mDatabase j(App()->path2Main());
        QVERIFY(j.connect());
        // Three cases for owner 1: entry 10 holds a proper stored text, entry 11 is flagged as
        // enciphered but holds text that can't be deciphered, and entry 12 stays plain as seeded.
        const QString stored = mEncryption::fEncryptString(App()->userPwd(), "already hidden");
        j.exec("update main set desc=?, hide=1 where id=10", {stored});
        j.exec("update main set desc=?, hide=1 where id=11", {"broken text!"});
        j.close();

        App()->startEncrypt(true); // 10 and 11 are enciphered already
        QCOMPARE(rows(App()->path2Main(), kMain)[0][2], stored);
        QCOMPARE(rows(App()->path2Main(), kMain)[1][2], "broken text!");
        QVERIFY(mDialog::shownLog().isEmpty());

        // Switching off is not all or nothing for texts that can't be deciphered: 10 and 12 become
        // plain with hide 0, while 11 keeps its text and its flag of 1. Clearing that flag would
        // make later code take the stored form for plain text.
        App()->startEncrypt(false); // 11 can't be deciphered: it stays, reported once, by its entry
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].title, "Encryption");
        QCOMPARE(mDialog::shownLog()[0].text,
                 "These texts could not be deciphered and were left enciphered: the entry of no date.");
        const QList<QStringList> r = rows(App()->path2Main(), kMain);
        QCOMPARE(r[0].mid(2), (QStringList{"already hidden", "0"}));
        QCOMPARE(r[1].mid(2), (QStringList{"broken text!", "1"}));
        QCOMPARE(r[2].mid(2), (QStringList{QStringLiteral("Entry 2 of 1 – Zoë"), "0"}));
    }

    void startEncryptIsAllOrNothing_data()
    {
        // A file whose texts can't be written: the switch changes nothing anywhere and says so.
        QTest::addColumn<QString>("table");
        QTest::newRow("journal refuses") << "main";
        // The notes table bears the name kvJL, so this row aims at the notes file.
        QTest::newRow("notes refuse") << "kvJL";
        QTest::newRow("users file refuses") << "logn";
    }
    void startEncryptIsAllOrNothing()
    {
        QFETCH(QString, table);
        seed();
        App()->startSession(1, "user1", md5("pw"));
        const QString file = table == "main"   ? App()->path2Main()
                             : table == "kvJL" ? App()->path2Note()
                                               : App()->path2User();
        mDatabase db(file);
        QVERIFY(db.connect());
        // The trigger aborts each update of a row in this table, while opening and reading the
        // file work as usual. The switch therefore gets as far as writing before it fails. In the
        // logn case the texts themselves can be written but the account's flag can't, so the texts
        // must not stay enciphered.
        db.exec(QStringLiteral("create trigger refuse before update on %1 begin select raise(abort, 'refused'); end")
                    .arg(table));
        QVERIFY(!db.error());
        db.close();
        const QList<QStringList> before = all();
        const QList<QStringList> users = dbfix::texts(App()->path2User(), "select id, hide from logn");

        App()->startEncrypt(true);
        QVERIFY(!App()->userEncrypt());
        QCOMPARE(all(), before);
        QCOMPARE(dbfix::texts(App()->path2User(), "select id, hide from logn"), users);
        QCOMPARE(mDialog::shownLog().size(), 1);
        QCOMPARE(mDialog::shownLog()[0].text, QStringLiteral("Your entries and notes were not enciphered.  Nothing was changed."));
    }

    // Account 7 has no row in logn, so there is nowhere to keep the choice. The switch must stay
    // off in the session too.
    void startEncryptWithoutAccountRow()
    {
        seed();
        App()->startSession(7, "nobody", md5("pw"));
        const QList<QStringList> before = all();
        App()->startEncrypt(true);
        QVERIFY(!App()->userEncrypt());
        QCOMPARE(all(), before);
    }

    void reencryptUnderNewKey()
    {
        seed();
        App()->startSession(1, "user1", md5("pw"));
        App()->startEncrypt(true);
        const QByteArray oldKey = App()->userPwd(), newKey = md5(md5("new pw"));
        const QStringList plain = {QStringLiteral("Entry 0 of 1 – Zoë"), QStringLiteral("Entry 1 of 1 – Zoë"),
                                   QStringLiteral("Entry 2 of 1 – Zoë")};
        const QList<QStringList> other =
            rows(App()->path2Main(), kMain).mid(3) + rows(App()->path2Note(), kNote).mid(3);

        // Both keys are passed in, as the account's password is not part of this call. Reading the
        // texts back under newKey proves that both files were rewritten.
        QVERIFY(App()->reencryptTexts(1, oldKey, newKey));
        for (const auto &[file, table] : {std::pair{App()->path2Main(), kMain}, std::pair{App()->path2Note(), kNote}}) {
            QStringList now;
            for (const QString &s : texts(1, file, table)) now << mEncryption::fDecryptString(newKey, s);
            QCOMPARE(now, plain);
        }
        QCOMPARE(rows(App()->path2Main(), kMain).mid(3) + rows(App()->path2Note(), kNote).mid(3), other);

        // One note that can't be deciphered: nothing changes in either file.
        mDatabase n(App()->path2Note());
        QVERIFY(n.connect());
        // Note 12 belongs to owner 1 and keeps its hide flag of 1, so it must be deciphered and
        // can't be.
        n.exec("update kvJL set desc='broken text!' where id=12");
        n.close();
        const QList<QStringList> before = all();
        // The keys are swapped because the texts are under newKey by now. The journal's entries
        // could all be rewritten, yet they must stay as they are: a split between two keys would
        // leave some texts unreadable under either one. This is stricter than startEncrypt(false),
        // which skips a bad text.
        QVERIFY(!App()->reencryptTexts(1, newKey, oldKey));
        QCOMPARE(all(), before);
    }
};

HALVORN_TEST_MAIN(TestCipher)
#include "tst_cipher.moc"
