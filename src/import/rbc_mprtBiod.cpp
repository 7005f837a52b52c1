/*
 * Looks up sections of the bio last read and hands them out as pointers into the importer's own
 * record, so closing or beginning anew empties them.
 */
#include "rbc_mprtBiod.h"

#include "core/kvJL_logn.h"

bool rbc_mprtBiod::hasBiod(qint32 userId) const
{
    return pOpen && userId != 0 && pBio.hasLogin && pBio.loginId == App()->userID();
}

const mImportRecords::Section *rbc_mprtBiod::getBiod(const QString &section) const
{
    if (!pOpen) return nullptr;
    const mImportRecords::Section *s = nullptr;
    if (section == QLatin1String("gnrl")) s = &pBio.gnrl;
    else if (section == QLatin1String("medi")) s = &pBio.medi;
    else if (section == QLatin1String("refr")) s = &pBio.refr;
    else if (section == QLatin1String("logn")) s = &pBio.logn;
    // An unknown name and a section without columns both give null.
    return s && !s->isEmpty() ? s : nullptr;
}
