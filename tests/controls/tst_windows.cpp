// The window bases: open stages, activation, Minimize and Zoom following the
// window's buttons, and File "Close Window" unless the window consumes it; the
// modal run of a window (it outlives a minimise, the keys stay with it).
#include "Settle.h"
#include "TestMain.h"

#include "controls/rbc_windEdit.h"
#include "core/mModal.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

namespace {
class EditWindow : public rbc_windEdit {
public:
    QStringList log;
    bool consumeFile = false;
    bool changeOnOpen = false;
    using rbc_windEdit::isChanged;
    using rbc_windEdit::setChanged;

protected:
    void editOpen() override
    {
        log << "editOpen";
        if (changeOnOpen) setChanged(true);
    }
    void editMenuEnable() override { log << "editMenuEnable"; }
    bool editMenuFile(int index) override
    {
        log << QString("editMenuFile %1").arg(index);
        return consumeFile;
    }
    void coreActivate() override { log << "coreActivate"; }
    void coreDeactivate() override { log << "coreDeactivate"; }
};

void runPass(QWidget *w)
{
    Q_UNUSED(w);
    mbar_main::instance()->enableItems();
}

// A field in the window (a window on the bases or a dialog), focused.
QLineEdit *addField(QWidget *window)
{
    auto *field = new QLineEdit;
    if (auto *main = qobject_cast<QMainWindow *>(window)) main->setCentralWidget(field);
    else (new QVBoxLayout(window))->addWidget(field);
    field->setFocus();
    return field;
}

// Counts the activations of the windows it filters.
struct ActivationCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) ++count;
        return false;
    }
};

// Types as the keyboard does: each key goes to the window that has the focus
// (a window a modal window blocks drops it).
void typeToFocusWindow(const char *text)
{
    for (const char *c = text; *c; ++c)
        if (QWindow *w = QGuiApplication::focusWindow()) QTest::keyClick(w, *c);
}
} // namespace

class tst_windows : public QObject {
    Q_OBJECT
private slots:
    void openClearsChangedThenRaisesEditOpen_data();
    void openClearsChangedThenRaisesEditOpen();
    void minimizeAndZoomFollowButtons_data();
    void minimizeAndZoomFollowButtons();
    void windowCommands();
    void closeWindow_data();
    void closeWindow();
    void activation();
    void modalRunOutlivesMinimise_data();
    void modalRunOutlivesMinimise();
    void keysStayWithModalWindow_data();
    void keysStayWithModalWindow();
};

void tst_windows::openClearsChangedThenRaisesEditOpen_data()
{
    QTest::addColumn<bool>("changeOnOpen");
    QTest::newRow("editOpen leaves it") << false;
    QTest::newRow("editOpen marks it") << true;
}

void tst_windows::openClearsChangedThenRaisesEditOpen()
{
    QFETCH(bool, changeOnOpen);
    EditWindow w;
    w.setChanged(true); // before the open: cleared by it
    w.changeOnOpen = changeOnOpen;
    w.show();
    QCOMPARE(w.isChanged(), changeOnOpen);
    QCOMPARE(w.log.count("editOpen"), 1);
    w.hide();
    w.show(); // opens once
    QCOMPARE(w.log.count("editOpen"), 1);
}

void tst_windows::minimizeAndZoomFollowButtons_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("minimize");
    QTest::addColumn<bool>("zoom");
    const int base = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    QTest::newRow("neither") << base << false << false;
    QTest::newRow("minimize only") << int(base | Qt::WindowMinimizeButtonHint) << true << false;
    QTest::newRow("maximize only") << int(base | Qt::WindowMaximizeButtonHint) << false << true;
    QTest::newRow("both") << int(base | Qt::WindowMinMaxButtonsHint) << true << true;
    QTest::newRow("default window") << int(Qt::Window) << true << true;
}

void tst_windows::minimizeAndZoomFollowButtons()
{
    QFETCH(int, flags);
    QFETCH(bool, minimize);
    QFETCH(bool, zoom);
    EditWindow w;
    w.setWindowFlags(Qt::WindowFlags(flags));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    runPass(&w);
    QCOMPARE(mi_wind(0)->isEnabled(), minimize);
    QCOMPARE(mi_wind(1)->isEnabled(), zoom);
    QVERIFY(mi_file(3)->isEnabled());
    QVERIFY(!mi_file(0)->isEnabled());
    QVERIFY(!mi_wind(2)->isEnabled());
    QCOMPARE(w.log.count("editMenuEnable"), 1);
}

void tst_windows::windowCommands()
{
    EditWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(!w._mi_wind_Action(2));
    QVERIFY(!w._mi_wind_Action(3));
    QCOMPARE(w.windowState(), Qt::WindowNoState);

    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier); // Minimize by its key
    QVERIFY(w.windowState().testFlag(Qt::WindowMinimized));
    w.showNormal();
    QVERIFY(w._mi_wind_Action(1));
    QVERIFY(w.windowState().testFlag(Qt::WindowMaximized));
    // Zoom again gives the window its size back, and a third time zooms it again.
    QVERIFY(w._mi_wind_Action(1));
    QCOMPARE(w.windowState() & ~Qt::WindowActive, Qt::WindowNoState);
    QVERIFY(w._mi_wind_Action(1));
    QVERIFY(w.windowState().testFlag(Qt::WindowMaximized));
}

void tst_windows::closeWindow_data()
{
    QTest::addColumn<bool>("consume");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("menu, unhandled") << false << false << false;
    QTest::newRow("key, unhandled") << false << true << false;
    QTest::newRow("menu, consumed by editMenuFile") << true << false << true;
    QTest::newRow("key, consumed by editMenuFile") << true << true << true;
}

void tst_windows::closeWindow()
{
    QFETCH(bool, consume);
    QFETCH(bool, byKey);
    QFETCH(bool, stillOpen);
    EditWindow w;
    w.consumeFile = consume;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    if (byKey) {
        QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier);
    } else {
        runPass(&w);
        mi_file(3)->trigger();
    }
    QCOMPARE(w.isVisible(), stillOpen);
    QVERIFY(w.log.contains("editMenuFile 3"));

    // Any other File index does nothing and is not consumed by the base.
    EditWindow other;
    QVERIFY(!other._mi_file_Action(0));
    QVERIFY(!other._mi_file_Action(8));
    // A command the window carried out is consumed: the bar offers it to no one else.
    other.consumeFile = true;
    QVERIFY(other._mi_file_Action(0));
}

void tst_windows::activation()
{
    EditWindow a;
    QVERIFY(!a.isActive());
    a.show();
    QVERIFY(QTest::qWaitForWindowActive(&a));
    QTRY_VERIFY(a.isActive());
    EditWindow b;
    b.show();
    b.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&b));
    QTRY_VERIFY(!a.isActive());
    QCOMPARE(a.log.filter("ctivate"), (QStringList{"coreActivate", "coreDeactivate"}));
}

// A minimise (its window state change and the spontaneous Hide that comes with
// it) leaves the window open with what was typed in it; the run ends when the
// window closes.
void tst_windows::modalRunOutlivesMinimise_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::newRow("window on the bases") << false;
    QTest::newRow("dialog") << true;
}

void tst_windows::modalRunOutlivesMinimise()
{
    QFETCH(bool, dialog);
    std::unique_ptr<QWidget> w(dialog ? static_cast<QWidget *>(new QDialog) : new EditWindow);
    QLineEdit *field = addField(w.get());
    bool minimised = false, openWhileMinimised = false, restored = false, closedHere = false, timedOut = false;
    QString kept;
    QObject steps; // the steps still due when the run ends die with it
    QTimer::singleShot(0, &steps, [&] {
        QTest::keyClicks(field, "Rolled ankle");
        w->showMinimized();
        minimised = w->isMinimized();
        // The next step runs in the modal run's loop only if the minimise left it going.
        QTimer::singleShot(0, &steps, [&] {
            openWhileMinimised = w->isVisible();
            w->showNormal();
            QTimer::singleShot(0, &steps, [&] {
                restored = w->isVisible() && !w->isMinimized();
                kept = field->text();
                closedHere = true;
                w->close();
            });
        });
    });
    QTimer::singleShot(5000, &steps, [&] { // a run that the close did not end
        timedOut = true;
        w.reset();
    });
    mModal::run(w.get(), Qt::ApplicationModal);
    QVERIFY(minimised);
    QVERIFY2(closedHere, "the run ended before the window was closed");
    QVERIFY(openWhileMinimised);
    QVERIFY(restored);
    QCOMPARE(kept, QString("Rolled ankle"));
    QVERIFY2(!timedOut, "closing the window did not end its run");
    QVERIFY(!w->isVisible());
}

// A window that a modal window blocks becomes the active one (a click on it
// under a window manager): the front goes back to the modal window in front
// (restored when it was minimised), and typing reaches its field.
void tst_windows::keysStayWithModalWindow_data()
{
    QTest::addColumn<bool>("stacked"); // the dialog is over a modal window over the journal
    QTest::addColumn<bool>("clickJournal");
    QTest::addColumn<bool>("minimised"); // the dialog was minimised before the click
    QTest::newRow("dialog within its window, the window clicked") << false << true << false;
    QTest::newRow("minimised dialog within its window, the window clicked") << false << true << true;
    QTest::newRow("dialog over a modal window, the window behind both clicked") << true << true << false;
    QTest::newRow("dialog over a modal window, the modal window clicked") << true << false << false;
}

void tst_windows::keysStayWithModalWindow()
{
    QFETCH(bool, stacked);
    QFETCH(bool, clickJournal);
    QFETCH(bool, minimised);
    EditWindow journal;
    journal.show();
    QVERIFY(QTest::qWaitForWindowActive(&journal));
    EditWindow middle; // an application-modal window as the notes editor is
    addField(&middle);
    QWidget *parent = stacked ? static_cast<QWidget *>(&middle) : &journal;
    QWidget *clicked = clickJournal ? static_cast<QWidget *>(&journal) : &middle;
    bool opened = false, reached = false, inFront = false;
    QString typed;
    auto runDialog = [&] {
        QDialog dialog(parent);
        QLineEdit *field = addField(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            opened = QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 2000);
            if (minimised) dialog.showMinimized();
            ActivationCounter activations;
            clicked->installEventFilter(&activations);
            clicked->activateWindow();
            reached = QTest::qWaitFor([&] { return activations.count > 0; }, 2000);
            clicked->removeEventFilter(&activations);
            inFront = QTest::qWaitFor(
                [&] { return QApplication::activeWindow() == &dialog && !dialog.isMinimized(); }, 2000);
            typeToFocusWindow("5");
            typed = field->text();
            dialog.reject();
        });
        mModal::run(&dialog, Qt::WindowModal);
    };
    if (stacked) {
        QTimer::singleShot(0, &middle, [&] {
            runDialog();
            middle.close();
        });
        mModal::run(&middle, Qt::ApplicationModal);
    } else {
        runDialog();
    }
    QVERIFY2(opened, "the dialog did not open in front");
    QVERIFY2(reached, "the window behind never became active");
    QVERIFY(inFront);
    QCOMPARE(typed, QString("5"));
}

HALVORN_TEST_MAIN(tst_windows)
#include "tst_windows.moc"
