#include "mDialog.h"

#include "mModal.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <utility>

namespace mDialog {
namespace {
Answerer g_answerer;
QList<int> g_queue;
QList<Shown> g_log;
int g_beeps = 0;
QStringList g_notes;

// A note looks like a tool tip but is not one: a tool tip goes as soon as the
// focus or the active window moves, which a closing menu does on some window
// systems right after its command ran (Edit > Paste, a contextual menu), so the
// person never saw it. This one stays until the person types, clicks or scrolls,
// its control's window goes, or its time is up.
class NoteLabel : public QLabel {
public:
    NoteLabel() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("mDialog_note"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMargin(2);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
        qApp->installEventFilter(this);
    }
    void showBeside(QWidget *near, const QString &text)
    {
        m_near = near;
        setText(text);
        adjustSize();
        move(near->mapToGlobal(QPoint(0, near->height())));
        show();
        raise();
        // About as long as a tool tip of this length stays.
        m_timer.start(10000 + 40 * int(text.size()));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (!isVisible()) return false;
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel: hide(); break;
        case QEvent::Hide:
        case QEvent::Close:
            if (!m_near || (watched == m_near->window())) hide();
            break;
        default: break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_near;
    QTimer m_timer;
};

QPointer<NoteLabel> g_noteLabel;

QMessageBox::Icon toQt(Icon i)
{
    switch (i) {
    case Icon::Note: return QMessageBox::Information;
    case Icon::Caution: return QMessageBox::Warning;
    case Icon::Stop: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
    }
}

// A word longer than a line (a long file name) can't wrap, and the box would
// cut it at its edge: on screen, a run of kRun characters or more without a
// blank may break after every kEvery of them (a zero-width space).
QString breakable(const QString &text)
{
    constexpr qsizetype kRun = 48, kEvery = 40;
    QString out;
    out.reserve(text.size() + text.size() / kEvery);
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace()) ++end;
        const bool longRun = end - i >= kRun;
        qsizetype since = 0; // characters since the last place it may break
        for (qsizetype k = i; k < end; ++k, ++since) {
            if (longRun && since >= kEvery && !text[k].isLowSurrogate()) {
                out += QChar(0x200B);
                since = 0;
            }
            out += text[k];
        }
        for (i = end; i < text.size() && text[i].isSpace(); ++i) out += text[i];
    }
    return out;
}
} // namespace

int show(QWidget *parent, Icon icon, const QString &title, const QString &text, const QString &info,
         const QStringList &buttons, bool appModal, int defaultButton)
{
    // Every box has a title: the one given, else that of the window it stands over, else the program's.
    QString titled = title;
    if (titled.isEmpty() && parent) titled = parent->window()->windowTitle();
    if (titled.isEmpty()) titled = QStringLiteral("Halvorn");
    Shown s{icon, titled, text, info, buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons};
    s.defaultButton = defaultButton >= 0 && defaultButton < s.buttons.size() ? defaultButton : 0;
    if (g_answerer || !g_queue.isEmpty()) {
        g_log.append(s);
        if (!g_queue.isEmpty()) return g_queue.takeFirst();
        return g_answerer(s);
    }
    QMessageBox box(toQt(icon), s.title, breakable(text), QMessageBox::NoButton, parent);
    if (!info.isEmpty()) box.setInformativeText(breakable(info));
    QList<QAbstractButton *> made;
    for (int i = 0; i < s.buttons.size(); ++i) {
        const bool last = i == s.buttons.size() - 1 && s.buttons.size() > 1;
        auto *b = box.addButton(s.buttons[i], i == 0 ? QMessageBox::AcceptRole
                                                     : (last ? QMessageBox::RejectRole : QMessageBox::ActionRole));
        if (i == s.defaultButton) box.setDefaultButton(b);
        made << b;
    }
    box.setEscapeButton(made.last());
    box.setWindowModality(appModal || !parent ? Qt::ApplicationModal : Qt::WindowModal);
    mModal::runAndReturn([&box] { box.exec(); });
    const int idx = int(made.indexOf(box.clickedButton()));
    return idx < 0 ? int(made.size()) - 1 : idx;
}

bool ask(QWidget *parent, Icon icon, const QString &text, const QString &info, const QString &action, bool appModal,
         bool cancelIsDefault)
{
    return show(parent, icon, QString(), text, info, {action, QStringLiteral("Cancel")}, appModal,
                cancelIsDefault ? 1 : 0)
           == 0;
}

void beep()
{
    ++g_beeps;
    if (!g_answerer) QApplication::beep();
}

void note(QWidget *near, const QString &text)
{
    g_notes.append(text);
    if (!near || !near->isVisible()) return;
    if (!g_noteLabel) {
        g_noteLabel = new NoteLabel;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_noteLabel.data(), &QObject::deleteLater);
    }
    g_noteLabel->showBeside(near, text);
}

QString noteShown() { return g_noteLabel && g_noteLabel->isVisible() ? g_noteLabel->text() : QString(); }

void setAnswerer(Answerer answerer) { g_answerer = std::move(answerer); }

AnswererScope::AnswererScope(Answerer answerer) : m_before(std::exchange(g_answerer, std::move(answerer))) {}
AnswererScope::~AnswererScope() { g_answerer = std::move(m_before); }
void queueAnswers(const QList<int> &answers) { g_queue += answers; }
QList<Shown> &shownLog() { return g_log; }
int beepCount() { return g_beeps; }
QStringList &noteLog() { return g_notes; }
void resetLog()
{
    g_log.clear();
    g_queue.clear();
    g_beeps = 0;
    g_notes.clear();
}

} // namespace mDialog
