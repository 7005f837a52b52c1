#include "rbc_listClas.h"

#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"
#include "core/mDialog.h"
#include "import/rbc_mprtClas.h"
#include <QSet>
#include "export/rbc_xprtClas.h"
#include "print/rbc_prntClas.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QSqlQuery>

const QString rbc_listClas::kDragId = QStringLiteral("id");
const QString rbc_listClas::kDragName = QStringLiteral("name");

namespace {
const QString kSelect = QStringLiteral("select id, name from clas where ownr=? order by name");
const QString kOwned = QStringLiteral("select id from clas where id=? and ownr=?");
const QString kDelete = QStringLiteral("delete from clas where id=? and ownr=?");
const QString kFallBack = QStringLiteral("update main set clas=0 where clas=?");

const QString kMissingTitle = QStringLiteral("Custom Categories");
const QString kMissing = QStringLiteral("The category could not be saved: it is no longer among your categories. "
                                        "It may have been deleted after it was loaded.");
} // namespace

rbc_listClas::rbc_listClas(QWidget *parent) : rbc_listData(parent) {}

QString rbc_listClas::dataPath() { return App()->path2Main(); }

void rbc_listClas::dataOpen()
{
    setColumnCount(3);
    setHeadings({QString(), QString(), QStringLiteral("List of Available Categories")});
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hideColumn(0);
    hideColumn(1);
    setMultipleSelection(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void rbc_listClas::dataUpdate(mDatabase &db)
{
    const QList<QVariantList> found = db.rows(kSelect, {App()->userID()});
    if (db.error()) return;
    for (const QVariantList &r : found)
        addRow({QString::number(mDatabase::toInt(r.value(0))), QString(), mDatabase::toText(r.value(1))});
}

void rbc_listClas::dataDelete(mDatabase &db, qint32 key)
{
    // Only a category of the account goes; its entries fall back to no
    // category in the same step, or neither happens.
    if (key == 0) return;
    mTransaction t(db);
    if (!t.started()) return;
    {
        QSqlQuery gone = db.exec(kDelete, {key, App()->userID()});
        if (db.error() || gone.numRowsAffected() != 1) return;
    }
    db.exec(kFallBack, {key});
    if (!db.error()) t.commit();
}

void rbc_listClas::dataExport(mDatabase &db)
{
    Q_UNUSED(db);
    rbc_xprtClas writer;
    if (!writer.open(window())) return;
    db_xprtClas(writer);
    writer.close();
}

void rbc_listClas::db_xprtClas(rbc_xprtClas &writer)
{
    for (int row = 0; row < rowCount(); ++row) {
        Dictionary r;
        r.setValue(QStringLiteral("id"), cell(row, 0));
        r.setValue(QStringLiteral("name"), cell(row, 2));
        writer.exportCategory(r);
    }
}

void rbc_listClas::dataPrint(rbc_listDataPrinter *printer)
{
    if (auto *categories = dynamic_cast<rbc_prntClas *>(printer)) db_prntClas(*categories);
}

void rbc_listClas::db_prntClas(rbc_prntClas &printer)
{
    printer.printTitle(QStringLiteral("Custom Health Categories"));
    QString patient = QStringLiteral("Patient: %NOM%");
    patient.replace(QStringLiteral("%NOM%"), App()->userFull());
    printer.printHeader(patient);
    for (int row = 0; row < rowCount(); ++row) printer.printLine(1, cell(row, 2));
}

bool rbc_listClas::isOwned(qint32 key)
{
    mDatabase *db = dbModel();
    if (!db || !db->connect()) return true; // the base's commit reports the failure
    const QList<QVariantList> found = db->rows(kOwned, {key, App()->userID()});
    const bool readable = !db->error();
    db->close();
    return !readable || !found.isEmpty();
}

bool rbc_listClas::commit(qint32 key)
{
    if (key != 0 && !isOwned(key)) {
        App()->alertUser(0, kMissingTitle, kMissing);
        return false;
    }
    return rbc_listData::commit(key);
}

bool rbc_listClas::Event_DragRow(QMimeData *drag, int row)
{
    Q_UNUSED(row); // the selection is dragged, wherever the drag began
    const int selected = listIndex();
    if (!drag || selected < 0) return false;
    drag->setData(kDragId, cell(selected, 0).toUtf8());
    drag->setData(kDragName, cell(selected, 2).toUtf8());
    return true;
}

void rbc_listClas::startDrag(Qt::DropActions supportedActions)
{
    auto *data = new QMimeData;
    const QModelIndex current = currentIndex();
    if (!Event_DragRow(data, current.isValid() ? current.row() : -1)) {
        delete data;
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions & (Qt::CopyAction | Qt::MoveAction) ? supportedActions : Qt::CopyAction);
}

// ---- import ---------------------------------------------------------------------------

void rbc_listClas::dataImport(rbc_mprtCore *importer)
{
    auto *parser = dynamic_cast<rbc_mprtClas *>(importer);
    if (!parser || parser->failed()) return; // a file that could not be read was told
    const QString title = QStringLiteral("Import Alert");
    if (!parser->hasEntries()) {
        App()->alertUser(0, title, QStringLiteral("There are no categories available for import."));
        return;
    }
    if (!parser->checkOwner(App()->userID()) &&
        !mDialog::ask(window(), mDialog::Icon::Note, QStringLiteral("The imported categories belong to another user."),
                      QStringLiteral("Do you want to add them to your categories?"), QStringLiteral("Add"), false))
        return;
    QList<mImportRecords::Category> list;
    parser->getCategories(list);
    QString why;
    mDatabase *db = dbModel();
    bool done = false;
    if (!db || !db->connect()) {
        why = QStringLiteral("the journal file can't be opened");
    } else {
        QSet<qint32> used;
        mTransaction t(*db);
        done = t.started() && db->read(QStringLiteral("select id from clas"), {}, [&](const mDatabase::Row &row) {
            used.insert(row.toInt(0));
            return true;
        });
        const QString today = mDatabase::today();
        for (const mImportRecords::Category &c : list) {
            if (!done) break;
            const qint32 key = mRecordKey::freeKey(used, c.id);
            if (key == 0) {
                done = false;
                break;
            }
            db->exec(QStringLiteral("insert into clas (id, ownr, name, dadd, vers) values (?, ?, ?, ?, ?)"),
                     {key, App()->userID(), mDatabase::text(c.name), today, mSchema::kListVersion});
            done = !db->error();
            used.insert(key);
        }
        if (done) done = t.commit();
        if (!done) why = db->errorText();
        db->close();
    }
    if (!done) {
        parser->setFailed();
        App()->alertUser(1, title,
                         QStringLiteral("The categories of \"%1\" could not be imported: %2. Nothing was imported.")
                             .arg(parser->fileName(), why));
        return;
    }
    update();
}
