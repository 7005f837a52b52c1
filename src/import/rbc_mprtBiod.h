#pragma once
// The importer of bio data: the login, general, medical and contact sections
// of a bio (or journal) export, CSV or XML.
#include "formats/mImportRecords.h"
#include "rbc_mprtCore.h"

class rbc_mprtBiod : public rbc_mprtCore {
public:
    // The file holds login data of the account `userId` (never for id 0).
    bool hasBiod(qint32 userId) const;
    // A section ("gnrl", "medi", "refr", "logn") by column name; null when the
    // file lacks it or after close.
    const mImportRecords::Section *getBiod(const QString &section) const;

protected:
    void importBegin() override
    {
        pBio = {};
        pOpen = true;
    }
    void importEnd() override
    {
        pBio = {};
        pOpen = false;
    }
    bool importRead(const QByteArray &bytes, int format, mImportFile::Failure &failure) override
    {
        return mImportRecords::readBio(bytes, format, pBio, failure);
    }

private:
    mImportRecords::Bio pBio;
    bool pOpen = false;
};
