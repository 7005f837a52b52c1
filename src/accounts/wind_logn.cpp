/*
 * Builds the login window as four stacked pages (login, a new account's names, its login details,
 * password recovery) and runs the steps between them. Edits start one timer, and its pass sets
 * which buttons of the page shown can be pressed. Accounts are read and changed through mAccount,
 * where a file that could not be read is told apart from a wrong name, password or answer.
 * Recovery runs in the order prepare, check, change, and its steps share pSqry and the enabled
 * state of group 4, which stands for an accepted answer.
 */
#include "wind_logn.h"

#include "controls/windowShell.h"
#include "rbc_cmboLogn.h"

#include "controls/rbc_efldPass.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "store/mAccount.h"
#include "store/mDatabase.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"
#include "records/rbc_popmRrcd.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {
const QString kLoginError = QStringLiteral("Login Error");
const QString kTryAgain = QStringLiteral(
    "Neither user name nor password match the one on file.  Please check your login information and try again.");
const QString kLastTry =
    QStringLiteral("Are you sure you have the right login information?  Please check it again before using Halvorn.");
const QString kTaken = QStringLiteral("This username is already taken.  Please use a different name.");
const QString kNoConnect = QStringLiteral("Unable to connect to the database file %DBF%.");
const QString kNoQuestion = QStringLiteral("<security question>");
const QString kTooShort = QStringLiteral("The new password must be at least eight (8) characters long.");
const QString kNotSame = QStringLiteral("Type the same new password in both fields.");

QFont sized(int points, bool bold = false)
{
    QFont f;
    // A size of zero or less keeps the default size, as QFont takes positive point sizes.
    if (points > 0) f.setPointSize(points);
    // Set even when false: a weight set outright is not inherited from the parent, so the controls
    // inside a bold group keep plain text.
    f.setBold(bold);
    return f;
}

// Where each container's top left corner lies in window coordinates: the
// controls are placed by their window coordinates.
struct Placer {
    QHash<const QWidget *, QPoint> origin;
    void operator()(QWidget *w, QWidget *in, int x, int y, int width, int height) const
    {
        // A container without an entry counts as lying at (0, 0), which is right for the body.
        // Group 0 is placed at (90, 147) in a page whose corner is (20, 15), so its geometry
        // starts at (70, 132); the label at (100, 162) inside that group then starts at (10, 15).
        const QPoint o = origin.value(in);
        w->setGeometry(x - o.x(), y - o.y(), width, height);
    }
};
} // namespace

wind_logn::wind_logn(QWidget *parent) : rbc_windData(parent, windowShell::kFixedFrame)
{
    // Layout.
    setObjectName(QStringLiteral("wind_logn"));
    setWindowTitle(QStringLiteral("Login"));
    auto *body = new QWidget(this);
    body->setFixedSize(480, 320);
    setCentralWidget(body);
    // The window takes the size its layout asks for, which the fixed body settles. It can't be
    // resized, so controls placed by number need no rearranging.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Controls.
    Placer place;
    m_pages = new QStackedWidget(body);
    m_pages->setObjectName(QStringLiteral("page_login"));
    place(m_pages, body, 20, 15, 440, 286);
    QWidget *page[4];
    for (int i = 0; i < 4; ++i) {
        // Made without a parent: addWidget hands the page to the stack, which owns it from then
        // on.
        page[i] = new QWidget;
        page[i]->setObjectName(QStringLiteral("page_login_%1").arg(i));
        m_pages->addWidget(page[i]);
        // A page fills the stack, so it has the stack's corner. The entry must be there before
        // anything is placed in the page, since the position is worked out at once and not again.
        place.origin.insert(page[i], QPoint(20, 15));
    }

    // Enters its own corner after it is placed, so that controls made in it later can also be
    // given in window coordinates. A group must therefore be made through here before its
    // contents.
    auto group = [&](int i, QWidget *in, int x, int y, int w, int h, const QString &caption) {
        auto *g = new QGroupBox(caption, in);
        g->setObjectName(QStringLiteral("grp_login_%1").arg(i));
        QFont f = sized(12, i > 0);
        g->setFont(f);
        place(g, in, x, y, w, h);
        place.origin.insert(g, QPoint(x, y));
        m_grp.insert(i, g);
        return g;
    };
    auto label = [&](int i, QWidget *in, int x, int y, int w, int h, const QString &text, Qt::Alignment align,
                     QFont font = sized(12)) {
        auto *l = new QLabel(text, in);
        l->setObjectName(QStringLiteral("lbl_login_%1").arg(i));
        l->setFont(font);
        // The vertical centring is added here, so callers pass the horizontal part alone.
        l->setAlignment(align | Qt::AlignVCenter);
        place(l, in, x, y, w, h);
        m_lbl.insert(i, l);
        return l;
    };
    auto field = [&](rbc_efldCore *f, const QString &name, QWidget *in, int x, int y, int w, int h, const QString &tip,
                     int points = 11) {
        f->setObjectName(name);
        f->setFont(sized(points));
        f->setToolTip(tip);
        place(f, in, x, y, w, h);
    };
    auto push = [&](QMap<int, QPushButton *> &array, const QString &name, int i, QWidget *in, int x,
                    const QString &caption, const QString &tip) {
        auto *b = new QPushButton(caption, in);
        b->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        b->setFont(sized(11));
        b->setToolTip(tip);
        // Return is handled by the window's shortcut and pressDefault, which choose one button for
        // each page.
        b->setAutoDefault(false);
        place(b, in, x, 272, 80, 20);
        array.insert(i, b);
        return b;
    };
    auto bevel = [&](int i, QWidget *in, int x, int y, int w, const QString &caption, const QString &tip,
                     int points = 11) {
        auto *b = new QToolButton(in);
        b->setObjectName(QStringLiteral("btn_sqry_%1").arg(i));
        b->setText(caption);
        b->setFont(sized(points));
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::StrongFocus); // Tab reaches it, Space presses it
        place(b, in, x, y, w, 22);
        m_sqry.insert(i, b);
        return b;
    };
    const Qt::Alignment right = Qt::AlignRight, left = Qt::AlignLeft, centre = Qt::AlignHCenter;

    // Page 0: logging in.
    label(1, page[0], 90, 27, 300, 30, QStringLiteral("Welcome To"), centre, sized(20))->setWordWrap(true);
    label(2, page[0], 90, 67, 300, 60, QStringLiteral("Halvorn"), centre, sized(48, true))->setWordWrap(true);
    QGroupBox *g0 = group(0, page[0], 90, 147, 300, 83, QString());
    label(3, g0, 100, 162, 80, 20, QStringLiteral("Login as"), right);
    label(4, g0, 100, 192, 80, 20, QStringLiteral("Password"), right);
    m_user = new rbc_cmboLogn(g0);
    m_user->setObjectName(QStringLiteral("fld_user"));
    m_user->setToolTip(QStringLiteral("Enter or choose your login name"));
    place(m_user, g0, 195, 162, 160, 20);
    m_password = new rbc_efldPass(g0);
    field(m_password, QStringLiteral("fld_password"), g0, 195, 192, 160, 22,
          QStringLiteral("Enter your login password"), 12);
    // Disabled until a refresh finds that the name typed has a question to ask, or that the file
    // can't tell.
    bevel(0, g0, 360, 192, 22, QStringLiteral("?"), QStringLiteral("Did you forget your password?"), 12)
        ->setEnabled(false);
    // Why the start's automatic login did not happen, or that it waits for the keyring.
    lbl_auto = new QLabel(page[0]);
    lbl_auto->setObjectName(QStringLiteral("lbl_auto"));
    lbl_auto->setFont(sized(11));
    lbl_auto->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lbl_auto->setWordWrap(true);
    place(lbl_auto, page[0], 30, 232, 420, 38);
    // Shown once by hand: a note set before this window was made raised its signal with nothing
    // connected here. Later changes arrive through the connection.
    showAutoLoginNote();
    connect(App(), &kvJL_logn::autoLoginNoteChanged, this, &wind_logn::showAutoLoginNote);
    push(m_login, QStringLiteral("btn_login"), 0, page[0], 360, QStringLiteral("Enter"),
         QStringLiteral("Log into your account"))
        ->setEnabled(false);
    push(m_login, QStringLiteral("btn_login"), 1, page[0], 265, QStringLiteral("Quit"), QStringLiteral("Quit Halvorn"));
    push(m_login, QStringLiteral("btn_login"), 2, page[0], 45, QStringLiteral("New User"),
         QStringLiteral("Create a new user account"));

    // The keys used are 0 to 3, 6 and 7, with a gap between. Code that looks a field up with []
    // must use one of these, since [] on a missing key adds a null pointer to the map.
    auto newField = [&](int i, QWidget *in, int x, int y, int w, const QString &tip, int points = 11) {
        auto *f = new rbc_efldCore(in);
        field(f, QStringLiteral("fld_new_%1").arg(i), in, x, y, w, 22, tip, points);
        m_new.insert(i, f);
        return f;
    };
    auto passField = [&](QMap<int, rbc_efldPass *> &array, const QString &name, int i, QWidget *in, int x, int y, int w,
                         const QString &tip) {
        auto *f = new rbc_efldPass(in);
        field(f, QStringLiteral("%1_%2").arg(name).arg(i), in, x, y, w, 22, tip);
        array.insert(i, f);
        return f;
    };

    // Page 1: the new account's names.
    label(5, page[1], 40, 32, 160, 25, QStringLiteral("New User"), left, sized(24));
    QGroupBox *g1 = group(1, page[1], 40, 72, 400, 175, QStringLiteral("PATIENT DETAILS"));
    label(7, page[1], 65, 117, 100, 20, QStringLiteral("Given name"), right);
    label(8, page[1], 65, 149, 100, 20, QStringLiteral("Family name"), right);
    label(11, page[1], 65, 182, 100, 20, QStringLiteral("PHN"), right)->setVisible(false);
    newField(0, page[1], 175, 117, 240, QStringLiteral("Type in your FIRST name in full (NO INITIALS)"));
    newField(1, page[1], 175, 149, 240, QStringLiteral("Type in your FAMILY name in full (NO INITIALS)"));
    newField(2, page[1], 175, 180, 240, QStringLiteral("Enter your assigned Personal Health Number"))
        ->setVisible(false);
    // On this page the labels and fields are the group's siblings, not its children. The box goes
    // beneath them so that it can't cover them or take their clicks.
    g1->lower();
    push(m_btnNew, QStringLiteral("btn_new"), 0, page[1], 360, QStringLiteral("Next"),
         QStringLiteral("Continue with the account setup"))
        ->setEnabled(false);
    push(m_btnNew, QStringLiteral("btn_new"), 1, page[1], 40, QStringLiteral("Cancel"),
         QStringLiteral("Return to the login panel"));

    // Page 2: login name, password, question and answer.
    label(6, page[2], 40, 32, 160, 25, QStringLiteral("New Account"), left, sized(24));
    QGroupBox *g2 = group(2, page[2], 40, 72, 400, 186, QStringLiteral("LOGIN DETAILS"));
    label(9, g2, 73, 102, 125, 20, QStringLiteral("User name"), right);
    label(10, g2, 73, 129, 125, 20, QStringLiteral("Password"), right);
    // Wider to the left than its neighbours, so the capitals show whole; right edges line up.
    label(12, g2, 65, 156, 133, 20, QStringLiteral("CONFIRM PASSWORD"), right);
    label(13, g2, 73, 183, 125, 20, QStringLiteral("Security Question"), right);
    label(14, g2, 73, 232, 125, 20, QStringLiteral("Security Answer"), right);
    newField(3, g2, 212, 102, 200, QStringLiteral("Type in your login name"));
    passField(m_newPass, QStringLiteral("fld_newPass"), 0, g2, 212, 129, 200,
              QStringLiteral("Enter your new login password"));
    passField(m_newPass, QStringLiteral("fld_newPass"), 1, g2, 212, 156, 200,
              QStringLiteral("Re-enter your new login password"));
    m_popSqry = new rbc_popmSQry(g2);
    m_popSqry->setObjectName(QStringLiteral("pop_sqry"));
    // The questions are long: the pop-up has a line of its own under its
    // caption, across the group, in a smaller size, so the longest shows whole.
    m_popSqry->setFont(sized(10));
    m_popSqry->setToolTip(QStringLiteral("Choose a security question"));
    // The question and its answer belong to an account with a password, so both stay closed until
    // timr_updt_Action finds a first password typed and confirmed.
    m_popSqry->setEnabled(false);
    place(m_popSqry, g2, 65, 206, 365, 20);
    newField(6, g2, 212, 232, 200, QStringLiteral("Enter your answer to the security question"))->setEnabled(false);
    push(m_btnNew, QStringLiteral("btn_new"), 2, page[2], 360, QStringLiteral("Finish"),
         QStringLiteral("Create the user account"))
        ->setEnabled(false);
    push(m_btnNew, QStringLiteral("btn_new"), 3, page[2], 260, QStringLiteral("Previous"),
         QStringLiteral("Return to the last setup"));
    push(m_btnNew, QStringLiteral("btn_new"), 4, page[2], 40, QStringLiteral("Cancel"),
         QStringLiteral("Return to the login panel"));

    // Page 3: the security question and the new password.
    label(15, page[3], 40, 32, 300, 30, QStringLiteral("Forgot Your Password?"), left, sized(24));
    QGroupBox *g3 = group(3, page[3], 40, 67, 400, 110, QStringLiteral("Answer the following question"));
    // To the group's edge: the longest question of the list needs nearly all of it.
    label(16, g3, 55, 92, 377, 20, kNoQuestion, left);
    label(17, g3, 55, 116, 80, 20, QStringLiteral("Your Answer"), right);
    newField(7, g3, 145, 116, 260, QStringLiteral("Enter your answer to the security question"), 12);
    bevel(1, g3, 350, 145, 55, QStringLiteral("Submit"), QStringLiteral("Check your answer to the question"))
        ->setEnabled(false);
    QGroupBox *g4 = group(4, page[3], 40, 182, 400, 80, QStringLiteral("Change your password"));
    label(18, g4, 55, 207, 100, 20, QStringLiteral("New password"), right);
    label(19, g4, 55, 232, 100, 20, QStringLiteral("CONFIRM"), right);
    passField(m_chgPass, QStringLiteral("fld_chgPass"), 0, g4, 165, 207, 175,
              QStringLiteral("Enter your new login password"));
    passField(m_chgPass, QStringLiteral("fld_chgPass"), 1, g4, 165, 232, 175,
              QStringLiteral("Re-enter your new login password"));
    bevel(2, g4, 350, 230, 55, QStringLiteral("Change"), QStringLiteral("Change my login password"));
    // Closing the group closes the fields and the button in it. The state is more than looks:
    // login_sqryChange and pressDefault read it to know whether the answer was accepted, so
    // nothing else may enable this group.
    g4->setEnabled(false);
    push(m_btnNew, QStringLiteral("btn_new"), 5, page[3], 40, QStringLiteral("Cancel"),
         QStringLiteral("Return to the login panel"));
    // Why "Change" can't be pressed yet: the rule the new password does not meet.
    lbl_rule = new QLabel(page[3]);
    lbl_rule->setObjectName(QStringLiteral("lbl_rule"));
    lbl_rule->setFont(sized(11));
    lbl_rule->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbl_rule->setWordWrap(true);
    place(lbl_rule, page[3], 130, 264, 310, 34);
    lbl_rule->setVisible(false);
    m_pages->setCurrentIndex(0);
    // Tab in reading order on each page, the buttons left to right.
    windowShell::tabOrder({m_user, m_password, m_sqry.value(0), m_login.value(2), m_login.value(1), m_login.value(0)});
    windowShell::tabOrder({m_new.value(0), m_new.value(1), m_btnNew.value(1), m_btnNew.value(0)});
    windowShell::tabOrder({m_new.value(3), m_newPass.value(0), m_newPass.value(1), m_popSqry, m_new.value(6),
                           m_btnNew.value(4), m_btnNew.value(3), m_btnNew.value(2)});
    windowShell::tabOrder(
        {m_new.value(7), m_sqry.value(1), m_chgPass.value(0), m_chgPass.value(1), m_sqry.value(2), m_btnNew.value(5)});

    // Made before the handlers below are bound, since the field handlers do nothing but start it.
    m_timer = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });

    // The handlers.
    m_user->on_coreSelected.bind(this, &wind_logn::fld_user_coreSelected);
    m_user->on_coreChanged.bind(this, &wind_logn::fld_user_coreChanged);
    m_password->on_coreChanged.bind(this, &wind_logn::fld_password_coreChanged);
    // These loops reach the controls the maps hold at this point, so a control added after them
    // would have no handler. The key is copied into each handler because the iterator is gone by
    // the time a button is pressed.
    for (auto it = m_sqry.cbegin(); it != m_sqry.cend(); ++it)
        connect(it.value(), &QToolButton::clicked, this, [this, i = it.key()] { btn_sqry_Action(i); });
    for (auto it = m_login.cbegin(); it != m_login.cend(); ++it)
        connect(it.value(), &QPushButton::clicked, this, [this, i = it.key()] { btn_login_Action(i); });
    for (auto it = m_new.cbegin(); it != m_new.cend(); ++it)
        it.value()->on_coreChanged.bind(this, [this, i = it.key()] { fld_new_coreChanged(i); });
    for (auto it = m_btnNew.cbegin(); it != m_btnNew.cend(); ++it)
        connect(it.value(), &QPushButton::clicked, this, [this, i = it.key()] { btn_new_Action(i); });
    for (auto it = m_newPass.cbegin(); it != m_newPass.cend(); ++it)
        it.value()->on_coreChanged.bind(this, [this, i = it.key()] { fld_newPass_coreChanged(i); });
    for (auto it = m_chgPass.cbegin(); it != m_chgPass.cend(); ++it)
        it.value()->on_coreChanged.bind(this, [this, i = it.key()] { fld_chgPass_coreChanged(i); });

    // Return presses the page's default button while it is enabled; Escape the cancel button.
    // A Return held down presses it once: its repeats press nothing, so one
    // key press never both submits an answer and changes the password.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] { pressDefault(); });
    }
    windowShell::cancelKey(this, [this] { pressCancel(); });
}

// The controls are children of the window, through its body and pages, and are deleted with it.
wind_logn::~wind_logn() = default;

QString wind_logn::dataPath() { return App()->path2User(); }

void wind_logn::dataOpen()
{
    // The count of refused logins begins again each time the data is opened.
    pTry = 0;
    m_user->init();
    m_user->setFocus();
}

// Takes the note as it stands now, and hides the label when there is none.
void wind_logn::showAutoLoginNote()
{
    lbl_auto->setText(App()->autoLoginNote());
    lbl_auto->setVisible(!lbl_auto->text().isEmpty());
}

void wind_logn::dataMenuEnable()
{
    mi_file(3)->setEnabled(false);
    // Must stay enabled: the Quit button and the third refused login both trigger this action, and
    // a disabled QAction ignores trigger().
    mi_quit()->setEnabled(true);
}

void wind_logn::closeEvent(QCloseEvent *event)
{
    // A spontaneous close comes from the window system, as from the frame's close button, and is
    // turned down. A close called by the program itself goes on to the base class.
    if (event->spontaneous()) event->ignore();
    else rbc_windData::closeEvent(event);
}

// The handlers judge nothing themselves, because a button can depend on several fields of its
// page. Starting a running QTimer begins its wait again, so quick typing puts the refresh off and
// does not pile up passes.
void wind_logn::fld_user_coreSelected() { m_timer->start(); }
void wind_logn::fld_user_coreChanged() { m_timer->start(); }
void wind_logn::fld_password_coreChanged() { m_timer->start(); }
void wind_logn::fld_new_coreChanged(int) { m_timer->start(); }
void wind_logn::fld_newPass_coreChanged(int) { m_timer->start(); }
void wind_logn::fld_chgPass_coreChanged(int) { m_timer->start(); }

// Goes through click(), so that the key runs the same handler as the mouse. The test for an
// enabled button keeps the page's conditions: once a refresh has found no login name, for one,
// Return on the login page does nothing.
void wind_logn::pressDefault()
{
    QAbstractButton *b = nullptr;
    switch (m_pages->currentIndex()) {
    case 0: b = m_login[0]; break;
    case 1: b = m_btnNew[0]; break;
    case 2: b = m_btnNew[2]; break;
    // The recovery page: "Submit" while the answer is asked, then "Change".
    case 3: b = m_grp[4]->isEnabled() ? m_sqry[2] : m_sqry[1]; break;
    default: break;
    }
    if (b && b->isEnabled()) b->click();
}

void wind_logn::pressCancel()
{
    // Indexed by page, with the key of that page's Cancel button in m_btnNew: page 2 gives 4, page
    // 3 gives 5. The login page has no such button, and its -1 is kept from use by the test for a
    // page above 0.
    static const int cancel[] = {-1, 1, 4, 5};
    const int page = m_pages->currentIndex();
    if (page > 0 && page < 4) m_btnNew[cancel[page]]->click();
}

// True when the person agrees. Both callers take false as a wish to type a password after all:
// they put the focus back in the password field and store nothing.
bool wind_logn::leaveWithoutPassword(const QString &name)
{
    // Cancel is the default: Return and Escape keep the account from being left open.
    return mDialog::ask(this, mDialog::Icon::Caution,
                        QStringLiteral("Leave the account \"%1\" without a password?").arg(name),
                        QStringLiteral("Anyone using this computer can then open its journal."), QStringLiteral("Yes"),
                        false, true);
}

// An empty rule means that there is nothing to explain, and hides the label.
void wind_logn::showRule(const QString &rule)
{
    lbl_rule->setText(rule);
    lbl_rule->setVisible(!rule.isEmpty());
}

// The page is changed before the focus is set, because the stack can move the focus itself when it
// changes page. A null focus leaves that choice alone. The refresh is for a page whose fields were
// emptied or changed, as its buttons may no longer fit them.
void wind_logn::showPage(int page, QWidget *focus, bool refresh)
{
    m_pages->setCurrentIndex(page);
    if (focus) focus->setFocus();
    if (refresh) m_timer->start();
}

// Looks at the page shown and leaves the buttons of the others as they were, so a page whose
// contents changed while it was hidden needs a refresh once it is shown.
void wind_logn::timr_updt_Action()
{
    switch (m_pages->currentIndex()) {
    case 0:
        // A name is enough: the password may be empty, since an account can be made without one.
        m_login[0]->setEnabled(!m_user->currentText().isEmpty());
        // The password field is tested first, so the users file is asked about a question only
        // when that test passes.
        m_sqry[0]->setEnabled(m_password->isValid() && login_sqryEnable(m_user->currentText()));
        break;
    case 1: m_btnNew[0]->setEnabled(m_new[0]->hasString() && m_new[1]->hasString()); break;
    case 2: {
        // Without a user name Finish stays off, whatever else is typed. With a first password,
        // Finish needs the confirmation and an answer as well, and the same match opens the
        // question and the answer field. With no first password, Finish depends on the name and
        // the confirm field alone.
        bool ok = m_new[3]->hasString();
        if (ok) {
            const bool match = m_newPass[1]->confirm(m_newPass[0]->text());
            ok = match;
            if (m_newPass[0]->hasString()) {
                m_popSqry->setEnabled(match);
                m_new[6]->setEnabled(match);
                ok = match && m_new[6]->hasString();
            }
        }
        m_btnNew[2]->setEnabled(ok);
        break;
    }
    case 3: {
        m_sqry[1]->setEnabled(m_new[7]->hasString());
        // Until an answer is accepted there is no new password to judge, so no rule is shown
        // beside closed fields.
        if (!m_grp[4]->isEnabled()) break;
        QString rule;
        // One rule is told at a time, the length first: a password that is both too short and not
        // confirmed shows the length rule, and the other appears once that is met.
        if (!m_chgPass[0]->isValid()) rule = kTooShort;
        else if (!m_chgPass[1]->confirm(m_chgPass[0]->text())) rule = kNotSame;
        m_sqry[2]->setEnabled(rule.isEmpty());
        showRule(rule);
        break;
    }
    default: break;
    }
}

// ---- logging in ------------------------------------------------------------------

void wind_logn::btn_login_Action(int index)
{
    // The index is the button's key in m_login: 0 for Enter, 1 for Quit, 2 for New User.
    switch (index) {
    case 0: {
        const QString name = m_user->currentText();
        const QByteArray digest = m_password->password();
        QString unread;
        // Three outcomes come back in two values: an id other than 0 is a login; 0 with a reason
        // means the file gave no verdict; 0 with no reason is a refusal.
        const qint32 id = login_checkLogin(name, digest, unread);
        if (id != 0) {
            App()->startSession(id, name, digest);
            return;
        }
        if (!unread.isEmpty()) {
            // No verdict on the name or the password: not a failed attempt, and what was typed stays.
            App()->alertUser(1, kLoginError, QStringLiteral("Your login could not be checked. ") + unread);
            return;
        }
        // Counts refusals alone, as a login that could not be checked has returned above. The
        // first and second refusals leave the count at 1 and 2 and allow another try; the third
        // makes it 3 and quits the program.
        if (++pTry >= 3) {
            mDialog::beep();
            mDialog::beep();
            App()->alertUser(1, kLoginError, kLastTry);
            mi_quit()->trigger();
            return;
        }
        mDialog::beep();
        App()->alertUser(1, kLoginError, kTryAgain);
        m_user->setEditText(QString());
        m_password->setText(QString());
        // The next name typed goes into the emptied name, never into the password.
        m_user->setFocus();
        break;
    }
    case 1: mi_quit()->trigger(); break;
    case 2:
        // Fields 0 to 2 belong to the names page and 3 to the page after it, so a new account
        // starts with nothing left from one given up earlier.
        for (int i = 0; i <= 3; ++i) m_new[i]->reset();
        showPage(1, m_new[0], true);
        break;
    default: break;
    }
}

// Gives the id of the account that matches, or 0. The caller must look at the reason before it
// takes 0 as a wrong name or password.
qint32 wind_logn::login_checkLogin(const QString &name, const QByteArray &password, QString &unread)
{
    return mAccount::login(App()->path2User(), name, password, &unread);
}

// ---- new account -----------------------------------------------------------------

void wind_logn::btn_new_Action(int index)
{
    switch (index) {
    case 0:
        // Next starts the login details afresh, also when the person had gone back with Previous:
        // what was typed on the second page is not kept. The names stay in their fields, as
        // login_create reads them from there at the end.
        m_newPass[1]->reset();
        m_newPass[0]->reset();
        m_new[6]->reset();
        m_new[3]->reset();
        showPage(2, m_new[3], true);
        break;
    // Needs no refresh: the names did not change while their page was hidden, so its Next button
    // is still as it should be.
    case 3: showPage(1, m_new[0], false); break;
    case 2: {
        // The length has to be tested here, because the refresh enables Finish on a confirmed
        // password without looking at how long it is.
        if (!m_newPass[0]->isValid()) {
            mDialog::show(
                this, mDialog::Icon::Stop, QString(),
                QStringLiteral("Your account password is too short.  Please use a longer password."),
                QStringLiteral("Passwords must be at least eight (8) characters long in order to be effective."),
                {QStringLiteral("OK")}, false);
            // The short password itself stays, but its confirmation goes, so a longer one must be
            // typed twice.
            m_newPass[1]->reset();
            showPage(2, m_newPass[0], true);
            // Selected, so that typing replaces the short password rather than adding to it.
            m_newPass[0]->selectAll();
            return;
        }
        // An account without a password only when the person says so.
        const QString name = m_new[3]->text().trimmed();
        // A name of blanks alone skips the question and goes on to login_create, so nobody is
        // asked about an account that can't be made.
        if (!name.isEmpty() && !m_newPass[0]->hasString() && !leaveWithoutPassword(name)) {
            showPage(2, m_newPass[0], true);
            return;
        }
        QString made;
        switch (login_create(&made)) {
        // Both outcomes lead back to the login page. The name is filled in for a made account
        // alone, so after a refusal, which login_create has already told where there was something
        // to tell, no note appears.
        case Creation::Made:
        case Creation::Refused: break;
        case Creation::NoName:
            // A name of blanks alone was refused: the name is emptied, so
            // "Finish" waits for one that holds text.
            m_new[3]->setText(QString());
            showPage(2, m_new[3], true);
            return;
        case Creation::NotStored:
            // The file refused the write (a full disk, say): the pages keep
            // what was typed, for Finish once the cause is gone.
            showPage(2, nullptr, true);
            return;
        }
        showPage(0, m_user, true);
        if (!made.isEmpty())
            mDialog::note(m_user, QStringLiteral("The account \"%1\" is made: log in with it.").arg(made));
        break;
    }
    // The Cancel buttons of all three pages, 1, 4 and 5, end here. Their fields are left as they
    // are, since the way back in empties them.
    default: showPage(0, m_user, true); break;
    }
}

// Stores the account from the fields of both pages, tells the person about a failure, and reduces
// the result to what the caller has to decide: leave the page or stay on it. The pointer must not
// be null, as it is written without a test when the account is made.
wind_logn::Creation wind_logn::login_create(QString *made)
{
    // The answer is trimmed before its digest is taken, and btn_sqry_Action trims the answer typed
    // at recovery. The two must stay alike: if one end kept its blanks, an answer stored from "Rex
    // " would not match a later "Rex", as their digests differ.
    const mAccount::NewAccount account{m_new[0]->text(),         m_new[1]->text(),
                                       m_new[3]->text(),         m_popSqry->currentText().trimmed(),
                                       m_newPass[0]->password(), mAccount::digest(m_new[6]->text().trimmed())};
    QString file, error, cause;
    switch (mAccount::create(App()->accountFiles(), account, nullptr, &file, &error, &cause)) {
    case mAccount::Created::Done:
        // Only a new row changes the list: a refused one leaves it as it is.
        m_user->update();
        *made = account.user.trimmed();
        return Creation::Made;
    case mAccount::Created::NoName:
        // Nothing to log in with: the page stays for a name.
        App()->alertUser(1, kLoginError,
                         QStringLiteral("Type a user name: a name of blanks alone can't be used to log in."));
        return Creation::NoName;
    case mAccount::Created::Taken: App()->alertUser(1, kLoginError, kTaken); break;
    case mAccount::Created::NoConnect:
        App()->alertUser(1, kLoginError, mRecordKey::fill(kNoConnect, QStringLiteral("%DBF%"), file));
        break;
    case mAccount::Created::Damaged:
        App()->alertUser(1, kLoginError, QStringLiteral("The new account could not be made. The file %1 is damaged.").arg(file));
        break;
    case mAccount::Created::Failed: {
        // A free id of 0 (nothing tried to write) stays as it was.
        if (error.isEmpty() && cause.isEmpty()) break;
        // In words, never the engine's, the file named once: the cause names
        // it where it is the file that can't be written.
        const QString users = QFileInfo(App()->path2User()).fileName();
        const QString told = cause.contains(users)
                                 ? QStringLiteral("The new account was not stored.")
                                 : QStringLiteral("The new account was not stored in the file %1.").arg(users);
        // The promise in the last sentence rests on the caller, which for this result shows the
        // same page again without emptying a field.
        App()->alertUser(1, kLoginError, mDatabase::withCause(told, cause) + QStringLiteral("  What you typed is kept."));
        return Creation::NotStored;
    }
    }
    // Reached after the refusals that end in a break above, and by a failure that came with
    // neither an error nor a cause, which is not told.
    return Creation::Refused;
}

// ---- password recovery -------------------------------------------------------------

void wind_logn::btn_sqry_Action(int index)
{
    // The account is the one whose name the login page shows, blanks and all:
    // the same name that enabled "?".
    const QString name = m_user->currentText();
    // The index is the button's key in m_sqry: 0 for "?", 1 for Submit, 2 for Change.
    switch (index) {
    case 0: {
        QString unread;
        login_sqryPrep(name, &unread);
        if (pSqry == 0 && !unread.isEmpty()) {
            // No question read: told as that, as an answer that can't be checked is.
            App()->alertUser(1, kLoginError, QStringLiteral("Your security question could not be read. ") + unread);
            break;
        }
        // Also reached when the file was read but gave no question. The page then shows the
        // placeholder text, and with pSqry at 0 login_sqryChange turns down any change.
        m_pages->setCurrentIndex(3);
        if (pSqry != 0) m_new[7]->setFocus();
        break;
    }
    case 1: {
        QString unread;
        const bool accepted = login_sqryCheck(name, m_new[7]->text().trimmed(), &unread);
        // Set from every check, so an answer that is wrong or could not be checked leaves the new
        // password closed.
        m_grp[4]->setEnabled(accepted);
        if (accepted) {
            // The question closes once it is answered, so an accepted answer can't be edited or
            // submitted again. login_sqryPrep opens it for the next recovery.
            m_grp[3]->setEnabled(false);
            m_chgPass[0]->setFocus();
        } else if (!unread.isEmpty()) {
            // No verdict on the answer: told as that, never as a wrong answer.
            App()->alertUser(1, kLoginError, QStringLiteral("Your answer could not be checked. ") + unread);
            m_new[7]->setFocus();
        } else {
            mDialog::show(this, mDialog::Icon::Caution, QString(),
                          QStringLiteral("The answer does not match the one on file."), {}, {QStringLiteral("OK")},
                          false);
            m_new[7]->setFocus();
            m_new[7]->selectAll();
        }
        break;
    }
    case 2: {
        // An account without a password only when the person says so.
        if (pSqry != 0 && m_grp[4]->isEnabled() && !m_chgPass[0]->hasString()
            && !leaveWithoutPassword(name.trimmed())) {
            m_chgPass[0]->setFocus();
            break;
        }
        QString failure;
        if (login_sqryChange(name, m_chgPass[0]->password(), failure)) {
            mDialog::beep();
            showRule({});
            m_pages->setCurrentIndex(0);
            m_user->setFocus();
            mDialog::note(m_user, QStringLiteral("Your password has been changed: log in with the new one."));
        } else {
            mDialog::beep();
            mDialog::beep();
            // With no text the two beeps are all the person gets. In both cases the page stays,
            // with the new password still in its fields.
            if (!failure.isEmpty()) App()->alertUser(1, QStringLiteral("Change Password"), failure);
        }
        break;
    }
    default: break;
    }
}

// Also true when the file could not be read: "?" can then be pressed, and pressing it tells the
// reason, which a disabled button could not do.
bool wind_logn::login_sqryEnable(const QString &name)
{
    QString unread;
    return mAccount::hasQuestion(App()->path2User(), name, &unread) || !unread.isEmpty();
}

void wind_logn::login_sqryPrep(const QString &name, QString *unread)
{
    // Every recovery starts afresh: nothing of an earlier one unlocks this one.
    pSqry = 0;
    m_lbl[16]->setText(kNoQuestion);
    m_new[7]->reset();
    m_chgPass[0]->reset();
    m_chgPass[1]->reset();
    m_grp[3]->setEnabled(true);
    m_grp[4]->setEnabled(false);
    showRule({});
    m_sqry[1]->setEnabled(false);
    // Has no effect yet, because a button inside a disabled group stays disabled. It takes hold
    // when an accepted answer enables the group, and later refreshes decide by the rules for the
    // new password.
    m_sqry[2]->setEnabled(true);

    QString question;
    // Keeps the id of the account whose question was read, or 0 for none. The check and the change
    // pass it on together with the name, so both act on the account this step found.
    pSqry = mAccount::question(App()->path2User(), name, &question, unread);
    if (pSqry != 0) m_lbl[16]->setText(question);
}

// False has two meanings: a wrong answer, or no verdict when a reason is filled in. The caller
// must look at the reason before it calls the answer wrong.
bool wind_logn::login_sqryCheck(const QString &name, const QString &answer, QString *unread)
{
    return mAccount::answerMatches(App()->path2User(), name, pSqry, answer, unread);
}

bool wind_logn::login_sqryChange(const QString &name, const QByteArray &password, QString &failure)
{
    // Emptied first, because several ways out below give no words, and the caller reads an empty
    // text as nothing to tell.
    failure.clear();
    // Only after an accepted answer, and only for the account that gave it.
    if (pSqry == 0 || !m_grp[4]->isEnabled()) return false;
    // The old password is forgotten and can't be asked for, so the digest on file is read and
    // handed to changePassword beside the new one.
    const QByteArray stored = mAccount::storedDigest(App()->path2User(), name, pSqry);
    // Tests for null rather than empty: a digest that is empty but not null goes on to the change.
    if (stored.isNull()) return false;
    // The new digest and the texts under the new key go together, in one step.
    QString cause;
    switch (App()->changePassword(pSqry, stored, password, &cause)) {
    case mAccount::Change::Done: return true;
    // Both outcomes are told in the same words, with the cause and the users file named. Any
    // result not listed here returns false without a text.
    case mAccount::Change::Failed:
    case mAccount::Change::Damaged: failure = mSchema::passwordDamaged(cause, App()->path2User()); return false;
    default: return false;
    }
}
