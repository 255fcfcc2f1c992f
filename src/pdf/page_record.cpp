// page_record.cpp - the record of a page: what it inherits from its Pages
// ancestors (/Resources, /MediaBox, /CropBox, /Rotate) and its own entries
// over that, with its /Contents.
#include "pdf/pages.h"

#include <cstring>

namespace {

// The page's own entries that its record takes over what it inherits.
enum page_key { pk_resources, pk_media, pk_crop, pk_rotate, pk_contents, pk_count };
constexpr const char *kPageKeys[pk_count] = {"Resources", "MediaBox", "CropBox", "Rotate", "Contents"};

// A box value: four numbers, normalised; false when it has no area.
bool read_box(const ppdf_ctx *ctx, size_t pos, double (&box)[4])
{
    double v[4];
    if (!obj_numbers(ctx, pos, v, 4)) return false;
    box[0] = v[0] < v[2] ? v[0] : v[2];
    box[1] = v[1] < v[3] ? v[1] : v[3];
    box[2] = v[0] < v[2] ? v[2] : v[0];
    box[3] = v[1] < v[3] ? v[3] : v[1];
    return box[2] > box[0] && box[3] > box[1];
}

// The entries that a node passes on and a page takes as its own, given as
// value positions (0 for an entry the dictionary does not have).
void take_entries(const ppdf_ctx *ctx, size_t res, size_t media, size_t crop, size_t rotate, page_inherit *inh)
{
    if (res) {
        inh->res = res;
        inh->has_res = 1;
    }
    if (media && read_box(ctx, media, inh->media)) inh->has_media = 1;
    if (crop && read_box(ctx, crop, inh->crop)) inh->has_crop = 1;
    double r;
    if (rotate) {
        rd_skip_ws(ctx, &rotate);
        if (rd_number(ctx, &rotate, &r)) inh->rotate = static_cast<int32_t>(to_i64(r) % 360);
    }
}

} // namespace

// A Pages node's entries that pages inherit.
void inherit_from(const ppdf_ctx *ctx, size_t node, page_inherit *inh, bool boxes)
{
    enum { nk_resources, nk_media, nk_crop, nk_rotate, nk_count };
    static constexpr const char *kNodeKeys[nk_count] = {"Resources", "MediaBox", "CropBox", "Rotate"};
    static constexpr dict_keys kSet{kNodeKeys};
    size_t v[nk_count];
    const uint32_t found = dict_find_keys(ctx, node, kSet, v);
    if (!found) return;
    auto at = [&](int k) { return found >> k & 1 && (boxes || k == nk_resources) ? v[k] : size_t{0}; };
    take_entries(ctx, at(nk_resources), at(nk_media), at(nk_crop), at(nk_rotate), inh);
}

pdf_page page_record(const ppdf_ctx *ctx, size_t pos, const page_inherit &inh, bool recovered, int32_t index)
{
    size_t v[pk_count];
    static constexpr dict_keys kSet{kPageKeys};
    const uint32_t found = dict_find_keys(ctx, pos, kSet, v);
    auto at = [&](page_key k) { return found >> k & 1 ? v[k] : size_t{0}; };
    page_inherit own = inh;
    take_entries(ctx, at(pk_resources), at(pk_media), at(pk_crop), at(pk_rotate), &own);
    pdf_page rec{};
    rec.dict = pos;
    rec.index = index;
    rec.recovered = recovered;
    rec.res = own.has_res ? own.res : 0;
    memcpy(rec.media, own.media, sizeof rec.media);
    rec.has_media = own.has_media;
    memcpy(rec.crop, own.crop, sizeof rec.crop);
    rec.has_crop = own.has_crop;
    rec.rotate = own.rotate;
    rec.contents = at(pk_contents);
    return rec;
}

