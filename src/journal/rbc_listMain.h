#pragma once
// The journal's entry list: the logged-in account's entries of table `main`,
// one row per entry with eight cells (see Column). Columns 0, 1, 2 and 7 have
// no width: they hold the key and the private, event and uncertain marks ("*"
// for true) that the row colours, the drag and the editor read back.
//
// A reload reads the category names once, then reads the rows on a thread of
// its own (rbc_listData::dataReader): the first screen of rows shows at once,
// the rest follow from the event loop, and every command that needs them all
// (Select All, End, search, go to, sort, print, export, writes) waits for them
// first. Each enciphered text is deciphered with one cipher keyed once; row
// colours are worked out when a row is painted, from the hidden cells and the
// preferences "dprv"/"dhue" (private) and "umrk"/"uhue" (uncertain dates).
//
// The query narrows by the View condition and orders by the order clause,
// both made of fixed texts only (viewCondition, orderClause): the condition
// follows the checked View item, the clause the last header click.
//
// The Search menu works on the rows as shown: Find... asks for criteria
// (wind_srchMain) and keeps them for Find Next and Find Previous, which look
// forwards or backwards from the selected row, round the end of the list, and
// select the first row that matches; Go To... selects a row by its line
// number (wind_goto).
//
// A header click on the journal list sorts the rows in memory when `rowsCurrent()` (rbc_listData):
// `rbc_listMain::sortOrder` orders as the query would (null, numbers, text, blobs; bytes; equal values by key; an
// enciphered text as it reads) from each row's tag (the kinds of the stored values, the category key) and the values
// a reload keeps aside where a cell differs from the stored one, many rows in parts on threads of their own
// (`setSortParts` for tests); `reorderRows` applies it as one reset, and `rbc_listModel::reorder` only maps shown
// rows to where they stay stored (walk many rows as stored: `storedRow`, `shownRows`). Otherwise the click reloads.
// Values kept aside ride in the row's tag (a QByteArray: the bits, then each value's length and bytes). An order by
// "desc" with enciphered texts is that order, not the engine's: a reload in it sorts in memory too
// (`rbc_listMain::sortAsRead`), and print and export (`rbc_prntMain`/`rbc_xprtMain::sortAsRead`) sort their texts'
// block as they read, equal ones by key. The sorting itself is store/mEngineOrder.h (widget-free); the tag's layout
// is journal/mainRowTag.h; the reading in parts is journal/rbc_listMainReader.cpp.
#include "dialogs/wind_srchMain.h"
#include "records/rbc_listData.h"
#include "store/mJournal.h"

#include <QSet>

class QMimeData;
class rbc_mprtMain;
class rbc_prntMain;
class rbc_xprtMain;

class rbc_listMain : public rbc_listData {
    Q_OBJECT
public:
    enum Column { ColKey, ColPriv, ColEvnt, ColDesc, ColSdat, ColEdat, ColClas, ColDunk, ColCount };

    // The cell texts of a true flag, an entry without category and an open end.
    static const QString kMark;
    static const QString kNoCategory;
    // The category cell of an entry filed under a category while the names could not be read.
    static const QString kUnreadCategory;
    static const QString &kContinuing; // mJournal::kContinuing
    // What a search over rows read from a damaged journal file is told: it went only through the `count`
    // entries `which` ("read before the damage"), the file named by `db`'s damage.
    static QString searchedOnly(const mDatabase &db, int count, const QString &which);
    // The drag's raw-data types, in the order they are put, and the cell each holds.
    static const QStringList kDragTypes;
    static const QList<int> kDragCells;
    // The raw-data type put after them: the entry's category key, decimal
    // ("0": none). A drag of an older program lacks it.
    static const QString kDragClassKey;
    // Then the journal the entry comes from (journalOfDrag): only a drop into
    // that journal edits the entry; any other takes it as a new entry.
    static const QString kDragJournal;
    // The journal of this session as a drag names it: the journal file of the
    // data folder (its canonical path) and the account's id.
    static QByteArray journalOfDrag();
    // True when the drag comes from this session's journal; false for a drag
    // of another data folder or account, or one that names no journal.
    static bool dragFromThisJournal(const QMimeData *drag);

    explicit rbc_listMain(QWidget *parent = nullptr);

    // How many parts (threads, up to 64) a header click sorts the rows in; 0
    // (the default) chooses by the rows and the processors. Tests set it to sort
    // a few rows in parts.
    static void setSortParts(int parts);
    // How many parts (up to 64) a reload in the order of the keys reads the
    // rows in, side by side on up to 8 threads; 0 (the default) chooses by the
    // span of keys and the processors. Tests set it to read a few rows in parts.
    static void setReadParts(int parts);

    // The application's text cipher under the session key, for the journal's store calls.
    static mJournal::Cipher textCipher();

    // The "Ended" cell of a row: empty for a Milestone; "Continuing" for an
    // Event without stop date or with a stop year of 9999 or later.
    static QString stopCell(bool event, const QString &edat);
    // The query of a reload (one value bound: the account's id).
    QString query() const;

    // The View condition (" and " followed by a condition, or empty) and the
    // order clause (" order by " followed by a column and a direction, or
    // empty) appended to the query, and handed to printing and export.
    QString viewCondition() const { return db_opsView(); }
    QString orderClause() const { return pOrd; }

    // Stores the entry the window's dataAdd builds, and files under its key
    // what was filed for it under other keys before this first save (its
    // note, its immunisation record), in one transaction: all or nothing
    // (mJournal::addEntry). True when stored; false when dataAdd gave none or
    // a step failed, which the user was told: then nothing moved.
    bool addEntry(const mJournal::Filed &filed);
    bool add() override;
    // A new entry's key: one no entry, immunisation record or note of any
    // account is filed under (mJournal::freeKey, the notes file attached).
    // The keys the new entry's own note and immunisation record are filed under count as free for it.
    bool dataFreeKey(mDatabase &db, const QString &table, qint32 start, qint32 &key) override;
    void holdKeys(const QSet<qint32> &held) { m_heldKeys = held; }

    // Deletes, in one transaction, the account's note (notes file) and
    // immunisation record (journal file) filed under an entry key, and with
    // `entry` true the entry itself. Nothing is deleted when the notes file
    // can't be opened or a step fails; the user is told. True when done.
    bool deleteEntry(qint32 key, bool entry);
    // Deletes the selected entry with what is filed under it, after the
    // window's question; reloads only when it went, so that a refused delete
    // leaves the list as it was. True when it went.
    bool deleteSelected();
    void deleteRecord() override { deleteSelected(); }
    // The description the selected row shows (the entry a delete takes), on
    // one line, cut with "…" past 80 characters; empty without a selection.
    QString selectedDescription() const;
    // The start date the selected row shows, as it shows it; empty without a selection.
    QString selectedStart() const;

    // A click on a column's header: the order clause by that column's stored
    // value in the direction the header shows (none for an unsortable column),
    // then the rows in that order: sorted in memory when they are current,
    // else reloaded. True: the rows are never sorted by the list box itself.
    virtual bool HeaderPressed(int column);

    // ---- search and go to ---------------------------------------------------------
    // The Search menu's commands: 0 Find... (asks, keeps the criteria, then
    // looks forwards), 1 Find Next, 2 Find Previous; 1 and 2 do nothing
    // without criteria.
    void search(int direction);
    // True while criteria are kept for Find Next and Find Previous.
    bool hasSearch() const { return pArg && !pArg->isEmpty(); }
    // Asks for a line number and selects that row (clamped to the rows);
    // Cancel keeps the selection.
    void jumpTo();

    // Whether the row's text could not be deciphered (it shows "Fail").
    bool rowUndeciphered(int row) const;

    // The category key of a row's entry (the key whose name its cell shows).
    qint32 rowCategory(int row) const;

    // The eight raw-data items of the row's entry (kDragTypes), then its
    // category key (kDragClassKey) and its journal (kDragJournal); false
    // without a row.
    virtual bool DragRow(QMimeData *drag, int row);

    // ---- answers to the list's own events --------------------------------------
    QString dataPath() override;
    void dataOpen() override;
    // The reload reads in the background: the first rows at once, the rest
    // from the event loop (rbc_listData::dataReader); failures are told once
    // every row is in.
    Reader dataReader(mDatabase &db) override;
    // An order by the entries' texts on rows some of which are enciphered
    // puts them in the order they read in (as a header click does), not in
    // the engine's order of the stored cipher texts.
    void dataLoaded(const QVariant &result) override;
    void update() override;
    // The rows read again, and the entry the window holds, when the journal someone else changed was taken.
    bool readAfresh() override;
    // The query and the user: with the file, all a reload's rows depend on.
    QString dataState() override;
    void dataDelete(mDatabase &db, qint32 key) override;
    // Before the print dialog: reads the journal whole for the printout (the
    // View condition and the list's order handed over); false, the person
    // told why, when there is nothing to print or the journal can't be read.
    bool printReady(rbc_prntMain &printer);
    // Prints the journal on the open printer (a journal printout): the bio
    // sections "pbio" names and, when entries follow, a new page, then the
    // entries in the list's order.
    void dataPrint(rbc_prntMain &printer);
    // Exports the journal (rbc_xprtMain): the assistant's bio sections, then
    // the entries in the list's order (the View condition handed over, not applied).
    void dataExport(rbc_xprtMain &writer);
    quint32 coreRowColour(int column, int row) override;
    void coreMenuEnable() override {}
    // Merges the entries and notes of an import file (the owner question
    // "Merge" when the file is another account's; entries naming categories
    // the account lacks asked about first), then reloads.
    void dataImport(rbc_mprtMain &importer);

protected:
    // The condition of the first checked View item (" and " and the
    // condition), empty for "All" or when none is checked.
    virtual QString db_opsView() const;
    void startDrag(Qt::DropActions supportedActions) override;
    // The journal printer, parser and writer, bound to the events above; the
    // session and the preferences (rbc_listMainMakers.cpp).
    std::unique_ptr<rbc_listDataPrinter> makePrinter() override;
    std::unique_ptr<rbc_listDataImporter> makeImporter() override;
    std::unique_ptr<rbc_listDataExporter> makeExporter() override;
    mSession dataSession() override;
    const Dictionary *dataPrefs() override;

private:
    QSet<qint32> m_heldKeys; // where the new entry in the editor has its own note and record filed
    // The question before a merge whose `lost` entries name categories this
    // account lacks: true to import them without one; "Import Categories
    // First" tells how, and Cancel, like it, merges nothing.
    bool askUncategorized(const rbc_mprtMain &parser, int lost, const QStringList &names);
    // The delete steps on a connected journal database with the notes file attached.
    bool db_deleRows(mDatabase &db, qint32 key, bool entry);
    // Selects the next row, forwards (1) or backwards (2) round the list, that
    // meets the criteria; the selected row itself is tried last. Without a
    // match the selection stays as it was, with a beep and a note that names
    // what was looked for.
    void db_opsSrch(int direction, const Dictionary &args);
    // Whether the row meets the criteria (type, flag, lower-cased value).
    bool db_opsTest(int row, int type, int flag, const QString &value) const;
    // Selects a row alone and brings it into view.
    void selectRow(int row);

    // The order the query would give the rows in memory, sorted by a
    // column's stored value (none: by key); false when a row's value can't be
    // read (a row that didn't come from a reload). Each class of values sorts
    // apart; texts and blobs sixteen bytes at a time from keys gathered once.
    // Many rows are read and sorted in parts, each on a thread of its own.
    bool sortOrder(int column, bool descending, std::vector<int> &order) const;

    // Whether the order clause is by the entries' texts; puts the rows in
    // their order as read when the last reload met an enciphered text.
    bool sortsByText() const;
    void sortAsRead();

    static int s_sortParts;
    static int s_readParts;

    QString pOrd;
    // A reload since the list opened met an enciphered text; a reload is under way.
    bool m_enciphered = false;
    bool m_updating = false;
    // The kept criteria; empty (or null) when there is nothing to repeat.
    searchArguments pArg;
    // Keys whose text could not be deciphered, already reported.
    QSet<qint32> m_undeciphered;
    // What a search tells while the last reload could read only part of the
    // journal (a damaged file); empty after a whole read.
    QString m_partial;
    // A reload whose damage the step that asked for it tells itself.
    bool m_damageToldByStep = false;
    // Before Search and Go To act on the rows: rows read whole from a file that damage has since reached (a
    // check of its pages, when it changed since it last passed one) are read again now, so that the step
    // acts on what the file gives and no later refresh tells the damage again or moves the row it found.
    // `quiet`: the step tells the damage itself (m_partial). True when the rows were read again.
    bool readAgainOverDamage(bool quiet);
};
