/*
 * Binds the shared field rules to the two Qt widgets, a line edit and a plain text edit. Each
 * constructor routes textChanged to Event_TextChange, and the event handlers offer keys and middle
 * clicks to the shared code first, passing on to Qt only what it does not take. The selection
 * functions hide how the widgets differ, so that the shared code can work with plain offsets.
 */
#include "rbc_efldCore.h"
#include "rbc_efldArea.h"

#include "contextMenu.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextCursor>
#include <QValidator>

#include <memory>

namespace {
// The menus' keys skip the widget's own handling: the bar's shortcut runs
// when its item is enabled, and nothing happens when it is not.
bool overrideEvent(QEvent *event)
{
    // Qt sends this event before the key press, and a widget that accepts it gets the key instead
    // of the shortcut. Ignoring it and returning true keeps the widget from claiming the key.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (mbar_main::instance()->isItemShortcut(ke)) {
            ke->ignore();
            return true;
        }
    }
    return false;
}
} // namespace

rbc_efldCore::rbc_efldCore(QWidget *parent) : QLineEdit(parent)
{
    // The lambda makes a virtual call when the signal comes, so a derived field's own
    // Event_TextChange runs.
    connect(this, &QLineEdit::textChanged, this, [this] { Event_TextChange(); });
}

bool rbc_efldCore::event(QEvent *event)
{
    if (overrideEvent(event)) return true;
    return QLineEdit::event(event);
}

void rbc_efldCore::keyPressEvent(QKeyEvent *event)
{
    if (isMenuKey(event)) {
        runPlatformEditKey(event);
        event->accept();
        return;
    }
    if (refusesKey(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void rbc_efldCore::mouseReleaseEvent(QMouseEvent *event)
{
    // The press placed the cursor where it was clicked.
    if (event->button() == Qt::MiddleButton && pasteSelection()) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void rbc_efldCore::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // Its Paste is the item that would call the line's own paste.
    QAction *paste = nullptr;
    // Paste is recognised by its connection, not its label: disconnect succeeds only where one
    // existed. Cutting it before the menu opens keeps the line's own paste from running as well.
    for (QAction *a : menu->actions())
        if (!paste && (disconnect(a, &QAction::triggered, this, &QLineEdit::paste)
                       || disconnect(a, SIGNAL(triggered()), this, SLOT(paste()))))
            paste = a;
    QAction *hit = contextMenu::choose(menu.get(), event->globalPos());
    // The first test matters when no Paste was found: a null hit would equal the null paste.
    if (hit && hit == paste)
        if (const QClipboard *clip = QGuiApplication::clipboard()) pasteText(clip->text(), false);
}

QString rbc_efldCore::fieldRule(const QString &after) const
{
    const QValidator *v = validator();
    QString text = after;
    int pos = 0;
    // Only Invalid breaks the rule; a text that further typing could complete passes.
    if (!v || v->validate(text, pos) != QValidator::Invalid) return {};
    return QStringLiteral("This field takes digits only.");
}

// selectionStart() is -1 without a selection, hence the cursor.
int rbc_efldCore::selStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void rbc_efldCore::select(int start, int length)
{
    if (length > 0) setSelection(start, length);
    else {
        deselect();
        setCursorPosition(start);
    }
}

void rbc_efldCore::replaceSelection(const QString &ins)
{
    const QString t = text();
    const int start = selStart();
    const int len = selLength();
    // Built from offsets read beforehand, as setText drops the selection. One assignment raises
    // one change event, and none when the text comes out the same, which rbc_efldDate::pasteText
    // handles itself.
    setText(t.left(start) + ins + t.mid(start + len));
    setCursorPosition(start + int(ins.size()));
}

rbc_efldArea::rbc_efldArea(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] { Event_TextChange(); });
}

bool rbc_efldArea::event(QEvent *event)
{
    if (overrideEvent(event)) return true;
    return QPlainTextEdit::event(event);
}

void rbc_efldArea::keyPressEvent(QKeyEvent *event)
{
    if (isMenuKey(event)) {
        runPlatformEditKey(event);
        event->accept();
        return;
    }
    if (refusesKey(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void rbc_efldArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly()) {
        const QTextCursor at = cursorForPosition(event->position().toPoint());
        const QTextCursor before = textCursor();
        // The cursor moves to the clicked place without a selection, so the paste inserts there
        // and replaces nothing. The old cursor comes back only when no paste was attempted.
        setTextCursor(at);
        if (pasteSelection()) {
            event->accept();
            return;
        }
        setTextCursor(before);
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

int rbc_efldArea::selStart() const { return textCursor().selectionStart(); }

int rbc_efldArea::selLength() const
{
    // A paragraph separator counts as one position, like the line end in toPlainText(), so these
    // offsets fit fieldText().
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

QString rbc_efldArea::selText() const
{
    // The document's paragraph separators read back as line ends.
    return textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void rbc_efldArea::select(int start, int length)
{
    QTextCursor c = textCursor();
    // The first call sets anchor and cursor together, the second moves only the cursor: select(3,
    // 4) covers 3 to 7.
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void rbc_efldArea::replaceSelection(const QString &text)
{
    QTextCursor c = textCursor();
    // Replaces the selection, if there is one. The cursor is a copy, so it must be set back on the
    // widget.
    c.insertText(text);
    setTextCursor(c);
}
