#pragma once
// The physician report: gathers the logged-in person's summary (mReportSummary)
// and writes it as the person's row of the report server's table, inserted by
// the first report and updated by later ones. The person learns the outcome
// from message boxes and a beep.
//
// `rbc_rprtCore` (print/rbc_rprtCore.h) shows those messages, then checks, inserts or updates the row (the update
// sends the current health number too: the row is found by the id) and beeps. A failure is `kSubmitFailed` with the
// cause beneath. The journal window makes one in `dataOpen` (`reportObject()`); File "Report..." calls `sendReport`.
#include "store/Dictionary.h"
#include "store/mReportSummary.h"

#include <QString>
#include <memory>

class wtQN_model;

class rbc_rprtCore {
public:
    // Told when the row could not be written, with the cause beneath it when known.
    static const QString kSubmitFailed; // "[rbc_rprtCore] Failed to submit data to the report server"
    static const QString kRowVersion;   // "1.0"

    rbc_rprtCore();
    virtual ~rbc_rprtCore();

    // Gathers the summary of `userID` and sends it.
    virtual void report(qint32 userID);

protected:
    // A new connection for one server operation, set up but not connected.
    virtual std::unique_ptr<wtQN_model> makeConnection();

private:
    // True when the server holds exactly one row of `userID`. `reached` tells
    // whether the server could be connected to at all.
    bool db_wtQNChck(const Dictionary &record, qint32 userID, bool *reached = nullptr);
    // True when writing failed; both roll back whatever they began.
    bool db_wtQNMake(const Dictionary &record);
    bool db_wtQNUpdt(const Dictionary &record);

    // Connects `c`; on failure keeps its cause for the driver's message.
    bool connect(wtQN_model &c);

    mReportSummary pSum;
    QString m_cause;
};
