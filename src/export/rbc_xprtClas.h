#pragma once
// The category export: an account's own categories as a document of their
// own, in CSV, iCalendar, XHTML or XML. The category list opens it, hands it
// each row (exportCategory with "id" and "name") in the list's order, and
// closes it. It writes its own head and foot in place of the generic ones; in
// iCalendar it gathers the names and writes them in the foot.
//
// Values: CSV names through mExportText::csvValue (so a name with a comma or
// a line end stays one field), XML names through markup, XHTML names through
// htmlText, iCalendar names through icalText; the iCalendar file is named
// (X-WR-CALNAME) after the account's holder. Templates are filled in one pass, so a name holding
// "%KEY%" or "%VAL%" is written as it is.
#include "rbc_xprtCore.h"

class rbc_xprtClas : public rbc_xprtCore {
public:
    // Writes one category record (or gathers its name for iCalendar); a row
    // without values writes nothing.
    virtual void exportCategory(const Dictionary &row);

protected:
    bool exportOptions() override { return false; }
    bool exportBegin(mExportStream &out, qint32 format) override;
    bool exportEnd(mExportStream &out, qint32 format) override;

private:
    QString pICS; // the gathered names of an iCalendar export, joined by ","
};
