#include "rbc_cmboLogn.h"
#include "wind_pwrd.h"

#include "controls/contextMenu.h"
#include "dialogs/prefsWrite.h"

#include "core/kvJL_logn.h"
#include "store/mAccount.h"
#include "store/mPrefKeys.h"
#include "core/mBusy.h"
#include "core/mDialog.h"
#include "store/mRecordKey.h"
#include "store/mDatabase.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

const QString rbc_cmboLogn::kDeleteAccount = QStringLiteral("Delete this user's account");
const QString rbc_cmboLogn::kDeleteJournal = QStringLiteral("Delete this user's account and journal");

namespace {
// The deletion is one step over every file: when it fails, nothing of the account is gone.
// The cause, when there is one, goes between the two sentences.
const QString kNotChanged = QStringLiteral("Nothing was deleted: the database file %DBF% could not be changed.");
const QString kTryAgain = QStringLiteral("Please try again.");

const QString kNothingDeleted = QStringLiteral("Nothing was deleted: the file %DBF% is damaged.");

const QString kDeleteTitle = QStringLiteral("Delete Account");
const QString kDeleted = QStringLiteral("The account \"%NOM%\" was deleted.");
const QString kWrongPassword = QStringLiteral("The password is not correct. The account was not deleted.");
const QString kNoAccount = QStringLiteral("There is no account named \"%NOM%\".");
} // namespace

rbc_cmboLogn::rbc_cmboLogn(QWidget *parent) : rbc_cmboData(parent)
{
    if (QLineEdit *edit = lineEdit()) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint &pos) { showMenu(edit->mapTo(this, pos)); });
    }
}

QString rbc_cmboLogn::dataPath() { return App()->path2User(); }

bool rbc_cmboLogn::dataRows(QList<mRecords::Keyed> &rows, QString &why)
{
    bool read = false;
    const QList<mAccount::Listed> accounts =
        mAccount::list(dbModel() ? dbModel()->path() : QString(), &read, &why);
    rows.clear();
    for (const mAccount::Listed &a : accounts) rows.append({a.id, a.user});
    return read;
}

void rbc_cmboLogn::dataUnread(const QString &why)
{
    App()->alertUser(1, QStringLiteral("Login Error"), mAccount::unreadText(why));
}

void rbc_cmboLogn::contextMenuEvent(QContextMenuEvent *event) { showMenu(event->pos()); }

void rbc_cmboLogn::showMenu(const QPoint &pos)
{
    contextMenu::run(
        this, mapToGlobal(pos), [&](QMenu *menu) { return ConstructContextualMenu(menu, pos.x(), pos.y()); },
        [this](QAction *chosen) { return ContextualMenuAction(chosen); });
}

bool rbc_cmboLogn::ConstructContextualMenu(QMenu *base, int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    if (!base || currentText().isEmpty()) return false;
    contextMenu::add(base, kDeleteAccount, ItemDeleteAccount);
    contextMenu::add(base, kDeleteJournal, ItemDeleteJournal);
    return true;
}

bool rbc_cmboLogn::ContextualMenuAction(QAction *hitItem)
{
    const int chosen = contextMenu::tag(hitItem);
    const bool full = chosen == ItemDeleteJournal;
    if (!full && chosen != ItemDeleteAccount) return false;

    // The typed name must be a listed one, exactly: a name that is no account's
    // is told as that (once the users file is found whole: a row damage hides
    // is no missing account), and nothing else happens; the name stays typed.
    // Of two rows with the name, the last is chosen.
    int row = -1;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == currentText()) row = i;
    if (row < 0) {
        QString why;
        if (!mAccount::usersWhole(App()->path2User(), &why))
            App()->alertUser(1, QStringLiteral("Login Error"), mDatabase::withCause(QStringLiteral("Nothing was deleted."), why));
        else
            mDialog::show(window(), mDialog::Icon::Caution, kDeleteTitle,
                          mRecordKey::fill(kNoAccount, QStringLiteral("%NOM%"), currentText()),
                          QStringLiteral("Nothing was deleted."), {QStringLiteral("OK")}, false);
        return false;
    }
    const QString message =
        full ? QStringLiteral("You are about to delete this user's account and journal.  Do you want to continue?")
             : QStringLiteral("You are about to delete this user account.  Do you want to continue?");
    const QString info = full ? QStringLiteral("All data that belongs to this user will be completely lost.")
                              : QStringLiteral("This user's health journal may become unreadable as a result.");
    // Return keeps the account: only a deliberate "Yes" goes on to delete it.
    if (!mDialog::ask(window(), mDialog::Icon::Caution, message, info, QStringLiteral("Yes"), false, true))
        return false;

    setChoice(row);
    const bool deleted = db_deleProc(getKey(), full);
    setEditText(QString());
    // A refused deletion changed no row: the list stays as it is.
    if (deleted) update();
    return false;
}

bool rbc_cmboLogn::db_deleProc(qint32 id, bool full)
{
    if (id == 0) return false;
    QByteArray digest;
    {
        QPointer<wind_pwrd> prompt = new wind_pwrd(window());
        prompt->prompt(window(), currentText());
        if (!prompt) return false;
        digest = prompt->password();
        delete prompt;
    }
    if (digest.isEmpty()) return false; // the prompt was cancelled
    const mBusy busy;
    // One transaction over every file: the account goes wholly or not at all.
    QString failed, cause;
    switch (mAccount::remove(App()->accountFiles(), id, digest, full, &failed, &cause)) {
    case mAccount::Removal::Done: break;
    case mAccount::Removal::WrongPassword:
        mDialog::show(window(), mDialog::Icon::Caution, kDeleteTitle, kWrongPassword, {}, {QStringLiteral("OK")},
                      false);
        return false;
    case mAccount::Removal::Damaged:
        App()->alertUser(1, QStringLiteral("Login Error"), mRecordKey::fill(kNothingDeleted, QStringLiteral("%DBF%"), failed));
        return false;
    case mAccount::Removal::Failed:
        App()->alertUser(1, QStringLiteral("Login Error"),
                         mDatabase::withCause(mRecordKey::fill(kNotChanged, QStringLiteral("%DBF%"), failed), cause, kTryAgain));
        return false;
    }
    db_deleAutoLogin(id);
    mDialog::show(window(), mDialog::Icon::Note, kDeleteTitle,
                  mRecordKey::fill(kDeleted, QStringLiteral("%NOM%"), currentText()), {}, {QStringLiteral("OK")},
                  false);
    return true;
}

void rbc_cmboLogn::db_deleAutoLogin(qint32 id)
{
    Dictionary *p = App()->prefs();
    if (!p || p->integer(mPrefKeys::auid) != id) return;
    p->setValue(mPrefKeys::alog, false);
    p->setValue(mPrefKeys::auid, 0);
    p->setValue(mPrefKeys::aunm, QString());
    p->setValue(mPrefKeys::apwd, QByteArray());
    // Saved at once: the keyring's item goes, and a keyring that keeps it is
    // told, as is a preferences file that could not be written.
    savePrefsTold();
}
