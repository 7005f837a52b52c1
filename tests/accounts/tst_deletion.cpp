// The password prompt and the user list's account deletion.
#include "AccountFixture.h"
#include "PageDamage.h"

#include "accounts/rbc_cmboLogn.h"
#include "accounts/wind_pwrd.h"
#include "controls/rbc_efldPass.h"
#include "store/mDataFolder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <functional>
#include <memory>

using namespace accountfix;

namespace {
// Builds the context menu into the caller's `menu` through the list's own code and picks the
// action at `index`. The result is null both when the list offers no menu and when the index is
// past the last action, so callers check it before use.
QAction *menuItem(rbc_cmboLogn *list, QMenu &menu, int index)
{
    if (!list->ConstructContextualMenu(&menu, 0, 0)) return nullptr;
    return menu.actions().value(index);
}
} // namespace

// Every test starts with three accounts that have rows in all the files: ann (5) and bob (6) with
// the password secret12, and eve (7) with a zero-length digest. Deletions go through the real
// context menu, question and prompt of a new login window, then the tests look at the row counts
// and the log of shown dialogs.
class tst_deletion : public QObject {
    Q_OBJECT
    std::unique_ptr<wind_logn> w;

    // Chooses a deletion item with the name typed; answers the question with
    // `yes` and the prompt, if one comes, with `answer`.
    void deleteTyped(const QString &typed, bool full, bool yes, PromptAnswer *answer, bool prompted = true)
    {
        w->fld_user()->setEditText(typed);
        QMenu menu;
        // Item 0 deletes the account alone, item 1 the account and its journal; contextMenu() pins
        // that order.
        QAction *item = menuItem(w->fld_user(), menu, full ? 1 : 0);
        QVERIFY(item);
        // The answers must be in place before the action runs, because the question and the prompt
        // are both answered inside ContextualMenuAction. Button 0 is Yes, button 1 is Cancel.
        mDialog::queueAnswers({yes ? 0 : 1});
        answerNextPrompt(answer);
        QVERIFY(!w->fld_user()->ContextualMenuAction(item));
        // When no prompt came up, the zero timer set by answerNextPrompt is still pending and
        // holds a pointer to `answer`. Letting it fire here keeps it from answering a later prompt
        // or writing to an object that is gone.
        QTest::qWait(0);
        QCOMPARE(answer->shown, yes && prompted);
    }

private slots:
    void initTestCase()
    {
        sessionfix::openFresh();
        // Each test makes its own login window in init(), so the application's is removed first.
        delete App()->loginWindow();
    }
    void init()
    {
        wipeRows();
        mDialog::resetLog();
        // automaticLoginRemoved() stores a credential; a leftover one must not reach the next
        // test.
        testenv::credentials()->remove();
        addAccount(5, "ann", "secret12");
        addAccount(6, "bob", "secret12");
        addAccount(7, "eve", "");
        // addAccount stored the 16-byte MD5 of the empty text for eve. Overwriting it with a
        // zero-length value gives an account whose digest is missing, which no typed password can
        // match.
        run(App()->path2User(), "update logn set pwd=? where id=7", {QByteArray()});
        for (int id : {5, 6, 7}) addRows(id);
        // Made after the rows are in, so that its user list holds the three accounts. An account
        // added later needs `fld_user()->update()`, as in emptyPasswordAccountDeleted().
        w = std::make_unique<wind_logn>();
        w->show();
    }
    // Without this, the assignment in init() would build the new window while the old one was
    // still alive.
    void cleanup() { w.reset(); }

    void prompt_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("confirm");
        // The state of Confirm once both fields are filled, whichever button is pressed
        // afterwards.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("same") << "secret12"
                              << "secret12" << true << true << md5("secret12");
        // Although `confirm` is true, the entries differ and Confirm stays disabled, so
        // answerNextPrompt presses Cancel instead and the password comes back empty.
        QTest::newRow("letter case") << "secret12"
                                     << "Secret12" << true << false << QByteArray();
        // The entries are compared as typed, without trimming.
        QTest::newRow("trailing blank") << "secret12"
                                        << "secret12 " << true << false << QByteArray();
        // The entries match, so Confirm is enabled, yet cancelling must still hand out no digest.
        QTest::newRow("cancelled") << "secret12"
                                   << "secret12" << false << true << QByteArray();
    }
    void prompt()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, confirm);
        QFETCH(bool, enabled);
        QFETCH(QByteArray, password);
        wind_pwrd p;
        QCOMPARE(p.windowTitle(), QString("Confirm Change"));
        // Confirm is off in a prompt that has not been opened. Once opened it can be on with both
        // fields empty, which emptyPasswordAccountDeleted() checks.
        QVERIFY(!p.btn_bar[0]->isEnabled());
        QVERIFY(p.btn_bar[1]->isEnabled());
        PromptAnswer a{first, second, confirm};
        answerNextPrompt(&a);
        // Returns only when the prompt has closed; the timer set just above fires while it is open
        // and fills in `a`.
        p.prompt(w.get(), "ann");
        QVERIFY(a.shown);
        QVERIFY(!p.isVisible());
        QCOMPARE(a.label, QString("Enter the password for ann"));
        QCOMPARE(a.confirmEnabled, enabled);
        QCOMPARE(p.password(), password);
    }

    void promptEdges()
    {
        // Typing a character and deleting it leaves both fields empty: Confirm hands
        // out the digest of the empty text.
        {
            wind_pwrd p;
            // Real key events are needed here, where answerNextPrompt would only set the text: the
            // character has to be typed and removed again for the field to end up empty but
            // edited.
            QTimer::singleShot(0, qApp, [&p] {
                QTest::keyClick(p.fld_pass[0], Qt::Key_A);
                QTest::keyClick(p.fld_pass[0], Qt::Key_Backspace);
                QVERIFY(p.timr_updt->isActive());
                QCOMPARE(p.timr_updt->interval(), 100);
                // The check due after 100 ms is run by hand, so the test neither waits nor depends
                // on timing.
                p.timr_updt->stop();
                p.timr_updt_Action();
                QTest::keyClick(p.fld_pass[0], Qt::Key_Return);
            });
            // A name that contains percent signs and capitals like a placeholder must appear in
            // the label unchanged.
            p.prompt(w.get(), "name %NOM%");
            QCOMPARE(p.password(), md5(""));
            // An MD5 digest has 16 bytes even for the empty text, so confirming an empty password
            // can be told from cancelling, which gives a zero-length array.
            QCOMPARE(p.password().size(), 16);
            QCOMPARE(p.lbl_dialog[0]->text(), QString("Enter the password for name %NOM%"));
        }
        // Escape cancels; an empty name shows nothing.
        {
            wind_pwrd p;
            QTimer::singleShot(0, qApp, [&p] { QTest::keyClick(p.fld_pass[0], Qt::Key_Escape); });
            p.prompt(w.get(), "ann");
            QCOMPARE(p.password(), QByteArray());
        }
        {
            wind_pwrd p;
            PromptAnswer a{"", "", true};
            answerNextPrompt(&a);
            p.prompt(w.get(), "");
            // The prompt never opened, so the pending timer still points at `a`; it has to run
            // before `a` goes out of scope.
            QTest::qWait(0);
            QVERIFY(!a.shown);
            QCOMPARE(p.password(), QByteArray());
        }
    }

    void contextMenu()
    {
        // With nothing typed there is nobody to delete: the list reports no menu and adds no
        // action.
        QMenu none;
        QVERIFY(!w->fld_user()->ConstructContextualMenu(&none, 0, 0));
        QVERIFY(none.actions().isEmpty());
        // Any typed text brings up the menu, even a name without an account. The refusal comes
        // after an item is chosen, see unlistedNameDeletesNothing().
        w->fld_user()->setEditText("nobody");
        QMenu menu;
        QVERIFY(w->fld_user()->ConstructContextualMenu(&menu, 0, 0));
        QStringList captions;
        for (QAction *a : menu.actions()) captions << a->text();
        QCOMPARE(captions, (QStringList{"Delete this user's account", "Delete this user's account and journal"}));
    }

    void deletion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("counts5"); // logn biod note main immu clas of account 5 afterwards
        QTest::addColumn<QString>("counts7");
        QTest::addColumn<QString>("told"); // the outcome told after the question; empty: none
        const QString deleted = "The account \"ann\" was deleted.";
        const QString wrong = "The password is not correct. The account was not deleted.";
        // The second number is 3 because addRows puts one row into each of the three bio-data
        // tables; the other tables get one row each.
        const QString all = "1 3 1 1 1 1";
        // Without the journal only the login row and the bio-data go, hence "0 0 1 1 1 1": note,
        // entry, immunisation row and category stay.
        QTest::newRow("account only") << "ann" << false << true << "secret12" << true << "0 0 1 1 1 1" << all
                                      << deleted;
        QTest::newRow("account and journal")
            << "ann" << true << true << "secret12" << true << "0 0 0 0 0 0" << all << deleted;
        QTest::newRow("wrong password") << "ann" << true << true << "secret13" << true << all << all << wrong;
        QTest::newRow("prompt cancelled") << "ann" << true << true << "secret12" << false << all << all << "";
        // The password is never typed in this row, as the prompt does not open after Cancel.
        QTest::newRow("question cancelled") << "ann" << true << false << "secret12" << true << all << all << "";
        QTest::newRow("empty digest on file, prompt cancelled")
            << "eve" << true << true << "" << false << all << all << "";
        // The prompt hands out the 16-byte digest of the empty text, which differs from eve's
        // zero-length value, so the account is kept and the password called wrong.
        QTest::newRow("empty digest on file, empty password confirmed")
            << "eve" << true << true << "" << true << all << all << wrong;
    }
    void deletion()
    {
        QFETCH(QString, typed);
        QFETCH(bool, full);
        QFETCH(bool, yes);
        QFETCH(QString, password);
        QFETCH(bool, confirm);
        QFETCH(QString, counts5);
        QFETCH(QString, counts7);
        QFETCH(QString, told);
        PromptAnswer a{password, password, confirm};
        deleteTyped(typed, full, yes, &a);
        // The label is only filled in when the prompt opened, which takes a Yes to the question.
        if (yes) QCOMPARE(a.label, "Enter the password for " + typed);
        QCOMPARE(rowCounts(5), counts5);
        QCOMPARE(rowCounts(7), counts7);
        // Bob is never the one typed, so his rows must survive every case.
        QCOMPARE(rowCounts(6), QString("1 3 1 1 1 1"));
        // The built-in categories belong to owner 0 and are shared, so a deletion with the journal
        // must leave all 12.
        QCOMPARE(dbfix::texts(App()->path2Main(), "select count(*) from clas where ownr=0"),
                 QList<QStringList>{{"12"}});
        // The question first, then the outcome when a password was confirmed.
        QCOMPARE(mDialog::shownLog().size(), told.isEmpty() ? 1 : 2);
        if (!told.isEmpty()) {
            QCOMPARE(mDialog::shownLog().last().text, told);
            // The ending tells the two outcomes apart: "was deleted." comes with the note icon,
            // "was not deleted." with the caution icon.
            QCOMPARE(mDialog::shownLog().last().icon,
                     told.endsWith("not deleted.") ? mDialog::Icon::Caution : mDialog::Icon::Note);
        }
        QCOMPARE(mDialog::shownLog().first().icon, mDialog::Icon::Caution);
        QCOMPARE(mDialog::shownLog().first().text,
                 full ? QString("You are about to delete this user's account and journal.  Do you want to continue?")
                      : QString("You are about to delete this user account.  Do you want to continue?"));
        QCOMPARE(mDialog::shownLog().first().buttons, (QStringList{"Yes", "Cancel"}));
        // Return keeps the account: Cancel is the default.
        QCOMPARE(mDialog::shownLog().first().defaultButton, 1);
        // Cancel in the question keeps the typed text; otherwise the list is cleared and reloaded.
        QCOMPARE(w->fld_user()->currentText(), yes ? QString() : typed);
        // The counts start with the login table, so a leading 0 means the account itself is gone
        // and the reloaded list has two names instead of three.
        const bool gone = counts5.startsWith('0') || counts7.startsWith('0');
        QCOMPARE(w->fld_user()->count(), gone ? 2 : 3);
    }

    // The counterpart of eve's rows in deletion_data(): dan's stored value is the digest of the
    // empty text, so the digest of an empty entry matches it.
    void emptyPasswordAccountDeleted()
    {
        // An account made without a password is deleted by confirming its
        // empty password: Confirm is there before anything is typed.
        addAccount(8, "dan", "");
        addRows(8);
        // The window read its list in init(), before dan existed.
        w->fld_user()->update();
        PromptAnswer a{"", "", true};
        deleteTyped("dan", true, true, &a);
        QVERIFY(a.confirmEnabled);
        QCOMPARE(rowCounts(8), QString("0 0 0 0 0 0"));
        QCOMPARE(mDialog::shownLog().last().text, QString("The account \"dan\" was deleted."));
    }

    void unlistedNameDeletesNothing()
    {
        // A typed name that is no account's (letter case counts) asks for no
        // password: it is told, and the name stays typed.
        for (const QString &typed : {QString("nobody"), QString("Ann")}) {
            mDialog::resetLog();
            PromptAnswer a{"secret12", "secret12", true};
            // The last argument expects no prompt although the question is answered with Yes.
            deleteTyped(typed, true, true, &a, false);
            QCOMPARE(rowCounts(5), QString("1 3 1 1 1 1"));
            QCOMPARE(w->fld_user()->currentText(), typed);
            QCOMPARE(mDialog::shownLog().last().text, QStringLiteral("There is no account named \"%1\".").arg(typed));
        }
    }

    void automaticLoginRemoved()
    {
        // Sets up automatic login for ann: the switch, her id, name and digest in the preferences,
        // and the digest in the credential store. Deleting her account has to clear both places.
        Dictionary *p = App()->prefs();
        p->setValue("alog", true);
        p->setValue("auid", 5);
        p->setValue("aunm", "ann");
        p->setValue("apwd", md5("secret12"));
        testenv::credentials()->write(md5("secret12"));

        // Another account's deletion leaves the settings alone.
        PromptAnswer bob{"secret12", "secret12", true};
        deleteTyped("bob", false, true, &bob);
        // Only the login count is compared, because deleting the account alone leaves bob's
        // journal rows.
        QCOMPARE(rowCounts(6).left(1), QString("0"));
        QVERIFY(p->boolean("alog"));
        QVERIFY(testenv::credentials()->has());

        PromptAnswer ann{"secret12", "secret12", true};
        deleteTyped("ann", false, true, &ann);
        QCOMPARE(rowCounts(5).left(1), QString("0"));
        QVERIFY(!p->boolean("alog"));
        QCOMPARE(p->integer("auid"), 0);
        QCOMPARE(p->text("aunm"), QString());
        QCOMPARE(p->value("apwd").toByteArray(), QByteArray());
        QVERIFY(!testenv::credentials()->has());
    }

    void incompleteDeletionIsReported()
    {
        // The bio-data file can't be changed: nothing of the account goes, and the person is told.
        run(App()->path2Biod(), "create trigger keep before delete on medi begin select raise(abort, 'kept'); end");
        // The trigger makes each delete from `medi` fail while the file itself stays sound, so the
        // outcome speaks of a file that could not be changed, not of a damaged one.
        PromptAnswer a{"secret12", "secret12", true};
        deleteTyped("ann", true, true, &a);
        // Dropped before the checks: a failing QCOMPARE leaves the test at once, and a trigger
        // left behind would block wipeRows() in the next init().
        run(App()->path2Biod(), "drop trigger keep");
        // The counts of the other files matter most here: a failure in the bio-data file must
        // leave the login and journal rows in place too.
        QCOMPARE(rowCounts(5), QString("1 3 1 1 1 1"));
        QCOMPARE(mDialog::shownLog().size(), 2);
        QCOMPARE(mDialog::shownLog().last().text,
                 QString("Nothing was deleted: the database file bW7Kbiod.dat could not be changed.  Please try "
                         "again."));

        // Tried again, it completes.
        mDialog::resetLog();
        PromptAnswer again{"secret12", "secret12", true};
        deleteTyped("ann", true, true, &again);
        QCOMPARE(rowCounts(5), QString("0 0 0 0 0 0"));
    }

    void damagedFileDeletesNothing()
    {
        // A page of the notes file damaged as a failing disk leaves it (amid bob's notes);
        // mended afterwards (a sound copy put back), for the tests after this one.
        QByteArray sound;
        // Set up before the damage is done, so the file is mended however the test ends, a failed
        // check included. `sound` is captured by reference and filled later by damageNotes; if it
        // is still empty there is nothing to put back and only the mark is cleared.
        const auto mend = qScopeGuard([&] {
            if (!sound.isEmpty()) testenv::writeFile(App()->path2Note(), sound);
            mDataFolder::clearDamaged(App()->path2Note());
        });
        dbfix::damageNotes(App()->path2Note(), 6, sound);
        // A failed check inside damageNotes only leaves that helper, so the test has to stop
        // itself.
        if (QTest::currentTestFailed()) return;
        const QStringList files{App()->path2Main(), App()->path2Note(), App()->path2Biod(), App()->path2User()};
        QList<QByteArray> before;
        // Read after the damage: the comparison below shows that the deletion wrote nothing, not
        // that the files are sound.
        for (const QString &f : files) before << testenv::readFile(f);

        PromptAnswer a{"secret12", "secret12", true};
        deleteTyped("ann", true, true, &a);
        QCOMPARE(mDialog::shownLog().size(), 2);
        QCOMPARE(mDialog::shownLog().last().text, QString("Nothing was deleted: the file bW7Knote.dat is damaged."));
        // Compared with QVERIFY2 so that a failure names the file.
        for (int i = 0; i < files.size(); ++i) QVERIFY2(testenv::readFile(files[i]) == before[i], qPrintable(files[i]));
        QVERIFY(mDataFolder::isMarkedDamaged(App()->path2Note()));
    }

    // Damage the engine's page check finds while a plain read passes over it,
    // made while the login window is open (in every other row with the file's
    // time put back): the deletion checks every page of every file it deletes
    // from first, deletes nothing, and names and marks the file that holds it.
    void damageMadeWhileOpenDeletesNothing_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("keepTime");
        int row = 0;
        for (const bool full : {true, false})
            for (const char *damaged : {"journal", "notes", "users", "bio"}) {
                if (!full && (QLatin1String(damaged) == QLatin1String("journal")
                              || QLatin1String(damaged) == QLatin1String("notes")))
                    continue; // the account alone: only the users and bio files are written
                // Six rows remain after the skipped ones, so the kinds run 0, 1, 2, 3 for the rows
                // with the journal and 0, 1 for the account alone.
                const pagedamage::Kind kind = pagedamage::all()[row % 4];
                // The row number advances here, after the kind was picked from it; rows 1, 3 and 5
                // keep the file's time.
                const bool keepTime = row++ % 2 == 1;
                QTest::addRow("%s, %s file, %s", full ? "with journal" : "account only", damaged,
                              pagedamage::name(kind))
                    << full << QString::fromLatin1(damaged) << int(kind) << keepTime;
            }
    }
    void damageMadeWhileOpenDeletesNothing()
    {
        QFETCH(bool, full);
        QFETCH(QString, damaged);
        QFETCH(int, kind);
        QFETCH(bool, keepTime);
        const QStringList files{App()->path2Main(), App()->path2Note(), App()->path2Biod(), App()->path2User()};
        // Created before any page is damaged and kept until the test returns.
        const pagedamage::KeptFiles kept(files);
        const auto [file, table] =
            pagedamage::target({App()->path2Main(), App()->path2Note(), App()->path2Biod(), App()->path2User()}, damaged);
        pagedamage::prepare(file, table);
        pagedamage::make(file, table, pagedamage::Kind(kind), keepTime);
        // Taken once the damage is in place, so that any later difference comes from the deletion.
        QList<QByteArray> before;
        for (const QString &f : files) before << testenv::readFile(f);

        PromptAnswer a{"secret12", "secret12", true};
        deleteTyped("ann", full, true, &a);
        QCOMPARE(mDialog::shownLog().size(), 2);
        QCOMPARE(mDialog::shownLog().last().text,
                 QStringLiteral("Nothing was deleted: the file %1 is damaged.").arg(QFileInfo(file).fileName()));
        // Marked exactly when it is the damaged one: a mark on a sound file fails the test as much
        // as a missing mark.
        for (const QString &f : files) QVERIFY2(mDataFolder::isMarkedDamaged(f) == (f == file), qPrintable(f));
        for (int i = 0; i < files.size(); ++i) QVERIFY2(testenv::readFile(files[i]) == before[i], qPrintable(files[i]));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a .cpp.
HALVORN_TEST_MAIN(tst_deletion)
#include "tst_deletion.moc"
