// free_names.cpp - finds a free destination name: dir/stem.pdf, else the
// first of dir/stem-2.pdf .. dir/stem-999.pdf that nothing stands at, and
// moves the file there.  Over the files of one batch a memo remembers, per
// stem, the names already seen taken, so that a thousand files of one
// title cost a thousand looks, not half a million.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "common/grow.h"
#include "common/name_index.h"
#include "front/front_internal.h"

constinit thread_local unsigned long g_names_examined = 0;

namespace {

constexpr int kLastSuffix = 999;

// What stands at one candidate name.
enum probe_result { PROBE_FREE, PROBE_SOURCE, PROBE_TAKEN };

// The source of a search, examined once: same_file's rule, a comparison
// of identities when both can be examined and of the path texts otherwise.
struct source_id {
    const char *path; // null: no source
    bool known;
    struct stat st;
};

source_id examine_source(const char *src)
{
    source_id s{src, false, {}};
    if (src) s.known = stat(src, &s.st) == 0;
    return s;
}

// Candidate k (1 for the plain name) of stem in dir; false when it does
// not fit.
bool candidate(const char *dir, const char *stem, int k, char out[kDestSize])
{
    int n = k == 1 ? snprintf(out, kDestSize, "%s/%s.pdf", dir, stem)
                   : snprintf(out, kDestSize, "%s/%s-%d.pdf", dir, stem, k);
    return n >= 0 && static_cast<size_t>(n) < kDestSize;
}

// A name counts as taken when anything stands there, a dangling symbolic
// link included.  With st given, or a source to compare, the file the name
// leads to is examined: *st is filled and *found set when it can be.
probe_result probe(const char *path, const source_id &src, struct stat *st, bool *found)
{
    g_names_examined++;
    *found = false;
    struct stat lst;
    if (lstat(path, &lst) != 0) return PROBE_FREE;
    if (!src.path && !st) return PROBE_TAKEN;
    struct stat own;
    if (!st) st = &own;
    *found = stat(path, st) == 0;
    if (!src.path) return PROBE_TAKEN;
    const bool same = *found && src.known ? st->st_dev == src.st.st_dev && st->st_ino == src.st.st_ino
                                          : strcmp(path, src.path) == 0;
    return same ? PROBE_SOURCE : PROBE_TAKEN;
}

// The search without a memo: the first candidate that is free or is the
// source itself, so that renaming a renamed file again finds it already
// named.  *what tells which of the two it is.
dest_result plain_search(const char *dir, const char *stem, const source_id &s, char out[kDestSize],
                         probe_result *what)
{
    for (int k = 1; k <= kLastSuffix; k++) {
        if (!candidate(dir, stem, k, out)) {
            out[0] = '\0';
            return DEST_TOO_LONG;
        }
        bool found;
        *what = probe(out, s, nullptr, &found);
        if (*what != PROBE_TAKEN) return DEST_FOUND;
    }
    return DEST_NONE_FREE;
}

} // namespace

dest_result unique_dest(const char *dir, const char *stem, const char *src, char out[kDestSize])
{
    probe_result what;
    return plain_search(dir, stem, examine_source(src), out, &what);
}

// ---------------------------------------------------------------- memo

namespace {

// Per stem: candidates 1 .. next - 1 were all seen taken, and since then
// only the batch's own moves can have freed one.  Those it may have freed
// are the holes (ascending); a name where the source itself was seen is
// found through the files below.
struct memo_stem {
    char *stem;
    uint32_t hash;
    int next;
    int *holes;
    uint32_t hole_count, hole_cap;
};

// A file (symbolic links followed) seen standing at candidate k of a stem.
struct memo_file {
    dev_t dev;
    ino_t ino;
    uint32_t stem;
    int k;
};

} // namespace

struct name_memo {
    memo_stem *stems;
    uint32_t stem_count, stem_cap;
    name_index by_stem;
    memo_file *files;
    uint32_t file_count, file_cap;
    name_index by_file;
    // Memory ran out once: what is remembered may be incomplete, so every
    // search from then on looks at each name again, as without a memo.
    bool off;
};

namespace {

uint32_t file_hash(dev_t dev, ino_t ino)
{
    const uint64_t v = static_cast<uint64_t>(ino) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(dev);
    return static_cast<uint32_t>(v ^ (v >> 32));
}

// The stem's entry, added (with nothing seen yet) when it is new; -1 when
// memory runs out.
int64_t stem_entry(name_memo *m, const char *stem)
{
    const uint32_t h = name_hash(stem);
    const uint32_t found =
        ni_find(&m->by_stem, h, [&](uint32_t e) { return strcmp(m->stems[e].stem, stem) == 0; });
    if (found != kNiNone) return found;
    if (m->stem_count == UINT32_MAX - 1 || !grow_array(&m->stems, m->stem_count, 1u, &m->stem_cap) ||
        !ni_reserve(&m->by_stem, 1, [&](uint32_t e) { return m->stems[e].hash; }))
        return -1;
    char *copy = strdup(stem);
    if (!copy) return -1;
    m->stems[m->stem_count] = memo_stem{copy, h, 1, nullptr, 0, 0};
    ni_put(&m->by_stem, h, m->stem_count);
    return m->stem_count++;
}

bool remember_file(name_memo *m, uint32_t stem, int k, const struct stat &st)
{
    if (m->file_count == UINT32_MAX - 1 || !grow_array(&m->files, m->file_count, 1u, &m->file_cap) ||
        !ni_reserve(&m->by_file, 1, [&](uint32_t e) { return file_hash(m->files[e].dev, m->files[e].ino); }))
        return false;
    m->files[m->file_count] = memo_file{st.st_dev, st.st_ino, stem, k};
    ni_put(&m->by_file, file_hash(st.st_dev, st.st_ino), m->file_count++);
    return true;
}

// Calls visit(entry) for every remembered sighting of the file st.
template <class Visit>
void each_sighting(const name_memo *m, const struct stat &st, Visit visit)
{
    ni_find(&m->by_file, file_hash(st.st_dev, st.st_ino), [&](uint32_t e) {
        if (m->files[e].dev == st.st_dev && m->files[e].ino == st.st_ino) visit(m->files[e]);
        return false; // on to the end of the chain: a file may stand at several names
    });
}

bool add_hole(memo_stem *s, int k)
{
    uint32_t at = 0;
    while (at < s->hole_count && s->holes[at] < k) at++;
    if (at < s->hole_count && s->holes[at] == k) return true;
    if (!grow_array(&s->holes, s->hole_count, 1u, &s->hole_cap)) return false;
    memmove(s->holes + at + 1, s->holes + at, (s->hole_count - at) * sizeof(int));
    s->holes[at] = k;
    s->hole_count++;
    return true;
}

void drop_hole(memo_stem *s, int k)
{
    for (uint32_t i = 0; i < s->hole_count; i++) {
        if (s->holes[i] != k) continue;
        memmove(s->holes + i, s->holes + i + 1, (s->hole_count - i - 1) * sizeof(int));
        s->hole_count--;
        return;
    }
}

// The candidates below next that the search must look at again, in
// ascending order: the holes, and the names where the source itself was
// seen (at most a few: one per name the file has had in this batch).
// False when memory runs out.
bool names_to_recheck(const name_memo *m, uint32_t stem, const source_id &src, int **out, uint32_t *count)
{
    const memo_stem &s = m->stems[stem];
    uint32_t cap = 0;
    *out = nullptr;
    *count = 0;
    if (s.hole_count && !grow_array(out, 0u, s.hole_count, &cap)) return false;
    if (s.hole_count) memcpy(*out, s.holes, s.hole_count * sizeof(int));
    *count = s.hole_count;
    bool ok = true;
    if (src.path && src.known)
        each_sighting(m, src.st, [&](const memo_file &f) {
            if (!ok || f.stem != stem || f.k >= s.next) return;
            ok = grow_array(out, *count, 1u, &cap);
            if (ok) (*out)[(*count)++] = f.k;
        });
    if (!ok) {
        free(*out);
        *out = nullptr;
        return false;
    }
    if (*count > 1)
        qsort(*out, *count, sizeof(int), [](const void *a, const void *b) {
            const int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
            return (x > y) - (x < y);
        });
    return true;
}

// Which candidate of which stem a search with the memo answered, and as
// what (free, or the source's own name).
struct memo_hit {
    probe_result what;
    int64_t stem;
    int k;
};

// The plain search, after memory ran out: the memo is off from now on.
dest_result memo_off(name_memo *m, const char *dir, const char *stem, const source_id &s,
                     char out[kDestSize], memo_hit *hit)
{
    m->off = true;
    hit->stem = -1;
    return plain_search(dir, stem, s, out, &hit->what);
}

// The search with the memo: the same answer (the first candidate that is
// free or the source) as long as only this batch changes the folder, with
// the candidate it answers examined afresh.
dest_result memo_dest(name_memo *m, const char *dir, const char *stem, const source_id &s,
                      char out[kDestSize], memo_hit *hit)
{
    const int64_t e = stem_entry(m, stem);
    if (e < 0) return memo_off(m, dir, stem, s, out, hit);
    const uint32_t id = static_cast<uint32_t>(e);
    int *again = nullptr;
    uint32_t again_count = 0;
    if (!names_to_recheck(m, id, s, &again, &again_count)) return memo_off(m, dir, stem, s, out, hit);
    hit->stem = e;
    struct stat st;
    bool found;
    for (uint32_t i = 0; i < again_count; i++) {
        const int k = again[i];
        if (i && k == again[i - 1]) continue;
        if (!candidate(dir, stem, k, out)) break; // cannot be: it fitted before
        hit->what = probe(out, s, &st, &found);
        if (hit->what != PROBE_TAKEN) {
            free(again);
            hit->k = k;
            return DEST_FOUND;
        }
        drop_hole(&m->stems[id], k);
        if (found && !remember_file(m, id, k, st)) m->off = true;
    }
    free(again);
    for (int k = m->stems[id].next; k <= kLastSuffix; k++) {
        if (!candidate(dir, stem, k, out)) {
            out[0] = '\0';
            return DEST_TOO_LONG;
        }
        hit->what = probe(out, s, &st, &found);
        if (hit->what != PROBE_TAKEN) {
            hit->k = k;
            return DEST_FOUND;
        }
        if (found && !remember_file(m, id, k, st)) return memo_off(m, dir, stem, s, out, hit);
        m->stems[id].next = k + 1;
    }
    return DEST_NONE_FREE;
}

// The file at dest now stands at candidate k of the stem (moved there, or
// found there as the source).
void note_placed(name_memo *m, int64_t stem, int k, const char *dest)
{
    memo_stem *s = &m->stems[stem];
    drop_hole(s, k);
    struct stat st;
    if (stat(dest, &st) == 0 && !remember_file(m, static_cast<uint32_t>(stem), k, st)) {
        m->off = true;
        return;
    }
    if (k == s->next) s->next = k + 1;
}

// The file src_st has left its name: every name it was seen at may be
// free now.
void note_left(name_memo *m, const struct stat &src_st)
{
    each_sighting(m, src_st, [&](const memo_file &f) {
        memo_stem *s = &m->stems[f.stem];
        if (!m->off && f.k < s->next && !add_hole(s, f.k)) m->off = true;
    });
}

} // namespace

name_memo *name_memo_new()
{
    return static_cast<name_memo *>(calloc(1, sizeof(name_memo)));
}

void name_memo_free(name_memo *m)
{
    if (!m) return;
    for (uint32_t i = 0; i < m->stem_count; i++) {
        free(m->stems[i].stem);
        free(m->stems[i].holes);
    }
    free(m->stems);
    free(m->files);
    ni_free(&m->by_stem);
    ni_free(&m->by_file);
    free(m);
}

place_result move_to_free_name(const char *dir, const char *stem, const char *src, char dest[kDestSize],
                               name_memo *memo)
{
    const source_id s = examine_source(src);
    // Each lost race takes one more name, so the search ends after at most
    // as many tries as there are names.
    for (int attempt = 0; attempt < 1000; attempt++) {
        memo_hit hit{PROBE_FREE, -1, 0};
        const dest_result found = memo && !memo->off ? memo_dest(memo, dir, stem, s, dest, &hit)
                                                     : plain_search(dir, stem, s, dest, &hit.what);
        if (found == DEST_TOO_LONG) return PLACE_TOO_LONG;
        if (found == DEST_NONE_FREE) return PLACE_NONE_FREE;
        const bool noting = hit.stem >= 0 && !memo->off;
        if (hit.what == PROBE_SOURCE) {
            if (noting) note_placed(memo, hit.stem, hit.k, dest);
            return PLACE_ALREADY;
        }
        if (move_file(src, dest)) {
            if (noting && s.known) note_left(memo, s.st);
            if (noting && !memo->off) note_placed(memo, hit.stem, hit.k, dest);
            return PLACE_MOVED;
        }
        if (errno != EEXIST) return PLACE_FAILED;
    }
    return PLACE_NONE_FREE;
}
