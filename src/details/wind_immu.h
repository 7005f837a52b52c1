#pragma once
// "Immunization Details": which vaccine was given for one journal entry and
// when, kept in the immunisation table as one row per entry and account, keyed
// by the entry's own key. The immunisation button makes one dialog per press
// and calls showDetails, which loads the row and shows the dialog modally
// within the journal window.
//
// Save inserts a row or updates the loaded one, then closes. A Save that
// names no vaccine (the combo box empty, or "Other..." chosen)
// is told and the dialog stays open; so does a save the database refuses and
// a date that does not exist; a date not typed whole is completed in its
// parts and stored by the next Save. Cancel, Escape, the close box and File
// "Close Window" ask the discard question first when a change is unsaved (bit
// 2 of "mflg"; Cancel is its default). Return presses Save (or the focused
// button).
// A journal file that can't be read is told and the dialog is not shown.
#include "records/rbc_windData.h"
#include "store/mImmunisations.h"

class QLabel;
class QPushButton;
class QTimer;
class rbc_bbtnDate;
class rbc_cmboImmu;
class rbc_efldDate;
class rbc_updnDate;

class wind_immu : public rbc_windData {
    Q_OBJECT
public:
    // The refusal of a Save that names no vaccine.
    static const QString kNoVaccine;
    static const QString kNoVaccineInfo;

    explicit wind_immu(QWidget *parent = nullptr);
    ~wind_immu() override;

    // Loads the entry's row and shows the dialog modally within parent;
    // returns when it has closed.
    virtual void showDetails(qint32 key, QWidget *parent);
    // For a new journal entry not yet saved: where its record is kept
    // (store/mPending.h), written with a new record in its transaction. Null (the
    // default): a stored entry's.
    void setPending(qint64 *pending) { m_pending = pending; }

    // Controls.
    QLabel *lbl_immu[2] = {}; // 0 "Vaccine", 1 "Received On"
    rbc_cmboImmu *cmb_immu = nullptr;
    rbc_efldDate *fld_idat[3] = {};
    rbc_updnDate *updn_idat = nullptr;
    rbc_bbtnDate *btn_idat = nullptr;
    QPushButton *btn_bar[2] = {}; // 0 "Save", 1 "Cancel"
    QTimer *timr_updt = nullptr;

    // Handlers.
    virtual rbc_efldDate *btn_idat_fieldYear();
    virtual rbc_efldDate *updn_idat_fieldDate(int index);
    virtual void fld_idat_fieldLock(int index, bool focused);
    virtual rbc_efldDate *fld_idat_fieldNext(int index);
    virtual void fld_idat_coreChanged();
    virtual void btn_bar_Action(int index);
    virtual void timr_updt_Action();
    virtual void cmb_immu_coreChanged();
    virtual void cmb_immu_coreSelected();

protected:
    QString dataPath() override;
    void closeEvent(QCloseEvent *event) override;
    // The vaccine's name fits once the controls have their places.
    void showEvent(QShowEvent *event) override;

private:
    qint32 logKey() const { return pLog; }
    // False when the record could not be read (told; the dialog is not shown).
    bool db_opsLoad(qint32 key);
    // Widens the dialog so that the vaccine's name shows whole (shown: the
    // controls have their places).
    void fitVaccine();
    static constexpr int kWidth = 320, kHeight = 132;
    // Insert and update; false when the database refused the row (reported).
    bool db_opsMake();
    bool db_opsUpdt(qint32 key);
    // The vaccine and day the window shows.
    mImmunisations::Record db_opsRecord() const;
    // Tells a failed save (with `cause`, the disk's or the file's part, when known).
    void saveFailed(const QString &cause = {}) const;

    qint32 pLog = 0;
    qint64 *m_pending = nullptr;
};
