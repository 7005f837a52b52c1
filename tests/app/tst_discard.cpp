// The discard question of every window that asks it: Return presses the
// button that keeps the edits, so a stray Return never throws them away; and
// every way out of a window holding unsaved edits asks it, Quit included.
#include "DialogDriver.h"
#include "Menus.h"
#include "SessionFixture.h"
#include "Settle.h"

#include "bio/wind_biod.h"
#include "details/wind_clas.h"
#include "details/wind_immu.h"
#include "details/wind_note.h"
#include "journal/wind_main.h"
#include "prefs/wind_pref.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace {
using Maker = std::function<QWidget *()>;

struct Window {
    Maker make;
    QString field;  // a text field whose typing marks the window changed
    QString button; // the button that closes it; empty: the window's close()
};

const QList<std::pair<QString, Window>> &windows()
{
    static const QList<std::pair<QString, Window>> list{
        {"bio data", {[] { return new wind_biod; }, "fld_contact_0", ""}},
        {"bio data, Cancel", {[] { return new wind_biod; }, "fld_medical_3", "btn_bar_1"}},
        {"categories", {[] { return new wind_clas; }, "fld_category", ""}},
        {"journal", {[] { return new wind_main; }, "fld_entry", ""}},
        {"notes, Cancel", {[] { return new wind_note; }, "fld_note", "btn_bar_1"}},
        {"preferences", {[] { return new wind_pref; }, "fld_sqry", "btn_bar_1"}},
    };
    return list;
}

// The session's journal window.
wind_main *journal() { return qobject_cast<wind_main *>(App()->journalWindow()); }

using dialogDriver::Act;
using dialogDriver::modal;
using dialogDriver::Opener;

// Every window that holds edits, opened the way a person opens it.
struct Editor {
    Opener open;
    QString field;  // typing there marks the window changed
    QString cancel; // its Cancel button (Escape presses it); empty: none
};

const QList<std::pair<QString, Editor>> &editors()
{
    static const QList<std::pair<QString, Editor>> list{
        {"preferences", {modal<wind_pref>([] { testmenu::choose(journal(), "mi_prefs", -1); }), "fld_sqry",
                         "btn_bar_1"}},
        {"bio data", {modal<wind_biod>([] { testmenu::choose(journal(), "mi_wind", 3); }), "fld_contact_0",
                      "btn_bar_1"}},
        {"categories", {modal<wind_clas>([] { testmenu::choose(journal(), "mi_wind", 2); }), "fld_category", ""}},
        {"notes", {modal<wind_note>([] { wind_note(journal()).newNotes(4242); }), "fld_note", "btn_bar_1"}},
        {"immunization", {modal<wind_immu>([] { wind_immu().showDetails(4242, journal()); }), "cmb_immu",
                          "btn_bar_1"}},
        {"journal", {[](const Act &act) { act(journal()); }, "fld_entry", ""}},
    };
    return list;
}

// The ways out of a window.
enum Way { Cancel, Escape, CloseItem, CloseKey, CloseBox, QuitItem, QuitKey, LogOut };

QString typedText(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) return line->text();
    if (auto *area = qobject_cast<QPlainTextEdit *>(field)) return area->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(field)) return combo->currentText();
    return {};
}
} // namespace

class tst_discard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        sessionfix::openFresh();
        delete App()->loginWindow();
        sessionfix::login(5);
    }
    void init()
    {
        App()->prefs()->setValue(QStringLiteral("mflg"), 7);
        mDialog::resetLog();
    }
    void cleanup()
    {
        mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
    }

    void returnKeepsEdits_data()
    {
        QTest::addColumn<int>("window");
        for (int i = 0; i < windows().size(); ++i) QTest::newRow(qPrintable(windows()[i].first)) << i;
    }
    void returnKeepsEdits()
    {
        QFETCH(int, window);
        const Window &entry = windows()[window].second;
        std::unique_ptr<QWidget> w(entry.make());
        w->show();
        auto *field = w->findChild<QWidget *>(entry.field);
        QVERIFY(field);
        // A one-line field's text, or a note's.
        const char *text = qobject_cast<QLineEdit *>(field) ? "text" : "plainText";
        field->setFocus();
        QTest::keyClicks(field, "kept");
        // Return on the question presses its default button.
        mDialog::setAnswerer([](const mDialog::Shown &s) { return s.defaultButton; });
        if (entry.button.isEmpty()) {
            w->close();
        } else {
            auto *b = w->findChild<QPushButton *>(entry.button);
            QVERIFY(b);
            b->click();
        }
        QCOMPARE(mDialog::shownLog().size(), 1);
        const mDialog::Shown asked = mDialog::shownLog().first();
        QVERIFY(asked.text.contains("discard them"));
        QCOMPARE(asked.buttons.value(asked.defaultButton), QString("Cancel"));
        QVERIFY(w->isVisible());
        QVERIFY(field->property(text).toString().contains("kept"));
        // Let the window go without another question.
        App()->prefs()->setValue(QStringLiteral("mflg"), 0);
        w->hide();
    }

    // Every way out of every window holding unsaved edits asks; the answer
    // Cancel keeps the window, the typed text and the program.
    void everyWayOutAsks_data()
    {
        QTest::addColumn<int>("editor");
        QTest::addColumn<int>("way");
        const QList<std::pair<QString, Way>> ways{{"Cancel", Cancel},
                                                  {"Escape", Escape},
                                                  {"File Close Window", CloseItem},
                                                  {"Ctrl+W", CloseKey},
                                                  {"close box", CloseBox},
                                                  {"File Quit", QuitItem},
                                                  {"Ctrl+Q", QuitKey},
                                                  {"File Log Out", LogOut}};
        for (int e = 0; e < editors().size(); ++e) {
            const Editor &editor = editors()[e].second;
            for (const auto &[name, way] : ways) {
                if ((way == Cancel || way == Escape) && editor.cancel.isEmpty()) continue;
                if (way == LogOut && editor.field != "fld_entry") continue; // the journal's command
                QTest::newRow(qPrintable(editors()[e].first + ", " + name)) << e << int(way);
            }
        }
    }
    void everyWayOutAsks()
    {
        QFETCH(int, editor);
        QFETCH(int, way);
        const Editor &e = editors()[editor].second;
        QVERIFY(journal() && journal()->isVisible());
        int asked = -1;
        bool stayed = false, quitting = true;
        QString text;
        e.open([&](QWidget *w) {
            QVERIFY(testmenu::toFront(w));
            QWidget *field = w->findChild<QWidget *>(e.field);
            QVERIFY(field);
            auto *combo = qobject_cast<QComboBox *>(field);
            QWidget *typing = combo && combo->lineEdit() ? combo->lineEdit() : field;
            typing->setFocus();
            QTest::keyClicks(typing, "kept");
            QVERIFY(testenv::settle());
            mDialog::resetLog();
            // Return on the question: its default button, Cancel.
            mDialog::setAnswerer([](const mDialog::Shown &s) { return s.defaultButton; });
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            // A test runs no exec() of the application, where QCoreApplication::quit
            // does nothing: the Quit item's quit is sent as the running program's is.
            QObject quitter;
            int quits = 0;
            QObject::connect(
                mi_quit(), &QAction::triggered, &quitter,
                [&quits] {
                    ++quits;
                    QEvent quit(QEvent::Quit);
                    QCoreApplication::sendEvent(qApp, &quit);
                },
                Qt::QueuedConnection);
            switch (Way(way)) {
            case Cancel: w->findChild<QAbstractButton *>(e.cancel)->click(); break;
            case Escape: QTest::keyClick(focus, Qt::Key_Escape); break;
            case CloseItem: QVERIFY(testmenu::choose(w, "mi_file", 3)); break;
            case CloseKey: QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier); break;
            case CloseBox: w->windowHandle()->close(); break;
            case QuitItem: mi_quit()->trigger(); break;
            case QuitKey: QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier); break;
            case LogOut: QVERIFY(testmenu::choose(w, "mi_file", 8)); break;
            }
            QVERIFY(testenv::settle()); // a quit goes through the event loop
            QCOMPARE(quits, way == QuitItem || way == QuitKey ? 1 : 0);
            asked = 0;
            for (const mDialog::Shown &s : mDialog::shownLog()) asked += s.text.contains("discard them") ? 1 : 0;
            asked += int(mDialog::shownLog().size()) * 100; // anything else shown counts apart
            stayed = w->isVisible();
            quitting = App()->isQuitting();
            text = typedText(field);
            // Let the edits go without another question.
            App()->prefs()->setValue(QStringLiteral("mflg"), 0);
            if (w == journal()) static_cast<wind_main *>(w)->btn_bar[3]->click(); // Clear
            else w->close();
        });
        QCOMPARE(asked, 101); // one box, and it was the discard question
        QVERIFY(stayed);
        QVERIFY(!quitting);
        QVERIFY(text.contains("kept"));
        QVERIFY(journal() && journal()->isVisible());
    }

    // A real box: Return presses the button given as default.
    void realBoxReturnPressesDefault_data()
    {
        QTest::addColumn<int>("defaultButton");
        QTest::newRow("action") << 0;
        QTest::newRow("cancel") << 1;
    }
    void realBoxReturnPressesDefault()
    {
        QFETCH(int, defaultButton);
        mDialog::setAnswerer(nullptr);
        QWidget *front = journal();
        QVERIFY(testmenu::toFront(front));
        QTimer::singleShot(0, [] {
            QWidget *box = QApplication::activeModalWidget();
            if (box) QTest::keyClick(box, Qt::Key_Return);
            // Without a window manager nothing takes the front when the box goes.
            QApplication::setActiveWindow(nullptr);
        });
        const int pressed = mDialog::show(front, mDialog::Icon::Caution, QString(), "Discard?", QString(),
                                          {"Yes", "Cancel"}, true, defaultButton);
        QCOMPARE(pressed, defaultButton);
        // The window in front before is in front again: its keys and menus work.
        QTRY_COMPARE(QApplication::activeWindow(), front);
    }
};

HALVORN_TEST_MAIN(tst_discard)
#include "tst_discard.moc"
