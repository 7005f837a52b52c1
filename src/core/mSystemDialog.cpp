#include "mSystemDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace mSystemDialog {

namespace {
Answerer g_answerer;
QList<Answer> g_queue;
QList<Request> g_asked;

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

QString fileAnswer(QWidget *parent, Request r, Kind kind, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    r.kind = kind;
    Answer a;
    if (answered(r, a)) return a.accepted ? a.path : QString();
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
            printer->setOutputFileName(a.path);
        }
        return a.accepted;
    }
    QPrintDialog dlg(printer, parent);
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
    QPageSetupDialog dlg(printer, parent);
    if (!r.title.isEmpty()) dlg.setWindowTitle(r.title);
    return dlg.exec() == QDialog::Accepted;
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
