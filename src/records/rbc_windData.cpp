/*
 * Ties an editing window to a database object and runs the steps around it: opening, File menu
 * items, free keys and confirmations. Opening binds the object to its file and clears the key
 * before control passes to the derived window through dataOpen; key searches use that same object.
 * A guarded close goes through mayDiscard to dbConfirm, which consults dbAsks for the preference
 * bit. Preferences and the fatal alert come from one Program shared by the data windows, and
 * either function may be unset.
 */
#include "rbc_windData.h"
#include "rbc_listData.h"

#include "store/Dictionary.h"
#include "store/mDatabase.h"
#include "store/mPrefKeys.h"
#include "core/mDialog.h"
#include "store/mRecordKey.h"

#include <QAction>
#include <QCloseEvent>

namespace {
rbc_windData::Program &program()
{
    // Built on first use, so setProgram can run before a window exists; returning a reference lets
    // it replace what the windows read.
    static rbc_windData::Program g_program;
    return g_program;
}
} // namespace

void rbc_windData::setProgram(Program p) { program() = std::move(p); }

rbc_windData::rbc_windData(QWidget *parent, Qt::WindowFlags flags) : rbc_windEdit(parent, flags) {}

// Defined here because destroying the unique_ptr needs the complete mDatabase, which the header
// only declares.
rbc_windData::~rbc_windData() = default;

std::unique_ptr<mDatabase> rbc_windData::makeDatabase() { return std::make_unique<mDatabase>(); }

void rbc_windData::editOpen()
{
    // The lists open first, so that they are ready when dataOpen fills them.
    for (rbc_listData *list : findChildren<rbc_listData *>()) list->open();

    pRDB = makeDatabase();
    if (!pRDB) {
        const QString title = QStringLiteral("Data Window Error");
        const QString message = QStringLiteral("Failed to create an instance of mDatabase");
        if (program().fatal) program().fatal(title, message);
        else mDialog::show(this, mDialog::Icon::Stop, title, message);
        return;
    }
    const QString path = dataPath();
    if (path.isEmpty()) return;
    pRDB->setPath(path);
    // Cleared before dataOpen, so a key the window sets there stays.
    dbSetKey(0);
    dataOpen();
}

void rbc_windData::editMenuEnable()
{
    mi_file(2)->setText(QStringLiteral("Delete Record"));
    mi_file(1)->setText(QStringLiteral("Edit Record"));
    mi_file(0)->setText(QStringLiteral("Save Record"));
    mi_file(2)->setVisible(true);
    mi_file(1)->setVisible(true);
    // Raised last, so the window can still rename or hide the items just restored.
    dataMenuEnable();
}

qint32 rbc_windData::dbCheckKey(const QString &table, qint32 start)
{
    if (!pRDB || !pRDB->connect()) return start;
    qint32 key = start;
    // After a failed search the result is start, whatever key holds by then.
    if (!mRecordKey::freeKey(*pRDB, table, start, key)) key = start;
    pRDB->close();
    return key;
}

qint32 rbc_windData::dbHash(const QString &text) const { return mRecordKey::hash(text); }

void rbc_windData::closeOrKeep(QCloseEvent *event)
{
    if (!mayDiscard()) event->ignore();
    else rbc_windEdit::closeEvent(event);
}

bool rbc_windData::dbAsks(int action)
{
    const Dictionary *prefs = program().prefs ? program().prefs() : nullptr;
    if (!prefs || !prefs->hasKey(mPrefKeys::mflg)) return false;
    const QVariant flags = prefs->value(mPrefKeys::mflg);
    bool number = false;
    const int mask = flags.toInt(&number);
    // A text such as "5" would pass toInt, so its type is refused separately. With the number 5,
    // delete (1) and notes (4) ask, while discard gives 5 & 2 = 0 and does not.
    if (!number || flags.typeId() == QMetaType::QString) return false;
    return (action & mask) != 0;
}

bool rbc_windData::dbConfirm(int action, const QString &more)
{
    if (!dbAsks(action)) return true;

    QString message, explanation;
    switch (action) {
    case ConfirmDelete:
        message = QStringLiteral("Are you sure you want to delete these records?");
        explanation = QStringLiteral("Deleted records are not recoverable.");
        break;
    case ConfirmDiscard:
        message = QStringLiteral("You have changes in your displayed record.  Are you sure you want to discard them?");
        explanation = QStringLiteral("All your changes will be lost if you continue.");
        break;
    case ConfirmDeleteNotes:
        message = QStringLiteral("Are you sure you want to delete this log's notes?");
        explanation = QStringLiteral("Deleted notes are not recoverable.");
        break;
    default: return false; // no such question: nothing is confirmed
    }
    if (!more.isEmpty()) explanation += QStringLiteral("  ") + more;
    // Each "Yes" loses something for good (records, notes, edits): Return
    // keeps it, only a deliberate "Yes" goes on.
    return mDialog::ask(this, mDialog::Icon::Caution, message, explanation, QStringLiteral("Yes"), true, true);
}
