// The journal list's import merge: entries and their notes from an import file.
#include "rbc_listMain.h"

#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "import/rbc_mprtMain.h"
#include "store/mDatabase.h"
#include "store/mJournal.h"
#include "store/mSchema.h"

namespace {
// Takes an already parsed import file through a series of gates before it touches the journal: the
// parser's own failure, an empty log, a different owner, and entries whose categories the account
// lacks. Both questions to the person come before the merge, so a refusal leaves nothing to undo.
// Errors from the category check and from the merge go through one lambda, which marks the parser
// failed and shows the alert; a refusal returns without that mark.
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
    // The owner test comes first, so the question appears only when it fails, and the person's own
    // entries go on unasked.
    if (!parser->checkOwner(App()->userID())
        && !mDialog::ask(window(), mDialog::Icon::Note,
                         QStringLiteral("The imported log entries belong to another user."),
                         QStringLiteral("Do you want to merge them with your log?"), QStringLiteral("Merge"), false))
        return;
    // One copy serves the category check, the merge and the journal path in the failure text, so
    // all three speak of the same session.
    const mSession session = App()->session();
    // A failure before or in the merge: what was not imported, with its cause in words once.
    const auto tellFailure = [&](const QString &why, const QString &cause) {
        parser->setFailed();
        App()->alertUser(1, kImportTitle,
                         mSchema::importFailed(
                             QStringLiteral("The log entries of \"%1\" could not be imported").arg(parser->fileName()),
                             why, cause, session.files.journal,
                             QStringLiteral("Nothing was imported; the journal and the notes are as they were.")));
    };
    QString why, cause;
    // Entries whose categories this account lacks: the person decides before anything is merged.
    int lost = 0;
    QStringList names;
    // False means the check itself failed, not that categories are missing; those come back
    // through `lost` and `names`.
    if (!mJournal::uncategorized(session, parser->entries(), lost, names, why, &cause)) {
        tellFailure(why, cause);
        return;
    }
    if (lost > 0 && !askUncategorized(*parser, lost, names)) return;
    int withoutCategory = 0;
    // Notes are looked up by id through the callback while the merge runs, so the parser must stay
    // alive until it returns.
    if (!mJournal::merge(
            session, parser->entries(), [parser](qint32 id) { return parser->getNote(id); }, why, withoutCategory,
            textCipher(), &cause)) {
        tellFailure(why, cause);
        return;
    }
    update();
}

// True only for "Import Uncategorized"; the caller stops on anything else. It expects `lost` to be
// at least 1.
bool rbc_listMain::askUncategorized(const rbc_mprtMain &parser, int lost, const QStringList &names)
{
    const qsizetype all = parser.entries().size();
    // The file name is filled in last, so a "%1" within it can't be taken for the place of a
    // count.
    QString text =
        all == 1
            ? QStringLiteral("The entry in \"%1\" names a category this account does not have").arg(parser.fileName())
        : lost == 1 ? QStringLiteral("1 of the %1 entries in \"%2\" names a category this account does not have")
                          .arg(all)
                          .arg(parser.fileName())
                    : QStringLiteral("%1 of the %2 entries in \"%3\" name categories this account does not have")
                          .arg(lost)
                          .arg(all)
                          .arg(parser.fileName());
    if (!names.isEmpty()) {
        // With 13 names, ten are quoted and "and 3 more" follows; with ten or fewer, all are
        // quoted and nothing is added.
        constexpr int kNamed = 10;
        QStringList quoted;
        for (const QString &name : names.mid(0, kNamed)) quoted << QStringLiteral("\"%1\"").arg(name);
        text += QStringLiteral(": ") + quoted.join(QStringLiteral(", "));
        if (names.size() > kNamed) text += QStringLiteral(" and %1 more").arg(names.size() - kNamed);
    }
    text += QLatin1Char('.');
    const QString info =
        (lost == 1 ? QStringLiteral("Import the categories first to keep it in its category: nothing is imported now. "
                                    "Or import every entry now, that one without a category.")
                   : QStringLiteral("Import the categories first to keep them in their categories: nothing is imported "
                                    "now. Or import every entry now, those %1 without a category.")
                         .arg(lost));
    // The enumerators stand in the order of the button labels below; change both together, or an
    // answer is taken for another button's.
    enum Answer { CategoriesFirst, Uncategorized, Cancel };
    const int answer = mDialog::show(
        window(), mDialog::Icon::Caution, kImportTitle, text, info,
        {QStringLiteral("Import Categories First"), QStringLiteral("Import Uncategorized"), QStringLiteral("Cancel")},
        false, Cancel);
    // This choice also returns false: the person gets the steps to follow, and the import has to
    // be started again.
    if (answer == CategoriesFirst)
        App()->alertUser(0, kImportTitle,
                         QStringLiteral("Nothing was imported. Choose Window \u203a Custom Categories..., and in that "
                                        "window File \u203a Import... with the categories exported from the account "
                                        "these entries come from (File \u203a Export... in its Custom Categories "
                                        "window). Then import \"%1\" again.")
                             .arg(parser.fileName()));
    return answer == Uncategorized;
}
