/*
 * Finds UTF-16 surrogates that have no partner and swaps each for U+FFFD, leaving whole pairs
 * alone. One forward scan serves both the yes/no test and the replacement, and values to be bound
 * go through it only when they hold a QString.
 */
#include "store/mText.h"

namespace mText {

namespace {
// Index of the first lone surrogate at or after `from`, or -1.
qsizetype nextLone(QStringView t, qsizetype from)
{
    const qsizetype n = t.size();
    for (qsizetype i = from; i < n; ++i) {
        const QChar c = t[i];
        if (!c.isSurrogate()) continue;
        // In D83D D83D DE00 the unit at 0 is lone, and a scan resumed at 1 skips the pair.
        if (c.isHighSurrogate() && i + 1 < n && t[i + 1].isLowSurrogate()) {
            ++i; // a whole pair
            continue;
        }
        return i;
    }
    return -1;
}
} // namespace

bool hasLoneSurrogate(QStringView text) { return nextLone(text, 0) >= 0; }

QString withoutLoneSurrogates(const QString &text)
{
    qsizetype at = nextLone(text, 0);
    if (at < 0) return text;
    QString out = text;
    while (at >= 0) {
        out[at] = QChar::ReplacementCharacter;
        at = nextLone(out, at + 1);
    }
    return out;
}

QVariant bindable(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString) return value;
    const QString s = value.toString();
    return hasLoneSurrogate(s) ? QVariant(withoutLoneSurrogates(s)) : value;
}

} // namespace mText
