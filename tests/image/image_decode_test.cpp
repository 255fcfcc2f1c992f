// image_decode_test.cpp - the images a page draws, as the layout reading
// keeps them (with the matrix that places them, through forms too), and
// their samples reduced to grey through colour spaces, /Decode, masks and
// our own stream decoders; image filters without a decoder fail with a
// reason that names them.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "layout/layout.h"
#include "pdf/pages.h"
#include "pdf_builder.h"
#include "pdf_parse.h"

namespace {

struct decoded {
    bool ok;
    std::vector<int> px;
    int w, h, mask;
    std::string why;
    std::vector<double> ctm;
};

// Reads a document and decodes every image that page 1 draws.
std::vector<decoded> page_images(const std::string &pdf)
{
    std::vector<decoded> got;
    ppdf_result *r = new ppdf_result;
    lay_text *lay = new lay_text;
    pdf_read_opts opts{};
    opts.smart = 1;
    pdf_doc *doc = pdf_open_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), &opts, r);
    EXPECT_TRUE(doc);
    if (doc) {
        layout_read_doc(doc, lay);
        for (int i = 0; i < lay->image_count; i++) {
            img_grey g;
            char why[256] = "";
            decoded d{};
            d.ok = image_decode(&doc->ctx, lay->images[i].dict, nullptr, &g, why, sizeof why);
            d.why = why;
            d.ctm.assign(lay->images[i].ctm, lay->images[i].ctm + 6);
            if (d.ok) {
                d.px.assign(g.px, g.px + static_cast<size_t>(g.w) * g.h);
                d.w = g.w;
                d.h = g.h;
                d.mask = g.mask;
                free(g.px);
            }
            got.push_back(d);
        }
        pdf_close(doc);
    }
    delete lay;
    delete r;
    return got;
}

// A letter-sized page that draws image object 5 (dictionary entries dict,
// data given raw) with content.
std::string image_pdf(const std::string &dict, const std::string &data,
                      const std::string &content = "q 200 0 0 100 50 600 cm /Im1 Do Q", const std::string &more = "")
{
    pdftest::PdfBuilder b;
    b.add("<< /Type /Catalog /Pages 2 0 R >>");
    b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 5 0 R /Fm1 6 0 R >> >> "
          "/Contents 4 0 R >>");
    b.add(pdftest::stream_obj(content));
    b.add(pdftest::stream_obj(data, "/Type /XObject /Subtype /Image " + dict));
    b.add(more.empty() ? std::string("<< >>") : more);
    b.trailer_extra = "/Root 1 0 R";
    return b.build();
}

TEST(ImageDecode, SamplesReduceToGrey)
{
    const struct {
        const char *what;
        std::string dict, data;
        std::vector<int> want;
    } cases[] = {
        {"grey", "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", std::string("\x00\x80\xff\x40", 4),
         {0, 128, 255, 64}},
        {"bilevel, /Decode turned round", "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
         "\x80\x40", {0, 255, 255, 0}},
        {"RGB", "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", std::string("\xff\x00\x00\xff\xff\xff", 6),
         {77, 255}},
        {"CMYK", "/Width 2 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8", std::string("\0\0\0\xff\0\0\0\0", 8),
         {0, 255}},
        {"16 bits", "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16", std::string("\xff\xff\x00\x00", 4),
         {255, 0}},
        {"indexed", "/Width 2 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <FFFFFF000000>] /BitsPerComponent 8",
         std::string("\x00\x01", 2), {255, 0}},
        {"separation ink", "/Width 2 /Height 1 /ColorSpace [/Separation /Spot /DeviceGray 7 0 R] /BitsPerComponent 8",
         std::string("\xff\x00", 2), {0, 255}},
        {"ICC-based", "/Width 1 /Height 1 /ColorSpace [/ICCBased << /N 3 >>] /BitsPerComponent 8", std::string("\0\0\0", 3),
         {0}},
        {"Lab lightness", "/Width 2 /Height 1 /ColorSpace [/Lab << /WhitePoint [1 1 1] >>] /BitsPerComponent 8",
         std::string("\xff\x80\x80\x00\x80\x80", 6), {255, 0}},
        {"image mask", "/Width 2 /Height 1 /ImageMask true", "\x40", {0, 255}},
        {"short data: the rest white", "/Width 1 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
         std::string("\0", 1), {0, 255}},
    };
    for (const auto &c : cases) {
        auto got = page_images(image_pdf(c.dict, c.data));
        ASSERT_EQ(got.size(), 1u) << c.what;
        ASSERT_TRUE(got[0].ok) << c.what << ": " << got[0].why;
        EXPECT_EQ(got[0].px, c.want) << c.what;
    }
}

TEST(ImageDecode, FlateWithPredictorThroughOurDecoders)
{
    // PNG "Up" rows: the second row adds to the first.
    const std::string rows("\x02\x10\x20\x02\x10\x20", 6);
    const std::string z = pdftest::zlib_compress(rows);
    auto got = page_images(image_pdf("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
                                     "/DecodeParms << /Predictor 15 /Columns 2 >>",
                                     z));
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0].ok) << got[0].why;
    EXPECT_EQ(got[0].px, (std::vector<int>{16, 32, 32, 64}));
}

TEST(ImageDecode, FiltersWithoutADecoderNameThemselves)
{
    const struct {
        const char *dict;
        const char *want;
    } cases[] = {
        {"/Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", "JBIG2Decode"},
        {"/Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/FlateDecode /DCTDecode]", "DCTDecode"},
        {"/Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode", "OCR part"},
        {"/Width 100000 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 8", "pixels"},
        {"/Width 8 /Height 8 /BitsPerComponent 8", "colour space"},
        {"/Width 1 /Height 1 /ColorSpace /Pattern /BitsPerComponent 8", "colour space"},
    };
    for (const auto &c : cases) {
        auto got = page_images(image_pdf(c.dict, "xxxxxxxx"));
        ASSERT_EQ(got.size(), 1u) << c.dict;
        EXPECT_FALSE(got[0].ok) << c.dict;
        EXPECT_NE(got[0].why.find(c.want), std::string::npos) << c.dict << ": " << got[0].why;
    }
}

TEST(ImageDecode, PlacementOnTheVisiblePage)
{
    const std::string dict = "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
    // Directly: y runs down from the top edge of the 792-point page.
    auto direct = page_images(image_pdf(dict, std::string("\0", 1)));
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].ctm, (std::vector<double>{200, 0, 0, -100, 50, 192}));
    // Through a form with its own matrix, under a scaled page.
    const std::string form = pdftest::stream_obj("q 20 0 0 30 0 0 cm /Im1 Do Q",
                                                 "/Type /XObject /Subtype /Form /Matrix [1 0 0 1 10 10] "
                                                 "/Resources << /XObject << /Im1 5 0 R >> >>");
    auto nested = page_images(image_pdf(dict, std::string("\0", 1), "2 0 0 2 0 0 cm /Fm1 Do", form));
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].ctm, (std::vector<double>{40, 0, 0, -60, 20, 772}));
}

TEST(ImageDecode, OnlyPageOneImagesAreKept)
{
    // A page with text keeps its images too, but page 2's are never read.
    pdftest::PdfBuilder b;
    b.add("<< /Type /Catalog /Pages 2 0 R >>");
    b.add("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
    b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    b.add(pdftest::stream_obj(""));
    b.add(pdftest::stream_obj(std::string("\0", 1), "/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                                    "/ColorSpace /DeviceGray /BitsPerComponent 8"));
    b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 5 0 R >> >> "
          "/Contents 7 0 R >>");
    b.add(pdftest::stream_obj("q 612 0 0 792 0 0 cm /Im1 Do Q"));
    b.trailer_extra = "/Root 1 0 R";
    EXPECT_TRUE(page_images(b.build()).empty());
}

} // namespace
