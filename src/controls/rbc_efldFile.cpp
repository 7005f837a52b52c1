/*
 * Appends an extension to the trimmed field text, reading the pop-up's current row at each call.
 */
#include "rbc_efldFile.h"

#include <QComboBox>

QString rbc_efldFile::exportName()
{
    const QString name = text().trimmed();
    const QComboBox *pop = exportFormat();
    if (!pop) return name;
    // With no current row the key is 0, which ends in ".txt".
    const int key = pop->currentIndex() < 0 ? 0 : pop->currentData().toInt();
    switch (key) {
    case 1: return name + QStringLiteral(".csv");
    case 2: return name + QStringLiteral(".ics");
    case 3: return name + QStringLiteral(".htm");
    case 4: return name + QStringLiteral(".xml");
    default: return name + QStringLiteral(".txt");
    }
}
