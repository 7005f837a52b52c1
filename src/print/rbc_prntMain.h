#pragma once
// The journal printout: one account's entries as a table of four columns
// ("Log Entries", "Began", "Ended", "Category"), one row per entry in the
// order the journal list shows, then the entries' notes, each under the number
// its entry's row carries ("[1] ").
//
// Options are read from the preferences when used: "pprv" (print private
// entries), "pnte" (number the entries with a note, print the notes after the
// table), "pbio" (bio sections first), "pmrk"/"phue" (private rows' colour).
//
// One print: the list's print event calls setFilter with its View condition and
// order clause, then printMain with the journal database. The condition is
// kept, not applied: the printout covers all the entries "pprv" admits. The
// order clause is taken only when it sorts by one of the list's columns and
// is rebuilt from fixed texts with the column quoted; any other order text
// prints in the file's own order.
//
// Layout: the header row (cells filled CCCCCC, outlined FFFFFF, labels
// centred) starts the table and every page a row opens. A date or category
// name is never cut: the date columns hold the widest date printed, and a
// category name wraps within its cell, which holds its widest word. The entry text wraps at blanks (a word
// that fits a line is never split), its first line followed by the note tag.
// Side by side, "Log Entries" keeps the characters per line it has at the
// default size, up to half the table, and never less than a readable width
// (thirty average characters), the category column giving way first; when the
// columns cannot stand side by side so, each row stacks: its dates and
// category on its first line, its text below them across the whole width (the
// header row likewise, in two bands). A row that would reach below the bottom
// limit starts the next page (with the header row); a note line likewise. A
// row taller than a whole page continues on the next.
//
// Loading reads everything before anything is drawn: the entries with one
// query on one connection, the category names, the notes' keys and the notes'
// texts once each; a read that fails part-way prints nothing. Printing
// deciphers with one keyed cipher.
//
// A printout reads its data whole before it draws: the journal list calls `rbc_prntMain::loadMain` (entries,
// categories, notes) before the bio page and `printMain`; a read that stops part-way tells "The journal file is
// damaged: … Nothing was printed." (`mJournalRows::damaged`) and abandons the job.
//
// `printHeader`, `printKeyValue` and `printLine` wrap a line wider than the margins at blanks (each further line two
// ascents lower, on the next page when it would cross the bottom limit): a value too wide beside the key goes on a
// line of its own below it, indented; one longer than a line wraps in its own column beside the key (below the key,
// indented, when the key leaves less than a third of the width or a word would be cut there), an indented line keeps
// its indent. tests/data/bio-print-11pt.txt is the bio and category printouts at 11 points (tst_printSizes, which
// checks all three printouts at every size, margin and orientation).
//
// The journal printout stays within the margins at any print size (9 to 20): `printTitle` centres the title as drawn;
// `wrapLines` (protected) wraps at blanks and cuts a word wider than a whole line after its last "-" that fits, else
// where it ends (`suffixFirstOnly`: the note tag never cuts a word that fits a line). No date or category name is
// cut: the date columns hold the widest date printed, a category name wraps in its cell, which holds its widest word
// (rows stack when the text column would fall short for it). "Log Entries" keeps the characters per line it has at 11
// points, up to half the table, and never less than 30 average characters (the category column gives way first);
// where that leaves no room, rows stack (`stackedRows()`: dates and category on the row's first line, the text below
// at full width, the header in two bands). A row is built as lines of pieces (`prnt_kvJLMain`, drawn by
// `prnt_logWrap`). tests/data/journal-print-11pt.txt is the 11-point output on letter with half-inch margins
// (tst_printSizes; HALVORN_CAPTURE=1 rewrites it); tst_printSizes `wholeOnPaper` prints A4 PDFs at every size, margin
// 0/36/72 and orientation and reads them back with `pdftotext -bbox`.
#include "rbc_prntBiod.h"
#include "store/mEncryption.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class mDatabase;

class rbc_prntMain : public rbc_prntBiod {
public:
    // The label texts of the header row, separated by "%".
    static const QString kHeader;
    static const QString kTitle;
    // "User Health Log".
    QString prntName() const override { return kTitle; }
    // The text of a cell without a date or category.
    static const QString kNone;
    // The "Ended" cell of an Event that has not ended, and the mark after each date of an entry whose dates are
    // uncertain: as the journal list shows them.
    static const QString &kContinuing; // mJournal::kContinuing
    static const QString kUncertain;

    // Reads the account's journal for the next printMain (call it before
    // anything is drawn): the entries "pprv" admits in the kept order, their
    // categories' names and, with "pnte", their notes. A read that stops
    // part-way (a damaged file) gives the print up: the person is told, nothing
    // is printed, and the answer is false. True otherwise (also when there is
    // nothing to read: a missing database, user 0).
    virtual bool loadMain(mDatabase *db, qint32 userID);
    // Before the print dialog: loadMain, then whether the print holds
    // anything, an entry or a bio section ("pbio") the account saved. False,
    // the person told why, when it holds nothing ("There is nothing to print:
    // " and the reason) or the journal can't be read whole.
    bool prepare(mDatabase *db, qint32 userID);
    // Whether the journal loaded for the next printMain holds an entry.
    bool hasEntries() const { return !m_load.rows.isEmpty(); }
    // A cancelled print dialog drops what was loaded for the print.
    bool open(QWidget *parent) override;
    // Prints the account's journal on the open job from the line position,
    // as loadMain read it (reading it first when it didn't). Nothing for a
    // missing database, user 0, no entry to print or a read given up.
    virtual void printMain(mDatabase *db, qint32 userID);
    // The preferences "pnte", "pbio" and "pprv".
    virtual bool includeNotes();
    virtual int includeUserBio();
    virtual bool includePrivates();
    // Keeps the list's View condition and order clause for the next printMain.
    virtual void setFilter(const QString &condition, const QString &order);

    // The order clause the entries are read in: " order by "column" asc|desc"
    // for a list column (desc, sdat, edat, clas), else empty.
    QString orderClause() const;
    QString condition() const { return pCon; }

    // The column widths of the last print ("desc", "sdat", "edat", "clas"); 0
    // for any other key.
    int prnt_logSpacing(const QString &key) const;
    // Whether the rows of the last print stacked (text below the cells).
    bool stackedRows() const { return m_stacked; }

private:
    struct entryRow {
        bool priv = false;
        bool hide = false;
        QString sdat, edat; // as printed: the date (marked when uncertain), "Continuing", or "-----" for none
        QString desc, ctag;
        int ntag = 0;
    };
    struct noteRow {
        QString desc;
        bool hide = false;
        bool present = false; // false: a note left out (its key is on more than one row)
    };
    // What loadMain read for the next printMain.
    struct Loaded {
        bool done = false;
        qint32 user = 0;
        QList<entryRow> rows;
        QList<noteRow> notes; // by note number - 1
        bool privateOnly = false; // no entry read, and the account's are all private ("pprv" off)
    };

    // Where a part of a row goes: its x from the left margin, its width and
    // the band of the row it stands in (0 the first).
    struct Place {
        int x = 0;
        int width = 0;
        int band = 0;
    };
    // A text of a row's line and its x.
    struct Piece {
        QString text;
        int x = 0;
    };

    QColor prnt_huePrivate();
    // The column widths and places for the rows to print.
    void prnt_initColumns(const QList<entryRow> &rows);
    void prnt_logHeader(const QString &text);
    // The lines of a cell's text in its place, each centred: one line when it
    // fits, else wrapped at blanks (a word wider than the cell after a "-").
    QList<Piece> prnt_logCell(const QString &text, const Place &at);
    // Draws a row's lines from the line position (a row taller than the room
    // left continues on the next page, under the header row); leaves the
    // line position. The lines drawn on the page it ends on.
    int prnt_logWrap(const QList<QList<Piece>> &lines, const QColor &colour);
    void prnt_kvJLMain(const entryRow &row);
    void prnt_noteKvJL(int index, const noteRow &row);
    // The deciphered text of a stored enciphered one; "Fail" when it can't be.
    QString plainText(const QString &stored);
    // After an order by the entries' texts with enciphered ones among them:
    // the rows loaded in the order they read in (sortBy: each row's key and
    // whether its text is stored as text), their notes numbered anew.
    void sortAsRead(const std::vector<std::pair<qint32, bool>> &sortBy, QList<qint32> &noteList);

    Dictionary pCol;
    QString pCon;
    QString pOrd;
    // Per print: the cipher keyed once, and whether a text failed.
    std::unique_ptr<mCipher> m_cipher;
    bool m_cipherFailed = false;
    // Whether an entry row was drawn since the header row of the page.
    bool m_rowOnPage = false;
    // The places of the text and the three cells (in header order) of this print.
    Place m_places[4];
    bool m_stacked = false;
    Loaded m_load;
};
