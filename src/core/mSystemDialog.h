#pragma once
// Every system dialog of the program (file open and save, folder, colour, print,
// page setup) and the opening of a web page in the system's browser go through here, so that tests answer them without a person,
// the way mDialog answers message boxes.
//
// Test use: mSystemDialog::queue({true, path}) answers the next dialog;
// mSystemDialog::setAnswerer(...) answers every dialog; askedLog() lists what
// was asked. With neither, the real dialog is shown.
//
// File open and save, folder, colour, print and page-setup dialogs go only through core/mSystemDialog.h (`openFile`,
// `saveFile`, `chooseFolder`, `chooseColour`, `print(parent, printer)`, `pageSetup`). Tests answer the next one with
// `mSystemDialog::queue({true, path})` (a Print answer with a path prints into that PDF file; a Print or PageSetup
// answer with a valid `layout` sets the printer's page, as the print dialog's properties do) and read `askedLog()`;
// the test main cancels every dialog nobody queued an answer for. A web page opens through
// `mSystemDialog::openWebPage(address)` (a test's answer stands for the browser; unanswered in tests: no browser);
// one that could not be opened is told with its address.
//
// Page setup of a printer that prints into a file (no system printer) is our own small dialog in mSystemDialog
// (paper, orientation, margins in points): the platform's page setup serves its own printers only.
#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

namespace mSystemDialog {

enum class Kind { OpenFile, SaveFile, Folder, Colour, Print, PageSetup, WebPage };

struct Request {
    Kind kind = Kind::OpenFile;
    QString title;
    QString prompt; // a line of explanation shown in the dialog
    QString accept; // the accept button's caption (empty: the dialog's own)
    QString start;  // the folder or file the dialog starts in
    QStringList filters;
    QColor colour; // the colour a colour dialog starts with
};

struct Answer {
    bool accepted = false;
    QString path{};       // file or folder chosen; for Print, a PDF file to print into
    QColor colour{};      // colour chosen
    QPageLayout layout{}; // for PageSetup and Print: when valid, the page the person set up
                          // (paper, orientation, margins), as the print dialog's properties set it
};

// The file chosen to open; empty when cancelled.
QString openFile(QWidget *parent, const Request &request);
// The file chosen to write; empty when cancelled.
QString saveFile(QWidget *parent, const Request &request);
// The folder chosen; empty when cancelled.
QString chooseFolder(QWidget *parent, const Request &request);
// The colour chosen; invalid when cancelled.
QColor chooseColour(QWidget *parent, const Request &request);
// The print dialog for printer; true when the person chose to print. The page
// chosen in its properties stays the printer's. An answer with a path makes the
// printer write a PDF file there; one with a valid layout sets the printer's page.
// It offers the file the request's `start` names (without one, "print.pdf" in
// Documents), given to the printer before the dialog opens. A file name typed
// (or answered) alone is one in that file's folder, under mSaveFile::refusedName's
// rule, checked once the dialog has closed: a name it refuses is told and the
// dialog opened again with it (an answer is taken as cancelled); a file there is
// replaced only when the person says so. A full path stays as it is (the
// dialog itself asks before it closes about a file there). Only Qt's public
// means: no private slot, no child found by its name.
bool print(QWidget *parent, QPrinter *printer, const Request &request = {});
// The page setup for printer; true when accepted (the printer keeps the setup).
bool pageSetup(QWidget *parent, QPrinter *printer, const Request &request = {});
// Opens the web page at `address` (the request's start) in the system's
// browser; false when no browser could be started. A test's answer stands
// for the browser: accepted when it opened the page.
bool openWebPage(const QString &address);

// ---- test seam -------------------------------------------------------------
using Answerer = std::function<Answer(const Request &)>;
void setAnswerer(Answerer answerer);
// Answers the next dialogs, in order, ahead of the answerer.
void queue(const Answer &answer);
QList<Request> &askedLog();
void reset();

} // namespace mSystemDialog
