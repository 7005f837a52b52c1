#pragma once
// The base of every import parser: the file-open dialog, the format by the
// file's extension (1 CSV, 4 XML), the reading of the whole file and the one
// failure message. The subclasses read their records from the bytes (through
// formats/mImportRecords) and answer their makers' questions.
//
// Order of events for one Import command: importBegin (a file was chosen and
// exists), importRead (once, inside import), importEnd (close).
//
// Importers (src/import) derive from `rbc_mprtCore`: `open(parent)` (the "Record Import" dialog through
// mSystemDialog with kvJL_type's filters; the format by the name's last "." part; a name of another kind told:
// "…is an iCalendar file: Halvorn imports its CSV and XML exports."), `import()` (reads the file, refused past 1 GB
// by its size alone, with `mImportFile::readFile` and calls the subclass's `importRead` once; a refused file is told once, "Import
// Alert" with the file name and where, or that it is empty or not an export of Halvorn, and `failed()` answers true;
// `open` tells an empty file itself and answers false), `close()`. `rbc_mprtMain` (`hasLog`, `checkOwner`,
// `entries`, `getNote`), `rbc_mprtClas` (`hasEntries`, `checkOwner`, `getCategories`), `rbc_mprtBiod` (`hasBiod`,
// `getBiod`).
//
// Makers: `rbc_listData::importRecords()` gets the parser from `makeImporter()` (`rbc_listMain`, `rbc_listClas`; a
// list without one gets the stop message), runs open, import, the subclass's `dataImport(parser)`, close, and beeps
// unless `failed()`. The bio-data window runs `rbc_mprtBiod` itself (`db_biodMprt`): it fills the pages through the
// locked setters and marks the window changed; Save writes.
//
// Tests: tests/store/tst_importFile (the parsers, refused files with their lines), tests/import (the windows' Import
// commands through the menus: `mSystemDialog::queue({true, path})` picks the file, `mDialog::queueAnswers` answers
// "Merge"/"Add"; export round trips through tests/support/ExportAssistant.h, which answers the export assistant).
#include "formats/mImportFile.h"
#include "records/rbc_listDataImporter.h"

#include <QString>

class rbc_mprtCore : public rbc_listDataImporter {
public:
    ~rbc_mprtCore() override = default;

    // The dialog "Record Import" over `parent`; true when the chosen file
    // exists, is named .csv or .xml (either case), is not empty and is readable.
    // importBegin is raised whenever the chosen file exists. Anything chosen
    // that is not a file (a link, a named pipe, a folder, a device) is told
    // in words and not read; `failed` then answers true. An empty file, and
    // a file of another kind (an iCalendar or HTML export, any other name),
    // are told ("Import Alert" with its name) and `failed` then answers true.
    bool open(QWidget *parent) override;
    // Reads the file by its format. A file that can't be read or is refused by
    // the parser is told in one message ("Import Alert" with the file's name:
    // empty, not an export of the program, or damaged with its line) and
    // leaves no records; `failed` then answers true.
    void import() override;
    // Raises importEnd.
    void close() override;
    bool failed() const override { return m_failed; }

    // The maker's merge failed (told by the maker): the command ends without its beep.
    void setFailed() { m_failed = true; }
    // Why the file was refused; empty when it was read.
    const mImportFile::Failure &failure() const { return m_failure; }
    // The file name of the chosen file, for messages.
    QString fileName() const;

protected:
    QString inptPath() const { return pPth; }
    int inptFormat() const { return pTyp; }

    virtual void importBegin() {}
    virtual void importEnd() {}
    // Reads the records from the whole file; false with `failure` set refuses it
    // (the subclass then keeps no records).
    virtual bool importRead(const QByteArray &bytes, int format, mImportFile::Failure &failure) = 0;

private:
    // Tells the person that the file was refused, and why.
    void refuse(const mImportFile::Failure &failure);
    // Tells that what was chosen is no file (a link, a pipe, a folder, a device) or is gone.
    void refuseNotAFile();
    // Tells that the file chosen is of a kind no import reads (by its name:
    // iCalendar, HTML, any other).
    void refuseKind();

    QString pPth;
    int pTyp = 0;
    bool m_failed = false;
    mImportFile::Failure m_failure;
};
