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
// centred) starts the table and every page a row opens; the three date and
// category cells are centred and cut to their column; the entry text wraps at
// blanks within "Log Entries" (a word is never split), its first line followed
// by the note tag. A row that would reach below the bottom limit starts the
// next page (with the header row); a note line likewise. A row taller than a
// whole page continues on the next.
//
// Loading reads everything before anything is drawn: the entries with one
// query on one connection, the category names, the notes' keys and the notes'
// texts once each; a read that fails part-way prints nothing. Printing
// deciphers with one keyed cipher.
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
    // The text of a cell without a date or category.
    static const QString kNone;

    // Reads the account's journal for the next printMain (call it before
    // anything is drawn): the entries "pprv" admits in the kept order, their
    // categories' names and, with "pnte", their notes. A read that stops
    // part-way (a damaged file) gives the print up: the person is told, nothing
    // is printed, and the answer is false. True otherwise (also when there is
    // nothing to read: a missing database, user 0).
    virtual bool loadMain(mDatabase *db, qint32 userID);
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

private:
    struct entryRow {
        bool priv = false;
        bool hide = false;
        QString sdat, edat, desc, ctag;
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
    };

    QColor prnt_huePrivate();
    void prnt_initColumns();
    void prnt_logHeader(const QString &text);
    void prnt_logCell(const QString &text, int x, int width, const QColor &colour);
    // Draws wrapped lines from x, the first at the line position followed by
    // tag; leaves the line position; the height used.
    int prnt_logWrap(const QStringList &lines, int x, const QColor &colour, const QString &tag);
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
    Loaded m_load;
};
