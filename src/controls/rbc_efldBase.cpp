/*
 * Carries the editing rules that the one-line field and the text area share, while each widget
 * supplies its text and selection through virtual functions. A change reaches Event_TextChange,
 * which enforces the limit, replaces lone surrogates and only then raises coreChanged. Corrections
 * made there and in setString run under the lock, because assignText brings the same event back
 * while they are still at work. Pastes from keys, the Edit menu and the middle button meet in
 * pasteText, which checks before it changes anything.
 */
#include "rbc_efldBase.h"

#include "core/mDialog.h"
#include "store/mText.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QWidget>

#include <optional>
#include <utility>

void rbc_efldBase::Event_TextChange()
{
    const QString now = fieldText();
    // Whatever way a text past the limit came in (dropped, pasted with the
    // middle button, from an input method), it is taken back whole and told.
    const int limit = fieldLimit();
    // A text already past the limit, as setString may leave it, can still be edited while it does
    // not grow: with a limit of 4 and 6 characters kept, deleting one gives 5 and passes.
    if (limit > 0 && !isLocked() && now.size() > limit && now.size() > m_kept.size()) {
        // Finds where the cursor goes back to: "1234" with a 9 dropped after the 2 reads "12934",
        // so same ends at 2. Both indexes stay in range because now is longer than m_kept.
        int same = 0;
        while (same < m_kept.size() && now.at(same) == m_kept.at(same)) ++same;
        setLock(true);
        assignText(m_kept);
        select(same, 0);
        setLock(false);
        tellLimit(false);
        return;
    }
    m_kept = now;
    // Typed, pasted or put in by an input method: a lone surrogate becomes U+FFFD
    // here, in place (the length and the selection stay as they are).
    if (mText::hasLoneSurrogate(now)) {
        // Read before assignText, which moves the cursor. The nested change event stores the
        // cleaned text in m_kept, and the earlier lock state is put back so that a caller's lock
        // survives.
        const int start = selStart(), length = selLength();
        const bool locked = isLocked();
        setLock(true);
        assignText(mText::withoutLoneSurrogates(now));
        select(start, length);
        setLock(locked);
    }
    if (!isLocked()) coreChanged();
}

void rbc_efldBase::setString(const QString &text)
{
    // The lock also switches the limit off for this text. The change event still runs and updates
    // m_kept, so the next edit is compared with the text set here.
    setLock(true);
    assignText(mText::withoutLoneSurrogates(text));
    setLock(false);
}

void rbc_efldBase::Event_EnableMenuItems()
{
    const int n = int(fieldText().size());
    const int s = selLength();
    // A read-only field offers only what leaves its text as it is.
    const bool editable = !fieldReadOnly();
    // An empty field leaves items 1, 2, 5 and 6 in the state they had before the call.
    if (n > 0) {
        if (!coreNoCopy()) {
            mi_edit(2)->setEnabled(s > 0);
            mi_edit(1)->setEnabled(s > 0 && editable);
        }
        mi_edit(5)->setEnabled(s < n);
        mi_edit(6)->setEnabled(s > 0);
    }
    if (const QClipboard *cb = QGuiApplication::clipboard()) {
        if (!coreNoCopy()) {
            const QMimeData *data = cb->mimeData();
            mi_edit(3)->setEnabled(editable && data && data->hasText());
        }
    }
    mi_edit(4)->setEnabled(editable);
    mi_edit(0)->setEnabled(editable && !prevString().isEmpty());
}

bool rbc_efldBase::_mi_edit_Action(int index)
{
    if (index < 0 || index > 6) return false;
    const int n = int(fieldText().size());
    if (index == 5) {
        select(0, n);
        return true;
    }
    if (index == 6) {
        select(n, 0);
        return true;
    }
    // Stands after the two selecting commands, so a read-only field still allows them and Copy;
    // the others count as handled with nothing done.
    if (index != 2 && fieldReadOnly()) return true;
    if (index == 3) {
        const QClipboard *clip = QGuiApplication::clipboard();
        if (clip && !coreNoCopy()) pasteText(clip->text(), true);
        return true;
    }
    if (index == 0) {
        // Saved first because the two texts are swapped: with "ab" shown and "abc" kept, the field
        // gets "abc" and "ab" is kept, so a second Undo takes the first back.
        const QString kept = fieldText();
        assignText(prevString());
        setCache(kept);
        return true;
    }
    setCache(fieldText());
    if (index == 4) {
        if (selLength() == 0) assignText(QString());
        else replaceSelection(QString());
        return true;
    }
    QClipboard *cb = QGuiApplication::clipboard();
    // Returns before Cut removes anything, so text that may not go to the clipboard is not lost.
    if (!cb || coreNoCopy()) return true;
    if (index == 2) {
        cb->setText(selText());
    } else if (index == 1) {
        cb->setText(selText());
        replaceSelection(QString());
    }
    return true;
}

bool rbc_efldBase::pasteText(const QString &text, bool undo)
{
    if (fieldReadOnly()) return false;
    // A paste that would pass the limit or break the field's rule is refused
    // before anything changes.
    if (refusesInsert(text, true)) return false;
    const QString now = fieldText();
    const int start = selStart();
    // The rule judges the whole text as it would read: "1234" with "23" selected and "9" pasted is
    // tested as "194".
    const QString rule = fieldRule(now.left(start) + text + now.mid(start + selLength()));
    if (!rule.isEmpty()) {
        mDialog::beep();
        mDialog::note(dynamic_cast<QWidget *>(this), rule + QStringLiteral(" Nothing was pasted."));
        return false;
    }
    // Only a paste that passed both checks replaces the undo text.
    if (undo) setCache(now);
    replaceSelection(text);
    return true;
}

bool rbc_efldBase::refusesInsert(const QString &inserted, bool paste)
{
    const int limit = fieldLimit();
    if (limit <= 0) return false;
    const int n = int(fieldText().size());
    const int after = n - selLength() + int(inserted.size());
    // With a limit of 4, "1234" with two characters selected and three inserted gives 5 and is
    // refused. A text of 8 that would shrink to 7 passes, though it is still past the limit.
    if (after <= limit || after <= n) return false;
    tellLimit(paste);
    return true;
}

void rbc_efldBase::tellLimit(bool paste)
{
    mDialog::beep();
    const QString keeps = QStringLiteral("This field keeps at most %1 characters.").arg(fieldLimit());
    mDialog::note(dynamic_cast<QWidget *>(this),
                  paste ? keeps + QStringLiteral(" Nothing was pasted.") : keeps);
}

bool rbc_efldBase::isAltCharacter(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier))
        return false;
    const QString t = event->text();
    if (!t.isEmpty()) return t.at(0).isPrint();
    // Some platforms give no text with Alt held: the key's own character.
    return event->key() > Qt::Key_Space && event->key() <= Qt::Key_AsciiTilde;
}

bool rbc_efldBase::refusesKey(const QKeyEvent *event)
{
    if (isAltCharacter(event)) return true;
    const QString t = event->text();
    // Shift and the keypad still type plain characters, so they are masked out. A character typed
    // with other modifiers, such as AltGr, passes here, and Event_TextChange takes it back if it
    // exceeds the limit.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (t.isEmpty() || !t.at(0).isPrint() || mods != Qt::NoModifier) return false;
    return refusesInsert(t, false);
}

bool rbc_efldBase::menuAction(const QString &name, int index)
{
    if (name == QLatin1String("mi_edit")) return _mi_edit_Action(index);
    return false;
}

bool rbc_efldBase::isControl(const QString &key) const
{
    return isControl(key, QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
}

bool rbc_efldBase::isControl(const QString &key, bool commandHeld)
{
    if (key.isEmpty()) return false;
    const ushort c = key.at(0).unicode();
    if (commandHeld) return c == 'w' || c == 'x' || c == 'v' || c == 'c' || c == 'a' || c == '.';
    return c == 3 || c == 13 || c == 8 || c == 27 || (c >= 28 && c <= 31);
}

QString rbc_efldBase::keyText(const QKeyEvent *event)
{
    // Decided by the key before its text is looked at: arrows carry no text, and Enter and Return
    // need different codes.
    switch (event->key()) {
    case Qt::Key_Enter: return QString(QChar(3));
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Return: return QString(QChar(13));
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    default: break;
    }
    if (!event->text().isEmpty()) return event->text();
    // With the command key held the platform may give no text: use the key's letter.
    if (event->key() >= Qt::Key_Space && event->key() <= Qt::Key_AsciiTilde) {
        QChar ch(event->key());
        return QString(event->modifiers().testFlag(Qt::ShiftModifier) ? ch.toUpper() : ch.toLower());
    }
    return {};
}

void rbc_efldBase::runPlatformEditKey(const QKeyEvent *event)
{
    // The bar's own keys reach the field only while their item is disabled.
    mbar_main *bar = mbar_main::instance();
    if (bar->isItemShortcut(event)) return;
    // Redo has no entry, though isMenuKey claims it: the key is consumed and nothing happens.
    static const std::pair<QKeySequence::StandardKey, int> items[] = {
        {QKeySequence::Undo, 0}, {QKeySequence::Cut, 1},       {QKeySequence::Copy, 2},
        {QKeySequence::Paste, 3}, {QKeySequence::SelectAll, 5}, {QKeySequence::Deselect, 6}};
    for (const auto &[key, index] : items) {
        if (!event->matches(key)) continue;
        // Refreshed before isEnabled is read, since the selection or the clipboard may have
        // changed since the last pass.
        bar->enableItems();
        if (QAction *item = mi_edit(index); item && item->isEnabled()) item->trigger();
        return;
    }
}

namespace {
std::optional<QString> platformSelection()
{
    const QClipboard *clip = QGuiApplication::clipboard();
    if (!clip || !clip->supportsSelection()) return std::nullopt;
    return clip->text(QClipboard::Selection);
}
rbc_efldBase::SelectionSource g_selection = platformSelection;
} // namespace

void rbc_efldBase::setSelectionSource(SelectionSource source)
{
    // Never left empty, so pasteSelection can call it unchecked.
    g_selection = source ? std::move(source) : SelectionSource(platformSelection);
}

bool rbc_efldBase::pasteSelection()
{
    if (fieldReadOnly() || coreNoCopy()) return false;
    // No value hands the release back to the widget; an empty string still counts as a paste.
    const std::optional<QString> text = g_selection();
    if (!text) return false;
    // In place of the selection the press left (none, after a plain press).
    pasteText(*text, false);
    return true;
}

bool rbc_efldBase::isMenuKey(const QKeyEvent *event)
{
    if (mbar_main::instance()->isItemShortcut(event)) return true;
    for (auto k : {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste,
                   QKeySequence::SelectAll, QKeySequence::Deselect})
        if (event->matches(k)) return true;
    return false;
}
