#include "rbc_prntClas.h"

#include "rbc_prntPage.h"

void rbc_prntClas::printLine(int level, const QString &text)
{
    const rbc_prntPage *g = prntOutput();
    if (g && !text.isEmpty() && pageUsed() && prntLinePos() + g->textDescent() > marginBottom()) nextPage();
    rbc_prntCore::printLine(level, text);
}
