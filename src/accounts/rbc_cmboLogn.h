#pragma once
// The user list of the login window: the login names of all accounts (each
// row tagged with the account's id), and a contextual menu that deletes the
// account whose name is typed, alone or with its whole journal, after a
// caution question and the account's password confirmed in the password
// prompt.
//
// Deletion removes the account row and every row it owns in one transaction
// over all the files (mAccount::remove), so that a failure or a crash leaves
// the account whole to try again; the person is told when it did not complete. When the
// deleted account is the automatic-login account, its automatic-login settings
// and the credential item go too.
#include "records/rbc_cmboData.h"

#include <QByteArray>

class QAction;
class QMenu;

class rbc_cmboLogn : public rbc_cmboData {
    Q_OBJECT
public:
    explicit rbc_cmboLogn(QWidget *parent = nullptr);

    static const QString kDeleteAccount; // "Delete this user's account"
    static const QString kDeleteJournal; // "Delete this user's account and journal"
    // The contextual items' tags (controls/contextMenu.h).
    enum MenuItem { ItemDeleteAccount, ItemDeleteJournal };

    // Appends the two deletion items to `base` when the text is not empty;
    // true when there is a menu to show.
    virtual bool ConstructContextualMenu(QMenu *base, int x, int y);
    // Carries out a chosen deletion item; always false.
    virtual bool ContextualMenuAction(QAction *hitItem);

protected:
    QString dataPath() override;
    bool dataRows(QList<mRecords::Keyed> &rows, QString &why) override;
    // The accounts could not be read: told, naming the file or the folder.
    void dataUnread(const QString &why) override;

    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showMenu(const QPoint &pos);
    // True when the account was deleted.
    bool db_deleProc(qint32 id, bool full);
    void db_deleAutoLogin(qint32 id);
};
