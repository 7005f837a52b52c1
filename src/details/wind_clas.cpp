#include "wind_clas.h"

#include "controls/contextMenu.h"
#include "controls/windowShell.h"
#include "rbc_listClas.h"

#include "controls/rbc_efldCore.h"
#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mSchema.h"
#include "controls/rbc_grpbMain.h"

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
} // namespace

// ---- the window -------------------------------------------------------------------------

wind_clas::wind_clas(QWidget *parent)
    : rbc_windData(parent, windowShell::kFixedFrame)
{
    setObjectName(QStringLiteral("wind_clas"));
    setWindowTitle(QStringLiteral("Custom Categories"));
    setFixedSize(320, 410);

    auto *body = new QWidget(this);
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(20, 10, 20, 10);
    lay->setSpacing(6);

    m_list = new rbc_listClas(body);
    m_list->setObjectName(QStringLiteral("list_category"));
    m_list->setToolTip(QStringLiteral("Select a category to edit"));
    m_list->setFixedSize(280, 210);
    lay->addWidget(m_list);

    m_grp = new rbc_grpbMain(QStringLiteral("Category Details"), body);
    m_grp->setObjectName(QStringLiteral("grp_category"));
    QFont bold = m_grp->font();
    bold.setBold(true);
    m_grp->setFont(bold);

    m_lbl = new QLabel(QStringLiteral("Category"), m_grp);
    m_lbl->setObjectName(QStringLiteral("lbl_category_0"));
    m_fld = new rbc_efldCore(m_grp);
    m_fld->setObjectName(QStringLiteral("fld_category"));
    m_fld->setToolTip(QStringLiteral("Name the custom category"));
    m_fld->setMaxLength(kNameLength);
    QFont plain = m_lbl->font();
    plain.setBold(false);
    m_lbl->setFont(plain);
    m_fld->setFont(plain);

    static const char *const captions[] = {"Edit", "Delete", "Save", "Clear"};
    static const char *const tags[] = {"Edit the selected record", "Delete the selected record", "Save the record",
                                       "Clear the current record"};
    QFont small = plain;
    small.setPointSize(10);
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(i < 2 ? body : static_cast<QWidget *>(m_grp));
        b->setObjectName(QStringLiteral("btn_bar_%1").arg(i));
        b->setText(QString::fromLatin1(captions[i]));
        b->setToolTip(QString::fromLatin1(tags[i]));
        b->setFont(small);
        b->setFixedSize(47, 22);
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(false);
        m_bar << b;
        connect(b, &QToolButton::clicked, this, [this, i] { btn_bar_Action(i); });
    }

    auto *listBar = new QHBoxLayout;
    listBar->addStretch();
    listBar->addWidget(m_bar[1]);
    listBar->addWidget(m_bar[0]);
    lay->addLayout(listBar);

    auto *grpLay = new QVBoxLayout(m_grp);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_lbl);
    nameRow->addWidget(m_fld, 1);
    grpLay->addLayout(nameRow);
    auto *grpBar = new QHBoxLayout;
    grpBar->addStretch();
    grpBar->addWidget(m_bar[3]);
    grpBar->addWidget(m_bar[2]);
    grpLay->addLayout(grpBar);
    lay->addWidget(m_grp);
    lay->addStretch();

    m_timer = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });

    m_close = new QPushButton(QStringLiteral("Cancel"), body);
    m_close->setObjectName(QStringLiteral("btn_close"));
    m_close->setToolTip(QStringLiteral("Close the window and discard any changes"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &wind_clas::btn_close_Action);
    auto *closeBar = new QHBoxLayout;
    closeBar->addStretch();
    closeBar->addWidget(m_close);
    lay->addLayout(closeBar);
    setCentralWidget(body);

    // The cancel key presses "Cancel".
    windowShell::cancelKey(this, m_close);

    m_list->on_dataSelect.bind(this, &wind_clas::list_category_dataSelect);
    m_list->on_dataTable.bind(this, &wind_clas::list_category_dataTable);
    m_list->on_dataAdd.bind(this, &wind_clas::list_category_dataAdd);
    m_list->on_dataEdit.bind(this, &wind_clas::list_category_dataEdit);
    m_list->on_dataCommit.bind(this, &wind_clas::list_category_dataCommit);
    m_list->on_dataConfirm.bind(this, &wind_clas::list_category_dataConfirm);
    m_list->on_dataFinal.bind(this, &wind_clas::list_category_dataFinal);
    m_list->on_dataMake.bind(this, &wind_clas::list_category_dataMake);
    m_grp->on_ConstructContextualMenu.bind(this, &wind_clas::grp_category_ConstructContextualMenu);
    m_grp->on_ContextualMenuAction.bind(this, &wind_clas::grp_category_ContextualMenuAction);
    m_grp->on_DropObject.bind(this, &wind_clas::grp_category_DropObject);
    m_grp->on_Open.bind(this, &wind_clas::grp_category_Open);
    m_fld->on_coreChanged.bind(this, &wind_clas::fld_category_coreChanged);
    m_grp->open();
}

// ---- the data window's events ---------------------------------------------------------

QString wind_clas::dataPath() { return App()->path2Main(); }

void wind_clas::dataOpen()
{
    m_list->update();
    m_timer->start();
}

void wind_clas::dataMenuEnable()
{
    const bool one = m_list->rowCount() > 0 && m_list->selectedCount() == 1;
    mi_file(0)->setEnabled(isChanged());
    mi_file(1)->setEnabled(one);
    mi_file(2)->setEnabled(one);
    for (int i = 4; i <= 7; ++i) mi_file(i)->setEnabled(true);
}

bool wind_clas::editMenuFile(int index)
{
    switch (index) {
    case 0: db_opsSave(); return true;
    case 1: m_list->edit(); return true;
    case 2: m_list->deleteRecord(); return true;
    case 4: m_list->importRecords(); return true;
    case 5: m_list->exportRecords(); return true;
    case 6: m_list->setPrinter(); return true;
    case 7: m_list->print(); return true;
    default: return false;
    }
}

bool wind_clas::CancelClose(bool appQuitting)
{
    Q_UNUSED(appQuitting);
    return isChanged() && !dbConfirm(ConfirmDiscard);
}

void wind_clas::closeEvent(QCloseEvent *event)
{
    if (CancelClose(App()->isQuitting())) {
        event->ignore();
        return;
    }
    const bool shown = isVisible();
    event->accept();
    if (shown) windClosed();
}

// ---- the list's record events -------------------------------------------------------------

void wind_clas::list_category_dataSelect() { m_timer->start(); }

QString wind_clas::list_category_dataTable() { return mSchema::kClas; }

QSqlRecord wind_clas::list_category_dataAdd()
{
    // An empty name makes no category (its hash, 0, is no key).
    const QString name = m_fld->text();
    if (name.isEmpty()) return {};
    const qint32 key = m_list->checkKey(App()->hash(name));
    if (key == 0) return {};
    m_built = true;
    return rbc_listData::record({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("ownr"),
                                 QStringLiteral("dadd"), QStringLiteral("vers")},
                                {key, mDatabase::text(name), App()->userID(), mDatabase::today(),
                                 mDatabase::text(mSchema::kListVersion)});
}

void wind_clas::list_category_dataEdit(const QSqlRecord &rs)
{
    dbSetKey(mDatabase::toInt(rs.value(QStringLiteral("id"))));
    m_fld->setString(mDatabase::toText(rs.value(QStringLiteral("name"))));
}

QSqlRecord wind_clas::list_category_dataCommit(const QSqlRecord &rs)
{
    QSqlRecord r = rs;
    r.setValue(QStringLiteral("name"), mDatabase::text(m_fld->text()));
    r.setValue(QStringLiteral("ownr"), App()->userID());
    r.setValue(QStringLiteral("dmod"), mDatabase::today());
    return r;
}

bool wind_clas::list_category_dataConfirm(int action)
{
    switch (action) {
    case ConfirmDiscard: return !isChanged() || dbConfirm(ConfirmDiscard);
    case ConfirmDelete: return dbConfirm(ConfirmDelete);
    default: return false;
    }
}

void wind_clas::list_category_dataFinal(int action)
{
    if (action != 1) return;
    setChanged(false);
    m_timer->start();
}

void wind_clas::list_category_dataMake() { db_opsReset(); }

// ---- the controls' events ---------------------------------------------------------------------

void wind_clas::grp_category_Open()
{
    m_grp->acceptRawData(rbc_listClas::kDragId);
    m_grp->acceptRawData(rbc_listClas::kDragName);
}

bool wind_clas::grp_category_ConstructContextualMenu(QMenu *base, int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    rbc_grpbMain::addEditorItems(base, m_fld->hasString(), isChanged());
    return true;
}

bool wind_clas::grp_category_ContextualMenuAction(QAction *hitItem)
{
    switch (contextMenu::tag(hitItem)) {
    case rbc_grpbMain::ItemSave: db_opsSave(); break;
    case rbc_grpbMain::ItemClear: db_opsReset(); break;
    default: return false;
    }
    m_timer->start();
    return true;
}

void wind_clas::grp_category_DropObject(const QMimeData *obj, int action)
{
    Q_UNUSED(action);
    if (!obj) return;
    if (obj->hasFormat(rbc_listClas::kDragId))
        dbSetKey(QString::fromUtf8(obj->data(rbc_listClas::kDragId)).trimmed().toInt());
    if (obj->hasFormat(rbc_listClas::kDragName))
        m_fld->setString(QString::fromUtf8(obj->data(rbc_listClas::kDragName)));
    setChanged(false);
    m_timer->start(); // the buttons follow the dropped category at once
}

void wind_clas::fld_category_coreChanged()
{
    setChanged(true);
    m_timer->start();
}

void wind_clas::btn_bar_Action(int index)
{
    switch (index) {
    case 0: m_list->edit(); break;
    case 1: m_list->deleteRecord(); break;
    case 2: db_opsSave(); break;
    case 3: db_opsReset(); break;
    default: break;
    }
}

void wind_clas::timr_updt_Action()
{
    const int selected = m_list->selectedCount();
    m_bar[1]->setEnabled(m_list->hasSelections() && selected == 1);
    m_bar[0]->setEnabled(selected == 1 && m_list->getKey() != dbKey());
    m_bar[3]->setEnabled(m_fld->hasString());
    m_bar[2]->setEnabled(m_fld->hasString() && isChanged());
}

void wind_clas::btn_close_Action() { close(); }

// ---- details ------------------------------------------------------------------------------------

void wind_clas::db_opsReset()
{
    m_fld->reset();
    m_fld->setFocus();
    dbSetKey(0);
    setChanged(false);
    m_timer->start();
}

void wind_clas::db_opsSave()
{
    if (dbKey() == 0) {
        m_built = false;
        // A record that could not be stored was reported: the details stay.
        // No record (an empty name) stores nothing and resets like a save.
        if (!m_list->add() && m_built) return;
    } else if (!m_list->commit(dbKey())) {
        return; // reported: the category is gone, or the database failed
    }
    db_opsReset();
    m_list->update();
}
