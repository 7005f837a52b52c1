#include "rbc_bbtnNote.h"

#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mNotes.h"
#include "store/mSchema.h"
#include "details/wind_note.h"
#include "controls/contextMenu.h"

#include <QMenu>
#include <QTimer>

namespace {
const QString kAdd = QStringLiteral("Add Notes");
const QString kHas = QStringLiteral("Has Notes");
const QString kUnread = QStringLiteral("Notes...");
} // namespace

rbc_bbtnNote::rbc_bbtnNote(QWidget *parent) : rbc_bbtnLog(parent)
{
    setLook(QStringLiteral("btn_note"), QStringLiteral("Notes..."), QStringLiteral("Attach a note to this activity"));
    connect(this, &QToolButton::clicked, this, [this] {
        pRow = pMenu ? menuChoice() : -1;
        Event_Action();
    });
    Event_Open();
}

rbc_bbtnNote::~rbc_bbtnNote() = default;

void rbc_bbtnNote::Event_Open() {}

QStringList rbc_bbtnNote::menuRows() const { return contextMenu::rows(pMenu); }

int rbc_bbtnNote::menuChoice()
{
    return contextMenu::tag(contextMenu::choose(pMenu, mapToGlobal(QPoint(0, height()))));
}

void rbc_bbtnNote::showFace()
{
    pRow = -1;
    const qint32 key = dbKey();
    QList<qint32> ids;
    QString cause;
    if (key != 0 && !mNotes::keys(App()->session(), key, ids, &cause)) {
        // Notes that can't be read whole are neither "Add Notes" nor "Has Notes": the button stays shut
        // (a note written now could stand over or beside a hidden one), and the person is told, once.
        delete pMenu;
        pMenu = nullptr;
        setText(kUnread);
        setEnabled(false);
        if (!m_unreadTold) {
            m_unreadTold = true;
            const QString message = mSchema::failedIn(mSchema::kReadFailed, mSchema::kNote, cause);
            QTimer::singleShot(0, this, [message] { App()->alertUser(1, mSchema::kErrorTitle, message); });
        }
        return;
    }
    m_unreadTold = false;
    if (ids.isEmpty()) {
        delete pMenu;
        pMenu = nullptr;
        setText(kAdd);
        return;
    }
    if (!pMenu) pMenu = new QMenu(this);
    pMenu->clear();
    contextMenu::add(pMenu, QStringLiteral("Edit..."), RowEdit);
    contextMenu::add(pMenu, QStringLiteral("Delete..."), RowDelete);
    setText(kHas);
}

bool rbc_bbtnNote::mayOpen(qint32 key)
{
    // A note is filed under an entry of the journal: a journal that can't be read whole (gone, damaged) takes none.
    mDatabase journal(App()->session().files.journal);
    if (!journal.connect() || !journal.checkWhole()) {
        App()->alertUser(1, mSchema::kErrorTitle, mSchema::failedIn(mSchema::kReadFailed, mSchema::kMain, &journal));
        return false;
    }
    journal.close();
    // Notes that can't be read whole open no editor: the face that ends the press tells it, once.
    QList<qint32> ids;
    return mNotes::keys(App()->session(), key, ids);
}

void rbc_bbtnNote::Event_Action()
{
    const qint32 key = dbKey();
    const bool opens = text() == kAdd || (text() == kHas && pRow == RowEdit);
    if (key == 0) {
        noKey(); // no entry to file a note under: nothing opens, and the window says why
    } else if (!opens || mayOpen(key)) {
        if (text() == kAdd) {
            wind_note editor;
            editor.setPending(pendingRecord());
            editor.newNotes(key);
        } else if (text() == kHas) {
            if (pRow == RowDelete) {
                // A delete refused and told over damage is not told again by the face that follows.
                if (confirmDelete() && !deleteAsked(key)) m_unreadTold = true;
            } else if (pRow == RowEdit) {
                wind_note editor;
                editor.showNotes(key);
            }
        }
    }
    holdRecord();
    showFace();
}

// ---- the notes table ------------------------------------------------------------------

bool rbc_bbtnNote::db_hasNotes(qint32 key) { return mNotes::has(App()->session(), key); }

void rbc_bbtnNote::db_opsDelete(qint32 key) { mNotes::removeSingle(App()->session(), key); }

bool rbc_bbtnNote::deleteAsked(qint32 key)
{
    // No single note (none, or two shown as none) deletes nothing; a delete that failed is told.
    QString cause;
    if (mNotes::removeSingle(App()->session(), key, &cause) != mNotes::Result::Failed) return true;
    App()->alertUser(1, mSchema::kErrorTitle,
                     mSchema::failedIn(mSchema::kDeleteFailed, mSchema::kNote, cause) + QStringLiteral(" Nothing was deleted."));
    return false;
}
