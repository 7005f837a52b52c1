#pragma once
// The figures a benchmark prints: a series as min/median/max, and its median.
#include <QString>

#include <algorithm>
#include <vector>

namespace benchfigures {
inline QString figures(std::vector<double> v, int decimals = 0)
{
    std::sort(v.begin(), v.end());
    return QString::asprintf("%.*f/%.*f/%.*f", decimals, v.front(), decimals, v[v.size() / 2], decimals, v.back());
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace benchfigures
