#include "rbc_cmboImmu.h"

#include "controls/rbc_popmCore.h"

#include <QLineEdit>
#include <QStringList>

const QString rbc_cmboImmu::kList = QStringLiteral("Seasonal Influenza%H1N1%H1N1-Related%MMR%MMRV%-%Other...");
const QString rbc_cmboImmu::kOther = QStringLiteral("Other...");

rbc_cmboImmu::rbc_cmboImmu(QWidget *parent) : rbc_cmboCore(parent)
{
    Event_Open();
    // "Other..." picked from the list asks for a name: it stands selected, so
    // the name typed next replaces it rather than following it.
    connect(this, &QComboBox::activated, this, [this](int row) {
        if (lineEdit() && itemData(row).isValid() && itemData(row).toInt() == 0) lineEdit()->selectAll();
    });
}

void rbc_cmboImmu::Event_Open()
{
    const QStringList items = kList.split(QLatin1Char('%'));
    for (int i = 1; i <= items.size(); ++i) {
        const QString &item = items[i - 1]; // the list's items carry no blanks to trim
        if (item == QLatin1String("-")) insertSeparator(count());
        else addItem(item, item == kOther ? 0 : i);
    }
}

qint32 rbc_cmboImmu::getKey() const
{
    const int row = chosenRow();
    return row < 0 ? qint32(kList.count(QLatin1Char('%')) + 1) : itemData(row).toInt();
}

void rbc_cmboImmu::setRecord(qint32, const QString &name)
{
    for (int row = 0; row < count(); ++row) {
        // Separator rows carry no key and are never chosen.
        if (itemData(row).isValid() && rbc_choice::same(itemText(row), name)) return setChoice(row);
    }
    setChoice(count() - 1);
    setChoice(name);
}
