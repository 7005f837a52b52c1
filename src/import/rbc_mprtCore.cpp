/*
 * Takes a chosen file from dialog to checked records, leaving the format's content to the derived
 * importer. open() picks the path, settles the format from the name and clears earlier records
 * through importBegin(); its result tells whether import() is worth calling. import() then loads
 * the bytes and passes them to importRead(). Refusals on the way record a failure and alert the
 * user, and close() lets the derived class drop what it holds.
 */
#include "rbc_mprtCore.h"

#include "core/kvJL_logn.h"
#include "core/kvJL_type.h"
#include "core/mSystemDialog.h"
#include "formats/mExportText.h"
#include "store/mPathKind.h"

#include <QDir>
#include <QFileInfo>

bool rbc_mprtCore::open(QWidget *parent)
{
    mSystemDialog::Request req;
    req.kind = mSystemDialog::Kind::OpenFile;
    req.title = QStringLiteral("Record Import");
    req.prompt = QStringLiteral("Choose a file to import");
    req.accept = QStringLiteral("Import");
    req.start = kvJL_core::documentsLocation();
    // Both kinds at once, then each (the dialog matches names without regard to case).
    req.filters = {kvJL_type::importFilter(), kvJL_type::CSV().filter(), kvJL_type::XML().filter()};
    pPth = mSystemDialog::openFile(parent, req);
    if (pPth.isEmpty()) return false;
    // Only a file is read: anything else chosen is told, and left as it is.
    if (mPathKind::of(pPth) != mPathKind::Kind::File) {
        refuseNotAFile();
        return false;
    }
    const QFileInfo info(pPth);
    // The part after the last dot decides: "a.b.CSV" gives "CSV". Without a dot the whole name is
    // taken, so a file named just "csv" counts as CSV.
    const QString ext = info.fileName().section(QLatin1Char('.'), -1);
    if (ext.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) pTyp = mExportText::CSV;
    else if (ext.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) pTyp = mExportText::XML;
    else pTyp = -1;
    const bool known = pTyp == mExportText::CSV || pTyp == mExportText::XML;
    const bool usable = known && info.size() > 0 && info.isReadable();
    // Runs before size and kind are judged, so a file refused below leaves no records of an
    // earlier one.
    importBegin();
    if (known && info.size() == 0) refuse(mImportFile::emptyFile());
    if (!known) refuseKind();
    return usable;
}

QString rbc_mprtCore::fileName() const { return QFileInfo(pPth).fileName(); }

void rbc_mprtCore::import()
{
    // After open() met another kind, pTyp is -1 and nothing is read or told twice.
    if (pTyp != mExportText::CSV && pTyp != mExportText::XML) return;
    m_failure = {};
    QByteArray bytes;
    const mImportFile::TextKind kind =
        pTyp == mExportText::XML ? mImportFile::TextKind::Markup : mImportFile::TextKind::Utf8;
    // importRead() runs only once the bytes are loaded; either step failing falls through to the
    // refusal.
    if (mImportFile::readFile(pPth, bytes, m_failure, kind) && importRead(bytes, pTyp, m_failure)) return;
    if (!m_failure.isSet()) m_failure = {QStringLiteral("The file could not be read")};
    refuse(m_failure);
}

void rbc_mprtCore::refuse(const mImportFile::Failure &failure)
{
    using Kind = mImportFile::Failure::Kind;
    m_failure = failure;
    m_failed = true;
    QString text;
    switch (failure.kind) {
    case Kind::Empty: text = QStringLiteral("The file \"%1\" is empty.").arg(fileName()); break;
    case Kind::Foreign: text = QStringLiteral("The file \"%1\" is not an export of Halvorn.").arg(fileName()); break;
    case Kind::TooLarge: {
        QString why = failure.what;
        // Cuts the 9 leading characters so the name fits in between: "The file is too big" becomes
        // "The file "a.csv" is too big."
        why.remove(0, QStringLiteral("The file ").size());
        // Both arguments go in at once, so a "%2" within the file name is not replaced.
        text = QStringLiteral("The file \"%1\" %2.").arg(fileName(), why);
        break;
    }
    case Kind::Damaged:
        text = QStringLiteral("The file \"%1\" could not be read: %2.").arg(fileName(), failure.text());
        break;
    }
    App()->alertUser(1, QStringLiteral("Import Alert"), text + QStringLiteral(" Nothing was imported."));
}

void rbc_mprtCore::refuseNotAFile()
{
    const QString what = mPathKind::what(pPth);
    m_failure = {QStringLiteral("it ") + what};
    m_failed = true;
    QString text = QStringLiteral("\"%1\" %2.").arg(QDir::toNativeSeparators(pPth), what);
    if (mPathKind::of(pPth) == mPathKind::Kind::Link)
        text += QStringLiteral(" Halvorn imports no file through a link: choose the file itself.");
    App()->alertUser(1, QStringLiteral("Import Alert"), text + QStringLiteral(" Nothing was imported."));
}

void rbc_mprtCore::refuseKind()
{
    // The name tells the kind, as it tells CSV and XML apart.
    const QString ext = QLatin1Char('.') + fileName().section(QLatin1Char('.'), -1);
    const auto names = [&ext](const FileType &type) { return type.extensions.contains(ext, Qt::CaseInsensitive); };
    QString kind;
    if (names(kvJL_type::iCalendar())) kind = QStringLiteral("is an iCalendar file");
    else if (names(kvJL_type::HTML())) kind = QStringLiteral("is an HTML file");
    else kind = QStringLiteral("is neither a CSV nor an XML file");
    // Alerts by itself instead of through refuse(), whose text for Foreign would not name the kind
    // found.
    m_failure = {QStringLiteral("The file ") + kind, 0, 0, mImportFile::Failure::Kind::Foreign};
    m_failed = true;
    App()->alertUser(1, QStringLiteral("Import Alert"),
                     QStringLiteral("The file \"%1\" %2: Halvorn imports its CSV and XML exports. Nothing was imported.")
                         .arg(fileName(), kind));
}

// The path stays, so fileName() still answers afterwards.
void rbc_mprtCore::close() { importEnd(); }
