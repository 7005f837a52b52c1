#pragma once
// Every message box, question and beep of the program goes through here, so
// that tests can answer questions and see what was shown without a person.
//
// Only through core/mDialog.h (`mDialog::show`, `mDialog::ask`, `mDialog::beep`). Tests install an answerer / queue
// answers and read `mDialog::shownLog()`, `mDialog::beepCount()` and `mDialog::noteLog()` (`note`: a tool tip beside
// a control); no box ever blocks a test. A question whose
// action loses something (deleting records, notes or an account, discarding edits) makes Cancel its default
// (`ask(..., cancelIsDefault)`, `Shown::defaultButton`): Return keeps what is there; Escape is Cancel always. A test presses Return by answering `s.defaultButton`.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace mDialog {

enum class Icon { None, Note, Caution, Stop };

struct Shown {
    Icon icon = Icon::None;
    QString title;
    QString text;
    QString info;          // explanation under the message
    QStringList buttons;   // the first is the action button
    int defaultButton = 0; // the index Return presses
};

// Shows a message box and waits; returns the index of the button pressed.
// Return presses button `defaultButton`; Escape (or closing the box) answers
// the last button. With appModal false and a parent given, the box is modal
// within that window only. A box without a title takes that of the window it
// stands over (`parent`), else "Halvorn".
int show(QWidget *parent, Icon icon, const QString &title, const QString &text, const QString &info = {},
         const QStringList &buttons = {QStringLiteral("OK")}, bool appModal = true, int defaultButton = 0);

// A question with an action button and Cancel; true when the action was chosen.
// Return presses the action, or Cancel when `cancelIsDefault` (a question
// whose action loses something: deleting, discarding edits).
bool ask(QWidget *parent, Icon icon, const QString &text, const QString &info,
         const QString &action = QStringLiteral("Yes"), bool appModal = true, bool cancelIsDefault = false);

// The system beep.
void beep();

// A short note beside a control that asks nothing and goes by itself (drawn as
// a tool tip under `near`, kept while the focus settles after a menu closes,
// gone at the next key, click or scroll): what a key or a paste did not do, say.
void note(QWidget *near, const QString &text);
// The note on screen now, or empty.
QString noteShown();

// ---- test seam -------------------------------------------------------------
// While an answerer is installed no box is shown: every box is recorded and
// the answerer gives the pressed button's index. Queued answers go first.
using Answerer = std::function<int(const Shown &)>;
void setAnswerer(Answerer answerer);
// Installs an answerer while it lives and puts back the one before it, so a
// helper never clears the answerer its caller set.
class AnswererScope {
public:
    explicit AnswererScope(Answerer answerer);
    ~AnswererScope();
    AnswererScope(const AnswererScope &) = delete;
    AnswererScope &operator=(const AnswererScope &) = delete;

private:
    Answerer m_before;
};
void queueAnswers(const QList<int> &answers);
QList<Shown> &shownLog();
int beepCount();
// The notes shown, in order.
QStringList &noteLog();
void resetLog();

} // namespace mDialog
