#include "rbc_xprtBiod.h"

#include "core/kvJL_logn.h"
#include "formats/mExportBiod.h"
#include "formats/mExportStream.h"
#include "formats/mExportText.h"
#include "store/mBiodata.h"
#include "store/mSchema.h"
#include "store/mDatabase.h"

void rbc_xprtBiod::exportBiod(qint32 mask, qint32 userId)
{
    QString failure;
    if (mExportStream *out = xoutStream(); out && !writeBiod(*out, xoutFormat(), mask, userId, &failure))
        abandon(failure);
}

bool rbc_xprtBiod::writeBiod(mExportStream &out, qint32 format, qint32 mask, qint32 userId, QString *failure)
{
    if (mask <= 0) return true;
    mBiodata::Record rec;
    mDatabase bio(App()->path2Biod());
    // Sections never saved are left out (the record flags what was found);
    // rows that can't be read, damage found among them, are never taken for
    // sections never saved: nothing of the bio part is written.
    QString failed, cause;
    if (!mBiodata::read(bio, App()->path2User(), userId, rec, &failed, &cause)) {
        if (failure)
            *failure = mSchema::failedIn(mSchema::kReadFailed, failed, cause) + QStringLiteral(" Nothing was exported.");
        return false;
    }
    const QString fullName = format == mExportText::HTML ? App()->userFull() : QString();
    out.write(mExportBiod::part(rec, mask, format, fullName, App()->key2str(App()->userID())));
    return true;
}
