// The window bases: open stages, activation, Minimize and Zoom following the
// window's buttons, and File "Close Window" unless the window consumes it.
#include "TestMain.h"

#include "controls/rbc_windEdit.h"

#include <QAction>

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

HALVORN_TEST_MAIN(tst_windows)
#include "tst_windows.moc"
