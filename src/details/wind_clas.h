#pragma once
// "Custom Categories": the window in which the logged-in account keeps its own
// categories. The category list on top; under it "Delete" and "Edit" for the
// selected category; the group "Category Details" with the name field (at most
// 25 characters), "Clear" and "Save"; "Cancel" closes the window. Every read
// and write goes through the list; the window holds the record key (0 for a
// new category) and the changed flag.
//
// The File menu saves, edits, deletes, imports, exports, sets up the page and
// prints; the details group has a contextual menu ("Save", "Clear") and takes
// a category row dragged from the list (loading its key and name without a
// question). Closing with unsaved changes asks the discard question when bit 2
// of "mflg" is set; Cancel keeps the window open.
//
// The opener: make it within the journal window and run exec(), which returns
// after it has closed; or bind on_windClosed, raised once when the window has
// closed (a close the discard question kept open raises nothing). Either way
// the opener then reloads what shows categories.
//
// The categories window `wind_clas` (details/wind_clas.h) raises its `on_windClosed` hook once after each close that
// went through (not when the discard question kept it open). Its opener either binds that hook or, having shown it
// with `exec()`, reloads after `exec()` returns: the journal (`wind_main::openCategories`, Window "Custom
// Categories...") reloads its category pop-up and entry list. Categories are told apart by key, never by name (names
// may repeat): `rbc_popmClass::update` shows the same key again; a deleted one leaves the journal editor's entry
// unsaved and told (`wind_main::db_opsClassUpdate`). The journal list's drag puts `rbc_listMain::kDragClassKey` (the
// category key) after the eight cells; the drop takes the key where this account has it under the dragged name, else
// the one category of that name (`rbc_popmClass::keysNamed`), else shows none as an unsaved change and tells why.
#include "core/Hook.h"
#include "records/rbc_windData.h"

#include <QList>
#include <QSqlRecord>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QTimer;
class QToolButton;
class rbc_efldCore;
class rbc_grpbMain;
class rbc_listClas;

class wind_clas : public rbc_windData {
    Q_OBJECT
public:
    explicit wind_clas(QWidget *parent = nullptr);

    // Raised once when the window has closed.
    virtual void windClosed() { on_windClosed(); }
    Hook<void()> on_windClosed;

    // The answers to the list's record events.
    void list_category_dataSelect();
    QString list_category_dataTable();
    QSqlRecord list_category_dataAdd();
    void list_category_dataEdit(const QSqlRecord &rs);
    QSqlRecord list_category_dataCommit(const QSqlRecord &rs);
    bool list_category_dataConfirm(int action);
    void list_category_dataFinal(int action);
    void list_category_dataMake();

    // The controls' events.
    void grp_category_Open();
    bool grp_category_ConstructContextualMenu(QMenu *base, int x, int y);
    bool grp_category_ContextualMenuAction(QAction *hitItem);
    void grp_category_DropObject(const QMimeData *obj, int action);
    void fld_category_coreChanged();
    void btn_bar_Action(int index); // 0 Edit, 1 Delete, 2 Save, 3 Clear
    void timr_updt_Action();
    void btn_close_Action();

    // Closing: keeps the window open (true) when the user cancels discarding
    // unsaved changes.
    virtual bool CancelClose(bool appQuitting);

    // The controls, named as their objectName.
    rbc_listClas *list_category = nullptr;
    rbc_grpbMain *grp_category = nullptr;
    QLabel *lbl_category[1] = {};
    rbc_efldCore *fld_category = nullptr;
    QToolButton *btn_bar[4] = {}; // 0 Edit, 1 Delete, 2 Save, 3 Clear
    QTimer *timr_updt = nullptr;
    QPushButton *btn_close = nullptr;

    using rbc_windData::dbKey;
    using rbc_windData::isChanged;

protected:
    QString dataPath() override;
    void dataOpen() override;
    void dataMenuEnable() override;
    bool editMenuFile(int index) override;

    void closeEvent(QCloseEvent *event) override;

private:
    // Empties the name field and focuses it, key 0, unchanged, refresh.
    void db_opsReset();
    // Adds the new category or writes the loaded one, then resets and reloads.
    void db_opsSave();

    bool m_built = false; // dataAdd built a record during this save
};
