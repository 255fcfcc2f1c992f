// raster_test.cpp - images drawn into the page raster where their
// matrices place them: upright and turned placements, stencil masks that
// paint only black, and fine images averaged down so thin strokes stay.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "render/raster.h"

namespace {

// A 2 x 2 image, black at its top left and bottom right.
std::vector<uint8_t> checker() { return {0, 255, 255, 0}; }

int at(const raster &r, int x, int y) { return r.px[static_cast<size_t>(y) * r.w + x]; }

TEST(Raster, ImagesLandWhereTheirMatricesPlaceThem)
{
    auto px = checker();
    const img_grey img{px.data(), 2, 2, 0};
    const struct {
        const char *what;
        double ctm[6];
        int tl, tr, bl, br;  // the raster's quadrants of the drawn square
    } cases[] = {
        // The unit square's v axis runs up the image: y down on the page.
        {"upright", {72, 0, 0, -72, 0, 72}, 0, 255, 255, 0},
        {"mirrored left to right", {-72, 0, 0, -72, 72, 72}, 255, 0, 0, 255},
        {"turned a quarter", {0, 72, 72, 0, 0, 0}, 255, 0, 0, 255},
    };
    for (const auto &c : cases) {
        raster r{};
        ASSERT_TRUE(raster_new(&r, 72, 72, 72));
        raster_draw(&r, img, c.ctm);
        EXPECT_EQ(at(r, 10, 10), c.tl) << c.what;
        EXPECT_EQ(at(r, 60, 10), c.tr) << c.what;
        EXPECT_EQ(at(r, 10, 60), c.bl) << c.what;
        EXPECT_EQ(at(r, 60, 60), c.br) << c.what;
        raster_free(&r);
    }
}

TEST(Raster, PartlyOffThePageAndMasks)
{
    raster r{};
    ASSERT_TRUE(raster_new(&r, 72, 72, 72));
    // Grey everywhere, half of it beyond the right edge.
    std::vector<uint8_t> grey(4, 100);
    const double wide[6] = {144, 0, 0, -72, 0, 72};
    raster_draw(&r, img_grey{grey.data(), 2, 2, 0}, wide);
    EXPECT_EQ(at(r, 70, 70), 100);
    // A stencil paints its zeros black and leaves the rest as it was.
    auto m = checker();
    const double whole[6] = {72, 0, 0, -72, 0, 72};
    raster_draw(&r, img_grey{m.data(), 2, 2, 1}, whole);
    EXPECT_EQ(at(r, 10, 10), 0);
    EXPECT_EQ(at(r, 60, 10), 100);
    raster_free(&r);
}

TEST(Raster, FineImagesKeepThinStrokes)
{
    // A 600 x 600 image with a line two samples wide, drawn 60 pixels wide:
    // taking every tenth sample would mostly miss it.
    std::vector<uint8_t> px(600 * 600, 255);
    for (int y = 0; y < 600; y++) px[static_cast<size_t>(y) * 600 + 303] = px[static_cast<size_t>(y) * 600 + 304] = 0;
    raster r{};
    ASSERT_TRUE(raster_new(&r, 60, 60, 72));
    const double ctm[6] = {60, 0, 0, -60, 0, 60};
    raster_draw(&r, img_grey{px.data(), 600, 600, 0}, ctm);
    int darkest = 255;
    for (int x = 0; x < r.w; x++) darkest = std::min(darkest, at(r, x, 30));
    EXPECT_LT(darkest, 240);
    raster_free(&r);
}

} // namespace
