/*
 * Checks the font size and font name pop-ups: their rows, the row chosen on opening, and how a
 * choice reaches a preview label and the owner. Owner answers the preview event with its label and
 * counts the two change events. A choice made by code updates row and label without raising
 * fontChanged, while a key press raises it once and leaves coreChanged at 0. Expected names are
 * read from the installed families, so the name tests adapt to the machine.
 */
#include "TestMain.h"
#include "controls/rbc_popmFSiz.h"
#include "controls/rbc_popmFnom.h"

#include <QFontDatabase>
#include <QLabel>

// A pop-up wired to a preview label, counting the owner's events.
template <class Popup>
struct Owner {
    Popup popup;
    QLabel label{QStringLiteral("The quick brown fox")};
    int fontChanged = 0;
    int coreChanged = 0;
    Owner()
    {
        popup.on_fontPreview = [this] { return &label; };
        popup.on_fontChanged = [this] { ++fontChanged; };
        popup.on_coreChanged = [this] { ++coreChanged; };
    }
    // The Down key moves the choice one row, for example from 11 to 12 in the size pop-up. This
    // stands for the user's route, the one that raises fontChanged.
    void userPicksNext()
    {
        popup.show();
        QTest::keyClick(&popup, Qt::Key_Down);
    }
};

class tst_fontpopup : public QObject {
    Q_OBJECT
private slots:
    void sizeRows()
    {
        rbc_popmFSiz sizes;
        QStringList rows;
        for (int i = 0; i < sizes.count(); ++i) rows << sizes.itemText(i);
        // The 9 is padded to two characters, so a lookup by the plain text "9" would miss its row.
        QCOMPARE(rows, (QStringList{" 9", "10", "11", "12", "14", "16", "18", "20"}));
        QCOMPARE(sizes.getSize(), 11); // chosen on opening
    }

    void setSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("preview");
        QTest::newRow("9: the row with a leading space") << 9 << " 9" << 9 << 9;
        QTest::newRow("20") << 20 << "20" << 20 << 20;
        // A size without a row leaves the choice at 11 but still sets the label to 13.
        QTest::newRow("13: no row, previewed all the same") << 13 << "11" << 11 << 13;
        QTest::newRow("0: nothing") << 0 << "11" << 11 << 7;
        QTest::newRow("-5: nothing") << -5 << "11" << 11 << 7;
    }
    void setSize()
    {
        QFETCH(int, size);
        QFETCH(QString, row);
        QFETCH(int, chosen);
        QFETCH(int, preview);
        Owner<rbc_popmFSiz> owner;
        QFont small = owner.label.font();
        // No row has size 7, so a label still at 7 proves that setSize did not touch it.
        small.setPointSize(7);
        owner.label.setFont(small);
        owner.popup.setSize(size);
        QCOMPARE(owner.popup.currentText(), row);
        QCOMPARE(owner.popup.getSize(), chosen);
        QCOMPARE(owner.label.font().pointSize(), preview);
        QCOMPARE(owner.fontChanged, 0);
    }

    void userChoiceOfSize()
    {
        Owner<rbc_popmFSiz> owner;
        owner.userPicksNext();
        QCOMPARE(owner.popup.getSize(), 12);
        QCOMPARE(owner.label.font().pointSize(), 12);
        QCOMPARE(owner.fontChanged, 1);
        QCOMPARE(owner.coreChanged, 0); // taken over by the pop-up
        rbc_popmFSiz alone;             // without a preview label the choice still counts
        alone.show();
        QTest::keyClick(&alone, Qt::Key_Up);
        QCOMPARE(alone.getSize(), 10);
    }

    void fontNames()
    {
        Owner<rbc_popmFnom> owner;
        const QStringList families = QFontDatabase::families();
        QVERIFY(!families.isEmpty());
        // Only the first families.size() rows are compared, which leaves room for a stored font
        // added after them.
        for (int i = 0; i < families.size(); ++i) QCOMPARE(owner.popup.itemText(i), families.at(i));

        // An installed family named in other letter case chooses its row.
        const QString installed = families.constLast();
        owner.popup.setFont(installed.toUpper());
        QCOMPARE(owner.popup.currentText(), installed);
        QCOMPARE(owner.label.font().family(), installed);
        owner.popup.setFont(QString()); // nothing
        QCOMPARE(owner.popup.currentText(), installed);
        QCOMPARE(owner.fontChanged, 0);

        owner.popup.setFont(families.constFirst());
        owner.userPicksNext();
        // The fallback to the first family keeps the lookup in range when only one is installed.
        QCOMPARE(owner.popup.currentText(), families.value(1, families.constFirst()));
        QCOMPARE(owner.label.font().family(), owner.popup.currentText());
        QCOMPARE(owner.fontChanged, 1);
        QCOMPARE(owner.coreChanged, 0);
    }

    void storedFontThatIsNotInstalledIsKept()
    {
        const QString stored = QStringLiteral("Helvetica");
        // An installed Helvetica would get an ordinary row, and the extra row counted below would
        // not exist.
        if (QFontDatabase::families().contains(stored, Qt::CaseInsensitive)) QSKIP("Helvetica is installed here");
        Owner<rbc_popmFnom> owner;
        QCOMPARE(owner.popup.currentText(), stored); // chosen on opening
        // Moves the choice away first, so the next call has to find the stored row again.
        owner.popup.setFont(QFontDatabase::families().constFirst());
        owner.popup.setFont(QStringLiteral("helvetica"));
        // What the owner saves back is the stored name, and it is offered once.
        QCOMPARE(owner.popup.currentText(), stored);
        QCOMPARE(owner.label.font().family(), stored);
        QCOMPARE(owner.popup.count(), QFontDatabase::families().size() + 1);
    }
};

HALVORN_TEST_MAIN(tst_fontpopup)
#include "tst_fontpopup.moc"
