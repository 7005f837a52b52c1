/*
 * Turns command keys, contextual items and command words into searches and edits of one text area.
 * A command key is first claimed in event(), then goes through keyPressEvent and Event_KeyDown to
 * signal(), where the window's buttons enter too. signal() takes both texts from the record in
 * pArg, runs srch_find or srch_rplc on the current selection and ends with searchDone. The dialog
 * is reached through one function shared by all fields, which setSearchEditor must install
 * beforehand; without it "find" searches with the texts already stored.
 */
#include "rbc_efldText.h"
#include "contextMenu.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace {
const QString kFind = QStringLiteral("find");
const QString kRplc = QStringLiteral("rplc");

// The key of a command-key press as a lower-case character, from the key code
// (the platform's text for such a key is a control character or nothing).
QString commandKey(const QKeyEvent *event)
{
    const QString t = rbc_efldBase::keyText(event);
    // Key codes in this range equal the ASCII character: Ctrl+F has key 0x46, "F", which becomes
    // "f" whatever the event's text holds.
    if (event->key() >= Qt::Key_Space && event->key() <= Qt::Key_AsciiTilde)
        return QString(QChar(event->key())).toLower();
    return t.toLower();
}

bool commandHeld(const QKeyEvent *event) { return event->modifiers().testFlag(Qt::ControlModifier); }

// True when the key is the shortcut of a menu item that is enabled now.
bool enabledItemKey(const QKeyEvent *event)
{
    // The keypad flag is dropped because a key from the numeric pad carries it, and would
    // otherwise never equal a shortcut defined without it.
    const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (const QAction *a : mbar_main::instance()->items())
        if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed) return true;
    return false;
}
} // namespace

rbc_efldText::rbc_efldText(QWidget *parent) : rbc_efldArea(parent) { Event_Open(); }

void rbc_efldText::Event_Open()
{
    pArg = std::make_shared<Dictionary>();
    pArg->setValue(kFind, QString());
    pArg->setValue(kRplc, QString());
}

bool rbc_efldText::event(QEvent *event)
{
    // A command key that no enabled menu item takes comes to the key handler
    // (the bar's enabling pass has run by now, see mbar_main).
    if (event->type() == QEvent::ShortcutOverride) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (commandHeld(ke) && !enabledItemKey(ke)) {
            // Accepting the override makes Qt deliver the key as an ordinary key press instead of
            // trying it as a shortcut.
            ke->accept();
            return true;
        }
    }
    return rbc_efldArea::event(event);
}

void rbc_efldText::keyPressEvent(QKeyEvent *event)
{
    // The base handler never sees a key pressed with Ctrl; one that is not in the shortcut table
    // is swallowed.
    if (commandHeld(event)) {
        Event_KeyDown(commandKey(event));
        event->accept();
        return;
    }
    rbc_efldArea::keyPressEvent(event);
}

bool rbc_efldText::Event_KeyDown(const QString &key)
{
    static const QList<QPair<QString, QString>> shortcuts = {{QStringLiteral("f"), QStringLiteral("find")},
                                                             {QStringLiteral("]"), QStringLiteral("next")},
                                                             {QStringLiteral("["), QStringLiteral("prev")},
                                                             {QStringLiteral("r"), QStringLiteral("rplc")},
                                                             {QStringLiteral("="), QStringLiteral("rpla")}};
    const QString k = key.toLower();
    for (const auto &s : shortcuts) {
        if (s.first == k) {
            signal(s.second);
            break;
        }
    }
    return true;
}

void rbc_efldText::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint at = event->pos();
    contextMenu::run(
        this, event->globalPos(), [&](QMenu *menu) { return Event_ConstructContextualMenu(menu, at.x(), at.y()); },
        [this](QAction *chosen) { return Event_ContextualMenuAction(chosen); });
}

bool rbc_efldText::Event_ConstructContextualMenu(QMenu *base, int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    const bool text = hasString();
    const bool both = text && selLength() > 0;
    if (both) {
        contextMenu::add(base, QStringLiteral("Copy"), ItemCopy);
        contextMenu::add(base, QStringLiteral("Cut"), ItemCut);
        base->addSeparator();
    }
    if (text) contextMenu::add(base, QStringLiteral("Select All"), ItemSelectAll);
    if (both) {
        base->addSeparator();
        contextMenu::add(base, QStringLiteral("Select None"), ItemSelectNone);
    }
    if (const QClipboard *cb = QGuiApplication::clipboard()) {
        const QMimeData *data = cb->mimeData();
        if (data && data->hasText()) {
            if (both) base->addSeparator();
            contextMenu::add(base, QStringLiteral("Paste"), ItemPaste);
        }
    }
    return true;
}

bool rbc_efldText::Event_ContextualMenuAction(QAction *item)
{
    const int chosen = contextMenu::tag(item);
    const int n = int(fieldText().size());
    switch (chosen) {
    case ItemSelectAll: select(0, n); return true;
    // The second argument is a length, so this leaves an empty selection at the end of the text.
    case ItemSelectNone: select(n, 0); return true;
    case ItemCopy:
    case ItemCut:
    case ItemPaste: break;
    default: return false;
    }
    QClipboard *cb = QGuiApplication::clipboard();
    if (!cb) return false;
    if (chosen == ItemPaste) {
        pasteText(cb->text(), false);
        return true;
    }
    // The clipboard is filled before a cut removes the selection; in the other order selText()
    // would have nothing left to give.
    cb->setText(selText());
    if (chosen == ItemCut) replaceSelection(QString());
    return true;
}

namespace {
rbc_efldText::SearchEditor &searchEditor()
{
    // Built on first use, so an editor can be installed at any point of start-up, whatever the
    // order of static initialisation.
    static rbc_efldText::SearchEditor editor;
    return editor;
}
} // namespace

void rbc_efldText::setSearchEditor(SearchEditor editor) { searchEditor() = std::move(editor); }

void rbc_efldText::signal(const QString &command)
{
    const std::shared_ptr<Dictionary> args = srch_args();
    // These copies are taken before the dialog runs, so the "find" branch must read pArg again
    // afterwards.
    const QString find = args ? args->text(kFind) : QString();
    const QString rplc = args ? args->text(kRplc) : QString();
    if (command == QLatin1String("find")) {
        QPointer<rbc_efldText> self(this);
        std::shared_ptr<Dictionary> taken;
        if (searchEditor()) taken = searchEditor()(pArg, window());
        // The field may be destroyed while the dialog is open; the guard is then null and no
        // member may be touched, searchDone included.
        if (!self) return;
        // The keys typed next belong to the text again (its window is in
        // front again: mModal::runAndReturn).
        if (isVisible()) setFocus(Qt::OtherFocusReason);
        // A null answer keeps the present record, and the search below still runs with it.
        if (taken) pArg = taken;
        if (pArg && !pArg->isEmpty()) srch_find(2, pArg->text(kFind));
    } else if (command == QLatin1String("next")) {
        srch_find(2, find);
    } else if (command == QLatin1String("prev")) {
        srch_find(1, find);
    } else if (command == QLatin1String("rplc")) {
        srch_rplc(3, find, rplc);
    } else if (command == QLatin1String("rpla")) {
        srch_rplc(4, find, rplc);
    } else {
        return;
    }
    searchDone();
}

bool rbc_efldText::canFind() const { return hasString() && pArg && !pArg->text(kFind).isEmpty(); }

// canFind() has to come first: it also rules out a null pArg.
bool rbc_efldText::canReplace() const { return canFind() && !pArg->text(kRplc).isEmpty(); }

void rbc_efldText::srch_find(int direction, const QString &find)
{
    // An empty text would match everywhere (and the backward scan never end).
    if (find.isEmpty()) return;
    const QString text = fieldText();
    const int s = selStart();
    const int m = int(find.size());
    if (direction == 2) {
        // In "cat cat" with the first word selected, from is 3 and the hit is at 4; the next
        // search starts at 7, the text's size, so it goes back to 0. When text follows the
        // selection but holds no match, the selection stays as it is.
        qsizetype from = s + selLength();
        if (from >= text.size()) from = 0;
        const qsizetype h = text.indexOf(find, from, Qt::CaseInsensitive);
        if (h >= 0) select(int(h), m);
    } else if (direction == 1) {
        int q = s;
        for (;;) {
            // Each step back opens as many new starting places as the find text is long, so the
            // first hit before s is the nearest of matches that do not overlap. In "cat cat" with
            // s at 4, q is 1 and finds only the hit at 4, which is not before s; then q is 0 and
            // the hit at 0 is selected.
            q = qMax(q - m, 0);
            const qsizetype h = text.indexOf(find, q, Qt::CaseInsensitive);
            if (h >= 0 && h < s) {
                select(int(h), m);
                return;
            }
            // The start of the text has been tried by now; as q is held at 0, going on would
            // repeat the same search for ever.
            if (q == 0) return;
        }
    }
}

void rbc_efldText::srch_rplc(int mode, const QString &find, const QString &replacement)
{
    if (mode == 3) {
        setCache(fieldText());
        // The selection is replaced whatever it holds, as find is not consulted in this mode; an
        // empty replacement deletes it.
        if (selLength() > 0) replaceSelection(replacement);
    } else if (mode == 4) {
        if (find.isEmpty()) return;
        const QString before = fieldText();
        setCache(before);
        QString after = before;
        after.replace(find, replacement, Qt::CaseInsensitive);
        // With nothing replaced, or each match replaced by itself, the text is not assigned and
        // the window hears of no change.
        if (after == before) return;
        // The whole text is assigned at once; the window learns of it as of typing.
        setString(after);
        coreChanged();
    }
}
