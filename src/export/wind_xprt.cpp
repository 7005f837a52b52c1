/*
 * Runs the export setup as a modal dialog of two stacked pages above a shared bar of three
 * buttons. The constructor builds the controls, binds their handlers and then loads the stored
 * choices, so display() only picks the page, sets the focus and runs the dialog. Button 0 leads
 * from the options page to the output page; there it checks the name and folder, copies the
 * controls into pPrf and accepts, while cancelling empties pPrf. The caller therefore reads
 * prefs() after display() has returned. The bar's captions follow the current page through
 * timr_updt, restarted after each page change made by a button.
 */
#include "wind_xprt.h"
#include "controls/windowShell.h"

#include "controls/rbc_bbtnDir.h"
#include "controls/rbc_chkbLink.h"
#include "controls/rbc_efldArea.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldFile.h"
#include "core/kvJL_logn.h"
#include "dialogs/dialogShell.h"
#include "records/rbc_popmRrcd.h"
#include "store/mPrefKeys.h"
#include "store/mSaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

const QString wind_xprt::kTitle = QStringLiteral("Export Assistant");
const QString wind_xprt::kPrompt = QStringLiteral("Save exported files in this directory.");
const QString wind_xprt::kBadName = QStringLiteral(
    "%1. Please enter the name of a file in the destination folder, without a path and without a blank before or "
    "after it.");
const QString wind_xprt::kNoFolder =
    QStringLiteral("Please choose an existing destination folder for the export with the \"...\" button.");

namespace {
constexpr int kWidth = 350;
constexpr int kHeight = 240;
// The page panel's place in the window: controls on a page are given in window
// coordinates and placed relative to the panel.
const QRect kPage(10, 10, 330, 175);

void place(QWidget *w, int x, int y, int width, int height, bool onPage)
{
    // The options title, given at (20, 20), lands at (10, 10) on its page; the separator, a child
    // of the body, keeps (10, 195). A wrong onPage shifts a control by 10 both ways.
    w->setGeometry(onPage ? QRect(x - kPage.x(), y - kPage.y(), width, height) : QRect(x, y, width, height));
}

// A label too narrow for its bold caption grows: a right-aligned one to the
// left as far as the page allows (keeping its right edge), then to the right.
void fitLabel(QLabel *l)
{
    // Measured with the label's present font and geometry, so the label must be bold and placed
    // before this is called.
    const int need = l->fontMetrics().horizontalAdvance(l->text()) + 4;
    QRect r = l->geometry();
    if (need <= r.width()) return;
    // QRect::right() is left + width - 1, hence the + 1. A label at 30 with width 75 that needs 90
    // gets left 105 - 90 = 15 and keeps its right edge. One that needs 120 stops at 0 with width
    // 105, and the next line widens it to the right.
    if (l->alignment() & Qt::AlignRight) r.setLeft(qMax(0, r.right() + 1 - need));
    if (r.width() < need) r.setWidth(need);
    l->setGeometry(r);
}

QLabel *boldLabel(QWidget *parent, int index, const QString &text, Qt::Alignment align)
{
    auto *l = dialogShell::label(parent, QStringLiteral("lbl_xprt_%1").arg(index), text);
    l->setAlignment(align | Qt::AlignVCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

wind_xprt::wind_xprt(QWidget *parent) : QDialog(parent, windowShell::kFixedFrame)
{
    setObjectName(QStringLiteral("wind_xprt"));
    setWindowTitle(kTitle);
    auto *lay = dialogShell::layout(this, QSize(kWidth, kHeight));
    lay->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(this);
    body->setFixedSize(kWidth, kHeight);
    lay->addWidget(body);

    page_xprt = new QStackedWidget(body);
    page_xprt->setObjectName(QStringLiteral("page_xprt"));
    page_xprt->setGeometry(kPage);
    auto *options = new QWidget;
    auto *output = new QWidget;
    page_xprt->addWidget(options);
    page_xprt->addWidget(output);

    // ---- options page ----
    lbl_xprt[0] = boldLabel(options, 0, QStringLiteral("EXPORT OPTIONS"), Qt::AlignRight);
    place(lbl_xprt[0], 20, 20, 100, 20, true);
    fitLabel(lbl_xprt[0]);
    static const char *const optCaption[] = {"include private entries", "include user bio", "include notes"};
    static const char *const optTag[] = {"Add my private entries to the output", "Add my user-bio to the output",
                                         "Add my log notes to the output"};
    static const int optTop[] = {50, 75, 125};
    // The index is a fixed meaning used by xprt_load, xprt_save and chk_xprtOpts_coreLock: 0
    // private entries, 1 the bio, 2 notes. Reordering the captions means changing those too.
    for (int i = 0; i < 3; ++i) {
        chk_xprtOpts[i] = new rbc_chkbCore(QString::fromLatin1(optCaption[i]), options);
        chk_xprtOpts[i]->setObjectName(QStringLiteral("chk_xprtOpts_%1").arg(i));
        chk_xprtOpts[i]->setToolTip(QString::fromLatin1(optTag[i]));
        place(chk_xprtOpts[i], 30, optTop[i], 160, 20, true);
        // i is captured by value because the handler outlives the loop. For index 1 it goes
        // through the chk_xprtBio pointers, which are null until the next loop has run, so the
        // states are first set later, in xprt_load.
        chk_xprtOpts[i]->on_coreLock.bind(this, [this, i](bool state) { chk_xprtOpts_coreLock(i, state); });
    }
    static const char *const bioCaption[] = {"general", "medical", "contact"};
    static const int bioLeft[] = {50, 138, 223};
    for (int i = 0; i < 3; ++i) {
        chk_xprtBio[i] = new rbc_chkbLink(QString::fromLatin1(bioCaption[i]), options);
        chk_xprtBio[i]->setObjectName(QStringLiteral("chk_xprtBio_%1").arg(i));
        place(chk_xprtBio[i], bioLeft[i], 100, 75, 20, true);
        chk_xprtBio[i]->on_linkNext.bind(this, &wind_xprt::chk_xprtBio_linkNext);
    }

    // ---- output page ----
    lbl_xprt[1] = boldLabel(output, 1, QStringLiteral("EXPORT OUTPUT"), Qt::AlignLeft);
    place(lbl_xprt[1], 20, 20, 125, 20, true);
    fitLabel(lbl_xprt[1]);
    static const char *const outCaption[] = {"Format", "File name", "Destination"};
    static const int outTop[] = {45, 75, 100};
    for (int i = 0; i < 3; ++i) {
        lbl_xprt[2 + i] = boldLabel(output, 2 + i, QString::fromLatin1(outCaption[i]), Qt::AlignRight);
        place(lbl_xprt[2 + i], 40, outTop[i], 75, 20, true);
        fitLabel(lbl_xprt[2 + i]);
    }
    pop_xprtFmt = new rbc_popmFrmt(output);
    pop_xprtFmt->setObjectName(QStringLiteral("pop_xprtFmt"));
    pop_xprtFmt->setToolTip(QStringLiteral("Choose an export file format"));
    place(pop_xprtFmt, 125, 45, 175, 20, true);

    fld_xprtNom = new rbc_efldFile(output);
    fld_xprtNom->setObjectName(QStringLiteral("fld_xprtNom"));
    fld_xprtNom->setToolTip(QStringLiteral("Enter the name of the export file"));
    fld_xprtNom->on_exportFormat.bind(this, &wind_xprt::fld_xprtNom_exportFormat);
    place(fld_xprtNom, 125, 73, 175, 22, true);

    // Only the preview given to btn_xprtPath: xprt_check and xprt_save read the folder from the
    // button's location(), not from this text.
    fld_xprtPath = new rbc_efldArea(output);
    fld_xprtPath->setObjectName(QStringLiteral("fld_xprtPath"));
    fld_xprtPath->setToolTip(QStringLiteral("Default location for the export file"));
    fld_xprtPath->setReadOnly(true);
    fld_xprtPath->setFocusPolicy(Qt::ClickFocus); // skipped by the tab key
    fld_xprtPath->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    fld_xprtPath->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    fld_xprtPath->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    place(fld_xprtPath, 30, 120, 260, 45, true);

    btn_xprtPath = new rbc_bbtnDir(output);
    btn_xprtPath->setObjectName(QStringLiteral("btn_xprtPath"));
    btn_xprtPath->setText(QStringLiteral("..."));
    btn_xprtPath->setToolTip(QStringLiteral("Select a new file path"));
    btn_xprtPath->setFocusPolicy(Qt::StrongFocus); // Tab reaches it, Space presses it
    btn_xprtPath->on_pathPreview.bind(this, &wind_xprt::btn_xprtPath_pathPreview);
    btn_xprtPath->on_pathPrompt.bind(this, &wind_xprt::btn_xprtPath_pathPrompt);
    place(btn_xprtPath, 295, 120, 25, 22, true);

    // ---- the bar below the pages ----
    auto *sep = dialogShell::separator(body, QStringLiteral("sep_xprt"));
    place(sep, 10, 195, 330, 4, false);
    static const char *const barCaption[] = {"Next", "Previous", "Cancel"};
    // The indices are roles, not positions: 0 stands rightmost, 1 beside it and 2 at the far left,
    // so the left-to-right tab order below ends with 2, 1, 0.
    static const int barLeft[] = {260, 170, 10};
    for (int i = 0; i < 3; ++i) {
        btn_xprtBar[i] = dialogShell::button(body, QStringLiteral("btn_xprtBar_%1").arg(i),
                                             QString::fromLatin1(barCaption[i]), i == 0);
        place(btn_xprtBar[i], barLeft[i], 210, 80, 20, false);
        connect(btn_xprtBar[i], &QPushButton::clicked, this, [this, i] { btn_xprtBar_Action(i); });
    }
    btn_xprtBar[1]->setToolTip(QStringLiteral("Go to the previous setup panel"));
    btn_xprtBar[1]->setEnabled(false);
    btn_xprtBar[2]->setToolTip(QStringLiteral("Cancel the setup"));

    timr_updt = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });

    // Tab in reading order on each page, then the bar left to right.
    windowShell::tabOrder({chk_xprtOpts[0], chk_xprtOpts[1], chk_xprtBio[0], chk_xprtBio[1], chk_xprtBio[2],
                           chk_xprtOpts[2], pop_xprtFmt, fld_xprtNom, btn_xprtPath, btn_xprtBar[2], btn_xprtBar[1],
                           btn_xprtBar[0]});

    // The button's two handlers are bound by now. Event_Open comes after because it hands the
    // button the stored folder.
    btn_xprtPath->open();
    Event_Open();
}

wind_xprt::~wind_xprt() = default;

// ---- opening and showing -----------------------------------------------------------

void wind_xprt::Event_Open()
{
    const Dictionary *prefs = App()->prefs();
    xprt_load(prefs ? *prefs : Dictionary());
    pPrf.clear();
    // A timer fires only once an event loop runs, so when display() directly follows construction,
    // its page is already chosen at the first refresh of the bar, even if that is page 1.
    timr_updt->start();
}

void wind_xprt::xprt_load(const Dictionary &prefs)
{
    chk_xprtOpts[0]->setState(prefs.boolean(mPrefKeys::xprv));
    // One number drives the bio box and its sections: 5 ticks the box and passes 1 (general) + 4
    // (contact) on as the mask, while 0 leaves the box unticked.
    const int bio = prefs.integer(mPrefKeys::xbio);
    chk_xprtOpts[1]->setState(bio > 0);
    chk_xprtBio[0]->setMask(bio);
    chk_xprtOpts[2]->setState(prefs.boolean(mPrefKeys::xnte));
    pop_xprtFmt->setKey(prefs.integer(mPrefKeys::xfmt));
    const QVariant where = prefs.value(mPrefKeys::xpth);
    // A value that isn't a string leaves the button's location alone. Here the key stands for a
    // folder, whereas xprt_save stores the target file's whole path under the same key in the
    // result.
    if (where.typeId() == QMetaType::QString) btn_xprtPath->setLocation(where.toString());
    fld_xprtNom->setString(QStringLiteral("export"));
}

void wind_xprt::display(int page, QWidget *parent)
{
    // Anything but 0 shows the output page, so no page number can leave the stack without a
    // current page.
    page_xprt->setCurrentIndex(page == 0 ? 0 : 1);
    // Each page comes with the focus in its first control, where Tab starts the page's reading order.
    (page == 0 ? static_cast<QWidget *>(chk_xprtOpts[0]) : pop_xprtFmt)->setFocus();
    dialogShell::runWithin(this, parent);
}

// ---- control handlers -----------------------------------------------------------------

void wind_xprt::chk_xprtOpts_coreLock(int index, bool state)
{
    // Only the bio box governs other controls. Its section boxes are disabled, not cleared, so
    // their ticks are still there when the bio is ticked again.
    if (index != 1) return;
    for (rbc_chkbLink *box : chk_xprtBio) box->setEnabled(state);
}

rbc_chkbLink *wind_xprt::chk_xprtBio_linkNext(rbc_chkbLink *box)
{
    // Chains the boxes 0 to 1 to 2 and ends with null, which a box not in the chain gets too. The
    // mask is set and read through box 0 alone, so the other two depend on this order.
    for (int i = 0; i < 2; ++i)
        if (box == chk_xprtBio[i]) return chk_xprtBio[i + 1];
    return nullptr;
}

QComboBox *wind_xprt::fld_xprtNom_exportFormat() { return pop_xprtFmt; }

rbc_efldBase *wind_xprt::btn_xprtPath_pathPreview() { return fld_xprtPath; }

QString wind_xprt::btn_xprtPath_pathPrompt() { return kPrompt; }

void wind_xprt::btn_xprtBar_Action(int index)
{
    const bool output = page_xprt->currentIndex() == 1;
    switch (index) {
    case 0:
        // The same button has two meanings. On the options page it only turns the page; nothing is
        // checked or saved until it is pressed on the output page.
        if (!output) {
            page_xprt->setCurrentIndex(1);
            pop_xprtFmt->setFocus();
            timr_updt->start();
            return;
        }
        // A refusal leaves the dialog open and pPrf empty. Saving comes before accept(), so the
        // result is complete when display() returns.
        if (!xprt_check()) return;
        xprt_save(pPrf);
        accept();
        return;
    case 1:
        page_xprt->setCurrentIndex(0);
        chk_xprtOpts[0]->setFocus();
        timr_updt->start();
        return;
    default: reject(); return;
    }
}

void wind_xprt::reject()
{
    // QDialog also calls reject() for Escape and for closing the window by its frame, so clearing
    // here covers those ways as well as button 2.
    pPrf.clear();
    QDialog::reject();
}

void wind_xprt::timr_updt_Action()
{
    // The same test as in btn_xprtBar_Action, so the caption reads "Export" just where a press
    // exports.
    const bool output = page_xprt->currentIndex() == 1;
    btn_xprtBar[0]->setText(output ? QStringLiteral("Export") : QStringLiteral("Next"));
    btn_xprtBar[0]->setToolTip(output ? QStringLiteral("Start exporting")
                                      : QStringLiteral("Go to the next setup panel"));
    btn_xprtBar[1]->setEnabled(output);
}

// ---- the result ---------------------------------------------------------------------------

bool wind_xprt::xprt_check()
{
    // The name as typed, under the rule a name typed in the print dialog keeps.
    if (const QString why = mSaveFile::refusedName(fld_xprtNom->text()); !why.isEmpty()) {
        App()->alertUser(0, kTitle, kBadName.arg(why));
        fld_xprtNom->setFocus();
        return false;
    }
    const QString folder = btn_xprtPath->location();
    // Reached only with an accepted name, so one message is shown at a time. isDir() is false for
    // a missing path and for a plain file, so a stored folder deleted since then is refused here.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        App()->alertUser(0, kTitle, kNoFolder);
        return false;
    }
    return true;
}

void wind_xprt::xprt_save(Dictionary &result)
{
    result.clear();
    result.setValue(mPrefKeys::xprv, chk_xprtOpts[0]->isChecked());
    // The section boxes keep their ticks while the bio box is off, so the mask has to be forced to
    // 0 here; otherwise a disabled choice would still put the bio part in the export.
    result.setValue(mPrefKeys::xbio, chk_xprtOpts[1]->isChecked() ? chk_xprtBio[0]->getMask() : 0);
    result.setValue(mPrefKeys::xnte, chk_xprtOpts[2]->isChecked());
    result.setValue(mPrefKeys::xfmt, int(pop_xprtFmt->getKey()));
    // The name as typed (checked: no blank around it to trim), in the folder chosen (":x" and "~x" are names too).
    result.setValue(mPrefKeys::xpth, mSaveFile::inFolder(btn_xprtPath->location(), fld_xprtNom->exportName()));
}
