// The immunisation details dialog: what it shows of the entry's row, the row
// it inserts or updates for a listed vaccine, "Other..." and a typed name, the
// date received read from its parts, the date parts following the vaccine,
// and saves that fail: reported, the dialog kept open, nothing changed.
#include "DetailsFixture.h"
#include "CaptionFit.h"
#include "Menus.h"
#include "Settle.h"

#include "controls/rbc_bbtnDate.h"
#include "controls/rbc_efldDate.h"
#include "controls/rbc_updnDate.h"
#include "details/wind_immu.h"
#include "records/rbc_cmboImmu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace detailsfix;

namespace {
constexpr qint32 kEntry = 100;

QString parts(wind_immu *w)
{
    return QStringList{w->fld_idat[0]->text(), w->fld_idat[1]->text(), w->fld_idat[2]->text()}.join('/');
}

// Opens the dialog for the entry within a parent window and runs act on it.
bool drive(const std::function<void(wind_immu *)> &act)
{
    QWidget parent;
    bool ran = false;
    const auto armed = dialogDriver::whenShown<wind_immu>(act, &ran);
    wind_immu w;
    w.showDetails(kEntry, &parent);
    return ran;
}

// Runs a change the way the person makes it: "pick <row text>", "type <text>", "clear".
void change(wind_immu *w, const QString &how)
{
    const QString what = how.section(' ', 1);
    if (how.startsWith("pick")) {
        w->cmb_immu->setCurrentIndex(w->cmb_immu->findText(what));
    } else if (how.startsWith("type")) {
        w->cmb_immu->lineEdit()->selectAll();
        QTest::keyClicks(w->cmb_immu->lineEdit(), what);
    } else if (how == "clear") {
        w->cmb_immu->lineEdit()->selectAll();
        QTest::keyClick(w->cmb_immu->lineEdit(), Qt::Key_Delete);
    }
}

// Types the date parts given as "y/m/d" (an empty part is left empty).
void typeDate(wind_immu *w, const QString &date)
{
    const QStringList p = date.split('/');
    for (int i = 0; i < 3; ++i) {
        w->fld_idat[i]->setEnabled(true);
        w->fld_idat[i]->reset();
        if (!p.value(i).isEmpty()) QTest::keyClicks(w->fld_idat[i], p[i]);
    }
}
} // namespace

class tst_immu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { start(); }
    void init() { freshCase(); }

    void load_data();
    void load();
    void save_data();
    void save();
    void noVaccineIsRefused_data();
    void noVaccineIsRefused();
    void keyboardAlone_data();
    void keyboardAlone();
    void returnPressesTheFocusedButton();
    void datesFollowTheVaccine();
    void yearTypedRightAfterTheName();
    void failedSaveKeepsDialog_data();
    void failedSaveKeepsDialog();
    void unreadableRecordIsNotWrittenOver();
    void closingAsks_data();
    void closingAsks();
    void storedNameShowsWhole_data();
    void storedNameShowsWhole();
};

void tst_immu::load_data()
{
    QTest::addColumn<QString>("row"); // "owner vaccine name date" of the entry's row
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("partsEnabled"); // after the first refresh
    QTest::newRow("no row") << ""
                            << "" << 7 << "//" << false;
    QTest::newRow("listed name in other case") << "5 4 mmr 2021-03-04"
                                               << "MMR" << 4 << "2021/3/4" << true;
    QTest::newRow("typed name") << "5 7 Hep-B 2019-11-20"
                                << "Hep-B" << 7 << "2019/11/20" << true;
    QTest::newRow("row without a date") << "5 2 H1N1 "
                                        << "H1N1" << 2 << "//" << true;
    QTest::newRow("another account's row") << "9 4 MMR 2021-03-04"
                                           << "" << 7 << "//" << false;
}

void tst_immu::load()
{
    QFETCH(QString, row);
    if (!row.isEmpty()) {
        const QStringList f = row.split(' ');
        addImmu(kEntry, f[1].toInt(), f[2], f[3], f[0].toInt());
    }
    QString text, date;
    int key = -1;
    bool saveAtOpen = true, enabledParts = false, parentModal = false;
    QVERIFY(drive([&](wind_immu *w) {
        text = w->cmb_immu->currentText();
        key = w->cmb_immu->getKey();
        date = parts(w);
        saveAtOpen = w->btn_bar[0]->isEnabled();
        parentModal = w->windowModality() == Qt::WindowModal && w->parentWidget();
        w->timr_updt_Action();
        enabledParts = w->fld_idat[0]->isEnabled() && w->btn_idat->isEnabled();
        w->btn_bar[1]->click();
    }));
    QTEST(text, "text");
    QTEST(key, "key");
    QTEST(date, "date");
    QTEST(enabledParts, "partsEnabled");
    QVERIFY(!saveAtOpen);
    QVERIFY(parentModal);
}

void tst_immu::save_data()
{
    const QString today = mDatabase::today();
    const QDate now = QDate::currentDate();
    QTest::addColumn<QString>("row");    // the stored row's "vaccine name date", or none
    QTest::addColumn<QString>("change"); // see change()
    QTest::addColumn<QString>("date");   // typed "y/m/d"; "-" leaves the parts alone
    QTest::addColumn<QString>("shown");  // "y/m/d" the first Save completes and stores nothing; "-" none
    QTest::addColumn<QString>("after");  // "immu name dimm dadd dmod vers"
    // The month that is not typed is today's; the typed day stays.
    const QString month2022 = QDate(2022, now.month(), 9).toString(Qt::ISODate);
    // clang-format off
    QTest::newRow("new, listed vaccine")   << ""                   << "pick MMR"      << "2023/5/6" << "-"
        << "4 MMR 2023-05-06 " + today + " <null> 1.0";
    QTest::newRow("new, typed name untrimmed") << ""               << "type  Hep B "  << "2023/5/6" << "-"
        << "7  Hep B  2023-05-06 " + today + " <null> 1.0";
    // A date not typed whole is shown whole first; the next Save stores it.
    QTest::newRow("new, no date: today shown first") << ""         << "pick H1N1"     << "//"
        << QString("%1/%2/%3").arg(now.year()).arg(now.month()).arg(now.day())
        << "2 H1N1 " + today + " " + today + " <null> 1.0";
    QTest::newRow("new, empty month: shown first") << ""           << "pick H1N1"     << "2022//9"
        << QString("2022/%1/9").arg(now.month())
        << "2 H1N1 " + month2022 + " " + today + " <null> 1.0";
    QTest::newRow("stored in other case, saved as listed") << "4 mmr 2021-03-04" << "type MMR" << "-" << "-"
        << "4 MMR 2021-03-04 2020-01-02 " + today + " 1.0";
    QTest::newRow("stored, new date") << "4 MMR 2021-03-04"         << "pick MMRV"    << "2021/3/14" << "-"
        << "5 MMRV 2021-03-14 2020-01-02 " + today + " 1.0";
    // clang-format on
}

void tst_immu::save()
{
    QFETCH(QString, row);
    QFETCH(QString, change);
    QFETCH(QString, date);
    QFETCH(QString, shown);
    if (!row.isEmpty()) {
        const QStringList f = row.split(' ');
        addImmu(kEntry, f[0].toInt(), f[1], f[2]);
    }
    addImmu(kEntry + 1, 1, "other entry", "2000-01-01", kOther);
    bool saveEnabled = false, closed = false, openAfterFirst = false;
    QString completed, focused;
    QStringList between;
    QVERIFY(drive([&](wind_immu *w) {
        w->activateWindow();
        ::change(w, change);
        if (date != "-") typeDate(w, date);
        w->timr_updt_Action();
        saveEnabled = w->btn_bar[0]->isEnabled();
        w->btn_bar[0]->click();
        if (w->isVisible()) {
            openAfterFirst = true;
            completed = parts(w);
            between = immus();
            if (QWidget *f = w->focusWidget()) focused = f->objectName();
            w->btn_bar[0]->click();
        }
        closed = !w->isVisible();
    }));
    QVERIFY(saveEnabled);
    QVERIFY(closed);
    QCOMPARE(openAfterFirst, shown != "-");
    // A completed date is told: the first Save stored nothing.
    QCOMPARE(mDialog::shownLog().size(), openAfterFirst ? 1 : 0);
    if (openAfterFirst) {
        const QString told = mDialog::shownLog().first().text;
        QVERIFY2(told.startsWith("The date received was ") && told.endsWith(" Press Save again to store the "
                                                                               "immunization details."),
                 qPrintable(told));
    }
    if (openAfterFirst) {
        QCOMPARE(completed, shown);
        QCOMPARE(between.size(), row.isEmpty() ? 1 : 2); // nothing stored by the first Save
        QVERIFY(focused.startsWith("fld_idat_"));
    }
    QFETCH(QString, after);
    const QStringList rows = immus("id, ownr, immu, name, dimm, dadd, dmod, vers");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first(), "100 5 " + after);
    QCOMPARE(rows.last(), QString("101 9 1 other entry 2000-01-01 2020-01-02 <null> 1.0"));
}

// A Save that names no vaccine stores nothing and says so; the dialog stays
// open with the vaccine field focused, its text selected for typing over.
void tst_immu::noVaccineIsRefused_data()
{
    QTest::addColumn<QString>("row"); // the stored row's "vaccine name date", or none
    QTest::addColumn<QString>("change");
    QTest::newRow("new, Other...") << "" << "pick Other...";
    QTest::newRow("new, emptied") << "" << "clear";
    QTest::newRow("stored, emptied") << "4 MMR 2021-03-04" << "clear";
    // "Other..." is no vaccine's name, for a stored row as for a new one.
    QTest::newRow("stored, Other...") << "4 MMR 2021-03-04" << "pick Other...";
    QTest::newRow("stored, other... typed") << "4 MMR 2021-03-04" << "type other...";
}

void tst_immu::noVaccineIsRefused()
{
    QFETCH(QString, row);
    QFETCH(QString, change);
    if (!row.isEmpty()) {
        const QStringList f = row.split(' ');
        addImmu(kEntry, f[0].toInt(), f[1], f[2]);
    }
    const QStringList before = immus();
    bool open = false;
    QString text, selected;
    QVERIFY(drive([&](wind_immu *w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (change == "clear") ::change(w, "type x");
        ::change(w, change);
        typeDate(w, "2023/5/6");
        w->timr_updt_Action();
        w->btn_bar[0]->setFocus();
        w->btn_bar[0]->click();
        open = w->isVisible();
        text = w->cmb_immu->currentText();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->cmb_immu));
        selected = w->cmb_immu->lineEdit()->selectedText();
        ::App()->prefs()->setValue(QStringLiteral("mflg"), 0); // leave without the discard question
        w->btn_bar[1]->click();
    }));
    QVERIFY(open);
    QCOMPARE(selected, text);
    QCOMPARE(mDialog::shownLog().size(), 1);
    QCOMPARE(mDialog::shownLog().first().text, wind_immu::kNoVaccine);
    QCOMPARE(immus(), before);
}

// An immunisation is recorded with the keyboard alone: type the vaccine, Tab
// through the date parts typing over today's values, then Return in a field,
// or Tab past Cancel to Save (the bar in reading order) and press Space or Return.
void tst_immu::keyboardAlone_data()
{
    QTest::addColumn<QString>("finish");
    QTest::newRow("Return in the day") << "return";
    QTest::newRow("Space on Save") << "space";
    QTest::newRow("Return on Save") << "save return";
}

void tst_immu::keyboardAlone()
{
    QFETCH(QString, finish);
    bool closed = false;
    QVERIFY(drive([&](wind_immu *w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->cmb_immu));
        QTest::keyClicks(QApplication::focusWidget(), "Rabies");
        for (const char *digits : {"2023", "5", "6"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), digits);
        }
        if (finish != "return") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->btn_bar[1]));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->btn_bar[0]));
        }
        QTest::keyClick(QApplication::focusWidget(), finish == "space" ? Qt::Key_Space : Qt::Key_Return);
        closed = !w->isVisible();
    }));
    QVERIFY(closed);
    QVERIFY(mDialog::shownLog().isEmpty());
    QCOMPARE(immus(), QStringList{"100 5 7 Rabies 2023-05-06"});
}

// Return on the focused Cancel presses Cancel (its discard question, answered
// Yes), not Save.
void tst_immu::returnPressesTheFocusedButton()
{
    bool closed = false;
    mDialog::setAnswerer([](const mDialog::Shown &) { return 0; });
    QVERIFY(drive([&](wind_immu *w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        change(w, "pick MMR");
        w->timr_updt_Action();
        w->btn_bar[1]->setFocus();
        QTest::keyClick(w->btn_bar[1], Qt::Key_Return);
        closed = !w->isVisible();
    }));
    mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
    QVERIFY(closed);
    QCOMPARE(mDialog::shownLog().size(), 1);
    QVERIFY(mDialog::shownLog().first().text.contains("discard them"));
    QVERIFY(immus().isEmpty());
}

void tst_immu::datesFollowTheVaccine()
{
    QStringList seen;
    QVERIFY(drive([&](wind_immu *w) {
        auto look = [&](const QString &what) {
            w->timr_updt_Action();
            auto on = [](const QWidget *c) { return c->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"); };
            seen << QStringLiteral("%1: parts %2, calendar %3, arrows %4, %5")
                        .arg(what, on(w->fld_idat[1]), on(w->btn_idat), on(w->updn_idat), parts(w));
        };
        look("opened");
        change(w, "type Rabies");
        look("typed");
        w->activateWindow();
        w->fld_idat[1]->setFocus(); // an empty part takes today's value as typing
        QVERIFY(QTest::qWaitFor([w] { return w->updn_idat->isEnabled(); }, 1000));
        w->fld_idat[1]->setString("4");
        w->updn_idat->upArrow()->click();
        look("stepped");
        w->cmb_immu->setFocus();
        QVERIFY(QTest::qWaitFor([w] { return !w->updn_idat->isEnabled(); }, 1000));
        change(w, "clear");
        look("cleared");
        w->btn_bar[1]->click();
    }));
    QCOMPARE(seen, (QStringList{
                       "opened: parts off, calendar off, arrows off, //",
                       "typed: parts on, calendar on, arrows off, //",
                       "stepped: parts on, calendar on, arrows on, /5/",
                       "cleared: parts off, calendar off, arrows off, /5/",
                   }));
}

// "Other...", a name typed and at once a click in the year and "2025": the
// name replaces "Other...", the date parts were enabled as the name was typed,
// so the click and the year go there, not into the name.
void tst_immu::yearTypedRightAfterTheName()
{
    const QString name = "Tick-borne encephalitis (TBE)";
    QVERIFY(drive([&](wind_immu *w) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // "Other..." clicked in the list, then the name typed as it comes.
        w->cmb_immu->showPopup();
        QAbstractItemView *list = w->cmb_immu->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndex other = list->model()->index(w->cmb_immu->count() - 1, 0);
        QCOMPARE(other.data().toString(), rbc_cmboImmu::kOther);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(other).center());
        QTRY_VERIFY(!list->window()->isVisible());
        QVERIFY(testenv::settle());
        QTest::keyClicks(QApplication::focusWidget(), name);
        QVERIFY(testenv::settle()); // what is due now, not the pass a pause in typing would bring
        QVERIFY(w->fld_idat[0]->isEnabled());
        QVERIFY(w->btn_idat->isEnabled());
        QTest::mouseClick(w->fld_idat[0], Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->fld_idat[0]));
        QTest::keyClicks(QApplication::focusWidget(), "2025");
        QCOMPARE(w->cmb_immu->currentText(), name);
        QCOMPARE(w->fld_idat[0]->text(), QString("2025"));
        w->btn_bar[1]->click();
    }));
}

void tst_immu::failedSaveKeepsDialog_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("key held by another account's row") << "taken"
                                                       << "Failed to update the database file bW7KkvJL.dat.";
    QTest::newRow("stored row deleted meanwhile") << "gone"
                                                  << "Failed to update the database file bW7KkvJL.dat.";
    QTest::newRow("no such date") << "date"
                                  << "There is no date 2023-04-31. Please correct it before saving.";
}

void tst_immu::failedSaveKeepsDialog()
{
    QFETCH(QString, fault);
    if (fault == "taken") addImmu(kEntry, 1, "theirs", "2000-01-01", kOther);
    if (fault == "gone") addImmu(kEntry, 1, "Seasonal Influenza", "2000-01-01");
    const QStringList before = immus();
    bool open = false;
    QString text;
    QVERIFY(drive([&](wind_immu *w) {
        change(w, "pick MMR");
        typeDate(w, fault == "date" ? "2023/4/31" : "2023/4/30");
        if (fault == "gone") exec(::App()->path2Main(), "delete from immu");
        w->timr_updt_Action();
        w->btn_bar[0]->click();
        open = w->isVisible();
        text = w->cmb_immu->currentText() + ' ' + parts(w);
        ::App()->prefs()->setValue(QStringLiteral("mflg"), 0); // leave without the discard question
        w->btn_bar[1]->click();
    }));
    QVERIFY(open);
    QCOMPARE(text, fault == "date" ? QString("MMR 2023/4/31") : QString("MMR 2023/4/30"));
    QCOMPARE(mDialog::shownLog().size(), 1);
    QTEST(mDialog::shownLog().first().text, "message");
    QCOMPARE(immus(), fault == "gone" ? QStringList() : before);
}

void tst_immu::unreadableRecordIsNotWrittenOver()
{
    addImmu(kEntry, 1, "Seasonal Influenza", "2000-01-01");
    const QStringList before = immus();
    exec(::App()->path2Main(), "alter table immu rename to immx");
    const bool shown = drive([](wind_immu *w) {
        change(w, "pick MMR");
        w->timr_updt_Action();
        w->btn_bar[0]->click();
        if (w->isVisible()) w->btn_bar[1]->click();
    });
    exec(::App()->path2Main(), "alter table immx rename to immu");
    QVERIFY(!shown);
    QCOMPARE(mDialog::shownLog().size(), 1);
    QCOMPARE(mDialog::shownLog().first().text, QString("Failed to read the database file bW7KkvJL.dat."));
    QCOMPARE(immus(), before);
}

// Every way out of the dialog with an unsaved change asks the discard
// question when "mflg" asks for it (Return keeps the change); a Save asks nothing.
void tst_immu::closingAsks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("mflg");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("answer"); // "return" (the default button) or "yes"
    QTest::addColumn<bool>("closed");
    for (const char *how : {"cancel", "close", "menu", "escape"}) {
        QTest::addRow("%s, Return keeps the change", how) << how << 7 << true << "return" << false;
        QTest::addRow("%s, Yes drops it", how) << how << 7 << true << "yes" << true;
        QTest::addRow("%s, not asked", how) << how << 0 << true << "" << true;
        QTest::addRow("%s, nothing changed", how) << how << 7 << false << "" << true;
    }
    QTest::newRow("save") << "save" << 7 << true << "" << true;
}

void tst_immu::closingAsks()
{
    QFETCH(QString, how);
    QFETCH(int, mflg);
    QFETCH(bool, changed);
    QFETCH(QString, answer);
    ::App()->prefs()->setValue(QStringLiteral("mflg"), mflg);
    bool closed = false;
    QString kept;
    QVERIFY(drive([&](wind_immu *w) {
        if (changed) {
            change(w, "pick MMR");
            typeDate(w, "2021/3/4");
        }
        w->timr_updt_Action();
        mDialog::setAnswerer([&](const mDialog::Shown &s) { return answer == "yes" ? 0 : s.defaultButton; });
        if (how == "cancel") w->btn_bar[1]->click();
        if (how == "save") w->btn_bar[0]->click();
        if (how == "close") w->close();
        if (how == "menu") QVERIFY(testmenu::choose(w, "mi_file", 3));
        if (how == "escape") {
            // The cancel key is a window shortcut: it reaches only the active window.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QTest::keyClick(w, Qt::Key_Escape);
        }
        mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
        closed = !w->isVisible();
        kept = w->cmb_immu->currentText();
        if (!closed) {
            ::App()->prefs()->setValue(QStringLiteral("mflg"), 0);
            w->btn_bar[1]->click();
        }
    }));
    QTEST(closed, "closed");
    const bool asked = changed && (mflg & 2) && how != "save";
    QCOMPARE(mDialog::shownLog().size(), asked ? 1 : 0);
    if (asked) {
        const mDialog::Shown q = mDialog::shownLog().first();
        QVERIFY(q.text.contains("discard them"));
        QCOMPARE(q.buttons.value(q.defaultButton), QString("Cancel"));
    }
    if (!closed) QCOMPARE(kept, QString("MMR"));
    QCOMPARE(immus().size(), how == "save" ? 1 : 0);
}

HALVORN_TEST_MAIN_APP(tst_immu, detailsfix::App)
#include "tst_immu.moc"

// A stored vaccine name shows whole, from its start: the dialog grows for a
// long one and keeps its width for a short one.
void tst_immu::storedNameShowsWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("wider");
    QTest::newRow("listed") << "MMRV" << false;
    QTest::newRow("typed, short") << "Hep-B" << false;
    QTest::newRow("typed, long") << "Tick-borne encephalitis, inactivated, second dose of three (adult)" << true;
}

void tst_immu::storedNameShowsWhole()
{
    QFETCH(QString, name);
    QFETCH(bool, wider);
    const captionfit::ProgramFont font;
    addImmu(kEntry, 7, name, "2021-03-04");
    QStringList misfits;
    QString shown;
    int width = 0, cursor = -1;
    QVERIFY(drive([&](wind_immu *w) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        shown = w->cmb_immu->currentText();
        misfits = captionfit::misfits(w);
        width = w->width();
        cursor = w->cmb_immu->lineEdit()->cursorPosition();
        w->btn_bar[1]->click();
    }));
    QCOMPARE(shown, name);
    QCOMPARE(misfits, QStringList());
    QVERIFY2((width > 320) == wider, qPrintable(QString::number(width)));
    QCOMPARE(cursor, 0);
}
