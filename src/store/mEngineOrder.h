#pragma once
// Rows sorted in memory exactly as the engine orders them by one column, so
// that a header click on the journal list needs no new read: values of each
// class apart (null, numbers, text, blobs), numbers by value (an integer and a
// real compared exactly), texts and blobs byte by byte (shorter first where
// one begins the other), equal values by key in either direction. Texts are
// compared sixteen bytes at a time from keys gathered once into the items;
// many items are split by a sample into parts, each sorted on a thread of its
// own. Widget-free: the list reads each row's value into a SortItem and sorts
// the items with these (rbc_listMain::sortOrder).
#include <QtEndian>
#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace mEngineOrder {

// A value to sort and its row. A text or blob: its bytes, and the sixteen
// bytes from the depth being compared (big-endian, zeros past the end) with
// how many of them are there (kMore: more follow). A number: its bits in
// key[0], tail 1 for a real. Items carry all they compare: no pointer is
// chased while sorting, except for texts alike in their first sixteen bytes.
struct SortItem {
    quint64 key[2];
    const char *data;
    qint32 size;
    qint32 row;
    quint32 tail;
    qint32 id;
};
inline constexpr quint32 kMore = 17;

// Eight bytes of a text from `at`, big-endian, zeros past its end.
inline quint64 word(const char *data, qint64 size, qint64 at)
{
    const qint64 left = size - at;
    if (left >= 8) {
        quint64 w;
        std::memcpy(&w, data + at, 8);
        return qFromBigEndian(w);
    }
    quint64 w = 0;
    for (qint64 b = 0; b < left; ++b) w |= quint64(quint8(data[at + b])) << (56 - 8 * b);
    return w;
}

// The sixteen bytes of a text from `depth` into its item.
inline void textKey(SortItem &t, qint64 depth)
{
    const qint64 left = qint64(t.size) - depth;
    t.key[0] = word(t.data, t.size, depth);
    t.key[1] = left > 8 ? word(t.data, t.size, depth + 8) : 0;
    t.tail = quint32(left > 16 ? kMore : qMax<qint64>(left, 0));
}

// The order of two texts' keys at one depth: -1, 0, 1.
inline int compareKeys(const SortItem &a, const SortItem &b)
{
    if (a.key[0] != b.key[0]) return a.key[0] < b.key[0] ? -1 : 1;
    if (a.key[1] != b.key[1]) return a.key[1] < b.key[1] ? -1 : 1;
    return a.tail == b.tail ? 0 : a.tail < b.tail ? -1 : 1;
}

// Whether a text goes before another: byte by byte, shorter before longer
// where one begins the other (the engine's binary order), reversed when
// descending; equal texts by key, ascending either way. Both items hold
// their keys at depth 0.
inline bool textBefore(const SortItem &a, const SortItem &b, bool descending)
{
    int c = compareKeys(a, b);
    if (c == 0 && a.tail == kMore) {
        const qint32 common = qMin(a.size, b.size) - 16;
        c = std::memcmp(a.data + 16, b.data + 16, size_t(common));
        if (c == 0) c = a.size == b.size ? 0 : a.size < b.size ? -1 : 1;
    }
    if (descending) c = -c;
    return c != 0 ? c < 0 : a.id < b.id;
}

// Sorts texts as textBefore orders them, sixteen bytes at a time from keys
// gathered into the items (depth 0 gathered already), deeper only where they tie.
void sortTexts(SortItem *first, SortItem *last, bool descending);

// Whether a number goes before another: by value (an integer and a real
// compared exactly), reversed when descending; equal ones by key.
inline bool numberBefore(const SortItem &x, const SortItem &y, bool descending)
{
    int c;
    if (!x.tail && !y.tail) {
        const qint64 u = qint64(x.key[0]), v = qint64(y.key[0]);
        c = u < v ? -1 : u > v ? 1 : 0;
    } else {
        const auto value = [](const SortItem &t) {
            return t.tail ? (long double)std::bit_cast<double>(t.key[0]) : (long double)qint64(t.key[0]);
        };
        const long double u = value(x), v = value(y);
        c = u < v ? -1 : u > v ? 1 : 0;
    }
    if (descending) c = -c;
    return c != 0 ? c < 0 : x.id < y.id;
}

// Runs work(0) .. work(parts - 1), each but the first on a thread of its own
// (on this one where no thread can be had).
template <typename Work>
void inParallel(int parts, Work work)
{
    std::vector<std::thread> threads;
    threads.reserve(size_t(parts));
    std::vector<int> here{0};
    for (int p = 1; p < parts; ++p) {
        try {
            threads.emplace_back(work, p);
        } catch (const std::system_error &) {
            here.push_back(p);
        }
    }
    for (const int p : here) work(p);
    for (std::thread &t : threads) t.join();
}

// Rows [first, last) of `n` split into `parts` spans: the span of part p.
inline std::pair<size_t, size_t> span(size_t n, int parts, int p)
{
    return {n * size_t(p) / size_t(parts), n * size_t(p + 1) / size_t(parts)};
}

// Copies the n items of `from` into `to` grouped by `group[i]` (0 .. groups
// - 1), each group in one run in the items' order: the spans of `parts`
// (see span) in parallel, `counts[s * groups + g]` the items of span s in
// group g. Answers where each group begins, and the end.
std::vector<size_t> scatter(const SortItem *from, SortItem *to, size_t n, const quint8 *group, int groups, int parts,
                            const std::vector<size_t> &counts);

// Sorts the n items as `before` orders them (a total order) and answers
// where they are: in place with one part; with more, split by values drawn
// from a sample into `spare` (room for n), each part put in order there by
// `sortPart` on a thread of its own.
template <typename Before, typename SortPart>
SortItem *sortInParts(SortItem *items, SortItem *spare, size_t n, int parts, Before before, SortPart sortPart)
{
    parts = int(qMin<size_t>(size_t(qMax(1, parts)), n / 2));
    if (parts < 2) {
        sortPart(items, items + n);
        return items;
    }
    constexpr int kSample = 64;
    std::vector<SortItem> sample;
    const size_t taken = size_t(kSample) * size_t(parts);
    for (size_t i = 0; i < taken; ++i) sample.push_back(items[i * n / taken]);
    std::sort(sample.begin(), sample.end(), before);
    std::vector<SortItem> splitters;
    for (int p = 1; p < parts; ++p) splitters.push_back(sample[sample.size() * size_t(p) / size_t(parts)]);
    // Each item's part: how many splitters it follows.
    std::unique_ptr<quint8[]> partOf(new quint8[n]);
    std::vector<size_t> counts(size_t(parts) * size_t(parts), 0);
    inParallel(parts, [&](int s) {
        const auto [first, last] = span(n, parts, s);
        size_t *count = counts.data() + size_t(s) * size_t(parts);
        for (size_t i = first; i < last; ++i) {
            const auto at = std::upper_bound(splitters.begin(), splitters.end(), items[i], before);
            partOf[i] = quint8(at - splitters.begin());
            ++count[partOf[i]];
        }
    });
    const std::vector<size_t> bounds = scatter(items, spare, n, partOf.get(), parts, parts, counts);
    inParallel(parts, [&](int p) { sortPart(spare + bounds[size_t(p)], spare + bounds[size_t(p) + 1]); });
    return spare;
}

} // namespace mEngineOrder
