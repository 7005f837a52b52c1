#pragma once
// "Halvorn Preferences": the application's settings on six pages (Display,
// Printing, Export, Database, Accounts, Advanced) chosen in the list on the
// left, with Save, Cancel and Revert below. Made by the Preferences command,
// a new window each time, shown application-modally.
//
// Opening copies the preferences (App()->prefs()) and the account's choice to
// encipher into the controls (pref_load); Save copies them back (pref_save)
// and writes the preferences file at once (App()->savePrefs()). Both go row
// by row through one table of keys: a row that could not be shown is never
// written back, so a damaged entry never puts a default over a setting.
// Every choice the person makes marks the window changed; the refresh timer
// then enables Save and Revert. Revert and every way out of a changed window
// (Cancel, Escape, File "Close Window", the close box, Quit) ask the discard
// question (when the person keeps it on).
//
// The Accounts page: automatic login (pop_logn confirms the account's password
// before it is taken; its digest goes to the keyring only while the box is
// on), the password change (timr_cpwd checks the old password before
// "Change" is enabled, then changes digest and enciphered texts together) and
// the security question (written only when a new answer was typed). The
// Advanced page's "Test Connection..." tries the host and port it shows.
//
// `wind_pref` (prefs/wind_pref.h), made by `kvJL_core::windowFactories().prefs` (app/Factories.cpp) for the
// Preferences command. Load and save walk one key table (`wind_pref::Row`, `rowKey`) row by row: a row whose key is
// missing or of the wrong kind is reported ("Problems reading the preferences buffer.") and never written back; a
// row the person changes afterwards is. `startEncrypt` runs only when "Encrypt my log entries and notes" differs
// from `App()->userEncrypt()`.
//
// Save (button, File "Save Preferences", contextual "Save") also writes the preferences file at once through
// `App()->savePrefs()` (the same atomic save as the close), which raises the signal `kvJL_core::prefsSaved`: a
// window that shows preferences connects to it and refreshes (the journal reloads its list: font, colours). Where
// the person changed preferences (that Save, an account deletion that turns automatic login off) the file is written
// through `savePrefsTold()` (dialogs/prefsWrite.h), which tells a file it could not write.
//
// A data-folder place ("spth") must exist and take files (`wind_pref::isUsablePlace`); a new one is told to the
// person at Save and takes effect at the next start (`kvJL_core::dataFolderIn(place)` names the folder). `wind_pwrd`
// enables Confirm from the start when the two fields agree (both empty): an account whose password is empty can be
// confirmed, and deleted, without typing.
//
// Automatic login: `rbc_popmLogin::confirm()` asks `wind_pwrd` for the shown account's password and keeps its digest
// (`password()`, `confirmedKey()`); the prompt's `setCheck` keeps it open after a wrong password, with a message. A
// refused choice brings back the row shown before, also for an "auid" of no account. `App()->changePassword` moves
// the stored "apwd" (and the keyring's item, through `kvJL_core::storeDigest`, which the close then knows stored) to
// the new digest when the account logs in automatically. Save stores "apwd" only while "always log in as" is on: the
// digest confirmed for the picked account, else the stored one when the same account stays picked; an empty "apwd"
// removes the keyring's item (`kvJL_core::core_prefSave`: a Save stores the digest again, the close only a changed
// one). A digest the keyring refuses turns "alog" off before the file is written, and the person is told; the
// window's box follows (`wind_pref::lprf_follow`). A Save that turns "alog" off first removes the keyring's item
// (`kvJL_core::removeDigest`): a keyring that doesn't (no answer, locked, refused) is told, nothing is saved and
// the window stays open and changed, so "alog" stays on while the keyring may hold the digest. With "alog" off the picker shows the logged-in account and the
// stored "auid" is not written back. Turning the box on first reads the keyring (unlocking it); a keyring that stays
// locked or doesn't answer keeps the box off, and the person is told why. Test Connection does the same check for the
// report account's password.
//
// Login names: `mAccount::bareName` (no white space at the ends) is how accounts are told apart. A new account is
// stored bare and refused ("taken") when an account has the same bare name; every lookup by a typed name (login,
// recovery) takes the account of exactly that name, else the one of the same bare name.
//
// A report port is 1 to 65535 in digits (`wtQN_model::portNumber`); Save refuses another while the link is on.
//
// Password change: `rbc_timrPwrd::confirm(old, new, again)` validates (lengths in characters; an empty old password
// is tested like any other), the deferred test verifies the old password, `change()` answers an `Outcome`; the
// digest and the enciphered texts change in one step with the old digest in the update's condition. The window beeps
// and confirms only on `Done`; `lbl_pwrd` states the rule beside the fields.
//
// Security question: written only when an answer was typed; a new question without one stops the Save
// (`db_opsSave()` answers false, the window stays open and changed).
//
// Tests: `accountfix::answerNextPrompt` (tests/accounts/AccountFixture.h) answers the next `wind_pwrd`;
// `testenv::credentials()->setDown(true)` plays a keyring that isn't running, `setLocked(true)` a locked one (it
// tells which items it holds but hands over none).
#include "records/rbc_windData.h"

#include <QList>
#include <QMap>
#include <QSet>

class Dictionary;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class rbc_bbtnDir;
class rbc_bbtnHue;
class rbc_chkbCore;
class rbc_chkbLink;
class rbc_cnvsHue;
class rbc_efldArea;
class rbc_efldBase;
class rbc_efldCore;
class rbc_efldPass;
class rbc_listCore;
class rbc_popmClass;
class rbc_popmFnom;
class rbc_popmFrmt;
class rbc_popmFSiz;
class rbc_popmLogin;
class rbc_popmSQry;
class rbc_timrPwrd;

class wind_pref : public rbc_windData {
    Q_OBJECT
public:
    explicit wind_pref(QWidget *parent = nullptr);
    ~wind_pref() override;

    // The rows of the key table, in the order load and save walk them.
    enum Row {
        RowLfnt = 1,
        RowLsiz,
        RowDprv,
        RowDhue,
        RowUmrk,
        RowUhue,
        RowPfnt,
        RowPsiz,
        RowPprv,
        RowPmrk,
        RowPhue,
        RowPbio,
        RowPnte,
        RowXfmt,
        RowXpth,
        RowXprv,
        RowXbio,
        RowXnte,
        RowSpth,
        RowCuse,
        RowCkey,
        RowMflg,
        RowAlog,
        RowAuid,
        RowAunm,
        RowApwd,
        RowHide,
        RowWtqn,
        RowMhst,
        RowMprt,
        RowCount = RowMprt
    };
    // The key of a row ("wtQN" for the report link); empty for the account's
    // choice to encipher, which is no preference.
    static QString rowKey(int row);

    // ---- handlers ------------------------------------------------------------
    void list_prefs_Open();
    bool list_prefs_coreReady();
    quint32 list_prefs_coreRowColour(int column, int row);
    void list_prefs_coreSelect();
    void btn_bar_Action(int index); // 0 Save, 1 Cancel, 2 Revert
    void timr_updt_Action();

    QLabel *pop_fnom_fontPreview(int index);
    void pop_fnom_fontChanged(int index);
    void pop_fsiz_fontChanged(int index);
    QLabel *pop_fsiz_fontPreview(int index);
    void chk_dprf_coreChanged(int index);
    void chk_dprf_coreLock(int index, bool state);
    rbc_cnvsHue *btn_dhue_hueSample(int index);
    void btn_dhue_hueChanged(int index);
    void chk_pprf_coreChanged(int index);
    void chk_pprf_coreLock(int index, bool state);
    void btn_phue_hueChanged(int index);
    void chk_pbio_coreChanged(int index);
    rbc_chkbLink *chk_pbio_linkNext(int index);
    void pop_xfmt_rcrdChanged();
    void btn_cdir_pathChanged(int index);
    QString btn_cdir_pathPrompt(int index);
    rbc_efldBase *btn_cdir_pathPreview(int index);
    void chk_xprf_coreChanged(int index);
    void chk_xprf_coreLock(int index, bool state);
    void chk_xbio_coreChanged(int index);
    rbc_chkbLink *chk_xbio_linkNext(int index);
    void chk_sprf_coreChanged(int index);
    void chk_sprf_coreLock(int index, bool state);
    rbc_chkbLink *chk_schk_linkNext(int index);
    void chk_schk_coreChanged(int index);
    void pop_clas_rcrdChanged();

    void chk_lprf_coreLock(bool state);
    void chk_lprf_coreChanged();
    void fld_pass_coreChanged(int index);
    void btn_cpwd_Action();
    void timr_cpwd_passLock(bool ok);
    void timr_cpwd_passUnread(const QString &cause);
    void pop_sqry_rcrdChanged();
    void fld_sqry_coreChanged();
    void chk_hide_coreChanged();
    void chk_wtQN_coreLock(bool state);
    void chk_wtQN_coreChanged();
    void fld_wtQN_coreChanged(int index);
    void btn_wtQN_Action();

    // The contextual items' tags (controls/contextMenu.h).
    enum MenuItem { MenuSave, MenuRevert };
    bool ConstructContextualMenu(QMenu *base, int x, int y);
    bool ContextualMenuAction(QAction *item);

    // ---- controls, for tests ---------------------------------------------------
    rbc_listCore *list_prefs() const { return m_list; }
    QStackedWidget *page_prefs() const { return m_pages; }
    QPushButton *btn_bar(int i) const { return m_bar.value(i); }
    QTimer *timr_updt() const { return m_timer; }
    rbc_timrPwrd *timr_cpwd() const { return m_tpwd; }
    QGroupBox *grpb_prefs(int i) const { return m_grpb.value(i); }
    QLabel *fld_sample(int i) const { return m_sample.value(i); }
    rbc_popmFnom *pop_fnom(int i) const { return m_fnom.value(i); }
    rbc_popmFSiz *pop_fsiz(int i) const { return m_fsiz.value(i); }
    rbc_chkbCore *chk_dprf(int i) const { return m_dprf.value(i); }
    rbc_bbtnHue *btn_dhue(int i) const { return m_dhue.value(i); }
    rbc_cnvsHue *cnvs_dhue(int i) const { return m_cnvs.value(i); }
    rbc_chkbCore *chk_pprf(int i) const { return m_pprf.value(i); }
    rbc_bbtnHue *btn_phue(int i) const { return i == 0 ? m_phue : nullptr; }
    rbc_chkbLink *chk_pbio(int i) const { return m_pbio.value(i); }
    rbc_popmFrmt *pop_xfmt() const { return m_xfmt; }
    rbc_efldArea *fld_path(int i) const { return m_path.value(i); }
    rbc_bbtnDir *btn_cdir(int i) const { return m_cdir.value(i); }
    rbc_chkbCore *chk_xprf(int i) const { return m_xprf.value(i); }
    rbc_chkbLink *chk_xbio(int i) const { return m_xbio.value(i); }
    rbc_chkbCore *chk_sprf(int i) const { return i == 0 ? m_sprf : nullptr; }
    rbc_popmClass *pop_clas() const { return m_clas; }
    rbc_chkbLink *chk_schk(int i) const { return m_schk.value(i); }
    rbc_chkbCore *chk_lprf() const { return m_lprf; }
    rbc_popmLogin *pop_logn() const { return m_logn; }
    rbc_efldPass *fld_pass(int i) const { return m_pass.value(i); }
    QToolButton *btn_cpwd() const { return m_cpwd; }
    QLabel *lbl_pwrd() const { return m_lpwd; }
    rbc_popmSQry *pop_sqry() const { return m_sqry; }
    rbc_efldCore *fld_sqry() const { return m_fsqry; }
    rbc_chkbCore *chk_hide() const { return m_hide; }
    rbc_chkbCore *chk_wtQN() const { return m_wtqn; }
    rbc_efldCore *fld_wtQN(int i) const { return m_fwtqn.value(i); }
    QToolButton *btn_wtQN() const { return m_bwtqn; }

    using rbc_windData::isChanged;

protected:
    QString dataPath() override;
    void dataOpen() override;
    void dataMenuEnable() override;
    bool editMenuFile(int index) override;

    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Whether a folder may hold the data folder: it exists and can be written
    // (and so can a data folder already in it).
    static bool isUsablePlace(const QString &folder);

private:
    enum class Result { Done, Skipped, Failed };

    void buildPages();
    void pref_load(Dictionary *prefs);
    void pref_save(Dictionary *prefs);
    // The security question: load shows the stored one and empties the answer;
    // save writes question and answer digest only when the person gave a new
    // answer (a new question needs one: sqry_pending).
    enum class Question { Unchanged, Write, NeedsAnswer };
    void sqry_load(const QString &usersFile);
    Question sqry_pending() const;
    bool sqry_save(const QString &usersFile);
    Result loadRow(int row, const Dictionary &prefs);
    Result saveRow(int row, Dictionary &prefs);
    // Save's steps: the rows, the security question, then the preferences file.
    // False (nothing saved, the person told) when a new question has no answer.
    bool db_opsSave();
    void db_opsRevert();
    // Automatic login, on before a step (`wasOn`), was turned off behind the
    // box by a keyring that refused its digest: the box goes off too.
    void lprf_follow(bool wasOn);
    // A choice by the person: the row will be saved, the window is changed.
    void markChanged(int row = 0);

    rbc_listCore *m_list = nullptr;
    QStackedWidget *m_pages = nullptr;
    QList<QPushButton *> m_bar;
    QTimer *m_timer = nullptr;
    rbc_timrPwrd *m_tpwd = nullptr;
    QList<QGroupBox *> m_grpb;
    QMap<int, QLabel *> m_labl;
    QMap<int, QLabel *> m_lbl;
    QList<QLabel *> m_sample;
    QList<rbc_popmFnom *> m_fnom;
    QList<rbc_popmFSiz *> m_fsiz;
    QList<rbc_chkbCore *> m_dprf;
    QList<rbc_bbtnHue *> m_dhue;
    QList<rbc_cnvsHue *> m_cnvs;
    QList<rbc_chkbCore *> m_pprf;
    rbc_bbtnHue *m_phue = nullptr;
    QList<rbc_chkbLink *> m_pbio;
    rbc_popmFrmt *m_xfmt = nullptr;
    QMap<int, rbc_efldArea *> m_path;
    QMap<int, rbc_bbtnDir *> m_cdir;
    QList<rbc_chkbCore *> m_xprf;
    QList<rbc_chkbLink *> m_xbio;
    rbc_chkbCore *m_sprf = nullptr;
    rbc_popmClass *m_clas = nullptr;
    QList<rbc_chkbLink *> m_schk;
    rbc_chkbCore *m_lprf = nullptr;
    rbc_popmLogin *m_logn = nullptr;
    QList<rbc_efldPass *> m_pass;
    QToolButton *m_cpwd = nullptr;
    QLabel *m_lpwd = nullptr; // the new password's rule
    rbc_popmSQry *m_sqry = nullptr;
    rbc_efldCore *m_fsqry = nullptr;
    rbc_chkbCore *m_hide = nullptr;
    rbc_chkbCore *m_wtqn = nullptr;
    QList<rbc_efldCore *> m_fwtqn;
    QToolButton *m_bwtqn = nullptr;

    // Rows shown by the last load or chosen by the person since: only these are saved.
    QSet<int> m_rows;
    // The data folder's place as the last load or accepted choice left it.
    QString m_place;
    // Save: the stored automatic-login digest stays (nothing new confirmed, same account, still on).
    bool m_keepDigest = false;
    // The security question as stored, and whether the person chose one since.
    QString m_sqryStored;
    bool m_sqryChosen = false;
    // Why the old password could not be checked, as last told.
    QString m_toldUnread;
};
