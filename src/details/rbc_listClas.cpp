/*
 * Fills the category list from the mCategories store and serves it to export, print, drag, import
 * and delete. dataUpdate puts the key in column 0 and the name in column 2; export, print and drag
 * then read those cells, not the database, so they give what the list last loaded. dataUpdate,
 * dataCheck and dataDelete work on a database handed to them, while filedUnder, isOwned and
 * dataImport connect through dbModel and close it again themselves. Saving passes through commit,
 * which checks ownership before the base class writes.
 */
#include "rbc_listClas.h"
#include "records/rbc_popmClass.h"

#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "export/rbc_xprtClas.h"
#include "import/rbc_mprtClas.h"
#include "print/rbc_prntClas.h"
#include "records/rbc_listDataExporter.h"
#include "records/rbc_listDataImporter.h"
#include "records/rbc_listDataPrinter.h"
#include "store/mCategories.h"
#include "store/mDatabase.h"
#include "store/mSchema.h"
#include "store/mRecordKey.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>

// These two names are the contract between both ends of a drag: Event_DragRow writes under them,
// and the window's details group accepts and reads the same two.
const QString rbc_listClas::kDragId = QStringLiteral("id");
const QString rbc_listClas::kDragName = QStringLiteral("name");

namespace {
const QString kMissingTitle = QStringLiteral("Custom Categories");
const QString kMissing = QStringLiteral("The category could not be saved: it is no longer among your categories. "
                                        "It may have been deleted after it was loaded.");
} // namespace

rbc_listClas::rbc_listClas(QWidget *parent) : rbc_listData(parent) {}

QString rbc_listClas::dataPath() { return App()->path2Main(); }

void rbc_listClas::dataOpen()
{
    // The two hidden columns still answer cell(), which is how the key reaches export and drag
    // without being shown.
    setColumnCount(3);
    setHeadings({QString(), QString(), QStringLiteral("List of Available Categories")});
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hideColumn(0);
    hideColumn(1);
    // One selected row at most: Event_DragRow takes listIndex() as the row meant.
    setMultipleSelection(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void rbc_listClas::dataUpdate(mDatabase &db)
{
    QList<mCategories::Category> found;
    // Categories that can't be read whole are told, and none is listed: never a shorter list as if whole.
    // Told once in a step, whichever list or pop-up of categories meets the cause first (rbc_popmClass::untold).
    const auto tell = [&db] {
        const QString text = mCategories::unreadText(db.cause());
        if (rbc_popmClass::untold(text)) App()->alertUser(1, mSchema::kErrorTitle, text);
    };
    bool read = mCategories::list(db, dataSession().id, found);
    // The journal someone else changed, found sound and taken: told, and its categories listed as it holds them.
    if (!read && mDatabase::isChangedCause(db.cause())) {
        tell();
        read = mCategories::list(db, dataSession().id, found);
    }
    // The read is repeated once at most. A failure that remains, from the first or the second try,
    // ends here before a row is added.
    if (!read) {
        tell();
        return;
    }
    for (const mCategories::Category &c : found) addRow({QString::number(c.id), QString(), c.name});
}

bool rbc_listClas::dataCheck(mDatabase &db) { return mCategories::check(db); }

bool rbc_listClas::filedUnder(qint32 key, qint64 &count)
{
    // The count is good only if connecting and counting both succeed. The database is closed on
    // either outcome, before the alert goes up.
    mDatabase *db = dbModel();
    const bool told = db && db->connect() && mCategories::filedUnder(*db, key, count);
    if (db) db->close();
    if (!told)
        App()->alertUser(1, mSchema::kErrorTitle,
                         mSchema::failedIn(mSchema::kReadFailed, mSchema::kMain, db) + QStringLiteral(" Nothing was deleted."));
    return told;
}

void rbc_listClas::dataDelete(mDatabase &db, qint32 key)
{
    // Only a category of the account goes; its entries fall back to no
    // category in the same step, or neither happens.
    // A category the query doesn't find is left alone without a word; a
    // delete the file refused is told with its cause, and the rows stay.
    if (!mCategories::remove(db, key, dataSession().id) && db.error())
        alertFailure(mSchema::kDeleteFailed, mSchema::kClas, &db, QStringLiteral("Nothing was deleted."));
}

std::unique_ptr<rbc_listDataPrinter> rbc_listClas::makePrinter()
{
    // The callback holds a bare pointer to this list, so the printer must not run it after the
    // list is destroyed. The importer and exporter below are bound in the same way.
    return rbc_listDataPrinter::bound<rbc_prntClas>([this](rbc_prntClas &printer) { dataPrint(printer); });
}

std::unique_ptr<rbc_listDataImporter> rbc_listClas::makeImporter()
{
    return rbc_listDataImporter::bound<rbc_mprtClas>([this](rbc_mprtClas &parser) { dataImport(parser); });
}

std::unique_ptr<rbc_listDataExporter> rbc_listClas::makeExporter()
{
    return rbc_listDataExporter::bound<rbc_xprtClas>([this](rbc_xprtClas &writer) { dataExport(writer); });
}

mSession rbc_listClas::dataSession() { return App()->session(); }

const Dictionary *rbc_listClas::dataPrefs() { return App()->prefs(); }

void rbc_listClas::dataExport(rbc_xprtClas &writer)
{
    for (int row = 0; row < rowCount(); ++row) {
        Dictionary r;
        r.setValue(QStringLiteral("id"), cell(row, 0));
        r.setValue(QStringLiteral("name"), cell(row, 2));
        writer.exportCategory(r);
    }
}

void rbc_listClas::dataPrint(rbc_prntClas &printer)
{
    printer.printTitle(rbc_prntClas::kTitle);
    QString patient = QStringLiteral("Patient: %NOM%");
    patient.replace(QStringLiteral("%NOM%"), App()->userFull());
    printer.printHeader(patient);
    // stopped() is asked before each row, so a stopped printout ends between two names and the
    // remaining rows are skipped.
    for (int row = 0; row < rowCount() && !printer.stopped(); ++row) printer.printLine(1, cell(row, 2));
}

// Answers false only when the categories were read and the key is not the account's. A failed
// connect or read answers true, so commit goes on to the base class and no one is told that the
// category is gone when that isn't known.
bool rbc_listClas::isOwned(qint32 key)
{
    mDatabase *db = dbModel();
    if (!db || !db->connect()) return true; // the base's commit reports the failure
    bool readable = false;
    const bool owned = mCategories::isOwned(*db, key, dataSession().id, readable);
    db->close();
    // With readable false and owned false the answer is true; with readable true it is owned
    // itself.
    return !readable || owned;
}

bool rbc_listClas::commit(qint32 key)
{
    // Key 0 names no stored category and skips the check. isOwned has closed its connection again
    // before the base's commit starts.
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
    // The key travels as decimal text: 42 is sent as "42", and the window's drop handler turns it
    // back into a number.
    drag->setData(kDragId, cell(selected, 0).toUtf8());
    drag->setData(kDragName, cell(selected, 2).toUtf8());
    return true;
}

void rbc_listClas::startDrag(Qt::DropActions supportedActions)
{
    auto *data = new QMimeData;
    const QModelIndex current = currentIndex();
    // Until setMimeData hands it to the drag, the data belongs to this function, so a refused drag
    // must delete it here.
    if (!Event_DragRow(data, current.isValid() ? current.row() : -1)) {
        delete data;
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The & binds before the ?:, so the list's own actions are offered when copy or move is among
    // them, and otherwise copy alone.
    drag->exec(supportedActions & (Qt::CopyAction | Qt::MoveAction) ? supportedActions : Qt::CopyAction);
}

// ---- import ---------------------------------------------------------------------------

void rbc_listClas::dataImport(rbc_mprtClas &parser)
{
    if (parser.failed()) return; // a file that could not be read was told
    const QString title = QStringLiteral("Import Alert");
    if (!parser.hasEntries()) {
        App()->alertUser(0, title, QStringLiteral("There are no categories available for import."));
        return;
    }
    // The question comes up only when the owner differs, and declining it leaves before the
    // database is opened.
    if (!parser.checkOwner(dataSession().id)
        && !mDialog::ask(window(), mDialog::Icon::Note,
                         QStringLiteral("The imported categories belong to another user."),
                         QStringLiteral("Do you want to add them to your categories?"), QStringLiteral("Add"), false))
        return;
    QList<mImportRecords::Category> list;
    parser.getCategories(list);
    QString why;
    mDatabase *db = dbModel();
    bool done = false;
    // Either branch can leave done false; the reason for the message below then comes from here or
    // from addImported.
    if (!db || !db->connect()) {
        why = QStringLiteral("the journal file can't be opened");
    } else {
        done = mCategories::addImported(*db, dataSession().id, list, why);
        db->close();
    }
    if (!done) {
        parser.setFailed();
        App()->alertUser(1, title,
                         mSchema::importFailed(
                             QStringLiteral("The categories of \"%1\" could not be imported").arg(parser.fileName()),
                             why, db ? db->cause() : QString(), dataSession().files.journal,
                             QStringLiteral("Nothing was imported.")));
        return;
    }
    update();
}
