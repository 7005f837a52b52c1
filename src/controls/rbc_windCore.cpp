/*
 * Passes a window's show, activation and menu events on to overridable core calls. The Event_
 * methods stand between: where there is state to keep or menu items to set they do that first,
 * then make the core call, so an override of one must call the base to keep both.
 */
#include "rbc_windCore.h"

#include "core/mModal.h"

#include <QAction>
#include <QEvent>

rbc_windCore::rbc_windCore(QWidget *parent, Qt::WindowFlags flags, mbar_main::Bar bar)
    : QMainWindow(parent, flags | Qt::Window)
{
    mbar_main::instance()->attach(this, bar);
}

void rbc_windCore::open()
{
    if (m_opened) return;
    // Set before the event, so that a show made inside coreOpen does not open again. Nothing
    // resets it, so closing and showing the window again raises no second open.
    m_opened = true;
    Event_Open();
}

void rbc_windCore::exec() { exec(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal); }

void rbc_windCore::exec(Qt::WindowModality modality) { mModal::run(this, modality); }

void rbc_windCore::showEvent(QShowEvent *event)
{
    open();
    QMainWindow::showEvent(event);
}

void rbc_windCore::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        // Compared with pAct so that a repeated notice of the same state raises nothing.
        if (active && !pAct) Event_Activate();
        else if (!active && pAct) Event_Deactivate();
    }
    QMainWindow::changeEvent(event);
}

void rbc_windCore::Event_Open() { coreOpen(); }

void rbc_windCore::Event_EnableMenuItems()
{
    const Qt::WindowFlags f = windowFlags();
    mi_wind(0)->setEnabled(f.testFlag(Qt::WindowMinimizeButtonHint));
    mi_wind(1)->setEnabled(f.testFlag(Qt::WindowMaximizeButtonHint));
    // Comes last, so a window can override the two states set above.
    coreMenuEnable();
}

void rbc_windCore::Event_Activate()
{
    pAct = true;
    coreActivate();
}

void rbc_windCore::Event_Deactivate()
{
    pAct = false;
    coreDeactivate();
}

bool rbc_windCore::_mi_wind_Action(int index)
{
    switch (index) {
    case 0: showMinimized(); return true;
    case 1: // Zoom toggles: a zoomed window goes back to its size before
        if (isMaximized()) showNormal();
        else showMaximized();
        return true;
    default: return false;
    }
}

bool rbc_windCore::menuAction(const QString &name, int index)
{
    if (name == QLatin1String("mi_wind")) return _mi_wind_Action(index);
    return false;
}
