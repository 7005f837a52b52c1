#pragma once
// The figures a benchmark prints: a series as min/median/max, and its median.
#include <QString>

#include <algorithm>
#include <vector>

namespace benchfigures {
inline QString figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return QString::asprintf("%.0f/%.0f/%.0f", v.front(), v[v.size() / 2], v.back());
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace benchfigures
