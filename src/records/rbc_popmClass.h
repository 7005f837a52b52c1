#pragma once
// The category pop-up: the logged-in account's own categories (by name), a
// separator, the shared categories (owner 0, by name), a separator and
// "UNCATEGORIZED" (key 0). A row's key is the category's id. The rows are read
// from the journal file when the pop-up is made and again on update. No other
// account's category is ever shown. Names need not be unique: a category is
// told by its key, never by its name.
//
// Categories that can't be read are told (naming the file and the cause) and
// never shown as a shorter list: the pop-up then offers the one row
// kUnread and keeps the key it is given (getKey answers it), so a window that
// saves the key writes back what was stored.
#include "rbc_popmRrcd.h"
#include "store/mCategories.h"
#include "store/mSession.h"

#include <memory>

class mDatabase;

class rbc_popmClass : public rbc_popmRrcd {
    Q_OBJECT
public:
    static const QString kUncategorized;
    static const QString kUnread; // the one row while the categories can't be read

    // session: the account whose own categories are shown (none when its id is 0).
    explicit rbc_popmClass(const mSession &session, QWidget *parent = nullptr);
    ~rbc_popmClass() override;

    // Reloads the rows and shows the same category again, by its key (whatever
    // its name is now), or "UNCATEGORIZED" when it is gone. No change event;
    // the previous key is 0. When the journal file can't be read whole, the
    // rows and the choice stay as they were.
    virtual void update();
    // True when the chosen category is "Immunization Record" (key 2).
    virtual bool isImmunisation() const { return getKey() == 2; }
    // While the categories can't be read, the key given is kept and answered.
    qint32 getKey() const override;
    void setKey(qint32 key) override;

    // Whether `text`, a failure to read the categories (mCategories::unreadText),
    // is yet to be told: true once for each cause, whichever list or pop-up
    // meets it first (one message per step, however many read them); a pop-up
    // that opens tells its own again.
    static bool untold(const QString &text);
    // A window that opens starts a step of its own: what it can't read is told again.
    static void forgetTold();

    // The keys of the categories named exactly `name`: the account's own ones
    // when it has one of that name (they come first), else the shared ones.
    QList<qint32> keysNamed(const QString &name) const;

protected:
    QString rcrdList() override { return {}; }
    void rcrdInit() override;
    // The last row: "UNCATEGORIZED" once the rows are read.
    int rcrdDefault() override { return count() - 1; }
    virtual mDatabase *dbModel() const { return pRDB.get(); }

private:
    // The two groups as read; whole only when both were.
    struct Rows {
        bool whole = false;
        QList<mCategories::Category> own, shared;
        QString why; // the cause when they could not be read whole
    };
    // Tells the person that the categories could not be read (untold causes only).
    void tellUnread(const QString &why);
    Rows db_opsRead();
    void db_opsFill(const Rows &rows);
    void db_opsUpdt();
    void addCategories(const QList<mCategories::Category> &rows);

    std::unique_ptr<mDatabase> pRDB;
    mSession m_session;
    int m_ownRows = 0; // rows 0 to m_ownRows - 1 are the account's own
    bool m_unread = false;
    qint32 m_heldKey = 0; // the key given while unread
    static QString s_told;
};
