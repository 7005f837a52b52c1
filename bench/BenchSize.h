#pragma once
// The size a benchmark runs at. HALVORN_BENCH_SMALL set (as the tests' bench
// entries set it): every journal a thousandth of its size (at least 20
// entries) and one round, only to show that the benchmark runs to its end.
#include <QtGlobal>

#include <algorithm>

namespace benchsize {
inline bool small() { return qEnvironmentVariableIsSet("HALVORN_BENCH_SMALL"); }
inline int rows(int full) { return small() ? std::max(20, full / 1000) : full; }
inline int rounds(int full) { return small() ? 1 : full; }
} // namespace benchsize
