#pragma once
// The physician report: gathers the logged-in person's summary (mReportSummary)
// and writes it as the person's row of the report server's table, inserted by
// the first report and updated by later ones. The person learns the outcome
// from message boxes, a beep and a note.
//
// `rbc_rprtCore` (print/rbc_rprtCore.h) shows those messages; with no CA file set it asks whether to send over a link
// that is unchecked and maybe unenciphered (`kUncheckedLink`, Cancel the default, nothing sent on Cancel); then it
// checks, inserts or updates the row (the update sends the current health number too: the row is found by the id),
// beeps and shows the note `kSent`. A failure is `kSubmitFailed` with the
// cause beneath. The journal window makes one in `dataOpen` (`reportObject()`); File "Report..." calls `sendReport`.
#include "store/Dictionary.h"
#include "store/mReportSummary.h"

#include <QString>
#include <memory>

class wtQN_model;

class rbc_rprtCore {
public:
    // Told when the row could not be written, with the cause beneath it when known.
    static const QString kSubmitFailed; // "Failed to submit data to the report server"
    static const QString kRowVersion;   // "1.0"
    // Asked before the first connection when no CA file is set ("Send" or
    // Cancel, Cancel the default): the link is then unchecked and enciphered
    // only when the server offers TLS.
    static const QString kUncheckedLink;
    // The note beside the window once the row was written.
    static const QString kSent;

    rbc_rprtCore();
    virtual ~rbc_rprtCore();

    // Gathers the summary of `userID` and sends it.
    virtual void report(qint32 userID);

protected:
    // A new connection for one server operation, set up but not connected.
    virtual std::unique_ptr<wtQN_model> makeConnection();

private:
    // True when the server holds exactly one row of `userID`, asked over `c`
    // (set up, not connected). `reached` tells
    // whether the server could be connected to at all.
    bool db_wtQNChck(wtQN_model &c, const Dictionary &record, qint32 userID, bool *reached = nullptr);
    // True when writing failed; both roll back whatever they began.
    bool db_wtQNMake(const Dictionary &record);
    bool db_wtQNUpdt(const Dictionary &record);

    // False when the person chose not to send the report over a link that
    // no CA file checks; true when a CA file is set or no link can be tried.
    bool mayGoUnchecked(wtQN_model &c);

    // Connects `c`; on failure keeps its cause for the driver's message.
    bool connect(wtQN_model &c);

    mReportSummary pSum;
    QString m_cause;
};
