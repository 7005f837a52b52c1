#pragma once
// The note of a print that takes a while: once a print job has run for
// kShowAfterMs it shows over the whole program (nothing else takes a click or
// a key meanwhile) the pages done so far and a Stop button. Stop, Escape and
// the frame's close box ask the print to stop; the printer ends it at its next
// page and closes the note. A print that ends sooner shows none.
//
// The page printer (rbc_prntCore) makes one for each open job and deletes it
// when the job ends. Tests reach the note of the job of the moment by its
// objectName among the top-level widgets and time its `timr_show` out at once
// (testenv::fireTimer).
#include "core/mBusy.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;

class wind_prnt : public QDialog {
public:
    static constexpr int kShowAfterMs = 500;

    explicit wind_prnt(QWidget *parent);

    // The pages done so far, as the note tells them.
    void setPages(int pages);
    // True once the person asked the print to stop.
    bool stopAsked() const { return m_stop; }
    // A count of pages as the printer tells it: "1 page", "12 pages".
    static QString pagesText(int pages);

    QLabel *lbl_pages = nullptr;
    QPushButton *btn_stop = nullptr;
    // Shows the note when it times out (single shot, kShowAfterMs).
    QTimer *timr_show = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void btn_stop_Action();

    bool m_stop = false;
    std::unique_ptr<mBusy::Pause> m_pause;
};
