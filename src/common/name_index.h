// name_index.h - an open-addressing index from the hash of a name to the
// number of the entry that holds it, growing with its entries: a lookup by
// name costs the same whatever the size of the dictionary it was read from
// (a hostile /Font or /XObject dictionary may hold hundreds of thousands of
// entries).  Header only; the entries and their names belong to the caller,
// which passes the hashes and tells whether an entry is the one sought.
#pragma once

#include <cstdint>
#include <cstdlib>

// FNV-1a of a NUL-terminated name.
inline uint32_t name_hash(const char *s)
{
    uint32_t h = 2166136261u;
    for (; *s; s++) h = (h ^ static_cast<uint8_t>(*s)) * 16777619u;
    return h;
}

struct name_index {
    uint32_t *slots = nullptr; // entry number + 1, 0 for an empty slot
    uint32_t cap = 0;          // a power of two, or 0
    uint32_t used = 0;
};

inline constexpr uint32_t kNiNone = UINT32_MAX;

// The slot a hash starts from: its bits mixed, as hashes of names that
// differ only in their last bytes are close together.
inline uint32_t ni_slot(uint32_t h, uint32_t cap)
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h & (cap - 1);
}

// Room for more entries, the index at most half full; the entries held are
// placed again by hash_of(entry).  False, with the index as it was, when
// memory runs out or it would pass 2^31 slots.
template <class HashOf>
bool ni_reserve(name_index *t, uint32_t more, HashOf hash_of)
{
    const uint64_t need = (uint64_t{t->used} + more) * 2;
    if (need <= t->cap) return true;
    uint64_t cap = t->cap ? t->cap : 64;
    while (cap < need) cap *= 2;
    if (cap > uint64_t{1} << 31) return false;
    auto *slots = static_cast<uint32_t *>(calloc(cap, sizeof(uint32_t)));
    if (!slots) return false;
    const uint32_t c = static_cast<uint32_t>(cap);
    for (uint32_t j = 0; j < t->cap; j++) {
        const uint32_t e = t->slots[j];
        if (!e) continue;
        uint32_t i = ni_slot(hash_of(e - 1), c);
        while (slots[i]) i = (i + 1) & (c - 1);
        slots[i] = e;
    }
    free(t->slots);
    t->slots = slots;
    t->cap = c;
    return true;
}

// An entry put with hash h for which is(entry) holds, or kNiNone.  Which
// one when several hold is not kept through growth: callers put one entry
// per name (the first written, as a dictionary lookup finds it).
template <class Is>
uint32_t ni_find(const name_index *t, uint32_t h, Is is)
{
    if (!t->cap) return kNiNone;
    for (uint32_t i = ni_slot(h, t->cap);; i = (i + 1) & (t->cap - 1)) {
        const uint32_t e = t->slots[i];
        if (!e) return kNiNone;
        if (is(e - 1)) return e - 1;
    }
}

// Puts entry e with hash h, in room ni_reserve made.
inline void ni_put(name_index *t, uint32_t h, uint32_t e)
{
    uint32_t i = ni_slot(h, t->cap);
    while (t->slots[i]) i = (i + 1) & (t->cap - 1);
    t->slots[i] = e + 1;
    t->used++;
}

inline void ni_free(name_index *t)
{
    free(t->slots);
    *t = name_index{};
}
