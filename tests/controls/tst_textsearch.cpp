// The note field's find and replace: forward search wrapping only when nothing
// follows the selection, backward search never wrapping, Replace and Replace
// All with one-step undo and the window told of the change, the command-key
// shortcuts, the contextual menu and the Search and Replace dialog round trip.
#include "Menus.h"
#include "Settle.h"
#include "TestMain.h"

#include "DialogDriver.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldText.h"
#include "controls/rbc_windEdit.h"
#include "dialogs/wind_srchText.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>

namespace {
// Stands in for a window that owns a note field: the field's coreChanged marks the window changed,
// which is how the tests see whether an edit was reported.
class NoteWindow : public rbc_windEdit {
public:
    NoteWindow()
    {
        fld_note = new rbc_efldText(this);
        fld_note->setObjectName("fld_note");
        setCentralWidget(fld_note);
        fld_note->on_coreChanged.bind(this, &NoteWindow::fld_note_coreChanged);
    }
    void fld_note_coreChanged()
    {
        // Counts events apart from the changed flag, so a test can reset and check either one.
        ++changes;
        setChanged(true);
    }
    using rbc_windEdit::isChanged;
    using rbc_windEdit::setChanged;

    // Owned by the window as its child, so the pointer is valid only while the window lives.
    rbc_efldText *fld_note;
    int changes = 0;
};

// Puts the anchor at start and the caret at start + length. The first setPosition moves both, the
// second only the caret; length 0 therefore leaves a bare caret.
void setSelection(QPlainTextEdit *f, int start, int length)
{
    QTextCursor c = f->textCursor();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    f->setTextCursor(c);
}

// Gives "start,length" whichever way the selection was made; a bare caret at 7 reads "7,0".
QString selection(const QPlainTextEdit *f)
{
    const QTextCursor c = f->textCursor();
    return QStringLiteral("%1,%2").arg(c.selectionStart()).arg(c.selectionEnd() - c.selectionStart());
}

// Joins the item texts with '|' and shows a separator as '-', so one string checks items, order
// and separators. An empty menu gives an empty string.
QString captions(const QMenu &menu)
{
    QStringList out;
    for (const QAction *a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out.join(QLatin1Char('|'));
}
} // namespace

class tst_textsearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Runs after each data row, so settings, undo text and the changed flag never carry over to
    // the next one.
    void cleanup() { w.reset(); }
    void search_data();
    void search();
    void replace_data();
    void replace();
    void canFindAndReplace();
    void shortcuts();
    void contextualMenu_data();
    void contextualMenu();
    void contextualEditsKeepUndoText();
    void findDialog_data();
    void findDialog();

private:
    // Fills the field and its settings; the window starts unchanged.
    void prepare(const QString &text, int start, int length, const QString &find, const QString &rplc = {});
    std::unique_ptr<NoteWindow> w;
};

// The clipboard is emptied because it decides whether the contextual menu offers Paste. The window
// must be active before the field can take the keyboard focus.
void tst_textsearch::init()
{
    QGuiApplication::clipboard()->clear();
    w = std::make_unique<NoteWindow>();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->fld_note->setFocus();
}

// The counter and the changed flag are reset last, since filling the field may itself count as a
// change. Call it before each check that reads them.
void tst_textsearch::prepare(const QString &text, int start, int length, const QString &find, const QString &rplc)
{
    w->fld_note->setString(text);
    setSelection(w->fld_note, start, length);
    w->fld_note->searchSettings()->setValue("find", find);
    w->fld_note->searchSettings()->setValue("rplc", rplc);
    w->changes = 0;
    w->setChanged(false);
}

void tst_textsearch::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("selected"); // "start,length" afterwards
    // clang-format off
    QTest::newRow("next: one letter to the next")     << "a-a-a"         << 0  << 1 << "a"     << "next" << "2,1";
    // The match at 0 starts before the caret at 1, so the one at 4 is found.
    QTest::newRow("next: from the caret")             << "abc abc"       << 1  << 0 << "abc"   << "next" << "4,3";
    // The caret at 7 is the end of the text, the one place from which a forward search starts over
    // at 0.
    QTest::newRow("next: caret at the end wraps")     << "abc abc"       << 7  << 0 << "abc"   << "next" << "0,3";
    QTest::newRow("next: selection at the end wraps") << "abc abc"       << 4  << 3 << "abc"   << "next" << "0,3";
    // "xyz" still follows the caret at 4, so the search does not wrap to the "abc" at 0 and the
    // caret stays.
    QTest::newRow("next: none after, no wrap")        << "abc xyz"       << 4  << 0 << "abc"   << "next" << "4,0";
    QTest::newRow("next: letter case ignored")        << "say Hello"     << 0  << 0 << "hello" << "next" << "4,5";
    // A line break counts as one character: "one" is 0 to 2, the break 3, "two" 4 to 6, the break
    // 7, so the last "one" starts at 8.
    QTest::newRow("next: across lines")               << "one\ntwo\none" << 1  << 0 << "ONE"   << "next" << "8,3";
    QTest::newRow("next: empty find")                 << "abc"           << 1  << 0 << ""      << "next" << "1,0";
    // The match covers 3 to 6 and the selection starts at 6; a match may end exactly where the
    // selection starts.
    QTest::newRow("prev: ends where selection starts")<< "xx abc def"    << 6  << 3 << "abc"   << "prev" << "3,3";
    QTest::newRow("prev: nearest before")             << "ab ab ab"      << 8  << 0 << "ab"    << "prev" << "6,2";
    // The "abc" at 4 lies after the selection, and a backward search does not go round to it.
    QTest::newRow("prev: at the start, no wrap")      << "abc abc"       << 0  << 3 << "abc"   << "prev" << "0,3";
    QTest::newRow("prev: none before")                << "xyz abc"       << 3  << 0 << "abc"   << "prev" << "3,0";
    QTest::newRow("prev: letter case ignored")        << "Flu and flu"   << 8  << 3 << "FLU"   << "prev" << "0,3";
    // An empty text matches at any position, so the backward search has to stop on it without
    // moving the caret.
    QTest::newRow("prev: empty find ends")            << "abc abc"       << 5  << 0 << ""      << "prev" << "5,0";
    // A command word the field does not know leaves text and selection alone.
    QTest::newRow("other word")                       << "abc abc"       << 1  << 0 << "abc"   << "nope" << "1,0";
    // clang-format on
}

void tst_textsearch::search()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, find);
    QFETCH(QString, command);
    prepare(text, start, length, find);
    w->fld_note->signal(command);
    // QTEST compares with the current data row's column of that name, so "selected" needs no
    // QFETCH.
    QTEST(selection(w->fld_note), "selected");
    QCOMPARE(w->fld_note->toPlainText(), text);
    QVERIFY(!w->isChanged());
}

void tst_textsearch::replace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("rplc");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("changes"); // coreChanged raised: 0 none, 1 some
    // clang-format off
    QTest::newRow("rplc: the selection")           << "hello world"     << 0 << 5 << "xyz" << "bye" << "rplc" << "bye world"   << 1;
    // Replace acts on the selection, whatever it holds: "x" does not occur in the text, yet the
    // selected " world" is removed.
    QTest::newRow("rplc: empty replacement")       << "hello world"     << 5 << 6 << "x"   << ""    << "rplc" << "hello"       << 1;
    // Replace does not search first; without a selection nothing changes, although "l" occurs in
    // the text.
    QTest::newRow("rplc: nothing selected")        << "hello world"     << 3 << 0 << "l"   << "L"   << "rplc" << "hello world" << 0;
    QTest::newRow("rpla: every case")              << "Cat cat CAT dog" << 0 << 0 << "cat" << "x"   << "rpla" << "x x x dog"   << 1;
    // Matches are taken from the left and the search goes on after each: 0 and 2 become "b", and
    // the last "a" has no partner.
    QTest::newRow("rpla: no overlaps")             << "aaaaa"           << 0 << 0 << "aa"  << "b"   << "rpla" << "bba"         << 1;
    QTest::newRow("rpla: by nothing")              << "a-b-c"           << 0 << 0 << "-"   << ""    << "rpla" << "abc"         << 1;
    // A Replace All that finds nothing must not raise coreChanged, or an untouched note would be
    // marked as changed.
    QTest::newRow("rpla: no occurrence")           << "abc"             << 0 << 0 << "x"   << "y"   << "rpla" << "abc"         << 0;
    QTest::newRow("rpla: empty find")              << "abc"             << 0 << 0 << ""    << "y"   << "rpla" << "abc"         << 0;
    // clang-format on
}

void tst_textsearch::replace()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, find);
    QFETCH(QString, rplc);
    QFETCH(QString, command);
    QFETCH(QString, after);
    QFETCH(int, changes);
    prepare(text, start, length, find, rplc);
    w->fld_note->signal(command);
    QCOMPARE(w->fld_note->toPlainText(), after);
    // The window is told of a changed text, as of typing, so Save is offered.
    QCOMPARE(w->changes > 0, changes > 0);
    QCOMPARE(w->isChanged(), changes > 0);
    // Rows that leave the text as it was have no replacement to undo.
    if (after != text) {
        // One Undo brings the text back.
        QVERIFY(w->fld_note->_mi_edit_Action(0));
        QCOMPARE(w->fld_note->toPlainText(), text);
    }
}

void tst_textsearch::canFindAndReplace()
{
    struct Case {
        QString text, find, rplc;
        bool find_, replace;
    };
    // Finding needs a text and a find string, and replacing also needs a replacement. A single
    // blank counts as content in all three. canReplace is stricter than the commands, which accept
    // an empty replacement in replace_data.
    const Case cases[] = {{"", "a", "b", false, false},
                          {"abc", "", "b", false, false},
                          {"abc", "a", "", true, false},
                          {"abc", "a", "b", true, true},
                          {" ", " ", " ", true, true}};
    for (const Case &c : cases) {
        prepare(c.text, 0, 0, c.find, c.rplc);
        QCOMPARE(w->fld_note->canFind(), c.find_);
        QCOMPARE(w->fld_note->canReplace(), c.replace);
    }
}

void tst_textsearch::shortcuts()
{
    rbc_efldText *f = w->fld_note;
    // "two" stands at 4 and at 12, which gives the selections expected below.
    prepare("one two one two", 0, 0, "two", "2");
    QTest::keyClick(f, Qt::Key_BracketRight, Qt::ControlModifier);
    QCOMPARE(selection(f), QString("4,3"));
    QTest::keyClick(f, Qt::Key_BracketRight, Qt::ControlModifier);
    QCOMPARE(selection(f), QString("12,3"));
    QTest::keyClick(f, Qt::Key_BracketLeft, Qt::ControlModifier);
    QCOMPARE(selection(f), QString("4,3"));
    // Replaces the "two" at 4 that the backward search has just selected.
    QTest::keyClick(f, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(f->toPlainText(), QString("one 2 one two"));
    // Replace All needs no selection; only the second "two" is left for it.
    QTest::keyClick(f, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(f->toPlainText(), QString("one 2 one 2"));
    QVERIFY(w->isChanged());

    // Any other key with the command key is consumed: no text, no caret move.
    setSelection(f, 3, 0);
    QTest::keyClick(f, Qt::Key_K, Qt::ControlModifier);
    // In a plain text edit Left and End with this modifier would normally move the caret, so the
    // caret at 3 shows that the field took the keys first.
    QTest::keyClick(f, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f->toPlainText(), QString("one 2 one 2"));
    QCOMPARE(selection(f), QString("3,0"));
    // Without it keys type as usual.
    QTest::keyClick(f, Qt::Key_K);
    QCOMPARE(f->toPlainText(), QString("onek 2 one 2"));
}

void tst_textsearch::contextualMenu_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("items");
    // clang-format off
    QTest::newRow("text, selection, clipboard") << "abc" << 2 << "x" << "Copy|Cut|-|Select All|-|Select None|-|Paste";
    // Copy, Cut and Select None need a selection, Select All needs text and Paste needs a filled
    // clipboard. Separators appear only in the rows with a selection.
    QTest::newRow("text, selection")            << "abc" << 2 << ""  << "Copy|Cut|-|Select All|-|Select None";
    QTest::newRow("text, clipboard")            << "abc" << 0 << "x" << "Select All|Paste";
    QTest::newRow("empty, clipboard")           << ""    << 0 << "x" << "Paste";
    QTest::newRow("empty")                      << ""    << 0 << ""  << "";
    // clang-format on
}

void tst_textsearch::contextualMenu()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, clipboard);
    if (clipboard.isEmpty()) QGuiApplication::clipboard()->clear();
    else QGuiApplication::clipboard()->setText(clipboard);
    prepare(text, 0, length, {});
    QMenu menu;
    // The call reports true even when it adds no item, as in the last data row.
    QVERIFY(w->fld_note->Event_ConstructContextualMenu(&menu, 0, 0));
    QTEST(captions(menu), "items");
}

void tst_textsearch::contextualEditsKeepUndoText()
{
    rbc_efldText *f = w->fld_note;
    prepare("alpha beta", 0, 5, "x", "ALPHA");
    f->signal("rplc"); // stores "alpha beta" as the undo text
    QCOMPARE(f->toPlainText(), QString("ALPHA beta"));
    // From here the counter covers only the edits made through the menu.
    w->changes = 0;

    // Chooses the item of the menu the field builds now.
    auto choose = [f](const QString &caption) {
        // The menu is rebuilt for each choice because its items depend on the selection and
        // clipboard of the moment. It owns the action only until the lambda returns, so the action
        // has to be handled inside it.
        QMenu menu;
        f->Event_ConstructContextualMenu(&menu, 0, 0);
        return f->Event_ContextualMenuAction(testmenu::item(menu, caption));
    };
    // An action the field's menu never offers; the field must return false for it.
    QAction other("Clear");
    setSelection(f, 6, 4);
    QVERIFY(choose("Cut"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("beta"));
    QCOMPARE(f->toPlainText(), QString("ALPHA "));
    setSelection(f, 0, 0);
    QVERIFY(choose("Paste"));
    QCOMPARE(f->toPlainText(), QString("betaALPHA "));
    QVERIFY(w->changes > 0); // not under the lock
    QVERIFY(choose("Select All"));
    // "betaALPHA " is ten characters long, hence 0,10; Select None then leaves the caret at the
    // end, 10.
    QCOMPARE(selection(f), QString("0,10"));
    QVERIFY(choose("Select None"));
    QCOMPARE(selection(f), QString("10,0"));
    QVERIFY(!f->Event_ContextualMenuAction(&other));

    // Undo goes back to the text before the replacement.
    QVERIFY(f->_mi_edit_Action(0));
    // Cut and Paste store no undo text of their own, so one Undo passes over both and reaches the
    // text stored by Replace.
    QCOMPARE(f->toPlainText(), QString("alpha beta"));
}

void tst_textsearch::findDialog_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("find");     // the settings afterwards
    // For "FLU" the match at 0 is behind the caret at 1, so the next is at 10. After Cancel the
    // old "shot" is found at 4.
    QTest::addColumn<QString>("selected"); // after the search that follows
    // The field holds "Flu shot, flu again", caret at 1, find "shot" before.
    QTest::newRow("Find with a new text") << true << "FLU"
                                          << "FLU"
                                          << "10,3";
    QTest::newRow("Cancel keeps the old text") << false << "FLU"
                                               << "shot"
                                               << "4,4";
    // The leading blank is part of the match, so it starts at 13 with length 6; trimmed, it would
    // be 14,5.
    QTest::newRow("Find keeps blanks") << true << " again"
                                       << " again"
                                       << "13,6";
}

void tst_textsearch::findDialog()
{
    QFETCH(bool, confirm);
    QFETCH(QString, typed);
    prepare("Flu shot, flu again", 1, 0, "shot", "jab");
    const auto before = w->fld_note->searchSettings();

    QString shownFind, shownRplc;
    // Both flags start at the opposite of what is expected, so the test fails if the dialog never
    // appears.
    bool enabledAtOpen = true, enabledLater = false;
    // Set up before the command is sent, because the checks after signal rely on the dialog having
    // been answered by then.
    const auto drive = dialogDriver::whenShown<wind_srchText>([&](wind_srchText *d) {
        shownFind = d->fld_srch[0]->text();
        shownRplc = d->fld_srch[1]->text();
        enabledAtOpen = d->btn_bar[0]->isEnabled();
        d->fld_srch[0]->setText(typed);
        // Find is enabled by the refresh timer's next tick.
        enabledLater = testenv::fireTimer(d->timr_updt) && d->btn_bar[0]->isEnabled();
        // Button 0 is Find and button 1 is Cancel.
        d->btn_bar[confirm ? 0 : 1]->click();
    });
    w->fld_note->signal("find");

    QCOMPARE(shownFind, QString("shot"));
    QCOMPARE(shownRplc, QString("jab"));
    QVERIFY(!enabledAtOpen);
    QVERIFY(enabledLater);
    // The same record, changed in place only on Find; a search follows either way.
    QCOMPARE(w->fld_note->searchSettings(), before);
    QTEST(before->text("find"), "find");
    // The replacement was shown but not edited, so it survives both Find and Cancel.
    QCOMPARE(before->text("rplc"), QString("jab"));
    QTEST(selection(w->fld_note), "selected");
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included at the end, after the class.
HALVORN_TEST_MAIN(tst_textsearch)
#include "tst_textsearch.moc"
