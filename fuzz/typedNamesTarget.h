#pragma once
// The fuzz target typed_names: the rule for a file name typed alone in the
// print dialog or the export assistant (mSaveFile::refusedName) and its join to
// the folder (mSaveFile::inFolder). The bytes are the typed text in UTF-8.
//
// Rules checked on every input:
// - a name the rule lets through joins to a file whose folder is the folder
//   chosen and whose name is the name exactly as typed (no path part, nothing
//   trimmed, no "." or ".." step, nothing a clean path would change); it has
//   no white space at either end, is not a whole "." or ".." and holds no "/"
//   or zero character ("a..b", "..." and "a\b" are names of files);
// - a refused name is refused in a sentence (a capital first, no full stop)
//   that quotes it, and a name with "/" or one of "", ".", ".." joins to no file.
#include "importTargets.h"

namespace importTargets {
Outcome typedNames(const QByteArray &bytes);
}
