// stream_memo.cpp - decoded streams kept for one parse, so that a second
// reading of the same objects (the layout reading of the first pages after
// the page walk) takes them instead of inflating them again.  The memo owns
// what it keeps until then.
#include "pdf/pdf_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

// Slots of the open-addressing table (a power of two), the streams kept,
// and the bytes kept in all and per stream.  Only the content streams of
// the first pages are kept: a page drawn in more streams than this has
// the rest decoded again.
constexpr size_t kSlots = 256;
constexpr int32_t kMaxKept = 128;
constexpr size_t kMaxBytes = size_t{8} << 20;
constexpr size_t kMaxOne = size_t{1} << 20;

struct memo_slot {
    size_t dict_pos;  // 0: empty (no dictionary opens at the file's first byte)
    uint8_t *data;    // null once taken: the slot stays, so that probing goes
    size_t len;       // on past it and the stream is not kept again
};

} // namespace

struct stream_memo {
    memo_slot slots[kSlots];
    int32_t kept;
    size_t bytes;
};

namespace {

size_t slot_of(size_t dict_pos) { return (dict_pos * 0x9E3779B97F4A7C15ull >> 40) & (kSlots - 1); }

} // namespace

stream_memo *memo_new() { return static_cast<stream_memo *>(calloc(1, sizeof(stream_memo))); }

void memo_free(stream_memo *m)
{
    if (!m) return;
    for (memo_slot &s : m->slots) free(s.data);
    free(m);
}

uint8_t *memo_take(stream_memo *m, size_t dict_pos, size_t *len)
{
    for (size_t i = slot_of(dict_pos), k = 0; k < kSlots; i = (i + 1) & (kSlots - 1), k++) {
        memo_slot &s = m->slots[i];
        if (s.dict_pos == 0) return nullptr;
        if (s.dict_pos != dict_pos) continue;
        uint8_t *kept = s.data;
        if (!kept) return nullptr;
        *len = s.len;
        s.data = nullptr;
        s.len = 0;
        return kept;
    }
    return nullptr;
}

bool memo_adopt(stream_memo *m, size_t dict_pos, uint8_t *data, size_t len)
{
    if (dict_pos == 0 || len > kMaxOne || m->bytes + len > kMaxBytes || m->kept >= kMaxKept) return false;
    size_t i = slot_of(dict_pos);
    while (m->slots[i].dict_pos != 0) {
        if (m->slots[i].dict_pos == dict_pos) return false;
        i = (i + 1) & (kSlots - 1);
    }
    m->slots[i] = memo_slot{dict_pos, data, len};
    m->kept++;
    m->bytes += len;
    return true;
}
