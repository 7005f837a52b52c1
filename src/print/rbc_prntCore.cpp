#include "rbc_prntCore.h"
#include "rbc_prntPage.h"

#include "core/kvJL_logn.h"
#include "core/mSystemDialog.h"
#include "store/mPrefKeys.h"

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
    // Whole points of the setup's paper and printable area.
    const QRectF paper = pPrt->paperRect(QPrinter::Point);
    const QRectF page = pPrt->pageRect(QPrinter::Point);
    const int paperW = int(std::lround(paper.width())), paperH = int(std::lround(paper.height()));
    const int pageW = int(std::lround(page.width())), pageH = int(std::lround(page.height()));
    pMrg.setValue(kLeft, (paperW - pageW) / 2);
    pMrg.setValue(kRight, pageW - marginLeft());
    pMrg.setValue(kTop, (paperH - pageH) / 2);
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
    if (seam()) {
        Target *target = seam()(*pPrt);
        if (!target) return false;
        pOut = std::make_unique<rbc_prntPage>(target->device(), [target] { return target->newPage(); });
    } else {
        if (!mSystemDialog::print(parent, pPrt.get())) return false;
        pPrt->setResolution(kResolution);
        QPrinter *printer = pPrt.get();
        pOut = std::make_unique<rbc_prntPage>(printer, [printer] { return printer->newPage(); });
    }
    if (!pOut->isActive()) {
        pOut.reset();
        return false;
    }
    pOut->setTextFont(prntFontType());
    pOut->setTextSize(prntFontSize());
    pOut->setPenSize(1, 1);
    pPos = marginTop() + pOut->textHeight();
    return true;
}

void rbc_prntCore::close()
{
    pOut.reset();
    m_drawn = false;
}

void rbc_prntCore::nextPage()
{
    if (!pOut) return;
    pOut->nextPage();
    m_drawn = false;
    pPos = marginTop() + pOut->textHeight();
}

bool rbc_prntCore::breakBefore(int extent)
{
    if (!pOut || !m_drawn || pPos + extent <= marginBottom()) return false;
    nextPage();
    return true;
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
    const int w = int(pOut->stringWidth(title));
    const int x = qMax(marginLeft(), (marginRight() - marginLeft()) / 2 - w);
    pOut->setBold(true);
    pOut->drawString(title.toUpper(), x, pPos);
    pOut->setBold(false);
    m_drawn = true;
    pPos += 4 * pOut->textHeight();
}

void rbc_prntCore::printHeader(const QString &text)
{
    if (!pOut || text.isEmpty()) return;
    pPos += 2 * pOut->textAscent();
    pOut->setUnderline(true);
    pOut->drawString(text, marginLeft(), pPos);
    pOut->setUnderline(false);
    m_drawn = true;
    pPos += 3 * pOut->textAscent();
}

void rbc_prntCore::printKeyValue(const QString &key, const QString &value)
{
    if (!pOut) return;
    pOut->drawString(key + QStringLiteral(": ") + value, marginLeft(), pPos);
    m_drawn = true;
    nextLine(0);
}

void rbc_prntCore::printLine(int level, const QString &text)
{
    if (!pOut || text.isEmpty()) return;
    pOut->drawString(QStringLiteral("     ").repeated(qMax(0, level)) + text, marginLeft(), pPos);
    m_drawn = true;
    pPos += 3 * pOut->textAscent();
}
