#pragma once
// The importer of custom categories (table "clas"), from the category export's
// CSV block or XML section.
#include "formats/mImportRecords.h"
#include "rbc_mprtCore.h"

class rbc_mprtClas : public rbc_mprtCore {
public:
    bool hasEntries() const { return !pRec.isEmpty(); }
    // The first category's owner is `userId`; false when none was read.
    bool checkOwner(qint32 userId) const { return hasEntries() && pRec.first().ownr == userId; }
    // The categories in file order (the caller's list is replaced).
    void getCategories(QList<mImportRecords::Category> &list) const { list = pRec; }

protected:
    void importBegin() override { pRec.clear(); }
    bool importRead(const QByteArray &bytes, int format, mImportFile::Failure &failure) override
    {
        return mImportRecords::readCategories(bytes, format, pRec, failure);
    }

private:
    QList<mImportRecords::Category> pRec;
};
