#pragma once
// The notes button of the journal editor (btn_note): tells whether the entry
// in the editor has a note of the logged-in account, opens the notes editor to
// add or edit it, and deletes it after confirmDelete, which the journal window
// answers. Faces: "Notes..." until the first update, "Add Notes" (no note, or
// key 0) and "Has Notes" with a menu "Edit..." / "Delete...". A note is found
// and deleted by the entry's key and the owner together; two notes of one
// entry show "Has Notes" and are not deleted.
//
// How a note made for a new entry follows it: see rbc_bbtnLog.
#include "rbc_bbtnLog.h"

#include <QStringList>

class QMenu;

class rbc_bbtnNote : public rbc_bbtnLog {
    Q_OBJECT
public:
    explicit rbc_bbtnNote(QWidget *parent = nullptr);
    ~rbc_bbtnNote() override;

    // confirmDelete: true allows deleting the note; unanswered, nothing is deleted.
    Hook<bool()> on_confirmDelete;

    // The opening (the notes are read and written through the store, per press).
    virtual void Event_Open();
    // A press, after the menu row (if the face has a menu) was chosen.
    virtual void Event_Action();

    // The menu's rows, tagged as they stand (controls/contextMenu.h).
    enum MenuRow { RowEdit, RowDelete };
    // The menu's rows while the face has one ("Edit...", "Delete..."); empty otherwise.
    QStringList menuRows() const;
    // The chosen menu row; -1 for none. Tests answer the menu through
    // contextMenu::setChooser.
    int menuRow() const { return pRow; }

protected:
    // Events.
    virtual bool confirmDelete() { return on_confirmDelete(); }

    bool db_hasRecord(qint32 key) override { return db_hasNotes(key); }
    void db_opsDelete(qint32 key) override;
    void showFace() override;

private:
    bool db_hasNotes(qint32 key);
    // The menu's "Delete...", confirmed: deletes the entry's one note and tells a delete that failed (false).
    bool deleteAsked(qint32 key);
    // Before an editor opens for the entry `key`: false when the journal can't be read whole (told) or the
    // entry's notes can't (told by the face that follows).
    bool mayOpen(qint32 key);
    int menuChoice();

    QMenu *pMenu = nullptr;
    int pRow = -1;
    bool m_unreadTold = false; // the notes that can't be read were told, and still can't be

};
