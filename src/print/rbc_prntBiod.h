#pragma once
// The bio-data printout: the page printer with an account's bio data, read at
// print time from its `logn` row (users file) and its `gnrl`, `medi` and
// `refr` rows (bio-data file). Sections by mask: 1 general, 2 medical,
// 4 contact, always in that order; other bits are ignored.
//
// The rows are read as the export reads them (mBiodata::read), once for a
// print: savedSections keeps what it read for the printBiod that follows. A section
// whose row is missing is left out, heading and all. A file that can't be read
// gives the print up before anything is drawn, naming the file. NULL values
// print as the empty text, 0 for a key (so the keyed item is empty), false for
// a flag, .00 for a measure; a birth date that is NULL or no date prints empty.
// Keyed items print as their lists hold them ("!meters", "!grams" with the
// mark). The printout starts on the page of the moment; a line that would
// cross the bottom limit goes on the next page (a heading with its first line).
#include "rbc_prntCore.h"

#include <memory>

namespace mBiodata {
struct Record;
}

class rbc_prntBiod : public rbc_prntCore {
public:
    static const QString kTitle;
    // "Patient Bio Data".
    QString prntName() const override { return kTitle; }

    // Between an open that gave true and close: with sections above 0, the
    // title "Patient Bio Data" and the chosen sections from the line position.
    // Nothing at all for 0 or less. Prints the rows savedSections kept for
    // the account, else reads them; either way nothing is kept after it. Rows
    // that can't be read give the job up, told, with nothing drawn.
    virtual void printBiod(int sections, qint32 userID);
    // Of the sections asked for (bits 1, 2, 4), those the account has saved
    // and printBiod would print. Reads the rows anew and keeps them for the
    // printBiod that follows. -1 when they can't
    // be read: the person was told, naming the file, and nothing is printed.
    int savedSections(int sections, qint32 userID);
    ~rbc_prntBiod() override;
    // A cancelled print dialog drops the rows kept.
    bool open(QWidget *parent) override;

private:
    // The account's rows as the files hold them now (none when the program
    // has no files); null, with the person told, when they can't be read.
    std::shared_ptr<mBiodata::Record> readRecord(qint32 userID);
    // The sections of `record` that hold saved rows (bits 1, 2, 4).
    static int savedMask(const mBiodata::Record &record);
    void prnt_biodGnrl(const mBiodata::Record &record);
    void prnt_biodMedi(const mBiodata::Record &record);
    void prnt_biodRefr(const mBiodata::Record &record);
    // The labels of a "%"-list with their values, under the heading.
    void prnt_section(const QString &heading, const QString &labels, const QStringList &values);

    // The rows savedSections read for printBiod, and their account.
    std::shared_ptr<mBiodata::Record> m_kept;
    qint32 m_keptUser = 0;
};
