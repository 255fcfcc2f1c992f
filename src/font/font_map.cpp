// font_map.cpp - font records and the per-page font map (not done yet).
#include "cmap.h"

void fm_init(fm_map *map) { map->items = nullptr; map->count = 0; map->capacity = 0; }
void fm_clear(fm_map *) {}
void fm_free(fm_map *) {}
pf_font *fm_find(fm_map *, const char *) { return nullptr; }
pf_font *fm_add(fm_map *, const char *) { return nullptr; }
void pf_finalize(pf_font *) {}
size_t pf_decode(const pf_font *, const uint8_t *, size_t, char *out, size_t out_cap)
{
    if (out_cap) out[0] = 0;
    return 0;
}
