// Keyed pop-ups: the fixed lists with their keys, showing and reading keys,
// the previous key during a user's choice, the export file name, and the
// unit pop-ups' conversions.
#include "TestMain.h"

#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldFile.h"
#include "records/rbc_popmRrcd.h"
#include "records/rbc_popmHunt.h"
#include "records/rbc_popmWunt.h"

#include <memory>

namespace {

// Maps the name in a test's data to a new pop-up, so that one test body can run over several
// classes. The pop-up comes back filled: the tests read its rows right after this call and open
// nothing themselves.
std::unique_ptr<rbc_popmRrcd> make(const QString &kind)
{
    if (kind == "SQry") return std::make_unique<rbc_popmSQry>();
    if (kind == "Frmt") return std::make_unique<rbc_popmFrmt>();
    if (kind == "Refr") return std::make_unique<rbc_popmRefr>();
    if (kind == "Blood") return std::make_unique<rbc_popmBlood>();
    if (kind == "Marital") return std::make_unique<rbc_popmMarital>();
    if (kind == "Wunt") return std::make_unique<rbc_popmWunt>();
    if (kind == "Hunt") return std::make_unique<rbc_popmHunt>();
    // qFatal ends the program, which is why no return follows. A kind named in a data table needs
    // its line above, or the whole run stops here.
    qFatal("no pop-up %s", qPrintable(kind));
}

// Every row as "text=key".
QStringList rowsOf(const QComboBox &pop)
{
    QStringList out;
    // toInt() gives 0 for a row without data as well as for key 0, so an expected "=0" stands for
    // an empty text whose key reads as 0.
    for (int row = 0; row < pop.count(); ++row)
        out << pop.itemText(row) + "=" + QString::number(pop.itemData(row).toInt());
    return out;
}

// The user picks a row by its text.
void pick(QComboBox &pop, const QString &text)
{
    // findText with its default flags matches the whole text and its case, unlike setChoice, which
    // the tests below call with texts in another case.
    const int row = pop.findText(text);
    QVERIFY2(row >= 0, qPrintable(text));
    // Setting the current index from outside counts as the user's choice: it reaches rcrdChanged,
    // which setKey and setChoice do not.
    pop.setCurrentIndex(row);
}

// Records what a subclass sees while it answers a user's choice.
class BloodSpy : public rbc_popmBlood {
public:
    using rbc_popmRrcd::prevKey;
    QStringList seen;
    void rcrdChanged() override
    {
        // Noted before the base class answers, while prevKey still holds the old key. With key 2
        // shown and "AB" picked this adds "get 4 prev 2".
        seen << QString("get %1 prev %2").arg(getKey()).arg(prevKey());
        rbc_popmBlood::rcrdChanged();
    }
};

// A keyed pop-up with a given list and default row.
class Listed : public rbc_popmRrcd {
public:
    // Virtual calls made by open() inside this constructor reach the overrides below, but not
    // those of a class derived from this one. The list and default are initialised first because
    // open() reads both.
    Listed(const QString &list, int def) : m_list(list), m_def(def) { open(); }
    using rbc_popmRrcd::prevKey;
    // Counts the calls to rcrdInit, which come when the list text is empty and not when it names
    // items.
    int inits = 0;

protected:
    // Items are parted by "%" and a leading "!" hides one. An item's key is its place in this text
    // counted from 1, hidden items included.
    QString rcrdList() override { return m_list; }
    // Counts the rows shown, from 0, and is no key: over "!a%b%!c%d" row 1 is "d", whose key is 4.
    int rcrdDefault() override { return m_def; }
    void rcrdInit() override { ++inits; }

private:
    QString m_list;
    int m_def;
};

// The order carries the keys: the question at index i has key i + 1, so index 10 is key 11 and the
// last of the thirteen is key 13. A question put in the middle would shift the keys after it.
QStringList questions()
{
    return {"What was your childhood nickname?",
            "What is the name of your favorite childhood friend?",
            "What school did you attend for sixth grade?",
            "What was the name of your first stuffed animal?",
            "In what town was your first job?",
            "What is your spouse's mother's maiden name?",
            "What was your dream job as a child?",
            "Who was your childhood hero?",
            "What is your mother's maiden name?",
            "What is your mother's middle name?",
            "What is your pet's name?",
            "What is the name of the High School you graduated from?",
            "What is the name of the first school you attended?"};
}

} // namespace

// Most tests come as a pair, a _data function with the cases and a body that Qt Test runs once for
// each of them. A body makes its own pop-up, so no key or row carries over from one case to the
// next.
class tst_keyedpopups : public QObject {
    Q_OBJECT
private slots:
    // Lists the rows each pop-up must show, in order and with their keys, so a renamed, moved or
    // newly hidden item fails here.
    void fixedLists_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("opensOn"); // the row shown after opening and after setKey(0)
        QTest::addColumn<bool>("none");   // its first row is "not given", key 0
        QStringList sqry;
        // Keys count from 1 while the list index counts from 0: the first question becomes "...=1"
        // and the thirteenth "...=13".
        for (int i = 0; i < questions().size(); ++i) sqry << questions()[i] + "=" + QString::number(i + 1);
        QTest::newRow("security question") << "SQry" << sqry << 0 << false;
        QTest::newRow("export format") << "Frmt" << QStringList{"CSV=1", "iCal=2", "HTML=3", "XML=4"} << 0 << false;
        // A fact about the person shows its empty first row, "not given",
        // until one is chosen, and can be taken back to it.
        QTest::newRow("contact relation")
            << "Refr" << QStringList{"=0", "Spouse=1", "Parent=2", "Relative=3", "Legal=4"} << 0 << true;
        // With the empty row at the top, row number and key are the same in this list: "AB" is row
        // 4 and key 4.
        QTest::newRow("blood group") << "Blood" << QStringList{"=0", "O=1", "A=2", "B=3", "AB=4"} << 0 << true;
        QTest::newRow("marital status") << "Marital"
                                        << QStringList{"=0",        "Single=1",    "Married=2",  "Cohabit=3",
                                                       "Widowed=4", "Separated=5", "Divorced=6"}
                                        << 0 << true;
        // Grams keep key 1 although no row shows them, so the keys here start at 2 and row 0 holds
        // key 2. Code that took row + 1 for the key would be wrong by one.
        QTest::newRow("weight unit, grams hidden")
            << "Wunt" << QStringList{"kilograms=2", "pounds=3", "stones=4"} << 0 << false;
        QTest::newRow("height unit, meters hidden")
            << "Hunt" << QStringList{"centimeters=2", "feet=3", "inches=4"} << 0 << false;
    }
    void fixedLists()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, rows);
        QFETCH(int, opensOn);
        QFETCH(bool, none);
        auto pop = make(kind);
        QCOMPARE(rowsOf(*pop), rows);
        // It opens on its first row; the key shown is the previous key.
        const qint32 key = pop->itemData(opensOn).toInt();
        QCOMPARE(pop->currentIndex(), opensOn);
        // In a "not given" list the first row's own key is 0 too, so both branches ask for the key
        // of the row shown.
        QCOMPARE(pop->getKey(), none ? 0 : key);
        int changes = 0;
        pop->on_rcrdChanged = [&] { ++changes; };
        // Moving to the last row first gives setKey(0) something to undo. For the weight units the
        // row goes from stones, key 4, to kilograms, so getKey gives 2 and not the 0 just set.
        pop->setKey(pop->itemData(pop->count() - 1).toInt()); // the last key, then none again
        pop->setKey(0);
        QCOMPARE(pop->currentIndex(), opensOn);
        QCOMPARE(pop->getKey(), key);
        // Neither setKey call may count as a change; the handler is for the user's choices.
        QCOMPARE(changes, 0);
        // The steps below rely on row 0 meaning "not given" and row 1 having key 1, which does not
        // hold for the unit lists.
        if (!none) return;
        // From "not given", a person's first step down the keyboard chooses the
        // first fact; Home takes it back to "not given", as a choice of theirs.
        QTest::keyClick(pop.get(), Qt::Key_Down);
        QCOMPARE(pop->currentIndex(), 1);
        QCOMPARE(pop->getKey(), 1);
        QCOMPARE(changes, 1);
        QTest::keyClick(pop.get(), Qt::Key_Home);
        QCOMPARE(pop->currentIndex(), 0);
        QCOMPARE(pop->getKey(), 0);
        QCOMPARE(pop->currentText(), QString());
        // Going back to "not given" is reported like choosing a fact, hence the second change.
        QCOMPARE(changes, 2);
    }

    // Three outcomes are told apart: a key with a row shows it, key 0 shows the first row, and a
    // key without a row leaves the row alone.
    void setKey_data()
    {
        QTest::addColumn<QString>("kind");
        // Chosen to differ from the row a wrong fallback would show, so that "keeps the row"
        // cannot pass by falling back to the first row.
        QTest::addColumn<int>("before"); // key shown first
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("getKey");
        QTest::newRow("blood group AB") << "Blood" << 1 << 4 << "AB" << 4;
        QTest::newRow("blood group 0 shows none") << "Blood" << 4 << 0 << "" << 0;
        QTest::newRow("marital 0 shows none") << "Marital" << 2 << 0 << "" << 0;
        QTest::newRow("relation 0 shows none") << "Refr" << 1 << 0 << "" << 0;
        // getKey answers from the row shown, not from the number last given: after setKey(9) it
        // still reads 3 for "B".
        QTest::newRow("blood group 9 keeps the row") << "Blood" << 3 << 9 << "B" << 3;
        QTest::newRow("blood group -1 keeps the row") << "Blood" << 2 << -1 << "A" << 2;
        // This list has no row for 0, so its first row stands in and getKey reads 1 from then on.
        QTest::newRow("stored format 0 shows CSV") << "Frmt" << 3 << 0 << "CSV" << 1;
        QTest::newRow("format XML") << "Frmt" << 1 << 4 << "XML" << 4;
        QTest::newRow("marital 6") << "Marital" << 1 << 6 << "Divorced" << 6;
        QTest::newRow("relation 3") << "Refr" << 1 << 3 << "Relative" << 3;
        QTest::newRow("question 13") << "SQry" << 1 << 13 << questions().last() << 13;
        QTest::newRow("question 14 keeps the row") << "SQry" << 2 << 14 << questions()[1] << 2;
        // A hidden item's key is treated as one without a row, unlike key 0 in the next case,
        // which moves to the first row.
        QTest::newRow("hidden grams keeps the row") << "Wunt" << 2 << 1 << "kilograms" << 2;
        QTest::newRow("weight 0 shows kilograms") << "Wunt" << 4 << 0 << "kilograms" << 2;
        QTest::newRow("hidden meters keeps the row") << "Hunt" << 3 << 1 << "feet" << 3;
        QTest::newRow("height inches") << "Hunt" << 2 << 4 << "inches" << 4;
    }
    void setKey()
    {
        QFETCH(QString, kind);
        QFETCH(int, before);
        QFETCH(int, key);
        auto pop = make(kind);
        int changes = 0;
        pop->on_rcrdChanged = [&] { ++changes; };
        // Both keys are given by code, so the count must still be 0 at the end, whichever row
        // results.
        pop->setKey(before);
        pop->setKey(key);
        QTEST(pop->currentText(), "shown");
        QTEST(int(pop->getKey()), "getKey");
        QCOMPARE(changes, 0);
    }

    // Follows the previous key through a user's choice, a key without a row and a choice made by
    // code. It is kept apart from the row shown, so the two can differ.
    void previousKeyDuringUserChoice()
    {
        BloodSpy pop;
        QCOMPARE(pop.prevKey(), 0);
        pop.setKey(2);
        pick(pop, "AB");
        // During the choice getKey already gives the new key and prevKey the old one; a subclass
        // that needs both has to read them at this moment.
        QCOMPARE(pop.seen, QStringList{"get 4 prev 2"});
        QCOMPARE(pop.getKey(), 4);
        // Once the choice has been answered, the previous key has caught up with the row.
        QCOMPARE(pop.prevKey(), 4);
        // Keys given by code and rows chosen by code raise nothing; setChoice
        // leaves the previous key.
        pop.setKey(9);
        // The previous key takes the number given even when no row has it, so here it is 9 while
        // the row stays "AB".
        QCOMPARE(pop.prevKey(), 9);
        QCOMPARE(pop.currentText(), "AB");
        // setChoice finds its row whatever the case, so "b" shows "B" with key 3.
        pop.setChoice(QStringLiteral("b"));
        QCOMPARE(pop.getKey(), 3);
        QCOMPARE(pop.prevKey(), 9);
        QCOMPARE(pop.seen.size(), 1);
        pick(pop, "O");
        // The old key reported is 9, the last one given through setKey, and not 3, the key of the
        // row that was showing.
        QCOMPARE(pop.seen.last(), "get 1 prev 9");
    }

    void defaultRow_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("def");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::newRow("second row") << "a%b%c" << 1 << 1 << 2;
        // A default outside the rows is brought to the nearest end: 7 becomes row 2, the last of
        // three, and -2 in the next case becomes row 0.
        QTest::newRow("past the last row") << "a%b%c" << 7 << 2 << 3;
        QTest::newRow("negative") << "a%b%c" << -2 << 0 << 1;
        // The rows shown are b with key 2 and d with key 4; default 1 counts these rows, so it
        // opens on d.
        QTest::newRow("hidden items keep positions") << "!a%b%!c%d" << 1 << 1 << 4;
        // With no row to show, the index is -1 and the key reads 0.
        QTest::newRow("all hidden") << "!a%!b" << 0 << -1 << 0;
    }
    void defaultRow()
    {
        QFETCH(QString, list);
        QFETCH(int, def);
        Listed pop(list, def);
        QTEST(pop.currentIndex(), "row");
        QTEST(int(pop.getKey()), "key");
        // Opening sets the previous key to the key of the row shown, so the first choice
        // afterwards has a true old key.
        QTEST(int(pop.prevKey()), "key");
        // Holds for the list whose items are all hidden too: what calls rcrdInit is an empty list
        // text, not an empty pop-up.
        QCOMPARE(pop.inits, 0);
    }

    // An empty list text makes open() call rcrdInit so that a subclass can add rows itself. This
    // one adds none, which leaves the pop-up empty with key 0.
    void emptyListFillsItself()
    {
        Listed pop(QString(), 0);
        QCOMPARE(pop.inits, 1);
        QCOMPARE(pop.count(), 0);
        QCOMPARE(pop.getKey(), 0);
        pop.open(); // opens once
        QCOMPARE(pop.inits, 1);
    }

    void securityQuestionByText()
    {
        rbc_popmSQry pop;
        // No question has this text, so the row stays on the first one and its key 1.
        pop.setChoice(QStringLiteral("What is your favourite colour?"));
        QCOMPARE(pop.getKey(), 1);
        // The text is found although it comes in capitals, and the pop-up then shows its own
        // spelling. Index 10 gives key 11.
        pop.setChoice(questions()[10].toUpper());
        QCOMPARE(pop.currentText(), questions()[10]);
        QCOMPARE(pop.getKey(), 11);
    }

    void exportNameFromFormatPopup_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        // A stored 0 ends as .csv because the pop-up shows CSV for it.
        QTest::newRow("stored 0") << 0 << "journal.csv";
        QTest::newRow("CSV") << 1 << "journal.csv";
        QTest::newRow("iCal") << 2 << "journal.ics";
        QTest::newRow("HTML") << 3 << "journal.htm";
        QTest::newRow("XML") << 4 << "journal.xml";
    }
    void exportNameFromFormatPopup()
    {
        QFETCH(int, key);
        rbc_popmFrmt pop;
        rbc_efldFile field;
        // The field asks for the pop-up through this handler. The lambda holds a reference, so the
        // pop-up is declared before the field and outlives it.
        field.on_exportFormat = [&]() -> QComboBox * { return &pop; };
        // The spaces around the name must not reach the file name.
        field.setString(" journal ");
        pop.setKey(key);
        QTEST(field.exportName(), "name");
    }

    // Each entry in choices is picked in turn, and the entry at the same place in values is the
    // field's text after it; the two lists must have the same length.
    void unitConversion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QStringList>("values");
        // Shown as every measure is: hundredths, no trailing zeros.
        QTest::newRow("70 kg to pounds") << "Wunt" << 2 << "70" << QStringList{"pounds"} << QStringList{"154.32"};
        // 150 × 0.45359237 = 68.0389, shown as 68.04.
        QTest::newRow("150 lb to kilograms") << "Wunt" << 3 << "150" << QStringList{"kilograms"} << QStringList{"68.04"};
        QTest::newRow("154.3 lb to stones") << "Wunt" << 3 << "154.3" << QStringList{"stones"} << QStringList{"11.02"};
        // 11 stones are 11 × 14 = 154 pounds, shown without decimals, and 69.853 kilograms, shown
        // as 69.85.
        QTest::newRow("11 st to pounds, kilograms")
            << "Wunt" << 4 << "11" << QStringList{"pounds", "kilograms"} << QStringList{"154", "69.85"};
        // Key 1 has no row, so the pop-up shows kilograms, yet the number is converted from grams:
        // 70000 g are 70 kg or 154.32 pounds. Converting from the unit shown would give 154323.58.
        QTest::newRow("stored grams to pounds")
            << "Wunt" << 1 << "70000" << QStringList{"pounds"} << QStringList{"154.32"};
        // A number in no unit stands in the first unit chosen; the second choice converts.
        QTest::newRow("stored 0: first choice converts nothing")
            << "Wunt" << 0 << "70.04" << QStringList{"pounds", "kilograms"} << QStringList{"70.04", "31.77"};
        // The inches come from the 180 typed: 180 / 2.54 = 70.87. Starting from the rounded 5.91
        // feet would give 70.92.
        QTest::newRow("180 cm to feet, inches")
            << "Hunt" << 2 << "180" << QStringList{"feet", "inches"} << QStringList{"5.91", "70.87"};
        // Each choice converts from the number typed, and its own unit brings it back as typed.
        QTest::newRow("168 cm to feet and back")
            << "Hunt" << 2 << "168" << QStringList{"feet", "centimeters"} << QStringList{"5.51", "168"};
        QTest::newRow("5.5 ft to cm, inches and back")
            << "Hunt" << 3 << "5.5" << QStringList{"centimeters", "inches", "feet"}
            << QStringList{"167.64", "66", "5.5"};
        // 62.55 kg are 137.899 pounds; rounded to 137.90, the text drops the last zero.
        QTest::newRow("62.55 kg to pounds, stones and back")
            << "Wunt" << 2 << "62.55" << QStringList{"pounds", "stones", "kilograms"}
            << QStringList{"137.9", "9.85", "62.55"};
        QTest::newRow("stored 0: back to the first choice")
            << "Wunt" << 0 << "70.04" << QStringList{"pounds", "kilograms", "pounds"}
            << QStringList{"70.04", "31.77", "70.04"};
        QTest::newRow("6 ft to inches, centimeters")
            << "Hunt" << 3 << "6" << QStringList{"inches", "centimeters"} << QStringList{"72", "182.88"};
        QTest::newRow("stored meters to feet") << "Hunt" << 1 << "1.8" << QStringList{"feet"} << QStringList{"5.91"};
        // 15.11 / 2.54 = 5.9488, which rounds up to 5.95.
        QTest::newRow("to hundredths") << "Hunt" << 2 << "15.11" << QStringList{"inches"} << QStringList{"5.95"};
        // Leading spaces are skipped and the text after the number is dropped: 12.5 kg give
        // 27.5578 pounds, so 27.56.
        QTest::newRow("leading number of the text")
            << "Wunt" << 2 << "  12.5 kg" << QStringList{"pounds"} << QStringList{"27.56"};
        // No number: nothing to convert, the text stays for Save to refuse or store as none.
        QTest::newRow("not a number") << "Wunt" << 2 << "heavy" << QStringList{"pounds"} << QStringList{"heavy"};
        QTest::newRow("a small value") << "Wunt" << 3 << "0.3" << QStringList{"kilograms"} << QStringList{"0.14"};
        QTest::newRow("empty") << "Hunt" << 2 << "" << QStringList{"feet"} << QStringList{""};
        // The sign is kept: -12 inches are -1 foot.
        QTest::newRow("negative") << "Hunt" << 4 << "-12" << QStringList{"feet"} << QStringList{"-1"};
    }
    void unitConversion()
    {
        QFETCH(QString, kind);
        QFETCH(int, stored);
        QFETCH(QString, value);
        QFETCH(QStringList, choices);
        QFETCH(QStringList, values);
        auto pop = make(kind);
        // The cast is unchecked, so the data may name just the kinds derived from rbc_popmUnit,
        // here Wunt and Hunt.
        auto *unit = static_cast<rbc_popmUnit *>(pop.get());
        rbc_efldCore field;
        // One log takes the events of both the field and the pop-up, so the comparison at the end
        // checks their order as well as their number.
        QStringList log;
        field.on_coreChanged = [&] { log << "field " + field.text(); };
        unit->on_valueField = [&] { return &field; };
        unit->on_valueChanged = [&] { log << "valueChanged"; };
        // The text goes in before the unit, so the next check can show that setKey leaves it
        // alone. Neither call may add to the log.
        field.setString(value);
        pop->setKey(stored);
        QCOMPARE(field.text(), value); // showing a stored unit converts nothing
        QStringList expected;
        QString before = value;
        for (int i = 0; i < choices.size(); ++i) {
            pick(*pop, choices[i]);
            QCOMPARE(field.text(), values[i]);
            // For 70.04 with no stored unit, choosing pounds leaves the text as it was: the log
            // gets "valueChanged" alone. When the text does change, the field's event comes first.
            if (values[i] != before) expected << "field " + values[i]; // a text left as it was raises nothing
            expected << "valueChanged";
            before = values[i];
        }
        QCOMPARE(log, expected);
    }

    // Without a field to convert, a choice still sets the key but valueChanged is not raised.
    void unitWithoutField()
    {
        rbc_popmWunt pop;
        int changed = 0;
        pop.on_valueChanged = [&] { ++changed; };
        pick(pop, "stones");
        QCOMPARE(changed, 0);
        QCOMPARE(pop.getKey(), 4);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output included below has to come
// after it.
HALVORN_TEST_MAIN(tst_keyedpopups)
#include "tst_keyedpopups.moc"
