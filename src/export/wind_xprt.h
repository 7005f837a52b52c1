#pragma once
// The export assistant "Export Assistant": a small modal dialog with two pages,
// the options page (private entries, user bio and its sections, notes) and
// the output page (format, file name, destination folder). The writer base
// makes it for each export, calls display(page, parent) and reads prefs().
//
// Its controls start from the preferences "xprv", "xbio", "xnte", "xfmt" and
// "xpth" when it is made; it never writes the preferences. prefs() is empty
// after Cancel; after Export it holds "xprv" (bool), "xbio" (int mask),
// "xnte" (bool), "xfmt" (int 1-4) and "xpth" (the target file's absolute path:
// the destination folder's child named by the file name and the format's
// extension).
//
// Export is refused, with a message and the assistant left open, while the
// file name is one the rule for a name typed alone refuses (mSaveFile::refusedName:
// empty, only blanks, a whole "." or "..", a blank at its start or end, "/" in
// it), and while no existing destination folder is chosen: the file is always
// made in the chosen folder, under the name as typed.
#include "store/Dictionary.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class rbc_bbtnDir;
class rbc_chkbCore;
class rbc_chkbLink;
class rbc_efldArea;
class rbc_efldBase;
class rbc_efldFile;
class rbc_popmFrmt;
class QComboBox;

class wind_xprt : public QDialog {
    Q_OBJECT
public:
    explicit wind_xprt(QWidget *parent = nullptr);
    ~wind_xprt() override;

    // The result.
    Dictionary prefs() const { return pPrf; }
    // Shows `page` (0 options, 1 output) and runs modally within `parent`;
    // returns when the assistant has closed.
    void display(int page, QWidget *parent);

    static const QString kTitle;
    static const QString kPrompt;
    // The message refusing a file name: "%1" is why the rule refuses it (mSaveFile::refusedName).
    static const QString kBadName;
    static const QString kNoFolder;

    // ---- control handlers ----------------------------------------------------
    void chk_xprtOpts_coreLock(int index, bool state);
    rbc_chkbLink *chk_xprtBio_linkNext(rbc_chkbLink *box);
    QComboBox *fld_xprtNom_exportFormat();
    rbc_efldBase *btn_xprtPath_pathPreview();
    QString btn_xprtPath_pathPrompt();
    void btn_xprtBar_Action(int index);
    void timr_updt_Action();
    void Event_Open();

    // Cancel (button 2, Escape): the result is emptied.
    void reject() override;

private:
    void xprt_load(const Dictionary &prefs);
    void xprt_save(Dictionary &result);
    // True when the output page's name and folder make a target inside the
    // folder; otherwise tells the user why not.
    bool xprt_check();

    Dictionary pPrf;

    QStackedWidget *page_xprt = nullptr;
    QLabel *lbl_xprt[5] = {};
    rbc_chkbCore *chk_xprtOpts[3] = {};
    rbc_chkbLink *chk_xprtBio[3] = {};
    rbc_popmFrmt *pop_xprtFmt = nullptr;
    rbc_efldFile *fld_xprtNom = nullptr;
    rbc_efldArea *fld_xprtPath = nullptr;
    rbc_bbtnDir *btn_xprtPath = nullptr;
    QPushButton *btn_xprtBar[3] = {};
    QTimer *timr_updt = nullptr;
};
