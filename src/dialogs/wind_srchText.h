#pragma once
// The Search and Replace dialog of a note text field: the text to find and its
// replacement. It edits the field's searchSettings record in place ("find" and
// "rplc"): Find writes both texts into that very record, Cancel leaves it as it
// was. It finds and replaces nothing itself.
//
// Use: wind_srchText dlg; dlg.newSearch(settings, window); then settings().
#include "store/Dictionary.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class rbc_efldCore;

// The find-and-replace record: "find" and "rplc", both texts.
using searchSettings = std::shared_ptr<Dictionary>;

class wind_srchText : public QDialog {
    Q_OBJECT
public:
    explicit wind_srchText(QWidget *parent = nullptr);

    // Keeps the record (no copy), fills the fields from it and shows the
    // dialog modally within parent; returns when it has closed. Does nothing
    // for a null record.
    void newSearch(const searchSettings &settings, QWidget *parent);
    // The record given to newSearch, as the dialog left it (null before).
    searchSettings settings() const { return pArg; }

    // Controls.
    QLabel *lbl_srch[2] = {};
    rbc_efldCore *fld_srch[2] = {};
    QPushButton *btn_bar[2] = {};
    QTimer *timr_updt = nullptr;

    // Handlers.
    void fld_srch_coreChanged();
    void btn_bar_Action(int index);
    void timr_updt_Action();

private:
    searchSettings pArg;
};
