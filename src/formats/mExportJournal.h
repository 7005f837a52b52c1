#pragma once
// The journal section (entries) and the notes section of a journal export,
// byte for byte in each format (mExportText::Format). Widget-free: the export
// writer (export/rbc_xprtMain) reads the rows and writes these texts.
//
// Heads and feet are written as they are; a record is written with its line
// end added (mExportStream::writeLine), so the HTML and XML records are
// followed by an empty line (an XML entry by a line of two tabs), and the
// iCalendar ones by one that its stream leaves out.
//
// iCalendar: an entry is a VEVENT of whole days (DTSTART;VALUE=DATE, DTEND the
// day after the stop date), a note a VJOURNAL of its own whose RELATED-TO is
// its entry's UID; UIDs are "main-<key>-<owner>@" and "note-<key>-<owner>@"
// the bundle identifier, the same in every export; DTSTAMP (and LAST-MODIFIED)
// the start of the day the record was added (changed), in UTC. A date the
// record doesn't hold, and a stop date in the year 9999 (no end), is left out.
//
// XHTML, the form people read: an Event that has not ended shows "Continuing" as its stop date, as the list and the
// printout do (mJournal::stopShown), and each date of an entry whose dates are uncertain is followed by
// " (uncertain)" besides the row's colour. The bytes of the other formats are read back and stay as they are.
//
// Values: CSV texts through appendCsvDescription (entries) or appendCsvValue
// (notes), so a text with a comma, a double quote, a line end or a backslash
// stays one field, which any CSV reader takes as it stands, and reads back
// exactly; iCalendar texts through appendIcalText; XML texts through
// appendMarkup, XHTML texts through appendHtmlText (mExportText). Templates are filled in one pass:
// a text holding "%KEY%" or another placeholder is written as it is.
//
// Records are built as UTF-8 bytes appended to the caller's buffer (no text
// conversion, nothing made per record but the record's bytes). A writer of
// many records can hand its texts over without copying them
// (QByteArray::fromRawData) for the time of the call.
#include "mExportText.h"
#include "store/mImported.h"

#include <QByteArray>
#include <QString>

namespace mExportJournal {

// One journal entry as it is exported: the columns of its row, its text
// deciphered, its dates as stored (empty: none). Texts are valid UTF-8.
struct Entry {
    qint32 id = 0, ownr = 0, clas = 0;
    bool evnt = false, dunk = false, priv = false;
    QByteArray desc;
    QByteArray sdat, edat, dadd, dmod;
    QByteArray ctag; // the category's name; "-----" for none
    int ntag = 0;    // the number of its note in this export; 0 for none
};

// One note as it is exported.
struct Note {
    qint32 id = 0, ownr = 0, main = 0;
    QByteArray desc;
    QByteArray dadd, dmod;
};

// The row colours of the HTML entries, six lower-case hex digits each.
struct Colours {
    QByteArray priv = "ffcccc";
    QByteArray unsure = "ffcc66";
};

// The category name of an entry without one (the import reads it back as such).
using mImported::kNoCategory;

// The SQL date (yyyy-mm-dd) a stored date starts with; empty when it holds none.
QByteArrayView dateText(QByteArrayView stored);
// A colour as six lower-case hex digits.
QByteArray colourText(unsigned rgb);

// ---- entries ---------------------------------------------------------------------
// `owner` is the exporting account, `fullName` its holder's name (unescaped).
QString entryHead(int format, qint32 owner, const QString &fullName);
// Appends the entry's record (without its line end).
void appendEntry(mExportText::ByteSink &out, int format, const Entry &entry, const Colours &colours);
void appendEntry(QByteArray &out, int format, const Entry &entry, const Colours &colours);
// The same record as text.
QString entryRecord(int format, const Entry &entry, const Colours &colours);
QString entryFoot(int format);

// ---- notes -----------------------------------------------------------------------
QString noteHead(int format, qint32 owner, const QString &fullName);
// The note at `position` (from 0) of the notes section: note number position + 1.
void appendNote(mExportText::ByteSink &out, int format, int position, const Note &note);
void appendNote(QByteArray &out, int format, int position, const Note &note);
QString noteRecord(int format, int position, const Note &note);
QString noteFoot(int format);

} // namespace mExportJournal
