// lay_sort.h - sorting index arrays for the line building and the reading
// order: a stable merge sort that is cheap on text coming in reading order,
// and std::sort skipped where the order is strict already.  Header only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

// Merges the sorted a[0, na) and b[0, nb) into out, of equal elements
// those of a first.  What of a comes before b's first and what of b comes
// after a's last are copied as they are: stretches of text in reading
// order overlap little.
template <class Less> void merge_two(const int32_t *a, int32_t na, const int32_t *b, int32_t nb, int32_t *out, Less less)
{
    if (na == 0 || nb == 0) {
        memcpy(out, a, sizeof(int32_t) * static_cast<size_t>(na));
        memcpy(out + na, b, sizeof(int32_t) * static_cast<size_t>(nb));
        return;
    }
    const int32_t *a_mid = std::upper_bound(a, a + na, b[0], less);
    const int32_t *b_end = std::lower_bound(b, b + nb, a[na - 1], less);
    size_t head = static_cast<size_t>(a_mid - a);
    memcpy(out, a, sizeof(int32_t) * head);
    int32_t *at = std::merge(a_mid, a + na, b, b_end, out + head, less);
    memcpy(at, b_end, sizeof(int32_t) * static_cast<size_t>(b + nb - b_end));
}

// Sorts idx[0, n) by less, equal elements kept in their order; tmp and
// bounds hold n + 1 indexes each.  The stretches already in order are
// found once and merged pairwise, pass after pass: the runs of a page come
// mostly in reading order, so a few passes do.
template <class Less> void merge_sort(int32_t *idx, int32_t n, int32_t *tmp, int32_t *bounds, Less less)
{
    if (n < 2) return;
    int32_t nb = 0;  // stretches [bounds[r], bounds[r + 1]) for r < nb
    bounds[nb++] = 0;
    for (int32_t i = 1; i < n; i++)
        if (less(idx[i], idx[i - 1])) bounds[nb++] = i;
    bounds[nb] = n;
    int32_t *src = idx, *dst = tmp;
    while (nb > 1) {
        int32_t m = 0;
        for (int32_t r = 0; r < nb; r += 2) {
            int32_t a = bounds[r], mid = bounds[std::min(r + 1, nb)], e = bounds[std::min(r + 2, nb)];
            merge_two(src + a, mid - a, src + mid, e - mid, dst + a, less);
            bounds[m++] = a;  // read already: m <= r
        }
        bounds[m] = n;
        nb = m;
        std::swap(src, dst);
    }
    if (src != idx) memcpy(idx, src, sizeof(int32_t) * static_cast<size_t>(n));
}

// Whether idx[0, n) stands in strictly increasing order by less.
template <class Less> bool strictly_ordered(const int32_t *idx, int32_t n, Less less)
{
    return std::adjacent_find(idx, idx + n, [less](int32_t x, int32_t y) { return !less(x, y); }) == idx + n;
}

// Sorts idx[0, n) by less unless it stands in strictly increasing order
// already: then the sorted order is the only one, and any sort leaves it
// as it is.  Where keys tie (lines on one baseline), std::sort may put the
// tied ones in any order and later steps see that order, so a block with
// ties goes through the same sort as ever.
template <class Less> void sort_unless_strict(int32_t *idx, int32_t n, Less less)
{
    if (!strictly_ordered(idx, n, less)) std::sort(idx, idx + n, less);
}
