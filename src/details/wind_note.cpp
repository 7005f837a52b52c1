#include "wind_note.h"

#include "controls/windowShell.h"

#include "controls/rbc_efldText.h"
#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mNotes.h"
#include "store/mPrefKeys.h"
#include "core/mCipherAlert.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"
#include "dialogs/dialogShell.h"

#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QFont pointFont(const QFont &base, int points, bool bold = false)
{
    QFont f = base;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}
} // namespace

wind_note::wind_note(QWidget *parent) : rbc_windData(parent, windowShell::kFixedFrame)
{
    setObjectName(QStringLiteral("wind_note"));
    setWindowTitle(QStringLiteral("Log Notes"));
    setFixedSize(480, 360);

    auto *body = new QWidget(this);
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(12, 8, 12, 10);
    lay->setSpacing(6);

    // The search row at the top right: "[", "Find...", "]", "Replace".
    static const char *const captions[] = {"Find...", "[", "]", "Replace"};
    static const char *const tags[] = {"Start a new search", "Search for the previous item", "Search for the next item",
                                       "Replace the selected item"};
    auto *search = new QHBoxLayout;
    search->addStretch(1);
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(body);
        b->setObjectName(QStringLiteral("btn_srch_%1").arg(i));
        b->setText(QString::fromLatin1(captions[i]));
        b->setToolTip(QString::fromLatin1(tags[i]));
        b->setFont(pointFont(b->font(), 10));
        // Tab reaches it and Space presses it; a click leaves the focus in the note.
        b->setFocusPolicy(Qt::TabFocus);
        b->setEnabled(i == 0);
        connect(b, &QToolButton::clicked, this, [this, i] { btn_srch_Action(i); });
        btn_srch[i] = b;
    }
    for (int i : {1, 0, 2, 3}) search->addWidget(btn_srch[i]);
    lay->addLayout(search);

    // The date row: "Created" on the left half, "Changed" on the right.
    static const char *const labels[] = {"Created", "Changed"};
    static const char *const dateTags[] = {"Date when this record was added", "Date when this record was changed"};
    auto *dates = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        lbl_date[i] = dialogShell::label(body, QStringLiteral("lbl_date_%1").arg(i), QString::fromLatin1(labels[i]));
        lbl_date[i]->setFont(pointFont(lbl_date[i]->font(), lbl_date[i]->font().pointSize(), true));
        fld_date[i] = new QLabel(body);
        fld_date[i]->setObjectName(QStringLiteral("fld_date_%1").arg(i));
        fld_date[i]->setToolTip(QString::fromLatin1(dateTags[i]));
        lbl_date[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Hidden, the date and its label keep their room: the note field
        // doesn't move when a date shows.
        for (QWidget *w : {static_cast<QWidget *>(lbl_date[i]), static_cast<QWidget *>(fld_date[i])}) {
            QSizePolicy p = w->sizePolicy();
            p.setRetainSizeWhenHidden(true);
            w->setSizePolicy(p);
            w->hide();
        }
        dates->addWidget(lbl_date[i], 1);
        dates->addWidget(fld_date[i], 1);
    }
    lay->addLayout(dates);

    fld_note = new rbc_efldText(body);
    fld_note->setObjectName(QStringLiteral("fld_note"));
    fld_note->setToolTip(QStringLiteral("More details about the activity"));
    fld_note->setTabChangesFocus(true);
    fld_note->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    fld_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fld_note->on_coreChanged.bind(this, &wind_note::fld_note_coreChanged);
    fld_note->on_searchDone.bind(this, &wind_note::fld_note_searchDone);
    fld_note->installEventFilter(this);
    lay->addWidget(fld_note, 1);

    lay->addWidget(dialogShell::separator(body, QStringLiteral("sep_notes")));

    // The bar: "Revert" at the left, "Cancel" and "Save" at the right.
    btn_bar[0] = dialogShell::button(body, QStringLiteral("btn_bar_0"), QStringLiteral("Save"), true);
    btn_bar[1] = dialogShell::button(body, QStringLiteral("btn_bar_1"), QStringLiteral("Cancel"), false);
    btn_bar[2] = dialogShell::button(body, QStringLiteral("btn_bar_2"), QStringLiteral("Revert"), false);
    static const char *const barTags[] = {"Save the record", "Close the window and discard any changes",
                                          "Load the last saved record"};
    for (int i = 0; i < 3; ++i) {
        btn_bar[i]->setToolTip(QString::fromLatin1(barTags[i]));
        // Return presses the button that has the focus (Return in the note is a line end).
        btn_bar[i]->setAutoDefault(true);
        connect(btn_bar[i], &QPushButton::clicked, this, [this, i] { btn_bar_Action(i); });
    }
    btn_bar[0]->setEnabled(false);
    btn_bar[2]->setEnabled(false);
    auto *bar = new QHBoxLayout;
    bar->addWidget(btn_bar[2]);
    bar->addStretch(1);
    bar->addWidget(btn_bar[1]);
    bar->addWidget(btn_bar[0]);
    lay->addLayout(bar);
    setCentralWidget(body);

    // The cancel key presses "Cancel"; Return belongs to the note.
    windowShell::cancelKey(this, btn_bar[1]);
    timr_updt = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });

    // From the note Tab goes to the search row that searches it, then to the
    // bar, which ends the round.
    windowShell::tabOrder(
        {fld_note, btn_srch[1], btn_srch[0], btn_srch[2], btn_srch[3], btn_bar[2], btn_bar[1], btn_bar[0]});
    fld_note->setFocus();

    // The bases' open runs now: changed flag, database object, key 0, dataOpen.
    open();
}

wind_note::~wind_note() = default;

QString wind_note::dataPath() { return App()->path2Note(); }

void wind_note::dataOpen()
{
    const Dictionary *prefs = App()->prefs();
    const QVariant family = prefs ? prefs->value(mPrefKeys::lfnt) : QVariant();
    const QVariant size = prefs ? prefs->value(mPrefKeys::lsiz) : QVariant();
    bool number = false;
    const int points = size.toInt(&number);
    QFont f = fld_note->font();
    if (family.typeId() == QMetaType::QString && number && points > 0) {
        f.setFamily(family.toString());
        f.setPointSize(points);
    } else {
        f.setFamily(QStringLiteral("Helvetica"));
        f.setPointSize(11);
    }
    fld_note->setFont(f);
}

void wind_note::newNotes(qint32 key)
{
    if (key == 0) return;
    // A notes file that can't be read is told: a note written now could stand
    // beside one that is there.
    QList<qint32> ids;
    QString cause;
    if (!mNotes::keys(App()->session(), key, ids, &cause)) {
        readFailed(cause);
        return;
    }
    pLog = key;
    timr_updt->start();
    exec(Qt::ApplicationModal);
}

void wind_note::showNotes(qint32 key)
{
    if (key == 0) return;
    pLog = key;
    if (!db_opsLoad()) return;
    timr_updt->start();
    exec(Qt::ApplicationModal);
}

bool wind_note::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Home and Ctrl+End move the caret to the start and the end of the
    // note, with Shift selecting up to there.
    if (watched == fld_note && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool selectStart = key->matches(QKeySequence::SelectStartOfDocument);
        const bool selectEnd = key->matches(QKeySequence::SelectEndOfDocument);
        const bool start = selectStart || key->matches(QKeySequence::MoveToStartOfDocument);
        const bool end = selectEnd || key->matches(QKeySequence::MoveToEndOfDocument);
        if (start || end) {
            fld_note->moveCursor(start ? QTextCursor::Start : QTextCursor::End,
                                 selectStart || selectEnd ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            return true;
        }
    }
    return rbc_windData::eventFilter(watched, event);
}

// ---- handlers ---------------------------------------------------------------------

void wind_note::fld_note_coreChanged()
{
    setChanged(true);
    timr_updt->start();
}

// A search the note's own keys started (Ctrl+F, ...) enables the search
// buttons as one started from them does.
void wind_note::fld_note_searchDone() { timr_updt->start(); }

void wind_note::btn_bar_Action(int index)
{
    switch (index) {
    case 0:
        if (dbKey() != 0 ? db_opsUpdt(dbKey()) : db_opsMake()) {
            setChanged(false); // stored: nothing left to ask about
            close();
        } else {
            // Nothing was stored: the dates are the row's, not the ones the save would have written.
            for (int i = 0; i < 2; ++i) showDate(i, m_storedDate[i]);
        }
        break;
    case 1: close(); break;
    case 2:
        db_opsLoad();
        timr_updt->start();
        break;
    default: break;
    }
}

void wind_note::closeEvent(QCloseEvent *event)
{
    // Cancel, Escape, File "Close Window" and Quit all come here: typed text
    // goes only when the person lets it.
    closeOrKeep(event);
}

void wind_note::timr_updt_Action()
{
    const bool savable = fld_note->hasString() && isChanged();
    if (savable) showDate(dbKey() != 0 ? 1 : 0, mDatabase::today());
    btn_bar[0]->setEnabled(savable);
    btn_bar[2]->setEnabled(savable && dbKey() != 0);
    btn_srch[1]->setEnabled(fld_note->canFind());
    btn_srch[2]->setEnabled(fld_note->canFind());
    btn_srch[3]->setEnabled(fld_note->canReplace());
}

void wind_note::btn_srch_Action(int index)
{
    static const char *const commands[] = {"find", "prev", "next", "rplc"};
    if (index < 0 || index > 3) return;
    // The field's searchDone enables the buttons again.
    fld_note->signal(QString::fromLatin1(commands[index]));
}

// ---- the note row -------------------------------------------------------------------

bool wind_note::db_opsLoad()
{
    mNotes::Note note;
    QString cause;
    const mNotes::Result read = mNotes::read(App()->session(), logKey(), note, &cause);
    if (read == mNotes::Result::CipherFailed) {
        mEncryption::reportFailure();
        return false;
    }
    if (read == mNotes::Result::Failed) {
        readFailed(cause);
        return false;
    }
    if (read != mNotes::Result::Done) return true;
    dbSetKey(note.id);
    fld_note->setString(note.text);
    m_storedDate[0] = note.dadd;
    m_storedDate[1] = note.dmod;
    showDate(0, note.dadd);
    showDate(1, note.dmod);
    setChanged(false);
    return true;
}

bool wind_note::db_opsMake()
{
    const QString text = fld_note->toPlainText();
    const qint32 key = dbCheckKey(mSchema::kNote, dbHash(text));
    QString cause;
    return stored(key == 0 ? mNotes::Result::Failed
                           : mNotes::add(App()->session(), key, logKey(), text, shownDate(0), &cause, m_pending),
                  true, cause);
}

bool wind_note::db_opsUpdt(qint32 key)
{
    QString cause;
    return stored(mNotes::update(App()->session(), key, logKey(), fld_note->toPlainText(), shownDate(1), &cause),
                  false, cause);
}

// ---- helpers ------------------------------------------------------------------------

void wind_note::showDate(int index, const QString &date)
{
    const QDate d = QDate::fromString(date.left(10), Qt::ISODate);
    fld_date[index]->setText(d.isValid() ? d.toString(Qt::ISODate) : QString());
    fld_date[index]->setVisible(d.isValid());
    lbl_date[index]->setVisible(d.isValid());
}

QString wind_note::shownDate(int index) const
{
    const QDate d = QDate::fromString(fld_date[index]->text(), Qt::ISODate);
    return d.isValid() ? d.toString(Qt::ISODate) : mDatabase::today();
}

bool wind_note::stored(mNotes::Result result, bool added, const QString &cause) const
{
    if (result == mNotes::Result::CipherFailed) mEncryption::reportFailure();
    else if (result != mNotes::Result::Done)
        App()->alertUser(1, mSchema::kErrorTitle,
                         mSchema::failedIn(added ? mSchema::kAddFailed : mSchema::kUpdateFailed, mSchema::kNote, cause));
    return result == mNotes::Result::Done;
}

void wind_note::readFailed(const QString &cause) const
{
    App()->alertUser(1, mSchema::kErrorTitle,
                     mSchema::failedIn(mSchema::kReadFailed, mSchema::kNote, cause));
}

