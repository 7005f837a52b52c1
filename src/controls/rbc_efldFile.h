#pragma once
// The export file-name field: the typed name with the extension of the
// format chosen in the export-format pop-up beside it.
#include "rbc_efldCore.h"

class QComboBox;

class rbc_efldFile : public rbc_efldCore {
    Q_OBJECT
public:
    using rbc_efldCore::rbc_efldCore;

    // The window answers with its format pop-up; its rows keep their 1-based
    // format key (1 CSV, 2 iCal, 3 HTML, 4 XML) as item data.
    Hook<QComboBox *()> on_exportFormat;

    // The trimmed text plus ".csv", ".ics", ".htm", ".xml", or ".txt" when no
    // format is chosen; the trimmed text alone when there is no pop-up.
    virtual QString exportName();

protected:
    virtual QComboBox *exportFormat() { return on_exportFormat(); }
};
