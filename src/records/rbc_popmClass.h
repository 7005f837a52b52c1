#pragma once
// The category pop-up: the logged-in account's own categories (by name), a
// separator, the shared categories (owner 0, by name), a separator and
// "UNCATEGORIZED" (key 0). A row's key is the category's id. The rows are read
// from the journal file when the pop-up is made and again on update. No other
// account's category is ever shown.
#include "rbc_popmRrcd.h"
#include "store/mCategories.h"
#include "store/mSession.h"

#include <memory>

class mDatabase;

class rbc_popmClass : public rbc_popmRrcd {
    Q_OBJECT
public:
    static const QString kUncategorized;

    // session: the account whose own categories are shown (none when its id is 0).
    explicit rbc_popmClass(const mSession &session, QWidget *parent = nullptr);
    ~rbc_popmClass() override;

    // Reloads the rows and shows the category of the same name again, or
    // "UNCATEGORIZED" when no row has that name any more.
    virtual void update();
    // True when the chosen category is "Immunization Record" (key 2).
    virtual bool isImmunisation() const { return getKey() == 2; }

protected:
    QString rcrdList() override { return {}; }
    void rcrdInit() override;
    // The last row: "UNCATEGORIZED" once the rows are read.
    int rcrdDefault() override { return count() - 1; }
    virtual mDatabase *dbModel() const { return pRDB.get(); }

private:
    void db_opsUpdt();
    void addCategories(const QList<mCategories::Category> &rows);

    std::unique_ptr<mDatabase> pRDB;
    mSession m_session;
};
