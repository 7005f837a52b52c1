#pragma once
// The category list of the categories window: the logged-in account's own
// categories (table "clas" of the journal file), one name a row in the order
// of the names. Column 0 holds the key (hidden), column 1 stays empty
// (hidden), column 2 the name under "List of Available Categories". The
// shared built-in categories (owner 0) are never listed.
//
// Deleting a category removes it only when the account owns it, and moves
// every journal entry filed under it to category 0 (no category) in the same
// transaction. Saving a category that is no longer among the account's (it
// was deleted meanwhile) is reported and writes nothing.
//
// A row can be dragged: the drag carries the selected row's key and name as
// the raw-data kinds "id" and "name" (categoryDrag).
#include "records/rbc_listData.h"

class QMimeData;
class rbc_mprtClas;
class rbc_prntClas;
class rbc_xprtClas;

class rbc_listClas : public rbc_listData {
    Q_OBJECT
public:
    // The raw-data kinds of a dragged category.
    static const QString kDragId;
    static const QString kDragName;

    explicit rbc_listClas(QWidget *parent = nullptr);

    // The table's events.
    QString dataPath() override;
    void dataOpen() override;
    void dataUpdate(mDatabase &db) override;
    void dataDelete(mDatabase &db, qint32 key) override;
    // The category export on the open category writer: each row in the
    // list's order ("id" column 0, "name" column 2).
    void dataExport(rbc_xprtClas &writer);
    // The category printout on the open category printer: the title,
    // "Patient: " and the account's full name, then each row's name in the
    // list's order, indented, over as many pages as needed.
    void dataPrint(rbc_prntClas &printer);
    // Adds the categories of an import file as the account's own, each under
    // a free key probed upward from its file id, all in one transaction (the
    // question "Add" when the file is another account's), then reloads.
    void dataImport(rbc_mprtClas &parser);

    // Every read and change of the categories checks the pages of `clas` first.
    bool dataCheck(mDatabase &db) override;
    // How many journal entries are filed under the category `key` (what its
    // delete moves to no category), in `count`; false when that can't be
    // told, which the person was told.
    bool filedUnder(qint32 key, qint64 &count);

    // Writes the window's name into the account's category `key`; when the
    // account has no such category any more, says so and writes nothing.
    bool commit(qint32 key) override;

    // The start of a row drag: fills `drag` with the selected row's key and
    // name (whatever `row` the drag began on); false without a selected row.
    virtual bool Event_DragRow(QMimeData *drag, int row);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    // The category printer, parser and writer, bound to the events above.
    std::unique_ptr<rbc_listDataPrinter> makePrinter() override;
    std::unique_ptr<rbc_listDataImporter> makeImporter() override;
    std::unique_ptr<rbc_listDataExporter> makeExporter() override;
    mSession dataSession() override;
    const Dictionary *dataPrefs() override;

private:
    // True when the account owns the category `key` (false when the file can't be read).
    bool isOwned(qint32 key);
};
