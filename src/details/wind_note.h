#pragma once
// "Log Notes": the editor of the note an account keeps for one journal entry,
// one row of the notes table found by the entry's key (`main`) and the owner.
// The notes button makes one editor per use and calls newNotes (the entry has
// no note yet) or showNotes (load it); either shows the editor
// application-modal and returns when it has closed.
//
// Save inserts a row (a free key from the text's hash; enciphered when the
// account enciphers) or updates the loaded one (enciphered by the row's own
// `hide`) and closes. A save that fails is reported and the editor stays open
// with its text; a cipher failure is never stored or shown as the text.
// Cancel, Escape, File "Close Window" and Quit ask the discard question (bit
// 2 of "mflg") while the note holds unsaved edits; Revert reloads. From the
// keyboard: Tab leaves the note for the bar, then the search row above the
// note; Space presses the focused button (Return too, in the bar). A search
// started from the buttons or from the note's keys (Ctrl+F, ...) enables
// "[", "]" and "Replace" alike.
#include "store/mNotes.h"
#include "records/rbc_windData.h"

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class rbc_efldText;

class wind_note : public rbc_windData {
    Q_OBJECT
public:
    explicit wind_note(QWidget *parent = nullptr);
    ~wind_note() override;

    // For a key other than 0: shows an empty editor for the entry's first note;
    // a notes file that can't be read is reported and nothing is shown.
    virtual void newNotes(qint32 key);
    // For a key other than 0: loads the entry's note and shows it. A note
    // whose text can't be deciphered, or a notes file that can't be read, is
    // reported and nothing is shown, so nothing is written over it.
    virtual void showNotes(qint32 key);
    // For a new journal entry not yet saved: where its record is kept
    // (store/mPending.h), written with a new note in its transaction. Null (the
    // default): a stored entry's.
    void setPending(qint64 *pending) { m_pending = pending; }

    // Controls.
    QToolButton *btn_srch[4] = {}; // 0 "Find...", 1 "[", 2 "]", 3 "Replace"
    QLabel *lbl_date[2] = {};      // 0 "Created", 1 "Changed"
    QLabel *fld_date[2] = {};
    rbc_efldText *fld_note = nullptr;
    QPushButton *btn_bar[3] = {}; // 0 "Save", 1 "Cancel", 2 "Revert"
    QTimer *timr_updt = nullptr;

    // Handlers.
    virtual void fld_note_coreChanged();
    virtual void fld_note_searchDone();
    virtual void btn_bar_Action(int index);
    virtual void timr_updt_Action();
    virtual void btn_srch_Action(int index);

protected:
    QString dataPath() override;
    void dataOpen() override;
    void dataMenuEnable() override {}
    void closeEvent(QCloseEvent *event) override;
    // Ctrl+Home and Ctrl+End in the note (the field takes every other command key for its searches).
    bool eventFilter(QObject *watched, QEvent *event) override;

    qint32 logKey() const { return pLog; }
    // Load the note of logKey; false when its text could not be deciphered
    // (reported; the editor is left as it was).
    virtual bool db_opsLoad();
    // Insert and update; false when nothing was stored (reported).
    virtual bool db_opsMake();
    virtual bool db_opsUpdt(qint32 key);

private:
    void showDate(int index, const QString &date);
    // The date a label shows, or today when it shows none.
    QString shownDate(int index) const;
    // Whether a write was done; a failure is told (a cipher failure as such): a new note's add (`added`) or
    // an update, with `cause`, the disk's or the file's part, when known.
    bool stored(mNotes::Result result, bool added, const QString &cause = {}) const;
    // Tells a failed read (with `cause`, the file's or the folder's part, when known).
    void readFailed(const QString &cause = {}) const;

    qint32 pLog = 0;
    // The dates the note's row holds (none for a note not stored yet): a save
    // that stored nothing shows these again, never the date it would have written.
    QString m_storedDate[2];
    qint64 *m_pending = nullptr;
};
