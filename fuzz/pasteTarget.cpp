/*
 * Pastes a text into a line field, a date part or a text area and judges, from the field before
 * and after, whether it went in whole or was refused with one note and one beep. start() must come
 * first, since the window is built at the first run() that needs it and widgets need the
 * application; stop() takes both down again. Window, fields, note log and beep count live on
 * between inputs. So run() sets limit, text and selection anew each time and compares counts
 * before and after the paste.
 */
#include "pasteTarget.h"

#include "controls/rbc_efldArea.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldDate.h"
#include "controls/rbc_windEdit.h"
#include "core/mDialog.h"
#include "core/mbar_main.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QVBoxLayout>

#include <optional>

namespace {

// Both objects are owned here and deleted by stop(); null means not made yet.
QApplication *g_app = nullptr;
class PasteWindow;
PasteWindow *g_window = nullptr;

// The window of the fields: a window of the program, so the Edit menu's keys and items reach the focused field.
class PasteWindow : public rbc_windEdit {
public:
    PasteWindow()
    {
        // The body belongs to the window and the fields to the body, so deleting the window frees
        // them all.
        auto *body = new QWidget(this);
        auto *lay = new QVBoxLayout(body);
        line = new rbc_efldCore(body);
        line->setObjectName(QStringLiteral("fld_line"));
        for (int i = 0; i < 3; ++i) {
            part[i] = new rbc_efldDate(i, body);
            part[i]->setObjectName(QStringLiteral("fld_date_%1").arg(i));
            lay->addWidget(part[i]);
        }
        area = new rbc_efldArea(body);
        area->setObjectName(QStringLiteral("fld_area"));
        lay->addWidget(line);
        lay->addWidget(area);
        setCentralWidget(body);
        // All five fields raise the same counter; only one of them is pasted into at a time, so
        // run() need not know which one raised it.
        line->on_coreChanged.bind(this, [this] { ++changes; });
        area->on_coreChanged.bind(this, [this] { ++changes; });
        for (rbc_efldDate *p : part) p->on_coreChanged.bind(this, [this] { ++changes; });
    }
    rbc_efldCore *line = nullptr;
    rbc_efldDate *part[3] = {};
    rbc_efldArea *area = nullptr;
    // Not reset between inputs; only the difference over one paste has a meaning.
    int changes = 0;
};

PasteWindow *window()
{
    // The window is shown and activated, and the events run, before a field is asked to take the
    // focus that a paste by menu depends on.
    if (!g_window) {
        g_window = new PasteWindow;
        g_window->show();
        g_window->activateWindow();
        QApplication::processEvents();
    }
    return g_window;
}

QString textOf(QWidget *field)
{
    // What is no QPlainTextEdit is cast to QLineEdit unchecked, here and in the next two helpers,
    // so a new kind of field must be one of the two.
    if (auto *a = qobject_cast<QPlainTextEdit *>(field)) return a->toPlainText();
    return static_cast<QLineEdit *>(field)->text();
}

void selectIn(QWidget *field, int start, int length)
{
    if (auto *a = qobject_cast<QPlainTextEdit *>(field)) {
        QTextCursor c = a->textCursor();
        // The first call moves cursor and anchor together, the second leaves the anchor behind and
        // so selects.
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        a->setTextCursor(c);
    } else {
        static_cast<QLineEdit *>(field)->setSelection(start, length);
    }
}

// The selection as (start, length), in UTF-16 units.
std::pair<int, int> selectionOf(QWidget *field)
{
    if (auto *a = qobject_cast<QPlainTextEdit *>(field)) {
        const QTextCursor c = a->textCursor();
        return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    }
    auto *l = static_cast<QLineEdit *>(field);
    // Without a selection QLineEdit gives -1 as its start, so the cursor position stands in as the
    // place where a paste goes.
    if (!l->hasSelectedText()) return {l->cursorPosition(), 0};
    return {l->selectionStart(), int(l->selectedText().size())};
}

void key(QWidget *field, Qt::Key k, Qt::KeyboardModifiers mods)
{
    // sendEvent() delivers at once, so the field has handled the press when this returns and can
    // be read straight after.
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(field, &release);
}

void middleClick(QWidget *field, const QPoint &at)
{
    QWidget *target = field;
    // A scrolling text edit takes its mouse events on the viewport, not on the widget itself.
    if (auto *a = qobject_cast<QPlainTextEdit *>(field)) target = a->viewport();
    const QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::MiddleButton, Qt::MiddleButton, {});
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::MiddleButton, Qt::NoButton, {});
    QApplication::sendEvent(target, &release);
}

// A text as its UTF-16 codes, for a fault's message.
QString codes(const QString &t)
{
    // Hex codes make control characters and half surrogate pairs visible: "a" and a line feed give
    // "61 a". The cut at 40 units keeps the message short.
    QStringList out;
    for (QChar c : t.left(40)) out << QString::number(c.unicode(), 16);
    return out.join(QLatin1Char(' '));
}

// Takes ASCII digits only, where QChar::isDigit() would let in those of other scripts. An empty
// text passes.
bool allDigits(const QString &t)
{
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Whether `after` is `before` with `pasted` put in at one place.
bool insertedSomewhere(const QString &before, const QString &pasted, const QString &after)
{
    // Equal lengths are needed first: they also keep after[common] within range below.
    if (after.size() != before.size() + pasted.size()) return false;
    qsizetype common = 0;
    while (common < before.size() && before[common] == after[common]) ++common;
    // The place may lie before the end of the common start, when the paste begins like the text
    // behind it. Putting "ax" before "ab" gives "axab" with 1 unit in common; p = 1 finds "xa" and
    // fails, p = 0 fits.
    for (qsizetype p = common; p >= 0; --p)
        if (QStringView(after).mid(p, pasted.size()) == pasted
            && QStringView(after).mid(p + pasted.size()) == QStringView(before).mid(p))
            return QStringView(after).left(p) == QStringView(before).left(p);
    return false;
}

} // namespace

namespace pasteTarget {

// QApplication keeps referring to argc and argv, so both must outlive it. A second call does
// nothing.
void start(int &argc, char **argv)
{
    if (g_app) return;
    // The platform is chosen while the QApplication is built, so this must come before it. A
    // platform the caller has set stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new QApplication(argc, argv);
    mbar_main::instance();
    // Nothing is shown: every note and beep is counted.
    mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
}

// The window goes first, since no widget may outlive the application. The pointers are nulled so
// that start() can be called again.
void stop()
{
    delete g_window;
    g_window = nullptr;
    delete g_app;
    g_app = nullptr;
}

Outcome run(const QByteArray &bytes)
{
    // Five bytes steer the run: field kind, limit or date part, way of pasting, selection start
    // (also the click's place) and selection length. Shorter inputs give an empty Outcome without
    // building the window.
    if (bytes.size() < 5) return {};
    PasteWindow *w = window();
    const auto at = [&](int i) { return quint8(bytes[i]); };
    const int kind = at(0) % 3;
    const int way = at(2) % 4;
    // The first NUL after the head parts the field's text from the paste: "ab", NUL, "cd" fills in
    // "ab" and pastes "cd". Later NULs stay in the paste, and without one the paste is empty.
    const qsizetype zero = bytes.indexOf('\0', 5);
    const QByteArray held = zero < 0 ? bytes.mid(5) : bytes.mid(5, zero - 5);
    const QString pasted = zero < 0 ? QString() : QString::fromUtf8(bytes.mid(zero + 1));

    QWidget *field = nullptr;
    rbc_efldBase *base = nullptr;
    int limit = 0;
    bool digits = false;
    if (kind == 0) {
        limit = at(1) % 16; // 0: no limit of the program's own
        w->line->setMaxLength(limit);
        field = w->line;
        base = w->line;
    } else if (kind == 1) {
        rbc_efldDate *p = w->part[at(1) % 3];
        limit = p->maxLength();
        digits = true;
        field = p;
        base = p;
    } else {
        field = w->area;
        base = w->area;
    }
    // The field's text as the program would fill it: within its rules.
    QString text = QString::fromUtf8(held);
    // Other characters go before the cut, so the limit counts digits only: "1a2b3" at a limit of 2
    // becomes "12".
    if (digits) text.removeIf([](QChar c) { return c < QLatin1Char('0') || c > QLatin1Char('9'); });
    if (limit > 0) text.truncate(limit);
    field->setFocus();
    QApplication::processEvents();
    base->setString(text);
    // Read back from the widget, because its own form of the text is what the paste changes.
    const QString before = textOf(field);
    // A person selects whole characters: never half of a surrogate pair.
    const auto whole = [&before](int i) {
        return i > 0 && i < before.size() && before[i].isLowSurrogate() && before[i - 1].isHighSurrogate() ? i - 1 : i;
    };
    // The + 1 lets the selection start behind the last character: with 4 units, a byte of 9 gives
    // 9 % 5 = 4. As the start is never inside a pair, pulling the end back cannot make the length
    // negative.
    const int start = whole(int(at(3) % (before.size() + 1)));
    const int length = whole(start + int(at(4) % (before.size() - start + 1))) - start;
    selectIn(field, start, length);
    // The same text is offered by clipboard and by selection source, so the expected result does
    // not depend on the way taken.
    QApplication::clipboard()->setText(pasted);
    rbc_efldBase::setSelectionSource([pasted] { return std::optional<QString>(pasted); });

    // A text area holds lines: every line end it is given (CR LF, CR, the
    // line and paragraph separators) reads back as LF, the platform's form,
    // and its plain text gives a no-break space as a space.
    QString given = pasted;
    if (kind == 2) {
        // CR LF goes before the lone CR, or it would turn into two line feeds.
        given.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (QChar end : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
            given.replace(end, QLatin1Char('\n'));
        given.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    }
    // Taken after the field was filled, so notes, beeps and changes from the filling are not put
    // down to the paste.
    const int notes = int(mDialog::noteLog().size());
    const int beeps = mDialog::beepCount();
    const int changes = w->changes;
    const auto [selStart, selLength] = selectionOf(field);
    QString expected = before;
    // With "hello", a selection of (1, 3) and "X" given, this is "hXo".
    expected.replace(selStart, selLength, given);
    switch (way) {
    case 0: key(field, Qt::Key_V, Qt::ControlModifier); break;
    case 1: key(field, Qt::Key_Insert, Qt::ShiftModifier); break;
    case 2: mbar_main::instance()->dispatch(QStringLiteral("mi_edit"), 3); break;
    // The click lands at x 2 to 41 and can move the cursor, so the place of the paste is not known
    // beforehand.
    default: middleClick(field, QPoint(2 + at(3) % 40, 6)); break;
    }
    rbc_efldBase::setSelectionSource({});
    const QString after = textOf(field);

    const int told = int(mDialog::noteLog().size()) - notes;
    const int beeped = mDialog::beepCount() - beeps;
    const bool changed = w->changes != changes;
    // Nothing shown stays behind for the next input.
    mDialog::noteLog().clear();

    const bool pastedWhole = way == 3 ? insertedSomewhere(before, given, after) : after == expected;
    Outcome out;
    const auto fault = [&out](const QString &rule) {
        out.fault = rule;
        return out;
    };
    // An unchanged field is either a refusal or a paste without effect, such as an empty one or
    // one equal to the selection. The note tells them apart.
    if (after == before) {
        out.refused = told > 0;
        out.pasted = told == 0 && pastedWhole;
        if (told > 1 || told != beeped)
            return fault(QStringLiteral("a refusal told %1 notes and %2 beeps").arg(told).arg(beeped));
        if (told == 0 && !pastedWhole) return fault(QStringLiteral("a paste was dropped without a word"));
        // A paste that puts back the same text may raise the signal; only a refused one must not.
        if (changed && told) return fault(QStringLiteral("a refused paste raised coreChanged"));
        return out;
    }
    out.pasted = pastedWhole;
    if (!pastedWhole) {
        // After a click the place is unknown, so the message compares with the pasted text alone.
        const QString want = way == 3 ? given : expected;
        qsizetype at = 0;
        while (at < after.size() && at < want.size() && after[at] == want[at]) ++at;
        return fault(QStringLiteral("the field holds neither its text nor the paste: from %1 of %2, %3, not %4 of %5")
                         .arg(at)
                         .arg(after.size())
                         .arg(codes(after.mid(at)), codes(want.mid(at)))
                         .arg(want.size()));
    }
    // From here on the paste is known to be in the field whole; what is left are the rules on what
    // it may cause.
    if (told || beeped) return fault(QStringLiteral("a paste that went in was told as refused"));
    if (!changed) return fault(QStringLiteral("a paste raised no coreChanged"));
    // Counts only when the paste made the text longer: at a limit of 5, going from 4 units to 6 is
    // a fault.
    if (limit > 0 && after.size() > limit && after.size() > before.size())
        return fault(QStringLiteral("a paste took the field past its limit of %1").arg(limit));
    if (digits && !allDigits(after)) return fault(QStringLiteral("a date part took other characters than digits"));
    return out;
}

} // namespace pasteTarget
