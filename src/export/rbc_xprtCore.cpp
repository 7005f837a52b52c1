/*
 * Carries an export from the assistant's answer to a finished file. open settles format and path,
 * asks before replacing, and sets pOut only once the stream has opened; subclasses then write
 * through pOut until close adds the foot and commits. abandon drops the stream early and leaves a
 * flag that keeps close from reporting success.
 */
#include "rbc_xprtCore.h"

#include "wind_xprt.h"

#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "formats/mExportStream.h"
#include "formats/mExportText.h"
#include "store/mPathKind.h"
#include "store/mPrefKeys.h"
#include "store/mRecordKey.h"

#include <QDir>
#include <QFileInfo>

const QString rbc_xprtCore::kAlertTitle = QStringLiteral("Export Alert");
const QString rbc_xprtCore::kReplaceQuestion = QStringLiteral("A file named \"%NOM%\" already exists. Do you want to "
                                                              "replace it?");
const QString rbc_xprtCore::kReplaceExplanation = QStringLiteral(
    "It is in the folder \"%DIR%\". Replacing it writes this export in its place; Cancel leaves it as it is.");

rbc_xprtCore::rbc_xprtCore() = default;

rbc_xprtCore::~rbc_xprtCore()
{
    // A writer dropped without close leaves the target as it was.
    if (pOut) pOut->cancel();
}

bool rbc_xprtCore::open(QWidget *parent)
{
    Dictionary prefs;
    {
        // The block ends the assistant's life before any question or alert appears; only the
        // copied result is used afterwards.
        wind_xprt assistant(parent);
        assistant.display(exportOptions() ? 0 : 1, parent);
        prefs = assistant.prefs();
    }
    if (prefs.isEmpty()) return false;

    m_abandoned = false;
    pFmt = prefs.integer(mPrefKeys::xfmt);
    pPth = prefs.text(mPrefKeys::xpth);
    // The subclass gets its settings before the path is checked, so exportInit can run for an
    // export that never opens.
    exportInit(prefs);
    if (pPth.isEmpty()) return false;
    if (!mayReplace(parent)) {
        pPth.clear();
        return false;
    }

    auto out = std::make_unique<mExportStream>(pPth);
    out->setContentLines(pFmt == mExportText::ICal);
    if (!out->open()) {
        // The alert names the file from pPth, so the path is cleared only after it.
        alertFailure(out->file());
        pPth.clear();
        return false;
    }
    // The stream is handed over before exportBegin, so xoutStream() already answers it there.
    pOut = std::move(out);
    if (!exportBegin(*pOut, pFmt)) xoutHeader(*pOut, pFmt);
    return true;
}

bool rbc_xprtCore::mayReplace(QWidget *parent) const
{
    // Only an existing file is replaced (the new one is moved over it once
    // whole); anything else of that name (a folder, a link, a named pipe)
    // makes the export fail and is told.
    const QFileInfo target(pPth);
    if (mPathKind::of(pPth) != mPathKind::Kind::File) return true;
    const QString question = mRecordKey::fill(kReplaceQuestion, QStringLiteral("%NOM%"), target.fileName());
    const QString where =
        mRecordKey::fill(kReplaceExplanation, QStringLiteral("%DIR%"), QDir::toNativeSeparators(target.absolutePath()));
    return mDialog::ask(parent, mDialog::Icon::Caution, question, where, QStringLiteral("Replace"), false, true);
}

void rbc_xprtCore::abandon(const QString &message)
{
    if (pOut) pOut->cancel();
    pOut.reset();
    m_abandoned = true;
    App()->alertUser(1, kAlertTitle, message);
}

void rbc_xprtCore::close()
{
    // After abandon there is no stream left to commit, and this flag alone tells that nothing was
    // written. With a stream, commit's answer replaces it.
    bool written = !m_abandoned;
    if (pOut) {
        if (!exportEnd(*pOut, pFmt)) xoutFooter(*pOut, pFmt);
        written = pOut->commit();
        // Must come before the resets below: the message needs both the path and the stream's
        // file.
        if (!written) alertFailure(pOut->file());
    }
    pFmt = -1;
    pOut.reset();
    pPth.clear();
    // Runs last, when the writer is already closed: an override finds no stream, an empty path and
    // format -1.
    if (written) exportSucceeded();
}

void rbc_xprtCore::exportSucceeded() { mDialog::beep(); }

// The format alone isn't enough: a new writer has format 0, which passes the first test, but no
// path and no stream.
bool rbc_xprtCore::isOpen() const { return pFmt >= 0 && !pPth.isEmpty() && pOut && pOut->isOpen(); }

void rbc_xprtCore::xoutHeader(mExportStream &out, qint32 format) { out.write(mExportText::head(format)); }

void rbc_xprtCore::xoutFooter(mExportStream &out, qint32 format) { out.write(mExportText::foot(format)); }

void rbc_xprtCore::alertFailure(const mSaveFile &file)
{
    const QString failed =
        QStringLiteral("The export file \"%1\" could not be written").arg(QDir::toNativeSeparators(pPth));
    App()->alertUser(1, kAlertTitle, file.told(failed, QStringLiteral("Nothing was written")));
}
