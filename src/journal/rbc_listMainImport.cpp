// The journal list's import merge: entries and their notes from an import file.
#include "rbc_listMain.h"

#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "import/rbc_mprtMain.h"
#include "store/mDatabase.h"
#include "store/mJournal.h"
#include "store/mSchema.h"

namespace {
const QString kImportTitle = QStringLiteral("Import Alert");
} // namespace

void rbc_listMain::dataImport(rbc_mprtMain &importer)
{
    rbc_mprtMain *parser = &importer;
    if (parser->failed()) return; // a file that could not be read was told
    if (!parser->hasLog()) {
        App()->alertUser(0, kImportTitle, QStringLiteral("There are no log entries available for import."));
        return;
    }
    if (!parser->checkOwner(App()->userID())
        && !mDialog::ask(window(), mDialog::Icon::Note,
                         QStringLiteral("The imported log entries belong to another user."),
                         QStringLiteral("Do you want to merge them with your log?"), QStringLiteral("Merge"), false))
        return;
    QString why, cause;
    int withoutCategory = 0;
    if (!mJournal::merge(
            App()->session(), parser->entries(), [parser](qint32 id) { return parser->getNote(id); }, why,
            withoutCategory, textCipher(), &cause)) {
        parser->setFailed();
        static const QString kNothing =
            QStringLiteral("Nothing was imported; the journal and the notes are as they were.");
        // A file that is the cause (damaged, not a database) is named once: by the cause.
        bool named = false;
        for (const QString &file : {mSchema::kJournalFile, mSchema::kNotesFile})
            named = named || (cause.contains(file) && why.contains(file));
        App()->alertUser(
            1, kImportTitle,
            named ? QStringLiteral("The log entries of \"%1\" could not be imported. %2 %3")
                        .arg(parser->fileName(), cause, kNothing)
                  : mDatabase::withCause(QStringLiteral("The log entries of \"%1\" could not be imported: %2. %3")
                                             .arg(parser->fileName(), why, kNothing),
                                         cause));
        return;
    }
    update();
    if (withoutCategory > 0)
        App()->alertUser(
            0, kImportTitle,
            withoutCategory == 1
                ? QStringLiteral("1 entry came from a category this account does not have; it was imported "
                                 "without a category. Import the categories first to keep them.")
                : QStringLiteral("%1 entries came from categories this account does not have; they were "
                                 "imported without a category. Import the categories first to keep them.")
                      .arg(withoutCategory));
}
