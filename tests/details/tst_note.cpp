// The notes editor: the note row it inserts or updates (enciphered by the
// account's choice for a new row, by the row's own `hide` for a stored one),
// its dates, lookups by entry key and owner, the refresh of its buttons, find
// and replace through its search buttons, and saves that fail: reported, the
// editor kept open with its text, "Fail" never stored or shown.
#include "DetailsFixture.h"
#include "Menus.h"
#include "Settle.h"

#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldText.h"
#include "details/wind_note.h"
#include "dialogs/wind_srchText.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace detailsfix;

namespace {
constexpr qint32 kEntry = 100;

QString cipher(const QString &text)
{
    bool ok = false;
    const QString out = ::App()->encryptData(text, ::App()->userPwd(), true, &ok);
    return ok ? out : QString();
}

QString plain(const QString &stored)
{
    bool ok = false;
    const QString out = ::App()->encryptData(stored, ::App()->userPwd(), false, &ok);
    return ok ? out : QStringLiteral("<undecipherable>");
}

// Replaces the note's text as typing would.
void type(wind_note *w, const QString &text)
{
    w->fld_note->selectAll();
    if (text.isEmpty()) QTest::keyClick(w->fld_note, Qt::Key_Delete);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(w->fld_note, Qt::Key_Return);
        QTest::keyClicks(w->fld_note, lines[i]);
    }
}

// "Created"/"Changed" and the date beside it, when shown.
QString dates(wind_note *w)
{
    QStringList out;
    for (int i = 0; i < 2; ++i)
        if (w->fld_date[i]->isVisibleTo(w) && w->lbl_date[i]->isVisibleTo(w))
            out << w->lbl_date[i]->text() + QLatin1Char(' ') + w->fld_date[i]->text();
    return out.join(QStringLiteral(", "));
}

// Which of Save, Revert, "[", "]", Replace are enabled.
QString enabled(wind_note *w)
{
    QStringList out;
    if (w->btn_bar[0]->isEnabled()) out << "Save";
    if (w->btn_bar[2]->isEnabled()) out << "Revert";
    for (int i : {1, 2, 3})
        if (w->btn_srch[i]->isEnabled()) out << w->btn_srch[i]->text();
    return out.join(QLatin1Char(' '));
}

// Opens an editor for the entry (showNotes or newNotes) and runs act on it.
bool drive(bool load, const std::function<void(wind_note *)> &act)
{
    bool ran = false;
    const auto armed = dialogDriver::whenShown<wind_note>(act, &ran);
    wind_note w;
    if (load) w.showNotes(kEntry);
    else w.newNotes(kEntry);
    return ran;
}
} // namespace

class tst_note : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { start(); }
    void init() { freshCase(); }

    void keyZeroShowsNothing();
    void noteRow_data();
    void noteRow();
    void lookupByEntryAndOwner_data();
    void lookupByEntryAndOwner();
    void refreshAndDates();
    void findAndReplace();
    void failedSaveKeepsEditor_data();
    void failedSaveKeepsEditor();
    void undecipherableNoteIsNotShown();
    void unreadableNotesAreNotWrittenOver_data();
    void unreadableNotesAreNotWrittenOver();
    void closingAsks_data();
    void closingAsks();
    void keyboardAlone_data();
    void keyboardAlone();
    void keysInTheNote_data();
    void keysInTheNote();
    void searchHandsTextBack_data();
    void searchHandsTextBack();
    void searchButtonsFollowEverySearch_data();
    void searchButtonsFollowEverySearch();
};

void tst_note::keyZeroShowsNothing()
{
    addNote(1, 0, "orphan");
    bool ran = false;
    const auto armed = dialogDriver::whenShown<wind_note>([](wind_note *w) { w->close(); }, &ran);
    wind_note w;
    w.newNotes(0);
    w.showNotes(0);
    QVERIFY(!w.isVisible());
    QVERIFY(w.fld_note->toPlainText().isEmpty());
    QTest::qWait(50);
    QVERIFY(!ran);
}

void tst_note::noteRow_data()
{
    QTest::addColumn<bool>("encipher"); // the account's choice
    QTest::addColumn<int>("stored");    // 0 no note, 1 a plain note, 2 an enciphered note
    QTest::addColumn<int>("hide");      // the row afterwards
    QTest::newRow("new note, plain account") << false << 0 << 0;
    QTest::newRow("new note, enciphering account") << true << 0 << 1;
    QTest::newRow("plain note stays plain when the account enciphers") << true << 1 << 0;
    QTest::newRow("enciphered note stays enciphered") << false << 2 << 1;
}

void tst_note::noteRow()
{
    QFETCH(bool, encipher);
    QFETCH(int, stored);
    QFETCH(int, hide);
    app()->encipher = encipher;
    if (stored) addNote(42, kEntry, stored == 2 ? cipher("old note") : QString("old note"), stored == 2);
    const QString typed = QStringLiteral("Second dose\nno fever");

    QString shown, before, after;
    QVERIFY(drive(stored != 0, [&](wind_note *w) {
        shown = w->fld_note->toPlainText();
        before = enabled(w);
        type(w, typed);
        w->timr_updt_Action();
        after = enabled(w);
        w->btn_bar[0]->click();
    }));
    QCOMPARE(shown, stored ? QString("old note") : QString());
    QCOMPARE(before, QString());
    QCOMPARE(after, stored ? QString("Save Revert") : QString("Save"));

    const QStringList rows = notes("main, ownr, hide, dadd, dmod, vers, desc");
    QCOMPARE(rows.size(), 1);
    const QStringList f = rows.first().split(' ');
    const QString today = mDatabase::today();
    QCOMPARE(f.mid(0, 3), (QStringList{"100", "5", QString::number(hide)}));
    QCOMPARE(f[3], stored ? QString("2020-01-02") : today);
    QCOMPARE(f[4], stored ? today : QString("<null>"));
    QCOMPARE(f[5], QString("1.2"));
    const QString desc = rows.first().section(' ', 6);
    QCOMPARE(hide ? plain(desc) : desc, typed);
    if (stored) QCOMPARE(notes("id").first(), QString("42"));
}

void tst_note::lookupByEntryAndOwner_data()
{
    QTest::addColumn<QStringList>("rows"); // "id owner text" notes of the entry
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("after"); // "ownr desc" of every note after Save
    QTest::newRow("another account's note only")
        << QStringList{"7 9 theirs"} << "" << QStringList{"5 mine", "9 theirs"};
    QTest::newRow("same key and entry, other owner untouched")
        << QStringList{"7 9 theirs", "7 5 ours"} << "ours" << QStringList{"5 mine", "9 theirs"};
    QTest::newRow("two notes of the account: a new one")
        << QStringList{"7 5 one", "8 5 two"} << "" << QStringList{"5 mine", "5 one", "5 two"};
}

void tst_note::lookupByEntryAndOwner()
{
    QFETCH(QStringList, rows);
    for (const QString &r : rows) {
        const QStringList f = r.split(' ');
        addNote(f[0].toInt(), kEntry, f[2], false, f[1].toInt());
    }
    QString shown;
    QVERIFY(drive(true, [&](wind_note *w) {
        shown = w->fld_note->toPlainText();
        type(w, "mine");
        w->timr_updt_Action();
        w->btn_bar[0]->click();
    }));
    QTEST(shown, "shown");
    QTEST(notes("ownr, desc"), "after");
}

void tst_note::refreshAndDates()
{
    addNote(42, kEntry, "Flu shot, flu again", false, kOwner, "2020-01-02", QVariant());
    const QString today = mDatabase::today();
    QStringList seen;
    QVERIFY(drive(true, [&](wind_note *w) {
        auto step = [&](const QString &what) {
            w->timr_updt_Action();
            seen << what + ": " + enabled(w) + " | " + dates(w);
        };
        step("loaded");
        type(w, "Flu shot");
        step("typed");
        w->btn_bar[2]->click();
        step("reverted to " + w->fld_note->toPlainText());
        type(w, "");
        step("emptied");
        ::App()->prefs()->setValue(QStringLiteral("mflg"), 0); // let the edits go unasked
        w->btn_bar[1]->click();
    }));
    ::App()->prefs()->setValue(QStringLiteral("mflg"), 7);
    // Revert hides "Changed" again for a row that was never updated; an
    // emptied note can't be saved.
    QCOMPARE(seen, (QStringList{
                       "loaded:  | Created 2020-01-02",
                       "typed: Save Revert | Created 2020-01-02, Changed " + today,
                       "reverted to Flu shot, flu again:  | Created 2020-01-02",
                       "emptied:  | Created 2020-01-02",
                   }));

    // A new note shows "Created" as soon as it can be saved, and keeps it.
    seen.clear();
    int noteTop = -1, noteTopDated = -1; // the note field doesn't move when a date shows
    QVERIFY(drive(false, [&](wind_note *w) {
        w->timr_updt_Action();
        QCoreApplication::processEvents();
        noteTop = w->fld_note->mapTo(w, QPoint()).y();
        seen << dates(w);
        type(w, "x");
        w->timr_updt_Action();
        QCoreApplication::processEvents();
        noteTopDated = w->fld_note->mapTo(w, QPoint()).y();
        seen << dates(w);
        type(w, "");
        w->timr_updt_Action();
        seen << dates(w) + " " + enabled(w);
        ::App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        w->btn_bar[1]->click();
    }));
    QCOMPARE(seen, (QStringList{"", "Created " + today, "Created " + today + " "}));
    QVERIFY(noteTop > 0);
    QCOMPARE(noteTopDated, noteTop);
}

void tst_note::findAndReplace()
{
    addNote(42, kEntry, "Flu shot, flu again");
    QStringList seen;
    QVERIFY(drive(true, [&](wind_note *w) {
        auto look = [&](const QString &what) {
            w->timr_updt_Action();
            const QTextCursor c = w->fld_note->textCursor();
            seen << QStringLiteral("%1: %2 | %3,%4 | %5")
                        .arg(what, enabled(w))
                        .arg(c.selectionStart())
                        .arg(c.selectionEnd() - c.selectionStart())
                        .arg(w->fld_note->toPlainText());
        };
        look("loaded");
        const auto dialog = dialogDriver::whenShown<wind_srchText>([](wind_srchText *d) {
            d->fld_srch[0]->setText("FLU");
            d->fld_srch[1]->setText("Influenza");
            d->btn_bar[0]->setEnabled(true);
            d->btn_bar[0]->click();
        });
        w->btn_srch[0]->click();
        look("found");
        w->btn_srch[2]->click();
        look("next");
        w->btn_srch[3]->click();
        look("replaced");
        w->btn_srch[1]->click();
        look("previous");
        w->btn_bar[0]->click();
    }));
    QCOMPARE(seen, (QStringList{
                       "loaded:  | 0,0 | Flu shot, flu again",
                       "found: [ ] Replace | 0,3 | Flu shot, flu again",
                       "next: [ ] Replace | 10,3 | Flu shot, flu again",
                       "replaced: Save Revert [ ] Replace | 19,0 | Flu shot, Influenza again",
                       "previous: Save Revert [ ] Replace | 12,3 | Flu shot, Influenza again",
                   }));
    QCOMPARE(notes("desc"), QStringList{"Flu shot, Influenza again"});
}

void tst_note::failedSaveKeepsEditor_data()
{
    QTest::addColumn<bool>("load");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // The dates shown after the refused save: those the row holds (a new note: none).
    QTest::addColumn<QString>("dates");
    const QString db = "Failed to update the database file bW7Knote.dat.";
    const QString added = "Failed to add the record to the database file bW7Knote.dat.";
    const QString cipher = "String Encryption Failed ...";
    const QString stored = "Created 2020-01-02";
    QTest::newRow("new note, cipher fails") << false << "cipher" << cipher << "";
    QTest::newRow("enciphered note, cipher fails") << true << "cipher" << cipher << stored;
    QTest::newRow("new note, table refuses") << false << "table" << added << "";
    QTest::newRow("stored note deleted meanwhile") << true << "gone" << db << stored;
}

void tst_note::failedSaveKeepsEditor()
{
    QFETCH(bool, load);
    QFETCH(QString, fault);
    app()->encipher = true;
    if (load) addNote(42, kEntry, cipher("old note"), true);
    bool open = false;
    QString text, before, after;
    QVERIFY(drive(load, [&](wind_note *w) {
        type(w, "kept text");
        w->timr_updt_Action();
        before = dates(w);
        if (fault == "cipher") app()->brokenCipher = true;
        if (fault == "table") exec(::App()->path2Note(), "alter table kvJL rename to kvJX");
        if (fault == "gone") exec(::App()->path2Note(), "delete from kvJL");
        w->btn_bar[0]->click();
        open = w->isVisible();
        text = w->fld_note->toPlainText();
        after = dates(w);
        ::App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        w->btn_bar[1]->click();
    }));
    if (fault == "table") exec(::App()->path2Note(), "alter table kvJX rename to kvJL");
    QVERIFY(open);
    QCOMPARE(text, QString("kept text"));
    QVERIFY2(before.contains(mDatabase::today()), qPrintable(before)); // the save's date, before it ran
    QTEST(after, "dates");
    QCOMPARE(mDialog::shownLog().size(), 1);
    QTEST(mDialog::shownLog().first().text, "message");
    for (const QString &row : notes("desc")) {
        QVERIFY(!row.contains("Fail"));
        QVERIFY(!row.contains("kept text"));
    }
}

void tst_note::undecipherableNoteIsNotShown()
{
    addNote(42, kEntry, "not*base64", true);
    QVERIFY(!drive(true, [](wind_note *w) { w->close(); }));
    QCOMPARE(mDialog::shownLog().size(), 1);
    QCOMPARE(mDialog::shownLog().first().text, QString("String Encryption Failed ..."));
    QCOMPARE(notes("desc"), QStringList{"not*base64"});
}

void tst_note::unreadableNotesAreNotWrittenOver_data()
{
    QTest::addColumn<bool>("load"); // the button's Edit (showNotes) or Add (newNotes)
    QTest::newRow("stored note") << true;
    QTest::newRow("new note") << false;
}

void tst_note::unreadableNotesAreNotWrittenOver()
{
    QFETCH(bool, load);
    addNote(42, kEntry, "old note", false);
    exec(::App()->path2Note(), "alter table kvJL rename to kvJX");
    const bool shown = drive(load, [](wind_note *w) {
        type(w, "written over");
        w->timr_updt_Action();
        w->btn_bar[0]->click();
        if (w->isVisible()) w->btn_bar[1]->click();
    });
    exec(::App()->path2Note(), "alter table kvJX rename to kvJL");
    // Told, no editor shown, nothing written beside or over the stored note.
    QVERIFY(!shown);
    QCOMPARE(mDialog::shownLog().size(), 1);
    QCOMPARE(mDialog::shownLog().first().text, QString("Failed to read the database file bW7Knote.dat."));
    QCOMPARE(notes("desc"), QStringList{"old note"});
}

// Every way out of the editor asks before typed text is dropped (Return
// keeps it), while "mflg" asks; an unchanged note closes at once.
void tst_note::closingAsks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("mflg");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("answer"); // "return" (the default button) or "yes"
    QTest::addColumn<bool>("closed");
    for (const char *how : {"cancel", "menu", "escape", "quit"}) {
        QTest::addRow("%s, Return keeps the text", how) << how << 7 << true << "return" << false;
        if (QByteArray(how) != "quit") { // an accepted Quit ends the program
            QTest::addRow("%s, Yes drops it", how) << how << 7 << true << "yes" << true;
            QTest::addRow("%s, not asked", how) << how << 0 << true << "" << true;
            QTest::addRow("%s, nothing typed", how) << how << 7 << false << "" << true;
        }
    }
}

void tst_note::closingAsks()
{
    QFETCH(QString, how);
    QFETCH(int, mflg);
    QFETCH(bool, typed);
    QFETCH(QString, answer);
    ::App()->prefs()->setValue(QStringLiteral("mflg"), mflg);
    addNote(42, kEntry, "old note");
    bool closed = false, quitting = true;
    QString kept;
    QVERIFY(drive(true, [&](wind_note *w) {
        if (typed) type(w, "unsaved");
        mDialog::setAnswerer([&](const mDialog::Shown &s) { return answer == "yes" ? 0 : s.defaultButton; });
        if (how == "cancel") w->btn_bar[1]->click();
        if (how == "menu") QVERIFY(testmenu::choose(w, "mi_file", 3));
        if (how == "escape") {
            // The cancel key is a window shortcut: it reaches only the active window.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QTest::keyClick(w, Qt::Key_Escape);
        }
        if (how == "quit") {
            QEvent quit(QEvent::Quit); // as the Quit item and its key send it
            QCoreApplication::sendEvent(qApp, &quit);
            quitting = ::App()->isQuitting();
        }
        mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
        closed = !w->isVisible();
        kept = w->fld_note->toPlainText();
        if (!closed) {
            ::App()->prefs()->setValue(QStringLiteral("mflg"), 0);
            w->btn_bar[1]->click();
        }
    }));
    QTEST(closed, "closed");
    const bool asked = typed && (mflg & 2);
    QCOMPARE(mDialog::shownLog().size(), asked ? 1 : 0);
    if (asked) {
        const mDialog::Shown q = mDialog::shownLog().first();
        QVERIFY(q.text.contains("discard them"));
        QCOMPARE(q.buttons.value(q.defaultButton), QString("Cancel"));
    }
    if (!closed) QCOMPARE(kept, QString("unsaved"));
    if (how == "quit") QVERIFY(!quitting); // the program goes on
    QCOMPARE(notes("desc"), QStringList{"old note"});
}

// A note is written and saved with the keyboard alone: Tab leaves the note
// for its search row, then the buttons; Return or Space presses the focused one.
void tst_note::keyboardAlone_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Return") << "return";
    QTest::newRow("Space") << "space";
}

void tst_note::keyboardAlone()
{
    QFETCH(QString, key);
    QStringList reached;
    bool closed = false;
    QVERIFY(drive(false, [&](wind_note *w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->fld_note));
        QTest::keyClicks(w->fld_note, "By keys");
        for (int i = 0; i < 5 && QApplication::focusWidget() != w->btn_bar[0]; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QTest::keyClick(QApplication::focusWidget(), key == "return" ? Qt::Key_Return : Qt::Key_Space);
        closed = !w->isVisible();
        if (!closed) {
            ::App()->prefs()->setValue(QStringLiteral("mflg"), 0);
            w->btn_bar[1]->click();
        }
    }));
    QCOMPARE(reached, (QStringList{"btn_srch_0", "btn_bar_1", "btn_bar_0"}));
    QVERIFY(closed);
    QCOMPARE(notes("desc"), QStringList{"By keys"});
}

// Keys in a note with the caret after "Knee ": the Edit menu opened with
// Alt+E highlights nothing, so Return runs none of its items (Clear would
// empty the note); Ctrl+Home and Ctrl+End move the caret, with Shift selecting.
void tst_note::keysInTheNote_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selected");
    const int end = QStringLiteral("Knee pain\nafter run").size();
    QTest::newRow("Alt+E, Return") << QKeySequence("Alt+E, Return") << 5 << 0;
    QTest::newRow("Alt+E, Return, Return") << QKeySequence("Alt+E, Return, Return") << 5 << 0;
    QTest::newRow("Ctrl+Home") << QKeySequence("Ctrl+Home") << 0 << 0;
    QTest::newRow("Ctrl+End") << QKeySequence("Ctrl+End") << end << 0;
    QTest::newRow("Ctrl+Shift+Home") << QKeySequence("Ctrl+Shift+Home") << 0 << 5;
    QTest::newRow("Ctrl+Shift+End") << QKeySequence("Ctrl+Shift+End") << end << end - 5;
}

void tst_note::keysInTheNote()
{
    QFETCH(QKeySequence, keys);
    QFETCH(int, caret);
    QFETCH(int, selected);
    int at = -1, length = -1;
    QString text;
    QVERIFY(drive(false, [&](wind_note *w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->fld_note->setString(QStringLiteral("Knee pain\nafter run"));
        QTextCursor c = w->fld_note->textCursor();
        c.setPosition(5);
        w->fld_note->setTextCursor(c);
        for (int i = 0; i < keys.count(); ++i) {
            QWidget *to = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                             : QApplication::focusWidget();
            QVERIFY(to);
            QTest::keyClick(to, keys[i].key(), keys[i].keyboardModifiers());
        }
        while (QWidget *menu = QApplication::activePopupWidget()) menu->close();
        QVERIFY(testenv::settle());
        text = w->fld_note->toPlainText();
        at = w->fld_note->textCursor().position();
        length = w->fld_note->textCursor().selectedText().size();
        ::App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        w->btn_bar[1]->click();
    }));
    QCOMPARE(text, QStringLiteral("Knee pain\nafter run"));
    QCOMPARE(at, caret);
    QCOMPARE(length, selected);
}

void tst_note::searchHandsTextBack_data()
{
    QTest::addColumn<bool>("byKey"); // Ctrl+F in the note, else the "Find..." button
    QTest::newRow("Find... button") << false;
    QTest::newRow("Ctrl+F") << true;
}

void tst_note::searchHandsTextBack()
{
    // When Search and Replace closes, the keys belong to the note again: its
    // window in front and the focus in its text, also where the closing
    // dialog leaves no window active (an X display without a window manager).
    QFETCH(bool, byKey);
    addNote(42, kEntry, "Flu shot, flu again");
    QString text;
    bool active = false;
    QVERIFY(drive(true, [&](wind_note *w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const auto dialog = dialogDriver::whenShown<wind_srchText>([](wind_srchText *d) {
            QTest::keyClicks(d->fld_srch[0], "flu");
            QTest::keyClicks(d->fld_srch[1], "Influenza");
            d->timr_updt_Action();
            d->btn_bar[0]->click();
            QApplication::setActiveWindow(nullptr);
        });
        if (byKey) QTest::keyClick(w->fld_note, Qt::Key_F, Qt::ControlModifier);
        else w->btn_srch[0]->click();
        active = QTest::qWaitFor([w] { return w->isActiveWindow(); }, 2000);
        // Replace All, then typing, go to the note.
        if (QWidget *f = QApplication::focusWidget()) {
            QTest::keyClick(f, Qt::Key_Equal, Qt::ControlModifier);
            QTest::keyClicks(f, "!");
        }
        text = w->fld_note->toPlainText();
        ::App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        w->btn_bar[1]->click();
    }));
    QVERIFY(active);
    QCOMPARE(text.count("Influenza"), 2);
    QCOMPARE(text.count("!"), 1);
}

// A match found enables "[", "]" and "Replace" whichever way the search
// started (Ctrl+F in the note, or "Find..."); Search and Replace opens again
// with the last find text selected, so the word typed replaces it.
void tst_note::searchButtonsFollowEverySearch_data() { searchHandsTextBack_data(); }

void tst_note::searchButtonsFollowEverySearch()
{
    QFETCH(bool, byKey);
    addNote(42, kEntry, "Knee hurts, knee swollen");
    QString afterSearch, selectedOnReopen, typed, found;
    QVERIFY(drive(true, [&](wind_note *w) {
        QVERIFY(testmenu::toFront(w));
        testenv::fireTimer(w->timr_updt); // the opening's pass: the buttons wait for a find text
        QCOMPARE(enabled(w), QString());
        const auto search = [&](const std::function<void(wind_srchText *)> &act) {
            const auto dialog = dialogDriver::whenShown<wind_srchText>(act);
            if (byKey) QTest::keyClick(w->fld_note, Qt::Key_F, Qt::ControlModifier);
            else w->btn_srch[0]->click();
        };
        search([](wind_srchText *d) {
            QTest::keyClicks(d->fld_srch[0], "knee");
            QTest::keyClicks(d->fld_srch[1], "KNEE");
            d->timr_updt_Action();
            d->btn_bar[0]->click();
        });
        // The refresh pass the search asked for.
        testenv::fireTimer(w->timr_updt);
        afterSearch = enabled(w);
        search([&](wind_srchText *d) {
            selectedOnReopen = d->fld_srch[0]->selectedText();
            // The keys typed go where the focus is once the dialog is in front.
            QVERIFY(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }));
            if (QWidget *focus = QApplication::focusWidget()) QTest::keyClicks(focus, "swollen");
            typed = d->fld_srch[0]->text();
            d->timr_updt_Action();
            d->btn_bar[0]->click();
        });
        found = w->fld_note->textCursor().selectedText();
        w->btn_bar[1]->click();
    }));
    QCOMPARE(afterSearch, QString("[ ] Replace"));
    QCOMPARE(selectedOnReopen, QString("knee"));
    QCOMPARE(typed, QString("swollen"));
    QCOMPARE(found, QString("swollen"));
}

HALVORN_TEST_MAIN_APP(tst_note, detailsfix::App)
#include "tst_note.moc"
