#pragma once
// A combo box over the rows of one table: each row shows one column's text
// and carries the record's id as its key. A subclass names the file, the table
// and the column (dataPath, dataTable, dataRecord; the names are constants of
// the subclass, and a name that is not a plain identifier loads nothing), or
// reads its rows through a store module of its own (dataRows). The
// owner calls init once; update reloads and keeps the chosen record. Neither
// init, update nor setKey raises coreSelected or coreChanged.
#include "controls/rbc_cmboCore.h"
#include "store/mRecords.h"

#include <QList>
#include <memory>

class mDatabase;

class rbc_cmboData : public rbc_cmboCore {
    Q_OBJECT
public:
    explicit rbc_cmboData(QWidget *parent = nullptr);
    ~rbc_cmboData() override;

    // Chooses the row of that id; an id no row carries changes nothing.
    virtual void setKey(qint32 key);
    // The id of the chosen row; 0 when no row is chosen (also while a typed
    // text is no row's).
    virtual qint32 getKey() const;
    // Reloads the rows in the order the table gives them and chooses the
    // record chosen before, if it is still there. A typed text that is no
    // row's stays as it is. Rows that can't be read leave the list as it was
    // (no row is taken for gone) and raise dataUnread.
    virtual void update();
    // Makes the database object on dataPath's file and loads the rows; a
    // subclass without a file loads nothing.
    virtual void init();

protected:
    virtual mDatabase *dbModel() const { return pRDB.get(); }

    // ---- events, answered by the subclass ---------------------------------
    // The database file; empty for none.
    virtual QString dataPath() { return {}; }
    virtual QString dataTable() { return {}; }
    virtual QString dataRecord() { return {}; }
    // The rows to list, in order; false when they can't be read, with `why`
    // the cause in words where it is known (mDatabase::cause). By default the
    // dataRecord column of every row of dataTable in dbModel's file.
    virtual bool dataRows(QList<mRecords::Keyed> &rows, QString &why);
    // The rows could not be read (`why` as dataRows gives it): the subclass
    // tells the person; by default nothing.
    virtual void dataUnread(const QString &why) { Q_UNUSED(why); }

private:
    std::unique_ptr<mDatabase> pRDB;
};
