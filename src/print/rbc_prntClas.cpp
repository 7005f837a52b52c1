/*
 * Prints a category line, first starting a new page when its descent would cross the bottom limit.
 */
#include "rbc_prntClas.h"

#include "rbc_prntPage.h"

const QString rbc_prntClas::kTitle = QStringLiteral("Custom Health Categories");

void rbc_prntClas::printLine(int level, const QString &text)
{
    if (const rbc_prntPage *g = prntOutput(); g && !text.isEmpty()) breakBefore(g->textDescent());
    rbc_prntCore::printLine(level, text);
}
