#pragma once
// Text as it enters the program. A UTF-16 surrogate without its partner (typed
// by an input method, pasted, or read from outside) can't be written as UTF-8:
// the converters would store "?" or swallow the character after it. Every
// place where text comes in replaces such a surrogate with U+FFFD, the
// replacement character, keeping the text's length and all other characters.
//
// Texts enter through `mText::withoutLoneSurrogates` (store/mText.h): the text fields and every value `mDatabase`
// binds already use it; a new way in (import, paste target) uses it too.
#include <QString>
#include <QStringView>
#include <QVariant>

namespace mText {

// True when the text holds a surrogate without its partner.
bool hasLoneSurrogate(QStringView text);
// The text with each lone surrogate replaced by U+FFFD (the same length).
QString withoutLoneSurrogates(const QString &text);
// A value to bind: a text (QString) cleaned as above, any other value as it is.
QVariant bindable(const QVariant &value);

} // namespace mText
