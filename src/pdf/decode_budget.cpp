// decode_budget.cpp - the decoding budget of one document: the bytes that
// stream decoding may hand back, the work its filter steps may do in all,
// and the streams whose decoding failed, which are not decoded again.
#include "pdf/pdf_internal.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint64_t out_per_file_byte = 64;
constexpr uint64_t out_floor = 64ull << 20;
constexpr uint64_t out_ceiling = 1ull << 30;
// A decode that fails may have written up to what was left to hand back
// (an intermediate step of a chain up to PPDF_STEP_MAX) before it failed;
// twice the output bound leaves room for the documents' own streams after
// such a failure.  Documents as written use a small part of it: the page
// walk stops decoding once its 200 lines are found.
constexpr uint64_t work_per_out = 2;
// The failed streams' table: open addressing over a power of two of
// slots, kept at most half full, and never larger than this.
constexpr size_t first_slots = 64;
constexpr size_t max_slots = size_t{1} << 18;

} // namespace

// One failed stream: its key (dict_pos + 1 in pos, so that 0 marks an
// empty slot) and the fewest bytes asked for in a decode that failed.
struct failed_entry {
    size_t pos;
    size_t start;
    size_t len;
    size_t failed_at;
    int32_t crypt_state;
};

struct failed_streams {
    failed_entry *slots;
    size_t cap;  // a power of two
    size_t used;
};

namespace {

size_t slot_of(size_t dict_pos, size_t cap) { return (dict_pos * 0x9E3779B97F4A7C15ull >> 24) & (cap - 1); }

// The slot that holds dict_pos, or the empty one where it would go.
failed_entry *find_slot(const failed_streams *f, size_t dict_pos)
{
    size_t i = slot_of(dict_pos, f->cap);
    while (f->slots[i].pos != 0 && f->slots[i].pos != dict_pos + 1) i = (i + 1) & (f->cap - 1);
    return &f->slots[i];
}

bool same_bytes(const failed_entry &e, const stream_key &k)
{
    return e.start == k.start && e.len == k.len && e.crypt_state == k.crypt_state;
}

// Doubles the table (or makes the first one); false when it may not grow
// or memory runs out, the table then being as it was.
bool grow(failed_streams **table)
{
    failed_streams *f = *table;
    const size_t cap = f ? 2 * f->cap : first_slots;
    if (cap > max_slots) return false;
    auto *slots = static_cast<failed_entry *>(calloc(cap, sizeof(failed_entry)));
    if (!slots) return false;
    if (!f) {
        f = static_cast<failed_streams *>(malloc(sizeof(failed_streams)));
        if (!f) {
            free(slots);
            return false;
        }
        *f = {nullptr, 0, 0};
    }
    failed_streams grown = {slots, cap, f->used};
    for (size_t i = 0; i < f->cap; i++)
        if (f->slots[i].pos != 0) *find_slot(&grown, f->slots[i].pos - 1) = f->slots[i];
    free(f->slots);
    *f = grown;
    *table = f;
    return true;
}

} // namespace

void budget_init(decode_budget *b, size_t file_size)
{
    const uint64_t out = budget_for(file_size, out_per_file_byte, out_floor, out_ceiling);
    *b = {};
    b->out_limit = out;
    b->work_limit = work_per_out * out;
}

void budget_release(decode_budget *b)
{
    if (b->failed) free(b->failed->slots);
    free(b->failed);
    b->failed = nullptr;
}

uint64_t budget_out_left(const decode_budget *b)
{
    return b->out_limit > b->out_total ? b->out_limit - b->out_total : 0;
}

bool budget_step_room(const decode_budget *b, size_t n, uint64_t *room)
{
    const uint64_t left = b->work_limit > b->work_total ? b->work_limit - b->work_total : 0;
    if (n > left) return false;
    *room = left - n;
    return true;
}

void budget_charge(decode_budget *b, uint64_t n, uint64_t written)
{
    b->work_total = saturating_add(b->work_total, saturating_add(n, written));
}

bool budget_failed_before(decode_budget *b, const stream_key &k, size_t head)
{
    if (!b->failed) return false;
    const failed_entry *e = find_slot(b->failed, k.dict_pos);
    if (e->pos == 0 || !same_bytes(*e, k) || head < e->failed_at) return false;
    b->refused++;
    return true;
}

void budget_note_failure(decode_budget *b, const stream_key &k, size_t head)
{
    if ((!b->failed || 2 * (b->failed->used + 1) > b->failed->cap) && !grow(&b->failed)) {
        // Full: an entry that is there may still be brought up to date.
        if (!b->failed) return;
        failed_entry *e = find_slot(b->failed, k.dict_pos);
        if (e->pos == 0) return;
    }
    failed_entry *e = find_slot(b->failed, k.dict_pos);
    if (e->pos != 0 && same_bytes(*e, k)) {
        if (head < e->failed_at) e->failed_at = head;
        return;
    }
    if (e->pos == 0) b->failed->used++;
    *e = {k.dict_pos + 1, k.start, k.len, head, k.crypt_state};
}
