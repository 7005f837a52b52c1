#include "mSystemDialog.h"

#include "kvJL_core.h"
#include "mBusy.h"
#include "mDialog.h"

#include "store/mPathKind.h"
#include "store/mSaveFile.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QUrl>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPageSize>
#include <QRadioButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

namespace mSystemDialog {

namespace {
Answerer g_answerer;
QList<Answer> g_queue;
QList<Request> g_asked;

// The folder a name typed alone in the print dialog is a file in: the offered
// file's (the request's `start`), else Documents.
QString printFolder(const Request &r)
{
    return mSaveFile::isRooted(r.start) ? QFileInfo(r.start).absolutePath() : kvJL_core::documentsLocation();
}

// Why a file the print dialog was given can't be printed into, told over
// `parent`; false when it can.
bool refusedPrintName(QWidget *parent, const QString &name, const QString &folder, const QString &title)
{
    const QString why = mSaveFile::refusedName(name);
    if (why.isEmpty()) return false;
    mDialog::show(parent, mDialog::Icon::Note, title, why + QLatin1Char('.'),
                  QStringLiteral("Type a name alone for a file in \"%1\", or choose another place with the \"...\" "
                                 "button beside the name.")
                      .arg(QDir::toNativeSeparators(folder)),
                  {QStringLiteral("OK")}, false);
    return true;
}

// Gives the printer the file the print dialog offers: the dialog shows the
// printer's output file (without one it would make up "print.pdf" in the
// working or the home folder). A printer the person chose before stays chosen,
// the file waiting in the dialog's field.
void offerFile(QPrinter *printer, const QString &file)
{
    const bool toPrinter = printer->outputFormat() == QPrinter::NativeFormat;
    printer->setOutputFileName(file);
    if (toPrinter) printer->setOutputFormat(QPrinter::NativeFormat);
}

// While the print dialog is open the working folder is an empty one of the
// program's own (in a folder of its own, with a "~" folder in it). The dialog
// checks a name typed alone against the working folder before it closes
// (making the file there and removing it, to see that it can be written;
// asking about a file of that name already there): so it asks about no file of
// the person's and leaves nothing in their folders, and a "~/" or "../" typed
// reaches the program's own check. The files it makes there are watched (the
// kernel's file-change notification): they tell a name typed alone from a full
// path, as the dialog hands both back as full paths. The name is checked, and
// a file it would replace asked about, once the dialog has closed.
class ProgramsWorkingFolder {
public:
    ProgramsWorkingFolder() : m_was(QDir::currentPath())
    {
        if (!m_own.isValid()) return;
        const QString working = m_own.path() + QStringLiteral("/w");
        if (!QDir().mkpath(working + QStringLiteral("/~")) || !QDir::setCurrent(working)) return;
        m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString &folder : {m_own.path(), working, working + QStringLiteral("/~")})
            if (m_watch >= 0 && inotify_add_watch(m_watch, QFile::encodeName(folder).constData(), IN_CREATE) < 0) {
                ::close(m_watch);
                m_watch = -1;
            }
    }
    ~ProgramsWorkingFolder()
    {
        if (m_watch >= 0) ::close(m_watch);
        QDir::setCurrent(m_was); // before the folder goes
    }
    ProgramsWorkingFolder(const ProgramsWorkingFolder &) = delete;
    ProgramsWorkingFolder &operator=(const ProgramsWorkingFolder &) = delete;

    // The name typed alone that the dialog handed back as `given`, or none for
    // a full path. A path below the home folder with a "." or ".." step is
    // taken as a name typed alone (the dialog's file browser gives none), and
    // so, without the notification, is a file right in the home folder.
    std::optional<QString> typedAlone(const QString &given) const
    {
        const QString home = QDir::homePath(); // where the dialog puts a name typed alone
        if (!given.startsWith(home + QLatin1Char('/'))) return std::nullopt;
        const QString rest = given.mid(home.size() + 1);
        if (QDir::cleanPath(given) != given) return rest;
        if (m_watch >= 0) {
            alignas(inotify_event) char events[4096];
            return ::read(m_watch, events, sizeof events) > 0 ? std::optional<QString>(rest) : std::nullopt;
        }
        return rest.contains(QLatin1Char('/')) ? std::nullopt : std::optional<QString>(rest);
    }

private:
    QString m_was;
    QTemporaryDir m_own;
    int m_watch = -1;
};

// Whether the person lets a printout replace `file`, asked over `parent`: true
// when nothing is there to replace (a folder, a link or a pipe there is told
// when the printout is written).
bool mayReplace(QWidget *parent, const QString &file)
{
    if (mPathKind::of(file) != mPathKind::Kind::File) return true;
    return mDialog::ask(parent, mDialog::Icon::Caution,
                        QStringLiteral("A file \"%1\" is already there. Replace it with this printout?")
                            .arg(QDir::toNativeSeparators(file)),
                        QStringLiteral("The file there now is lost once the printout takes its place."),
                        QStringLiteral("Replace"), false, true);
}

// The answer of a test, when a test is answering.
bool answered(const Request &r, Answer &out)
{
    if (!g_queue.isEmpty()) {
        g_asked.append(r);
        out = g_queue.takeFirst();
        return true;
    }
    if (g_answerer) {
        g_asked.append(r);
        out = g_answerer(r);
        return true;
    }
    return false;
}

QString runFileDialog(QWidget *parent, const Request &r, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    QFileDialog dlg(parent, r.title, r.start);
    dlg.setFileMode(mode);
    dlg.setAcceptMode(accept);
    if (mode == QFileDialog::Directory) dlg.setOption(QFileDialog::ShowDirsOnly, true);
    // The platform's own dialogs have no place for a prompt.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!r.filters.isEmpty()) dlg.setNameFilters(r.filters);
    if (!r.accept.isEmpty()) dlg.setLabelText(QFileDialog::Accept, r.accept);
    if (!r.prompt.isEmpty()) {
        if (auto *grid = qobject_cast<QGridLayout *>(dlg.layout())) {
            auto *label = new QLabel(r.prompt, &dlg);
            label->setWordWrap(true);
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    dlg.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}

// The page setup of a printer that prints into a file (the platform's page
// setup serves its own printers only): paper, orientation and margins.
bool filePageSetup(QWidget *parent, QPrinter *printer, const Request &r)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("wind_pageSetup"));
    dlg.setWindowTitle(r.title.isEmpty() ? QStringLiteral("Page Setup") : r.title);
    auto *form = new QFormLayout(&dlg);
    auto *paper = new QComboBox(&dlg);
    paper->setObjectName(QStringLiteral("pop_paper"));
    const QPageLayout now = printer->pageLayout();
    for (const QPageSize::PageSizeId id : {QPageSize::Letter, QPageSize::Legal, QPageSize::A4, QPageSize::A5,
                                           QPageSize::B5, QPageSize::Executive, QPageSize::Tabloid}) {
        paper->addItem(QPageSize::name(id), int(id));
        if (now.pageSize().id() == id) paper->setCurrentIndex(paper->count() - 1);
    }
    form->addRow(QStringLiteral("Paper"), paper);
    auto *portrait = new QRadioButton(QStringLiteral("Portrait"), &dlg);
    auto *landscape = new QRadioButton(QStringLiteral("Landscape"), &dlg);
    portrait->setObjectName(QStringLiteral("rb_portrait"));
    landscape->setObjectName(QStringLiteral("rb_landscape"));
    (now.orientation() == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
    auto *turn = new QHBoxLayout;
    turn->addWidget(portrait);
    turn->addWidget(landscape);
    form->addRow(QStringLiteral("Orientation"), turn);
    const QMarginsF m = now.margins(QPageLayout::Point);
    const QList<QPair<QString, double>> sides{{QStringLiteral("Top"), m.top()},
                                              {QStringLiteral("Left"), m.left()},
                                              {QStringLiteral("Right"), m.right()},
                                              {QStringLiteral("Bottom"), m.bottom()}};
    QList<QDoubleSpinBox *> boxes;
    for (const auto &[side, value] : sides) {
        auto *box = new QDoubleSpinBox(&dlg);
        box->setObjectName(QStringLiteral("fld_") + side.toLower());
        box->setRange(0, 144);
        box->setDecimals(0);
        box->setSuffix(QStringLiteral(" pt"));
        box->setValue(value);
        boxes << box;
        form->addRow(side + QStringLiteral(" margin"), box);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    dlg.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dlg.exec() != QDialog::Accepted) return false;
    printer->setPageLayout(QPageLayout(
        QPageSize(QPageSize::PageSizeId(paper->currentData().toInt())),
        landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(boxes[1]->value(), boxes[0]->value(), boxes[2]->value(), boxes[3]->value()), QPageLayout::Point));
    return true;
}

QString fileAnswer(QWidget *parent, Request r, Kind kind, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    r.kind = kind;
    Answer a;
    if (answered(r, a)) return a.accepted ? a.path : QString();
    const mBusy::Pause pause; // a dialog waits for the person with the ordinary cursor
    return runFileDialog(parent, r, mode, accept);
}
} // namespace

QString openFile(QWidget *parent, const Request &request)
{
    return fileAnswer(parent, request, Kind::OpenFile, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

QString saveFile(QWidget *parent, const Request &request)
{
    return fileAnswer(parent, request, Kind::SaveFile, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

QString chooseFolder(QWidget *parent, const Request &request)
{
    return fileAnswer(parent, request, Kind::Folder, QFileDialog::Directory, QFileDialog::AcceptOpen);
}

QColor chooseColour(QWidget *parent, const Request &request)
{
    Request r = request;
    r.kind = Kind::Colour;
    Answer a;
    if (answered(r, a)) return a.accepted ? a.colour : QColor();
    const mBusy::Pause pause;
    return QColorDialog::getColor(r.colour, parent, r.prompt);
}

bool print(QWidget *parent, QPrinter *printer, const Request &request)
{
    Request r = request;
    r.kind = Kind::Print;
    Answer a;
    if (answered(r, a)) {
        if (a.accepted && printer && !a.path.isEmpty()) {
            // A name answered alone goes where one typed alone in the dialog goes, under the same rule.
            const QString folder = printFolder(r);
            if (!mSaveFile::isRooted(a.path)
                && refusedPrintName(parent, a.path, folder, r.title.isEmpty() ? QStringLiteral("Print") : r.title))
                return false;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(mSaveFile::isRooted(a.path) ? a.path : mSaveFile::inFolder(folder, a.path));
        }
        // A page chosen in the dialog's properties is the printer's from now on.
        if (a.accepted && printer && a.layout.isValid()) printer->setPageLayout(a.layout);
        return a.accepted;
    }
    const mBusy::Pause pause;
    // The dialog is given its file before it opens, and what it hands back is
    // checked once it has closed: a name refused, or a file not to be replaced,
    // opens it again with that name, to be typed anew.
    const QString folder = printFolder(r);
    const QString title = r.title.isEmpty() ? QStringLiteral("Print") : r.title;
    QString offered = mSaveFile::isRooted(r.start) ? r.start : mSaveFile::inFolder(folder, QStringLiteral("print.pdf"));
    if (!printer) return false;
    for (;;) {
        offerFile(printer, offered);
        QPrintDialog dlg(printer, parent);
        dlg.setWindowTitle(title);
        std::optional<QString> name;
        {
            const ProgramsWorkingFolder away;
            if (dlg.exec() != QDialog::Accepted) return false;
            const QString given = printer->outputFileName();
            if (printer->outputFormat() != QPrinter::PdfFormat || given.isEmpty()) return true; // a printer's
            name = away.typedAlone(given);
        }
        if (!name) return true; // a full path is the person's, as it stands (the dialog asked about it)
        if (refusedPrintName(parent, *name, folder, title)) {
            offered = *name; // shown as typed
            continue;
        }
        const QString target = mSaveFile::inFolder(folder, *name);
        if (!mayReplace(parent, target)) {
            offered = target;
            continue;
        }
        printer->setOutputFileName(target);
        return true;
    }
}

bool pageSetup(QWidget *parent, QPrinter *printer, const Request &request)
{
    Request r = request;
    r.kind = Kind::PageSetup;
    Answer a;
    if (answered(r, a)) {
        if (a.accepted && printer && a.layout.isValid()) printer->setPageLayout(a.layout);
        return a.accepted;
    }
    const mBusy::Pause pause;
    if (printer && printer->outputFormat() != QPrinter::NativeFormat) return filePageSetup(parent, printer, r);
    QPageSetupDialog dlg(printer, parent);
    if (!r.title.isEmpty()) dlg.setWindowTitle(r.title);
    return dlg.exec() == QDialog::Accepted;
}

bool openWebPage(const QString &address)
{
    Request r;
    r.kind = Kind::WebPage;
    r.start = address;
    Answer a;
    if (answered(r, a)) return a.accepted;
    return QDesktopServices::openUrl(QUrl(address));
}

void setAnswerer(Answerer answerer) { g_answerer = std::move(answerer); }
void queue(const Answer &answer) { g_queue.append(answer); }
QList<Request> &askedLog() { return g_asked; }
void reset()
{
    g_queue.clear();
    g_asked.clear();
}

} // namespace mSystemDialog
