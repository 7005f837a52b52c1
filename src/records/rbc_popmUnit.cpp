#include "rbc_popmHunt.h"
#include "rbc_popmWunt.h"

#include "controls/rbc_efldCore.h"
#include "store/mBiodata.h"

#include <cmath>

const QString rbc_popmWunt::kList = mBiodata::weightUnits();
const rbc_popmUnit::Chain rbc_popmWunt::kChain{{2, 1, 3, 4}, {{1000, true}, {453.592, false}, {14, false}}};
const QString rbc_popmHunt::kList = mBiodata::heightUnits();
const rbc_popmUnit::Chain rbc_popmHunt::kChain{{1, 2, 4, 3}, {{100, true}, {2.54, false}, {12, false}}};

rbc_popmUnit::rbc_popmUnit(const QString &list, const Chain &chain, QWidget *parent)
    : rbc_popmList(list, parent), m_chain(chain)
{}

double rbc_popmUnit::convert(const Chain &chain, double value, qint32 from, qint32 to)
{
    int a = -1, b = -1;
    for (int i = 0; i < 4; ++i) {
        if (chain.keys[i] == from) a = i;
        if (chain.keys[i] == to) b = i;
    }
    if (a < 0 || b < 0) return value;
    // Down the chain each step as written; up the chain its inverse, in reverse.
    for (int i = a; i < b; ++i)
        value = chain.steps[i].multiply ? value * chain.steps[i].factor : value / chain.steps[i].factor;
    for (int i = a - 1; i >= b; --i)
        value = chain.steps[i].multiply ? value / chain.steps[i].factor : value * chain.steps[i].factor;
    return value;
}

double rbc_popmUnit::leadingDecimal(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    auto digit = [&](int k) { return k < n && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9'); };
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    for (; digit(i); ++i) ++digits;
    if (i < n && text[i] == QLatin1Char('.'))
        for (++i; digit(i); ++i) ++digits;
    if (digits == 0) return 0;
    int end = i;
    // An exponent counts only when digits follow it.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int k = i + 1;
        if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-'))) ++k;
        if (digit(k)) {
            while (digit(k)) ++k;
            end = k;
        }
    }
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool rbc_popmUnit::inChain(qint32 key) const
{
    for (qint32 k : m_chain.keys)
        if (k == key) return true;
    return false;
}

void rbc_popmUnit::setKey(qint32 key)
{
    rbc_popmList::setKey(key);
    m_written = QString();
}

void rbc_popmUnit::showValue(qint32 key, double value)
{
    setKey(key);
    rbc_efldCore *field = valueField();
    if (!field) return;
    m_source = mBiodata::decimalText(value);
    m_sourceValue = value;
    // A unit the pop-up could not show (one in the chain it never offers)
    // is no source unit: the number converts nothing, it stays as stored.
    m_sourceKey = getKey() == key ? key : 0;
    m_written = m_source;
    field->setString(m_source);
}

bool rbc_popmUnit::shownValue(double &value)
{
    // A converted number is stored as it shows (the field's text); only the
    // source itself, back in its own unit, keeps its full precision.
    rbc_efldCore *field = valueField();
    const bool converted = m_sourceKey != 0 && getKey() != m_sourceKey;
    if (!field || m_written.isNull() || field->text() != m_written || converted) return false;
    value = m_sourceValue;
    return true;
}

void rbc_popmUnit::rcrdChanged()
{
    rbc_efldCore *field = valueField();
    if (!field) return;
    // The field's text is the source unless it still shows what the pop-up wrote.
    if (m_written.isNull() || field->text() != m_written) {
        m_source = field->text();
        m_sourceValue = leadingDecimal(m_source);
        m_sourceKey = prevKey();
    }
    const qint32 to = getKey();
    if (m_sourceValue == 0 || !inChain(m_sourceKey) || !inChain(to)) {
        // Nothing to convert: the text stays, read as typed from now on (the
        // next choice converts from it in this unit).
        m_written = QString();
    } else {
        m_written = to == m_sourceKey ? m_source : mBiodata::decimalText(convert(m_chain, m_sourceValue, m_sourceKey, to));
        field->setText(m_written);
    }
    valueChanged();
}
