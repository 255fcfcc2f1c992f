// name_memo.cpp - remembers over one run which candidate names were seen
// taken, and by which files, so that each search looks only at the names
// that can have changed since: those beyond the ones seen taken, those the
// run's moves emptied, links, and those where the file itself was seen.
#include "name_memo.h"

#include <algorithm>
#include <vector>

name_memo::pick name_memo::first(const std::string &key, int last, const file_id *src,
                                 const std::function<probe_seen(int)> &probe)
{
    if (!src) {
        // Whether a name leads to a source that cannot be examined is a
        // comparison of path texts, which no memo answers: every name is
        // looked at.
        for (int k = 1; k <= last; k++) {
            probe_result what = probe(k).what;
            if (what != PROBE_TAKEN) return {what, k};
        }
        return {PROBE_TAKEN, 0};
    }
    stem_names &s = stems_[key];
    // Below next, only these can be free or the source now, in the order
    // the one-at-a-time search meets them.
    std::vector<int> again(s.again.begin(), s.again.end());
    auto own = seen_.equal_range(*src);
    for (auto it = own.first; it != own.second; ++it)
        if (it->second.stem == &s && it->second.k < s.next) again.push_back(it->second.k);
    std::sort(again.begin(), again.end());
    again.erase(std::unique(again.begin(), again.end()), again.end());
    for (int k : again) {
        probe_seen p = probe(k);
        if (p.what != PROBE_TAKEN) return {p.what, k};
        note_taken(s, k, p);
    }
    for (int k = s.next; k <= last; k++) {
        probe_seen p = probe(k);
        if (p.what != PROBE_TAKEN) return {p.what, k};
        note_taken(s, k, p);
        s.next = k + 1;
    }
    return {PROBE_TAKEN, 0};
}

void name_memo::note_taken(stem_names &s, int k, const probe_seen &p)
{
    if (!p.steady) {
        s.again.insert(k);
        return;
    }
    s.again.erase(k);
    seen_.emplace(file_id{p.dev, p.ino}, sighting{&s, k});
}

void name_memo::left(const file_id &src)
{
    // A file that is no link leaves a name only by a move of its own, so
    // every name that can have been freed is one it was seen at.  The
    // sightings go with it: those names are looked at again, and seen anew.
    auto own = seen_.equal_range(src);
    for (auto it = own.first; it != own.second; ++it)
        if (it->second.k < it->second.stem->next) it->second.stem->again.insert(it->second.k);
    seen_.erase(own.first, own.second);
}
