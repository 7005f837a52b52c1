#pragma once
// "User Bio": the window in which the logged-in person keeps their own bio
// data on three tab pages: General (names, birth date, gender, marital
// status), Medical (health number, physician and id, height and weight with
// their units, blood type, rhesus, thermometer) and Contact (a contact person,
// phone, e-mail, relationship, advance directives, DNR). The names and the
// health number live in the account's `logn` row, the rest in its rows of
// `gnrl`, `medi` and `refr` (store/mBiodata.h).
//
// The journal window makes a new one for each Window "User Bio..." and runs
// exec() within itself. Save (the default button) stores and closes; Revert
// reloads; Cancel, the close box and File "Close Window" ask the discard
// question (bit 2 of "mflg") while there are unsaved changes. File "Save
// Record"/"Revert Record" and the contextual "Save"/"Revert" store or reload
// and keep the window open.
//
// Every save is all or nothing over both files. A save that fails (a physician
// id that is no whole number, a height or weight that is no plain decimal
// number, a birth date that does not exist, a database that refuses) is told
// through App()->alertUser over the page of the field, which takes the focus;
// the window stays open and changed, with the edits. An empty birth date is
// stored as none; one typed in part is completed in its parts (focused) and
// stored by the next Save. Heights and weights show as mBiodata::decimalText
// and are stored as they show; a stored one nobody converted is stored again
// as it was (rbc_popmUnit::shownValue). What the person never chose stays
// unchosen: gender "Not given", the empty first row of the marital status,
// blood group and relation pop-ups, stored as none (NULL gender, key 0); a
// choice is taken back by choosing those again. After a load that failed Save is refused
// (disabled, told on the menus) until Revert reads the rows.
//
// Import, Export, Print and Page Setup call db_biodMprt, db_biodXprt,
// db_biodPrnt and db_biodPage. Print and Page Setup work on the window's bio
// printout (dbPrint), made when the window opens and kept for its life, so a
// page setup serves every later print; a print covers all three sections of
// what is stored, not what the controls show. Export writes all three sections
// of the stored rows (rbc_xprtBiod, the assistant on its output page); the
// import plugs in at db_biodMprt.
//
// The window: `wind_biod` (bio/wind_biod.h); the journal runs it from Window "User Bio..." (`wind_main::openBio`)
// and retitles itself after it. A failed save (physician id that is no whole 32-bit number, a height or weight that
// is no plain decimal number, `mBiodata::readMeasure`, a birth date that does not exist, a refused write) is told
// through `alertUser` over the page of the field, which takes the focus; the window stays open and changed.
//
// A data window never writes over rows it could not read: after a failed load the bio window refuses Save (disabled,
// told on the menus) until Revert reads the rows; the note and immunisation dialogs tell the read failure
// (`mSchema::kReadFailed`) and are not shown.
//
// Where the later commands plug in: `wind_biod` calls the protected virtuals `db_biodMprt()` (File "Import...",
// contextual "Import..."), `db_biodXprt()` ("Export..."), `db_biodPrnt()` ("Print...") and `db_biodPage()` ("Page
// Setup..."). Print and Page Setup work on the window's `rbc_prntBiod` (made in `dataOpen`, kept for the window's
// life, `dbPrint()`); the export and import issues fill `db_biodXprt` and `db_biodMprt` (an import fills the
// controls and marks the window changed).
#include "records/rbc_windData.h"

#include "store/mBiodata.h"

#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class rbc_bbtnDate;
class rbc_chkbCore;
class rbc_efldCore;
class rbc_efldDate;
class rbc_prntBiod;
class rbc_popmBlood;
class rbc_popmHunt;
class rbc_popmMarital;
class rbc_popmRefr;
class rbc_popmWunt;
class rbc_updnDate;

class wind_biod : public rbc_windData {
    Q_OBJECT
public:
    explicit wind_biod(QWidget *parent = nullptr);
    ~wind_biod() override;

    static const QString kTitle;       // "%NOM%'s Bio"
    static const QString kTitleNoName; // "User Bio"

    // Building.
    virtual void Layout();
    virtual void CreateControls();
    virtual void AddMenuHandlers(wind_biod *window);

    // Controls.
    QTabWidget *tab_bio = nullptr;
    QLabel *lbl_bio[15] = {};
    QGroupBox *grp_bio[2] = {};      // 0 "Gender", 1 "Blood Type"
    QRadioButton *rb_gender[3] = {}; // 0 "Male", 1 "Female", 2 "Not given"
    rbc_efldCore *fld_name[3] = {};  // given, middle, family name
    rbc_efldDate *fld_birth[3] = {}; // year, month, day
    rbc_updnDate *updn_birth = nullptr;
    rbc_bbtnDate *btn_birth = nullptr;
    rbc_popmMarital *pop_marital = nullptr;
    rbc_efldCore *fld_medical[5] = {}; // 0 health number, 1 height, 2 weight, 3 physician, 4 physician id
    rbc_popmHunt *pop_hunit = nullptr;
    rbc_popmWunt *pop_wunit = nullptr;
    rbc_popmBlood *pop_blood = nullptr;
    rbc_chkbCore *chk_rhesus = nullptr;
    rbc_chkbCore *chk_mspn = nullptr;
    rbc_chkbCore *chk_thrm = nullptr;
    rbc_efldCore *fld_contact[3] = {}; // name, phone, e-mail
    rbc_popmRefr *pop_contact = nullptr;
    rbc_chkbCore *chk_refr[2] = {}; // 0 advance directives, 1 authorised for DNR
    QTimer *timr_updt = nullptr;
    QPushButton *btn_bar[3] = {}; // 0 "Save", 1 "Cancel", 2 "Revert"

    // Handlers.
    virtual void rb_gender_Action(int index);
    virtual void rb_gender_Open(int index);
    virtual void fld_name_coreChanged();
    virtual rbc_efldDate *fld_birth_fieldNext(int index);
    virtual void fld_birth_coreChanged();
    virtual void fld_birth_fieldLock(int index, bool focused);
    virtual rbc_efldDate *updn_birth_fieldDate(int part);
    virtual rbc_efldDate *btn_birth_fieldYear();
    virtual void pop_marital_rcrdChanged();
    virtual void pop_blood_rcrdChanged();
    virtual void fld_medical_coreChanged();
    virtual void pop_hunit_valueChanged();
    virtual rbc_efldCore *pop_hunit_valueField();
    virtual void pop_wunit_valueChanged();
    virtual rbc_efldCore *pop_wunit_valueField();
    virtual void fld_contact_coreChanged();
    virtual void pop_contact_rcrdChanged();
    virtual void chk_bio_coreChanged();
    virtual void timr_updt_Action();
    virtual void btn_bar_Action(int index);

    // The window's answers.
    virtual bool CancelClose(bool quitting);
    virtual bool Event_ConstructContextualMenu(QMenu *base, int x, int y);
    virtual bool Event_ContextualMenuAction(QAction *hitItem);

    // The record: loading (open, Revert) and saving (Save); save answers
    // whether everything was stored.
    // Both answer whether they succeeded (a failure has been told).
    virtual bool loadRecord();
    virtual bool saveRecord();

    using rbc_windData::dbKey;
    using rbc_windData::isChanged;

protected:
    QString dataPath() override;
    void dataOpen() override;
    void dataMenuEnable() override;
    bool editMenuFile(int index) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // Marks the window changed and starts the refresh timer.
    void markChanged();

    // The commands of the bio import, export, print and its page setup. Import
    // reads a bio file of the account into the controls of the three pages and
    // marks the window changed; nothing is stored until Save. Export writes the
    // stored bio data of the logged-in user, all three sections.
    virtual void db_biodMprt();
    virtual void db_biodXprt();
    virtual void db_biodPrnt();
    virtual void db_biodPage();
    // The window's bio printout; null before the window has opened.
    virtual rbc_prntBiod *dbPrint() { return pPrt.get(); }

private:
    void _CreateControls0(); // the General page
    void _CreateControls1(); // the Medical and Contact pages, the timer, the button bar

    // Storage.
    void db_lognGet(const mBiodata::Record &rec);
    void db_lognUpdt(mBiodata::Record &rec);
    void db_biodSignal(const QString &action, const mBiodata::Record &rec);
    bool db_biodChk(const mBiodata::Record &rec) const { return rec.hasBio(); }
    void db_opsReset(bool gnrl, bool medi, bool refr);
    void db_biodLoadGnrl(const mBiodata::General &row);
    void db_biodLoadMedi(const mBiodata::Medical &row);
    void db_biodLoadRefr(const mBiodata::Contact &row);
    bool db_biodMakeGnrl(mBiodata::General &row);
    bool db_biodMakeMedi(mBiodata::Medical &row);
    void db_biodMakeRefr(mBiodata::Contact &row);
    void storageFailed(const QString &message, const QString &table);
    // Shows the page holding the control (and gives it the focus).
    void showPage(QWidget *field);
    // Shows a stored gender: "Male", "Female", or neither for none.
    void showGender(const std::optional<bool> &male);
    void showField(QWidget *field);

    QWidget *m_pages[3] = {};
    bool m_readFailed = false; // the last load failed: Save refuses until one succeeds
    std::unique_ptr<rbc_prntBiod> pPrt;
};
