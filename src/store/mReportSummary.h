#pragma once
// The physician report's summary: the account's rows of the users, bio-data and
// journal databases read into the report record, a Dictionary keyed by the
// report server's column names. Widget-free: the report object above shows the
// messages, this side only reads and tells which steps failed.
//
// The summary is gathered widget-free by `mReportSummary` (store/mReportSummary.h) from the users, bio-data and
// journal files into a `Dictionary` keyed by the server row's columns; `gather(record, id)` answers the failed
// steps' messages in order (none: send it). The health number goes as a 64-bit integer; a text that is not a whole
// number stops the report with `kHealthNumberMessage`.
#include "store/Dictionary.h"
#include "store/mDatabase.h"

#include <QString>
#include <QStringList>

class mReportSummary {
public:
    // The three database files: users, bio data, journal.
    mReportSummary(const QString &users, const QString &bio, const QString &journal);

    // The seven steps, in the order they run.
    enum Step { UserLogn, BiodMedi, BiodRefr, DateFirst, DateLast, History, Immunisations, StepCount };

    // The record's keys (the server row's column names).
    static const QString kId, kPnom, kMnom, kSnom, kPhn, kMphy, kMspn, kMcid, kImmu, kAdnr, kD1st, kDlst, kMflg;
    // The text that stands in for a missing physician number or name.
    static const QString kNoNumber;    // "----"
    static const QString kNoPhysician; // "none"

    // The message of a failed step.
    static QString message(Step step);
    // Told instead of the first step's message when the health number is not a whole number.
    static const QString kHealthNumberMessage;
    // What a damaged file's message says was done: "Nothing was sent."
    static const QString kNothingSent;

    // Makes a new record for `userID` and runs every step on it; the messages
    // of the steps that failed come back in step order (none: the record is
    // complete and may be sent). A failure never skips a later step. A step
    // whose read found its file damaged is told as such (kNothingSent), once
    // per file, in place of its own message: what it read is no summary.
    QStringList gather(Dictionary &record, qint32 userID);

    // The steps: each adds its keys to `record`; true when the step failed.
    bool db_userLogn(Dictionary &record, qint32 userID);
    bool db_biodMedi(Dictionary &record, qint32 userID);
    bool db_biodRefr(Dictionary &record, qint32 userID);
    bool db_kvJLDateFirst(Dictionary &record, qint32 userID);
    bool db_kvJLDateLast(Dictionary &record, qint32 userID);
    bool db_kvJLHist(Dictionary &record, qint32 userID);
    bool db_kvJLImmu(Dictionary &record, qint32 userID);
    bool run(Step step, Dictionary &record, qint32 userID);

    // Whether the last db_userLogn refused the health number (not a whole number).
    bool healthNumberRefused() const { return m_phnRefused; }

    // A health-number text as a 64-bit whole number: blanks around it are
    // ignored; false for anything else (a sign, a fraction, letters, a number
    // past the 64-bit range). An empty text gives true with `hasNumber` false.
    static bool healthNumber(const QString &text, qint64 &number, bool &hasNumber);

    mDatabase &dbBiod() { return pBio; }
    mDatabase &dbKvJL() { return pLog; }
    mDatabase &dbUser() { return pUsr; }

private:
    // Runs `sql` with the account id bound on `db`, connected for this step
    // only, and gives its rows; true when the step failed.
    bool query(mDatabase &db, const QString &sql, qint32 userID, QList<QVariantList> &rows);
    // The file a step found damaged ("users", "bio-data", "journal"), empty when none.
    QString fileName(const mDatabase &db) const;

    mDatabase pBio;
    mDatabase pLog;
    mDatabase pUsr;
    bool m_phnRefused = false;
    const mDatabase *m_damaged = nullptr; // the file the step of the moment found damaged
};
