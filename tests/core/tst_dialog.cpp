// Message boxes as they show on screen: a text whose word is longer than a
// line (a long file name) wraps inside the box, never cut at its edge; what
// was shown is logged as it was given; every box and question has a title; a
// key held down over a question presses once.
#include "HeldKey.h"
#include "TestMain.h"

#include "core/mDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QTimer>

#include <memory>

class tst_dialog : public QObject {
    Q_OBJECT
private slots:
    void longWordsWrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("info");
        const QString name = QString(246, 'n') + QStringLiteral(".csv");
        QTest::newRow("a 250-byte name in the text")
            << QStringLiteral("A file named \"%1\" already exists. Do you want to replace it?").arg(name) << QString();
        QTest::newRow("a long name in the explanation")
            << QStringLiteral("Replace it?")
            << QStringLiteral("It is named \"%1\".").arg(QString(200, QChar(0x00E9)));
        // Mathematical letters, each two UTF-16 units, after one of one: never broken between their units.
        QTest::newRow("letters beyond the basic plane")
            << QStringLiteral("x") + QString::fromUtf8("\xF0\x9D\x90\x9A").repeated(150) << QString();
    }
    void longWordsWrap()
    {
        QFETCH(QString, text);
        QFETCH(QString, info);
        mDialog::setAnswerer({}); // the real box
        QStringList cut;
        bool seen = false;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            look.stop();
            seen = true;
            const QRect screen = box->screen()->availableGeometry();
            if (box->frameGeometry().width() > screen.width()) cut << QStringLiteral("the box");
            for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                const auto *label = box->findChild<QLabel *>(QLatin1String(name));
                if (!label || !label->isVisible()) continue;
                if (label->minimumSizeHint().width() > label->width()) cut << QLatin1String(name);
                const QString shown = label->text();
                for (qsizetype i = 1; i < shown.size(); ++i)
                    if (shown[i].isLowSurrogate() && !shown[i - 1].isHighSurrogate())
                        cut << QStringLiteral("a character split");

            }
            box->done(0);
        });
        look.start();
        mDialog::show(nullptr, mDialog::Icon::Caution, QStringLiteral("Halvorn"), text, info,
                      {QStringLiteral("Replace"), QStringLiteral("Cancel")});
        mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
        QVERIFY(seen);
        QCOMPARE(cut, QStringList());

        // The log keeps the text as given.
        mDialog::resetLog();
        mDialog::show(nullptr, mDialog::Icon::Caution, QStringLiteral("Halvorn"), text, info);
        QCOMPARE(mDialog::shownLog().value(0).text, text);
        QCOMPARE(mDialog::shownLog().value(0).info, info);
    }

    // A question or a box given no title takes the title of the window it stands over, else the program's.
    void everyBoxHasATitle_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("window"); // the parent's title; none: no parent
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("title");
        QTest::newRow("a title given") << "Import Alert" << "Ann Lee" << false << "Import Alert";
        QTest::newRow("none, over a window") << "" << "Ann Lee" << false << "Ann Lee";
        QTest::newRow("a question over a window") << "" << "Ann Lee" << true << "Ann Lee";
        QTest::newRow("a question over an untitled window") << "" << "" << true << "Halvorn";
        QTest::newRow("none, no window") << "" << QString() << false << "Halvorn";
    }
    void everyBoxHasATitle()
    {
        QFETCH(QString, given);
        QFETCH(QString, window);
        QFETCH(bool, question);
        QFETCH(QString, title);
        std::unique_ptr<QWidget> parent;
        if (!window.isNull()) {
            parent = std::make_unique<QWidget>();
            parent->setWindowTitle(window);
            parent->show();
        }
        // The real box, then the log.
        mDialog::setAnswerer({});
        QString onScreen = QStringLiteral("<not shown>");
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            look.stop();
            onScreen = box->windowTitle();
            box->done(0);
        });
        look.start();
        const auto ask = [&] {
            if (question) mDialog::ask(parent.get(), mDialog::Icon::Caution, QStringLiteral("Delete it?"), {});
            else mDialog::show(parent.get(), mDialog::Icon::Note, given, QStringLiteral("Done."));
        };
        ask();
        mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });
        QCOMPARE(onScreen, title);
        mDialog::resetLog();
        ask();
        QCOMPARE(mDialog::shownLog().value(0).title, title);
    }

    // A key held down opens a question (a shortcut on its press, a button on
    // its release), its repeats coming as fresh presses: the question opens
    // once, takes none of them and is still open when the key comes up; the
    // next press answers it.
    void heldKeyAsksOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("answer"); // what that next press answers
        QTest::newRow("Return, a shortcut") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape, a shortcut") << int(Qt::Key_Escape) << false;
        QTest::newRow("Space on a button") << int(Qt::Key_Space) << true;
    }
    void heldKeyAsksOnce()
    {
        QFETCH(int, key);
        QFETCH(bool, answer);
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Ask"), &window);
        int asked = 0;
        QList<bool> answers;
        auto ask = [&] {
            ++asked;
            answers << mDialog::ask(&window, mDialog::Icon::Caution, QStringLiteral("Go on?"), QString());
        };
        QObject::connect(button, &QPushButton::clicked, &window, ask);
        if (key != Qt::Key_Space) {
            auto *shortcut = new QShortcut(QKeySequence(key), &window);
            QObject::connect(shortcut, &QShortcut::activated, &window, ask);
        }
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus();
        const mDialog::AnswererScope shownOnScreen({});
        int askedWhileHeld = -1;
        bool openWhenReleased = false;
        heldkey::holdThenPressAgain(
            key, 12,
            [&] {
                askedWhileHeld = asked;
                openWhenReleased = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
            },
            {});
        QCOMPARE(askedWhileHeld, 1);
        QVERIFY(openWhenReleased);
        QCOMPARE(answers, QList<bool>{answer});
    }

    // Return opens a question and its release goes elsewhere (to the window
    // that had the keyboard and closed), its repeats coming as presses alone:
    // the repeats press nothing, and a press after a second with nothing of
    // the key between is a new one, which answers.
    void aPressAfterAReleaseThatWentElsewhere()
    {
        QWidget window;
        int asked = 0;
        QList<bool> answers;
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Return), &window);
        QObject::connect(shortcut, &QShortcut::activated, &window, [&] {
            ++asked;
            answers << mDialog::ask(&window, mDialog::Icon::Caution, QStringLiteral("Go on?"), QString());
        });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const mDialog::AnswererScope shownOnScreen({});
        const quint64 t = heldkey::freshTime();
        int askedWhileHeld = -1;
        bool openAfterRepeats = false;
        heldkey::runSteps({
            [=] { heldkey::send(QEvent::KeyPress, Qt::Key_Return, t); },
            [=] { heldkey::send(QEvent::KeyPress, Qt::Key_Return, t + 660); },
            [=] { heldkey::send(QEvent::KeyPress, Qt::Key_Return, t + 700); },
            [&] {
                askedWhileHeld = asked;
                openAfterRepeats = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
            },
            [=] { heldkey::send(QEvent::KeyPress, Qt::Key_Return, t + 1800); },
            [=] { heldkey::send(QEvent::KeyRelease, Qt::Key_Return, t + 1880); },
        });
        QCOMPARE(askedWhileHeld, 1);
        QVERIFY(openAfterRepeats);
        QCOMPARE(answers, QList<bool>{true});
    }
};

HALVORN_TEST_MAIN(tst_dialog)
#include "tst_dialog.moc"
