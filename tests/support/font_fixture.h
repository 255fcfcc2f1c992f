// font_fixture.h - a font map holding one empty font named F1, freed with
// the fixture, for tests of the font tables.
#pragma once

#include <folionym/cmap.h>

namespace pdftest {

struct OneFont {
    fm_map map;
    pf_font *f;
    OneFont()
    {
        fm_init(&map);
        f = fm_add(&map, "F1");
    }
    ~OneFont() { fm_free(&map); }
    OneFont(const OneFont &) = delete;
    OneFont &operator=(const OneFont &) = delete;
};

} // namespace pdftest
