#include "store/mEngineOrder.h"

namespace mEngineOrder {

// Sorts texts as textBefore orders them, sixteen bytes at a time from keys
// gathered into the items (depth 0 gathered already), deeper only where they tie.
void sortTexts(SortItem *first, SortItem *last, bool descending)
{
    struct Range {
        SortItem *first, *last;
        qint64 depth;
    };
    std::vector<Range> work{{first, last, 0}};
    while (!work.empty()) {
        const Range r = work.back();
        work.pop_back();
        if (r.depth > 0)
            for (SortItem *t = r.first; t != r.last; ++t) textKey(*t, r.depth);
        std::sort(r.first, r.last, [descending](const SortItem &a, const SortItem &b) {
            const int c = compareKeys(a, b);
            if (c != 0) return descending ? c > 0 : c < 0;
            return a.id < b.id;
        });
        // Texts alike so far with more to follow: on to the next sixteen bytes.
        for (SortItem *i = r.first; i != r.last;) {
            SortItem *j = i + 1;
            if (i->tail == kMore)
                while (j != r.last && compareKeys(*j, *i) == 0) ++j;
            if (j - i > 1) work.push_back({i, j, r.depth + 16});
            i = j;
        }
    }
}

// Copies the n items of `from` into `to` grouped by `group[i]` (0 .. groups
// - 1), each group in one run in the items' order: the spans of `parts`
// (see span) in parallel, `counts[s * groups + g]` the items of span s in
// group g. Answers where each group begins, and the end.
std::vector<size_t> scatter(const SortItem *from, SortItem *to, size_t n, const quint8 *group, int groups, int parts,
                            const std::vector<size_t> &counts)
{
    std::vector<size_t> next(size_t(parts) * size_t(groups)), bounds(size_t(groups) + 1, 0);
    size_t at = 0;
    for (int g = 0; g < groups; ++g) {
        bounds[size_t(g)] = at;
        for (int s = 0; s < parts; ++s) {
            next[size_t(s) * size_t(groups) + size_t(g)] = at;
            at += counts[size_t(s) * size_t(groups) + size_t(g)];
        }
    }
    bounds[size_t(groups)] = n;
    inParallel(parts, [&](int s) {
        const auto [first, last] = span(n, parts, s);
        size_t *place = next.data() + size_t(s) * size_t(groups);
        for (size_t i = first; i < last; ++i) to[place[group[i]]++] = from[i];
    });
    return bounds;
}

} // namespace mEngineOrder
