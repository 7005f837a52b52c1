// The discard question of every window that asks it: Return presses the
// button that keeps the edits, so a stray Return never throws them away.
#include "SessionFixture.h"

#include "bio/wind_biod.h"
#include "details/wind_clas.h"
#include "details/wind_note.h"
#include "journal/wind_main.h"
#include "prefs/wind_pref.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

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
        QTimer::singleShot(0, [] {
            QWidget *box = QApplication::activeModalWidget();
            if (box) QTest::keyClick(box, Qt::Key_Return);
        });
        const int pressed = mDialog::show(nullptr, mDialog::Icon::Caution, QString(), "Discard?", QString(),
                                          {"Yes", "Cancel"}, true, defaultButton);
        QCOMPARE(pressed, defaultButton);
    }
};

HALVORN_TEST_MAIN(tst_discard)
#include "tst_discard.moc"
