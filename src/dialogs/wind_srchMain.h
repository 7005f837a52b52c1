#pragma once
// The Search and Select dialog: what to look for in the journal list.
//
// It edits a searchArguments record, either empty (no search) or holding
// "type" (0 entry text, 1 start date, 2 category), "flag" (the comparison, the
// row of that type's pop-up) and "valu" (the string, the number as typed, or
// the category's name, "----" for "UNCATEGORIZED"). Search fills the record
// from the shown page; Cancel empties it. Both work on the record handed to
// setSearch itself.
//
// Use: wind_srchMain dlg(window); dlg.setSearch(stored); dlg.exec();
// stored = dlg.arguments();
#include "store/Dictionary.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class rbc_efldCore;
class rbc_popmCore;
class rbc_popmClass;

using searchArguments = std::shared_ptr<Dictionary>;

class wind_srchMain : public QDialog {
    Q_OBJECT
public:
    explicit wind_srchMain(QWidget *parent = nullptr);

    // Adopts a record that holds keys (no copy) and shows it; a null or empty
    // record leaves the dialog's own default record.
    void setSearch(const searchArguments &record);
    // The dialog's record; never null.
    searchArguments arguments() const { return pArg; }
    // What a record looks for, in the dialog's words, to follow "No entry":
    // that contains "flu", whose start date's month is "3", whose category is
    // "UNCATEGORIZED". Empty for a record the dialog can't show.
    static QString describe(const Dictionary &record);

    // Controls.
    QLabel *lbl_srch[5] = {};
    QComboBox *pop_srch[4] = {};
    QStackedWidget *page_srch = nullptr;
    rbc_efldCore *fld_srch[2] = {};
    // The categories: the account's own by name, the shared ones by name, then
    // "UNCATEGORIZED"; each row's data is the category's id (0 for the last).
    rbc_popmClass *pop_class = nullptr;
    QPushButton *btn_srch[2] = {};

    // Handlers.
    void pop_srch_Open(int index);
    void pop_srch_Change(int index);
    void btn_srch_Action(int index);

public slots:
    // Escape (and closing) is Cancel.
    void reject() override;

protected:
    virtual void Event_Open();

private:
    void srch_load();
    void srch_save();
    // The focus to the term of the page shown.
    void srch_focus();
    // The Tab order of the page shown, from its term (true) or from the pop-up that chooses the page.
    void srch_tabOrder(bool fromTerm);

    searchArguments pArg;
};
