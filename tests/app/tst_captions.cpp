// Every window of the program shows each caption, label, button, check box and
// pop-up row whole at the program's font (text measured at 72 per inch).
#include "CaptionFit.h"
#include "SessionFixture.h"

#include "accounts/wind_logn.h"
#include "accounts/wind_pwrd.h"
#include "bio/wind_biod.h"
#include "controls/wind_dates.h"
#include "details/wind_clas.h"
#include "details/wind_immu.h"
#include "details/wind_note.h"
#include "dialogs/wind_about.h"
#include "dialogs/wind_goto.h"
#include "dialogs/wind_srchMain.h"
#include "dialogs/wind_srchText.h"
#include "export/wind_xprt.h"
#include "journal/wind_main.h"
#include "prefs/wind_pref.h"
#include "print/wind_prnt.h"

#include <QComboBox>
#include <QLabel>

#include <functional>
#include <memory>

namespace {
using Maker = std::function<QWidget *()>;

// Each entry pairs a row name with a factory, so a window is built only when its own test row
// runs. The data function passes on just the position in this list, and the test looks the factory
// up by it.
const QList<std::pair<QString, Maker>> &windows()
{
    static const QList<std::pair<QString, Maker>> list{
        {"login", [] { return new wind_logn; }},
        {"password prompt", [] { return new wind_pwrd; }},
        {"journal", [] { return new wind_main; }},
        {"notes", [] { return new wind_note; }},
        {"immunisation", [] { return new wind_immu; }},
        {"categories", [] { return new wind_clas; }},
        {"go to line", [] { return new wind_goto; }},
        {"search and select", [] { return new wind_srchMain; }},
        {"search and replace", [] { return new wind_srchText; }},
        {"about", [] { return new wind_about; }},
        {"date picker", [] { return new wind_dates; }},
        {"bio data", [] { return new wind_biod; }},
        {"export assistant", [] { return new wind_xprt; }},
        {"preferences", [] { return new wind_pref; }},
        {"print progress",
         [] {
             auto *w = new wind_prnt(nullptr);
             // Set before the window is shown and measured, with six digits so that any text built
             // from the number is a long one.
             w->setPages(123456);
             return w;
         }},
    };
    return list;
}
} // namespace

class tst_captions : public QObject {
    Q_OBJECT
    std::unique_ptr<captionfit::ProgramFont> font;

private slots:
    void initTestCase()
    {
        // Made before the session opens and kept in a member, so it outlives every window the
        // tests build.
        font = std::make_unique<captionfit::ProgramFont>();
        sessionfix::openFresh();
        delete App()->loginWindow();
        sessionfix::login(5);
    }
    void cleanupTestCase() { font.reset(); }

    void captionsFit_data()
    {
        QTest::addColumn<int>("window");
        // The row carries an index because a plain int needs no metatype registration: "login" is
        // 0, "print progress" is 14.
        for (int i = 0; i < windows().size(); ++i) QTest::newRow(qPrintable(windows()[i].first)) << i;
    }
    void captionsFit()
    {
        QFETCH(int, window);
        // The window has no parent, so this pointer owns it and deletes it even when a failed
        // check returns early.
        std::unique_ptr<QWidget> w(windows()[window].second());
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QStringList found = captionfit::misfits(w.get());
        // One misfit per line, so a single failure lists everything wrong in that window.
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        w->hide();
    }

    // The measure itself: a label one character too narrow is found.
    void misfitsAreFound()
    {
        QWidget w;
        auto *l = new QLabel("CONFIRM PASSWORD", &w);
        l->setObjectName("lbl_confirm");
        // Exactly the measured width, the narrowest that must still count as fitting.
        l->setFixedWidth(captionfit::textWidth(l->font(), l->text()));
        auto *p = new QComboBox(&w);
        p->setObjectName("pop_question");
        // Two rows of different length: at 120 pixels the question is reported and "x" is not.
        p->addItems({"What was your childhood nickname?", "x"});
        p->move(0, 40);
        p->setFixedWidth(120);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList found = captionfit::misfits(&w);
        // One result means the label at its exact width was accepted.
        QCOMPARE(found.size(), 1);
        QVERIFY(found.first().startsWith("pop_question: What was your childhood nickname?"));
        // Two pixels less tips the label over the limit. The pop-up is still reported, hence two
        // results, with the label, created first, ahead of it.
        l->setFixedWidth(l->width() - 2);
        found = captionfit::misfits(&w);
        QCOMPARE(found.size(), 2);
        QVERIFY(found.first().startsWith("lbl_confirm: CONFIRM PASSWORD"));
    }
};

HALVORN_TEST_MAIN(tst_captions)
#include "tst_captions.moc"
