#pragma once
// The page printer, base of every printout. It owns one printer setup (kept for
// the object's life, so a page setup serves every later print, and never
// saved), works out four margins from it, opens a print job through the print
// dialog in the print font of the preferences ("pfnt", "psiz"), keeps the line
// position and draws four kinds of line: a title, an underlined header, a key
// and value joined by ": " and an indented line. It knows nothing of the data.
//
// Units are points: the printer runs at 72 per inch. Coordinates start at the
// top left of the printable area, y downwards; text stands on its baseline.
// The printable area is the paper inside the margins the person set in the
// page setup, or in the print dialog when it changed them there (the print
// dialog's page is the one printed on), so the limits are its edges: "mlft" 0, "mrgt" the printable
// width (the x of the right limit), "mtop" 0, "mbtm" the printable height (the
// y of the bottom limit); a page's first line stands one ascent below the top
// limit, so the text's top sits at the margin set. A header, key-value or
// indented line wider than the space between the margins wraps at blanks (a
// word wider than a whole line is cut, after its last "-" that fits when it
// has one, else where the line ends), each further line two ascents lower;
// the next page starts before a further line that would cross the bottom
// limit. Otherwise no drawing
// operation starts a page: a printout that runs over pages compares the line
// position with marginBottom itself.
//
// Use: setPrinter(window) for the page setup; open(window) and, only when it
// gives true, draw, then close(), which ends the job. A printout finds out
// before the print dialog whether it has anything to print, and tells the
// person why not ("There is nothing to print: …"); a job that drew nothing
// makes no page.
//
// A long print: between pages the event loop runs (the window repaints,
// timers run; a click or a key waits until the note shows). Once a job has
// run for half a second its note `wind_prnt` shows the pages done and Stop,
// over the whole program; a Stop ends the job at its next page (stopped()
// tells the printouts' loops). A PDF file is written beside its place
// (store/mSaveFile, every write checked) and takes it only when the job ends
// whole, so a stopped job, or one whose disk refused part of the file, leaves
// no part of a file and an earlier file byte for byte as it was; a refused
// write ends the job at its next page and is told with its cause ("…: the
// disk is full. Nothing was printed; the earlier file is as it was.").
//
// Widths: a line fits when its ink fits (rbc_prntPage::textExtent: advance
// or ink, whichever reaches further), so no glyph reaches past a margin.
//
// Test seam: setSeam answers in place of the print dialog with a device to
// print on (a recording device), or null for a cancelled dialog.
//
// src/print: `rbc_prntCore` (page printer: one QPrinter kept for the object's life at resolution 72, so a device unit
// is a point; margins "mlft"/"mrgt"/"mtop"/"mbtm" are the printable area's edges (0, its width, 0, its height: the
// page setup's margins lie outside it and print as set), worked out again by `open` from the page the print dialog
// leaves the printer with (its paper, orientation and margins win over the page setup's, and the next page setup
// shows them), a page's first baseline one ascent below the top (`firstLine()`); `open(parent)` through
// `mSystemDialog::print`, `close()`, `nextPage()`, `printTitle`/`printHeader`/`printKeyValue`/`printLine`, protected
// `prntOutput()` = the page graphics `rbc_prntPage`, `prntLinePos()`, `nextLine(n)`, margins). `rbc_prntBiod`
// (bio-data printout: `printBiod(mask, userID)`, title and sections 1 general, 2 medical, 4 contact, from the page of
// the moment; a line that would cross the bottom limit goes on the next page), `rbc_prntMain` (journal printout, from
// `rbc_prntBiod`; the journal list prints "pbio" sections, `nextPage`, then the journal) and `rbc_prntClas` (the
// categories list's printer: its `printLine` starts the next page before a line that would cross the bottom limit)
// derive from it. The record lists make theirs (`makePrinter`): `rbc_listMain` → `rbc_prntMain`, `rbc_listClas` →
// `rbc_prntClas`. The bio-data window keeps its own `rbc_prntBiod` (`dbPrint()`).
//
// A printout that runs over pages compares the line position with `marginBottom()` itself and never leaves a line
// below it: break before a row whose lines would cross it. `breakBefore(extent)` (protected) starts the next page
// when a line reaching `extent` points below the line position would cross it and the page already holds a line.
//
// Tests: `RecordingDevice` (tests/support) answers the print dialog through `rbc_prntCore::setSeam` and records every
// text (baseline position, font, bold, underline, colour), rectangle and page change; `mSystemDialog::queue({true,
// "/tmp/x.pdf"})` prints into a PDF (read it with `pdftotext -layout`), and an answer with `layout` set applies that
// page layout in a page setup or, as its properties do, the print dialog (tst_printSizes `dialogPageWins`). Set
// "pfnt" to an installed font ("DejaVu Sans").
#include "records/rbc_listDataPrinter.h"
#include "store/Dictionary.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPaintDevice;
class QPdfWriter;
class QPrinter;
class mSaveFile;
class QWidget;
class rbc_prntPage;
class wind_prnt;

class rbc_prntCore : public rbc_listDataPrinter {
public:
    rbc_prntCore();
    ~rbc_prntCore() override;
    rbc_prntCore(const rbc_prntCore &) = delete;
    rbc_prntCore &operator=(const rbc_prntCore &) = delete;

    // Shows the page setup over parent, then works the margins out again,
    // whether the person accepted or cancelled.
    void setPrinter(QWidget *parent) override;
    // Shows the print dialog over parent, offering offeredFile() to print
    // into; a name typed alone there is a file in that file's folder (the
    // rule of mSaveFile::refusedName). True when a job is open: the
    // margins are worked out again from the page the dialog leaves the printer
    // with, the print font is set, the pen is one by one and the line position
    // is the page's first line. False (nothing drawn, no font set) when cancelled.
    bool open(QWidget *parent) override;
    // Ends the job, which hands it to the printer (or writes its file); a job
    // given up (abandon) or that drew nothing prints nothing (the latter says
    // there is nothing to print). A job stopped part-way leaves no part of a
    // file (a file already there stays as it was) and says so.
    void close() override;

    // True once the print of the moment was stopped (the note's Stop, or its
    // file refused a write): nothing more is drawn, and a printout's loops end early.
    bool stopped() const { return m_stopped || m_failed; }
    // Tells the person "There is nothing to print: " and the reason (the
    // printouts check before the print dialog).
    static void tellNothingToPrint(const QString &reason);

    // Starts a new page of an open job; the line position becomes the page's
    // first line. Does nothing without a job. Between pages the program
    // answers: the event loop runs (and shows the note of a print that takes
    // a while, with its Stop button).
    virtual void nextPage();
    // The title in capitals and bold, on one line; then four text heights down.
    virtual void printTitle(const QString &title);
    // Two ascents down (none at the top of a page), the text underlined at
    // marginLeft, three ascents down.
    virtual void printHeader(const QString &text);
    // "key: value" at marginLeft, then two ascents down (drawn even when both
    // are empty). A value too wide to stand beside the key goes on a line of
    // its own below it, indented; one longer than a line wraps in a column of
    // its own beside the key, unless the key leaves less than a third of the
    // width or a word of the value would be cut there: then the key wraps
    // alone and the value follows below it, indented.
    virtual void printKeyValue(const QString &key, const QString &value);
    // Five blanks per level, then the text, at marginLeft; three ascents down.
    // Every wrapped line keeps the indent.
    virtual void printLine(int level, const QString &text);

    // True when something was drawn on the page of the moment.
    bool pageUsed() const { return m_drawn; }

    // What is printed, by name: the printout's title ("Printout" here).
    virtual QString prntName() const;
    // The file the print dialog offers: the name of what is printed with ".pdf"
    // in the folder of the account's last printout written into a file in this
    // run (while that is a folder), else in Documents; never the working or
    // the home folder unless the person went there.
    QString offeredFile() const;

    // ---- test seam ------------------------------------------------------------
    // A device a print job draws on in place of the printer.
    class Target {
    public:
        virtual ~Target() = default;
        virtual QPaintDevice *device() = 0;
        // Ends the page and starts the next; false when refused.
        virtual bool newPage() = 0;
    };
    // Answers the print dialog: the device to print on, null for Cancel. The
    // printer setup is handed over so the device can take its page size.
    using Seam = std::function<Target *(QPrinter &setup)>;
    static void setSeam(Seam seam);

protected:
    virtual QPrinter *prntSetup() { return pPrt.get(); }
    // "pfnt" as text; "Helvetica" when it can't be read.
    virtual QString prntFontType();
    // "psiz" as a whole number above 0; 11 when it can't be read.
    virtual int prntFontSize();
    virtual int marginLeft();
    virtual int marginRight();
    virtual int marginTop();
    virtual int marginBottom();
    // The page graphics of the open job; null when closed.
    virtual rbc_prntPage *prntOutput() { return pOut.get(); }
    // Text height + text ascent.
    virtual int prntLineHeight();
    virtual int prntLinePos() { return pPos; }
    // The baseline of a page's first line: marginTop + the text ascent.
    int firstLine();
    // The line position grows by amount when it is 1 or more, else by two ascents.
    virtual void nextLine(int amount);
    // Starts the next page when this one holds a drawn line and a line reaching
    // `extent` points below the line position would cross the bottom limit: a
    // printout that runs over pages asks before each line (a page's first line
    // is drawn whatever its size). True when a page was started.
    bool breakBefore(int extent);
    // Marks the page of the moment as drawn on (drawing operations of subclasses).
    void markDrawn() { m_drawn = true; }
    // Gives the open job up and tells the person `message` (kind as
    // kvJL_core::alertUser: 1 a failure, 0 a note). When nothing was drawn
    // yet, nothing is printed at all (no file, no printer job, whatever is
    // drawn after it dropped): a printout reads its data whole before it draws.
    void abandon(const QString &message, int kind = 1);
    // The width between the margins; 0 when they meet or cross.
    int printWidth();
    // Where a text starts to stand centred (by its whole advance) in the span
    // from x of the given width, moved left as far as its ink needs to end
    // within the span, never left of x.
    int centredIn(const QString &text, int x, int width);
    // The lines a text wraps into at width, each measured with suffix after
    // it, ink included (no line reaches past width): cut at every blank, a
    // line closes before the word that would make it wider; a word wider than
    // a whole line is cut after its last "-" that fits, else where the line
    // ends (with cutWide false it stands whole on a line of its own). Two
    // blanks in a row stay inside a line; blanks at a line's ends go. With
    // suffixFirstOnly the suffix is drawn after the first line alone: a word
    // that fits a line without it is never cut (when the first word fits only
    // without it, the first line is empty).
    QStringList wrapLines(const QString &text, int width, const QString &suffix, bool suffixFirstOnly = false,
                          bool cutWide = true);
    // The width (advance) of a word in the print font, kept for the rest of the print.
    double wordWidth(const QString &word);
    // How far right a text reaches in the print font, ink included
    // (rbc_prntPage::textExtent), kept for the rest of the print.
    double wordExtent(const QString &text);
    // The text without blanks at either end (tabs and line ends stay).
    static QString trimBlanks(const QString &s);

private:
    // prefix + text as one line when it fits between the margins; else the
    // text wrapped in the width the prefix leaves, each line behind the prefix.
    QStringList fitLines(const QString &prefix, const QString &text);
    // Draws lines from the line position, line i at marginLeft + at[i] (the
    // last offset for the lines past the list), each further line two ascents
    // lower and on the next page when it would cross the bottom limit.
    void drawLines(const QStringList &lines, const QList<int> &at);
    void prnt_setMargins();
    // Runs the event loop between pages; a Stop asked for stops the job.
    void keepAnswering();
    // Ends the job of the moment, if any, without a word: the note goes and
    // the printer's file name is the one chosen again.
    void endJob();
    // Starts the PDF file of a print into a file: false (told) when it can't be made.
    bool openFile(const QString &target);
    // The printout could not be written: what is known of the cause.
    QString unwrittenText() const;
    static QString nothingToPrintText(const QString &reason);

    std::unique_ptr<QPrinter> pPrt;
    Dictionary pMrg;
    std::unique_ptr<rbc_prntPage> pOut;
    int pPos = 0;
    bool m_drawn = false;
    bool m_abandoned = false;
    bool m_stopped = false;
    bool m_failed = false; // the file refused a write
    int m_pagesDone = 0;
    // The note of the job; when the pages counted on it were last brought up to date.
    QPointer<wind_prnt> m_note;
    QElapsedTimer m_counted;
    // The PDF file chosen; the job writes beside it until it ends whole.
    QString m_target;
    std::unique_ptr<mSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_pdf;
    // Widths and extents kept for the print, by weight (plain, bold).
    QHash<QString, double> m_widths[2], m_extents[2];
};
