/*
 * Drives the journal window: a list of stored entries above an editor panel that holds one entry.
 * The editor's key decides what Save does: 0 means a new entry to be added, any other key a stored
 * row to be rewritten. Field handlers mark the entry as changed and start a timer, whose pass
 * enables the buttons and works out the key under which a note or an immunisation record is filed.
 * Those attachments can exist before their entry does, so a new entry ends in one of two ways:
 * saved together with them, or abandoned and them with it. What an earlier session left behind is
 * recovered when the window opens.
 */
#include "wind_main.h"

#include "controls/contextMenu.h"
#include "controls/windowShell.h"

#include "rbc_bbtnImmu.h"
#include "rbc_bbtnNote.h"
#include "controls/rbc_grpbMain.h"
#include "rbc_listMain.h"

#include "controls/rbc_bbtnDate.h"
#include "controls/rbc_chkbCore.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldDate.h"
#include "controls/rbc_updnDate.h"
#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mImmunisations.h"
#include "store/mJournal.h"
#include "store/mNotes.h"
#include "store/mPrefKeys.h"
#include "core/mDialog.h"
#include "core/mCipherAlert.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"
#include "bio/wind_biod.h"
#include "details/wind_clas.h"
#include "records/rbc_popmClass.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <memory>

// The messages below carry the marks %NOM%, %VAL% and %KEY%, which mRecordKey::fill() replaces
// where a text is used. A text that loses its mark still shows, but without the name, list or
// count.
const QString wind_main::kTitle = QStringLiteral("%NOM%'s Health Journal");

namespace {
const QString kDescribeFirst =
    QStringLiteral("Type the entry's description first: its notes and immunisation record are filed under it.");
}
const QString wind_main::kTitleNoName = QStringLiteral("Halvorn Health Journal");
const QString wind_main::kStopMessage =
    QStringLiteral("Your journal entry has an invalid stop date.  Please use the correct date value.");
const QString wind_main::kStopExplanation = QStringLiteral("The stop date needs to be greater than the start date.");
const QString wind_main::kClassDeleted =
    QStringLiteral("The category \"%NOM%\" of the entry you are editing was deleted.");
const QString wind_main::kClassDeletedExplanation =
    QStringLiteral("The entry now shows UNCATEGORIZED. Choose another category, or Save it without one.");
const QString wind_main::kClassUnknown =
    QStringLiteral("The dropped entry's category \"%NOM%\" is not one of your categories.");
const QString wind_main::kClassAmbiguous = QStringLiteral(
    "The dropped entry's category \"%NOM%\" could be more than one of your categories, and the drop does not tell "
    "which.");
const QString wind_main::kClassDroppedExplanation =
    QStringLiteral("The entry shows UNCATEGORIZED. Choose its category, then Save.");
// Used twice: as the description given to each recovered entry and as the name quoted in the
// message about it, so the person finds in the list exactly what the message says.
const QString wind_main::kLeftOverEntry = QStringLiteral("Unsaved new entry (recovered)");
const QString wind_main::kLeftOverOne =
    QStringLiteral("A new entry was never saved, but what was made for it (%VAL%) was kept: it is now filed under the "
                   "entry \"%NOM%\", with uncertain dates.");
const QString wind_main::kLeftOverMany =
    QStringLiteral("%KEY% new entries were never saved, but what was made for them (%VAL%) was kept: each one's is now "
                   "filed under an entry \"%NOM%\" of its own, with uncertain dates.");
const QString wind_main::kLeftOverExplanation =
    QStringLiteral("Edit that entry to give it its description and dates, then Save it; or delete it.");
const QString wind_main::kLeftOverManyExplanation =
    QStringLiteral("Edit each of those entries to give it its description and dates, then Save it; or delete it.");
const QString wind_main::kLeftOverFailed =
    QStringLiteral("Notes or immunization records made for a new entry that was never saved were found, but could not "
                   "be filed under an entry of their own.");
const QString wind_main::kLeftOverFailedExplanation =
    QStringLiteral("They stay as they were, and Halvorn tries again at your next login.");
const QString wind_main::kAbandonFailed =
    QStringLiteral("What was made for the new entry you let go (%VAL%) could not be removed.");
const QString wind_main::kAbandonFailedExplanation =
    QStringLiteral("It stays filed, and at your next login it gets an entry of its own, which you may delete.");
const QString wind_main::kDeleteWhat = QStringLiteral("%NOM% will be deleted.");
const QString wind_main::kDroppedNew = QStringLiteral("The dropped entry is not an entry of this journal.");
const QString wind_main::kDroppedNewExplanation =
    QStringLiteral("Save adds it as a new entry; none of your entries is changed.");

namespace {
// The window's size as laid out.
constexpr int kWidth = 640;
// The rectangles passed to place() hold for a body of 640 by 480. arrange() moves and stretches by
// the difference from this size, so changing it alone would shift the placed controls.
constexpr int kHeight = 480;

QFont systemFont(int size, bool bold = false)
{
    QFont f;
    f.setPointSize(size);
    f.setBold(bold);
    return f;
}

QToolButton *bevelButton(const QString &caption, const QString &tag, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(tag);
    b->setFont(systemFont(10));
    // A click on the button leaves the focus in the field being edited. CreateControls() later
    // gives the editor's own buttons Tab focus on top of this default.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A date of an SQL date text; invalid for any other text.
QDate sqlDate(const QString &text) { return QDate::fromString(text.left(10), Qt::ISODate); }
} // namespace

wind_main::wind_main() : rbc_windData(nullptr)
{
    // Layout() makes m_body, the parent CreateControls() needs, and dataOpen() uses the controls
    // without null checks. The three calls therefore have to stay in this order.
    Layout();
    CreateControls();
    open(); // the window opens while it is built, before it is shown
    // Saved preferences (list font and colours) show at once.
    connect(App(), &kvJL_core::prefsSaved, this, [this] { list_main->update(); });
}

wind_main::~wind_main() = default;

// ---- building -----------------------------------------------------------------------

void wind_main::Layout()
{
    setObjectName(QStringLiteral("wind_main"));
    setWindowTitle(QStringLiteral("User Journal"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinMaxButtonsHint);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    setCentralWidget(m_body);
    // The layout is of the room below the menu bar.
    const int bar = menuBar() ? menuBar()->sizeHint().height() : 0;
    // The bar's height is added so that the body below it, not the window, gets the 640 by 480
    // that arrange() takes as its starting size.
    resize(kWidth, kHeight + bar);
    // The least width equals the layout width, so the window cannot be narrowed below it. The
    // height may go 130 below the layout's 480, which takes the list from 220 down to 90 while the
    // panel is shown.
    setMinimumSize(640, 350 + bar);
    setMaximumSize(32000, 32000);
}

// Keeps the rectangle as laid out together with its locked edges. arrange() computes from this
// stored rectangle and not from the widget's present geometry, so repeated resizing adds up no
// error. The pointer is kept without ownership: a placed widget has to live as long as the window
// uses m_placed.
void wind_main::place(QWidget *w, const QRect &r, int locks)
{
    m_placed.append({w, r, locks});
    w->setGeometry(r);
}

// An edge pair locked on both sides stretches the widget, a lone Right or Bottom moves it, and a
// lone Left or Top leaves it. With a body of 740 by 500 the differences are 100 and 20: the list
// (600 by 220, all four edges) becomes 700 by 240, and the Edit button at 570, 240 moves to 670,
// 260.
void wind_main::arrange()
{
    const int dw = m_body->width() - kWidth;
    const int dh = m_body->height() - kHeight;
    for (const Placed &p : std::as_const(m_placed)) {
        QRect r = p.rect;
        if (p.locks & Right) {
            if (p.locks & Left) r.setWidth(r.width() + dw);
            else r.translate(dw, 0);
        }
        if (p.locks & Bottom) {
            if (p.locks & Top) r.setHeight(r.height() + dh);
            else r.translate(0, dh);
        }
        p.widget->setGeometry(r);
    }
}

void wind_main::resizeEvent(QResizeEvent *event)
{
    rbc_windData::resizeEvent(event);
    arrange();
}

// Only children of the body go through place() and follow the window's size. The panel's controls
// get a fixed geometry inside grp_main, which keeps its size and moves as one block.
void wind_main::CreateControls()
{
    QWidget *body = m_body;
    body->setFont(systemFont(11));
    // The window's controls; the editor's are placed in the panel (its origin 20, 270).
    list_main = new rbc_listMain(body);
    list_main->setObjectName(QStringLiteral("list_main"));
    list_main->setToolTip(QStringLiteral("Select an activity to view or edit"));
    place(list_main, {20, 14, 600, 220}, Left | Top | Right | Bottom);
    list_main->on_dataSelect.bind(this, &wind_main::list_main_dataSelect);
    list_main->on_dataAdd.bind(this, &wind_main::list_main_dataAdd);
    list_main->on_dataTable.bind(this, &wind_main::list_main_dataTable);
    list_main->on_dataEdit.bind(this, &wind_main::list_main_dataEdit);
    list_main->on_dataCommit.bind(this, &wind_main::list_main_dataCommit);
    list_main->on_dataConfirm.bind(this, &wind_main::list_main_dataConfirm);
    list_main->on_dataFinal.bind(this, &wind_main::list_main_dataFinal);
    list_main->on_dataMake.bind(this, &wind_main::list_main_dataMake);

    // The index is the button's identity in btn_bar_Action() and timr_updt_Action(): 0 Edit, 1
    // Delete, 2 Save, 3 Clear. The first two belong to the body because they act on the list's
    // selection and stay visible when the panel is hidden.
    btn_bar[0] = bevelButton(QStringLiteral("Edit"), QStringLiteral("Edit the selected record"), body);
    place(btn_bar[0], {570, 240, 50, 22}, Right | Bottom);
    btn_bar[1] = bevelButton(QStringLiteral("Delete"), QStringLiteral("Delete the selected record"), body);
    place(btn_bar[1], {508, 240, 50, 22}, Right | Bottom);

    grp_main = new rbc_grpbMain(QStringLiteral("Journal Entry"), body);
    grp_main->setObjectName(QStringLiteral("grp_main"));
    grp_main->setFont(systemFont(11, true));
    place(grp_main, {20, 270, 600, 190}, Right | Bottom);
    grp_main->on_ConstructContextualMenu.bind(this, &wind_main::grp_main_ConstructContextualMenu);
    grp_main->on_ContextualMenuAction.bind(this, &wind_main::grp_main_ContextualMenuAction);
    grp_main->on_Open.bind(this, &wind_main::grp_main_Open);
    grp_main->on_DropObject.bind(this, &wind_main::grp_main_DropObject);

    // The handlers start this timer without a null check, so it has to exist before one of them
    // can run.
    timr_updt = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });

    QWidget *panel = grp_main;
    const QFont plain = systemFont(11);
    // Takes x and y in the body's coordinates and subtracts the panel's origin. The call with 30,
    // 300 puts its label at 10, 30 in the panel, level with fld_entry, whose geometry is already
    // given in panel coordinates.
    auto label = [&](int i, const QString &text, int x, int y) {
        lbl_main[i] = new QLabel(text, panel);
        lbl_main[i]->setObjectName(QStringLiteral("lbl_main_%1").arg(i));
        lbl_main[i]->setFont(plain);
        lbl_main[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lbl_main[i]->setGeometry(x - 20, y - 270, 75, 20);
    };
    label(0, QStringLiteral("Description"), 30, 300);
    label(1, QStringLiteral("Type"), 30, 335);
    label(2, QStringLiteral("Start Date"), 30, 395);
    label(4, QStringLiteral("Category"), 347, 335);
    label(3, QStringLiteral("Stop Date"), 32, 425);

    // The radio buttons are siblings in this box, which is what makes them exclusive: checking one
    // unchecks the other.
    grp_type = new QGroupBox(panel);
    grp_type->setObjectName(QStringLiteral("grp_type"));
    grp_type->setFont(plain);
    grp_type->setGeometry(95, 60, 210, 30);
    const QString typeTags[2] = {QStringLiteral("This activity happened only once"),
                                 QStringLiteral("This activity happened within a specific time span")};
    const QString typeNames[2] = {QStringLiteral("Milestone"), QStringLiteral("Event")};
    for (int i = 0; i < 2; ++i) {
        rb_type[i] = new QRadioButton(typeNames[i], grp_type);
        rb_type[i]->setObjectName(QStringLiteral("rb_type_%1").arg(i));
        rb_type[i]->setToolTip(typeTags[i]);
        rb_type[i]->setGeometry(10 + 100 * i, 5, 90, 20);
        // setChecked() does not emit clicked, so loading an entry or a drop can set the type
        // without marking the entry as changed. The index is captured by value because the handler
        // outlives the loop.
        connect(rb_type[i], &QRadioButton::clicked, this, [this, i] { rb_type_Action(i); });
    }

    // A control of the panel: its name, the panel's font, help tag and place.
    auto setUp = [&plain](QWidget *w, const char *name, const QString &tag, const QRect &r) {
        w->setObjectName(QLatin1String(name));
        w->setFont(plain);
        w->setToolTip(tag);
        w->setGeometry(r);
    };
    pop_class = new rbc_popmClass(App()->session(), panel);
    setUp(pop_class, "pop_class", QStringLiteral("Assign a category for this entry"), {410, 65, 170, 20});
    pop_class->on_rcrdChanged.bind(this, &wind_main::pop_class_rcrdChanged);

    chk_private = new rbc_chkbCore(QStringLiteral("Private"), panel);
    setUp(chk_private, "chk_private", QStringLiteral("This is a private activity"), {95, 95, 100, 20});
    chk_private->on_coreChanged.bind(this, &wind_main::chk_private_coreChanged);

    // The two dates: parts, arrows and calendar button in one row each.
    auto dateRow = [&](rbc_efldDate **parts, rbc_updnDate *&arrows, int button, const QString &name, const QString &tag,
                       int y, int arrowWidth) {
        // Part 0 is the one the rest of the code goes through to read, set, reset and settle the
        // whole date. It is also the one the calendar button is given.
        const int xs[3] = {95, 150, 185}, ws[3] = {50, 30, 30};
        for (int i = 0; i < 3; ++i) {
            parts[i] = new rbc_efldDate(i, panel);
            parts[i]->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
            parts[i]->setFont(plain);
            parts[i]->setToolTip(tag);
            parts[i]->setGeometry(xs[i], y, ws[i], 22);
        }
        arrows = new rbc_updnDate(panel);
        arrows->setToolTip(QStringLiteral("Adjust the current date"));
        // The arrows work only while a part of their row has the focus, which the fieldLock
        // handlers pass on. Taking no focus themselves matters here: a press that moved the focus
        // away from the part would switch the arrows off.
        arrows->setEnabled(false);
        arrows->setFocusPolicy(Qt::NoFocus);
        arrows->setGeometry(220, y, arrowWidth, 23);
        btn_date[button] = new rbc_bbtnDate(panel);
        btn_date[button]->setObjectName(QStringLiteral("btn_date_%1").arg(button));
        btn_date[button]->setText(QStringLiteral("..."));
        btn_date[button]->setFont(systemFont(11, true));
        btn_date[button]->setToolTip(QStringLiteral("Select a new calendar date"));
        btn_date[button]->setFocusPolicy(Qt::NoFocus);
        btn_date[button]->setGeometry(240, y, 22, 22);
        // The button's number is captured by value, since the handler is called long after this
        // helper has returned.
        btn_date[button]->on_fieldYear.bind(this, [this, button] { return btn_date_fieldYear(button); });
    };
    dateRow(fld_start, updn_start, 0, QStringLiteral("fld_start"), QStringLiteral("Date when the activity began"), 125,
            16);
    updn_start->setObjectName(QStringLiteral("updn_start"));
    for (rbc_efldDate *p : fld_start) {
        p->on_fieldNext.bind(this, &wind_main::fld_start_fieldNext);
        p->on_coreChanged.bind(this, &wind_main::fld_start_coreChanged);
        p->on_fieldLock.bind(this, &wind_main::fld_start_fieldLock);
    }
    updn_start->on_fieldDate.bind(this, &wind_main::updn_start_fieldDate);
    dateRow(fld_stop, updn_stop, 1, QStringLiteral("fld_stop"), QStringLiteral("Date when the activity ended"), 155,
            13);
    updn_stop->setObjectName(QStringLiteral("updn_stop"));
    for (rbc_efldDate *p : fld_stop) {
        // The stop date starts locked, in keeping with the Milestone type dataOpen() checks. The
        // refresh pass unlocks it for an event that is not ongoing.
        p->setEnabled(false);
        p->on_fieldNext.bind(this, &wind_main::fld_stop_fieldNext);
        p->on_coreChanged.bind(this, &wind_main::fld_stop_coreChanged);
        p->on_fieldLock.bind(this, &wind_main::fld_stop_fieldLock);
    }
    updn_stop->on_fieldDate.bind(this, &wind_main::updn_stop_fieldDate);
    btn_date[1]->setEnabled(false);

    chk_dateUnkn = new rbc_chkbCore(QStringLiteral("Uncertain dates"), panel);
    setUp(chk_dateUnkn, "chk_dateUnkn", QStringLiteral("The start and end dates are imprecise"), {275, 125, 150, 20});
    chk_dateUnkn->on_coreChanged.bind(this, &wind_main::chk_dateUnkn_coreChanged);

    btn_bar[2] = bevelButton(QStringLiteral("Save"), QStringLiteral("Save the record"), panel);
    btn_bar[2]->setGeometry(535, 155, 50, 22);
    btn_bar[3] = bevelButton(QStringLiteral("Clear"), QStringLiteral("Clear the current record"), panel);
    btn_bar[3]->setGeometry(475, 155, 50, 22);
    // Touches all four buttons, so it has to stay below the creation of the Save and Clear
    // buttons. They start disabled, and the refresh pass enables those that apply.
    for (int i = 0; i < 4; ++i) {
        btn_bar[i]->setObjectName(QStringLiteral("btn_bar_%1").arg(i));
        btn_bar[i]->setEnabled(false);
        connect(btn_bar[i], &QToolButton::clicked, this, [this, i] { btn_bar_Action(i); });
    }

    chk_dateCont = new rbc_chkbCore(QStringLiteral("Ongoing"), panel);
    setUp(chk_dateCont, "chk_dateCont", QStringLiteral("The activity has no ending date"), {275, 155, 150, 20});
    chk_dateCont->setEnabled(false);
    chk_dateCont->on_coreChanged.bind(this, &wind_main::chk_dateCont_coreChanged);
    chk_dateCont->on_coreLock.bind(this, &wind_main::chk_dateCont_coreLock);

    btn_note = new rbc_bbtnNote(panel);
    btn_note->setGeometry(475, 125, 110, 22);
    btn_note->on_confirmDelete.bind(this, &wind_main::btn_note_confirmDelete);
    btn_note->on_entryNew.bind(this, &wind_main::btn_note_entryNew);
    btn_note->on_entryPending.bind(this, &wind_main::btn_note_entryPending);
    btn_note->on_noKey.bind(this, &wind_main::btn_note_noKey);

    fld_entry = new rbc_efldCore(panel);
    setUp(fld_entry, "fld_entry", QStringLiteral("Describe the activity"), {95, 30, 489, 22});
    fld_entry->setMaxLength(256);
    fld_entry->on_coreChanged.bind(this, &wind_main::fld_entry_coreChanged);

    btn_immu = new rbc_bbtnImmu(panel);
    btn_immu->setGeometry(475, 95, 110, 22);
    btn_immu->on_entryNew.bind(this, &wind_main::btn_immu_entryNew);
    btn_immu->on_entryPending.bind(this, &wind_main::btn_immu_entryPending);
    btn_immu->on_noKey.bind(this, &wind_main::btn_immu_noKey);

    shw_main = new QToolButton(body);
    shw_main->setObjectName(QStringLiteral("shw_main"));
    shw_main->setCheckable(true);
    shw_main->setChecked(true);
    shw_main->setArrowType(Qt::DownArrow);
    shw_main->setAutoRaise(true);
    place(shw_main, {20, 240, 18, 18}, Left | Bottom);
    // Connected after setChecked(true) above, because shw_main_Action() would otherwise run during
    // the building and take the panel's height off a list already laid out for a visible panel. It
    // is toggled and not clicked, so code that checks the triangle opens the panel too.
    connect(shw_main, &QToolButton::toggled, this, [this] { shw_main_Action(); });

    // The editor's buttons are reached with Tab (never by a click) and
    // pressed with Space, so an entry, its note and its immunisation record
    // can be finished from the keyboard alone.
    for (QToolButton *b : {static_cast<QToolButton *>(btn_immu), static_cast<QToolButton *>(btn_note), btn_bar[2],
                           btn_bar[3]})
        b->setFocusPolicy(Qt::TabFocus);
    // Keyboard order: the editor in reading order from the description, then
    // the list and its disclosure triangle.
    windowShell::tabOrder({fld_entry, rb_type[0], rb_type[1], pop_class, chk_private, btn_immu, fld_start[0],
                           fld_start[1], fld_start[2], chk_dateUnkn, btn_note, fld_stop[0], fld_stop[1], fld_stop[2],
                           chk_dateCont, btn_bar[3], btn_bar[2], list_main, shw_main});

    // Comes after the handlers are bound, since grp_main_Open() is what registers the drag types
    // the panel accepts.
    grp_main->open();
}

// ---- opening, activation, closing ------------------------------------------------------

QString wind_main::dataPath() { return App()->path2Main(); }

void wind_main::dataOpen()
{
    if (!pRpt) pRpt = std::make_unique<rbc_rprtCore>();
    // The type gets its starting value here; db_opsReset() does not touch it.
    rb_type[0]->setChecked(true);
    for (int i = 0; i < 4; ++i)
        if (QAction *item = mi_view(i)) {
            item->setCheckable(true);
            item->setChecked(i == 3);
        }
    // Recovery may add entries to the journal, so it runs before the list loads. The other way
    // round, the message would name entries the list does not yet show.
    db_opsLeftOvers();
    list_main->update();
    db_opsReset();
    retitle();
}

// Files what unsaved new entries of an earlier session left behind under entries of their own, and
// tells the person. There are three outcomes: nothing found, which stays silent; something
// recovered, told as a note; and a failure, told as an error with its cause.
void wind_main::db_opsLeftOvers()
{
    mJournal::LeftOvers found;
    QString cause;
    const bool done =
        mJournal::recoverPending(App()->session(), kLeftOverEntry, found, &cause, rbc_listMain::textCipher());
    if (done && found.entries == 0) return;
    QString text, info;
    if (done) {
        const bool one = found.entries == 1;
        QStringList what;
        if (found.notes) what << (one ? QStringLiteral("its note") : QStringLiteral("notes"));
        if (found.immunisations)
            what << (one ? QStringLiteral("its immunization record") : QStringLiteral("immunization records"));
        // Two entries with both kinds of attachment read "2 new entries were never saved, but what
        // was made for them (notes and immunization records) was kept". The text for one entry has
        // no %KEY% mark, so it skips the first fill.
        text = one ? kLeftOverOne
                   : mRecordKey::fill(kLeftOverMany, QStringLiteral("%KEY%"), QString::number(found.entries));
        text = mRecordKey::fill(text, QStringLiteral("%VAL%"), what.join(QStringLiteral(" and ")));
        text = mRecordKey::fill(text, QStringLiteral("%NOM%"), kLeftOverEntry);
        info = one ? kLeftOverExplanation : kLeftOverManyExplanation;
    } else {
        text = mDatabase::withCause(kLeftOverFailed, cause);
        info = kLeftOverFailedExplanation;
    }
    // Told once the window shows; what was recovered is let go only once it was told.
    QTimer::singleShot(0, this, [this, done, text, info] {
        mDialog::show(this, done ? mDialog::Icon::Note : mDialog::Icon::Stop, done ? QString() : mSchema::kErrorTitle,
                      text, info, {QStringLiteral("OK")}, false);
        if (done) mJournal::pendingTold(App()->session());
    });
}

// Without a name the pattern would leave a title starting with "'s", so an empty name takes the
// fixed title instead.
void wind_main::retitle()
{
    const QString name = App()->userFull();
    setWindowTitle(name.isEmpty() ? kTitleNoName : mRecordKey::fill(kTitle, QStringLiteral("%NOM%"), name));
}

// The rows reload only when the journal changed since the last reload (the
// font follows the preferences every time): the list shows what a full reload
// would show, without reading 100,000 rows after every dialog.
void wind_main::coreActivate() { list_main->refresh(); }

void wind_main::openCategories()
{
    wind_clas categories(this);
    categories.exec();
}

void wind_main::openBio()
{
    wind_biod bio(this);
    bio.exec();
    retitle(); // the names may have changed there
}

// Returns true when the window must stay open, which closeEvent() turns into an ignored event. The
// discard question comes first, so attachments of a new entry are removed only after the person
// has agreed. Closing the window alone leads back to the login; when the whole application quits,
// that step is skipped.
bool wind_main::CancelClose(bool appQuitting)
{
    const bool keep = !mayDiscard();
    if (!keep) db_opsAbandon();
    if (!appQuitting && !keep) {
        hide();
        App()->startLogin(true);
    }
    return keep;
}

void wind_main::closeEvent(QCloseEvent *event)
{
    if (CancelClose(App()->isQuitting())) event->ignore();
    else event->accept();
}

// ---- the editor's state ----------------------------------------------------------------

bool wind_main::isEvent() const { return rb_type[1]->isChecked(); }

// Gives the key a new entry would be stored under, made from its description, or 0 when there is
// no description or no key is known to be free. The key follows the text, so a changed description
// may give another one. Callers have to treat 0 as no key.
qint32 wind_main::db_newKey()
{
    if (!fld_entry->hasString()) return 0;
    // No key known free is none: nothing is filed, kept or deleted under a key a hidden entry may hold.
    // What the new entry itself holds is no other record.
    QSet<qint32> held;
    for (const qint32 k : {btn_note->heldKey(), btn_immu->heldKey()})
        if (k != 0) held.insert(k);
    // The list has to know the held keys before it checks. Otherwise the new entry's own note or
    // immunisation record could make its key look taken. keyUnknown() is read last because it
    // reports on that check.
    list_main->holdKeys(held);
    const qint32 key = list_main->checkKey(dbHash(fld_entry->text()));
    return list_main->keyUnknown() ? 0 : key;
}

// An invalid date gives an empty text, as QDate::toString() does, and sqlDate() turns an empty
// text back into an invalid date. A missing date therefore survives storing and loading.
QString wind_main::startText() { return fld_start[0]->getDate().toString(Qt::ISODate); }

QString wind_main::stopText() { return fld_stop[0]->getDate().toString(Qt::ISODate); }

// Shared end of the field handlers. Button states and the attachment key are left to the timer's
// pass, so a handler does no key check of its own.
void wind_main::db_opsChanged()
{
    setChanged(true);
    timr_updt->start();
}

// Called when the categories may have changed while an entry is in the editor. It compares the
// chosen key before and after the pop-up is refilled: an unchanged key, or none to begin with,
// needs no word. A key that went marks the entry as changed, since the editor now differs from
// what is stored.
void wind_main::db_opsClassUpdate()
{
    const qint32 before = pop_class->getKey();
    // Read before the refill, as afterwards the pop-up no longer shows the name of the deleted
    // category.
    const QString name = pop_class->currentText();
    pop_class->update();
    if (before == 0 || pop_class->getKey() == before) return;
    // An empty editor only loses its preset category.
    if (dbKey() == 0 && !isChanged() && !fld_entry->hasString()) return;
    db_opsChanged();
    mDialog::show(this, mDialog::Icon::Note, QString(), mRecordKey::fill(kClassDeleted, QStringLiteral("%NOM%"), name),
                  kClassDeletedExplanation, {QStringLiteral("OK")}, false);
}

// Removes from the store what was filed for a new entry that is being let go; for a stored entry
// it does nothing. It tells the two apart by dbKey(), so a caller has to run it before dbSetKey()
// gives the editor its next key.
void wind_main::db_opsAbandon()
{
    if (dbKey() != 0) return;
    // Copied before the buttons are released and m_pending is cleared, because abandonEntry()
    // needs the values afterwards. The editor lets go of them even if the removal fails; they then
    // wait in the store for the recovery at the next login.
    const mJournal::Filed filed{btn_note->heldKey(), btn_immu->heldKey(), m_pending};
    btn_note->released();
    btn_immu->released();
    m_pending = 0;
    if (filed.note == 0 && filed.immunisation == 0 && filed.pending == 0) return;
    // The note, the immunisation record and the record of the entry go in one transaction, or all stay.
    QString cause;
    if (mJournal::abandonEntry(App()->session(), filed, &cause)) return;
    QStringList what;
    if (filed.note != 0) what << QStringLiteral("its note");
    if (filed.immunisation != 0) what << QStringLiteral("its immunization record");
    if (what.isEmpty()) return; // only the record of it stayed: at the next login it finds nothing to recover
    mDialog::show(this, mDialog::Icon::Stop, mSchema::kErrorTitle,
                  mDatabase::withCause(mRecordKey::fill(kAbandonFailed, QStringLiteral("%VAL%"),
                                                        what.join(QStringLiteral(" and "))),
                                       cause),
                  kAbandonFailedExplanation, {QStringLiteral("OK")}, false);
}

void wind_main::db_opsReset()
{
    // A stored entry loses nothing.
    db_opsAbandon();
    // From here on the fields are emptied. The abandon step above had to come first, while dbKey()
    // still said whether the old entry was new or stored.
    fld_entry->setString(QString());
    fld_entry->setFocus();
    fld_start[0]->reset();
    fld_stop[0]->reset();
    chk_private->setState(false);
    chk_dateCont->setState(false);
    chk_dateUnkn->setState(false);
    const Dictionary *prefs = App()->prefs();
    if (prefs && prefs->value(mPrefKeys::cuse).toBool()) pop_class->setKey(prefs->value(mPrefKeys::ckey).toInt());
    // Placed after the setters, so that no change one of them may report outlives the reset.
    setChanged(false);
    dbSetKey(0);
    m_attachKey = 0;
    timr_updt->start();
}

// ---- the list's record events ------------------------------------------------------------

void wind_main::list_main_dataSelect() { timr_updt->start(); }

QString wind_main::list_main_dataTable() { return mSchema::kMain; }

// The one place where the editor is turned into a journal entry. Adding and committing both use
// it, so a field added to the editor has to be read here to be stored by either.
mJournal::Entry wind_main::shownEntry()
{
    mJournal::Entry e;
    e.desc = fld_entry->text();
    e.evnt = isEvent();
    e.sdat = startText();
    e.ongoing = chk_dateCont->isChecked();
    // For an ongoing entry the flag alone tells that there is no end. The stop date is left empty
    // whatever its fields still show, as the refresh pass that clears them may not have run yet.
    e.edat = e.ongoing ? QString() : stopText();
    e.dunk = chk_dateUnkn->isChecked();
    e.clas = pop_class->getKey();
    e.priv = chk_private->isChecked();
    return e;
}

// Builds the row for a new entry while the list is adding it. An empty record stands for failure;
// a missing key returns it without a message of its own, a row that cannot be made reports the
// failure first.
QSqlRecord wind_main::list_main_dataAdd()
{
    const qint32 key = db_newKey();
    if (key == 0) return {};
    QStringList columns;
    QVariantList values;
    if (!mJournal::newRow(App()->session(), key, shownEntry(), columns, values, rbc_listMain::textCipher())) {
        mEncryption::reportFailure();
        return {};
    }
    // Carries the key out to saveEntry(), which hands it to the note and immunisation buttons once
    // the row is stored. It is set only after the row could be built.
    m_addedKey = key;
    return rbc_listData::record(columns, values);
}

// Loads a stored row into the editor. The row is read into a local entry first, and only when that
// worked are the old entry's attachments abandoned and the fields replaced. A row that cannot be
// read thus costs the person nothing already in the editor.
void wind_main::list_main_dataEdit(const QSqlRecord &rs)
{
    mJournal::Entry e;
    qint32 key = 0;
    if (!mJournal::readRow(App()->session(), rs, e, key, rbc_listMain::textCipher())) {
        // Nothing of the entry is loaded: the editor stays as it was.
        mEncryption::reportFailure();
        // Tells list_main_dataFinal(), which follows the load, that the editor still holds the
        // earlier entry, so its changed mark must not be cleared.
        m_loadFailed = true;
        return;
    }
    // A new entry the person let go takes what was filed for it along, now.
    db_opsAbandon();
    dbSetKey(key);
    fld_entry->setString(e.desc);
    // Both calls are needed. Qt refuses to uncheck the checked button of an exclusive group, so
    // going from Event to Milestone the first call has no effect and the second one makes the
    // switch.
    rb_type[1]->setChecked(e.evnt);
    rb_type[0]->setChecked(!e.evnt);
    fld_start[0]->reset(); // an entry without a start date shows none
    fld_start[0]->setDate(sqlDate(e.sdat));
    fld_stop[0]->reset();
    chk_dateCont->setState(e.ongoing);
    // Only an event with an end fills the stop date. In the other cases the fields stay reset,
    // which is also the state the refresh pass enforces.
    if (e.evnt && !e.ongoing) fld_stop[0]->setDate(sqlDate(e.edat));
    chk_dateUnkn->setState(e.dunk);
    // A category this pop-up does not offer shows as none.
    pop_class->setKey(0);
    pop_class->setKey(e.clas);
    chk_private->setState(e.priv);
    // Checking the triangle emits toggled, and shw_main_Action() then shows the panel, so the
    // loaded entry does not stay hidden.
    if (!shw_main->isChecked()) shw_main->setChecked(true);
}

// Counterpart of list_main_dataAdd() for a stored entry: the new row is made from the stored one
// and the editor's content. An empty record again stands for failure, already reported here.
QSqlRecord wind_main::list_main_dataCommit(const QSqlRecord &rs)
{
    QSqlRecord r;
    if (!mJournal::editedRow(App()->session(), rs, shownEntry(), r, rbc_listMain::textCipher())) {
        mEncryption::reportFailure();
        return {};
    }
    return r;
}

// Names the selected entry and what goes with it for the delete question. With a note, an
// immunisation record and no start date it gives: The entry "Flu shot", its note and its
// immunization record will be deleted. The last part is taken off and joined with "and", the
// others with commas; a single part stands alone.
QString wind_main::deleteWhat(const QString &desc)
{
    // The entry told apart by its start date, then everything filed under it that goes with it.
    const QString start = list_main->selectedStart();
    QStringList parts{QStringLiteral("The entry \"%1\"").arg(desc)
                      + (start.isEmpty() ? QString() : QStringLiteral(" of %1").arg(start))};
    const qint32 key = list_main->getKey();
    QList<qint32> notes;
    bool failed = false;
    if (!mNotes::keys(App()->session(), key, notes)) failed = true;
    else if (!notes.isEmpty()) parts << QStringLiteral("its note");
    bool recordFailed = false;
    // The read gives false both for no record and for a failed read; recordFailed tells them
    // apart.
    if (mImmunisations::Record r; mImmunisations::read(App()->session(), key, r, &recordFailed))
        parts << QStringLiteral("its immunization record");
    // After a failed read it is unknown what else is filed, so the question says so in general
    // terms and does not promise that less will go.
    if (failed || recordFailed) parts << QStringLiteral("whatever is filed under it");
    const QString last = parts.takeLast();
    const QString all = parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return mRecordKey::fill(kDeleteWhat, QStringLiteral("%NOM%"), all);
}

// Action 1 is the question before a delete, action 2 the one before the editor's content is
// replaced. Other actions are refused. The numbers belong to this handler alone: in
// list_main_dataFinal() action 1 is the end of a load.
bool wind_main::list_main_dataConfirm(int action)
{
    switch (action) {
    case 1: {
        // The question names the entry the selection holds (after a sort, the row's place, not the entry, was kept).
        const QString desc = list_main->selectedDescription();
        return dbConfirm(ConfirmDelete, desc.isEmpty() ? QString() : deleteWhat(desc));
    }
    case 2: return mayDiscard();
    default: return false;
    }
}

void wind_main::list_main_dataFinal(int action)
{
    if (action != 1) return;
    // After a load the editor equals the stored row, so it counts as unchanged. After a failed one
    // it may still hold unsaved typing, whose mark has to stay. The failure flag is then cleared,
    // so it affects this one load only.
    if (!m_loadFailed) setChanged(false);
    m_loadFailed = false;
    timr_updt->start();
}

void wind_main::list_main_dataMake()
{
    // If the person keeps the unsaved entry, nothing happens, and the panel is not opened either.
    if (!clearEntry()) return;
    shw_main->setChecked(true);
}

// ---- commands ------------------------------------------------------------------------------

bool wind_main::checkStopDate()
{
    // A milestone has no stop date and an ongoing event no end, so there is nothing to compare.
    if (!isEvent() || chk_dateCont->isChecked()) return true;
    // The stop date has to be later, not equal: an event that starts and stops on 2020-05-01 is
    // refused.
    if (fld_stop[0]->getDate() > fld_start[0]->getDate()) return true;
    mDialog::show(this, mDialog::Icon::Note, QString(), kStopMessage, kStopExplanation, {QStringLiteral("OK")}, false);
    fld_stop[1]->setFocus();
    return false;
}

// Stores the editor's entry and then empties the editor. On a refused date or a failed store it
// returns false before the editor is reset, so the person can correct the entry and try again.
bool wind_main::saveEntry(bool checkDates)
{
    // Dates that do not exist are refused before anything is compared or
    // stored, and a date nobody typed whole is shown in its parts first.
    if (!fld_start[0]->settleDate(QStringLiteral("start date"), QStringLiteral("the entry"))) return false;
    if (isEvent() && !chk_dateCont->isChecked()
        && !fld_stop[0]->settleDate(QStringLiteral("stop date"), QStringLiteral("the entry")))
        return false;
    if (checkDates && !checkStopDate()) return false;
    // Decided once, before storing, because both the choice of call and the hand-over of the
    // attachments afterwards depend on it.
    const bool added = dbKey() == 0;
    // Cleared first, so that the key used below can only be one that list_main_dataAdd() set
    // during this save.
    m_addedKey = 0;
    // What was filed for a new entry is stored with it, under its key, or nothing is.
    const bool stored = added ? list_main->addEntry({btn_note->heldKey(), btn_immu->heldKey(), m_pending})
                              : list_main->commit(dbKey());
    if (!stored) return false;
    if (added) {
        // The attachments now belong to the stored entry, and the buttons have to learn that
        // before db_opsReset(). dbKey() is still 0 at this point, so the reset would treat
        // anything still held as abandoned and remove it.
        btn_note->entrySaved(m_addedKey);
        btn_immu->entrySaved(m_addedKey);
        m_pending = 0;
    }
    setChanged(false);
    list_main->update();
    db_opsReset();
    timr_updt->start();
    return true;
}

void wind_main::deleteSelected()
{
    // The entry in the editor leaves it once it went; a refused delete leaves the editor as it is.
    const bool inEditor = dbKey() != 0 && dbKey() == list_main->getKey();
    if (list_main->deleteSelected() && inEditor) db_opsReset();
    timr_updt->start();
}

void wind_main::btn_bar_Action(int index)
{
    switch (index) {
    case 0: list_main->edit(); break;
    case 1: deleteSelected(); break;
    case 2: saveEntry(true); break;
    case 3: clearEntry(); break;
    default: break;
    }
}

// Loads the entry in the editor again from its row, so that the editor shows what is stored now. A
// new entry has no row and unsaved changes must not be overwritten, so both are left as they are.
void wind_main::readEntryAfresh()
{
    const qint32 key = dbKey();
    if (key == 0 || isChanged()) return;
    // The search takes a key it does not find for an entry that is gone and empties the editor.
    // The rows therefore have to be complete before it starts.
    list_main->completeRows();
    for (int row = 0; row < list_main->rowCount(); ++row)
        if (list_main->cell(row, rbc_listMain::ColKey) == QString::number(key)) {
            list_main->setListIndex(row);
            list_main->edit();
            return;
        }
    db_opsReset();
}

bool wind_main::clearEntry()
{
    // Unsaved edits, and what was filed for a new entry, go only when the
    // person lets them.
    if (!mayDiscard()) return false;
    db_opsReset();
    return true;
}

// ---- the refresh pass ------------------------------------------------------------------------

void wind_main::timr_updt_Action()
{
    const bool one = list_main->hasSelections() && list_main->selectedCount() == 1;
    // The key is asked for only when exactly one row is selected; with none or several, neither
    // Edit nor Delete applies.
    const qint32 selected = one ? list_main->getKey() : 0;
    btn_bar[1]->setEnabled(one);
    // Edit stays off for the entry already in the editor, as loading it again would bring nothing
    // new.
    btn_bar[0]->setEnabled(one && selected != dbKey());
    const bool text = fld_entry->hasString();
    const bool changed = isChanged();
    btn_bar[3]->setEnabled(text || changed);
    btn_note->setEnabled(text || changed);
    // An immunisation record needs more than a note does: a description to make the key from, an
    // entry being changed, and a category that counts as immunisation.
    btn_immu->setEnabled(text && changed && pop_class->isImmunisation());
    btn_bar[2]->setEnabled(text && changed);
    // A stored entry keeps its key. For a new one the key is worked out again in each pass,
    // because the description it comes from may have changed. Both buttons are given the result,
    // which may be 0 when no key can be had.
    m_attachKey = dbKey() == 0 ? db_newKey() : dbKey();
    btn_note->update(m_attachKey);
    btn_immu->update(m_attachKey);
    const bool event = isEvent();
    chk_dateCont->setEnabled(event);
    const bool open = event && !chk_dateCont->isChecked();
    for (rbc_efldDate *p : fld_stop) p->setEnabled(open);
    btn_date[1]->setEnabled(open);
    // Runs in each pass while the entry is a milestone or ongoing, so a stop date typed before is
    // gone when the person switches back to an event with an end.
    if (!open) fld_stop[0]->reset();
}

// ---- the editor's fields ------------------------------------------------------------------------

void wind_main::rb_type_Action(int) { db_opsChanged(); }
void wind_main::pop_class_rcrdChanged() { db_opsChanged(); }
void wind_main::chk_private_coreChanged() { db_opsChanged(); }
void wind_main::fld_start_coreChanged() { db_opsChanged(); }
void wind_main::fld_stop_coreChanged() { db_opsChanged(); }
void wind_main::chk_dateUnkn_coreChanged() { db_opsChanged(); }
void wind_main::chk_dateCont_coreChanged() { db_opsChanged(); }
void wind_main::chk_dateCont_coreLock(bool) {}
void wind_main::fld_entry_coreChanged() { db_opsChanged(); }

// Chains the parts of the date: 0 leads to 1 and 1 to 2. Part 2, or an index out of range, gives
// null, which ends the chain.
rbc_efldDate *wind_main::fld_start_fieldNext(int index)
{
    return index >= 0 && index < 2 ? fld_start[index + 1] : nullptr;
}
rbc_efldDate *wind_main::fld_stop_fieldNext(int index)
{
    return index >= 0 && index < 2 ? fld_stop[index + 1] : nullptr;
}
void wind_main::fld_start_fieldLock(int, bool focused) { updn_start->setEnabled(focused); }
void wind_main::fld_stop_fieldLock(int, bool focused) { updn_stop->setEnabled(focused); }
// Gives the arrows the part they are to adjust, or null for a number outside 0 to 2, which keeps a
// wrong part from reading past the array.
rbc_efldDate *wind_main::updn_start_fieldDate(int part) { return part >= 0 && part < 3 ? fld_start[part] : nullptr; }
rbc_efldDate *wind_main::updn_stop_fieldDate(int part) { return part >= 0 && part < 3 ? fld_stop[part] : nullptr; }

rbc_efldDate *wind_main::btn_date_fieldYear(int index)
{
    switch (index) {
    case 0: return fld_start[0];
    case 1: return fld_stop[0];
    default: return nullptr;
    }
}

bool wind_main::btn_note_confirmDelete() { return dbConfirm(ConfirmDeleteNotes); }

bool wind_main::btn_note_entryNew() { return dbKey() == 0; }

bool wind_main::btn_immu_entryNew() { return dbKey() == 0; }

// Lends the address of m_pending to the button while the entry is new, and null once it is stored.
// The immunisation button gets the same address, so both attachments of one new entry share one
// pending value, which saveEntry() and db_opsAbandon() pass on and clear.
qint64 *wind_main::btn_note_entryPending() { return dbKey() == 0 ? &m_pending : nullptr; }

qint64 *wind_main::btn_immu_entryPending() { return dbKey() == 0 ? &m_pending : nullptr; }

void wind_main::btn_note_noKey() { tellNoKey(btn_note); }

void wind_main::btn_immu_noKey() { tellNoKey(btn_immu); }

// db_newKey() gives 0 for two quite different reasons, and the description tells which it was: an
// empty one is the person's to fill in, otherwise the journal could not be checked and the cause
// is shown as an error.
void wind_main::tellNoKey(QWidget *button)
{
    // A record is filed under its entry's key, made from the description; without one nothing is filed.
    if (!fld_entry->hasString()) {
        mDialog::note(button, kDescribeFirst);
        return;
    }
    // No key known free: the journal could not be read (the refresh told what it found).
    list_main->readAfresh();
    mDialog::show(this, mDialog::Icon::Stop, mSchema::kErrorTitle,
                  mSchema::failedIn(mSchema::kReadFailed, mSchema::kMain, list_main->keyCause()));
}

// ---- the disclosure triangle ---------------------------------------------------------------------

void wind_main::shw_main_Action()
{
    const bool shown = shw_main->isChecked();
    const int h = grp_main->height();
    grp_main->setVisible(shown);
    // The stored rectangles are changed, not the widgets' geometry, or the next resize would undo
    // the toggle. Hiding the panel of 190 makes the list 410 high instead of 220 and moves the
    // Edit and Delete buttons from 240 to 430; showing it takes the same amount back. Each call
    // shifts by a full step, so it must run only when the state really changed.
    const int step = shown ? -h : h;
    for (Placed &p : m_placed) {
        if (p.widget == list_main) p.rect.setHeight(p.rect.height() + step);
        else if (p.widget == btn_bar[0] || p.widget == btn_bar[1] || p.widget == shw_main) p.rect.translate(0, step);
    }
    arrange();
    shw_main->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    shw_main->setToolTip(shown ? QStringLiteral("Hide the editing panel") : QStringLiteral("Show the editing panel"));
}

// ---- the editor panel's contextual menu and drop ------------------------------------------------------

bool wind_main::grp_main_ConstructContextualMenu(QMenu *base, int, int)
{
    rbc_grpbMain::addEditorItems(base, fld_entry->hasString(), isChanged());
    return true;
}

// True tells that the item was one of the editor's, not that the save or clear went through;
// either may still be refused by a date check or by the person.
bool wind_main::grp_main_ContextualMenuAction(QAction *hitItem)
{
    switch (contextMenu::tag(hitItem)) {
    case rbc_grpbMain::ItemSave: saveEntry(true); return true;
    case rbc_grpbMain::ItemClear: clearEntry(); return true;
    default: return false;
    }
}

void wind_main::grp_main_Open()
{
    for (const QString &type : rbc_listMain::kDragTypes) grp_main->acceptRawData(type);
}

void wind_main::grp_main_DropObject(const QMimeData *obj, int action)
{
    Q_UNUSED(action);
    if (!obj) return;
    // A drag that lacks even one of the types is ignored without a message, before anything in the
    // editor changes.
    for (const QString &type : rbc_listMain::kDragTypes)
        if (!obj->hasFormat(type)) return;
    // With nothing unsaved there is nothing to ask, and the drop is taken over at once from the
    // drag's own data.
    if (!isChanged()) {
        db_opsDrop(obj);
        return;
    }
    // Unsaved typing is not replaced unasked: the discard question that Edit
    // asks comes once the drop has ended (while it lasts the drag holds the
    // pointer), and Cancel keeps the editor as it is.
    auto dropped = std::make_shared<QMimeData>();
    // The drag's data is not ours to keep beyond this call, so the postponed step works on a copy.
    // All formats are copied, not only the required ones, because the category key is optional and
    // db_opsDropClass() looks for it.
    for (const QString &format : obj->formats()) dropped->setData(format, obj->data(format));
    QTimer::singleShot(0, this, [this, dropped] {
        if (mayDiscard()) db_opsDrop(dropped.get());
    });
}

void wind_main::db_opsDrop(const QMimeData *obj)
{
    // Everything crosses the drag as text. A format that is absent reads as an empty text, and a
    // flag counts as set only when its text equals kMark.
    auto text = [obj](const char *type) { return QString::fromUtf8(obj->data(QLatin1String(type))); };
    const QString mark = rbc_listMain::kMark;
    // Only an entry of this journal is edited where it is stored. An entry of
    // another journal (its key, made from its text, may well name one of this
    // journal's entries) or one this journal no longer holds comes in as a
    // new entry: Save adds it and no stored entry changes.
    const bool ownJournal = rbc_listMain::dragFromThisJournal(obj);
    const qint32 key = qint32(text("id").toLongLong());
    const bool asNew = !ownJournal || list_main->lacksRecord(key);
    // The new entry it replaces takes what was filed for it along: none of it
    // is handed to the dropped entry.
    db_opsAbandon();
    dbSetKey(asNew ? 0 : key);
    fld_entry->setString(text("desc"));
    const QString unknownClass = db_opsDropClass(obj, text("clas"), ownJournal);
    chk_dateUnkn->setState(text("dunk") == mark);
    chk_private->setState(text("priv") == mark);
    const bool event = text("evnt") == mark;
    rb_type[1]->setChecked(event);
    rb_type[0]->setChecked(!event);
    fld_start[0]->reset();
    fld_start[0]->setDate(sqlDate(text("sdat")));
    fld_stop[0]->reset();
    // This text holds either a date or the kContinuing marker. For an event the marker checks
    // Ongoing and leaves the stop date empty, and any other text is read as a date; for a
    // milestone it is ignored.
    const QString edat = text("edat");
    chk_dateCont->setState(event && edat == rbc_listMain::kContinuing);
    if (event && edat != rbc_listMain::kContinuing) fld_stop[0]->setDate(sqlDate(edat));
    setChanged(false);
    timr_updt->start();
    // An entry of this journal whose category was found again is shown just as it is stored, so it
    // stays unchanged and there is nothing to tell.
    if (!asNew && unknownClass.isEmpty()) return;
    // What Save would store is not yet stored as shown: it shows as a change,
    // and the person is told once the drop has ended.
    setChanged(true);
    const QString note = asNew ? kDroppedNew : unknownClass;
    QString explanation = asNew ? kDroppedNewExplanation : kClassDroppedExplanation;
    // When the entry is new and its category is unsettled as well, one dialog tells both: the new
    // entry as the message, the category added to the explanation.
    if (asNew && !unknownClass.isEmpty())
        explanation += QStringLiteral("\n\n") + unknownClass + QLatin1Char(' ') + kClassDroppedExplanation;
    QTimer::singleShot(0, this, [this, note, explanation] {
        mDialog::show(this, mDialog::Icon::Note, QString(), note, explanation, {QStringLiteral("OK")}, false);
    });
}

// Chooses the category of a dropped entry and returns an empty text when that worked, otherwise
// the message for the person. The pop-up is set to none first, so an unsettled category shows as
// none and not as that of the entry before.
QString wind_main::db_opsDropClass(const QMimeData *obj, const QString &name, bool byKey)
{
    const QString &none = rbc_listMain::kNoCategory;
    pop_class->setKey(0);
    // A drag of this journal: the key is this account's category of the
    // dragged name (or none, "----"), whatever other categories share the name.
    if (byKey && obj->hasFormat(rbc_listMain::kDragClassKey)) {
        bool number = false;
        const qint32 key = QString::fromUtf8(obj->data(rbc_listMain::kDragClassKey)).toInt(&number);
        const int row = number && key != 0 ? pop_class->rowOfKey(key) : -1;
        if (number && key == 0 && name == none) return {};
        // Key and name both have to match. If the category was renamed or deleted since the drag
        // began, the key alone is not believed and the search by name below decides.
        if (row >= 0 && pop_class->itemText(row) == name) {
            pop_class->setKey(key);
            return {};
        }
    }
    // A drag of another journal (whose keys say nothing about this one's
    // categories): the one category of that name, or none for "----" when no
    // category has that name (with one, "----" could be either).
    const QList<qint32> keys = pop_class->keysNamed(name);
    if (keys.isEmpty() && name == none) return {};
    if (keys.size() == 1 && name != none) {
        pop_class->setKey(keys.first());
        return {};
    }
    // Left over are a name no category has, told as unknown, and a name that fits several, told as
    // ambiguous. A single category really named "----" is ambiguous too, since the drag may have
    // meant no category at all.
    return mRecordKey::fill(keys.isEmpty() ? kClassUnknown : kClassAmbiguous, QStringLiteral("%NOM%"), name);
}
