#include "rbc_prntCore.h"
#include "rbc_prntPage.h"
#include "wind_prnt.h"

#include "core/kvJL_logn.h"
#include "core/mSystemDialog.h"
#include "store/mPrefKeys.h"
#include "store/mSaveFile.h"
#include "store/mSchema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QThreadPool>
#include <QTimer>
#include <array>
#include <cmath>

namespace {
// The printer's resolution: one device unit is a point.
constexpr int kResolution = 72;
const QString kFallbackFont = QStringLiteral("Helvetica");
constexpr int kFallbackSize = 11;
const QString kLeft = QStringLiteral("mlft");
const QString kRight = QStringLiteral("mrgt");
const QString kTop = QStringLiteral("mtop");
const QString kBottom = QStringLiteral("mbtm");
// One level of a line's indent.
const QString kIndent = QStringLiteral("     ");
const QString kPrintTitle = QStringLiteral("Print");
// How often the note's count of pages is brought up to date, in ms.
constexpr int kCountEveryMs = 100;

// A measure of text, kept in `kept` (the texts of one weight) for the rest of the print.
template <typename Measure>
double keptMeasure(QHash<QString, double> &kept, const QString &text, Measure measure)
{
    const auto it = kept.constFind(text);
    if (it != kept.cend()) return it.value();
    const double w = measure(text);
    if (kept.size() < 200000) kept.insert(text, w);
    return w;
}

// The folder of each account's last printout into a file in this run (one
// written whole), where its print dialog offers the next.
QHash<qint32, QString> g_lastFolder;

qint32 account() { return App() ? App()->userID() : 0; }

rbc_prntCore::Seam &seam()
{
    static rbc_prntCore::Seam s;
    return s;
}

} // namespace

void rbc_prntCore::setSeam(Seam s) { seam() = std::move(s); }

rbc_prntCore::rbc_prntCore() : pPrt(std::make_unique<QPrinter>())
{
    pPrt->setResolution(kResolution);
    prnt_setMargins();
}

rbc_prntCore::~rbc_prntCore() { endJob(); }

void rbc_prntCore::prnt_setMargins()
{
    // The page setup's margins are the person's own: its printable area is the
    // paper inside them, and the painter's origin already sits at that area's
    // top left. So the limits are the printable area's edges, and a margin of
    // one inch prints as one inch (counting the setup's margins again here
    // would print them twice).
    // Whole points within the area, so that nothing reaches past a margin.
    const QRectF page = pPrt->pageRect(QPrinter::Point);
    const int pageW = int(std::floor(page.width() + 0.001)), pageH = int(std::floor(page.height() + 0.001));
    pMrg.setValue(kLeft, 0);
    pMrg.setValue(kRight, pageW);
    pMrg.setValue(kTop, 0);
    pMrg.setValue(kBottom, pageH);
}

void rbc_prntCore::setPrinter(QWidget *parent)
{
    mSystemDialog::pageSetup(parent, pPrt.get());
    pPrt->setResolution(kResolution);
    prnt_setMargins();
}

QString rbc_prntCore::prntFontType()
{
    const Dictionary *prefs = App() ? App()->prefs() : nullptr;
    const QVariant v = prefs ? prefs->value(mPrefKeys::pfnt) : QVariant();
    return v.typeId() == QMetaType::QString ? v.toString() : kFallbackFont;
}

int rbc_prntCore::prntFontSize()
{
    const Dictionary *prefs = App() ? App()->prefs() : nullptr;
    const QVariant v = prefs ? prefs->value(mPrefKeys::psiz) : QVariant();
    return Dictionary::isInteger(v) && v.toLongLong() > 0 && v.toLongLong() <= 1000 ? v.toInt() : kFallbackSize;
}

int rbc_prntCore::marginLeft() { return pMrg.integer(kLeft); }
int rbc_prntCore::marginRight() { return pMrg.integer(kRight); }
int rbc_prntCore::marginTop() { return pMrg.integer(kTop); }
int rbc_prntCore::marginBottom() { return pMrg.integer(kBottom); }

bool rbc_prntCore::open(QWidget *parent)
{
    endJob();
    if (seam()) {
        Target *target = seam()(*pPrt);
        if (!target) return false;
        pOut = std::make_unique<rbc_prntPage>(target->device(), [target] { return target->newPage(); });
    } else {
        // The dialog offers a file named after what is printed where the last
        // printout went; a name typed alone (":x", "~x" and "-x" too) is a
        // name in that folder.
        mSystemDialog::Request request;
        request.start = offeredFile();
        if (!mSystemDialog::print(parent, pPrt.get(), request)) return false;
        QPrinter *printer = pPrt.get();
        if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
            if (!openFile(printer->outputFileName())) return false;
            QPdfWriter *pdf = m_pdf.get();
            pOut = std::make_unique<rbc_prntPage>(pdf, [pdf] { return pdf->newPage(); });
            pOut->setGrayscale(printer->colorMode() == QPrinter::GrayScale);
        } else {
            pOut = std::make_unique<rbc_prntPage>(printer, [printer] { return printer->newPage(); });
        }
    }
    // The note of a print that takes a while.
    m_note = new wind_prnt(parent ? parent->window() : nullptr);
    // The page the printer has now is the one printed on: the paper,
    // orientation and margins chosen in the print dialog win over the page
    // setup's (and the next page setup shows them).
    pPrt->setResolution(kResolution);
    prnt_setMargins();
    pOut->setTextFont(prntFontType());
    pOut->setTextSize(prntFontSize());
    pOut->setPenSize(1, 1);
    pPos = firstLine();
    return true;
}

QString rbc_prntCore::prntName() const { return QStringLiteral("Printout"); }

QString rbc_prntCore::offeredFile() const
{
    QString folder = g_lastFolder.value(account());
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = kvJL_core::documentsLocation();
    return mSaveFile::inFolder(folder, prntName() + QStringLiteral(".pdf"));
}

bool rbc_prntCore::openFile(const QString &target)
{
    // The PDF goes into a file beside its place (mSaveFile), every write
    // checked, and takes the place only when the print ends whole: a print
    // stopped, given up or refused by the disk leaves no part of a file, and a
    // file already there byte for byte as it was.
    m_target = target;
    m_file = std::make_unique<mSaveFile>(target);
    // A printout is made again by printing again: its close doesn't wait for the
    // disk (the window would freeze for it at a large print), every write is checked.
    m_file->setSyncOnCommit(false);
    if (!m_file->open()) {
        const QString told = unwrittenText();
        endJob();
        if (App()) App()->alertUser(1, kPrintTitle, told);
        return false;
    }
    m_pdf = std::make_unique<QPdfWriter>(m_file.get());
    m_pdf->setResolution(kResolution);
    m_pdf->setPageLayout(pPrt->pageLayout());
    m_pdf->setPdfVersion(pPrt->pdfVersion());
    m_pdf->setTitle(pPrt->docName());
    m_pdf->setCreator(pPrt->creator());
    return true;
}

QString rbc_prntCore::unwrittenText() const
{
    const QString failed = QStringLiteral("The printout could not be written to \"%1\"").arg(m_target);
    if (m_file && !m_file->ok()) return m_file->told(failed, QStringLiteral("Nothing was printed"));
    return failed + QStringLiteral(": check that its folder exists, that you may write there and that the disk has "
                                   "room. Nothing was printed.");
}

void rbc_prntCore::close()
{
    if (!pOut) {
        endJob();
        return;
    }
    // A job that drew nothing makes no blank page: the printouts tell before
    // the print dialog when there is nothing to print.
    if (!m_stopped && !m_abandoned && !pOut->tried()) abandon(nothingToPrintText({}), 0);
    const bool painted = pOut->isActive();
    const bool tried = pOut->tried();
    const int pages = m_pagesDone;
    // A stopped job sent to a printer is cancelled where the printer can.
    const bool cancelled = m_stopped && painted && !m_file && !seam() && pPrt->abort();
    pOut.reset(); // ends the job: the PDF's last bytes are written, the job goes to the printer
    m_pdf.reset();
    QString told;
    if (m_file) {
        if (painted && !m_stopped) {
            // The whole file takes the place of the one chosen, in one step.
            if (!m_file->commit()) told = unwrittenText();
            else g_lastFolder.insert(account(), QFileInfo(m_target).absolutePath());
        } else {
            m_file->cancel();
            // Drawn on, yet never begun: the file could not be made.
            if (!painted && tried && !m_abandoned) told = unwrittenText();
        }
        if (m_stopped)
            told = QStringLiteral("Printing stopped after %1: the part printed was removed, and nothing was written "
                                  "to \"%2\"%3")
                       .arg(wind_prnt::pagesText(pages), m_target,
                            m_file->earlierFile() ? QStringLiteral("; the earlier file is as it was.")
                                                  : QStringLiteral("."));
    } else if (m_stopped) {
        told = seam() || cancelled ? QStringLiteral("Printing stopped after %1: the print job was cancelled.")
                                         .arg(wind_prnt::pagesText(pages))
                                   : QStringLiteral("Printing stopped after %1: the printer could not cancel the job, "
                                                    "so the pages done so far go to the printer.")
                                         .arg(wind_prnt::pagesText(pages));
    }
    const int kind = m_stopped ? 0 : 1;
    endJob();
    if (!told.isEmpty() && App()) App()->alertUser(kind, kPrintTitle, told);
}

void rbc_prntCore::endJob()
{
    pOut.reset();
    m_pdf.reset();
    m_file.reset(); // uncommitted: the new file goes, the target stays
    m_target.clear();
    m_failed = false;
    delete m_note.data();
    m_drawn = false;
    m_abandoned = false;
    m_stopped = false;
    m_pagesDone = 0;
    m_counted.invalidate();
    // The measures kept are the job's: none outlives it. After a large print
    // they hold some 200,000 texts, whose freeing the window would wait for
    // (up to 30 ms): a thread of the pool frees them.
    // Moved out, the job's own are empty.
    QThreadPool::globalInstance()->start(
        [kept = std::array{std::move(m_widths[0]), std::move(m_widths[1]), std::move(m_extents[0]),
                           std::move(m_extents[1])}]() mutable { kept = {}; });
}

QString rbc_prntCore::nothingToPrintText(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("There is nothing to print.")
                            : QStringLiteral("There is nothing to print: ") + reason;
}

void rbc_prntCore::tellNothingToPrint(const QString &reason)
{
    if (App()) App()->alertUser(0, kPrintTitle, nothingToPrintText(reason));
}

void rbc_prntCore::abandon(const QString &message, int kind)
{
    if (pOut) pOut->withhold();
    // The note of the print shows no more.
    if (m_note) m_note->timr_show->stop();
    m_abandoned = true;
    if (App()) App()->alertUser(kind, kind == 0 ? kPrintTitle : mSchema::kErrorTitle, message);
}

void rbc_prntCore::nextPage()
{
    if (!pOut) return;
    m_drawn = false;
    pPos = firstLine();
    // A stopped job counts no more pages (and its page graphics begin none).
    if (m_stopped) return;
    ++m_pagesDone;
    // The program answers before the next page begins: a Stop asked for now
    // leaves the pages done as they are, with no page begun after them.
    keepAnswering();
    pOut->nextPage();
}

void rbc_prntCore::keepAnswering()
{
    if (m_file && !m_file->ok() && pOut) {
        // The disk refused part of the file: nothing more is drawn, and the
        // printouts' loops end (the close tells the cause).
        m_failed = true;
        pOut->halt();
    }
    if (!m_note) return;
    // The window answers between pages: paints, timers, and the note once it
    // shows (until then a click or a key waits, as it would for a moment's work).
    if (!m_counted.isValid() || m_counted.elapsed() >= kCountEveryMs) {
        m_note->setPages(m_pagesDone);
        m_counted.start();
    }
    QCoreApplication::processEvents(m_note->isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
    if (!m_note || m_note->stopAsked()) {
        // The one place a Stop takes effect: nothing more is drawn on the job.
        m_stopped = true;
        if (pOut) pOut->halt();
    }
}

int rbc_prntCore::firstLine() { return pOut ? marginTop() + pOut->textAscent() : marginTop(); }

bool rbc_prntCore::breakBefore(int extent)
{
    if (!pOut || !m_drawn || pPos + extent <= marginBottom()) return false;
    nextPage();
    return true;
}

int rbc_prntCore::printWidth() { return qMax(0, marginRight() - marginLeft()); }

int rbc_prntCore::centredIn(const QString &text, int x, int width)
{
    const int centred = x + qMax(0, (width - int(wordWidth(text))) / 2);
    return qMax(x, qMin(centred, x + width - int(std::ceil(wordExtent(text)))));
}

double rbc_prntCore::wordWidth(const QString &word)
{
    if (!pOut) return 0;
    return keptMeasure(m_widths[pOut->bold()], word, [this](const QString &t) { return pOut->stringWidth(t); });
}

double rbc_prntCore::wordExtent(const QString &text)
{
    if (!pOut) return 0;
    return keptMeasure(m_extents[pOut->bold()], text, [this](const QString &t) { return pOut->textExtent(t); });
}

QStringList rbc_prntCore::wrapLines(const QString &text, int width, const QString &suffix, bool suffixFirstOnly,
                                    bool cutWide)
{
    QStringList lines;
    if (!pOut) return lines;
    // The width of a candidate line (blanks at its ends dropped, the suffix
    // after it) is summed from the advances of its words and blanks; a sum
    // near the limit is measured on the whole text, ink included (a glyph may
    // reach past its advance), so that no line reaches past the limit.
    const double blank = wordWidth(QStringLiteral(" "));
    const double suffixWidth = suffix.isEmpty() ? 0 : wordWidth(suffix);
    const double near = 2 + pOut->textPointSize() / 8;
    // Whether a line of the given core width fits, with the suffix after it
    // when it stands beside the line.
    const auto fits = [&](const QString &line, double core, bool withSuffix) {
        const double estimate = core + (withSuffix ? suffixWidth : 0);
        if (estimate > width + near) return false;
        if (estimate < width - near) return true;
        return pOut->textExtent(withSuffix ? line + suffix : line) <= width;
    };
    QString current;
    bool started = false; // the current line holds a word
    double core = 0;      // width of the current line from its first word to its last
    int pending = 0;      // blanks after its last word
    for (const QString &field : text.split(QLatin1Char(' '))) {
        const double fieldWidth = field.isEmpty() ? 0 : wordWidth(field);
        if (!field.isEmpty() && !fits(field, fieldWidth, !suffixFirstOnly)) {
            // A word wider than a whole line is cut after its last "-" that
            // fits, else where the line ends; its last piece starts the next line.
            // Uncut, it stands on a line of its own.
            if (started) lines << trimBlanks(current);
            if (!cutWide) {
                current = field;
                started = true;
                core = fieldWidth;
                pending = 0;
                continue;
            }
            qsizetype from = 0;
            while (true) {
                qsizetype end = from + 1;
                if (end < field.size() && field[end - 1].isHighSurrogate()) ++end;
                while (end < field.size()) {
                    qsizetype next = end + (field[end].isHighSurrogate() && end + 1 < field.size() ? 2 : 1);
                    const QString piece = field.mid(from, next - from);
                    // A piece stands beside no suffix past the first line
                    // when only the first line shows it.
                    if (!fits(piece, pOut->stringWidth(piece), !(suffixFirstOnly && !lines.isEmpty()))) break;
                    end = next;
                }
                if (end >= field.size()) break;
                const qsizetype hyphen = field.lastIndexOf(QLatin1Char('-'), end - 1);
                if (hyphen > from) end = hyphen + 1;
                lines << field.mid(from, end - from);
                from = end;
            }
            current = field.mid(from);
            started = true;
            core = pOut->stringWidth(current);
            pending = 0;
            continue;
        }
        const double candidateCore =
            field.isEmpty() ? core : (started ? core + (pending + 1) * blank + fieldWidth : fieldWidth);
        // A first word that fits a line only without the suffix leaves the
        // first line to the suffix alone.
        if (!started && lines.isEmpty() && !field.isEmpty() && suffixFirstOnly && !fits(field, fieldWidth, true))
            lines << QString();
        QString candidate = current + QLatin1Char(' ') + field;
        // Past the first line, the suffix stands beside none when only the first shows it.
        const bool withSuffix = !(suffixFirstOnly && !lines.isEmpty());
        if (started && !field.isEmpty() && !fits(trimBlanks(candidate), candidateCore, withSuffix)) {
            lines << trimBlanks(current);
            current = field;
            core = fieldWidth;
            pending = 0;
        } else {
            current = std::move(candidate);
            if (field.isEmpty()) {
                ++pending;
            } else {
                started = true;
                core = candidateCore;
                pending = 0;
            }
        }
    }
    const QString last = trimBlanks(current);
    if (!last.isEmpty()) lines << last;
    return lines;
}

QString rbc_prntCore::trimBlanks(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char(' ')) ++a;
    while (b > a && s[b - 1] == QLatin1Char(' ')) --b;
    return (a == 0 && b == s.size()) ? s : s.mid(a, b - a);
}

int rbc_prntCore::prntLineHeight() { return pOut ? pOut->textHeight() + pOut->textAscent() : 0; }

void rbc_prntCore::nextLine(int amount)
{
    if (amount >= 1) pPos += amount;
    else if (pOut) pPos += 2 * pOut->textAscent();
}

void rbc_prntCore::printTitle(const QString &title)
{
    if (!pOut || title.isEmpty()) return;
    // Each line centred between the margins as drawn (capitals, bold), which
    // centres it on the printable area too. A title wider than the printable
    // area wraps at its blanks, like every other text, each further line two
    // ascents lower; only a single word wider than a whole line is shortened
    // (with "…").
    const QString shown = title.toUpper();
    const int page = qMax(1, marginLeft() + marginRight());
    pOut->setBold(true);
    QStringList lines = wrapLines(shown, page, {}, false, false);
    if (lines.isEmpty()) lines << shown;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            nextLine(0);
            breakBefore(pOut->textDescent());
        }
        const int w = int(std::ceil(pOut->stringWidth(lines[i])));
        const int x = qMin((page - w) / 2, page - int(std::ceil(pOut->textExtent(lines[i]))));
        pOut->drawString(lines[i], qMax(0, x), pPos, page, true);
        markDrawn();
    }
    pOut->setBold(false);
    pPos += 4 * pOut->textHeight();
}

void rbc_prntCore::printHeader(const QString &text)
{
    if (!pOut || text.isEmpty()) return;
    // The room above a header parts it from the lines before; at the top of a
    // page it stands at the top margin.
    if (m_drawn) pPos += 2 * pOut->textAscent();
    pOut->setUnderline(true);
    drawLines(fitLines({}, text), {0});
    pOut->setUnderline(false);
    pPos += 3 * pOut->textAscent();
}

void rbc_prntCore::printKeyValue(const QString &key, const QString &value)
{
    if (!pOut) return;
    const QString head = key + QStringLiteral(": ");
    const QString line = head + value;
    const int width = printWidth();
    QStringList lines{line};
    QList<int> at{0};
    if (width > 0 && pOut->textExtent(line) > width) {
        // A value that does not fit beside the key goes on a line of its own
        // below it, indented (at the margin when only there it fits whole). One
        // longer than a line wraps in a column of its own beside the key when
        // that leaves it a third of the width at least and cuts none of its
        // words; otherwise the key wraps alone and the value follows below it,
        // indented.
        const int column = int(std::ceil(pOut->stringWidth(head)));
        const int indent = qMin(width / 3, int(std::ceil(wordWidth(kIndent))));
        const double valueWidth = pOut->textExtent(value);
        bool beside = valueWidth > width - indent && width - column >= width / 3;
        for (const QString &word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            beside = beside && wordExtent(word) <= width - column;
        if (beside) {
            lines = wrapLines(value, width - column, {});
            if (lines.isEmpty()) lines << QString();
            lines.first().prepend(head);
            at = {0, column};
        } else {
            lines = wrapLines(key + QLatin1Char(':'), width, {});
            const int valueAt = valueWidth > width - indent && valueWidth <= width ? 0 : indent;
            const QStringList values = wrapLines(value, width - valueAt, {});
            at = QList<int>(lines.size(), 0);
            lines << values;
            at << QList<int>(values.size(), valueAt);
        }
    }
    drawLines(lines, at);
    nextLine(0);
}

void rbc_prntCore::printLine(int level, const QString &text)
{
    if (!pOut || text.isEmpty()) return;
    drawLines(fitLines(kIndent.repeated(qMax(0, level)), text), {0});
    pPos += 3 * pOut->textAscent();
}

QStringList rbc_prntCore::fitLines(const QString &prefix, const QString &text)
{
    const int width = printWidth();
    if (!pOut || width <= 0 || pOut->textExtent(prefix + text) <= width) return {prefix + text};
    QStringList lines = wrapLines(text, qMax(1, width - int(std::ceil(pOut->stringWidth(prefix)))), {});
    if (lines.isEmpty()) return {prefix + text};
    for (QString &l : lines) l.prepend(prefix);
    return lines;
}

void rbc_prntCore::drawLines(const QStringList &lines, const QList<int> &at)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            nextLine(0);
            breakBefore(pOut->textDescent());
        }
        pOut->drawString(lines[i], marginLeft() + at.value(i, at.last()), pPos);
    }
    markDrawn();
}
