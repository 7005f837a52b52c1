/*
 * Builds a six-page preferences window in code and turns its controls' change events into marked
 * preference rows. The constructor makes the list, the button bar and the pages and binds the
 * events; dataOpen then loads the stored values and clears the changed state. An edit of a
 * preference ends in markChanged, which collects row numbers in m_rows and starts m_timer, whose
 * handler switches Save and Revert. The security question travels beside the rows, through
 * sqry_load and sqry_save to the users file. A password change goes its own way: the three fields
 * feed m_tpwd, and its verdict alone enables "Change".
 */
#include "wind_pref.h"
#include "controls/contextMenu.h"
#include "controls/windowShell.h"

#include "rbc_popmLogin.h"
#include "rbc_timrPwrd.h"

#include "controls/rbc_bbtnDir.h"
#include "controls/rbc_bbtnHue.h"
#include "controls/rbc_chkbLink.h"
#include "controls/rbc_cnvsHue.h"
#include "controls/rbc_efldArea.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldPass.h"
#include "controls/rbc_listCore.h"
#include "controls/rbc_popmFSiz.h"
#include "controls/rbc_popmFnom.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "dialogs/dialogShell.h"
#include "records/rbc_popmClass.h"
#include "records/rbc_popmRrcd.h"
#include "print/wtQN_model.h"
#include "store/mAccount.h"
#include "store/mDatabase.h"
#include "store/mPrefKeys.h"
#include "store/mSchema.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {
const QString kQuestionTitle = QStringLiteral("Security Question");
// Split at the percent signs into the rows of the list. The order must match the pages made in
// buildPages, because list_prefs_coreSelect uses the row number as the page number: "Export" is
// row 2 and shows page 2. A percent sign inside a caption would make two rows of it and shift the
// rest.
const QString kPages = QStringLiteral("Display%Printing%Export%Database%Accounts%Advanced");
const QString kSample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789");
const QString kSave = QStringLiteral("Save");
const QString kRevert = QStringLiteral("Revert");
const QString kUseFont = QStringLiteral("Use font");
const QString kAtSize = QStringLiteral("at size");
const QString kMarkColour = QStringLiteral("mark using colour");
const QString kNewColour = QStringLiteral("Select a new colour");
const QString kNewPath = QStringLiteral("Select a new file path");
// This caption and its tool tip, like the bio and notes pairs below, serve both the Printing and
// the Export page, so a change of wording shows on both.
const QString kPrivate = QStringLiteral("include private entries");
const QString kPrivateTag = QStringLiteral("Add my private entries to the output");
const QString kBio = QStringLiteral("include user bio");
const QString kBioTag = QStringLiteral("Add my user-bio to the output");
const QString kNotes = QStringLiteral("include notes");
const QString kNotesTag = QStringLiteral("Add my log notes to the output");
const QString kChange = QStringLiteral("Change...");

// Places a control at a box given in the window's content coordinates, inside
// a parent whose own box starts at (left, top) of those coordinates.
struct Place {
    int left = 0;
    int top = 0;
    template <class W>
    W *put(W *w, int x, int y, int width, int height, const QString &name) const
    {
        w->setObjectName(name);
        // Subtracts the parent's corner from the window coordinates. A control at 205, 50 in a
        // group box that starts at 195, 25 gets the position 10, 25 inside that box. With the
        // default corner of 0, 0 the numbers pass through as given.
        w->setGeometry(x - left, y - top, width, height);
        return w;
    }
};

// Makes the object name of one control of a numbered set: "btn_bar" and 2 give "btn_bar_2".
QString member(const char *name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index); }

// Callers give the horizontal alignment only; the vertical centring is added here, so that a label
// lines up with the control of equal height beside it.
QLabel *staticText(QWidget *parent, const QString &text, Qt::Alignment align)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// A bevel button, the caption in the window's font; Tab reaches it and Space
// presses it, so the page works without a mouse.
QToolButton *bevel(QWidget *parent, const QString &text, const QString &tag)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tag);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// A template so that the pointer comes back with the control's own class: the result can go
// straight into a member or list of that class without a cast.
template <class B>
B *tagged(B *b, const QString &text, const QString &tag)
{
    b->setText(text);
    b->setToolTip(tag);
    return b;
}
} // namespace

// The order of the steps matters: the bar, the timer and the pages exist before the events are
// bound, and the list is filled last. No stored value is read into the preference controls here;
// that is left to dataOpen.
wind_pref::wind_pref(QWidget *parent) : rbc_windData(parent, windowShell::kFixedFrame | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("wind_pref"));
    setWindowTitle(QStringLiteral("Halvorn Preferences"));

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    body->setFixedSize(640, 400);
    // Set on the body before it has children, so the controls made later start from 11 points.
    QFont base = body->font();
    base.setPointSize(11);
    body->setFont(base);
    setCentralWidget(body);
    // Ties the window's size to its content, the fixed 640 by 400 body, so the absolute positions
    // used below hold.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The default corner of 0, 0: coordinates given through this one are already those of the
    // body.
    const Place window;

    m_list = window.put(new rbc_listCore(body), 15, 14, 150, 340, QStringLiteral("list_prefs"));
    m_list->setToolTip(QStringLiteral("Choose a preferences panel"));
    m_list->setHeaderHidden(true);
    m_list->setMultipleSelection(false);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setRootIsDecorated(false);

    static const char *const captions[] = {"Save", "Cancel", "Revert"};
    static const char *const tags[] = {"Save the changes to my preferences", "Close this window and discard my changes",
                                       "Return to the last saved preferences"};
    // The left edges go with the captions by index, not by place on the screen: Save (0) stands at
    // the far right, Cancel (1) beside it, Revert (2) at the far left. The same indices select the
    // branch in btn_bar_Action.
    static const int lefts[] = {540, 450, 15};
    for (int i = 0; i < 3; ++i) {
        auto *b = dialogShell::button(body, member("btn_bar", i), QString::fromLatin1(captions[i]), i == 0);
        b->setToolTip(QString::fromLatin1(tags[i]));
        b->setGeometry(lefts[i], 365, 80, 20);
        // Only Cancel starts enabled. Save and Revert wait until timr_updt_Action finds a change.
        b->setEnabled(i == 1);
        connect(b, &QPushButton::clicked, this, [this, i] { btn_bar_Action(i); });
        m_bar << b;
    }
    windowShell::cancelKey(this, m_bar[1]);
    // Qt tells the main Return key from the Enter key of the keypad, so each needs a shortcut of
    // its own to press Save.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *ret = new QShortcut(QKeySequence(key), this);
        connect(ret, &QShortcut::activated, m_bar[0], &QPushButton::click); // nothing while disabled
    }
    // Made before buildPages because the events bound there lead to markChanged, which starts this
    // timer.
    m_timer = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });

    m_pages = window.put(new QStackedWidget(body), 180, 14, 440, 340, QStringLiteral("page_prefs"));
    buildPages();

    // The keyboard order at window level, as it reads: the list, the page
    // beside it (its controls were made in reading order; the last one of the
    // last page is "Test Connection..."), then the bar left to right.
    windowShell::tabOrder({m_bwtqn, m_bar[2], m_bar[1], m_bar[0]});

    // Bound before list_prefs_Open fills the list and selects its first row, and after buildPages,
    // since list_prefs_coreSelect works on m_pages.
    m_list->on_coreReady.bind(this, &wind_pref::list_prefs_coreReady);
    m_list->on_coreRowColour.bind(this, &wind_pref::list_prefs_coreRowColour);
    m_list->on_coreSelect.bind(this, &wind_pref::list_prefs_coreSelect);
    list_prefs_Open();
}

wind_pref::~wind_pref() = default;

// Makes the pages, then the group boxes, then the controls, and binds the events last, when the
// controls that the handlers reach exist. Positions are written in the window's content
// coordinates and turned into local ones by Place. The controls of a set are appended in index
// order, and the handlers find them again by that index.
void wind_pref::buildPages()
{
    // Group boxes: box i on page `page`, with its caption and height.
    struct Group {
        int page, top, height;
        const char *caption;
    };
    static const Group groups[] = {
        {0, 25, 100, "Display Option"},
        {0, 135, 80, "Private Entries"},
        {0, 225, 80, "Uncertain Entries"},
        {1, 25, 100, "Print Defaults"},
        {1, 135, 175, "When printing the Health Log..."},
        {2, 25, 125, "Export Defaults"},
        {2, 160, 150, "When exporting the Health Log..."},
        {3, 25, 100, "Storage"},
        {3, 135, 75, "Default Category"},
        {3, 220, 60, "Ask to confirm when..."},
        {4, 25, 60, "Login Option"},
        {4, 90, 130, "Change Password"},
        {4, 230, 100, "Change Security Challenge"},
        {5, 25, 55, "Data Security"},
        {5, 92, 140, "Data Reports"},
    };
    QList<QWidget *> pages;
    // The same corner that the constructor gives m_pages; the two must move together. The first
    // group box, at 195, 25 in the window, lands at 15, 11 on its page.
    const Place panel{180, 14};
    for (int p = 0; p < 6; ++p) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(member("page_prefs", p));
        m_pages->addWidget(page);
        pages << page;
    }
    QList<Place> in; // the content coordinates of each group box
    // The bound is the number of rows in groups, and a row's number is the index used from here
    // on: m_grpb[7] is "Storage", and in[7] holds its corner. A new row belongs at the end with
    // the bound raised; put in the middle, it would shift the boxes after it away from their
    // controls.
    for (int i = 0; i < 15; ++i) {
        const Group &g = groups[i];
        auto *box = panel.put(new QGroupBox(QString::fromLatin1(g.caption), pages[g.page]), 195, g.top, 410, g.height,
                              member("grpb_prefs", i));
        QFont bold = box->font();
        bold.setBold(true);
        box->setFont(bold);
        m_grpb << box;
        in << Place{195, g.top};
    }
    m_grpb[14]->setVisible(false); // shown when the window opens

    // ---- page 0, Display; page 1, Printing: the font groups ----
    for (int i = 0; i < 2; ++i) {
        // Pass 0 fills box 0 on the Display page with labels 0 and 1; pass 1 fills box 3 on the
        // Printing page with labels 3 and 2, in that order. The font menu, size menu and sample
        // are appended once in each pass, so one index joins the three and the preview handlers
        // can return m_sample by it.
        QGroupBox *g = m_grpb[i == 0 ? 0 : 3];
        const Place &at = in[i == 0 ? 0 : 3];
        m_labl[i == 0 ? 0 : 3] =
            at.put(staticText(g, kUseFont, Qt::AlignRight), 205, 50, 50, 20, member("labl_prefs", i == 0 ? 0 : 3));
        m_fnom << at.put(new rbc_popmFnom(g), 265, 50, 140, 20, member("pop_fnom", i));
        m_fnom[i]->setToolTip(QStringLiteral("Choose a new font"));
        m_labl[i == 0 ? 1 : 2] =
            at.put(staticText(g, kAtSize, Qt::AlignHCenter), 405, 50, 50, 20, member("labl_prefs", i == 0 ? 1 : 2));
        m_fsiz << at.put(new rbc_popmFSiz(g), 455, 50, 80, 20, member("pop_fsiz", i));
        m_fsiz[i]->setToolTip(QStringLiteral("Change the font size"));
        auto *sample = at.put(new QLabel(kSample, g), i == 0 ? 210 : 205, 80, 380, 35, member("fld_sample", i));
        sample->setWordWrap(true);
        sample->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_sample << sample;
    }

    // ---- page 0: the colour groups ----
    for (int i = 0; i < 2; ++i) {
        // Pass 0 is the box for private entries, pass 1 the one for uncertain entries. Check box,
        // colour button and swatch are appended together, so chk_dprf_coreLock can find the button
        // and swatch of a check box by its index.
        QGroupBox *g = m_grpb[1 + i];
        const Place &at = in[1 + i];
        const int y = i == 0 ? 160 : 250;
        m_dprf << tagged(at.put(new rbc_chkbCore(g), i == 0 ? 210 : 205, y, 150, 20, member("chk_dprf", i)),
                         kMarkColour,
                         i == 0 ? QStringLiteral("Show all private entries in this colour")
                                : QStringLiteral("Show all entries with unknown dates using this color"));
        m_dhue << at.put(new rbc_bbtnHue(g), 370, y, 60, i == 0 ? 22 : 20, member("btn_dhue", i));
        m_dhue[i]->setToolTip(kNewColour);
        m_dhue[i]->setFocusPolicy(Qt::StrongFocus); // Tab reaches it, Space presses it
        m_dhue[i]->setEnabled(false);
        m_cnvs << at.put(new rbc_cnvsHue(g), i == 0 ? 211 : 210, i == 0 ? 187 : 275, 350, 20, member("cnvs_dhue", i));
    }

    // ---- page 1: when printing ----
    {
        QGroupBox *g = m_grpb[4];
        const Place &at = in[4];
        // The order of appending fixes the indices: 0 private entries, 1 marking by colour, 2 bio,
        // 3 notes. The row table in chk_pprf_coreChanged and the cases in chk_pprf_coreLock count
        // on it.
        m_pprf << tagged(at.put(new rbc_chkbCore(g), 210, 160, 150, 20, member("chk_pprf", 0)), kPrivate, kPrivateTag);
        m_pprf << tagged(at.put(new rbc_chkbCore(g), 225, 185, 150, 20, member("chk_pprf", 1)), kMarkColour,
                         QStringLiteral("Show all private entries in this colour"));
        m_phue = at.put(new rbc_bbtnHue(g), 380, 185, 60, 22, member("btn_phue", 0));
        m_phue->setToolTip(kNewColour);
        m_phue->setFocusPolicy(Qt::StrongFocus);
        m_pprf << tagged(at.put(new rbc_chkbCore(g), 210, 215, 150, 20, member("chk_pprf", 2)), kBio, kBioTag);
        static const char *const sections[] = {"general", "medical", "contact"};
        for (int i = 0; i < 3; ++i) {
            m_pbio << at.put(new rbc_chkbLink(QString::fromLatin1(sections[i]), g), 225 + 85 * i, 240, 75, 20,
                             member("chk_pbio", i));
            // The index given here is the box's place in its chain, the same number that the bound
            // chk_pbio_linkNext handler receives. The boxes stand at 225, 310 and 395.
            m_pbio[i]->setIndex(i);
        }
        m_pprf << tagged(at.put(new rbc_chkbCore(g), 210, 270, 150, 20, member("chk_pprf", 3)), kNotes, kNotesTag);
        // Controls that depend on a check box start disabled and are switched by chk_pprf_coreLock
        // as the box above them goes on or off.
        m_pprf[1]->setEnabled(false);
        m_phue->setEnabled(false);
        for (auto *b : m_pbio) b->setEnabled(false);
    }

    // ---- page 2, Export ----
    {
        QGroupBox *g = m_grpb[5];
        const Place &at = in[5];
        m_labl[4] = at.put(staticText(g, QStringLiteral("File Format"), Qt::AlignRight), 205, 50, 75, 20,
                           member("labl_prefs", 4));
        m_xfmt = at.put(new rbc_popmFrmt(g), 290, 50, 200, 20, QStringLiteral("pop_xfmt"));
        m_xfmt->setToolTip(QStringLiteral("Choose an export file format"));
        m_lbl[5] = at.put(staticText(g, QStringLiteral("Save file in"), Qt::AlignRight), 203, 82, 75, 20,
                          member("lbl_prefs", 5));
        // The path field and its button share the number 2 for the export folder and 3 for the
        // database folder. The bindings and the btn_cdir handlers tell the two folders apart by
        // that number.
        m_path[2] = at.put(new rbc_efldArea(g), 290, 80, 230, 60, member("fld_path", 2));
        m_path[2]->setToolTip(QStringLiteral("Default location for the export file"));
        m_cdir[2] = at.put(new rbc_bbtnDir(g), 525, 80, 70, 22, member("btn_cdir", 2));
        tagged(m_cdir[2], kChange, kNewPath);

        QGroupBox *h = m_grpb[6];
        const Place &hat = in[6];
        // There is no box for marking by colour in this set, so the bio box has index 1 here and
        // not 2 as on the Printing page. chk_xprf_coreLock and the row table in
        // chk_xprf_coreChanged follow this order.
        m_xprf << tagged(hat.put(new rbc_chkbCore(h), 205, 190, 150, 20, member("chk_xprf", 0)), kPrivate, kPrivateTag);
        m_xprf << tagged(hat.put(new rbc_chkbCore(h), 205, 220, 150, 20, member("chk_xprf", 1)), kBio, kBioTag);
        static const char *const sections[] = {"general", "medical", "contact"};
        for (int i = 0; i < 3; ++i) {
            m_xbio << hat.put(new rbc_chkbLink(QString::fromLatin1(sections[i]), h), 220 + 80 * i, 245, 75, 20,
                              member("chk_xbio", i));
            m_xbio[i]->setIndex(i);
            m_xbio[i]->setEnabled(false);
        }
        m_xprf << tagged(hat.put(new rbc_chkbCore(h), 205, 278, 150, 20, member("chk_xprf", 2)), kNotes, kNotesTag);
    }

    // ---- page 3, Database ----
    {
        QGroupBox *g = m_grpb[7];
        const Place &at = in[7];
        m_lbl[7] = at.put(staticText(g, QStringLiteral("Create a new database in"), Qt::AlignLeft), 214, 45, 205, 20,
                          member("lbl_prefs", 7));
        m_path[3] = at.put(new rbc_efldArea(g), 230, 70, 250, 45, member("fld_path", 3));
        m_path[3]->setToolTip(QStringLiteral("Location of the database file"));
        QFont small = m_path[3]->font();
        small.setPointSize(10);
        m_path[3]->setFont(small);
        m_cdir[3] = at.put(new rbc_bbtnDir(g), 490, 70, 70, 22, member("btn_cdir", 3));
        tagged(m_cdir[3], kChange, kNewPath);
        // Runs once both path fields exist. A path is changed only with the button, so the field
        // is read-only and takes focus by click, not by Tab. Wrapping may break anywhere, because
        // a long path can lack spaces to break at and there are no scroll bars to reach the rest.
        for (rbc_efldArea *f : std::as_const(m_path)) {
            f->setReadOnly(true);
            f->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            f->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            f->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            f->setFocusPolicy(Qt::ClickFocus);
        }
        for (rbc_bbtnDir *b : std::as_const(m_cdir)) b->setFocusPolicy(Qt::StrongFocus);

        QGroupBox *h = m_grpb[8];
        m_sprf = tagged(in[8].put(new rbc_chkbCore(h), 210, 165, 120, 20, member("chk_sprf", 0)),
                        QStringLiteral("Use category"), QStringLiteral("Use this default category"));
        m_clas = in[8].put(new rbc_popmClass(App()->session(), h), 340, 165, 200, 20, QStringLiteral("pop_clas"));
        m_clas->setToolTip(QStringLiteral("Choose a default category for new log entries"));
        // Switched by chk_sprf_coreLock: the category menu can be used only while "Use category"
        // is on.
        m_clas->setEnabled(false);

        QGroupBox *k = m_grpb[9];
        static const char *const asks[] = {"deleting a record", "discarding changes", "deleting a note"};
        static const char *const askTags[] = {"Ask me if I really want to delete an entry",
                                              "Ask me if I really want to discard changes to a record",
                                              "Ask me if I really want to delete the notes to an entry"};
        for (int i = 0; i < 3; ++i) {
            // The left edges are 205, 340 and 475. The last box is 120 wide and so ends at 595,
            // inside the group's right edge at 605.
            m_schk << tagged(
                in[9].put(new rbc_chkbLink(k), 205 + 135 * i, 248, i == 2 ? 120 : 125, 20, member("chk_schk", i)),
                QString::fromLatin1(asks[i]), QString::fromLatin1(askTags[i]));
            m_schk[i]->setIndex(i);
        }
    }

    // ---- page 4, Accounts ----
    {
        QGroupBox *g = m_grpb[10];
        m_lprf = tagged(in[10].put(new rbc_chkbCore(g), 205, 50, 125, 20, QStringLiteral("chk_lprf")),
                        QStringLiteral("always log in as"), QStringLiteral("Always log in as this user"));
        m_logn = in[10].put(new rbc_popmLogin(g), 340, 50, 190, 20, QStringLiteral("pop_logn"));
        m_logn->setEnabled(false);

        QGroupBox *h = m_grpb[11];
        static const char *const labels[] = {"Enter the old password", "Enter the new password",
                                             "Confirm the new password"};
        static const char *const tags[] = {"Enter your old password", "Enter your new login password",
                                           "Re-enter your new login password"};
        // Each pair holds the top of the label and then the top of its field; in the second row
        // they differ by one, 138 and 137.
        static const int tops[][2] = {{112, 112}, {138, 137}, {163, 163}};
        for (int i = 0; i < 3; ++i) {
            m_lbl[8 + i] = in[11].put(staticText(h, QString::fromLatin1(labels[i]), Qt::AlignRight), 205, tops[i][0],
                                      150, 20, member("lbl_prefs", 8 + i));
            // Appended as old, new, repeated new. fld_pass_coreChanged hands the texts on in this
            // order, and btn_cpwd_Action puts the focus back on index 0, the old password.
            m_pass << in[11].put(new rbc_efldPass(h), 365, tops[i][1], 175, 22, member("fld_pass", i));
            m_pass[i]->setToolTip(QString::fromLatin1(tags[i]));
        }
        m_cpwd = in[11].put(bevel(h, QStringLiteral("Change"), QStringLiteral("Change my login password")), 523, 189,
                            70, 22, QStringLiteral("btn_cpwd"));
        // Only timr_cpwd_passLock enables this button, after the old password was tested and
        // matched.
        m_cpwd->setEnabled(false);
        // The rule of a new password, beside the fields it governs.
        m_lpwd = in[11].put(staticText(h, QStringLiteral("8 or more characters, typed twice"), Qt::AlignLeft), 205, 190,
                            300, 20, QStringLiteral("lbl_pwrd"));
        // Has no users file yet. Until dataOpen links one, a firing of this timer gives no verdict
        // and "Change" stays disabled. The label made just above states the least length as plain
        // text, so it has to be edited together with rbc_timrPwrd::kMinLength.
        m_tpwd = new rbc_timrPwrd(this);
        m_tpwd->setObjectName(QStringLiteral("timr_cpwd"));

        QGroupBox *k = m_grpb[12];
        m_lbl[11] = in[12].put(staticText(k, QStringLiteral("Choose a question"), Qt::AlignRight), 205, 261, 125, 20,
                               member("lbl_prefs", 11));
        m_sqry = in[12].put(new rbc_popmSQry(k), 340, 261, 225, 20, QStringLiteral("pop_sqry"));
        m_sqry->setToolTip(QStringLiteral("Choose a security question"));
        m_lbl[12] = in[12].put(staticText(k, QStringLiteral("Set your answer"), Qt::AlignRight), 205, 286, 125, 20,
                               member("lbl_prefs", 12));
        m_fsqry = in[12].put(new rbc_efldCore(k), 340, 286, 225, 21, QStringLiteral("fld_sqry"));
        m_fsqry->setToolTip(QStringLiteral("Enter your answer to the security question"));
    }

    // ---- page 5, Advanced ----
    {
        m_hide = in[13].put(new rbc_chkbCore(QStringLiteral("Encrypt my log entries and notes"), m_grpb[13]), 205, 50,
                            210, 20, QStringLiteral("chk_hide"));

        QGroupBox *g = m_grpb[14];
        const Place &at = in[14];
        m_wtqn = at.put(new rbc_chkbCore(QStringLiteral("Enable Corlaven link"), g), 205, 120, 200, 20,
                        QStringLiteral("chk_wtQN"));
        m_lbl[13] =
            at.put(staticText(g, QStringLiteral("host"), Qt::AlignRight), 230, 145, 50, 20, member("lbl_prefs", 13));
        m_fwtqn << at.put(new rbc_efldCore(g), 292, 145, 175, 22, member("fld_wtQN", 0));
        m_lbl[14] =
            at.put(staticText(g, QStringLiteral("port"), Qt::AlignRight), 230, 170, 50, 20, member("lbl_prefs", 14));
        m_fwtqn << at.put(new rbc_efldCore(g), 292, 170, 75, 22, member("fld_wtQN", 1));
        m_fwtqn[1]->setMaxLength(6);
        // Digits only; the lower bound of 0 lets the field be emptied while typing. The field is
        // the validator's parent and deletes it.
        m_fwtqn[1]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_fwtqn[1]));
        m_bwtqn = at.put(bevel(g, QStringLiteral("Test Connection..."), QString()), 470, 200, 120, 22,
                         QStringLiteral("btn_wtQN"));
        for (auto *f : m_fwtqn) f->setEnabled(false);
        m_bwtqn->setEnabled(false);
    }

    // Captions of group boxes are bold, their contents plain.
    for (QGroupBox *box : std::as_const(m_grpb)) {
        // Has to run after the controls are made, because a child takes over the bold font of its
        // box. Only the bold is cleared in a copy of the control's own font, so other settings
        // stay, such as the 10 points of the database path field.
        for (QWidget *w : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            QFont f = w->font();
            f.setBold(false);
            w->setFont(f);
        }
    }

    // ---- bindings ----
    for (int i = 0; i < 2; ++i) {
        // Each lambda keeps its own copy of i, so that one handler serves several controls and
        // still knows which of them reported.
        m_fnom[i]->on_fontPreview.bind(this, [this, i] { return pop_fnom_fontPreview(i); });
        m_fnom[i]->on_fontChanged.bind(this, [this, i] { pop_fnom_fontChanged(i); });
        m_fsiz[i]->on_fontPreview.bind(this, [this, i] { return pop_fsiz_fontPreview(i); });
        m_fsiz[i]->on_fontChanged.bind(this, [this, i] { pop_fsiz_fontChanged(i); });
        // Hands the menu its own current value back, now that its preview and change hooks are
        // bound; the size menu and the colour button get the same below. dataOpen ends with
        // setChanged(false), so a change reported here does not count as an edit.
        m_fnom[i]->setFont(m_fnom[i]->currentText());
        m_fsiz[i]->setSize(m_fsiz[i]->getSize());
        m_dprf[i]->on_coreChanged.bind(this, [this, i] { chk_dprf_coreChanged(i); });
        m_dprf[i]->on_coreLock.bind(this, [this, i](bool s) { chk_dprf_coreLock(i, s); });
        m_dhue[i]->on_hueSample.bind(this, [this, i] { return btn_dhue_hueSample(i); });
        m_dhue[i]->on_hueChanged.bind(this, [this, i] { btn_dhue_hueChanged(i); });
        m_dhue[i]->setHue(m_dhue[i]->hue());
    }
    for (int i = 0; i < m_pprf.size(); ++i) {
        m_pprf[i]->on_coreChanged.bind(this, [this, i] { chk_pprf_coreChanged(i); });
        m_pprf[i]->on_coreLock.bind(this, [this, i](bool s) { chk_pprf_coreLock(i, s); });
    }
    m_phue->on_hueChanged.bind(this, [this] { btn_phue_hueChanged(0); });
    // One loop for the sets that have exactly three members. The printing boxes are four and have
    // their own loop above.
    for (int i = 0; i < 3; ++i) {
        m_pbio[i]->on_coreChanged.bind(this, [this, i] { chk_pbio_coreChanged(i); });
        m_pbio[i]->on_linkNext.bind(this, [this, i](rbc_chkbLink *) { return chk_pbio_linkNext(i); });
        m_xprf[i]->on_coreChanged.bind(this, [this, i] { chk_xprf_coreChanged(i); });
        m_xprf[i]->on_coreLock.bind(this, [this, i](bool s) { chk_xprf_coreLock(i, s); });
        m_xbio[i]->on_coreChanged.bind(this, [this, i] { chk_xbio_coreChanged(i); });
        m_xbio[i]->on_linkNext.bind(this, [this, i](rbc_chkbLink *) { return chk_xbio_linkNext(i); });
        m_schk[i]->on_coreChanged.bind(this, [this, i] { chk_schk_coreChanged(i); });
        m_schk[i]->on_linkNext.bind(this, [this, i](rbc_chkbLink *) { return chk_schk_linkNext(i); });
        m_pass[i]->on_coreChanged.bind(this, [this, i] { fld_pass_coreChanged(i); });
    }
    m_xfmt->on_rcrdChanged.bind(this, &wind_pref::pop_xfmt_rcrdChanged);
    for (int i : {2, 3}) {
        m_cdir[i]->on_pathChanged.bind(this, [this, i] { btn_cdir_pathChanged(i); });
        m_cdir[i]->on_pathPrompt.bind(this, [this, i] { return btn_cdir_pathPrompt(i); });
        m_cdir[i]->on_pathPreview.bind(this, [this, i] { return btn_cdir_pathPreview(i); });
    }
    m_sprf->on_coreChanged.bind(this, [this] { chk_sprf_coreChanged(0); });
    m_sprf->on_coreLock.bind(this, [this](bool s) { chk_sprf_coreLock(0, s); });
    m_clas->on_rcrdChanged.bind(this, &wind_pref::pop_clas_rcrdChanged);
    m_lprf->on_coreLock.bind(this, &wind_pref::chk_lprf_coreLock);
    m_lprf->on_coreChanged.bind(this, &wind_pref::chk_lprf_coreChanged);
    // Reached only for an account whose password was confirmed in the picker, so the row can be
    // marked without a further question.
    m_logn->on_lognChanged.bind(this, [this] { markChanged(RowAuid); });
    connect(m_cpwd, &QToolButton::clicked, this, &wind_pref::btn_cpwd_Action);
    m_tpwd->on_passLock.bind(this, &wind_pref::timr_cpwd_passLock);
    m_tpwd->on_passUnread.bind(this, &wind_pref::timr_cpwd_passUnread);
    m_sqry->on_rcrdChanged.bind(this, &wind_pref::pop_sqry_rcrdChanged);
    m_fsqry->on_coreChanged.bind(this, &wind_pref::fld_sqry_coreChanged);
    m_hide->on_coreChanged.bind(this, &wind_pref::chk_hide_coreChanged);
    m_wtqn->on_coreLock.bind(this, &wind_pref::chk_wtQN_coreLock);
    m_wtqn->on_coreChanged.bind(this, &wind_pref::chk_wtQN_coreChanged);
    for (int i = 0; i < 2; ++i) m_fwtqn[i]->on_coreChanged.bind(this, [this, i] { fld_wtQN_coreChanged(i); });
    connect(m_bwtqn, &QToolButton::clicked, this, &wind_pref::btn_wtQN_Action);
}

// ---- the data window's events ---------------------------------------------------------

QString wind_pref::dataPath() { return App()->path2User(); }

// The loads put values into the controls, which may report that as changes; setChanged(false)
// therefore comes after them, and the timer then brings the buttons into line. If the users file
// is missing, linkTo ignores it and the password can't be changed.
void wind_pref::dataOpen()
{
    m_grpb[14]->setVisible(true);
    pref_load(App()->prefs());
    sqry_load(App()->path2User());
    m_tpwd->linkTo(App()->path2User());
    setChanged(false);
    m_timer->start();
}

void wind_pref::dataMenuEnable()
{
    mi_file(0)->setText(QStringLiteral("Save Preferences"));
    mi_file(1)->setText(QStringLiteral("Revert Preferences"));
    mi_file(2)->setVisible(false);
    mi_file(0)->setEnabled(isChanged());
    mi_file(1)->setEnabled(isChanged());
}

bool wind_pref::editMenuFile(int index)
{
    switch (index) {
    case 0:
        // Unlike the Save button, this leaves the window open. When the save fails the changes
        // stay marked. The command counts as handled either way, hence the true below.
        if (db_opsSave()) {
            setChanged(false);
            m_timer->start();
        }
        return true;
    case 1:
        if (mayDiscard()) db_opsRevert();
        return true;
    default: return false; // 3 "Close Window": the base closes, and the close asks
    }
}

void wind_pref::closeEvent(QCloseEvent *event)
{
    // Cancel, Escape, File "Close Window", the close box and Quit all come
    // here: unsaved changes go only when the person lets them. Passwords typed
    // on the Accounts page and not changed yet are typed text as well.
    const bool typed = std::any_of(m_pass.cbegin(), m_pass.cend(), [](const rbc_efldPass *f) { return f->hasString(); });
    // Handles typed passwords that are the only unsaved thing. When preferences have changed as
    // well, the close goes to closeOrKeep instead, so this question is not put on top of that one.
    if (typed && !isChanged()) {
        if (!dbConfirm(ConfirmDiscard)) event->ignore();
        else rbc_windData::closeEvent(event);
        return;
    }
    closeOrKeep(event);
}

// ---- page list, buttons, timer ------------------------------------------------------------

void wind_pref::list_prefs_Open()
{
    for (const QString &row : kPages.split(QLatin1Char('%'))) m_list->addRow({row});
    m_list->setListIndex(0);
}

bool wind_pref::list_prefs_coreReady() { return m_list->selectedCount() == 1; }

quint32 wind_pref::list_prefs_coreRowColour(int, int) { return 0; }

void wind_pref::list_prefs_coreSelect()
{
    // Without a selection the page shown stays.
    const int row = m_list->listIndex();
    // A row below 0 means that nothing is selected, and the upper test drops a row that has no
    // page.
    if (row >= 0 && row < m_pages->count()) m_pages->setCurrentIndex(row);
}

void wind_pref::btn_bar_Action(int index)
{
    switch (index) {
    case 1: close(); break; // the close asks
    case 2:
        if (mayDiscard()) db_opsRevert();
        break;
    case 0:
        // A failed save leaves the window open with its changes still marked. After a good one,
        // close() still passes through closeEvent, which asks if password text is left in the
        // fields.
        if (db_opsSave()) {
            setChanged(false); // saved: nothing left to ask about
            close();
        }
        break;
    default: break;
    }
}

void wind_pref::timr_updt_Action()
{
    // After construction this is the one place that switches Save and Revert, so code that changes
    // the state has to start m_timer afterwards, as dataOpen, db_opsRevert and markChanged do.
    const bool changed = isChanged();
    m_bar[2]->setEnabled(changed);
    m_bar[0]->setEnabled(changed);
    m_bwtqn->setEnabled(m_fwtqn[0]->hasString() && m_fwtqn[1]->hasString());
}

// Throws the edits away without asking; the button bar and the File menu call mayDiscard first.
// Both sources are read again, the preferences and the users file, and the changed state is
// cleared only after the controls were refilled.
void wind_pref::db_opsRevert()
{
    pref_load(App()->prefs());
    sqry_load(App()->path2User());
    setChanged(false);
    m_timer->start();
}

void wind_pref::markChanged(int row)
{
    // A row may be reported many times and is kept once. Without a positive row the window is
    // marked changed but no preference is named: the security question does this, as it is stored
    // by sqry_save and not as a preference row.
    if (row > 0) m_rows.insert(row);
    // The account's id, RowAunm and RowApwd belong together, so a new account marks all three.
    if (row == RowAuid) m_rows << RowAunm << RowApwd;
    setChanged(true);
    m_timer->start();
}

// ---- contextual menu ---------------------------------------------------------------------

bool wind_pref::ConstructContextualMenu(QMenu *base, int, int)
{
    // The two entries are offered only while there is something to save or revert.
    if (isChanged()) {
        contextMenu::add(base, kSave, MenuSave);
        contextMenu::add(base, kRevert, MenuRevert);
    }
    return true;
}

bool wind_pref::ContextualMenuAction(QAction *item)
{
    const int chosen = contextMenu::tag(item);
    if (chosen == MenuSave) {
        // Returns before the changed state is cleared, so a failed save keeps the edits marked.
        // The answer is still true, because the menu entry was recognised.
        if (!db_opsSave()) return true;
    } else if (chosen == MenuRevert) {
        pref_load(App()->prefs());
        sqry_load(App()->path2User());
    } else {
        return false;
    }
    setChanged(false);
    m_timer->start();
    return true;
}

void wind_pref::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint at = event->pos();
    contextMenu::run(
        this, event->globalPos(), [&](QMenu *menu) { return ConstructContextualMenu(menu, at.x(), at.y()); },
        [this](QAction *hit) { return ContextualMenuAction(hit); });
}

// ---- display, printing, export and database ------------------------------------------------

QLabel *wind_pref::pop_fnom_fontPreview(int index) { return m_sample.value(index); }
QLabel *wind_pref::pop_fsiz_fontPreview(int index) { return m_sample.value(index); }
// Index 0 is the Display page and 1 the Printing page, for the fonts here and the sizes below.
void wind_pref::pop_fnom_fontChanged(int index) { markChanged(index == 0 ? RowLfnt : RowPfnt); }
void wind_pref::pop_fsiz_fontChanged(int index) { markChanged(index == 0 ? RowLsiz : RowPsiz); }

void wind_pref::chk_dprf_coreChanged(int index) { markChanged(index == 0 ? RowDprv : RowUmrk); }

void wind_pref::chk_dprf_coreLock(int index, bool state)
{
    rbc_bbtnHue *btn = m_dhue.value(index);
    rbc_cnvsHue *cnvs = m_cnvs.value(index);
    // value() gives null for an index outside the list, and such a call is ignored.
    if (!btn || !cnvs) return;
    btn->setEnabled(state);
    // With the box off only the swatch turns white. The button keeps its colour, so ticking the
    // box again brings the same colour back.
    cnvs->update(state ? btn->hue() : QColor(Qt::white));
}

rbc_cnvsHue *wind_pref::btn_dhue_hueSample(int index) { return m_cnvs.value(index); }
void wind_pref::btn_dhue_hueChanged(int index) { markChanged(index == 0 ? RowDhue : RowUhue); }

void wind_pref::chk_pprf_coreChanged(int index)
{
    // In the order of m_pprf, so the box's index picks its row: box 3, the notes, marks RowPnte.
    static const int rows[] = {RowPprv, RowPmrk, RowPbio, RowPnte};
    if (index >= 0 && index < 4) markChanged(rows[index]);
}

void wind_pref::chk_pprf_coreLock(int index, bool state)
{
    switch (index) {
    // Box 0 governs the marking box, box 1 the colour button, box 2 the three bio sections. Box 3,
    // the notes, governs nothing.
    case 0: m_pprf[1]->setEnabled(state); break;
    case 1: m_phue->setEnabled(state); break;
    case 2:
        for (auto *b : m_pbio) b->setEnabled(state);
        break;
    default: break;
    }
}

void wind_pref::btn_phue_hueChanged(int) { markChanged(RowPhue); }
// The three sections mark the same row as the bio box itself, so the row stands for the box and
// its sections together.
void wind_pref::chk_pbio_coreChanged(int) { markChanged(RowPbio); }
// Gives box 1 after 0 and box 2 after 1; null after box 2 ends the chain. The export sections and
// the confirmation boxes are chained the same way.
rbc_chkbLink *wind_pref::chk_pbio_linkNext(int index) { return index < 2 ? m_pbio.value(index + 1) : nullptr; }
void wind_pref::pop_xfmt_rcrdChanged() { markChanged(RowXfmt); }

void wind_pref::btn_cdir_pathChanged(int index)
{
    if (index == 3) {
        // The data folder's new place must exist and take files, else it is refused at once.
        const QString chosen = m_cdir[3]->location();
        // Only the database folder is tested; a new export folder goes straight to markChanged.
        if (!isUsablePlace(chosen)) {
            // Puts back the last accepted folder from m_place, or resets the field if there was
            // none. The return below skips markChanged, so a refused folder never counts as an
            // edit, and m_place is replaced only after the test was passed.
            if (m_place.isEmpty()) m_path[3]->reset();
            else m_cdir[3]->setLocation(m_place);
            App()->alertUser(1, QStringLiteral("Preferences Warning"),
                             QStringLiteral("The folder \"%1\" can't hold the data folder: it doesn't exist or "
                                            "can't be written.  Choose another folder.")
                                 .arg(chosen));
            return;
        }
        m_place = chosen;
    }
    markChanged(index == 2 ? RowXpth : RowSpth);
}

QString wind_pref::btn_cdir_pathPrompt(int index)
{
    if (index == 3) return QStringLiteral("Select the location of the database files.");
    if (index == 2) return QStringLiteral("Save exported files in this directory.");
    return {};
}

rbc_efldBase *wind_pref::btn_cdir_pathPreview(int index) { return m_path.value(index); }

void wind_pref::chk_xprf_coreChanged(int index)
{
    static const int rows[] = {RowXprv, RowXbio, RowXnte};
    if (index >= 0 && index < 3) markChanged(rows[index]);
}

void wind_pref::chk_xprf_coreLock(int index, bool state)
{
    if (index != 1) return;
    for (auto *b : m_xbio) b->setEnabled(state);
}

void wind_pref::chk_xbio_coreChanged(int) { markChanged(RowXbio); }
rbc_chkbLink *wind_pref::chk_xbio_linkNext(int index) { return index < 2 ? m_xbio.value(index + 1) : nullptr; }
void wind_pref::chk_sprf_coreChanged(int) { markChanged(RowCuse); }
void wind_pref::chk_sprf_coreLock(int, bool state) { m_clas->setEnabled(state); }
rbc_chkbLink *wind_pref::chk_schk_linkNext(int index) { return index < 2 ? m_schk.value(index + 1) : nullptr; }
void wind_pref::chk_schk_coreChanged(int) { markChanged(RowMflg); }
void wind_pref::pop_clas_rcrdChanged() { markChanged(RowCkey); }

// ---- accounts and advanced ------------------------------------------------------------------

void wind_pref::chk_lprf_coreLock(bool state) { m_logn->setEnabled(state); }

void wind_pref::chk_lprf_coreChanged()
{
    // Switching automatic login off needs neither the keyring nor a password.
    if (!m_lprf->isChecked()) {
        markChanged(RowAlog);
        return;
    }
    // The digest of an automatic login lives in the system's keyring: without
    // one that answers (unlocked, when it asks) the box can't be kept on.
    mCredentials *store = App()->credentialStore();
    // Only the answer of the lookup matters. The value it may have brought along is overwritten
    // with zeros at once instead of staying in memory.
    QByteArray probe;
    const mCredentials::Lookup answer = store ? store->lookItem(mCredentials::kAutoLogin, probe)
                                              : mCredentials::Lookup::NoStore;
    probe.fill('\0');
    // Missing counts as well: the keyring answered and merely holds no such item yet, as before
    // automatic login is first set up.
    const bool keyring = answer == mCredentials::Lookup::Found || answer == mCredentials::Lookup::Missing;
    // The keyring is tested first, so nobody is asked for a password that could not be kept. On
    // success the account is marked along with the box, since the confirmed digest belongs to that
    // account.
    if (keyring && m_logn->confirm()) {
        markChanged(RowAlog);
        markChanged(RowAuid);
        return;
    }
    // Refused or cancelled: the box goes off again, without a further change event.
    {
        const QSignalBlocker quiet(m_lprf);
        m_lprf->setChecked(false);
    }
    // Done by hand, as the box was switched off with its signals blocked. Nothing is marked
    // changed on this path, and a wrong password or Cancel gets no message here; only a keyring
    // that failed does.
    m_logn->setEnabled(false);
    if (!keyring)
        App()->alertUser(0, QStringLiteral("Automatic Login"),
                         QStringLiteral("Automatic login needs the system's keyring.  ") + mCredentials::reason(answer));
}

void wind_pref::lprf_follow(bool wasOn)
{
    // Goes on only if automatic login was on before the password change, is off in the preferences
    // now, and the box still shows it as on. A box ticked but not yet saved has wasOn false and
    // stays as the person set it.
    if (!wasOn || !m_lprf->isChecked() || !App()->prefs() || App()->prefs()->boolean(mPrefKeys::alog)) return;
    m_lprf->setState(false); // disables the picker
}

// Any edit sends all three texts, because the rules compare them with each other. Each valid set
// restarts the 100 ms wait, so quick typing leads to one test of the old password after the last
// key.
void wind_pref::fld_pass_coreChanged(int) { m_tpwd->confirm(m_pass[0]->text(), m_pass[1]->text(), m_pass[2]->text()); }

void wind_pref::btn_cpwd_Action()
{
    static const QString title = QStringLiteral("Change Password");
    // Read before change(), which can end with automatic login turned off; lprf_follow needs the
    // earlier state to notice that.
    const bool autoLogin = App()->prefs() && App()->prefs()->boolean(mPrefKeys::alog);
    const rbc_timrPwrd::Outcome outcome = m_tpwd->change();
    switch (outcome) {
    case rbc_timrPwrd::Outcome::Done:
        mDialog::beep();
        // A digest confirmed here for automatic login follows the new password.
        m_logn->passwordChanged(App()->userID(), m_tpwd->newPassword());
        // A keyring that refused the new digest turned automatic login off (and said so).
        lprf_follow(autoLogin);
        App()->alertUser(0, title, QStringLiteral("Your password has been changed."));
        break;
    // Happens when the button is pressed within the 100 ms after an edit, before the new set was
    // tested. Nothing was tried, so nothing is said; the check further down starts the test again.
    case rbc_timrPwrd::Outcome::NotVerified: break;
    case rbc_timrPwrd::Outcome::NotChanged:
        App()->alertUser(1, title,
                         QStringLiteral("Your password was not changed: the old password no longer matches your "
                                        "account's.  Type the old password again."));
        break;
    case rbc_timrPwrd::Outcome::CipherFailed:
        App()->alertUser(1, title,
                         QStringLiteral("Your password was not changed: some of your enciphered entries or notes "
                                        "could not be read with the old password.  Nothing was changed."));
        break;
    case rbc_timrPwrd::Outcome::Damaged:
    // Both outcomes share one message, built from the cause that m_tpwd kept and the path of the
    // users file.
    case rbc_timrPwrd::Outcome::Failed:
        App()->alertUser(1, title, mSchema::passwordDamaged(m_tpwd->failureCause(), App()->path2User()));
        break;
    }
    // Whatever the outcome, the button goes off until a set of passwords passes the test again.
    m_cpwd->setEnabled(false);
    m_pass[0]->setFocus();
    if (outcome != rbc_timrPwrd::Outcome::Done) {
        // A refused change keeps every field as typed; they are checked again,
        // so "Change" follows what holds now (the old password tested anew).
        m_pass[0]->selectAll();
        fld_pass_coreChanged(0);
        return;
    }
    // Each field reports its change, so the empty texts fail validation.
    for (rbc_efldPass *f : std::as_const(m_pass)) f->setText(QString());
}

void wind_pref::timr_cpwd_passLock(bool ok) { m_cpwd->setEnabled(ok); }

void wind_pref::timr_cpwd_passUnread(const QString &cause)
{
    // Told once for each cause, not at every keystroke while it lasts.
    if (cause == m_toldUnread) return;
    // A different cause replaces this one and is told in its turn.
    m_toldUnread = cause;
    App()->alertUser(1, QStringLiteral("Change Password"),
                     QStringLiteral("Your password cannot be changed: the old password could not be checked. ")
                         + cause);
}

// ---- security question ------------------------------------------------------------------

void wind_pref::pop_sqry_rcrdChanged()
{
    // Lets sqry_pending tell a question the person picked from the one that was merely loaded.
    m_sqryChosen = true;
    markChanged();
}

void wind_pref::fld_sqry_coreChanged() { markChanged(); }

void wind_pref::sqry_load(const QString &usersFile)
{
    // Cleared before the file is looked at, so without a readable file no question of an earlier
    // load is left to compare with.
    m_sqryChosen = false;
    m_sqryStored.clear();
    if (usersFile.isEmpty() || !QFileInfo(usersFile).isFile()) return;
    if (mAccount::question(usersFile, App()->userID(), &m_sqryStored)) {
        m_sqry->setChoice(m_sqryStored);
        m_fsqry->reset();
    }
}

// Decides from the answer first: any text in it means Write, even when the question is the old
// one. A newly picked question without an answer gives NeedsAnswer, and everything else is
// Unchanged. An answer of blanks alone counts as empty, and a question that differs from the
// stored one only in upper and lower case is not new.
wind_pref::Question wind_pref::sqry_pending() const
{
    const QString answer = m_fsqry->text().trimmed();
    const bool newQuestion = m_sqryChosen && m_sqry->currentIndex() >= 0
                             && m_sqry->currentText().compare(m_sqryStored, Qt::CaseInsensitive) != 0;
    if (!answer.isEmpty()) return Question::Write;
    return newQuestion ? Question::NeedsAnswer : Question::Unchanged;
}

bool wind_pref::sqry_save(const QString &usersFile)
{
    // True means that nothing failed, not that something was written: NeedsAnswer returns here
    // too, so a caller that wants to insist on an answer has to ask sqry_pending itself.
    if (sqry_pending() != Question::Write) return true;
    const QString question = m_sqry->currentText();
    // The answer is trimmed before its digest is made, so blanks typed around it make no
    // difference to what is stored.
    const QByteArray answer = mAccount::digest(m_fsqry->text().trimmed());
    if (!mAccount::setQuestion(usersFile, App()->userID(), question, answer)) {
        App()->alertUser(1, kQuestionTitle,
                         QStringLiteral("Your security question and answer could not be stored: the users file "
                                        "could not be written.  The ones you had before stay."));
        return false;
    }
    // Brings the window in line with the file: with the new question remembered and the answer
    // field reset, a second Save finds nothing to write.
    m_sqryStored = question;
    m_sqryChosen = false;
    m_fsqry->reset();
    return true;
}

void wind_pref::chk_hide_coreChanged() { markChanged(RowHide); }

void wind_pref::chk_wtQN_coreLock(bool state)
{
    m_fwtqn[0]->setEnabled(state);
    m_fwtqn[1]->setEnabled(state);
    m_bwtqn->setEnabled(state);
}

void wind_pref::chk_wtQN_coreChanged() { markChanged(RowWtqn); }
void wind_pref::fld_wtQN_coreChanged(int index) { markChanged(index == 0 ? RowMhst : RowMprt); }

void wind_pref::btn_wtQN_Action()
{
    // The test tries the host and port the window shows, saved or not. After
    // a failure (told by the test, with its cause) the fields keep what the
    // person typed, so a Save can't erase the server.
    wtQN_model link;
    if (link.test(m_fwtqn[0]->text(), m_fwtqn[1]->text())) {
        mDialog::beep();
        // Both values go into one arg call, which fills the two places in a single pass; a percent
        // sign and digit typed in the host can't be taken for a place of the port.
        mDialog::note(m_bwtqn, QStringLiteral("The connection works: the report server at %1, port %2 answered.")
                                   .arg(m_fwtqn[0]->text().trimmed(), m_fwtqn[1]->text()));
    } else {
        m_fwtqn[0]->setFocus();
    }
}
