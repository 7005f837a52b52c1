#pragma once
// The About window: the program's name, the project line and the version
// texts. A click in it (on release), its close box or File "Page Setup..."
// closes it.
//
// Use: wind_about dlg(window); dlg.exec();
#include "core/mbar_main.h"

#include <QDialog>

class QFrame;
class QLabel;

class wind_about : public QDialog, public mbar_handler {
    Q_OBJECT
public:
    explicit wind_about(QWidget *parent = nullptr);

    // The program's version texts, fixed when it is built.
    static QString longVersion();
    static QString shortVersion();

    // The File menu: 6 "Page Setup..." closes the window; true when handled.
    virtual bool _mi_file_Action(int index);

    void menuEnable() override { Event_EnableMenuItems(); }
    bool menuAction(const QString &name, int index) override;

    // Controls, top to bottom: name, project line, long and short version, hint.
    QLabel *lbl_about[5] = {};
    QFrame *sep_about = nullptr;

protected:
    virtual void Event_Open();
    virtual void Event_EnableMenuItems();
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
