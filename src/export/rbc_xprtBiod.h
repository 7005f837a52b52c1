#pragma once
// The bio export: an account's names, health number and its general, medical
// and contact rows (mExportBiod gives the bytes). The bio-data window makes
// one, opens it (the assistant on its output page), calls exportBiod(7,
// App()->userID()) and closes it. The journal export writes its bio block
// with the static writeBiod on its own open stream, ahead of the journal.
//
// The rows are read through mBiodata::read; a section whose row is not
// stored is left out without a message, and the next section follows. Rows
// that can't be read (a file found damaged among them) give the export up,
// told naming the file: nothing is written.
#include "rbc_xprtCore.h"

class rbc_xprtBiod : public rbc_xprtCore {
public:
    // Writes the bio part of account `userId` for the sections of `mask` (1
    // general, 2 medical, 4 contact) into the open export; nothing for a mask
    // of 0 or below or when not open.
    virtual void exportBiod(qint32 mask, qint32 userId);

    // The same on any open export stream in `format`: the bio block of the
    // journal export. The ids and the heading name are the logged-in user's.
    // False, with nothing written and what to tell in `failure`, when the
    // rows can't be read.
    static bool writeBiod(mExportStream &out, qint32 format, qint32 mask, qint32 userId, QString *failure = nullptr);

protected:
    // The assistant opens on its options page when a subclass answers
    // mainOptions with true.
    bool exportOptions() override { return mainOptions(); }

    // ---- events ------------------------------------------------------------
    virtual bool mainOptions() { return false; }
};
