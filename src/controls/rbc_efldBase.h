#pragma once
// What every text field of the program shares, whether it is a one-line field
// (rbc_efldCore, on QLineEdit) or a text area (rbc_efldArea, on
// QPlainTextEdit):
// - coreChanged after every change of the text while the lock is off, so code
//   that fills a field with setString or reset raises none;
// - a one-level undo text kept by the Edit menu's commands: Undo swaps it with
//   the field's text;
// - the Edit menu while the field has the focus (enabling its seven items and
//   carrying them out), with coreNoCopy to keep the text off the clipboard;
// - isControl, a key classifier for windows that filter typed keys.
// The field's own clipboard and undo keys go through the Edit menu only, so a
// disabled Edit command can't be reached by a key either.
// Alt with a letter (or any other character) types nothing: such a key opens a
// menu or presses a button, or does nothing. A field with a length limit
// (setMaxLength) refuses a key, a paste or a drop that would take its text past
// the limit, whole and visibly: a beep and a note beside the field saying how
// many characters it keeps; nothing is ever cut. Every way of pasting (the Edit
// menu and its keys, the platform's other keys such as Shift+Insert, a
// contextual menu, the middle button's selection paste) goes through
// pasteText, which keeps the limit and the field's own rule (fieldRule: digits
// only) as typing does, and tells a refusal.
#include "core/Hook.h"
#include "core/mbar_main.h"

#include <QString>

#include <functional>
#include <optional>

class QEvent;
class QKeyEvent;
class QWidget;

class rbc_efldBase : public mbar_handler {
public:
    virtual ~rbc_efldBase() = default;

    Hook<void()> on_coreChanged;
    Hook<bool()> on_coreNoCopy;

    // The Edit menu's enabling and items 0 "Undo" to 6 "Select None".
    virtual void Event_EnableMenuItems();
    virtual void Event_TextChange();
    virtual bool _mi_edit_Action(int index);

    virtual void setLock(bool locked) { pLck = locked; }
    // Replaces the whole text without coreChanged; leaves the lock off.
    virtual void setString(const QString &text);
    virtual void reset() { setString(QString()); }
    virtual bool hasString() const { return !fieldText().isEmpty(); }
    // A key the filtering windows let through: with the command key, w x v c a
    // and "."; without it Enter, Return, Backspace, Escape and the arrows.
    virtual bool isControl(const QString &key) const;
    static bool isControl(const QString &key, bool commandHeld);
    // The text by which a key is classified: its typed text, or the character
    // code of Enter (3), Backspace (8), Return (13), Escape (27), left (28),
    // right (29), up (30) and down (31).
    static QString keyText(const QKeyEvent *event);
    // True for a key that would type its character with Alt held (no Control:
    // AltGr characters are typed).
    static bool isAltCharacter(const QKeyEvent *event);

    // Where the middle button's paste takes its text: the platform's selection
    // clipboard, none (nullopt) where it has none. Tests give their own; an
    // empty source puts the platform's back.
    using SelectionSource = std::function<std::optional<QString>()>;
    static void setSelectionSource(SelectionSource source);

    void menuEnable() override { Event_EnableMenuItems(); }
    bool menuAction(const QString &name, int index) override;

protected:
    // Events.
    virtual void coreChanged() { on_coreChanged(); }
    virtual bool coreNoCopy() { return on_coreNoCopy(); }

    virtual bool isLocked() const { return pLck; }
    virtual QString prevString() const { return pPrv; }
    virtual void setCache(const QString &text) { pPrv = text; }

    // The widget's text and selection (offsets in UTF-16 units).
    virtual QString fieldText() const = 0;
    virtual void assignText(const QString &text) = 0;
    virtual int selStart() const = 0;
    virtual int selLength() const = 0;
    virtual QString selText() const = 0;
    virtual void select(int start, int length) = 0;
    virtual void replaceSelection(const QString &text) = 0;
    virtual bool fieldReadOnly() const = 0;
    // The most characters the text may hold; 0 for no limit.
    virtual int fieldLimit() const { return 0; }

    // For the widgets' keyPressEvent(): true when the key is not to reach
    // the widget (an Alt character; a character past the limit, told).
    bool refusesKey(const QKeyEvent *event);
    // True when `inserted` in place of the selection would take the text past
    // the limit (and longer than it is): then it is told, with `paste` naming
    // a paste.
    bool refusesInsert(const QString &inserted, bool paste);
    // Pastes `text` in place of the selection, as typing it would: refused
    // whole and told (a beep and a note) when it would pass the limit or the
    // field's rule. True when it was pasted. The Edit menu's paste keeps the
    // text before it for Undo (`undo`); a contextual menu's leaves Undo alone.
    virtual bool pasteText(const QString &text, bool undo);
    // The rule the field's whole text `after` breaks, in words; empty when it
    // keeps the field's rules.
    virtual QString fieldRule(const QString &after) const
    {
        Q_UNUSED(after);
        return {};
    }

    // For the widgets' event(): true when the key event belongs to the menus
    // (the bar's shortcuts and the platform's clipboard and undo keys).
    static bool isMenuKey(const QKeyEvent *event);
    // For the widgets' keyPressEvent(), with a menu key: a platform key for an
    // Edit item that is not the item's own key (Shift+Insert, Ctrl+Insert,
    // Shift+Delete) chooses the item, as its own key would: only when the
    // enabling pass enables it.
    static void runPlatformEditKey(const QKeyEvent *event);
    // The middle button's paste of the selection clipboard (where the platform
    // has one), in place of what the press left selected (nothing, where it
    // placed the cursor): through pasteText. True when the release was such a
    // paste, told or done.
    bool pasteSelection();

private:
    // The beep and the note of a text refused at the limit.
    void tellLimit(bool paste);

    QString pPrv;
    bool pLck = false;
    QString m_kept; // the text as the last change left it
};
