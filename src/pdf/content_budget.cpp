// content_budget.cpp - the content budget of one document: how much work
// the page walk and the layout reading may spend on pages and their
// content streams besides decoding them, and the marks of what reading an
// object as page content found.
#include "pdf/pdf_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

// Documents as written charge a small part of their size: each page its
// dictionary and PPDF_CONTENT_ITEM, each content stream its dictionary and
// PPDF_CONTENT_ITEM, and both are at most a fraction of the file's bytes.
// A unit costs a nanosecond or two, so the ceiling is a second or so of
// work for each reading.
constexpr uint64_t per_file_byte = 16;
constexpr uint64_t floor_units = 16ull << 20;
constexpr uint64_t ceiling_units = 256ull << 20;

uint64_t allowance(size_t file_size)
{
    return budget_for(file_size, per_file_byte, floor_units, ceiling_units);
}

// The marks, or null when object num has no slot and none can be made.
// The table starts at the object table's size (and grows with it); a
// rebuild of the object table may give num to another object, so it
// clears the marks.
uint8_t *mark_slot(ppdf_ctx *ctx, int64_t num, bool make)
{
    content_budget *b = &ctx->content;
    if (num < 0 || num >= ctx->obj_cap) return nullptr;
    if (b->marks && b->marks_rebuilt != ctx->rebuilt) {
        memset(b->marks, 0, static_cast<size_t>(b->marks_cap));
        b->marks_rebuilt = ctx->rebuilt;
    }
    if (num < b->marks_cap) return &b->marks[num];
    if (!make) return nullptr;
    const size_t cap = static_cast<size_t>(ctx->obj_cap);
    auto *grown = static_cast<uint8_t *>(realloc(b->marks, cap));
    if (!grown) return nullptr;
    memset(grown + b->marks_cap, 0, cap - static_cast<size_t>(b->marks_cap));
    b->marks = grown;
    b->marks_cap = ctx->obj_cap;
    b->marks_rebuilt = ctx->rebuilt;
    return &b->marks[num];
}

} // namespace

void content_budget_init(content_budget *b, size_t file_size)
{
    *b = {};
    b->limit = allowance(file_size);
}

void content_budget_release(content_budget *b)
{
    free(b->marks);
    b->marks = nullptr;
    b->marks_cap = 0;
}

void content_budget_add(content_budget *b, const content_budget &other)
{
    b->spent = saturating_add(b->spent, other.spent);
    b->cut |= other.cut;
    b->read += other.read;
    b->passed += other.passed;
}

bool content_charge(content_budget *b, uint64_t n, int32_t reading)
{
    b->spent = saturating_add(b->spent, n);
    if (b->spent < b->limit) return true;
    b->cut |= reading;
    return false;
}

uint8_t content_marks(ppdf_ctx *ctx, int64_t num)
{
    const uint8_t *m = mark_slot(ctx, num, false);
    return m ? *m : 0;
}

void content_mark_add(ppdf_ctx *ctx, int64_t num, uint8_t marks)
{
    if (marks == 0) return;
    if (uint8_t *m = mark_slot(ctx, num, true)) *m |= marks;
}

uint8_t content_absent_marks(ppdf_ctx *ctx, int64_t num)
{
    size_t v;
    if (ctx_obj_value(ctx, num, &v) && v < ctx->size && ctx->data[v] == '[') return 0;
    return content_blank | content_empty;
}
