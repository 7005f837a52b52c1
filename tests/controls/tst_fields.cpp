// Text fields in a real window: the Edit items each field state enables, the
// undo swap, coreChanged from typing but not from setString, the password
// field's digest and length rule, the export file name per format.
#include "TestMain.h"

#include "controls/rbc_cmboCore.h"
#include "core/mDialog.h"
#include "controls/rbc_efldArea.h"
#include "controls/rbc_efldFile.h"
#include "controls/rbc_efldPass.h"
#include "controls/rbc_windEdit.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// The window nearly every test works on: one of each field kind in a real layout, so that focus,
// key presses and the Edit menu act on live widgets. Its two handlers do nothing but count, which
// lets a test compare the number of reported changes before and after a step.
class FieldWindow : public rbc_windEdit {
public:
    // The object names matter: altLettersTypeNothing finds its target by "fld_name", "fld_note" or
    // "cmb_name". The widgets are children of body, which the window owns as its central widget,
    // so the raw pointers stay valid as long as the window does.
    FieldWindow()
    {
        auto *body = new QWidget(this);
        auto *lay = new QVBoxLayout(body);
        fld = new rbc_efldCore(body);
        fld->setObjectName("fld_name");
        pass = new rbc_efldPass(body);
        pass->setObjectName("fld_pass");
        file = new rbc_efldFile(body);
        file->setObjectName("fld_file");
        area = new rbc_efldArea(body);
        area->setObjectName("fld_note");
        cmb = new rbc_cmboCore(body);
        cmb->setObjectName("cmb_name");
        lay->addWidget(cmb);
        lay->addWidget(fld);
        lay->addWidget(pass);
        lay->addWidget(file);
        lay->addWidget(area);
        setCentralWidget(body);
        // Just fld and area are bound. Edits in the password, file and combo fields leave the
        // counter alone, so a check on it says nothing about them.
        fld->on_coreChanged.bind(this, &FieldWindow::fld_name_coreChanged);
        area->on_coreChanged.bind(this, &FieldWindow::fld_note_coreChanged);
    }
    void fld_name_coreChanged() { ++changes; }
    void fld_note_coreChanged() { ++changes; }

    rbc_efldCore *fld;
    rbc_efldPass *pass;
    rbc_efldFile *file;
    rbc_efldArea *area;
    rbc_cmboCore *cmb;
    // Shared by both bound fields. Tests that first do something countable take a snapshot and
    // compare the difference.
    int changes = 0;
};

// The Edit items enabled after the pass, as "UtcpLAN" with "-" for disabled.
QString editItems()
{
    // The pass has to run first: the enabled flags reflect the focus, selection and clipboard of
    // the last pass, not of this moment. The position in the letters is the item index used with
    // mi_edit throughout: 0 Undo, 1 Cut, 2 Copy, 3 Paste, 4 Clear, 5 Select All, 6 Select None.
    mbar_main::instance()->enableItems();
    const QString letters = QStringLiteral("UtcpLAN");
    QString out;
    for (int i = 0; i < 7; ++i) out += mi_edit(i)->isEnabled() ? letters[i] : QLatin1Char('-');
    return out;
}

// Lets a test reach the protected undo text.
struct Cache : rbc_efldCore {
    // A plain f->setCache(t) would not compile, because f is an rbc_efldBase and the member is
    // protected there. Naming the member through the derived struct satisfies the access rule, and
    // the resulting pointer can be applied to any rbc_efldBase. No Cache object is ever created.
    static void set(rbc_efldBase *f, const QString &t) { (f->*&Cache::setCache)(t); }
};
} // namespace

// Each test with a _data partner runs once per row, and Qt Test calls init() before every row, so
// rows share neither window nor field contents. What does outlast a row is global: the clipboard,
// the menu bar, the dialog log and the selection source.
class tst_fields : public QObject {
    Q_OBJECT
private slots:
    void init();
    void editItemsEnabled_data();
    void editItemsEnabled();
    void editCommands_data();
    void editCommands();
    void undoSwapsBackAndForth();
    void coreChangedFromUserNotFromSetString();
    void editKeysGoThroughTheMenu();
    void altLettersTypeNothing_data();
    void altLettersTypeNothing();
    void lengthLimitRefusesVisibly_data();
    void lengthLimitRefusesVisibly();
    void everyWayOfPasting_data();
    void everyWayOfPasting();
    void isControl_data();
    void isControl();
    void passwordLength_data();
    void passwordLength();
    void passwordDigestAndConfirm();
    void exportName_data();
    void exportName();

private:
    // Replaced by init(); the previous window is destroyed when the new one is assigned.
    std::unique_ptr<FieldWindow> w;
};

void tst_fields::init()
{
    // The clipboard outlives the window. Text left by an earlier row would enable Paste where a
    // row such as "empty" expects it off.
    QGuiApplication::clipboard()->clear();
    w = std::make_unique<FieldWindow>();
    w->show();
    // Focus and key presses need an active window. If this check fails, Qt Test skips the test
    // function for that row.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
}

// The rows pin down these rules: Undo needs undo text, Cut and Copy a selection, Paste clipboard
// text, and Clear is on in every editable field, even an empty one. Select All goes off once
// everything is selected. Being read-only leaves Copy and the two selection items; a password
// field loses Cut, Copy and Paste whatever is selected or on the clipboard.
void tst_fields::editItemsEnabled_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("undo");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("enabled");
    // clang-format off
    QTest::newRow("empty")                 << "fld" << ""      << 0 << 0 << ""    << ""    << false << "----L--";
    QTest::newRow("empty, clipboard")      << "fld" << ""      << 0 << 0 << "x"   << ""    << false << "---pL--";
    QTest::newRow("empty, undo text")      << "fld" << ""      << 0 << 0 << ""    << "old" << false << "U---L--";
    QTest::newRow("text, no selection")    << "fld" << "hello" << 2 << 0 << ""    << ""    << false << "----LA-";
    QTest::newRow("text, part selected")   << "fld" << "hello" << 1 << 2 << ""    << ""    << false << "-tc-LAN";
    QTest::newRow("text, all selected")    << "fld" << "hello" << 0 << 5 << "x"   << ""    << false << "-tcpL-N";
    QTest::newRow("read-only")             << "fld" << "hello" << 1 << 2 << "x"   << "old" << true  << "--c--AN";
    QTest::newRow("password, selected")    << "pass" << "secret" << 0 << 3 << "x" << "old" << false << "U---LAN";
    // The line break counts as one position, so a selection of 3 from 0 covers all of "a\nb" and
    // Select All is off, as in the one-line row above.
    QTest::newRow("text area, selected")   << "area" << "a\nb" << 0 << 3 << "x"   << ""    << false << "-tcpL-N";
    // clang-format on
}

void tst_fields::editItemsEnabled()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, clipboard);
    QFETCH(QString, undo);
    QFETCH(bool, readOnly);
    QFETCH(QString, enabled);

    // An empty column needs no action, since init() has already cleared the clipboard.
    if (!clipboard.isEmpty()) QGuiApplication::clipboard()->setText(clipboard);
    if (field == "area") {
        w->area->setString(text);
        w->area->setReadOnly(readOnly);
        Cache::set(w->area, undo);
        // textCursor() returns a copy, so the selection takes effect only through setTextCursor().
        // The first setPosition places the anchor, the second moves the caret and keeps the
        // anchor.
        QTextCursor c = w->area->textCursor();
        c.setPosition(selStart);
        c.setPosition(selStart + selLength, QTextCursor::KeepAnchor);
        w->area->setTextCursor(c);
        w->area->setFocus();
    } else {
        rbc_efldCore *f = field == "pass" ? w->pass : w->fld;
        f->setString(text);
        f->setReadOnly(readOnly);
        Cache::set(f, undo);
        f->setFocus();
        f->setSelection(selStart, selLength);
        // A zero-length selection is no more than a caret position, so the caret is placed
        // explicitly.
        if (selLength == 0) f->setCursorPosition(selStart);
    }
    QCOMPARE(editItems(), enabled);
}

// The index column is the mi_edit index. Offsets count from 0 in "hello world": Cut with 0 and 6
// takes "hello " including the blank and leaves "world"; Clear with 5 and 6 removes " world".
// Clear must leave the clipboard at "XY", which is what sets it apart from Cut.
void tst_fields::editCommands_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("changes");
    // Start: "hello world", clipboard "XY", undo text afterwards = "hello world" for 1..4.
    QTest::newRow("clear, nothing selected empties all") << 4 << 3 << 0 << ""
                                                         << "XY" << 1;
    QTest::newRow("clear selection") << 4 << 5 << 6 << "hello"
                                     << "XY" << 1;
    QTest::newRow("cut") << 1 << 0 << 6 << "world"
                         << "hello " << 1;
    QTest::newRow("copy") << 2 << 6 << 5 << "hello world"
                          << "world" << 0;
    QTest::newRow("paste over selection") << 3 << 0 << 5 << "XY world"
                                          << "XY" << 1;
    // 11 is the length of "hello world", so the caret stands at its end.
    QTest::newRow("paste at caret") << 3 << 11 << 0 << "hello worldXY"
                                    << "XY" << 1;
}

void tst_fields::editCommands()
{
    QFETCH(int, index);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    QFETCH(int, changes);

    QGuiApplication::clipboard()->setText("XY");
    rbc_efldCore *f = w->fld;
    f->setString("hello world");
    f->setFocus();
    f->setSelection(selStart, selLength);
    if (selLength == 0) f->setCursorPosition(selStart);

    // Triggering a disabled QAction does nothing, so the pass must run after the selection is set
    // and before the trigger.
    mbar_main::instance()->enableItems();
    mi_edit(index)->trigger();
    QCOMPARE(f->text(), text);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // Compared with an absolute count, because the window is new for this row and setString
    // reports no change. It has to come before the Undo below, which counts as a change itself.
    QCOMPARE(w->changes, changes);

    // Each of them stored the whole text before the command: Undo brings it back.
    mbar_main::instance()->enableItems();
    // The pass is repeated because the command has just stored undo text, and Undo is off without
    // it. After Copy the stored text equals the current one, so the same check holds there.
    mi_edit(0)->trigger();
    QCOMPARE(f->text(), QString("hello world"));
}

// Undo holds a single text and exchanges it with the field's, so repeating it alternates between
// two texts instead of walking back through a history.
void tst_fields::undoSwapsBackAndForth()
{
    rbc_efldCore *f = w->fld;
    f->setFocus();
    f->setString("first");
    f->selectAll();
    mbar_main::instance()->enableItems();
    mi_edit(4)->trigger(); // Clear stores "first"
    QTest::keyClicks(f, "second");
    QCOMPARE(f->text(), QString("second"));

    // Typing stored nothing; a window refilling the field keeps the undo text.
    f->setString("refilled");
    QStringList seen;
    // The stored text is "first" and the field holds "refilled". The first Ctrl+Z puts "first" in
    // the field and stores "refilled", the second reverses that, and so on. "second" never
    // appears, as typing did not store it.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
        seen << f->text();
    }
    QCOMPARE(seen, (QStringList{"first", "refilled", "first", "refilled"}));

    // Copy stores the current text: Undo afterwards changes nothing, the old undo text is gone.
    f->selectAll();
    // Field and undo text are now both "refilled", so swapping them shows no difference, however
    // often it is done.
    QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->text(), QString("refilled"));
    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->text(), QString("refilled"));
}

// Checks which ways of altering a field report coreChanged. The steps run in order on the same
// window and build on each other: Clear stores the "y" assigned earlier, and Undo needs that
// stored text.
void tst_fields::coreChangedFromUserNotFromSetString()
{
    struct Step {
        const char *what;
        std::function<void()> run;
        int changes;
    };
    rbc_efldCore *f = w->fld;
    f->setFocus();
    const QList<Step> steps{
        {"typing a letter", [&] { QTest::keyClicks(f, "a"); }, 1},
        {"setString", [&] { f->setString("filled"); }, 0},
        {"setString under the lock",
         [&] {
             // setString releases the lock when it finishes, even one set by the caller. The next
             // step shows it: typing "b" reports again although nothing here called
             // setLock(false).
             f->setLock(true);
             f->setString("locked");
         },
         0},
        {"typing after it (lock left off)", [&] { QTest::keyClicks(f, "b"); }, 1},
        {"reset", [&] { f->reset(); }, 0},
        {"code assignment under the lock",
         [&] {
             // setText, unlike setString, neither takes nor releases the lock, so the caller has
             // to do both. The step after this one shows the cost of leaving it out: the
             // assignment is reported as if the user had typed it.
             f->setLock(true);
             f->setText("x");
             f->setLock(false);
         },
         0},
        {"code assignment without the lock", [&] { f->setText("y"); }, 1},
        {"Select All",
         [&] {
             // Selecting alters no text, so nothing is reported.
             mbar_main::instance()->enableItems();
             mi_edit(5)->trigger();
         },
         0},
        {"Clear",
         [&] {
             mbar_main::instance()->enableItems();
             mi_edit(4)->trigger();
         },
         1},
        {"Undo",
         [&] {
             mbar_main::instance()->enableItems();
             mi_edit(0)->trigger();
         },
         1},
        {"typing in the text area",
         [&] {
             w->area->setFocus();
             QTest::keyClicks(w->area, "n");
         },
         1},
        {"setString in the text area", [&] { w->area->setString("note"); }, 0},
    };
    // Mismatches are collected, so one run names every step that went wrong instead of stopping at
    // the first.
    QStringList wrong;
    for (const Step &s : steps) {
        // The counter runs on through all steps, hence the difference per step.
        const int before = w->changes;
        s.run();
        if (w->changes - before != s.changes) wrong << QString("%1: %2 changes").arg(s.what).arg(w->changes - before);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
    QVERIFY(!f->hasString() || f->text() == "y");
}

void tst_fields::editKeysGoThroughTheMenu()
{
    // Paste into a password field is refused by every route: the menu key,
    // the platform's other paste key and the dispatcher.
    QGuiApplication::clipboard()->setText("pasted");
    // The field starts empty, so the empty text expected below shows that none of the three
    // attempts got through.
    w->pass->setFocus();
    QTest::keyClick(w->pass, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w->pass, Qt::Key_Insert, Qt::ShiftModifier);
    QVERIFY(!mbar_main::instance()->dispatch("mi_edit", 3));
    QCOMPARE(w->pass->text(), QString());

    // Nor does a selected password reach the clipboard.
    w->pass->setString("secret");
    // With everything selected, Ctrl+C and Ctrl+X would have something to take. The clipboard
    // still reading "pasted" rules out both, and the unchanged text shows that the refused Cut
    // deleted nothing either.
    w->pass->selectAll();
    QTest::keyClick(w->pass, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(w->pass, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("pasted"));
    QCOMPARE(w->pass->text(), QString("secret"));
    QCOMPARE(w->pass->echoMode(), QLineEdit::Password);

    // Select All (and its key) and Clear stay usable in a password field, so
    // that a rejected password can be typed over.
    w->pass->deselect();
    mbar_main::instance()->enableItems();
    QVERIFY(mi_edit(5)->isEnabled());
    QVERIFY(mi_edit(4)->isEnabled());
    QTest::keyClick(w->pass, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(w->pass->hasSelectedText());
    // Typing replaces the selection. Had Ctrl+A not selected everything, part of "secret" would
    // remain beside "new".
    QTest::keyClicks(w->pass, "new");
    QCOMPARE(w->pass->text(), QString("new"));
    mbar_main::instance()->enableItems();
    mi_edit(4)->trigger();
    QCOMPARE(w->pass->text(), QString());

    // Select None by its key in a plain field.
    w->fld->setString("abc");
    w->fld->setFocus();
    w->fld->selectAll();
    QTest::keyClick(w->fld, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!w->fld->hasSelectedText());
    // Removing the selection leaves the caret where Select All had put it, at the end of "abc".
    QCOMPARE(w->fld->cursorPosition(), 3);
}

// Alt with a letter that no menu or button takes types nothing, in every
// kind of text field; the letters without Alt are typed.
void tst_fields::altLettersTypeNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys"); // each typed with Alt held
    // These are the object names given in FieldWindow: a line, a text area and a combo box.
    for (const char *field : {"fld_name", "fld_note", "cmb_name"}) {
        QTest::addRow("%s, n x q z", field) << field << "nxqz";
        QTest::addRow("%s, capital and digit", field) << field << "K7";
    }
}

void tst_fields::altLettersTypeNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    // The keys go where the platform sends them: to the focused widget (a
    // combo box passes them to its line).
    QWidget *target = w->findChild<QWidget *>(field);
    QVERIFY(target);
    // Reads the text by the target's actual kind; what is neither a combo box nor a line is taken
    // to be the text area.
    auto text = [&] {
        if (auto *c = qobject_cast<QComboBox *>(target)) return c->currentText();
        if (auto *l = qobject_cast<QLineEdit *>(target)) return l->text();
        return qobject_cast<QPlainTextEdit *>(target)->toPlainText();
    };
    target->setFocus();
    QTest::keyClicks(target, "Knee pain after run");
    // Taken after the sentence is typed, since in the bound fields each of its letters has already
    // counted.
    const int changes = w->changes;
    for (QChar k : keys) QTest::keyClick(target, k.toLatin1(), Qt::AltModifier);
    QCOMPARE(text(), QString("Knee pain after run"));
    QCOMPARE(w->changes, changes);
    // The same keys without Alt must arrive. This shows that Alt made the difference and that the
    // field was still taking input.
    QTest::keyClicks(target, keys);
    QCOMPARE(text(), "Knee pain after run" + keys);
}

// A field with a limit refuses what would take it past the limit, whole,
// with a beep and a note naming the limit: typing, a paste, a drop.
void tst_fields::lengthLimitRefusesVisibly_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("how"); // "type", "paste" (Edit menu), "insert" (a drop, a middle-button paste)
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("told"); // the note, "" for none
    const QString keeps = "This field keeps at most 10 characters.";
    // clang-format off
    QTest::newRow("typed to the limit")   << "12345678"     << "type"   << "ab"    << "12345678ab"   << "";
    // Typing is judged key by key: with 8 characters held and a limit of 10, "a" and "b" go in and
    // "c" alone is refused, giving one note. The paste of the same "abc" is judged as one piece,
    // so none of it goes in, and its note says so in a second sentence.
    QTest::newRow("typed past the limit") << "12345678"     << "type"   << "abc"   << "12345678ab"   << keeps;
    QTest::newRow("paste that fits")      << "12345678"     << "paste"  << "ab"    << "12345678ab"   << "";
    QTest::newRow("paste past the limit") << "12345678"     << "paste"  << "abc"   << "12345678"     << keeps + " Nothing was pasted.";
    QTest::newRow("drop past the limit")  << "12345678"     << "insert" << "abc"   << "12345678"     << keeps;
    // A longer text filled in by the program is kept whole; it may get shorter.
    QTest::newRow("held longer, typed")   << "123456789012" << "type"   << "x"     << "123456789012" << keeps;
    // The backspace takes 12 characters to 11. That is still over the limit of 10, but the text
    // gets shorter, so it is accepted without a note.
    QTest::newRow("held longer, shorter") << "123456789012" << "type"   << "\b"   << "12345678901"  << "";
    // clang-format on
}

void tst_fields::lengthLimitRefusesVisibly()
{
    QFETCH(QString, held);
    QFETCH(QString, how);
    QFETCH(QString, what);
    QFETCH(QString, told);
    // The limit is set before the text, so the rows holding 12 characters also show that setString
    // is not cut down to it.
    w->fld->setMaxLength(10);
    QCOMPARE(w->fld->maxLength(), 10);
    w->fld->setString(held);
    w->fld->setFocus();
    // The caret goes to the end without selecting; a selection would be replaced by the new text
    // and change the resulting length.
    w->fld->end(false);
    // Cleared right before the action, so that the note and beep checks below concern this action
    // alone.
    mDialog::resetLog();
    const int changes = w->changes;
    if (how == "type") QTest::keyClicks(w->fld, what);
    else if (how == "insert") w->fld->insert(what);
    else {
        QGuiApplication::clipboard()->setText(what);
        QTest::keyClick(w->fld, Qt::Key_V, Qt::ControlModifier);
    }
    QTEST(w->fld->text(), "result");
    QCOMPARE(mDialog::noteLog(), told.isEmpty() ? QStringList() : QStringList{told});
    QCOMPARE(mDialog::beepCount(), told.isEmpty() ? 0 : 1);
    // Typing is left out because letters that still fit are accepted, and counted, before the
    // refusal: two of them for "abc" after 8 characters.
    if (!told.isEmpty() && how != "type") QCOMPARE(w->changes, changes); // nothing changed
}

// The two halves do not mix. With the command key, just lower-case w, x, v, c, a and the full stop
// count among the keys tried; without it, the codes 3, 8, 13 and 27 to 31 do. So Return is a
// control key alone but not with command, and Tab (9) and code 127 are not.
void tst_fields::isControl_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("command");
    QTest::addColumn<bool>("expected");
    for (const char *k : {"w", "x", "v", "c", "a", "."}) QTest::addRow("cmd %s", k) << QString(k) << true << true;
    QTest::newRow("cmd upper W") << "W" << true << false;
    QTest::newRow("cmd z") << "z" << true << false;
    QTest::newRow("plain w") << "w" << false << false;
    for (int c : {3, 13, 8, 27, 28, 29, 30, 31}) QTest::addRow("code %d", c) << QString(QChar(c)) << false << true;
    QTest::newRow("return with cmd") << QString(QChar(13)) << true << false;
    QTest::newRow("tab") << QString(QChar(9)) << false << false;
    QTest::newRow("forward delete") << QString(QChar(127)) << false << false;
    QTest::newRow("digit") << "7" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void tst_fields::isControl()
{
    QFETCH(QString, key);
    QFETCH(bool, command);
    QFETCH(bool, expected);
    QCOMPARE(rbc_efldBase::isControl(key, command), expected);
}

// A password is either empty or at least 8 characters long. Characters are neither bytes nor
// UTF-16 units: four umlauts make 8 bytes in UTF-8 and seven emoji make 14 units, yet both are too
// short.
void tst_fields::passwordLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0") << "" << true;
    QTest::newRow("1") << "a" << false;
    QTest::newRow("7") << "abcdefg" << false;
    QTest::newRow("8") << "abcdefgh" << true;
    QTest::newRow("4 two-byte characters") << QString::fromUtf8("äöüß") << false;
    QTest::newRow("7 characters outside the BMP (14 UTF-16 units)") << QString::fromUtf8("😀😀😀😀😀😀😀") << false;
    QTest::newRow("8 characters with accents") << QString::fromUtf8("éééééééé") << true;
}

void tst_fields::passwordLength()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    w->pass->setString(text);
    QCOMPARE(w->pass->isValid(), valid);
}

void tst_fields::passwordDigestAndConfirm()
{
    rbc_efldPass *p = w->pass;
    QCOMPARE(p->password().toHex(), QByteArray("d47674ac2c7e54972b55dccb0338e717")); // empty text
    // The umlauts make the encoding matter: hashing Latin-1 or UTF-16 bytes instead of UTF-8 would
    // give another digest.
    p->setString(QString::fromUtf8("Pässwört"));
    // MD5 of the UTF-8 bytes 50 c3 a4 73 73 77 c3 b6 72 74, as 16 raw bytes.
    QCOMPARE(p->password().size(), 16);
    QCOMPARE(p->password().toHex(), QByteArray("60181fd24dbf0bfd357f37156a95574d"));
    QVERIFY(p->confirm(QString::fromUtf8("Pässwört")));
    // The comparison is exact: a different case or a trailing blank fails, so the text is not
    // trimmed the way the export name is.
    QVERIFY(!p->confirm(QString::fromUtf8("pässwört")));
    QVERIFY(!p->confirm(QString::fromUtf8("Pässwört ")));
}

// The name is the typed text without surrounding blanks, plus the extension of the chosen format.
// An extension already typed is not recognised, so "data.csv" becomes "data.csv.csv", and a blank
// name leaves the bare ".xml". A pop-up with nothing chosen gives ".txt", while no pop-up at all
// adds nothing.
void tst_fields::exportName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row"); // -1: nothing chosen, -2: no pop-up
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << "journal" << 0 << "journal.csv";
    QTest::newRow("iCal") << "journal" << 1 << "journal.ics";
    QTest::newRow("HTML") << "journal" << 2 << "journal.htm";
    QTest::newRow("XML") << "journal" << 3 << "journal.xml";
    QTest::newRow("nothing chosen") << "journal" << -1 << "journal.txt";
    QTest::newRow("no pop-up") << "  journal  " << -2 << "journal";
    QTest::newRow("blanks trimmed") << " \tmy file  " << 0 << "my file.csv";
    QTest::newRow("extension kept and added") << "data.csv" << 0 << "data.csv.csv";
    QTest::newRow("blank name") << "   " << 3 << ".xml";
}

void tst_fields::exportName()
{
    QFETCH(QString, typed);
    QFETCH(int, row);
    QFETCH(QString, name);
    QComboBox pop;
    const QStringList items = QString("CSV%iCal%HTML%XML").split('%');
    // Each item also carries its row number plus one as data: CSV 1, iCal 2, HTML 3, XML 4.
    for (int i = 0; i < items.size(); ++i) pop.addItem(items[i], i + 1);
    pop.setCurrentIndex(row < 0 ? -1 : row);
    // For -2 the callback stays unset, which is the "no pop-up" case; -1 supplies a pop-up without
    // a current item. The callback refers to the local pop, so exportName() must be called before
    // this function returns.
    if (row != -2) w->file->on_exportFormat = [&pop] { return &pop; };
    w->file->setString(typed);
    QCOMPARE(w->file->exportName(), name);
}

// A Q_OBJECT class declared in a .cpp needs its moc output included in that same file, after the
// class. The test functions defined further down still run, since their slots are declared in the
// class.
HALVORN_TEST_MAIN(tst_fields)
#include "tst_fields.moc"

// Every way of pasting pastes, in a line and in a text area, as Ctrl+V does:
// Shift+Insert (the clipboard) and the middle button (the selection, at the
// place clicked); and each refusal at a limit is told as Ctrl+V's is.
void tst_fields::everyWayOfPasting_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("how"); // "ctrl+v", "shift+insert", "middle"
    QTest::addColumn<int>("limit");   // 0 for none
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("told");
    // "abc" plus "XY" makes 5 characters, one over the limit of 4, and the paste is refused whole,
    // not cut to "abcX".
    const QString keeps = "This field keeps at most 4 characters. Nothing was pasted.";
    for (const char *field : {"fld_name", "fld_note"})
        for (const char *how : {"ctrl+v", "shift+insert", "middle"}) {
            QTest::addRow("%s, %s", field, how) << field << how << 0 << "abcXY" << "";
            // The limit rows exist for the line alone, because the test sets its limit on w->fld.
            // The QByteArray makes this a comparison of text; two const char pointers would
            // compare addresses.
            if (QByteArray(field) == "fld_name")
                QTest::addRow("%s, %s, past the limit", field, how) << field << how << 4 << "abc" << keeps;
        }
}

void tst_fields::everyWayOfPasting()
{
    QFETCH(QString, field);
    QFETCH(QString, how);
    QFETCH(int, limit);
    QFETCH(QString, told);
    rbc_efldBase *f = field == "fld_name" ? static_cast<rbc_efldBase *>(w->fld) : w->area;
    // The shared field base is not used as a widget directly, so the cast crosses over to the
    // QWidget side of the same object for focus and key events.
    auto *widget = dynamic_cast<QWidget *>(f);
    if (limit > 0) w->fld->setMaxLength(limit);
    f->setString("abc");
    widget->setFocus();
    // Both key routes paste at the caret, so it has to stand after "abc" to give "abcXY". The
    // middle button sets its own place by the click.
    QTest::keyClick(widget, Qt::Key_End);
    QGuiApplication::clipboard()->setText("XY");
    // Supplies the selection text for the middle button, so the test does not depend on the
    // platform having one. The source is static and would reach into later tests; the destructor
    // removes it even when a failed check returns early.
    struct Selection {
        Selection() { rbc_efldBase::setSelectionSource([] { return std::optional<QString>("XY"); }); }
        ~Selection() { rbc_efldBase::setSelectionSource({}); }
    } selection;
    mDialog::resetLog();
    const int changes = w->changes;
    if (how == "ctrl+v") QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    else if (how == "shift+insert") QTest::keyClick(widget, Qt::Key_Insert, Qt::ShiftModifier);
    else {
        // At the end of the text, where the click puts the cursor.
        QWidget *target = w->area == f ? w->area->viewport() : widget;
        // Close to the right edge, beyond the short text, so the click lands at its end. In the
        // area the height is 8 pixels, on the first line; the middle of the area would lie below
        // the text.
        const QPoint end(target->width() - 4, w->area == f ? 8 : target->height() / 2);
        QTest::mouseClick(target, Qt::MiddleButton, {}, end);
    }
    const QString text = w->area == f ? w->area->toPlainText() : w->fld->text();
    QTEST(text, "result");
    QCOMPARE(mDialog::noteLog(), told.isEmpty() ? QStringList() : QStringList{told});
    QCOMPARE(mDialog::beepCount(), told.isEmpty() ? 0 : 1);
    // Two characters pasted together count as one change, and a refused paste counts as none.
    QCOMPARE(w->changes - changes, told.isEmpty() ? 1 : 0);
    // The Edit menu's paste keeps the text before it for Undo; the others leave Undo alone.
    mbar_main::instance()->enableItems();
    // The new window starts without undo text, so Undo is on just where the paste stored some:
    // after Ctrl+V and Shift+Insert that went through, not after the middle button or a refusal.
    QCOMPARE(mi_edit(0)->isEnabled(), told.isEmpty() && how != "middle");
}
