#include "rbc_cmboLogn.h"
#include "wind_pwrd.h"

#include "controls/contextMenu.h"

#include "core/kvJL_logn.h"
#include "store/mAccount.h"
#include "store/mDatabase.h"
#include "store/mPrefKeys.h"
#include "core/mDialog.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

using namespace mSchema;

const QString rbc_cmboLogn::kDeleteAccount = QStringLiteral("Delete this user's account");
const QString rbc_cmboLogn::kDeleteJournal = QStringLiteral("Delete this user's account and journal");

namespace {
const QString kIncomplete = QStringLiteral(
    "The account was not deleted completely: the database file %DBF% could not be changed.  Please try again.");

const QString kDeleteTitle = QStringLiteral("Delete Account");
const QString kDeleted = QStringLiteral("The account \"%NOM%\" was deleted.");
const QString kWrongPassword = QStringLiteral("The password is not correct. The account was not deleted.");

// Deletes the rows of `id` from the tables of one file in one transaction;
// each pair is a table and the column that holds the account id (constants).
// True when every table was handled and the commit succeeded.
bool deleteRows(const QString &file, const QList<std::pair<QString, QString>> &tables, qint32 id)
{
    if (file.isEmpty()) return false;
    mDatabase db(file);
    if (!db.connect() || !db.transaction()) return false;
    for (const auto &[table, column] : tables) {
        db.exec(QStringLiteral("delete from %1 where %2=?").arg(table, column), {id});
        if (db.error()) {
            db.rollback();
            return false;
        }
    }
    if (db.commit()) return true;
    db.rollback();
    return false;
}

// True when the account row `id` is the only one with that id and its stored
// digest equals `password` byte for byte; an empty digest never matches.
bool passwordMatches(mDatabase &db, qint32 id, const QByteArray &password)
{
    if (password.isEmpty()) return false;
    const QList<QVariantList> r = db.rows(QStringLiteral("select cast(pwd as blob) from logn where id=?"), {id});
    return !db.error() && r.size() == 1 && r.first().value(0).toByteArray() == password;
}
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
QString rbc_cmboLogn::dataTable() { return kLogn; }
QString rbc_cmboLogn::dataRecord() { return QStringLiteral("user"); }

void rbc_cmboLogn::contextMenuEvent(QContextMenuEvent *event)
{
    showMenu(event->pos());
}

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
    const QString message = full
        ? QStringLiteral("You are about to delete this user's account and journal.  Do you want to continue?")
        : QStringLiteral("You are about to delete this user account.  Do you want to continue?");
    const QString info = full ? QStringLiteral("All data that belongs to this user will be completely lost.")
                              : QStringLiteral("This user's health journal may become unreadable as a result.");
    if (!mDialog::ask(window(), mDialog::Icon::Caution, message, info, QStringLiteral("Yes"), false)) return false;

    // The typed name must be a listed one, exactly: a name that is no account's
    // deletes nothing. Of two rows with the name, the last is chosen.
    int row = -1;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == currentText()) row = i;
    if (row >= 0) {
        setChoice(row);
        db_deleProc(getKey(), full);
    }
    setEditText(QString());
    update();
    return false;
}

void rbc_cmboLogn::db_deleProc(qint32 id, bool full)
{
    if (id == 0) return;
    QByteArray digest;
    {
        QPointer<wind_pwrd> prompt = new wind_pwrd(window());
        prompt->prompt(window(), currentText());
        if (!prompt) return;
        digest = prompt->password();
        delete prompt;
    }
    if (digest.isEmpty()) return; // the prompt was cancelled
    // Nothing is removed unless the password is the account's.
    {
        mDatabase db(App()->path2User());
        if (!db.connect()) return;
        if (!passwordMatches(db, id, digest)) {
            db.close();
            mDialog::show(window(), mDialog::Icon::Caution, kDeleteTitle, kWrongPassword, {}, {QStringLiteral("OK")},
                          false);
            return;
        }
    }
    // Dependent rows first, the account row last: a failure leaves the account to try again.
    QString failed;
    if (full && !db_deleNoteKvJL(id)) failed = kNotesFile;
    else if (full && !db_deleKvJLMain(id)) failed = kJournalFile;
    else if (!db_deleBiodFull(id)) failed = kBioFile;
    else if (!db_deleUserLogn(id, digest)) failed = kUsersFile;
    if (!failed.isEmpty()) {
        App()->alertUser(1, QStringLiteral("Login Error"), mRecordKey::fill(kIncomplete, QStringLiteral("%DBF%"), failed));
        return;
    }
    db_deleAutoLogin(id);
    mDialog::show(window(), mDialog::Icon::Note, kDeleteTitle,
                  mRecordKey::fill(kDeleted, QStringLiteral("%NOM%"), currentText()), {}, {QStringLiteral("OK")}, false);
}

bool rbc_cmboLogn::db_deleUserLogn(qint32 id, const QByteArray &password)
{
    mDatabase db(App()->path2User());
    if (!db.connect() || !db.transaction()) return false;
    if (!passwordMatches(db, id, password)) {
        db.rollback();
        return false;
    }
    db.exec(QStringLiteral("delete from logn where id=?"), {id});
    if (!db.error() && db.commit()) return true;
    db.rollback();
    return false;
}

bool rbc_cmboLogn::db_deleBiodFull(qint32 id)
{
    return deleteRows(App()->path2Biod(), mAccount::ownedTables(mAccount::File::Bio), id);
}

bool rbc_cmboLogn::db_deleNoteKvJL(qint32 id)
{
    // A notes file that does not exist holds no notes.
    if (!App()->path2Note().isEmpty() && !QFileInfo(App()->path2Note()).isFile()) return true;
    return deleteRows(App()->path2Note(), mAccount::ownedTables(mAccount::File::Notes), id);
}

bool rbc_cmboLogn::db_deleKvJLMain(qint32 id)
{
    // Immunisation rows and the account's own categories go with its entries;
    // the built-in categories (owner 0) stay.
    return deleteRows(App()->path2Main(), mAccount::ownedTables(mAccount::File::Journal), id);
}

void rbc_cmboLogn::db_deleAutoLogin(qint32 id)
{
    Dictionary *p = App()->prefs();
    if (!p || p->integer(mPrefKeys::auid) != id) return;
    p->setValue(mPrefKeys::alog, false);
    p->setValue(mPrefKeys::auid, 0);
    p->setValue(mPrefKeys::aunm, QString());
    p->setValue(mPrefKeys::apwd, QByteArray());
    if (mCredentials *store = App()->credentialStore()) store->remove();
}
