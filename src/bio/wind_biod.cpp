/*
 * Builds the bio window and moves one account's data between its controls and the database. The
 * constructor makes the controls, then starts the base's open chain, which leads to dataOpen and
 * loadRecord; a local mBiodata::Record is read and spread over the pages by the db_biodLoad
 * methods. An edit ends in markChanged, which sets the changed mark and starts the timer that
 * enables Save and Revert. saveRecord goes the other way: the db_biodMake methods check and
 * collect the controls into a fresh record, written only when complete. m_readFailed blocks saving
 * from a failed load until a load succeeds.
 */
#include "wind_biod.h"
#include "controls/contextMenu.h"
#include "controls/windowShell.h"

#include "controls/rbc_bbtnDate.h"
#include "controls/rbc_chkbCore.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldDate.h"
#include "controls/rbc_updnDate.h"
#include "core/kvJL_logn.h"
#include "core/mBusy.h"
#include "dialogs/dialogShell.h"
#include "export/rbc_xprtBiod.h"
#include "formats/mExportBiod.h"
#include "print/rbc_prntBiod.h"
#include "formats/mImportFile.h"
#include "import/rbc_mprtBiod.h"
#include "records/rbc_popmRrcd.h"
#include "records/rbc_popmHunt.h"
#include "records/rbc_popmWunt.h"
#include "store/mDatabase.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include <limits>

// dataOpen puts the user's full name in place of %NOM%, so "Ann Lee" gives "Ann Lee's Bio".
// Without a name the plain title below is used, which also heads the alerts about refused input.
const QString wind_biod::kTitle = QStringLiteral("%NOM%'s Bio");
const QString wind_biod::kTitleNoName = QStringLiteral("User Bio");

namespace {
// The window's size as laid out, below the menu bar.
constexpr int kWidth = 480;
// Leaves room for the tab pages, which end at 20 + 270 = 290, and for the button bar, which runs
// from 305 to 327. Layout adds the menu bar's height on top of this.
constexpr int kHeight = 340;

// File items by index.
enum FileItem { Save = 0, Revert = 1, Delete = 2, Import = 4, Export = 5, PageSetup = 6, Print = 7 };

// The two limits in the text are those of qint32, which db_biodMakeMedi checks against; change
// both together.
const QString kPhysicianId =
    QStringLiteral("The Physician ID must be a whole number from -2147483648 to 2147483647.  Nothing has been saved.");
const QString kNotRead = QStringLiteral("The stored bio data could not be read, so nothing is saved over it.  "
                                        "Revert reads it again.");
// %NOM% is filled with the text of the field's own label, giving "The Height must be..." or "The
// Weight must be...".
const QString kMeasure = QStringLiteral("The %NOM% must be a plain number such as 172.5: digits with at most one "
                                        "decimal point and two decimals, below 100000.  Nothing has been saved.");

// Contextual items.
const QString kCtxSave = QStringLiteral("Save");
const QString kCtxRevert = QStringLiteral("Revert");
const QString kCtxImport = QStringLiteral("Import...");
const QString kCtxExport = QStringLiteral("Export...");
const QString kCtxPrint = QStringLiteral("Print...");

// Starts from a default QFont, so the family stays the application's and only size and weight
// differ.
QFont systemFont(int size, bool bold)
{
    QFont f;
    f.setPointSize(size);
    f.setBold(bold);
    return f;
}
} // namespace

// The order matters: Layout sets the central widget that CreateControls builds on, and open comes
// last because loading writes into the controls. With CustomizeWindowHint the title bar carries
// only what is listed, a title and a close button. Virtual methods called from here run this
// class's versions, even when a derived class overrides them.
wind_biod::wind_biod(QWidget *parent)
    : rbc_windData(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    Layout();
    CreateControls();
    AddMenuHandlers(this);
    open(); // the controls are open; the window's open chain fills them
}

// Defined here and not in the header because pPrt holds an rbc_prntBiod that is only forward
// declared there; the unique_ptr needs the complete type to delete it.
wind_biod::~wind_biod() = default;

// ---- building -----------------------------------------------------------------------

void wind_biod::Layout()
{
    setObjectName(QStringLiteral("wind_biod"));
    setWindowTitle(kTitleNoName);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    body->setFont(systemFont(11, false));
    setCentralWidget(body);
    const int bar = menuBar() ? menuBar()->sizeHint().height() : 0;
    // The menu bar takes its height out of the window, so it is added to keep the central widget
    // at 340. A bar 22 high makes a window of 480 by 362.
    setFixedSize(kWidth, kHeight + bar);
}

void wind_biod::CreateControls()
{
    // The first step must run before the second: it makes tab_bio and the name fields and fills
    // m_pages, from which the second takes the Medical and Contact pages.
    _CreateControls0();
    _CreateControls1();
}

void wind_biod::AddMenuHandlers(wind_biod *window)
{
    // The File and Window item arrays reach this window through the window
    // bases (_mi_file_Action, _mi_wind_Action); each text field takes the Edit
    // menu while it has the focus.
    Q_UNUSED(window);
}

namespace {
// A page control: its name, help tag and place.
void setUp(QWidget *w, const QString &name, const QString &tag, const QRect &r)
{
    w->setObjectName(name);
    if (!tag.isEmpty()) w->setToolTip(tag);
    w->setGeometry(r);
}

// A text field of a field array: its help tag, place and length limit (0 none).
struct Field {
    const char *tag;
    QRect r;
    int limit;
};

// Makes the elements of the field array `name` on the page, each raising
// `changed` on the window.
void makeFields(rbc_efldCore **out, int n, const Field *specs, const QString &name, QWidget *page, wind_biod *window,
                void (wind_biod::*changed)())
{
    // The caller's array and specs must both hold n elements. The element's index becomes part of
    // its object name, as in "fld_name_0", and a limit of 0 leaves the field's own maximum length
    // alone.
    for (int i = 0; i < n; ++i) {
        out[i] = new rbc_efldCore(page);
        setUp(out[i], QStringLiteral("%1_%2").arg(name).arg(i), QString::fromLatin1(specs[i].tag), specs[i].r);
        if (specs[i].limit > 0) out[i]->setMaxLength(specs[i].limit);
        out[i]->on_coreChanged.bind(window, changed);
    }
}
} // namespace

void wind_biod::_CreateControls0()
{
    QWidget *body = centralWidget();
    tab_bio = new QTabWidget(body);
    tab_bio->setObjectName(QStringLiteral("tab_bio"));
    tab_bio->setGeometry(20, 20, 440, 270);
    tab_bio->tabBar()->setFont(systemFont(10, false));
    QWidget *page[3];
    const char *const pageNames[3] = {"General", "Medical", "Contact"};
    for (int i = 0; i < 3; ++i) {
        // Made without a parent because addTab hands the page over to the tab widget, which owns
        // it from then on. The local array only keeps the pages at hand while the controls are
        // placed.
        page[i] = new QWidget;
        page[i]->setObjectName(QStringLiteral("tab_bio_%1").arg(i));
        tab_bio->addTab(page[i], QString::fromLatin1(pageNames[i]));
    }

    // The labels: bold, right-aligned, just left of their control.
    struct Label {
        int page;
        const char *text;
        QRect r;
    };
    // The position in this table is the index in lbl_bio, and the places on the page don't depend
    // on it. db_biodMakeMedi takes entries 7 and 8, "Height" and "Weight", for its message, so a
    // new label belongs at the end and the array sizes and the loop bound must grow with it.
    const Label labels[15] = {
        {0, "Name", {5, 12, 100, 22}},
        {0, "First", {110, 36, 100, 14}},
        {0, "Middle", {215, 36, 100, 14}},
        {0, "Last", {320, 36, 110, 14}},
        {0, "Birth Date", {5, 60, 100, 22}},
        {0, "Marital Status", {5, 158, 100, 22}},
        {1, "PHN", {5, 12, 115, 22}},
        {1, "Height", {5, 93, 115, 22}},
        {1, "Weight", {5, 120, 115, 22}},
        {2, "Name of contact", {5, 12, 115, 22}},
        {2, "Phone", {5, 40, 115, 22}},
        {2, "Relationship", {5, 96, 115, 22}},
        {1, "Primary Physician", {5, 39, 115, 22}},
        {1, "Physician ID", {5, 66, 115, 22}},
        {2, "E-mail", {5, 68, 115, 22}},
    };
    for (int i = 0; i < 15; ++i) {
        const Label &l = labels[i];
        lbl_bio[i] = new QLabel(QString::fromLatin1(l.text), page[l.page]);
        lbl_bio[i]->setObjectName(QStringLiteral("lbl_bio_%1").arg(i));
        lbl_bio[i]->setGeometry(l.r);
        const bool caption = i >= 1 && i <= 3; // "First", "Middle", "Last" under the names
        lbl_bio[i]->setFont(systemFont(caption ? 10 : 11, !caption));
        lbl_bio[i]->setAlignment(caption ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignRight | Qt::AlignVCenter);
    }

    // Page 1, General.
    const Field names[3] = {
        {"Type in your FIRST name in full (NO INITIALS)", {110, 12, 100, 22}, 0},
        {"Type in your middle name", {215, 12, 100, 22}, 0},
        {"Type in your FAMILY name in full (NO INITIALS)", {320, 12, 110, 22}, 0},
    };
    makeFields(fld_name, 3, names, QStringLiteral("fld_name"), page[0], this, &wind_biod::fld_name_coreChanged);
    // Year, month and day stand side by side with gaps of 3: the year ends at 160 and the month
    // starts at 163, the month ends at 193 and the day starts at 196. The day ends at 226, just
    // before the arrows at 229.
    const int partX[3] = {110, 163, 196}, partW[3] = {50, 30, 30};
    for (int i = 0; i < 3; ++i) {
        fld_birth[i] = new rbc_efldDate(i, page[0]);
        setUp(fld_birth[i], QStringLiteral("fld_birth_%1").arg(i), QStringLiteral("When is your birthday?"),
              {partX[i], 60, partW[i], 22});
        fld_birth[i]->setFont(QFont());
        // The date parts hold no order of their own here: the window answers which part follows,
        // hears of edits and learns when a part gains or loses the focus.
        fld_birth[i]->on_fieldNext.bind(this, &wind_biod::fld_birth_fieldNext);
        fld_birth[i]->on_coreChanged.bind(this, &wind_biod::fld_birth_coreChanged);
        fld_birth[i]->on_fieldLock.bind(this, &wind_biod::fld_birth_fieldLock);
    }
    updn_birth = new rbc_updnDate(page[0]);
    setUp(updn_birth, QStringLiteral("updn_birth"), QStringLiteral("Adjust the current date"), {229, 59, 16, 23});
    // The arrows work on the part that has the focus. If a click on them took the focus,
    // fld_birth_fieldLock would hear that the part lost it and disable them.
    updn_birth->setFocusPolicy(Qt::NoFocus);
    // No part has the focus yet; fld_birth_fieldLock enables the arrows once one does.
    updn_birth->setEnabled(false);
    updn_birth->on_fieldDate.bind(this, &wind_biod::updn_birth_fieldDate);
    btn_birth = new rbc_bbtnDate(page[0]);
    setUp(btn_birth, QStringLiteral("btn_birth"), QStringLiteral("Select a new calendar date"), {248, 60, 22, 22});
    btn_birth->setText(QStringLiteral("..."));
    btn_birth->setFont(systemFont(11, true));
    btn_birth->setFocusPolicy(Qt::NoFocus);
    btn_birth->on_fieldYear.bind(this, &wind_biod::btn_birth_fieldYear);

    grp_bio[0] = new QGroupBox(QStringLiteral("Gender"), page[0]);
    setUp(grp_bio[0], QStringLiteral("grp_bio_0"), QStringLiteral("What is your gender?"), {110, 92, 249, 50});
    grp_bio[0]->setFont(systemFont(11, true));
    // The third, "Not given", takes a gender once chosen back.
    const char *const genders[3] = {"Male", "Female", "Not given"};
    const QRect places[3] = {{15, 22, 65, 20}, {85, 22, 70, 20}, {160, 22, 85, 20}};
    for (int i = 0; i < 3; ++i) {
        // Sharing the group box as parent makes the three exclusive, since radio buttons exclude
        // each other among siblings.
        rb_gender[i] = new QRadioButton(QString::fromLatin1(genders[i]), grp_bio[0]);
        setUp(rb_gender[i], QStringLiteral("rb_gender_%1").arg(i), {}, places[i]);
        rb_gender[i]->setFont(systemFont(11, false));
        // Bound to clicked and not to toggled: clicked comes from the person's action, while
        // setChecked in showGender does not raise it. Showing a loaded gender therefore does not
        // mark the window changed.
        connect(rb_gender[i], &QRadioButton::clicked, this, [this, i] { rb_gender_Action(i); });
    }

    pop_marital = new rbc_popmMarital(page[0]);
    setUp(pop_marital, QStringLiteral("pop_marital"), QStringLiteral("Choose your current marital state"),
          {110, 158, 155, 22});
    pop_marital->on_rcrdChanged.bind(this, &wind_biod::pop_marital_rcrdChanged);

    // The radio buttons' open: "Male" is chosen before anything is loaded.
    for (int i = 0; i < 3; ++i) rb_gender_Open(i);
    // Kept for _CreateControls1, which places its controls on pages 1 and 2.
    m_pages[0] = page[0];
    m_pages[1] = page[1];
    m_pages[2] = page[2];
}

void wind_biod::_CreateControls1()
{
    QWidget *medical = m_pages[1];
    QWidget *contact = m_pages[2];

    // Page 2, Medical.
    const Field fields[5] = {
        {"Enter your assigned Personal Health Number", {125, 12, 200, 22}, 10},
        {"How tall are you?", {125, 93, 80, 22}, 0},
        {"How much do you weigh?", {125, 120, 80, 22}, 0},
        {"What is your physician's name?", {125, 39, 200, 22}, 0},
        {"What is your physician's MRP number?", {125, 66, 100, 22}, 6},
    };
    // The array index is the field's identity in the rest of the code and differs from the order
    // on the page: the physician's name is index 3 but stands in the second row. Reordering the
    // table would mean changing the loads, the saves, the unit pop-ups and the tab order.
    makeFields(fld_medical, 5, fields, QStringLiteral("fld_medical"), medical, this,
               &wind_biod::fld_medical_coreChanged);
    chk_mspn = new rbc_chkbCore(QStringLiteral("MSP"), medical);
    setUp(chk_mspn, QStringLiteral("chk_mspn"), {}, {235, 66, 70, 22});
    pop_hunit = new rbc_popmHunt(medical);
    setUp(pop_hunit, QStringLiteral("pop_hunit"), QStringLiteral("Choose your height units"), {210, 93, 125, 22});
    pop_hunit->on_valueChanged.bind(this, &wind_biod::pop_hunit_valueChanged);
    // The pop-up asks the window for the field its unit applies to, and pop_hunit_valueField
    // answers with the height.
    pop_hunit->on_valueField.bind(this, &wind_biod::pop_hunit_valueField);
    pop_wunit = new rbc_popmWunt(medical);
    setUp(pop_wunit, QStringLiteral("pop_wunit"), QStringLiteral("Choose your weight units"), {210, 120, 125, 22});
    pop_wunit->on_valueChanged.bind(this, &wind_biod::pop_wunit_valueChanged);
    pop_wunit->on_valueField.bind(this, &wind_biod::pop_wunit_valueField);

    grp_bio[1] = new QGroupBox(QStringLiteral("Blood Type"), medical);
    setUp(grp_bio[1], QStringLiteral("grp_bio_1"), {}, {125, 148, 260, 60});
    grp_bio[1]->setFont(systemFont(11, true));
    pop_blood = new rbc_popmBlood(grp_bio[1]);
    setUp(pop_blood, QStringLiteral("pop_blood"), QStringLiteral("Choose your blood type"), {15, 26, 80, 22});
    pop_blood->setFont(systemFont(11, false));
    pop_blood->on_rcrdChanged.bind(this, &wind_biod::pop_blood_rcrdChanged);
    chk_rhesus = new rbc_chkbCore(QStringLiteral("Rhesus +"), grp_bio[1]);
    setUp(chk_rhesus, QStringLiteral("chk_rhesus"), QStringLiteral("Click if your blood type is Rhesus positive"),
          {110, 26, 120, 22});
    chk_rhesus->setFont(systemFont(11, false));
    chk_thrm = new rbc_chkbCore(QStringLiteral("Have a thermometer"), medical);
    setUp(chk_thrm, QStringLiteral("chk_thrm"), {}, {125, 214, 200, 22});

    // Page 3, Contact.
    const Field contacts[3] = {
        {"Enter your contact's full name (NO INITIALS)", {125, 12, 300, 22}, 0},
        {"Enter your contact's phone number", {125, 40, 150, 22}, 0},
        {"Enter your contact's e-mail address", {125, 68, 150, 22}, 0},
    };
    makeFields(fld_contact, 3, contacts, QStringLiteral("fld_contact"), contact, this,
               &wind_biod::fld_contact_coreChanged);
    pop_contact = new rbc_popmRefr(contact);
    setUp(pop_contact, QStringLiteral("pop_contact"), QStringLiteral("What is your relationship to your contact?"),
          {125, 96, 150, 22});
    pop_contact->on_rcrdChanged.bind(this, &wind_biod::pop_contact_rcrdChanged);
    const char *const refr[2] = {"has Advanced Directives", "authorised for DNR"};
    for (int i = 0; i < 2; ++i) {
        chk_refr[i] = new rbc_chkbCore(QString::fromLatin1(refr[i]), contact);
        setUp(chk_refr[i], QStringLiteral("chk_refr_%1").arg(i), {}, {125, 128 + 26 * i, 250, 22});
    }
    // The five check boxes share one handler because the new state is read only at saving. This
    // has to follow the creation of the last of them, since the pointers are null before.
    for (rbc_chkbCore *box : {chk_rhesus, chk_mspn, chk_thrm, chk_refr[0], chk_refr[1]})
        box->on_coreChanged.bind(this, &wind_biod::chk_bio_coreChanged);

    // The refresh timer and the button bar under the pages.
    timr_updt = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });
    QWidget *body = centralWidget();
    const char *const captions[3] = {"Save", "Cancel", "Revert"};
    const char *const tags[3] = {"Save the record", "Close the window and discard any changes",
                                 "Load the last saved record"};
    // Indexed like btn_bar, not from left to right: Revert stands at 20, Cancel at 290 and Save at
    // 380. Save ends at 460, flush with the right edge of the tab pages.
    const int xs[3] = {380, 290, 20};
    for (int i = 0; i < 3; ++i) {
        btn_bar[i] =
            dialogShell::button(body, QStringLiteral("btn_bar_%1").arg(i), QString::fromLatin1(captions[i]), i == 0);
        btn_bar[i]->setToolTip(QString::fromLatin1(tags[i]));
        btn_bar[i]->setGeometry(xs[i], 305, 80, 22);
        // Only Cancel is usable from the start. Save and Revert wait for timr_updt_Action, which
        // knows whether there is anything to save or to read again.
        btn_bar[i]->setEnabled(i == 1);
        connect(btn_bar[i], &QPushButton::clicked, this, [this, i] { btn_bar_Action(i); });
    }
    // Return presses "Save" while it is enabled (or the focused button); Escape presses "Cancel".
    windowShell::defaultKey(this, btn_bar[0]);
    windowShell::cancelKey(this, btn_bar[1]);
    // Tab in reading order: the medical page row by row (its fields were made
    // in another order), then the bar under the pages left to right.
    windowShell::tabOrder({fld_medical[0], fld_medical[3], fld_medical[4], chk_mspn, fld_medical[1], pop_hunit,
                           fld_medical[2], pop_wunit, pop_blood, chk_rhesus, chk_thrm});
    windowShell::tabOrder({tab_bio, btn_bar[2], btn_bar[1], btn_bar[0]});
    tab_bio->setCurrentIndex(0);
    // What is typed first is the given name.
    fld_name[0]->setFocus();
}

// ---- opening, title -----------------------------------------------------------------

QString wind_biod::dataPath() { return App()->path2Biod(); }

void wind_biod::dataOpen()
{
    // Made only when there is none yet, so a page setup already chosen is not lost if this runs
    // again.
    if (!pPrt) pPrt = std::make_unique<rbc_prntBiod>();
    // The answer is not used: after a failed read the window still opens, with m_readFailed
    // keeping Save off and Revert on.
    loadRecord();
    // Has to follow the load, so that a change mark set while the controls were filled does not
    // count as an edit.
    setChanged(false);
    timr_updt->start();
    const QString name = App()->userFull();
    setWindowTitle(name.isEmpty() ? kTitleNoName : mRecordKey::fill(kTitle, QStringLiteral("%NOM%"), name));
}

// ---- printing -----------------------------------------------------------------------

void wind_biod::db_biodPrnt()
{
    // Lives until the method returns, whichever of the returns below is taken.
    const mBusy busy;
    rbc_prntBiod *printer = dbPrint();
    if (!printer) return;
    // Stored bio data is printed: without any, there is nothing to print (rows
    // that can't be read were told as that).
    const int saved = printer->savedSections(7, App()->userID());
    if (saved < 0) return;
    if (saved == 0) {
        rbc_prntCore::tellNothingToPrint(QStringLiteral("no bio data is saved for this account."));
        return;
    }
    // close is called only after open succeeded; an open that answers false ends the command with
    // nothing printed.
    if (!printer->open(this)) return;
    printer->printBiod(7, App()->userID());
    printer->close();
}

void wind_biod::db_biodPage()
{
    // Goes through the virtual dbPrint, so the setup lands on the same printout that db_biodPrnt
    // uses. Before the window has opened there is none, and nothing happens.
    if (rbc_prntBiod *printer = dbPrint()) printer->setPrinter(this);
}

// ---- control handlers ---------------------------------------------------------------

void wind_biod::markChanged()
{
    // The common end of the change handlers and of an import. The buttons are not touched here:
    // starting a running QTimer restarts it, so quick typing postpones the refresh and does not
    // repeat it for each key.
    setChanged(true);
    timr_updt->start();
}

void wind_biod::rb_gender_Action(int index)
{
    // The index is not needed, since db_biodMakeGnrl reads the chosen button itself when saving.
    Q_UNUSED(index);
    markChanged();
}

// No gender is chosen until the person chooses one: "Not given" is on, and
// stored as none.
void wind_biod::rb_gender_Open(int index) { rb_gender[index]->setChecked(index == 2); }

void wind_biod::showGender(const std::optional<bool> &male)
{
    // Exclusive buttons can't be cleared one by one: both are cleared apart, then one is chosen.
    for (QRadioButton *b : rb_gender) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    // The outer test asks whether a gender is stored at all, the inner one which: true chooses
    // button 0, false button 1 and no value button 2. Testing the value alone would confuse
    // "Female" with "Not given".
    rb_gender[male ? (*male ? 0 : 1) : 2]->setChecked(true);
}

void wind_biod::fld_name_coreChanged() { markChanged(); }

rbc_efldDate *wind_biod::fld_birth_fieldNext(int index)
{
    // Year leads to month and month to day; the day, index 2, has no successor and gets null, as
    // does an index out of range.
    return index >= 0 && index < 2 ? fld_birth[index + 1] : nullptr;
}

void wind_biod::fld_birth_coreChanged() { markChanged(); }

void wind_biod::fld_birth_fieldLock(int index, bool focused)
{
    Q_UNUSED(index);
    // The arrows serve the three parts together, so it does not matter here which one has the
    // focus.
    updn_birth->setEnabled(focused);
}

rbc_efldDate *wind_biod::updn_birth_fieldDate(int part) { return part >= 0 && part < 3 ? fld_birth[part] : nullptr; }

// The year field stands for the whole date: setDate, getDate, reset and the validity questions are
// asked of fld_birth[0] in this code as well.
rbc_efldDate *wind_biod::btn_birth_fieldYear() { return fld_birth[0]; }

void wind_biod::pop_marital_rcrdChanged() { markChanged(); }

void wind_biod::pop_blood_rcrdChanged() { markChanged(); }

void wind_biod::fld_medical_coreChanged() { markChanged(); }

void wind_biod::pop_hunit_valueChanged() { markChanged(); }

// Ties the height unit to the height field, as the method for the weight unit does with index 2.
// The pairs must agree with the table in _CreateControls1 and with the loop in db_biodMakeMedi.
rbc_efldCore *wind_biod::pop_hunit_valueField() { return fld_medical[1]; }

void wind_biod::pop_wunit_valueChanged() { markChanged(); }

rbc_efldCore *wind_biod::pop_wunit_valueField() { return fld_medical[2]; }

void wind_biod::fld_contact_coreChanged() { markChanged(); }

void wind_biod::pop_contact_rcrdChanged() { markChanged(); }

void wind_biod::chk_bio_coreChanged() { markChanged(); }

// Runs when the refresh timer fires and derives the button states afresh from the current fields
// and flags, so it can run at any time and any number of times.
void wind_biod::timr_updt_Action()
{
    // After a failed read nothing is saved over the rows; Revert reads them again.
    btn_bar[0]->setEnabled(fld_name[0]->hasString() && isChanged() && !m_readFailed);
    // Revert stays available after a failed read even without edits, because reading again is the
    // way to make saving possible.
    btn_bar[2]->setEnabled(isChanged() || m_readFailed);
}

// ---- commands -----------------------------------------------------------------------

void wind_biod::btn_bar_Action(int index)
{
    switch (index) {
    case 0:
        // Closes only when everything was stored. saveRecord has cleared the changed mark by then,
        // so the close that follows has no unsaved edits to ask about.
        if (saveRecord()) close();
        break;
    case 1: close(); break;
    case 2:
        // When the reload fails the mark stays as it was: loadRecord returns before it touches a
        // control, so the edits are still on the pages.
        if (loadRecord()) setChanged(false);
        timr_updt->start();
        break;
    default: break;
    }
}

void wind_biod::dataMenuEnable()
{
    mi_file(Revert)->setText(QStringLiteral("Revert Record"));
    // There is no delete command for the bio, and editMenuFile has no case for it.
    mi_file(Delete)->setVisible(false);
    const bool changed = isChanged();
    mi_file(Save)->setEnabled(changed && !m_readFailed);
    mi_file(Revert)->setEnabled(changed || m_readFailed);
    mi_file(PageSetup)->setEnabled(true);
    mi_file(Import)->setEnabled(true);
    // Print and Export work from the stored rows, not from the controls. While there are unsaved
    // edits they would put out something other than what the window shows, so both wait for a save
    // or a revert.
    mi_file(Print)->setEnabled(!changed);
    mi_file(Export)->setEnabled(!changed);
}

bool wind_biod::editMenuFile(int index)
{
    switch (index) {
    case Save:
        // Unlike the Save button this keeps the window open, whether or not the save succeeded.
        // The timer is started because the changed mark may have been cleared, and the buttons
        // would otherwise keep their old state.
        saveRecord();
        timr_updt->start();
        return true;
    // Uses the button's own path, so menu, contextual menu and button revert in the same way.
    case Revert: btn_bar_Action(2); return true;
    case Import: db_biodMprt(); return true;
    case Export: db_biodXprt(); return true;
    case PageSetup: db_biodPage(); return true;
    case Print: db_biodPrnt(); return true;
    default: return false; // Close Window: the base closes the window
    }
}

bool wind_biod::Event_ConstructContextualMenu(QMenu *base, int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    if (isChanged()) {
        contextMenu::add(base, kCtxSave, Save);
        // dbKey is 0 while the account has no stored bio rows, and then there is nothing to go
        // back to. A failed read offers Revert regardless of the key.
        if (dbKey() > 0 || m_readFailed) contextMenu::add(base, kCtxRevert, Revert);
        base->addSeparator();
    }
    contextMenu::add(base, kCtxImport, Import);
    contextMenu::add(base, kCtxExport, Export);
    base->addSeparator();
    contextMenu::add(base, kCtxPrint, Print);
    return true;
}

bool wind_biod::Event_ContextualMenuAction(QAction *hitItem)
{
    // The items are tagged with the File item they stand for.
    switch (const int item = contextMenu::tag(hitItem)) {
    case Save:
    case Revert:
    case Import:
    case Print:
    case Export: return editMenuFile(item);
    default: return false;
    }
}

void wind_biod::contextMenuEvent(QContextMenuEvent *event)
{
    // The position within the window goes to the menu builder and the global one places the menu.
    // The first lambda holds this variable by reference, so it may only be called before this
    // method returns.
    const QPoint at = event->pos();
    contextMenu::run(
        this, event->globalPos(), [&](QMenu *menu) { return Event_ConstructContextualMenu(menu, at.x(), at.y()); },
        [this](QAction *hit) { return Event_ContextualMenuAction(hit); });
}

bool wind_biod::CancelClose(bool quitting)
{
    Q_UNUSED(quitting);
    // The answer is inverted: true means the window stays open. Quitting the application asks the
    // same question as closing the window, hence the unused argument.
    return !mayDiscard();
}

void wind_biod::closeEvent(QCloseEvent *event)
{
    // Cancel, a successful Save and the close box all pass through here, so the question about
    // unsaved edits needs no other place. Ignoring the event keeps the window open.
    if (CancelClose(App()->isQuitting())) event->ignore();
    else event->accept();
}

// ---- the record ---------------------------------------------------------------------

bool wind_biod::loadRecord()
{
    // Filled completely before any control is touched, so a failed read leaves what the pages show
    // unchanged.
    mBiodata::Record rec;
    QString failed, cause;
    if (!dbModel() || !mBiodata::read(*dbModel(), App()->path2User(), App()->userID(), rec, &failed, &cause)) {
        m_readFailed = true;
        // The message names the table that failed. Without a database no table was reached and the
        // name is empty, so the general one stands in.
        App()->alertUser(1, mSchema::kErrorTitle,
                         mSchema::failedIn(mSchema::kReadFailed, failed.isEmpty() ? mSchema::kGnrl : failed, cause));
        return false;
    }
    m_readFailed = false;
    // Comes before the check for bio rows because the names and the health number belong to the
    // account, which can have them before any bio was saved.
    db_lognGet(rec);
    if (!db_biodChk(rec)) {
        // An account without bio rows starts with empty text and date fields and key 0; the first
        // successful save sets the key.
        db_opsReset(true, true, true);
        dbSetKey(0);
    } else {
        db_biodSignal(QStringLiteral("rvrt"), rec);
        // The user id serves as the record key, since an account has one bio.
        dbSetKey(App()->userID());
    }
    return true;
}

bool wind_biod::saveRecord()
{
    // Rows that could not be read are never written over.
    if (m_readFailed) {
        App()->alertUser(1, kTitleNoName, kNotRead);
        return false;
    }
    // Everything is read and checked before anything is written.
    mBiodata::Record rec;
    // The record is new and local, so a refusal in the next steps drops what was collected and
    // leaves the stored data as it was.
    db_lognUpdt(rec);
    // The second check is not run when the first refuses, so the person gets one message about one
    // field. The contact page below has no check and cannot refuse.
    if (!db_biodMakeGnrl(rec.gnrl) || !db_biodMakeMedi(rec.medi)) return false;
    db_biodMakeRefr(rec.refr);
    QString failed;
    if (!dbModel() || !mBiodata::write(*dbModel(), App()->path2User(), App()->userID(), rec, &failed)) {
        storageFailed(mSchema::kUpdateFailed, failed.isEmpty() ? mSchema::kGnrl : failed);
        return false;
    }
    // After a first save this replaces the 0, from which the contextual menu knows that there is a
    // record to revert to.
    dbSetKey(App()->userID());
    setChanged(false);
    return true;
}

void wind_biod::storageFailed(const QString &message, const QString &table)
{
    // A write the disk or the file refused tells that cause too.
    App()->alertUser(1, mSchema::kErrorTitle, mSchema::failedIn(message, table, dbModel()));
}

void wind_biod::db_lognGet(const mBiodata::Record &rec)
{
    // Without a names row the three name fields and the health number keep what they show.
    if (!rec.hasNames) return;
    fld_name[0]->setString(rec.names.pnom);
    fld_name[1]->setString(rec.names.mnom);
    fld_name[2]->setString(rec.names.snom);
    fld_medical[0]->setString(rec.names.phn);
}

// The braces fill the names by position: given, middle and family name, then the health number.
void wind_biod::db_lognUpdt(mBiodata::Record &rec)
{
    // The names and the health number as typed, blanks and all.
    rec.names = {fld_name[0]->text(), fld_name[1]->text(), fld_name[2]->text(), fld_medical[0]->text()};
}

void wind_biod::db_biodSignal(const QString &action, const mBiodata::Record &rec)
{
    // Only "rvrt", the action loadRecord passes, does anything; any other is ignored.
    if (action != QLatin1String("rvrt")) return;
    // A row that is missing leaves its page's text fields empty.
    db_opsReset(!rec.hasGnrl, !rec.hasMedi, !rec.hasRefr);
    if (rec.hasGnrl) db_biodLoadGnrl(rec.gnrl);
    if (rec.hasMedi) db_biodLoadMedi(rec.medi);
    if (rec.hasRefr) db_biodLoadRefr(rec.refr);
}

void wind_biod::db_opsReset(bool gnrl, bool medi, bool refr)
{
    // Resetting the year part stands for the whole date.
    if (gnrl) fld_birth[0]->reset();
    // Index 0 is left out on purpose: the health number comes from the names row, and db_lognGet
    // has just shown it. Resetting it here would empty it for an account without medical data.
    if (medi)
        for (int i : {4, 3, 1, 2}) fld_medical[i]->reset();
    if (refr)
        for (rbc_efldCore *f : fld_contact) f->reset();
}

void wind_biod::db_biodLoadGnrl(const mBiodata::General &row)
{
    // Only the first ten characters are read, so a text such as "1980-05-17 00:00:00" still gives
    // 17 May 1980. A text that is no date leaves the parts as they are.
    const QDate born = QDate::fromString(row.bday.left(10), Qt::ISODate);
    if (born.isValid()) fld_birth[0]->setDate(born);
    showGender(row.male);
    pop_marital->setKey(row.stat);
}

void wind_biod::db_biodLoadMedi(const mBiodata::Medical &row)
{
    // Each number with its unit: showing the stored unit converts nothing.
    fld_medical[3]->setString(row.mphy);
    fld_medical[4]->setString(mBiodata::wholeText(row.mnum));
    chk_mspn->setState(row.mspn);
    pop_hunit->showValue(row.hunt, row.hval);
    pop_wunit->showValue(row.wunt, row.wval);
    pop_blood->setKey(row.blut);
    chk_rhesus->setState(row.rhes);
    chk_thrm->setState(row.thrm);
}

void wind_biod::db_biodLoadRefr(const mBiodata::Contact &row)
{
    fld_contact[0]->setString(row.name);
    fld_contact[1]->setString(row.phon);
    fld_contact[2]->setString(row.mail);
    pop_contact->setKey(row.type);
    chk_refr[0]->setState(row.adir);
    chk_refr[1]->setState(row.adnr);
}

void wind_biod::showPage(QWidget *field)
{
    // isAncestorOf also finds controls nested deeper, such as the blood type pop-up inside its
    // group box. A control on none of the pages leaves the current page in front.
    for (int page = 0; page < tab_bio->count(); ++page)
        if (tab_bio->widget(page)->isAncestorOf(field)) tab_bio->setCurrentIndex(page);
}

void wind_biod::showField(QWidget *field)
{
    // The page comes first, because a control on a hidden page does not get the keyboard focus
    // until it is shown.
    showPage(field);
    field->setFocus();
}

bool wind_biod::db_biodMakeGnrl(mBiodata::General &row)
{
    // An empty birth date is stored as none. A date that does not exist (31
    // April) is told over its page, and one typed in part is completed in its
    // parts there; nothing is stored until the next Save.
    if (fld_birth[0]->isEmptyDate()) {
        row.bday.clear();
    } else if (fld_birth[0]->isWholeDate()) {
        // Written as "1980-05-17", the form db_biodLoadGnrl reads back.
        row.bday = fld_birth[0]->getDate().toString(Qt::ISODate);
    } else {
        // A date that does not exist is told with its year focused. For one
        // typed in part the page only: an empty part that takes the focus
        // fills itself, and the date is completed where it shows. Either way
        // settleDate has something to tell or show, and nothing is stored.
        if (!fld_birth[0]->isValidDate()) showField(fld_birth[0]);
        else showPage(fld_birth[0]);
        fld_birth[0]->settleDate(QStringLiteral("birth date"), QStringLiteral("your bio data"));
        return false;
    }
    // The counterpart of showGender, with three outcomes: true, false, or no value when "Not
    // given" is on.
    row.male = rb_gender[0]->isChecked()   ? std::optional<bool>(true)
               : rb_gender[1]->isChecked() ? std::optional<bool>(false)
                                           : std::nullopt;
    row.stat = pop_marital->getKey();
    return true;
}

bool wind_biod::db_biodMakeMedi(mBiodata::Medical &row)
{
    // The physician id must be a whole number of the column's range; an empty
    // field stores 0.
    const QString id = fld_medical[4]->text().trimmed();
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    bool fits = id.isEmpty();
    // Wider than the column, so that a number beyond 32 bits is seen as too large and does not
    // wrap into the range.
    qint64 number = 0;
    if (!fits && whole.match(id).hasMatch()) {
        // Sets fits to false when even 64 bits are too few; the next line then narrows the range
        // to that of the column.
        number = id.toLongLong(&fits);
        fits = fits && number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max();
    }
    if (!fits) {
        showField(fld_medical[4]);
        App()->alertUser(1, kTitleNoName, kPhysicianId);
        return false;
    }
    // Height and weight: the text the field shows must be a plain decimal
    // number or nothing (a typed "-170" or "180cm" that a unit choice then
    // converted is refused like the typed text). The number stored is the
    // one shown; while the field shows a stored number in its own unit, that
    // one at full precision.
    for (int i : {1, 2}) {
        double measure = 0;
        // The two pop-ups have unrelated pointer types as far as the conditional is concerned, so
        // one branch is cast to their common base and the other converts to it.
        rbc_popmUnit *unit = i == 1 ? static_cast<rbc_popmUnit *>(pop_hunit) : pop_wunit;
        if (!mBiodata::readMeasure(fld_medical[i]->text(), measure)) {
            showField(fld_medical[i]);
            App()->alertUser(1, kTitleNoName,
                             mRecordKey::fill(kMeasure, QStringLiteral("%NOM%"), lbl_bio[i == 1 ? 7 : 8]->text()));
            return false;
        }
        // Goes in as the number read from the text and may come out as the stored one at full
        // precision. It therefore has to run after readMeasure and before the value is put into
        // the row.
        unit->shownValue(measure);
        (i == 1 ? row.hval : row.wval) = measure;
    }
    // Reached only once the id, height and weight have passed. A refusal above can leave the row
    // partly filled, which does no harm because saveRecord then drops the record.
    row.mphy = fld_medical[3]->text().trimmed();
    // The range check above makes this cast lossless; for an empty id the number is still 0.
    row.mnum = qint32(number);
    row.mspn = chk_mspn->isChecked();
    row.hunt = pop_hunit->getKey();
    row.wunt = pop_wunit->getKey();
    row.blut = pop_blood->getKey();
    row.rhes = chk_rhesus->isChecked();
    row.thrm = chk_thrm->isChecked();
    return true;
}

void wind_biod::db_biodMakeRefr(mBiodata::Contact &row)
{
    // Surrounding blanks are dropped, but the text is not checked: phone number and e-mail address
    // are stored as typed. That is why this step has no answer, unlike the other two.
    row.name = fld_contact[0]->text().trimmed();
    row.phon = fld_contact[1]->text().trimmed();
    row.mail = fld_contact[2]->text().trimmed();
    row.type = pop_contact->getKey();
    row.adir = chk_refr[0]->isChecked();
    row.adnr = chk_refr[1]->isChecked();
}

void wind_biod::db_biodXprt()
{
    const mBusy busy;
    rbc_xprtBiod writer;
    // When open answers false the command ends here, with nothing exported and no close.
    if (!writer.open(this)) return;
    writer.exportBiod(mExportBiod::All, App()->userID());
    writer.close();
}

// ---- import --------------------------------------------------------------------------

void wind_biod::db_biodMprt()
{
    const mBusy busy;
    rbc_mprtBiod importer;
    // From here on every path reaches the close at the end, whether the import failed, was refused
    // or filled the controls.
    if (!importer.open(this)) return;
    importer.import();
    if (!importer.failed()) {
        // A file that holds no bio for the logged-in user is refused before any control changes.
        if (!importer.hasBiod(App()->userID())) {
            App()->alertUser(0, QStringLiteral("Import Alert"),
                             QStringLiteral("Unable to continue.  You do not own the imported user bio."));
        } else {
            // The values were checked by kind when the file was read.
            using namespace mImportFile;
            // The three helpers ignore the reader's answer and start from 0 or false, so a value
            // the reader does not set comes out as that start value.
            auto key = [](const mImportRecords::Section &s, const char *name) {
                qint32 v = 0;
                readKey(s.value(QLatin1String(name)), v);
                return v;
            };
            auto flag = [](const mImportRecords::Section &s, const char *name) {
                bool v = false;
                readBool(s.value(QLatin1String(name)), v);
                return v;
            };
            auto number = [](const mImportRecords::Section &s, const char *name) {
                double v = 0;
                readNumber(s.value(QLatin1String(name)), v);
                return v;
            };
            // Each section is optional: one that is missing from the file leaves its page as it
            // was. The names and the health number are not taken from the file.
            if (const auto *s = importer.getBiod(QStringLiteral("gnrl"))) {
                mBiodata::General row;
                row.bday = s->value(QStringLiteral("bday"));
                // A file without a gender (none, or no value) leaves none chosen.
                if (bool male = false; readBool(s->value(QStringLiteral("male")), male)) row.male = male;
                row.stat = key(*s, "stat");
                db_biodLoadGnrl(row);
                // db_biodLoadGnrl leaves the date alone when the text is empty, so a file without
                // a birth date clears it here.
                if (row.bday.isEmpty()) fld_birth[0]->reset();
            }
            if (const auto *s = importer.getBiod(QStringLiteral("medi"))) {
                mBiodata::Medical row;
                row.mphy = s->value(QStringLiteral("mphy"));
                row.mnum = key(*s, "mnum");
                row.mspn = flag(*s, "mspn");
                // Number and unit travel together, since db_biodLoadMedi shows a value in the unit
                // it came with.
                row.hval = number(*s, "hval");
                row.hunt = key(*s, "hunt");
                row.wval = number(*s, "wval");
                row.wunt = key(*s, "wunt");
                row.blut = key(*s, "blut");
                row.rhes = flag(*s, "rhes");
                row.thrm = flag(*s, "thrm");
                db_biodLoadMedi(row);
            }
            // Passed on as read; the blanks around the texts are dropped when db_biodMakeRefr
            // collects the page for saving.
            if (const auto *s = importer.getBiod(QStringLiteral("refr"))) {
                mBiodata::Contact row;
                row.name = s->value(QStringLiteral("name"));
                row.phon = s->value(QStringLiteral("phon"));
                row.mail = s->value(QStringLiteral("mail"));
                row.type = key(*s, "type");
                row.adir = flag(*s, "adir");
                row.adnr = flag(*s, "adnr");
                db_biodLoadRefr(row);
            }
            // The imported values are only shown so far. The mark enables Save, protects them with
            // the question on closing, and sends them through the same checks as typed input.
            markChanged();
        }
    }
    importer.close();
}
