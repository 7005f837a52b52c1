#pragma once
// The record list: a list bound to one table of one database file, one record
// per row, the record's key as decimal text in column 0. It owns a database
// object for the file, the printer its table gets and a selection buffer, and
// turns double clicks, its contextual menu and its window's commands into data
// events.
//
// The data events, in this order, are virtual methods that by default call the
// Hook named on_<event>. The list's subclass answers the table's own events
// (dataPath, dataOpen, dataUpdate, dataDelete) by overriding them; the window
// that holds the list answers the record's (dataSelect, dataAdd, dataTable,
// dataEdit, dataCommit, dataConfirm, dataFinal, dataMake) by binding its
// handlers list_xxx_<event> on the hooks.
//
// Print, Import and Export reach the list's subclass the same way: it makes
// its page printer, import parser and export writer (makePrinter,
// makeImporter, makeExporter, each bound to the subclass's own dataPrint,
// dataImport or dataExport); the base makes none. The subclass also answers
// who is logged in (dataSession) and the preferences (dataPrefs).
//
// Records travel as QSqlRecord: an empty record is "no record". Every value is
// bound; the table name is the window's constant answer to dataTable and the
// column names are the record's, both accepted only as plain SQL names.
//
// A list whose reload may be long answers `rbc_listData::dataReader(db)` instead of `dataUpdate`: a function run on
// a thread of its own with its own `mDatabase` (values captured, nothing of the list or `App()` touched) that hands
// `rbc_listModel::Row`s (`rbc_listModel::packed`) to a `RowFeed`. `update()` returns once the first screen of rows
// is in; the rest come from the event loop as one insertion per batch, then `dataLoaded(result)`. `rowsPending()`
// tells rows still coming; `completeRows()` waits for them. Anything that needs every row calls it first (Select
// All/None, End, search, go to, sort, print, export, import, add, commit, delete); a new such command does too.
// Tests catch a list part-way with `rbc_listData::setFirstRows(n, true)` (the rest held until `completeRows`).
//
// A header click while rows arrive (no row selected) sorts the rows in and goes on without waiting:
// `rbc_listData::reorderArriving(order, sorter)` holds the rows that come and adds them in turns, each after the
// list has painted (`paintEvent`; at the latest after 100 ms), putting all in the sorter's order
// (`rbc_listModel::resort`: one layout change, the selection and current row stay with their rows); the last turn,
// or `completeRows`, ends it in the exact order. An enciphering account's text order too.
//
// Record lists derive from `rbc_listData` (records/rbc_listData.h); column 0 of each row is the record key as
// decimal text. Its data events are virtual methods calling `on_<event>` hooks. The list's subclass overrides the
// table's: `dataPath`, `dataOpen` (columns, selection mode), `dataUpdate(db)` (add the rows), `dataDelete(db, key)`
// (delete and commit), and the makers below; it answers `dataSession()` (the logged-in account, `App()->session()`)
// and `dataPrefs()` (the list font): records never call `App()`, and the SQL of the generic list is `store/mRecords`
// (plain names only). The window binds the record's in its constructor, handlers named after the list:
// `list_main->on_dataAdd.bind(this, &wind_main::list_main_dataAdd);` for `dataSelect`, `dataAdd`, `dataTable` (a
// table constant), `dataEdit(rs)`, `dataCommit(rs)`, `dataConfirm(action)`, `dataFinal(action)`, `dataMake`. An
// unbound `dataConfirm` answers false, so it cancels.
//
// Records are `QSqlRecord`s; an empty one means "none". `dataAdd` builds one with `rbc_listData::record(columns,
// values)`, its key from `checkKey(App()->hash(text))`; `dataEdit` reads the row with
// `mDatabase::toText/toInt/toBool`; `dataCommit` returns the row with the editor's values set (only changed columns
// are written; `id` and `ownr` of the logged-in account select the row).
//
// Save: key 0 → `add()`, else `commit(dbKey())`. Both answer true when the record is stored; on false keep the
// editor as it is (a database failure was already reported through `alertUser`). After true clear the editor,
// `dbSetKey(0)` and `update()` the list, which reselects the same position. `edit()` (Edit, double click, Return or
// Enter on the one selected row) raises `dataConfirm(2)`, `dataEdit`, `dataFinal(1)`; `deleteRecord()` (the Delete
// command: `delete` is a C++ keyword) raises `dataConfirm(1)`, `dataDelete` and reloads.
//
// Print, Import, Export: the list's subclass overrides `makePrinter()` (made once when the list opens, kept),
// `makeImporter()` and `makeExporter()` (one per command), each made with `bound<P>(handler)` of
// records/rbc_listDataPrinter.h, rbc_listDataImporter.h, rbc_listDataExporter.h: a P whose
// `printPages`/`storeRecords`/`writeRecords` hands itself, as a P, to the subclass's typed `dataPrint(P &)`,
// `dataImport(P &)`, `dataExport(P &)` (`rbc_listMain`, `rbc_listClas`). No cast back. The base makes none: no
// printer, the import stop message, no export. `print()` opens the printer over the list's window, prints the pages
// and closes it; `setPrinter()` runs the page setup, kept for the list's life.
#include "controls/rbc_listCore.h"
#include "controls/rbc_listModel.h"
#include "core/Hook.h"
#include "store/mDatabase.h"
#include "store/mSession.h"

#include <QHash>
#include <QSqlRecord>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QAction;
class mDatabaseWatch;
class Dictionary;
class rbc_listDataExporter;
class rbc_listDataImporter;
class rbc_listDataPrinter;

class rbc_listData : public rbc_listCore {
    Q_OBJECT
public:
    // Where a reload that reads in the background (dataReader) hands its rows,
    // on the reading thread.
    class RowFeed {
    public:
        virtual ~RowFeed() = default;
        // Hands one row over; false once the reload was given up: stop reading.
        virtual bool add(rbc_listModel::Row &&row) = 0;
        // Hands a run of rows over, whole, after those handed before; false
        // once the reload was given up.
        virtual bool addRows(std::vector<rbc_listModel::Row> &&rows) = 0;
        // What dataLoaded gets once every row is in the list.
        virtual void setResult(const QVariant &result) = 0;
    };
    // A reload's reading, run on a thread of its own with a database object of
    // its own for dataPath's file (not connected: connect and close it there).
    // It touches nothing of the list or the application.
    using Reader = std::function<void(mDatabase &db, RowFeed &feed)>;

    // The rows a reload shows before update() returns (the rest follow from the
    // event loop), and whether the rest wait until completeRows (a test seam:
    // a list caught part-way, whatever the machine's speed).
    static void setFirstRows(int rows, bool holdRest = false);
    // Lets rows held back by setFirstRows go on arriving from the event loop,
    // without waiting for them as completeRows does (the same test seam).
    void releaseHeldRows();

    explicit rbc_listData(QWidget *parent = nullptr);
    ~rbc_listData() override;

    // ---- opening, selection, contextual menu, double click ---------------------
    // Opens the list once: binds the database to dataPath's file, makes the
    // printer of dataTable's table and an empty selection buffer, then raises
    // dataOpen. The first show does it when nobody did before; a data window
    // opens its lists before its own dataOpen.
    void open();
    bool isOpen() const { return m_opened; }
    virtual void Event_Open();
    // Readiness: true when the list has its database and its printer.
    bool coreReady() override;
    // Marks the selection buffer for rebuilding (multiple selection only; it is
    // rebuilt when next read, so a selection step costs no more than its
    // change), then raises dataSelect.
    void coreSelect() override;
    // The contextual items' tags (controls/contextMenu.h).
    enum MenuItem { ItemNew, ItemEdit, ItemExport, ItemImport, ItemPrint };
    // Fills the contextual menu by the list's rows and selection; true to show it.
    virtual bool Event_ConstructContextualMenu(QMenu *base, int x, int y);
    // Carries out a contextual item by its tag; true for the list's own.
    virtual bool Event_ContextualMenuAction(QAction *hitItem);
    // A double click loads the first selected record (edit).
    virtual void Event_DoubleClick();

    // ---- operations --------------------------------------------------------
    // The key of the first selected row (the number its column 0 starts with); 0 without one.
    virtual qint32 getKey() const;
    // Reloads the rows in the list font and selects the row at the position
    // that was selected before (the position, not the key).
    virtual void update();
    // The reload of an activation: the font from the preferences always, the
    // rows only when they may differ from those of the last reload, i.e. when
    // the file changed since (through any connection, of this program or
    // another), dataState() differs, or the list never loaded. For lists whose
    // rows come from dataPath's file and dataState() alone.
    virtual void refresh();
    // A file someone else changed was taken by the store (mDatabase::takenAfresh): the rows are read again (and,
    // in a subclass, what its window holds from the file). False when there was none.
    virtual bool readAfresh();
    bool rowsPending() const override;
    void completeRows() override;
    // What besides the file the rows of a reload depend on (query, user);
    // refresh() reloads when it differs from the last reload's.
    virtual QString dataState() { return {}; }
    // Deletes the record of the first selected row after dataConfirm(1), then reloads.
    virtual void deleteRecord();
    // Inserts the record dataAdd builds. True when it is stored; false when
    // dataAdd gave none or the database failed, which the user was told.
    virtual bool add();
    // Loads the first selected record into the window (dataConfirm(2), dataEdit, dataFinal(1)).
    virtual void edit();
    // Writes back the stored record of `key` owned by the logged-in account
    // through dataCommit. True when the stored record now holds the window's
    // values; false when there was nothing to write to (no such row of the
    // account, dataCommit gave none) or the database failed, which the user was told.
    virtual bool commit(qint32 key);
    // The first key from `start` upward that no row of the table has (0 is
    // never handed out; past 2147483647 comes -2147483648); `start` itself
    // when the table can't be read.
    virtual qint32 checkKey(qint32 start);
    // Whether the last checkKey could not tell a free key (the file gone, damaged, replaced or unreadable): its
    // answer is then no key to file anything under.
    bool keyUnknown() const { return m_keyFailure.has_value(); }
    // Why the last checkKey knew no key free; empty when it did.
    QString keyCause() const;
    // True when the table surely holds no record of `key` owned by the
    // logged-in account; false when it holds one or can't be read.
    virtual bool lacksRecord(qint32 key);
    // The table-wide commands. Import: makes the list's import parser
    // (makeImporter; none: the stop message), opens it over the list's window
    // (cancelled or unusable file: nothing more), reads the file, stores the
    // records (the subclass's dataImport), closes it and beeps unless the
    // parser `failed` (a failure was told, and gets no beep).
    virtual void importRecords();
    // Export: connects the database, makes the list's export writer
    // (makeExporter) and, when it opens over the list's window, writes the
    // records (the subclass's dataExport, the database connected) and closes
    // it; then closes the database. A database that doesn't connect or a list
    // without a writer does nothing. Also when the list has no rows.
    virtual void exportRecords();
    // One print job on the list's printer: when the printer finds something
    // to print (else it tells why not), its print dialog over the list's
    // window, then the pages (the subclass's dataPrint), then the job ends.
    // Nothing without a printer or when the dialog is cancelled.
    virtual void print();
    // The page setup of the list's printer over the list's window; it holds
    // for every later print of this list.
    virtual void setPrinter();

    // A record of the given columns and values, for dataAdd.
    static QSqlRecord record(const QStringList &columns, const QVariantList &values);

    // ---- data events -----------------------------------------------------------
    // The database file; empty leaves the list without data.
    virtual QString dataPath() { return on_dataPath(); }
    // Sets up the columns, selection mode and dragging.
    virtual void dataOpen() { on_dataOpen(); }
    // Adds one row per record (key in column 0); db is connected.
    virtual void dataUpdate(mDatabase &db) { on_dataUpdate(db); }
    // In place of dataUpdate, a reading in the background (db is connected, for
    // what must be read first); none: dataUpdate. update() returns once the
    // first rows (setFirstRows) are in the list, the others come from the
    // event loop; dataLoaded(result) follows the last.
    virtual Reader dataReader(mDatabase &db)
    {
        Q_UNUSED(db);
        return {};
    }
    virtual void dataLoaded(const QVariant &result) { Q_UNUSED(result); }
    // Deletes the record of `key` with what depends on it and commits; db is connected.
    virtual void dataDelete(mDatabase &db, qint32 key) { on_dataDelete(db, key); }
    // The first key from `start` on that is free for a new record of `table`
    // (db connected); false when none is known free (db tells why). The base:
    // no row of the table has it (mRecordKey::freeKey).
    virtual bool dataFreeKey(mDatabase &db, const QString &table, qint32 start, qint32 &key);
    // Checks the pages a change of a record rests on before add and commit
    // decide anything or write (a row that damage hides is no free key and no
    // missing row); db is connected. False stops the change, and db tells why.
    // The base: nothing to check.
    virtual bool dataCheck(mDatabase &db)
    {
        Q_UNUSED(db);
        return true;
    }
    // The selection changed.
    virtual void dataSelect() { on_dataSelect(); }
    // The new record from the window's editor, its key found with checkKey; empty adds nothing.
    virtual QSqlRecord dataAdd() { return on_dataAdd(); }
    // The row an add stores (dataAdd); empty when none: when no key was known free (the table could not be
    // read), that is told and nothing is added.
    QSqlRecord newRecord();
    // The list's table.
    virtual QString dataTable() { return on_dataTable(); }
    // Load the stored record into the editor and take its key.
    virtual void dataEdit(const QSqlRecord &rs) { on_dataEdit(rs); }
    // The stored record with the editor's values written in; empty writes nothing.
    virtual QSqlRecord dataCommit(const QSqlRecord &rs) { return on_dataCommit(rs); }
    // 1: delete the selected record, 2: load another record into the editor. False cancels.
    virtual bool dataConfirm(int action) { return on_dataConfirm(action); }
    // Loading ended (edit passes 1).
    virtual void dataFinal(int action) { on_dataFinal(action); }
    // The contextual item "New": clear the editor for a new record.
    virtual void dataMake() { on_dataMake(); }

    Hook<QString()> on_dataPath;
    Hook<void()> on_dataOpen;
    Hook<void(mDatabase &)> on_dataUpdate;
    Hook<void(mDatabase &, qint32)> on_dataDelete;
    Hook<void()> on_dataSelect;
    Hook<QSqlRecord()> on_dataAdd;
    Hook<QString()> on_dataTable;
    Hook<void(const QSqlRecord &)> on_dataEdit;
    Hook<QSqlRecord(const QSqlRecord &)> on_dataCommit;
    Hook<bool(int)> on_dataConfirm;
    Hook<void(int)> on_dataFinal;
    Hook<void()> on_dataMake;

protected:
    // Tells the user that a write failed on `table` (message: a failedIn
    // template), with its cause: that of `db`, else of the list's database (or the `cause` given); then
    // `after` ("Nothing was deleted.").
    void alertFailure(const QString &message, const QString &table, const mDatabase *db = nullptr,
                      const QString &after = {});
    void alertFailure(const QString &message, const QString &table, const QString &cause, const QString &after = {});
    // The stored row of `key` owned by the account, on the connected database; false when there is none. The
    // file is what the store left, or checked in full first (mDatabase::checkWhole): one removed, replaced or
    // damaged is told by pRDB's cause(). A row the list shows that the read does not give back is checked for:
    // damage that hides it leaves pRDB damaged(); a sound file that lacks it leaves the cause "The record is no longer
    // in the file."
    bool readShown(const QString &name, qint32 key, QSqlRecord &row);
    // The database object (null when the list opened without one), the
    // printer (null for a table without one) and the selection buffer (key to row).
    mDatabase *dbModel() const { return pRDB.get(); }
    // True when the rows are those a reload would read now: loaded, the file
    // unchanged since, and dataState() as it was then.
    bool rowsCurrent();
    // In place of a reload whose rows differ from the current ones in order
    // alone: puts the rows in `order` (as rbc_listModel::reorder), takes the
    // new dataState() as loaded and selects the row at the position that was
    // selected before, as update() does.
    void reorderRows(const std::vector<int> &order);
    // The same while rows are still arriving (rowsPending), without waiting
    // for them: the rows in so far go in `order` at once; the rest are held
    // and, in turns (and at the latest when the last arrives or completeRows
    // is called), added and all rows put in the order `sorter` gives them for
    // every row in, the selected rows and the current row staying with their
    // rows. A sorter that fails leaves the rows as they were added.
    using Sorter = std::function<bool(std::vector<int> &order)>;
    void reorderArriving(const std::vector<int> &order, Sorter sorter);
    rbc_listDataPrinter *dbPrint() const { return pPrt.get(); }
    const QHash<qint32, int> &dbKeys() const;
    // Leaving multiple selection: the buffer keeps what the last change left.
    void selectionModeChanging() override;
    // Makes the database object; null when it can't be made.
    virtual std::unique_ptr<mDatabase> makeDatabase();
    // The list's page printer, made once when the list opens; the import
    // parser of one Import command; the export writer of one Export command.
    // Null (the base): no printing, the import stop message, no export.
    virtual std::unique_ptr<rbc_listDataPrinter> makePrinter();
    virtual std::unique_ptr<rbc_listDataImporter> makeImporter();
    virtual std::unique_ptr<rbc_listDataExporter> makeExporter();
    // The logged-in account whose rows the list shows and writes (the base:
    // nobody), and the preferences for the list font (the base: none, the
    // default font).
    virtual mSession dataSession() { return {}; }
    virtual const Dictionary *dataPrefs() { return nullptr; }

    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Return and Enter on the one selected row open it, as Edit does.
    void keyPressEvent(QKeyEvent *event) override;
    // After a paint, the turn of adding rows held, when one is due.
    void paintEvent(QPaintEvent *event) override;

private:
    struct Load;
    // Adds the rows held (reorderArriving) and puts all in order.
    void addHeld();
    // reorderRows with the rows in so far.
    void putInOrder(const std::vector<int> &order);
    // Gives up a background reading (its rows so far stay).
    void stopReading();
    // Adds the rows the reading handed over since (while rows are held, now
    // or in a turn of their own); after the last, endReading.
    void takeRows(bool now = false);
    // The reading is over: its outcome to dataLoaded.
    void endReading();
    // A turn of adding rows held is due: after the next paint (one is asked
    // for), at the latest after kTurnAtLatest ms; takeTurn takes it once.
    void wantTurn();
    void takeTurn();
    // dataTable's answer when it is a plain SQL name, else empty.
    QString table();
    // Sets the list font from the preferences "lfnt" and "lsiz".
    void applyFont();

    std::unique_ptr<mDatabase> pRDB;
    // Why the last checkKey found no key free (the table could not be read), until an add tells it.
    std::optional<mDatabase::Outcome> m_keyFailure;
    std::unique_ptr<rbc_listDataPrinter> pPrt;
    mutable QHash<qint32, int> pBuf;
    mutable bool m_bufDirty = false;
    // The file's state and dataState() at the last reload (null before the first).
    std::unique_ptr<mDatabaseWatch> m_watch;
    QString m_loadedState;
    bool m_opened = false;
    std::unique_ptr<Load> m_load;
    // While rows arrive into a list put in order: the order and the rows
    // held until they are added in it.
    Sorter m_sorter;
    std::vector<std::vector<rbc_listModel::Row>> m_held;
    bool m_turnWanted = false;
};
