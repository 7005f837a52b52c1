#include "mSystemDialog.h"

#include "mBusy.h"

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
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace mSystemDialog {

namespace {
Answerer g_answerer;
QList<Answer> g_queue;
QList<Request> g_asked;

// The print dialog, whose own checks (a file there that would be replaced, a
// folder that can't be written) are made on the file the printout writes: a
// file name typed alone is joined to the request's folder as its typing ends
// (Return, or the focus leaving for Print), before they run. The dialog itself
// would take ":x" for a resource it can't write and put "x" into the home folder.
class PrintDialog : public QPrintDialog
{
public:
    PrintDialog(QPrinter *printer, QWidget *parent, QString folder)
        : QPrintDialog(printer, parent), m_folder(std::move(folder)),
          m_typed(findChild<QLineEdit *>(QStringLiteral("filename")))
    {
        if (m_typed) QObject::connect(m_typed, &QLineEdit::editingFinished, this, [this] { joinTyped(); });
    }
    void accept() override
    {
        joinTyped();
        QPrintDialog::accept();
    }

private:
    void joinTyped()
    {
        if (m_typed && m_typed->isEnabled() && !m_folder.isEmpty() && !m_typed->text().isEmpty()
            && !mSaveFile::isRooted(m_typed->text()))
            m_typed->setText(mSaveFile::inFolder(m_folder, m_typed->text()));
    }
    QString m_folder;
    QLineEdit *m_typed;
};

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
            printer->setOutputFormat(QPrinter::PdfFormat);
            // A name answered alone goes where one typed alone in the dialog goes.
            printer->setOutputFileName(mSaveFile::isRooted(a.path) || r.start.isEmpty()
                                           ? a.path
                                           : mSaveFile::inFolder(r.start, a.path));
        }
        // A page chosen in the dialog's properties is the printer's from now on.
        if (a.accepted && printer && a.layout.isValid()) printer->setPageLayout(a.layout);
        return a.accepted;
    }
    const mBusy::Pause pause;
    PrintDialog dlg(printer, parent, r.start);
    if (!r.title.isEmpty()) dlg.setWindowTitle(r.title);
    return dlg.exec() == QDialog::Accepted;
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
