// Every window by the keyboard alone: it opens with the focus in its first
// field, and Tab goes round every control of each page in reading order
// (controls Tab passes by are reached otherwise: a menu item, the arrow keys,
// or, beside a date, Up/Down and Alt+Down in its parts). Escape closes an open
// pop-up list before its window; a paste past a field's limit is refused. The menus' Alt letters: core/tst_menubar.
#include "DialogDriver.h"
#include "Menus.h"
#include "SessionFixture.h"
#include "Settle.h"

#include "accounts/rbc_cmboLogn.h"
#include "accounts/wind_logn.h"
#include "accounts/wind_pwrd.h"
#include "bio/wind_biod.h"
#include "controls/rbc_bbtnDate.h"
#include "controls/wind_dates.h"
#include "details/rbc_listClas.h"
#include "details/wind_clas.h"
#include "details/wind_immu.h"
#include "details/wind_note.h"
#include "dialogs/wind_about.h"
#include "dialogs/wind_goto.h"
#include "dialogs/wind_srchMain.h"
#include "dialogs/wind_srchText.h"
#include "export/wind_xprt.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"
#include "prefs/wind_pref.h"
#include "core/mDialog.h"
#include "store/mAccount.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
wind_main *journal() { return qobject_cast<wind_main *>(App()->journalWindow()); }

using dialogDriver::Act;
using dialogDriver::modal;
using dialogDriver::Opener;

// The name a person's control goes by: its own, or that of the control it is
// part of (a tab widget's bar, an editable combo box's line).
QString nameOf(const QWidget *w)
{
    while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))) w = w->parentWidget();
    return w ? w->objectName() : QString();
}

// The controls of the window's page in front a person can use.
QStringList controls(QWidget *window)
{
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled()) continue;
        bool inBar = false;
        for (QWidget *p = w; p && p != window; p = p->parentWidget()) inBar = inBar || qobject_cast<QMenuBar *>(p);
        if (inBar) continue;
        const auto *text = qobject_cast<QPlainTextEdit *>(w);
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                             || (text && !text->isReadOnly()) || qobject_cast<QComboBox *>(w)
                             || (qobject_cast<QAbstractItemView *>(w) && !qobject_cast<QHeaderView *>(w))
                             || qobject_cast<QTabBar *>(w);
        if (control && !out.contains(nameOf(w))) out << nameOf(w);
    }
    return out;
}

// Tab (or Shift+Tab) from the focus until it comes back: the controls reached.
// No refresh pass runs on the way (a date part filled as it gains the focus
// would start one), so every control stays enabled.
QStringList round(QWidget *window, Qt::Key key)
{
    QStringList reached;
    QWidget *start = QApplication::focusWidget();
    for (int i = 0; i < 100 && start; ++i) {
        for (QTimer *t : window->findChildren<QTimer *>()) t->stop();
        QTest::keyClick(QApplication::focusWidget(), key);
        if (QApplication::focusWidget() == start) break;
        reached << nameOf(QApplication::focusWidget());
    }
    return reached;
}

struct Window {
    Opener open;
    std::function<void(QWidget *)> page; // brings a page to the front; null: as the window opens
    QStringList order;                   // from the focus, round to it
    QStringList passed;                  // controls Tab passes by
};

template <class W>
W *as(QWidget *w)
{
    return qobject_cast<W *>(w);
}

// Keys that bring a page to the front, as a person does: Down in the list
// or pop-up that picks the page (the focus stays there).
std::function<void(QWidget *)> downIn(const char *control, int times)
{
    return [control, times](QWidget *w) {
        QWidget *c = w->findChild<QWidget *>(QLatin1String(control));
        QVERIFY(c);
        c->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < times; ++i) QTest::keyClick(c, Qt::Key_Down);
    };
}

// The bio-data window's page `page`, chosen on its tab bar.
std::function<void(QWidget *)> bioPage(int page)
{
    return [page](QWidget *w) {
        QTabBar *bar = as<wind_biod>(w)->tab_bio->tabBar();
        bar->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < page; ++i) QTest::keyClick(bar, Qt::Key_Right);
    };
}

// A button pressed (enabled first where the page's fields would enable it).
std::function<void(QWidget *)> press(const char *button)
{
    return [button](QWidget *w) {
        auto *b = w->findChild<QAbstractButton *>(QLatin1String(button));
        QVERIFY(b);
        b->setEnabled(true);
        b->click();
    };
}

Opener loginWindow()
{
    return [](const Act &act) {
        wind_logn w;
        w.show();
        act(&w);
    };
}

Opener journalWindow()
{
    return [](const Act &act) { act(journal()); };
}

Opener bio()
{
    return modal<wind_biod>([] { testmenu::choose(journal(), "mi_wind", 3); });
}
Opener prefs()
{
    return modal<wind_pref>([] { testmenu::choose(journal(), "mi_prefs", -1); });
}
Opener notes()
{
    return modal<wind_note>([] { wind_note(journal()).newNotes(4242); });
}
Opener exporter()
{
    return modal<wind_xprt>([] { testmenu::choose(journal(), "mi_file", 5); });
}
Opener searchSelect()
{
    return modal<wind_srchMain>([] { testmenu::choose(journal(), "mi_navi", 0); });
}

// Search and Select opened on a stored search of the type given.
Opener searchFor(int type)
{
    return modal<wind_srchMain>([type] {
        wind_srchMain d(journal());
        auto stored = std::make_shared<Dictionary>();
        stored->setValue(QStringLiteral("type"), qint32(type));
        stored->setValue(QStringLiteral("flag"), qint32(0));
        stored->setValue(QStringLiteral("valu"), QStringLiteral("2024"));
        d.setSearch(stored);
        d.exec();
    });
}

// Search and Replace, from the "Find..." button of a note.
Opener searchReplace()
{
    return [](const Act &act) {
        notes()([&act](QWidget *note) {
            modal<wind_srchText>([note] { as<wind_note>(note)->btn_srch[0]->click(); })(act);
            note->close();
        });
    };
}

// Written out as a list of names.
QStringList names(const char *list) { return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The windows and their pages. `order` starts where the focus is when the
// window (or page) comes to the front and goes round in reading order: rows
// top down, each row from the left; the button bars left to right. Controls
// above that field that work on it (a search row, a list, pop-ups) come
// right after it, before the buttons.
const QList<std::pair<QString, Window>> &windows()
{
    // Controls Tab passes by: the calendar button beside a date (Alt+Down in a part presses it), the second
    // of two radio buttons (the arrow keys move between them), the record list's Edit and Delete buttons
    // (File "Edit Record" and "Delete Record").
    static const QList<std::pair<QString, Window>> list{
        {"login",
         {loginWindow(), {}, names("fld_user fld_password btn_sqry_0 btn_login_2 btn_login_1 btn_login_0"), {}}},
        {"login, new user",
         {loginWindow(), press("btn_login_2"), names("fld_new_0 fld_new_1 btn_new_1 btn_new_0"), {}}},
        {"login, new account",
         {loginWindow(),
          [](QWidget *w) {
              press("btn_login_2")(w);
              press("btn_new_0")(w);
          },
          names("fld_new_3 fld_newPass_0 fld_newPass_1 pop_sqry fld_new_6 btn_new_4 btn_new_3 btn_new_2"),
          {}}},
        {"login, forgotten password",
         {loginWindow(),
          [](QWidget *w) {
              as<wind_logn>(w)->fld_user()->setEditText(QStringLiteral("bob"));
              press("btn_sqry_0")(w);
          },
          names("fld_new_7 btn_sqry_1 fld_chgPass_0 fld_chgPass_1 btn_sqry_2 btn_new_5"),
          {}}},
        {"journal",
         {journalWindow(),
          {},
          names("fld_entry rb_type_0 pop_class chk_private btn_immu fld_start_0 fld_start_1 fld_start_2 chk_dateUnkn "
                "btn_note fld_stop_0 fld_stop_1 fld_stop_2 chk_dateCont btn_bar_3 btn_bar_2 list_main shw_main"),
          names("btn_date_0 btn_date_1 rb_type_1 btn_bar_0 btn_bar_1")}},
        {"notes",
         {notes(),
          {},
          names("fld_note btn_srch_1 btn_srch_0 btn_srch_2 btn_srch_3 btn_bar_2 btn_bar_1 btn_bar_0"),
          {}}},
        {"search and replace", {searchReplace(), {}, names("fld_srch_0 fld_srch_1 btn_bar_1 btn_bar_0"), {}}},
        {"immunisation",
         {modal<wind_immu>([] { wind_immu().showDetails(4242, journal()); }),
          {},
          names("cmb_immu fld_idat_0 fld_idat_1 fld_idat_2 btn_bar_1 btn_bar_0"),
          names("btn_idat")}},
        {"categories",
         {modal<wind_clas>([] { testmenu::choose(journal(), "mi_wind", 2); }),
          {},
          names("fld_category list_category btn_bar_3 btn_bar_2 btn_close"),
          names("btn_bar_0 btn_bar_1")}},
        {"bio data, General",
         {bio(),
          {},
          names("fld_name_0 fld_name_1 fld_name_2 fld_birth_0 fld_birth_1 fld_birth_2 rb_gender_0 pop_marital "
                "btn_bar_2 btn_bar_1 btn_bar_0 tab_bio"),
          names("btn_birth rb_gender_1 rb_gender_2")}},
        {"bio data, Medical",
         {bio(),
          bioPage(1),
          names("tab_bio fld_medical_0 fld_medical_3 fld_medical_4 chk_mspn fld_medical_1 pop_hunit fld_medical_2 "
                "pop_wunit pop_blood chk_rhesus chk_thrm btn_bar_2 btn_bar_1 btn_bar_0"),
          {}}},
        {"bio data, Contact",
         {bio(),
          bioPage(2),
          names("tab_bio fld_contact_0 fld_contact_1 fld_contact_2 pop_contact chk_refr_0 chk_refr_1 btn_bar_2 "
                "btn_bar_1 btn_bar_0"),
          {}}},
        {"go to line",
         {modal<wind_goto>([] { testmenu::choose(journal(), "mi_navi", 3); }),
          {},
          names("fld_goto btn_bar_1 btn_bar_0"),
          {}}},
        {"search and select, entry",
         {searchSelect(), {}, names("fld_srch_0 pop_srch_0 pop_srch_1 btn_srch_1 btn_srch_0"), {}}},
        {"search and select, start date",
         {searchSelect(),
          downIn("pop_srch_0", 1),
          names("pop_srch_0 pop_srch_2 fld_srch_1 btn_srch_1 btn_srch_0"),
          {}}},
        {"search and select, category",
         {searchSelect(), downIn("pop_srch_0", 2), names("pop_srch_0 pop_srch_3 pop_class btn_srch_1 btn_srch_0"), {}}},
        // Opened on a stored search of the start date or the category: from its term.
        {"search and select, a start date search",
         {searchFor(1), {}, names("fld_srch_1 pop_srch_0 pop_srch_2 btn_srch_1 btn_srch_0"), {}}},
        {"search and select, a category search",
         {searchFor(2), {}, names("pop_class pop_srch_0 pop_srch_3 btn_srch_1 btn_srch_0"), {}}},
        {"about", {modal<wind_about>([] { testmenu::choose(journal(), "mi_about", -1); }), {}, {}, {}}},
        {"export, options",
         {exporter(),
          {},
          names("chk_xprtOpts_0 chk_xprtOpts_1 chk_xprtBio_0 chk_xprtBio_1 chk_xprtBio_2 chk_xprtOpts_2 btn_xprtBar_2 "
                "btn_xprtBar_1 btn_xprtBar_0"),
          {}}},
        {"export, output",
         {exporter(),
          press("btn_xprtBar_0"),
          names("pop_xprtFmt fld_xprtNom btn_xprtPath btn_xprtBar_2 btn_xprtBar_1 btn_xprtBar_0"),
          {}}},
        {"export, output as it opens",
         {modal<wind_xprt>([] {
              wind_xprt a(journal());
              a.display(1, journal());
          }),
          {},
          names("pop_xprtFmt fld_xprtNom btn_xprtPath btn_xprtBar_2 btn_xprtBar_1 btn_xprtBar_0"),
          {}}},
        {"preferences, Display",
         {prefs(),
          {},
          names("list_prefs pop_fnom_0 pop_fsiz_0 chk_dprf_0 btn_dhue_0 chk_dprf_1 btn_dhue_1 btn_bar_2 btn_bar_1 "
                "btn_bar_0"),
          {}}},
        {"preferences, Printing",
         {prefs(),
          downIn("list_prefs", 1),
          names("list_prefs pop_fnom_1 pop_fsiz_1 chk_pprf_0 chk_pprf_1 btn_phue_0 chk_pprf_2 chk_pbio_0 chk_pbio_1 "
                "chk_pbio_2 chk_pprf_3 btn_bar_2 btn_bar_1 btn_bar_0"),
          {}}},
        {"preferences, Export",
         {prefs(),
          downIn("list_prefs", 2),
          names("list_prefs pop_xfmt btn_cdir_2 chk_xprf_0 chk_xprf_1 chk_xbio_0 chk_xbio_1 chk_xbio_2 chk_xprf_2 "
                "btn_bar_2 btn_bar_1 btn_bar_0"),
          {}}},
        {"preferences, Database",
         {prefs(),
          downIn("list_prefs", 3),
          names("list_prefs btn_cdir_3 chk_sprf_0 pop_clas chk_schk_0 chk_schk_1 chk_schk_2 btn_bar_2 btn_bar_1 "
                "btn_bar_0"),
          {}}},
        {"preferences, Accounts",
         {prefs(),
          downIn("list_prefs", 4),
          names("list_prefs chk_lprf pop_logn fld_pass_0 fld_pass_1 fld_pass_2 btn_cpwd pop_sqry fld_sqry btn_bar_2 "
                "btn_bar_1 btn_bar_0"),
          {}}},
        {"preferences, Advanced",
         {prefs(),
          downIn("list_prefs", 5),
          names("list_prefs chk_hide chk_wtQN fld_wtQN_0 fld_wtQN_1 btn_wtQN btn_bar_2 btn_bar_1 btn_bar_0"),
          {}}},
        {"password prompt",
         {modal<wind_pwrd>([] { wind_pwrd(journal()).prompt(journal(), QStringLiteral("ann")); }),
          {},
          names("fld_pass_0 fld_pass_1 btn_bar_1 btn_bar_0"),
          {}}},
        // The picker's calendar is for the mouse (the date is typed in its parts); its bar takes the keys.
        {"date picker",
         {modal<wind_dates>([] { journal()->btn_date[0]->click(); }),
          {},
          names("btn_bar_0 btn_bar_2 btn_bar_1"),
          names("btn_year_* btn_mnth_* btn_day_*")}},
    };
    return list;
}
} // namespace

// The windows with pop-up lists, and a list of each: Escape closes an open
// list first, the window only after.
struct ListIn {
    Opener open;
    std::function<void(QWidget *)> page; // brings the list's page to the front; null: as the window opens
    const char *list;
    bool closes = true; // the second Escape closes the window (the login's first page stays)
};

const QList<std::pair<QString, ListIn>> &listWindows()
{
    static const QList<std::pair<QString, ListIn>> list{
        {"login, user", {loginWindow(), {}, "fld_user", false}},
        {"immunisation, vaccine", {modal<wind_immu>([] { wind_immu().showDetails(4242, journal()); }), {}, "cmb_immu"}},
        {"bio data, marital status", {bio(), {}, "pop_marital"}},
        {"bio data, blood", {bio(), bioPage(1), "pop_blood"}},
        {"bio data, contact", {bio(), bioPage(2), "pop_contact"}},
        {"search and select", {searchSelect(), {}, "pop_srch_0"}},
        {"export, format", {exporter(), press("btn_xprtBar_0"), "pop_xprtFmt"}},
        {"preferences, font", {prefs(), {}, "pop_fnom_0"}},
        {"preferences, font size", {prefs(), {}, "pop_fsiz_0"}},
        {"preferences, category", {prefs(), downIn("list_prefs", 3), "pop_clas"}},
        {"preferences, security question", {prefs(), downIn("list_prefs", 4), "pop_sqry"}},
    };
    return list;
}

class tst_keyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        sessionfix::openFresh();
        delete App()->loginWindow();
        // An account with a security question, for the login's recovery page.
        mAccount::NewAccount bob{QStringLiteral("Bob"),
                                 QStringLiteral("Ray"),
                                 QStringLiteral("bob"),
                                 QStringLiteral("What was your first pet's name?"),
                                 mAccount::digest(QStringLiteral("password1")),
                                 mAccount::digest(QStringLiteral("rex"))};
        QCOMPARE(mAccount::create(App()->accountFiles(), bob), mAccount::Created::Done);
        // An entry, so that the journal's Search and File commands are there.
        dbfix::exec(App()->path2Main(),
                    QStringLiteral("insert into main (id,ownr,desc,evnt,sdat,dunk,clas,priv,hide,vers) "
                                   "values (1,5,'Walk',0,'2024-03-01',0,0,0,0,'1.1')"),
                    {});
        sessionfix::login(5);
    }

    // Each window (or page) comes to the front with the focus in its first
    // field; Tab goes round its controls in reading order and Shift+Tab
    // back; every control it passes by is reached another way.
    void tabRound_data()
    {
        QTest::addColumn<int>("window");
        for (int i = 0; i < windows().size(); ++i) QTest::newRow(qPrintable(windows()[i].first)) << i;
    }
    void tabRound()
    {
        QFETCH(int, window);
        const Window &row = windows()[window].second;
        QString first;
        QStringList reached, back, unreached;
        bool ran = false;
        row.open([&](QWidget *w) {
            ran = true;
            // A dialog counts as active while its parent is (QWindow::isActive):
            // wait until it is the active window itself.
            QVERIFY(testmenu::toFront(w));
            QVERIFY(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }));
            if (row.page) row.page(w);
            first = nameOf(QApplication::focusWidget());
            // Every control enabled, so that the round shows the whole order.
            for (QTimer *t : w->findChildren<QTimer *>()) t->stop();
            for (QWidget *c : w->findChildren<QWidget *>()) c->setEnabled(true);
            if (QApplication::focusWidget()) {
                reached = QStringList{first} + round(w, Qt::Key_Tab);
                back = round(w, Qt::Key_Backtab);
            }
            for (const QString &c : controls(w)) {
                bool passed = false;
                for (const QString &p : row.passed)
                    passed =
                        passed
                        || QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(c).hasMatch();
                if (!reached.contains(c) && !passed) unreached << c;
            }
            App()->prefs()->setValue(QStringLiteral("mflg"), 0);
            if (w != journal()) w->close();
            App()->prefs()->setValue(QStringLiteral("mflg"), 7);
        });
        QVERIFY(ran);
        QCOMPARE(first, row.order.value(0));
        QCOMPARE(reached, row.order);
        QStringList backwards = row.order.mid(1);
        std::reverse(backwards.begin(), backwards.end());
        QCOMPARE(back, backwards);
        QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(' ')));
    }

    // Alt+Down opens a pop-up list; Escape closes the list and leaves the
    // window open; the next Escape closes the window (nothing changed: no question).
    void escapeClosesTheOpenListFirst_data()
    {
        QTest::addColumn<int>("window");
        for (int i = 0; i < listWindows().size(); ++i) QTest::newRow(qPrintable(listWindows()[i].first)) << i;
    }
    void escapeClosesTheOpenListFirst()
    {
        QFETCH(int, window);
        const ListIn &row = listWindows()[window].second;
        bool ran = false, opened = false, openAfterFirst = false, closedAfterSecond = false;
        mDialog::resetLog();
        row.open([&](QWidget *w) {
            ran = true;
            QVERIFY(testmenu::toFront(w));
            QVERIFY(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }));
            if (row.page) row.page(w);
            auto *list = w->findChild<QComboBox *>(QLatin1String(row.list));
            QVERIFY(list);
            list->setEnabled(true);
            list->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
            opened = QTest::qWaitFor([list] { return list->view()->isVisible(); });
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTest::qWait(0);
            openAfterFirst = w->isVisible() && !list->view()->isVisible();
            if (openAfterFirst) {
                // Offscreen, the closed list stays the active window until told.
                w->activateWindow();
                QTRY_COMPARE(QApplication::activeWindow(), w);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                closedAfterSecond = !w->isVisible();
            }
            App()->prefs()->setValue(QStringLiteral("mflg"), 0);
            if (w->isVisible()) w->close();
            App()->prefs()->setValue(QStringLiteral("mflg"), 7);
        });
        QVERIFY(ran);
        QVERIFY(opened);
        QVERIFY(openAfterFirst);
        QCOMPARE(closedAfterSecond, row.closes);
        QVERIFY(mDialog::shownLog().isEmpty());
    }

    // The keys of a record list move its selection (not only the focus frame),
    // and the Edit and Delete buttons and Return follow it.
    void listKeys_data()
    {
        QTest::addColumn<QString>("window"); // "categories" or "journal"
        QTest::addColumn<int>("from"); // the row selected first (-1: none, the focus brought by Tab)
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("selected"); // the row selected in the end; -1 the last, -2 the one before
        // clang-format off
        for (const char *w : {"categories", "journal"}) {
            // From the first row selected as a reload or Go To leaves it (0), or from a click on the second (1).
            QTest::addRow("%s, Down", w)            << w << 0 << "Down"         << 1;
            QTest::addRow("%s, Down Down Up", w)    << w << 0 << "Down Down Up" << 1;
            QTest::addRow("%s, End", w)             << w << 0 << "End"          << -1;
            QTest::addRow("%s, End Up", w)          << w << 0 << "End Up"       << -2;
            QTest::addRow("%s, Ctrl+End", w)        << w << 0 << "Ctrl+End"     << -1;
            // Nothing selected when Tab brings the focus (-1): the frame on the first row, which Home or Up selects.
            QTest::addRow("%s, Tab in, Home", w)    << w << -1 << "Home"        << 0;
            QTest::addRow("%s, Tab in, Up", w)      << w << -1 << "Up"          << 0;
            QTest::addRow("%s, Tab in, Down", w)    << w << -1 << "Down"        << 1;
        }
        // In a list of several selected rows Ctrl with a key moved only the frame.
        QTest::newRow("journal, click, Ctrl+Home") << "journal" << 1 << "Ctrl+Home" << 0;
        QTest::newRow("journal, click, Ctrl+End")  << "journal" << 1 << "Ctrl+End"  << -1;
        // clang-format on
    }
    void listKeys()
    {
        QFETCH(QString, window);
        QFETCH(int, from);
        QFETCH(QString, keys);
        QFETCH(int, selected);
        // Three rows of each list.
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("List key %1").arg(i);
            dbfix::exec(App()->path2Main(),
                        QStringLiteral("insert into clas (id,name,ownr,vers) values (?,?,5,'1.1')"), {900 + i, name});
            dbfix::exec(App()->path2Main(),
                        QStringLiteral("insert into main (id,ownr,desc,evnt,sdat,dunk,clas,priv,hide,vers) "
                                       "values (?,5,?,0,?,0,0,0,0,'1.1')"),
                        {900 + i, name, QStringLiteral("2023-0%1-01").arg(i + 1)});
        }
        auto cleanUp = qScopeGuard([] {
            dbfix::exec(App()->path2Main(), QStringLiteral("delete from clas where id >= 900"), {});
            dbfix::exec(App()->path2Main(), QStringLiteral("delete from main where id >= 900"), {});
            journal()->list_main->refresh();
        });
        bool ran = false;
        int row = -2, last = -3, editable = 0;
        qint32 key = 0, opened = -1;
        auto run = [&](QWidget *w, rbc_listData *list) {
            ran = true;
            QVERIFY(testmenu::toFront(w));
            QVERIFY(testenv::settle());
            list->completeRows();
            QVERIFY(list->rowCount() >= 3);
            last = list->rowCount() - 1;
            auto clearEditor = [w] {
                // An editor left changed by an earlier test would ask before Return opens a row.
                App()->prefs()->setValue(QStringLiteral("mflg"), 0);
                as<wind_main>(w)->timr_updt_Action(); // the refresh pass enables Clear
                as<wind_main>(w)->btn_bar[3]->click();
                App()->prefs()->setValue(QStringLiteral("mflg"), 7);
            };
            if (as<wind_main>(w)) clearEditor();
            if (from < 0) {
                list->clearSelection();
                list->setCurrentIndex(QModelIndex());
            }
            list->setFocus(Qt::TabFocusReason);
            QVERIFY(testenv::settle());
            if (from < 0) {
                // As the focus brought by Tab leaves it: the frame on the first row, nothing selected.
                int column = 0;
                while (list->isColumnHidden(column)) ++column;
                list->selectionModel()->setCurrentIndex(list->model()->index(0, column), QItemSelectionModel::NoUpdate);
                QCOMPARE(list->selectedCount(), 0);
            } else if (from == 0) list->setListIndex(0);
            else {
                int column = 0;
                while (list->isColumnHidden(column)) ++column;
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(list->model()->index(from, column)).center());
                QCOMPARE(list->listIndex(), from);
            }
            for (const QString &k : keys.split(' ')) {
                const QKeySequence seq(k);
                QTest::keyClick(list, Qt::Key(seq[0].key()), seq[0].keyboardModifiers());
            }
            row = list->selectedCount() == 1 ? list->listIndex() : -2;
            key = list->getKey();
            if (auto *c = as<wind_clas>(w)) {
                c->timr_updt_Action();
                editable = int(c->btn_bar[0]->isEnabled()) + int(c->btn_bar[1]->isEnabled());
            } else {
                QTest::keyClick(list, Qt::Key_Return);
                opened = as<wind_main>(w)->dbKey();
                clearEditor();
            }
        };
        if (window == "categories")
            modal<wind_clas>([] { testmenu::choose(journal(), "mi_wind", 2); })([&](QWidget *w) {
                run(w, as<wind_clas>(w)->list_category);
                w->close();
            });
        else {
            journal()->list_main->refresh();
            journalWindow()([&](QWidget *w) { run(w, as<wind_main>(w)->list_main); });
        }
        QVERIFY(ran);
        QCOMPARE(row, selected < 0 ? last + 1 + selected : selected);
        if (window == "categories") QCOMPARE(editable, 2); // Edit and Delete
        else QCOMPARE(opened, key); // Return opens the selected row
    }

    // A paste longer than a field keeps is refused whole: a beep and a note
    // saying how many characters the field keeps; the field's text stays.
    void pastePastTheLimit_data()
    {
        QTest::addColumn<int>("window"); // 0 journal, 1 bio data
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("how"); // every way of pasting
        for (const char *how : {"Ctrl+V", "Edit menu", "context menu"}) {
            QTest::addRow("description, %s", how) << 0 << "fld_entry" << 256 << how;
            QTest::addRow("health number, %s", how) << 1 << "fld_medical_0" << 10 << how;
            QTest::addRow("physician ID, %s", how) << 1 << "fld_medical_4" << 6 << how;
        }
    }
    void pastePastTheLimit()
    {
        QFETCH(int, window);
        QFETCH(QString, field);
        QFETCH(int, limit);
        QFETCH(QString, how);
        QString text, note, shown, afterKey;
        int beeps = 0;
        bool ran = false;
        (window == 0 ? journalWindow() : bio())([&](QWidget *w) {
            ran = true;
            QVERIFY(testmenu::toFront(w));
            // The window's own first focus (given once it is in front) comes before the test's.
            QVERIFY(testenv::settle());
            auto *f = w->findChild<QLineEdit *>(field);
            QVERIFY(f);
            if (auto *tab = w->findChild<QTabWidget *>()) tab->setCurrentWidget(f->parentWidget());
            f->setFocus();
            QVERIFY(testenv::settle());
            QVERIFY(f->hasFocus());
            QTest::keyClicks(f, "12");
            QApplication::clipboard()->setText(QString(limit + 10, QLatin1Char('7')));
            mDialog::resetLog();
            if (how == "Ctrl+V") QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
            else if (how == "Edit menu") QVERIFY(testmenu::choose(w, "mi_edit", 3));
            else testmenu::chooseInContextMenu(f, "Paste");
            text = f->text();
            note = mDialog::noteLog().value(0);
            beeps = mDialog::beepCount();
            // What a closing menu does on some window systems right after its command:
            // the focus and the active window move. The note stays on screen.
            QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason), in(QEvent::FocusIn, Qt::PopupFocusReason);
            QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
            QApplication::sendEvent(f, &out);
            QApplication::sendEvent(w, &deactivate);
            QApplication::sendEvent(w, &activate);
            QApplication::sendEvent(f, &in);
            QVERIFY(testenv::settle());
            shown = mDialog::noteShown();
            QTest::keyClick(f, Qt::Key_End); // the next key takes it away
            afterKey = mDialog::noteShown();
            App()->prefs()->setValue(QStringLiteral("mflg"), 0);
            f->clear();
            if (w != journal()) w->close();
            App()->prefs()->setValue(QStringLiteral("mflg"), 7);
        });
        QVERIFY(ran);
        QCOMPARE(text, QString("12"));
        QCOMPARE(note, QString("This field keeps at most %1 characters. Nothing was pasted.").arg(limit));
        QCOMPARE(shown, note);
        QVERIFY(afterKey.isEmpty());
        QCOMPARE(beeps, 1);
    }
};

HALVORN_TEST_MAIN(tst_keyboard)
#include "tst_keyboard.moc"
