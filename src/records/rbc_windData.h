#pragma once
// The data window: an editing window bound to one database file. It opens its
// record lists, binds a database object to the file dataPath names, sets the
// record key to 0 and raises dataOpen; before every menu pass it restores the
// record items of the File menu ("Save Record", "Edit Record", "Delete Record",
// items 1 and 2 shown) and raises dataMenuEnable. It also finds free keys,
// seeds them from a text's hash and asks the three standard confirmations,
// each switched on by its bit of the preference "mflg".
//
// The base answers editOpen and editMenuEnable itself (final): a window built
// on it learns of its open through dataOpen and of the enabling through
// dataMenuEnable.
//
// Data windows derive from `rbc_windData` (records/rbc_windData.h). It answers `editOpen` and `editMenuEnable` itself
// (final): it opens the window's record lists, binds `dbModel()` to the file `dataPath()` names, sets `dbKey()` to 0
// and raises `dataOpen`; before each menu pass it restores File items 0–2 ("Save Record", "Edit Record", "Delete
// Record", items 1 and 2 shown) and raises `dataMenuEnable`. Questions: `dbConfirm(1)` delete records, `(2)` discard
// changes, `(4)` delete notes, each asked only while its bit of "mflg" is set. `mayDiscard()` is the discard test (no
// change, or the person lets it go); `closeOrKeep(event)` is a closeEvent that keeps the window unless
// `mayDiscard()`. A window holding edits asks in its closeEvent alone (its Cancel button just closes): then Cancel,
// Escape, Close Window, the close box, Log Out and Quit (the application closes the modal window first) all ask once.
// tests/app/tst_discard walks every such window and way out; a new window that holds edits adds a row there.
#include "controls/rbc_windEdit.h"

#include <functional>
#include <memory>

class Dictionary;

class mDatabase;

class rbc_windData : public rbc_windEdit {
    Q_OBJECT
public:
    explicit rbc_windData(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~rbc_windData() override;

    // The confirmations of dbConfirm; each is also its bit of "mflg".
    enum Confirm { ConfirmDelete = 1, ConfirmDiscard = 2, ConfirmDeleteNotes = 4 };

protected:
    // The answers to the editing base's events.
    void editOpen() final;
    void editMenuEnable() final;

    // Events.
    // The window's database file; empty leaves the window without one (no dataOpen).
    virtual QString dataPath() { return {}; }
    virtual void dataOpen() {}
    virtual void dataMenuEnable() {}

    // The database object (null before the open or when the window has no file).
    mDatabase *dbModel() const { return pRDB.get(); }
    // The key of the record the window shows; 0 for a new record or none.
    qint32 dbKey() const { return pKey; }
    void dbSetKey(qint32 key) { pKey = key; }
    // The first key from `start` upward that no row of `table` has (0 is never
    // handed out; past 2147483647 comes -2147483648); `start` itself when the
    // table can't be read. The table name must be a constant.
    qint32 dbCheckKey(const QString &table, qint32 start);
    // The seed of a new key: the application's hash of the text.
    qint32 dbHash(const QString &text) const;
    // Asks the confirmation of `action` (ConfirmDelete, ConfirmDiscard,
    // ConfirmDeleteNotes) when its bit of "mflg" is set; false when the user
    // cancels. True without asking when the bit is clear or "mflg" can't be read.
    // `more`, when given, follows the explanation (what else the step does).
    bool dbConfirm(int action, const QString &more = {});
    // Whether dbConfirm(action) asks: its bit of "mflg" is set.
    bool dbAsks(int action);
    // True when the window holds no unsaved change, or the person lets it go
    // (the discard question, when its bit is set).
    bool mayDiscard() { return !isChanged() || dbConfirm(ConfirmDiscard); }
    // A close that keeps the window (the event ignored) unless mayDiscard
    // lets the changes go; a window's closeEvent may answer with it.
    void closeOrKeep(QCloseEvent *event);

    // Makes the database object; null when it can't be made.
    virtual std::unique_ptr<mDatabase> makeDatabase();

public:
    // What a data window needs of the program: its preferences (for "mflg") and
    // its fatal alert. app/ installs it (installFactories); without it no
    // confirmation is asked and a fatal failure is only shown.
    struct Program {
        std::function<const Dictionary *()> prefs;
        std::function<void(const QString &title, const QString &message)> fatal;
    };
    static void setProgram(Program program);

private:
    std::unique_ptr<mDatabase> pRDB;
    qint32 pKey = 0;
};
