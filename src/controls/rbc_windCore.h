#pragma once
// The window base: turns the window's open, menu-enabling, activation and
// deactivation into events of its own, takes part in the program's menu bar and runs
// the Window menu's Minimize and Zoom.
#include "core/mbar_main.h"

#include <QMainWindow>

class rbc_windCore : public QMainWindow, public mbar_handler {
    Q_OBJECT
public:
    // A small dialog passes mbar_main::Bar::KeysOnly: no bar of its own, the
    // items' keys still work in it.
    explicit rbc_windCore(QWidget *parent = nullptr, Qt::WindowFlags flags = {},
                          mbar_main::Bar bar = mbar_main::Bar::Shown);

    // Opens the window once (raising coreOpen); the first show does it when
    // code has not done it before.
    void open();
    bool isOpen() const { return m_opened; }
    // Shows the window modally and returns after it has closed. Without a
    // modality given: within its parent window when it has one, else for the
    // whole application.
    void exec();
    void exec(Qt::WindowModality modality);

    virtual void Event_Open();
    virtual void Event_EnableMenuItems();
    virtual void Event_Activate();
    virtual void Event_Deactivate();
    // The Window menu: 0 minimizes, 1 zooms (maximizes, or restores a
    // maximized window); true when carried out.
    virtual bool _mi_wind_Action(int index);
    bool isActive() const { return pAct; }

    // mbar_handler: the enabling pass and the window's item arrays.
    void menuEnable() override { Event_EnableMenuItems(); }
    bool menuAction(const QString &name, int index) override;

protected:
    // Events.
    virtual void coreMenuEnable() {}
    virtual void coreOpen() {}
    virtual void coreActivate() {}
    virtual void coreDeactivate() {}

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool pAct = false;
    bool m_opened = false;
};
