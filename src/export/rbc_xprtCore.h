#pragma once
// The base of every export writer. One writer runs one export: the caller
// makes it, calls open(parent) and, only when that answers true, calls the
// subclass's export operations and then close(); the writer is dropped after.
//
// open shows the export assistant (wind_xprt) modally within the parent, on
// its options page when exportOptions answers true, else on its output page;
// takes the format and the target file from the assistant's result; raises
// exportInit with that result; starts the new file and writes the document
// head: the subclass's own when it answers exportBegin, else the generic head
// of the format (mExportText::head). close writes the foot the same way
// (exportEnd or mExportText::foot), then replaces the target by the new file
// and beeps once.
//
// An existing target file is replaced only when the person says so: a
// question names it, with "Replace" and "Cancel"; Cancel ends the export
// with nothing written, as Cancel in the assistant does.
//
// The target is written through mExportStream: an existing file stays as it
// is until the new one is complete; an iCalendar file's stream writes
// content lines (CR LF, folded). A file that can't be made, a write that
// fails or a replacement that fails is reported through alertUser naming the
// file and the cause (mSaveFile::told: "…: the disk is full. Nothing was
// written; the earlier file is as it was."); nothing is replaced and there is
// no beep. Cancel in the assistant
// writes nothing and says nothing.
//
// A new export writer (src/export) derives from `rbc_xprtCore`: answer `exportOptions` (true: the assistant opens on
// its options page), `exportInit(prefs)` to take "xprv", "xbio", "xnte" from the assistant's result, and
// `exportBegin`/`exportEnd` (write the whole head or foot and answer true) only when the document has its own frame.
// Write records through `xoutStream()` by `xoutFormat()`. The caller: `if (w.open(window())) { ...records...;
// w.close(); }`. `open` shows `wind_xprt`; a failed create, write or replace is reported by the base through
// `alertUser` naming the file, with no beep; `close` beeps after a good export.
//
// Record lists: `rbc_listData::exportRecords()` (File "Export...", contextual "Export...") connects the list's
// database, opens the writer `makeExporter()` gives and raises the subclass's `dataExport(writer)`.
//
// Tests answer the assistant by driving it while it is shown (`QTimer::singleShot`, then its buttons) and its folder
// button with `rbc_bbtnDir::setChooser`.
#include "records/rbc_listDataExporter.h"
#include "store/Dictionary.h"

#include <QString>
#include <memory>

class QWidget;
class mExportStream;
class mSaveFile;

class rbc_xprtCore : public rbc_listDataExporter {
public:
    rbc_xprtCore();
    ~rbc_xprtCore() override;

    rbc_xprtCore(const rbc_xprtCore &) = delete;
    rbc_xprtCore &operator=(const rbc_xprtCore &) = delete;

    bool open(QWidget *parent) override;
    void close() override;
    // True between an open that answered true and close.
    virtual bool isOpen() const;

    // The title and texts of the failure messages.
    static const QString kAlertTitle;
    // The question before an existing file is replaced ("%NOM%": the file's
    // name; "%DIR%": its folder), with "Replace" and "Cancel".
    static const QString kReplaceQuestion;
    static const QString kReplaceExplanation;

protected:
    // The open stream (null when not open), the format code (0 new, the
    // chosen code after open, -1 after close) and the target file's path.
    virtual mExportStream *xoutStream() const { return pOut.get(); }
    virtual qint32 xoutFormat() const { return pFmt; }
    virtual QString xoutPath() const { return pPth; }

    // ---- events ------------------------------------------------------------
    // True: the assistant opens on its options page.
    virtual bool exportOptions() { return false; }
    // The assistant's result ("xprv", "xbio", "xnte", "xfmt", "xpth").
    virtual void exportInit(const Dictionary &prefs) { Q_UNUSED(prefs); }
    // Answer true after writing the whole document head (or foot) yourself;
    // false leaves the generic one to the base.
    virtual bool exportBegin(mExportStream &out, qint32 format)
    {
        Q_UNUSED(out);
        Q_UNUSED(format);
        return false;
    }
    virtual bool exportEnd(mExportStream &out, qint32 format)
    {
        Q_UNUSED(out);
        Q_UNUSED(format);
        return false;
    }

    // After close replaced the target by the finished file: beeps. A writer
    // with something to tell about the export overrides it (and beeps or not).
    virtual void exportSucceeded();
    // Gives the export up (a read failed part-way): nothing is written, an
    // existing file stays as it was, and `message` is told; close does nothing more.
    void abandon(const QString &message);

private:
    void xoutHeader(mExportStream &out, qint32 format);
    void xoutFooter(mExportStream &out, qint32 format);
    // True when the target may be written: it does not exist, or the person
    // chose "Replace" (Cancel is the default: Return keeps the file).
    bool mayReplace(QWidget *parent) const;
    // Tells the person that the file could not be written, and why.
    void alertFailure(const mSaveFile &file);

    QString pPth;
    qint32 pFmt = 0;
    std::unique_ptr<mExportStream> pOut;
    bool m_abandoned = false;
};
