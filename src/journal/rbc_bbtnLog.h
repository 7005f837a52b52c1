#pragma once
// A button of the journal editor that stands for a record attached to the
// entry in the editor (its note, its immunisation record), filed under the
// entry's key and the logged-in account.
//
// The journal window gives the button the entry's key with update(key) on
// every refresh: the record key of an entry opened for editing, or, for a new
// entry, the key it will get when it is saved, predicted from its description.
// A record made for a new entry must follow the entry although that key moves
// while the description is typed, so the button holds it under the key it was
// filed under (heldKey) and works on that key until the window tells it what
// became of the entry:
//   - entrySaved(key): the entry was saved for the first time, under `key`,
//     and its save filed the held record under that key in the same
//     transaction (the window hands heldKey() to the save). Nothing is held
//     after.
//   - deleteRecord(): the entry is abandoned (the editor is cleared without
//     saving it); the record is removed.
// The button asks its window through entryNew whether the editor holds a new,
// never saved entry. When a record is held and the window answers false (an
// entry was loaded over the new one without either call), the new entry is
// gone unsaved: the held record is removed at the next update. An unanswered
// entryNew holds nothing, and the button then works on the key last given.
//
// The journal editor's `btn_note` (`rbc_bbtnNote`) and `btn_immu` (`rbc_bbtnImmu`) share `rbc_bbtnLog`
// (journal/rbc_bbtnLog.h). A note is found, moved and deleted by the entry's key (`main`) and `ownr` together; an
// immunisation record by `id` and `ownr`.
//
// The journal window binds `on_entryNew` of both buttons to a handler answering whether the editor holds a new,
// never saved entry (`dbKey() == 0`), `on_noKey` of both to a handler telling why an entry without a key files
// nothing (no description yet: a note beside the button; no key known free: the journal's cause), and
// `btn_note->on_confirmDelete` to `dbConfirm(ConfirmDeleteNotes)`. Every
// refresh calls `update(key)` on both with the entry's key (the record key, or the key a new entry would get now).
//
// A record made for a new entry is held under the key it was filed under (`heldKey()`) while the predicted key
// moves. The journal window hands both held keys to the entry's first save (`rbc_listMain::addEntry`), which stores
// the entry and files them under its key in one transaction, then calls `entrySaved(key)` on both; it calls
// `mJournal::abandonEntry` with both held keys, then `released()` on both, when it clears, replaces (Edit, a drop) or
// closes a new entry with unsaved changes (abandons it): one transaction. A record filed for a new entry is written
// with the record of that entry (`on_entryPending`, the window's token; store/mPending.h), so that what a kill leaves
// is known for what it is.
// An entry loaded over the new one without either call counts as abandoned: the next `update` removes the held
// record.
//
// `wind_note` ("Log Notes", `newNotes`/`showNotes`) and `wind_immu` ("Immunization Details", `showDetails`) are made
// for one use each; a save that fails is reported and the window stays open with its content; so does an immunisation
// Save that names no vaccine. Every way out of the note editor with unsaved text (Cancel, Escape, "Close Window",
// Quit) asks the discard question, as the journal's Clear does. Test seam: `contextMenu::setChooser` answers the "Has
// Notes" menu instead of a person. When Search and Replace closes, the note field takes the focus back
// (`rbc_efldText::signal`).
#include "core/Hook.h"

#include <QToolButton>

class rbc_bbtnLog : public QToolButton {
    Q_OBJECT
public:
    explicit rbc_bbtnLog(QWidget *parent = nullptr);

    // entryNew: true while the editor holds a new entry that was never saved.
    Hook<bool()> on_entryNew;
    // entryPending: while the editor holds a new entry, where the window keeps
    // the record of it (store/mPending.h) that a record filed for it is
    // written with; null otherwise.
    Hook<qint64 *()> on_entryPending;
    // noKey: pressed while the entry has no key to file a record under (no description yet, or no key known
    // free in a file that can't be read): the window tells why.
    Hook<void()> on_noKey;

    // Records the entry's key and shows the face for the record the button stands for.
    virtual void update(qint32 key);
    using QToolButton::update;
    // The new entry was saved under `key`, with the held record filed under
    // it by the same save: nothing is held after, and the button stands for `key`.
    virtual void entrySaved(qint32 key);
    // Removes the account's record of the entry (the held one, else the one
    // of the last key given), without asking; nothing is held after.
    virtual void deleteRecord();
    // The new entry was given up and the window removed what was held for it
    // (mJournal::abandonEntry): nothing is held after.
    virtual void released() { pNew = 0; }

    // The key of the record held for the new entry; 0 when none is held.
    qint32 heldKey() const { return pNew; }

protected:
    // Events.
    virtual bool entryNew() { return on_entryNew(); }
    // Where a record filed now for a new entry is recorded with it; null for a stored entry.
    qint64 *pendingRecord() { return entryNew() ? on_entryPending() : nullptr; }
    virtual void noKey() { on_noKey(); }

    // The key the button works on: the held key, else the last key given.
    qint32 dbKey() const { return pNew != 0 ? pNew : pKey; }
    // After a press: a record that now exists for the new entry is held.
    void holdRecord();

    // The subclass's table, rows of the logged-in account only.
    virtual bool db_hasRecord(qint32 key) = 0;
    virtual void db_opsDelete(qint32 key) = 0;
    // Shows the face for dbKey().
    virtual void showFace() {}

    // The look the two buttons share: 110 by 22, 10-point caption, no focus.
    void setLook(const QString &name, const QString &caption, const QString &tag);

private:
    qint32 pKey = 0;
    qint32 pNew = 0;
};
