/*
 * Runs the dialog that edits one immunisation row for a journal entry. showDetails notes the
 * entry's key, db_opsLoad fills the controls and records in dbKey whether a row exists, and the
 * dialog then runs modally. The change handlers only set the changed flag and start the timer;
 * timr_updt_Action works out from the controls' state what is enabled. Save checks the vaccine,
 * then the date, and goes to db_opsMake when dbKey is 0 or to db_opsUpdt otherwise. Closing passes
 * through closeEvent, so the changed flag must be cleared before a close that should ask nothing.
 */
#include "wind_immu.h"

#include "controls/windowShell.h"

#include "controls/rbc_bbtnDate.h"
#include "controls/rbc_popmCore.h"
#include "controls/rbc_efldDate.h"
#include "controls/rbc_updnDate.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "store/mDatabase.h"
#include "store/mImmunisations.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"
#include "dialogs/dialogShell.h"
#include "records/rbc_cmboImmu.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

const QString wind_immu::kNoVaccine = QStringLiteral("Please choose a vaccine from the list, or type its name.");
const QString wind_immu::kNoVaccineInfo =
    QStringLiteral("An empty field or \"Other...\" alone names no vaccine.  Nothing has been saved.");

wind_immu::wind_immu(QWidget *parent)
    : rbc_windData(parent, windowShell::kFixedFrame | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("wind_immu"));
    setWindowTitle(QStringLiteral("Immunization Details"));
    setFixedSize(kWidth, kHeight);

    auto *body = new QWidget(this);
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(12, 8, 12, 10);
    lay->setSpacing(6);

    auto *rows = new QGridLayout;
    static const char *const labels[] = {"Vaccine", "Received On"};
    for (int i = 0; i < 2; ++i) {
        lbl_immu[i] = dialogShell::label(body, QStringLiteral("lbl_immu_%1").arg(i), QString::fromLatin1(labels[i]));
        QFont bold = lbl_immu[i]->font();
        bold.setBold(true);
        lbl_immu[i]->setFont(bold);
        rows->addWidget(lbl_immu[i], i, 0);
    }

    cmb_immu = new rbc_cmboImmu(body);
    cmb_immu->setObjectName(QStringLiteral("cmb_immu"));
    cmb_immu->on_coreChanged.bind(this, &wind_immu::cmb_immu_coreChanged);
    cmb_immu->on_coreSelected.bind(this, &wind_immu::cmb_immu_coreSelected);
    rows->addWidget(cmb_immu, 0, 1);

    // Year, month and day, the arrows and the calendar button.
    auto *date = new QHBoxLayout;
    date->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        fld_idat[i] = new rbc_efldDate(i, body);
        fld_idat[i]->setObjectName(QStringLiteral("fld_idat_%1").arg(i));
        fld_idat[i]->setFixedWidth(i == 0 ? 48 : 32);
        // The date starts locked; timr_updt_Action unlocks the three parts once the combo box has
        // a choice.
        fld_idat[i]->setEnabled(false);
        fld_idat[i]->on_coreChanged.bind(this, &wind_immu::fld_idat_coreChanged);
        fld_idat[i]->on_fieldNext.bind(this, &wind_immu::fld_idat_fieldNext);
        fld_idat[i]->on_fieldLock.bind(this, &wind_immu::fld_idat_fieldLock);
        date->addWidget(fld_idat[i]);
    }
    updn_idat = new rbc_updnDate(body);
    updn_idat->setObjectName(QStringLiteral("updn_idat"));
    updn_idat->setToolTip(QStringLiteral("Adjust the current date"));
    // The arrows are enabled by the focus of a date part (fld_idat_fieldLock), so a click on them
    // must not take that focus away.
    updn_idat->setFocusPolicy(Qt::NoFocus);
    updn_idat->setEnabled(false);
    updn_idat->on_fieldDate.bind(this, &wind_immu::updn_idat_fieldDate);
    date->addWidget(updn_idat);
    btn_idat = new rbc_bbtnDate(body);
    btn_idat->setObjectName(QStringLiteral("btn_idat"));
    btn_idat->setText(QStringLiteral("..."));
    QFont bold = btn_idat->font();
    bold.setBold(true);
    btn_idat->setFont(bold);
    btn_idat->setToolTip(QStringLiteral("Select a new calendar date"));
    btn_idat->setFocusPolicy(Qt::NoFocus);
    btn_idat->setEnabled(false);
    btn_idat->on_fieldYear.bind(this, &wind_immu::btn_idat_fieldYear);
    date->addWidget(btn_idat);
    date->addStretch(1);
    rows->addLayout(date, 1, 1);
    // The field column takes the spare width, so what fitVaccine adds to the dialog reaches the
    // combo box and not the labels.
    rows->setColumnStretch(1, 1);
    lay->addLayout(rows);

    lay->addWidget(dialogShell::separator(body, QStringLiteral("sep_notes")));

    btn_bar[0] = dialogShell::button(body, QStringLiteral("btn_bar_0"), QStringLiteral("Save"), true);
    btn_bar[1] = dialogShell::button(body, QStringLiteral("btn_bar_1"), QStringLiteral("Cancel"), false);
    btn_bar[0]->setToolTip(QStringLiteral("Save the record"));
    btn_bar[1]->setToolTip(QStringLiteral("Close the window and discard any changes"));
    btn_bar[0]->setEnabled(false);
    // The index is captured by value, because the loop variable is gone by the time a click
    // arrives.
    for (int i = 0; i < 2; ++i) connect(btn_bar[i], &QPushButton::clicked, this, [this, i] { btn_bar_Action(i); });
    lay->addLayout(dialogShell::buttonRow(btn_bar[1], btn_bar[0]));
    setCentralWidget(body);

    // Return presses "Save" while it is enabled (or the focused button); the
    // cancel key presses "Cancel".
    windowShell::defaultKey(this, btn_bar[0]);
    windowShell::cancelKey(this, btn_bar[1]);
    timr_updt = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });

    // The arrows and the calendar button are left out because they take no focus.
    windowShell::tabOrder({cmb_immu, fld_idat[0], fld_idat[1], fld_idat[2], btn_bar[1], btn_bar[0]});
    cmb_immu->setFocus();

    // This comes last, when the controls exist, and in this constructor's body, where virtual
    // calls such as dataPath already reach this class's overrides.
    open();
}

wind_immu::~wind_immu() = default;

QString wind_immu::dataPath() { return App()->path2Main(); }

void wind_immu::showDetails(qint32 key, QWidget *parent)
{
    // Set before loading, since logKey() reads it here and again when db_opsMake inserts the row.
    pLog = key;
    if (!db_opsLoad(logKey())) return;
    timr_updt->start();
    // The flags are passed along because setParent with a parent alone resets them, which would
    // turn the dialog into a plain child widget.
    if (parent && parentWidget() != parent) setParent(parent, windowFlags());
    exec(parent ? Qt::WindowModal : Qt::ApplicationModal);
}

void wind_immu::showEvent(QShowEvent *event)
{
    rbc_windData::showEvent(event);
    fitVaccine();
}

// With a line edit 200 wide and no text margins, room is 196; a name 250 wide lacks 54, so a
// dialog of 320 grows to 374. Running again on a later show does no harm: a name that fits returns
// early.
void wind_immu::fitVaccine()
{
    // A long stored name shows whole, from its start: the dialog grows by what
    // the field lacks (never past the screen; beyond, the field scrolls as any
    // field does).
    QLineEdit *edit = cmb_immu->lineEdit();
    const QMargins m = edit->textMargins();
    const int room = edit->width() - m.left() - m.right() - 4; // the line edit's own padding
    const int lacks = QFontMetrics(edit->font()).horizontalAdvance(edit->text()) - room;
    if (lacks <= 0) return;
    const QScreen *screen = this->screen();
    const int most = screen ? screen->availableGeometry().width() : width() + lacks;
    // The inner qMax keeps a dialog that is already wider than the screen at its present width, so
    // this step never shrinks it.
    setFixedSize(qMin(width() + lacks, qMax(width(), most)), kHeight);
}

// ---- date wiring ------------------------------------------------------------------

rbc_efldDate *wind_immu::btn_idat_fieldYear() { return fld_idat[0]; }

// The index picks the part the arrows work on; outside 0 to 2 there is none.
rbc_efldDate *wind_immu::updn_idat_fieldDate(int index) { return index >= 0 && index < 3 ? fld_idat[index] : nullptr; }

void wind_immu::fld_idat_fieldLock(int index, bool focused)
{
    Q_UNUSED(index);
    updn_idat->setEnabled(focused);
}

// Year leads to month and month to day; the day, being last, has no successor.
rbc_efldDate *wind_immu::fld_idat_fieldNext(int index)
{
    return index >= 0 && index < 2 ? fld_idat[index + 1] : nullptr;
}

// ---- changes, refresh, buttons --------------------------------------------------------

void wind_immu::fld_idat_coreChanged()
{
    setChanged(true);
    // Starting a QTimer that is already running restarts its interval, so quick typing puts the
    // refresh off until it pauses.
    timr_updt->start();
}

void wind_immu::cmb_immu_coreChanged()
{
    setChanged(true);
    timr_updt->start();
}

void wind_immu::cmb_immu_coreSelected()
{
    setChanged(true);
    timr_updt->start();
}

// Save depends on the changed flag alone, so it can be pressed with the vaccine field emptied;
// btn_bar_Action refuses that case. The arrows are not touched here, as they follow the focus.
void wind_immu::timr_updt_Action()
{
    const bool vaccine = cmb_immu->hasChoice();
    for (rbc_efldDate *part : fld_idat) part->setEnabled(vaccine);
    btn_idat->setEnabled(vaccine);
    btn_bar[0]->setEnabled(isChanged());
}

void wind_immu::btn_bar_Action(int index)
{
    if (index == 1) {
        close();
        return;
    }
    if (index != 0) return;
    // A Save that names no vaccine (nothing, or "Other..." alone in any letter
    // case, for a new row as for a stored one) stores nothing: it says so and
    // the dialog stays open.
    if (!cmb_immu->hasChoice() || cmb_immu->getKey() == 0
        || rbc_choice::same(cmb_immu->currentText(), rbc_cmboImmu::kOther)) {
        mDialog::show(this, mDialog::Icon::Note, windowTitle(), kNoVaccine, kNoVaccineInfo);
        // With the whole text selected, the next typing replaces it.
        cmb_immu->setFocus();
        cmb_immu->lineEdit()->selectAll();
        return;
    }
    // A date that does not exist is told; one not typed whole is shown in its
    // parts first. Nothing is stored meanwhile.
    if (!fld_idat[0]->settleDate(QStringLiteral("date received"), QStringLiteral("the immunization details")))
        return;
    // A refused write has already been told by saveFailed; returning here keeps the dialog open
    // with its entries and the changed flag set.
    if (!(dbKey() == 0 ? db_opsMake() : db_opsUpdt(dbKey()))) return;
    setChanged(false); // stored: nothing left to ask about
    close();
}

void wind_immu::closeEvent(QCloseEvent *event)
{
    // Every way out comes here: a chosen vaccine or typed date goes only when
    // the person lets it.
    closeOrKeep(event);
}

// ---- the immunisation row ---------------------------------------------------------------

bool wind_immu::db_opsLoad(qint32 key)
{
    // Cleared first, so a return before the end leaves no key of an earlier row for Save to
    // update.
    dbSetKey(0);
    mImmunisations::Record r;
    bool failed = false;
    QString cause;
    if (!mImmunisations::read(App()->session(), key, r, &failed, &cause)) {
        // A record that could not be read is told and never written over.
        if (failed)
            App()->alertUser(1, mSchema::kErrorTitle,
                             mSchema::failedIn(mSchema::kReadFailed, mSchema::kImmu, cause));
        // An entry without a row is no failure: the result is true, the dialog opens with key 0,
        // and Save inserts.
        return !failed;
    }
    cmb_immu->setRecord(r.vaccine, r.name);
    cmb_immu->lineEdit()->setCursorPosition(0); // from its start
    if (r.received.isValid()) fld_idat[0]->setDate(r.received);
    // Set only after a successful read; from here on Save updates this row.
    dbSetKey(key);
    return true;
}

mImmunisations::Record wind_immu::db_opsRecord() const
{
    // The values are positional: vaccine key, name, day received. The year part answers for the
    // whole date.
    return {cmb_immu->getKey(), cmb_immu->currentText(), fld_idat[0]->getDate()};
}

bool wind_immu::db_opsMake()
{
    QString cause;
    // The new row goes under the entry's key, because dbKey is still 0 here.
    const bool stored = mImmunisations::insert(App()->session(), logKey(), db_opsRecord(), &cause, m_pending);
    if (!stored) saveFailed(cause);
    return stored;
}

bool wind_immu::db_opsUpdt(qint32 key)
{
    QString cause;
    const bool stored = mImmunisations::update(App()->session(), key, db_opsRecord(), &cause);
    if (!stored) saveFailed(cause);
    return stored;
}

void wind_immu::saveFailed(const QString &cause) const
{
    // Insert and update share this one message.
    App()->alertUser(1, mSchema::kErrorTitle, mSchema::failedIn(mSchema::kUpdateFailed, mSchema::kImmu, cause));
}
