/*
 * Resets a preferences dictionary to its starting state, which also fixes the keys a preferences
 * file can fill: mPrefsFile::read takes a value only for a key already present, so one left out
 * here is dropped on loading.
 */
#include "store/mPrefKeys.h"

#include "store/mColour.h"

namespace mPrefKeys {

void setDefaults(Dictionary &p, const QString &docs)
{
    p.clear();
    p.setValue(lfnt, QStringLiteral("Helvetica"));
    p.setValue(lsiz, 11);
    p.setValue(dprv, true);
    p.setValue(dhue, QVariant::fromValue(mColour{0xFF, 0xCC, 0xCC}));
    p.setValue(umrk, true);
    p.setValue(uhue, QVariant::fromValue(mColour{0xFF, 0xCC, 0x66}));
    p.setValue(pfnt, QStringLiteral("Helvetica"));
    p.setValue(psiz, 11);
    p.setValue(pprv, false);
    p.setValue(pmrk, false);
    p.setValue(phue, QVariant::fromValue(mColour{0xFF, 0xCC, 0xFF}));
    p.setValue(pbio, 0);
    p.setValue(pnte, false);
    p.setValue(xfmt, 0);
    p.setValue(xpth, docs);
    p.setValue(xprv, false);
    p.setValue(xbio, 0);
    p.setValue(xnte, false);
    p.setValue(spth, docs);
    p.setValue(mflg, 7);
    p.setValue(cuse, false);
    p.setValue(ckey, 0);
    p.setValue(alog, false);
    p.setValue(auid, 0);
    p.setValue(aunm, QString());
    // A byte array rather than a text, so mPrefsFile::write puts its bytes out unchanged, with no
    // UTF-8 conversion.
    p.setValue(apwd, QByteArray());
    p.setValue(hide, false);
    p.setValue(wtQn, false);
    p.setValue(mhst, QString());
    p.setValue(mprt, QString());
    p.setValue(msec, false);
}

} // namespace mPrefKeys
