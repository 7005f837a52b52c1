#pragma once
// The journal window of a session: the entry list `list_main` above, the
// entry editor `grp_main` ("Journal Entry") below. The application makes one
// per session (it opens while it is built, hidden); closing it logs out
// unless the program is quitting.
//
// The editor edits one entry at a time: record key 0 is a new entry, any
// other key the stored entry loaded with Edit or dropped from the list. A
// drop names the journal it comes from (rbc_listMain::kDragJournal): an entry
// of another data folder or account, or one no longer stored here, comes in
// as a new entry (key 0, unsaved, told), so Save adds it and never writes over
// an entry of this journal that happens to have the same key. Every
// change arms the refresh timer `timr_updt`, whose one pass decides which
// buttons and stop-date controls are enabled and which entry the notes and
// immunisation buttons work on. The list does every database step; the
// window turns the editor into a row of `main` and back (list_main_data*).
//
// The notes and immunisation buttons `btn_note` and `btn_immu`: the refresh
// pass enables them and gives them their entry key (attachKey); a new entry's
// first save moves what they filed for it to its key, and clearing or closing
// an abandoned new entry deletes it (see rbc_bbtnLog).
#include "rbc_bbtnImmu.h"
#include "rbc_bbtnNote.h"
#include "print/rbc_rprtCore.h"
#include "records/rbc_windData.h"
#include "store/mJournal.h"

#include <QSqlRecord>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMimeData;
class QRadioButton;
class QTimer;
class QToolButton;
class rbc_bbtnDate;
class rbc_chkbCore;
class rbc_efldCore;
class rbc_efldDate;
class rbc_grpbMain;
class rbc_listMain;
class rbc_popmClass;
class rbc_updnDate;

class wind_main : public rbc_windData {
    Q_OBJECT
public:
    // The window title; "%NOM%" is the account's full name.
    static const QString kTitle;
    static const QString kTitleNoName;
    // The refuse of Save for an Event that ends before it begins.
    static const QString kStopMessage;
    static const QString kStopExplanation;
    // Why the editor's entry shows "UNCATEGORIZED" (unsaved): its category was
    // deleted; a dropped entry's category name is none or more than one of
    // the account's ("%NOM%": the name).
    static const QString kClassDeleted;
    static const QString kClassDeletedExplanation;
    static const QString kClassUnknown;
    static const QString kClassAmbiguous;
    static const QString kClassDroppedExplanation;
    // Why a dropped entry shows as an unsaved new entry: it comes from another
    // journal (another data folder or account), or this one no longer holds it.
    static const QString kDroppedNew;
    static const QString kDroppedNewExplanation;
    // What the opening tells of the notes and immunisation records the program
    // recorded for a new entry that was never saved nor given up (a kill, a
    // removal that failed), each entry's now under an entry of its own
    // described kLeftOverEntry ("%VAL%": what was kept; "%NOM%": that
    // description; "%KEY%": how many entries), or that they could not be.
    static const QString kLeftOverEntry;
    static const QString kLeftOverOne;
    static const QString kLeftOverMany;
    static const QString kLeftOverExplanation;
    static const QString kLeftOverManyExplanation;
    static const QString kLeftOverFailed;
    static const QString kLeftOverFailedExplanation;
    // What was filed for a new entry given up could not be removed ("%VAL%": what).
    static const QString kAbandonFailed;
    static const QString kAbandonFailedExplanation;
    // The delete question's text ("%NOM%": the entry, by its description and start date, and what goes with it).
    static const QString kDeleteWhat;

    wind_main();
    ~wind_main() override;

    // ---- controls --------------------------------------------------------------
    rbc_listMain *list_main = nullptr;
    QToolButton *btn_bar[4] = {};
    rbc_grpbMain *grp_main = nullptr;
    QTimer *timr_updt = nullptr;
    QLabel *lbl_main[5] = {};
    QGroupBox *grp_type = nullptr;
    QRadioButton *rb_type[2] = {};
    rbc_popmClass *pop_class = nullptr;
    rbc_chkbCore *chk_private = nullptr;
    rbc_efldDate *fld_start[3] = {};
    rbc_updnDate *updn_start = nullptr;
    rbc_bbtnDate *btn_date[2] = {};
    rbc_efldDate *fld_stop[3] = {};
    rbc_updnDate *updn_stop = nullptr;
    rbc_chkbCore *chk_dateUnkn = nullptr;
    rbc_chkbCore *chk_dateCont = nullptr;
    rbc_bbtnNote *btn_note = nullptr;
    rbc_efldCore *fld_entry = nullptr;
    rbc_bbtnImmu *btn_immu = nullptr;
    QToolButton *shw_main = nullptr;

    // ---- the list's record events ----------------------------------------------
    virtual void list_main_dataSelect();
    virtual QSqlRecord list_main_dataAdd();
    virtual QString list_main_dataTable();
    virtual void list_main_dataEdit(const QSqlRecord &rs);
    virtual QSqlRecord list_main_dataCommit(const QSqlRecord &rs);
    virtual bool list_main_dataConfirm(int action);
    virtual void list_main_dataFinal(int action);
    virtual void list_main_dataMake();
    // ---- the button bar: 0 Edit, 1 Delete, 2 Save, 3 Clear --------------------------
    virtual void btn_bar_Action(int index);
    // ---- the editor panel --------------------------------------------------------
    virtual bool grp_main_ConstructContextualMenu(QMenu *base, int x, int y);
    virtual bool grp_main_ContextualMenuAction(QAction *hitItem);
    virtual void grp_main_Open();
    virtual void grp_main_DropObject(const QMimeData *obj, int action);
    // ---- the refresh pass ----------------------------------------------------------
    virtual void timr_updt_Action();
    // ---- the editor's fields -------------------------------------------------------
    virtual void rb_type_Action(int index);
    virtual void pop_class_rcrdChanged();
    virtual void chk_private_coreChanged();
    virtual rbc_efldDate *fld_start_fieldNext(int index);
    virtual void fld_start_coreChanged();
    virtual void fld_start_fieldLock(int index, bool focused);
    virtual rbc_efldDate *updn_start_fieldDate(int part);
    virtual rbc_efldDate *btn_date_fieldYear(int index);
    virtual rbc_efldDate *fld_stop_fieldNext(int index);
    virtual void fld_stop_coreChanged();
    virtual void fld_stop_fieldLock(int index, bool focused);
    virtual rbc_efldDate *updn_stop_fieldDate(int part);
    virtual void chk_dateUnkn_coreChanged();
    virtual void chk_dateCont_coreChanged();
    virtual void chk_dateCont_coreLock(bool state);
    // The notes button asks before it deletes the entry's note.
    virtual bool btn_note_confirmDelete();
    // Both buttons ask whether the editor holds a new, never saved entry.
    virtual bool btn_note_entryNew();
    virtual bool btn_immu_entryNew();
    virtual qint64 *btn_note_entryPending();
    virtual qint64 *btn_immu_entryPending();
    // Either button pressed while the entry has no key: told why.
    virtual void btn_note_noKey();
    virtual void btn_immu_noKey();
    virtual void fld_entry_coreChanged();
    // ---- the disclosure triangle ----------------------------------------------------
    virtual void shw_main_Action();

    // ---- commands (button bar, File menu, contextual menu) --------------------------
    // Stores the editor's entry (with the stop-date check when `checkDates`),
    // reloads the list and clears the editor. False when nothing was stored:
    // the editor keeps its content (a failure was told to the user, or a
    // start or stop date nobody typed whole now shows in its parts, focused).
    bool saveEntry(bool checkDates = true);
    // Deletes the selected entry with its note and immunisation record after
    // the confirmation; the editor is cleared first when it holds that entry.
    void deleteSelected();
    // Clear (button, contextual menu, the list's "New"): empties the editor
    // after the discard question while it holds unsaved changes (bit 2 of
    // "mflg"); false when the person keeps them.
    bool clearEntry();
    // The journal someone else changed was taken: the entry in the editor, unless the person changed it, is read
    // from the file again (or leaves the editor, when the file lacks it).
    void readEntryAfresh();
    // Closing: keeps the window open (true) when the user cancels discarding
    // changes; otherwise, unless the program is quitting, hides it and logs out.
    virtual bool CancelClose(bool appQuitting);

    // ---- the menus (wind_mainMenu.cpp) ------------------------------------------------
    // The maker's web site and its pages that the Help menu opens.
    static const QString kMakerSite;
    static const QString kMakerHome;
    static const QString kMakerFeedback;

    bool menuAction(const QString &name, int index) override;
    // Search: 0 Find..., 1 Find Next, 2 Find Previous, 3 Go To...
    virtual bool _mi_navi_Action(int index);
    // View: the chosen item alone is checked, then the list reloads.
    virtual bool _mi_view_Action(int index);
    // Window: 2 the categories, 3 the bio data; 0 and 1 as every window.
    bool _mi_wind_Action(int index) override;
    // Help: the about window; the maker's home (0) and feedback (1) pages.
    virtual bool _mi_about_Action();
    virtual bool _mi_bw7K_Action(int index);
    // The categories editor, shown modally within this window (the Window
    // handler then reloads the category pop-up and the list), and the
    // bio-data window, which comes later and opens nothing yet.
    virtual void openCategories();
    // Window "User Bio...": the bio-data window, modal within this one.
    virtual void openBio();
    // Sends the account's summary to the physician's report server through
    // the report object that the window's opening made.
    virtual void sendReport(qint32 userID)
    {
        if (pRpt) pRpt->report(userID);
    }
    // The report object (made when the window opens, kept for its life).
    rbc_rprtCore *reportObject() const { return pRpt.get(); }

    // The key the editor's entry has or would get if saved now (0: a new entry
    // whose description is empty): the key of the notes and immunisation buttons.
    qint32 attachKey() const { return m_attachKey; }

    using rbc_windData::dbKey;
    using rbc_windData::isChanged;

protected:
    QString dataPath() override;
    void dataOpen() override;
    void dataMenuEnable() override;
    void coreActivate() override;
    void coreDeactivate() override {}
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool editMenuFile(int index) override;

private:
    // The title from the account's full name of the moment.
    void retitle();
    // Tells, beside `button`, why the entry has no key to file its record under.
    void tellNoKey(QWidget *button);
    void Layout();
    void CreateControls();
    // Clears the editor for a new entry.
    void db_opsReset();
    // A new entry with unsaved edits is dropped: the note and immunisation
    // record filed for it go too.
    void db_opsAbandon();
    // Marks a change and arms the refresh.
    void db_opsChanged();
    // What the program recorded of new entries never saved nor given up gets
    // entries of its own (mJournal::recoverPending); the person is told, and
    // only then are the records let go.
    void db_opsLeftOvers();
    // Reloads the category pop-up after the categories editor: the entry keeps
    // its category by key; one that was deleted leaves the entry unsaved,
    // without a category, and the person is told.
    void db_opsClassUpdate();
    // Shows a dropped entry's category: for a drag of this journal (`byKey`)
    // by the key the drag carries when this account has that category under
    // the dragged name; else by the name when exactly one category has it.
    // Answers the message that tells why the entry shows none (empty when its
    // category is shown).
    QString db_opsDropClass(const QMimeData *obj, const QString &name, bool byKey);
    // Loads a dropped entry (its eight cells checked) into the editor.
    void db_opsDrop(const QMimeData *obj);
    // The key a new entry with the editor's description gets: 0 for an empty one.
    qint32 db_newKey();
    bool isEvent() const;
    // The refuse of an Event whose stop date is not after its start date.
    bool checkStopDate();
    // The texts of the start and stop dates to store.
    QString startText();
    QString stopText();
    // The entry the editor shows.
    mJournal::Entry shownEntry();
    // The delete question's text for the selected entry (its description `desc`).
    QString deleteWhat(const QString &desc);
    // Places a control of the window by its layout rectangle and the edges it keeps to.
    enum Lock { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    void place(QWidget *w, const QRect &r, int locks);
    void arrange();

    struct Placed {
        QWidget *widget;
        QRect rect; // in the window of the layout size
        int locks;
    };
    QList<Placed> m_placed;
    QWidget *m_body = nullptr;
    qint32 m_attachKey = 0;
    std::unique_ptr<rbc_rprtCore> pRpt;
    qint32 m_addedKey = 0; // the key of the entry the last add stored
    bool m_loadFailed = false;
    // The record of the new entry in the editor once something was filed for it (store/mPending.h); 0: none.
    qint64 m_pending = 0;
};
