/*
 * Runs the window where a category is picked from the list, dropped or typed, and then saved,
 * deleted or cleared. The key kept by dbSetKey decides what Save does: 0 adds a new category, any
 * other key rewrites that one. The list does the database work and calls back into the handlers
 * bound in the constructor to build records, fill the name field and confirm actions. Handlers
 * that alter the selection, the name or the changed mark start timr_updt, whose action sets the
 * four buttons. Closing goes through mayDiscard.
 */
#include "wind_clas.h"

#include "controls/contextMenu.h"
#include "controls/windowShell.h"
#include "rbc_listClas.h"

#include "controls/rbc_efldCore.h"
#include "core/kvJL_logn.h"
#include "store/mCategories.h"
#include "store/mDatabase.h"
#include "store/mSchema.h"
#include "controls/rbc_grpbMain.h"
#include "records/rbc_popmClass.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kNameLength = 25;

// What the delete question adds: where the category's entries go.
QString movedText(qint64 filed)
{
    if (filed == 0) return QStringLiteral("No entries are filed under this category.");
    if (filed == 1)
        return QStringLiteral("The 1 entry filed under this category will be moved to %1.")
            .arg(rbc_popmClass::kUncategorized);
    // Each arg() call fills the lowest-numbered marker left, so the count must go in first: filed
    // = 3 gives "The 3 entries", and the category name then takes %2.
    return QStringLiteral("The %1 entries filed under this category will be moved to %2.")
        .arg(filed)
        .arg(rbc_popmClass::kUncategorized);
}
} // namespace

// ---- the window -------------------------------------------------------------------------

wind_clas::wind_clas(QWidget *parent) : rbc_windData(parent, windowShell::kFixedFrame)
{
    setObjectName(QStringLiteral("wind_clas"));
    setWindowTitle(QStringLiteral("Custom Categories"));
    setFixedSize(320, 410);

    auto *body = new QWidget(this);
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(20, 10, 20, 10);
    lay->setSpacing(6);

    list_category = new rbc_listClas(body);
    list_category->setObjectName(QStringLiteral("list_category"));
    list_category->setToolTip(QStringLiteral("Select a category to edit"));
    list_category->setFixedSize(280, 210);
    lay->addWidget(list_category);

    grp_category = new rbc_grpbMain(QStringLiteral("Category Details"), body);
    grp_category->setObjectName(QStringLiteral("grp_category"));
    // Child widgets inherit the group's font, so the bold meant for the title would also reach the
    // label and the field; both are set back to plain below.
    QFont bold = grp_category->font();
    bold.setBold(true);
    grp_category->setFont(bold);

    lbl_category[0] = new QLabel(QStringLiteral("Category"), grp_category);
    lbl_category[0]->setObjectName(QStringLiteral("lbl_category_0"));
    fld_category = new rbc_efldCore(grp_category);
    fld_category->setObjectName(QStringLiteral("fld_category"));
    fld_category->setToolTip(QStringLiteral("Name the custom category"));
    fld_category->setMaxLength(kNameLength);
    QFont plain = lbl_category[0]->font();
    plain.setBold(false);
    lbl_category[0]->setFont(plain);
    fld_category->setFont(plain);

    static const char *const captions[] = {"Edit", "Delete", "Save", "Clear"};
    static const char *const tags[] = {"Edit the selected record", "Delete the selected record", "Save the record",
                                       "Clear the current record"};
    QFont small = plain;
    small.setPointSize(10);
    // The index ties together the caption, the tip, the slot in btn_bar and the case in
    // btn_bar_Action, so none of them can be reordered alone. 0 and 1 act on the list, 2 and 3 on
    // the details.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(i < 2 ? body : static_cast<QWidget *>(grp_category));
        b->setObjectName(QStringLiteral("btn_bar_%1").arg(i));
        b->setText(QString::fromLatin1(captions[i]));
        b->setToolTip(QString::fromLatin1(tags[i]));
        b->setFont(small);
        b->setFixedSize(47, 22);
        // The details' Clear and Save are reached with Tab (never by a click)
        // and pressed with Space; the list's Edit and Delete are File "Edit
        // Record" and "Delete Record".
        b->setFocusPolicy(i < 2 ? Qt::NoFocus : Qt::TabFocus);
        // Disabled until timr_updt_Action has looked at the selection and the name.
        b->setEnabled(false);
        btn_bar[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { btn_bar_Action(i); });
    }

    auto *listBar = new QHBoxLayout;
    listBar->addStretch();
    listBar->addWidget(btn_bar[1]);
    listBar->addWidget(btn_bar[0]);
    lay->addLayout(listBar);

    auto *grpLay = new QVBoxLayout(grp_category);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(lbl_category[0]);
    nameRow->addWidget(fld_category, 1);
    grpLay->addLayout(nameRow);
    auto *grpBar = new QHBoxLayout;
    grpBar->addStretch();
    grpBar->addWidget(btn_bar[3]);
    grpBar->addWidget(btn_bar[2]);
    grpLay->addLayout(grpBar);
    lay->addWidget(grp_category);
    lay->addStretch();

    // Must exist before the bindings below, because several of the bound handlers start it.
    timr_updt = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });

    btn_close = new QPushButton(QStringLiteral("Cancel"), body);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setToolTip(QStringLiteral("Close the window and discard any changes"));
    btn_close->setAutoDefault(false);
    connect(btn_close, &QPushButton::clicked, this, &wind_clas::btn_close_Action);
    auto *closeBar = new QHBoxLayout;
    closeBar->addStretch();
    closeBar->addWidget(btn_close);
    lay->addLayout(closeBar);
    setCentralWidget(body);

    // The cancel key presses "Cancel".
    windowShell::cancelKey(this, btn_close);
    // From the name Tab goes to the list it edits, then to the buttons.
    windowShell::tabOrder({fld_category, list_category, btn_bar[3], btn_bar[2], btn_close});
    // What is typed first names a category.
    fld_category->setFocus();

    // Bound only now that the list, the group, the field, the buttons and the timer exist, since
    // the handlers use them without a null check.
    list_category->on_dataSelect.bind(this, &wind_clas::list_category_dataSelect);
    list_category->on_dataTable.bind(this, &wind_clas::list_category_dataTable);
    list_category->on_dataAdd.bind(this, &wind_clas::list_category_dataAdd);
    list_category->on_dataEdit.bind(this, &wind_clas::list_category_dataEdit);
    list_category->on_dataCommit.bind(this, &wind_clas::list_category_dataCommit);
    list_category->on_dataConfirm.bind(this, &wind_clas::list_category_dataConfirm);
    list_category->on_dataFinal.bind(this, &wind_clas::list_category_dataFinal);
    list_category->on_dataMake.bind(this, &wind_clas::list_category_dataMake);
    grp_category->on_ConstructContextualMenu.bind(this, &wind_clas::grp_category_ConstructContextualMenu);
    grp_category->on_ContextualMenuAction.bind(this, &wind_clas::grp_category_ContextualMenuAction);
    grp_category->on_DropObject.bind(this, &wind_clas::grp_category_DropObject);
    grp_category->on_Open.bind(this, &wind_clas::grp_category_Open);
    fld_category->on_coreChanged.bind(this, &wind_clas::fld_category_coreChanged);
    // Comes after on_Open is bound, so that grp_category_Open is in place to register the drag
    // kinds.
    grp_category->open();
}

// ---- the data window's events ---------------------------------------------------------

QString wind_clas::dataPath() { return App()->path2Main(); }

void wind_clas::dataOpen()
{
    // A window that opens starts a step: what it can't read is told, once (its reloads and the opener's after it
    // closes tell the same cause no more).
    rbc_popmClass::forgetTold();
    list_category->update();
    timr_updt->start();
}

void wind_clas::dataMenuEnable()
{
    // Edit and Delete need exactly one selected row; with none or several both stay off.
    const bool one = list_category->rowCount() > 0 && list_category->selectedCount() == 1;
    mi_file(0)->setEnabled(isChanged());
    mi_file(1)->setEnabled(one);
    mi_file(2)->setEnabled(one);
    // Index 3 is left alone here and falls to the default in editMenuFile, so the two index sets
    // agree and must be changed together.
    for (int i = 4; i <= 7; ++i) mi_file(i)->setEnabled(true);
}

bool wind_clas::editMenuFile(int index)
{
    // True means the command was consumed, not that it succeeded: a save that failed or a delete
    // that was declined still answers true, so the item isn't offered to another handler.
    switch (index) {
    case 0: db_opsSave(); return true;
    case 1: list_category->edit(); return true;
    case 2: list_category->deleteRecord(); return true;
    case 4: list_category->importRecords(); return true;
    case 5: list_category->exportRecords(); return true;
    case 6: list_category->setPrinter(); return true;
    case 7: list_category->print(); return true;
    default: return false;
    }
}

bool wind_clas::CancelClose(bool appQuitting)
{
    Q_UNUSED(appQuitting);
    // The sense is reversed: true keeps the window open, so permission to discard becomes false.
    return !mayDiscard();
}

void wind_clas::closeEvent(QCloseEvent *event)
{
    if (CancelClose(App()->isQuitting())) {
        event->ignore();
        return;
    }
    // Visibility is noted before the event is accepted, and windClosed runs only for a window that
    // was still showing when the close came.
    const bool shown = isVisible();
    event->accept();
    if (shown) windClosed();
}

// ---- the list's record events -------------------------------------------------------------

void wind_clas::list_category_dataSelect() { timr_updt->start(); }

QString wind_clas::list_category_dataTable() { return mSchema::kClas; }

QSqlRecord wind_clas::list_category_dataAdd()
{
    // An empty name makes no category (its hash, 0, is no key).
    const QString name = fld_category->text();
    // An empty record tells the list that there is nothing to add. This return and the next leave
    // m_built false, which db_opsSave reads as "nothing was built".
    if (name.isEmpty()) return {};
    const qint32 key = list_category->checkKey(App()->hash(name));
    if (key == 0) return {};
    // Set only once a key is found, so that a failed add() with m_built true means a real record
    // could not be stored.
    m_built = true;
    QStringList columns;
    QVariantList values;
    mCategories::newRow(key, name, App()->userID(), columns, values);
    return rbc_listData::record(columns, values);
}

void wind_clas::list_category_dataEdit(const QSqlRecord &rs)
{
    // From here on Save rewrites this category through commit instead of adding a new one.
    dbSetKey(mDatabase::toInt(rs.value(QStringLiteral("id"))));
    fld_category->setString(mDatabase::toText(rs.value(QStringLiteral("name"))));
}

QSqlRecord wind_clas::list_category_dataCommit(const QSqlRecord &rs)
{
    // Works on a copy of the stored row, so columns other than the name, owner and modification
    // date keep their values, the key among them.
    QSqlRecord r = rs;
    r.setValue(QStringLiteral("name"), mDatabase::text(fld_category->text()));
    r.setValue(QStringLiteral("ownr"), App()->userID());
    r.setValue(QStringLiteral("dmod"), mDatabase::today());
    return r;
}

bool wind_clas::list_category_dataConfirm(int action)
{
    switch (action) {
    case ConfirmDiscard: return mayDiscard();
    case ConfirmDelete: {
        // The question says what else the delete does: the entries filed under the category move to none.
        const qint32 key = list_category->getKey();
        // The entries are counted only when dbAsks says the question will be put and a row has a
        // key; otherwise the plain confirmation decides.
        if (!dbAsks(ConfirmDelete) || key == 0) return dbConfirm(ConfirmDelete);
        qint64 filed = 0;
        // Without a count the question would be incomplete, so the answer is no. filedUnder has
        // already told the person why.
        if (!list_category->filedUnder(key, filed)) return false;
        return dbConfirm(ConfirmDelete, movedText(filed));
    }
    default: return false;
    }
}

void wind_clas::list_category_dataFinal(int action)
{
    // Only action 1 clears the changed mark; after others the details keep their state.
    if (action != 1) return;
    setChanged(false);
    timr_updt->start();
}

void wind_clas::list_category_dataMake() { db_opsReset(); }

// ---- the controls' events ---------------------------------------------------------------------

void wind_clas::grp_category_Open()
{
    // Both kinds are registered because DropObject looks for each one separately.
    grp_category->acceptRawData(rbc_listClas::kDragId);
    grp_category->acceptRawData(rbc_listClas::kDragName);
}

bool wind_clas::grp_category_ConstructContextualMenu(QMenu *base, int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    rbc_grpbMain::addEditorItems(base, fld_category->hasString(), isChanged());
    return true;
}

bool wind_clas::grp_category_ContextualMenuAction(QAction *hitItem)
{
    switch (contextMenu::tag(hitItem)) {
    case rbc_grpbMain::ItemSave: db_opsSave(); break;
    case rbc_grpbMain::ItemClear: db_opsReset(); break;
    default: return false;
    }
    // Needed for a save that fails: db_opsSave then returns early, without the reset that would
    // start the timer.
    timr_updt->start();
    return true;
}

void wind_clas::grp_category_DropObject(const QMimeData *obj, int action)
{
    Q_UNUSED(action);
    if (!obj) return;
    // "42" becomes key 42; text that is no number becomes 0, which stands for a new category.
    if (obj->hasFormat(rbc_listClas::kDragId))
        dbSetKey(QString::fromUtf8(obj->data(rbc_listClas::kDragId)).trimmed().toInt());
    if (obj->hasFormat(rbc_listClas::kDragName))
        fld_category->setString(QString::fromUtf8(obj->data(rbc_listClas::kDragName)));
    // Comes after the field is filled, so a change mark set by filling it is cleared. Save then
    // stays off until the dropped name is edited.
    setChanged(false);
    timr_updt->start(); // the buttons follow the dropped category at once
}

void wind_clas::fld_category_coreChanged()
{
    setChanged(true);
    timr_updt->start();
}

void wind_clas::btn_bar_Action(int index)
{
    switch (index) {
    case 0: list_category->edit(); break;
    case 1: list_category->deleteRecord(); break;
    case 2: db_opsSave(); break;
    case 3: db_opsReset(); break;
    default: break;
    }
}

void wind_clas::timr_updt_Action()
{
    const int selected = list_category->selectedCount();
    btn_bar[1]->setEnabled(list_category->hasSelections() && selected == 1);
    // Edit is off for the category already in the details: with key 42 loaded, selecting row 42
    // leaves it off and selecting row 7 turns it on. After a reset the loaded key is 0, so row 42
    // can be edited again.
    btn_bar[0]->setEnabled(selected == 1 && list_category->getKey() != dbKey());
    btn_bar[3]->setEnabled(fld_category->hasString());
    // Save needs both a name and a change, so a freshly loaded or dropped category can't be saved
    // as it stands.
    btn_bar[2]->setEnabled(fld_category->hasString() && isChanged());
}

// close() leads to closeEvent, so CancelClose can still keep the window open.
void wind_clas::btn_close_Action() { close(); }

// ---- details ------------------------------------------------------------------------------------

void wind_clas::db_opsReset()
{
    fld_category->reset();
    fld_category->setFocus();
    // Key 0 makes the next Save add a category instead of overwriting the one last edited.
    dbSetKey(0);
    // Follows the field's reset so that a change mark raised by emptying it doesn't remain.
    setChanged(false);
    timr_updt->start();
}

void wind_clas::db_opsSave()
{
    if (dbKey() == 0) {
        // Cleared before each add, because an earlier save may have left it true and an empty name
        // would then look like a failed store.
        m_built = false;
        // A record that could not be stored was reported: the details stay.
        // No record (an empty name) stores nothing and resets like a save.
        if (!list_category->add() && m_built) return;
    } else if (!list_category->commit(dbKey())) {
        return; // reported: the category is gone, or the database failed
    }
    // Reached after a successful store or when no record was built. The reload then shows an added
    // or renamed category in the list.
    db_opsReset();
    list_category->update();
}
