#include "rbc_prntCore.h"
#include "rbc_prntPage.h"

#include "core/kvJL_logn.h"
#include "core/mSystemDialog.h"
#include "store/mPrefKeys.h"
#include "store/mSchema.h"

#include <QPageLayout>
#include <QPrinter>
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

rbc_prntCore::~rbc_prntCore() = default;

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
    pOut.reset();
    m_drawn = false;
    m_abandoned = false;
    m_widths.clear();
    if (seam()) {
        Target *target = seam()(*pPrt);
        if (!target) return false;
        pOut = std::make_unique<rbc_prntPage>(target->device(), [target] { return target->newPage(); });
    } else {
        if (!mSystemDialog::print(parent, pPrt.get())) return false;
        QPrinter *printer = pPrt.get();
        pOut = std::make_unique<rbc_prntPage>(printer, [printer] { return printer->newPage(); });
    }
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

void rbc_prntCore::close()
{
    // A job with nothing drawn still prints its empty page, unless given up.
    if (pOut && !m_abandoned) pOut->begin();
    pOut.reset();
    m_drawn = false;
}

void rbc_prntCore::abandon(const QString &message)
{
    if (pOut) pOut->withhold();
    m_abandoned = true;
    if (App()) App()->alertUser(1, mSchema::kErrorTitle, message);
}

void rbc_prntCore::nextPage()
{
    if (!pOut) return;
    pOut->nextPage();
    m_drawn = false;
    pPos = firstLine();
}

int rbc_prntCore::firstLine() { return pOut ? marginTop() + pOut->textAscent() : marginTop(); }

bool rbc_prntCore::breakBefore(int extent)
{
    if (!pOut || !m_drawn || pPos + extent <= marginBottom()) return false;
    nextPage();
    return true;
}

int rbc_prntCore::printWidth() { return qMax(0, marginRight() - marginLeft()); }

double rbc_prntCore::wordWidth(const QString &word)
{
    auto it = m_widths.constFind(word);
    if (it != m_widths.cend()) return it.value();
    const double w = pOut ? pOut->stringWidth(word) : 0;
    if (m_widths.size() < 200000) m_widths.insert(word, w);
    return w;
}

QStringList rbc_prntCore::wrapLines(const QString &text, int width, const QString &suffix, bool suffixFirstOnly)
{
    QStringList lines;
    if (!pOut) return lines;
    // The width of a candidate line (blanks at its ends dropped, the suffix
    // after it) is summed from the widths of its words and blanks; only a
    // sum within a unit or two of the limit is measured on the whole text.
    const double blank = wordWidth(QStringLiteral(" "));
    const double suffixWidth = suffix.isEmpty() ? 0 : wordWidth(suffix);
    // Whether a line of the given core width fits, with the suffix after it
    // when it stands beside the line.
    const auto fits = [&](const QString &line, double core, bool withSuffix) {
        const double estimate = core + (withSuffix ? suffixWidth : 0);
        const double m = qAbs(estimate - width) < 2 ? pOut->stringWidth(withSuffix ? line + suffix : line) : estimate;
        return int(m) <= width;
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
            if (started) lines << trimBlanks(current);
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
    // Centred between the margins as drawn (capitals, bold), which centres it
    // on the printable area too; a title wider than the space between the
    // margins reaches into them, one wider than the printable area is
    // shortened to it.
    const QString shown = title.toUpper();
    const int page = qMax(1, marginLeft() + marginRight());
    pOut->setBold(true);
    const int w = int(std::ceil(pOut->stringWidth(shown)));
    pOut->drawString(shown, qMax(0, (page - w) / 2), pPos, page, true);
    pOut->setBold(false);
    m_drawn = true;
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
    if (width > 0 && int(pOut->stringWidth(line)) > width) {
        // A value that does not fit beside the key goes on a line of its own
        // below it, indented (at the margin when only there it fits whole). One
        // longer than a line wraps in a column of its own beside the key when
        // that leaves it a third of the width at least and cuts none of its
        // words; otherwise the key wraps alone and the value follows below it,
        // indented.
        const int column = int(std::ceil(pOut->stringWidth(head)));
        const int indent = qMin(width / 3, int(std::ceil(wordWidth(kIndent))));
        const int valueWidth = int(pOut->stringWidth(value));
        bool beside = valueWidth > width - indent && width - column >= width / 3;
        for (const QString &word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            beside = beside && int(wordWidth(word)) <= width - column;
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
    if (!pOut || width <= 0 || int(pOut->stringWidth(prefix + text)) <= width) return {prefix + text};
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
    m_drawn = true;
}
