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

} // namespace

// The table in three arrays: only the positions need clearing for a new
// memo (a position of 0 is an empty slot: no dictionary opens at the
// file's first byte), and the data and length of a slot are read only
// where a position is set.  A taken stream leaves its position, with no
// data: probing goes on past it and the stream is not kept again.
struct stream_memo {
    size_t pos[kSlots];
    uint8_t *data[kSlots];
    size_t len[kSlots];
    uint16_t used[kMaxKept];  // the slots set, in order: freeing looks at these alone
    int32_t kept;
    size_t bytes;
};

namespace {

static_assert(kSlots <= 65536 && kMaxKept < static_cast<int32_t>(kSlots));

size_t slot_of(size_t dict_pos) { return (dict_pos * 0x9E3779B97F4A7C15ull >> 40) & (kSlots - 1); }

} // namespace

stream_memo *memo_new()
{
    stream_memo *m = static_cast<stream_memo *>(malloc(sizeof(stream_memo)));
    if (!m) return nullptr;
    memset(m->pos, 0, sizeof m->pos);
    m->kept = 0;
    m->bytes = 0;
    return m;
}

void memo_free(stream_memo *m)
{
    if (!m) return;
    for (int32_t k = 0; k < m->kept; k++) free(m->data[m->used[k]]);
    free(m);
}

uint8_t *memo_take(stream_memo *m, size_t dict_pos, size_t *len)
{
    for (size_t i = slot_of(dict_pos), k = 0; k < kSlots; i = (i + 1) & (kSlots - 1), k++) {
        if (m->pos[i] == 0) return nullptr;
        if (m->pos[i] != dict_pos) continue;
        uint8_t *kept = m->data[i];
        if (!kept) return nullptr;
        *len = m->len[i];
        m->data[i] = nullptr;
        m->len[i] = 0;
        return kept;
    }
    return nullptr;
}

bool memo_adopt(stream_memo *m, size_t dict_pos, uint8_t *data, size_t len)
{
    if (dict_pos == 0 || len > kMaxOne || m->bytes + len > kMaxBytes || m->kept >= kMaxKept) return false;
    size_t i = slot_of(dict_pos);
    while (m->pos[i] != 0) {
        if (m->pos[i] == dict_pos) return false;
        i = (i + 1) & (kSlots - 1);
    }
    m->pos[i] = dict_pos;
    m->data[i] = data;
    m->len[i] = len;
    m->used[m->kept++] = static_cast<uint16_t>(i);
    m->bytes += len;
    return true;
}
