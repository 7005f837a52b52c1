/*
 * Checks which events a check box reports to its owner, and how a group of linked boxes is read
 * and written as one bit mask. The helpers log each event as text, so a test compares the exact
 * events and their order. A mask call starts at the box it is made on and asks on_linkNext for the
 * following one, until there is none or the walk comes round again. Each box answers for the bit
 * given by its index.
 */
#include "TestMain.h"
#include "controls/rbc_chkbLink.h"

#include <QWidget>

// Records the events that a box raises to its owner.
struct Owner {
    QStringList log;
    void watch(rbc_chkbCore *box)
    {
        // The hooks hold the address of this Owner, so it must stay in place while the box can
        // still raise events.
        box->on_coreChanged = [this] { log << QStringLiteral("coreChanged"); };
        box->on_coreLock = [this](bool state) { log << QStringLiteral("coreLock(%1)").arg(state ? "true" : "false"); };
    }
};

// A window with a group of three linked boxes chk_bio_0..2.
struct Group {
    // Parent of the boxes and so their owner; the list below holds plain pointers.
    QWidget window;
    QList<rbc_chkbLink *> boxes;
    QStringList log;
    explicit Group(int count = 3)
    {
        for (int i = 0; i < count; ++i) {
            auto *box = new rbc_chkbLink(QStringLiteral("Box %1").arg(i), &window);
            box->setObjectName(QStringLiteral("chk_bio_%1").arg(i));
            box->on_linkNext = [this](rbc_chkbLink *asked) -> rbc_chkbLink * {
                // For box 0 this gives box 1; for box 2, n + 1 is 3, the size of the list, so null
                // ends the walk.
                const qsizetype n = boxes.indexOf(asked);
                return n + 1 < boxes.size() ? boxes.at(n + 1) : nullptr;
            };
            box->on_coreChanged = [this, i] { log << QStringLiteral("coreChanged %1").arg(i); };
            box->on_coreLock = [this, i](bool) { log << QStringLiteral("coreLock %1").arg(i); };
            boxes << box;
        }
    }
    QString checks() const
    {
        // Box 0 comes first, so the text reads from the lowest bit up: mask 4 shows as "001".
        QString s;
        for (auto *box : boxes) s += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

class tst_checkbox : public QObject {
    Q_OBJECT
private slots:
    void events_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        const QString lockT = QStringLiteral("coreLock(true)"), lockF = QStringLiteral("coreLock(false)"),
                      changed = QStringLiteral("coreChanged");
        QTest::newRow("user click on unchecked") << false << "click" << QStringList{lockT, changed};
        QTest::newRow("user click on checked") << true << "click" << QStringList{lockF, changed};
        // Setting the state by setState() raises coreLock but no coreChanged, whether or not the
        // state differs; setChecked() from code is reported like a click.
        QTest::newRow("setState to the same state") << false << "setState(false)" << QStringList{lockF};
        QTest::newRow("setState to the other state") << false << "setState(true)" << QStringList{lockT, lockT};
        QTest::newRow("value set by code without setState")
            << false << "setChecked(true)" << QStringList{lockT, changed};
    }
    void events()
    {
        QFETCH(bool, checked);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        rbc_chkbCore box(QStringLiteral("Print general details"), nullptr);
        box.adjustSize();
        box.show();
        // Done before watch(), so that this change is not logged.
        box.setChecked(checked);
        Owner owner;
        owner.watch(&box);
        if (action == QLatin1String("click")) QTest::mouseClick(&box, Qt::LeftButton);
        else if (action == QLatin1String("setState(false)")) box.setState(false);
        else if (action == QLatin1String("setState(true)")) box.setState(true);
        else box.setChecked(true);
        QCOMPARE(owner.log, expected);
        // The lock never outlives setState: a later click is reported again.
        owner.log.clear();
        QTest::mouseClick(&box, Qt::LeftButton);
        // value(1) gives an empty text when the log is too short, so a missing event fails the
        // comparison and does not stop the run.
        QCOMPARE(owner.log.value(1), QStringLiteral("coreChanged"));
    }

    void masks_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("checks");
        QTest::addColumn<int>("read");
        QTest::newRow("5") << 5 << "101" << 5;
        QTest::newRow("0") << 0 << "000" << 0;
        QTest::newRow("7") << 7 << "111" << 7;
        // 13 is 8 + 4 + 1. No box takes the 8, so 5 is read back.
        QTest::newRow("13: bit 3 has no box") << 13 << "101" << 5;
        QTest::newRow("2") << 2 << "010" << 2;
        QTest::newRow("-1: every bit") << -1 << "111" << 7;
    }
    void masks()
    {
        QFETCH(int, mask);
        QFETCH(QString, checks);
        QFETCH(int, read);
        Group group;
        group.boxes[1]->setChecked(true); // a state the mask must overwrite
        // Drops what the setChecked() above logged.
        group.log.clear();
        group.boxes[0]->setMask(mask);
        QCOMPARE(group.checks(), checks);
        QCOMPARE(group.boxes[0]->getMask(), read);
        // No coreChanged from setMask, and linked boxes never report coreLock.
        QCOMPARE(group.log, QStringList());
    }

    void linkedClickReportsChangeOnly()
    {
        Group group;
        group.window.show();
        group.boxes[2]->adjustSize();
        QTest::mouseClick(group.boxes[2], Qt::LeftButton);
        // The whole log is compared, so a coreLock from the linked box would fail here.
        QCOMPARE(group.log, QStringList{QStringLiteral("coreChanged 2")});
        QCOMPARE(group.boxes[0]->getMask(), 4);
    }

    void unansweredOrLoopingLinkEndsTheWalk()
    {
        Group group;
        group.boxes[0]->setMask(7);
        group.boxes[1]->on_linkNext = Hook<rbc_chkbLink *(rbc_chkbLink *)>(); // unanswered: the walk ends at box 1
        group.boxes[0]->setMask(0);
        // Boxes 0 and 1 were cleared before the walk ended, while box 2 keeps its check from mask
        // 7.
        QCOMPARE(group.checks(), QStringLiteral("001"));
        QCOMPARE(group.boxes[0]->getMask(), 0);
        QCOMPARE(group.boxes[2]->getMask(), 4); // a box alone reports its own bit
        // A group whose last box names the first again is walked once.
        group.boxes[1]->on_linkNext = [&group](rbc_chkbLink *) { return group.boxes[2]; };
        group.boxes[2]->on_linkNext = [&group](rbc_chkbLink *) { return group.boxes[0]; };
        group.boxes[0]->setMask(5);
        QCOMPARE(group.boxes[0]->getMask(), 5);
    }

    void indexComesFromTheName()
    {
        // Without a group or a link hook the box has only its own bit, taken from the number that
        // ends its name.
        rbc_chkbLink box;
        box.setObjectName(QStringLiteral("chk_conf_2"));
        QCOMPARE(box.index(), 2);
        box.setMask(4);
        QVERIFY(box.isChecked());
        box.setIndex(0);
        // The index set by code now counts instead of the name's. The box is still checked, so its
        // bit moves from 4 to 1.
        QCOMPARE(box.getMask(), 1);
    }
};

HALVORN_TEST_MAIN(tst_checkbox)
#include "tst_checkbox.moc"
