#include "mDialog.h"

#include "mModal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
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

QMessageBox::Icon toQt(Icon i)
{
    switch (i) {
    case Icon::Note: return QMessageBox::Information;
    case Icon::Caution: return QMessageBox::Warning;
    case Icon::Stop: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
    }
}
} // namespace

int show(QWidget *parent, Icon icon, const QString &title, const QString &text, const QString &info,
         const QStringList &buttons, bool appModal, int defaultButton)
{
    Shown s{icon, title, text, info, buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons};
    s.defaultButton = defaultButton >= 0 && defaultButton < s.buttons.size() ? defaultButton : 0;
    if (g_answerer || !g_queue.isEmpty()) {
        g_log.append(s);
        if (!g_queue.isEmpty()) return g_queue.takeFirst();
        return g_answerer(s);
    }
    QMessageBox box(toQt(icon), title, text, QMessageBox::NoButton, parent);
    if (!info.isEmpty()) box.setInformativeText(info);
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
    if (near && near->isVisible()) QToolTip::showText(near->mapToGlobal(QPoint(0, near->height())), text, near);
}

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
