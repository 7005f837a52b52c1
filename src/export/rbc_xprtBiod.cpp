#include "rbc_xprtBiod.h"

#include "core/kvJL_logn.h"
#include "formats/mExportBiod.h"
#include "formats/mExportStream.h"
#include "formats/mExportText.h"
#include "store/mBiodata.h"
#include "store/mDatabase.h"

void rbc_xprtBiod::exportBiod(qint32 mask, qint32 userId)
{
    if (mExportStream *out = xoutStream()) writeBiod(*out, xoutFormat(), mask, userId);
}

void rbc_xprtBiod::writeBiod(mExportStream &out, qint32 format, qint32 mask, qint32 userId)
{
    if (mask <= 0) return;
    mBiodata::Record rec;
    mDatabase bio(App()->path2Biod());
    // A file that can't be read leaves its rows out (the record flags what was
    // found); the sections found are written.
    mBiodata::read(bio, App()->path2User(), userId, rec);
    const QString fullName = format == mExportText::HTML ? App()->userFull() : QString();
    out.write(mExportBiod::part(rec, mask, format, fullName, App()->key2str(App()->userID())));
}
