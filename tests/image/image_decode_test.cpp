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
#include "pdf/pdf_internal.h"
#include "filter_encoders.h"
#include "pdf_builder.h"
#include <folionym/pdf_parse.h>

namespace {

// Builds small PDFs in memory and checks which images of page 1 are kept, where they lie and what
// grey samples they decode to. A document goes through the layout reading, which collects the
// images, and then through the image decoder, whose result is copied into this struct so that it
// outlives the document. When decoding fails, px stays empty and the reason is in why. Image
// objects and inline images take different decoder calls but end in the same form, and a second
// path reads text lines to show that inline data does not leak into the page's text.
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
    // This is EXPECT and not ASSERT because a fatal assertion can only be used in a function that
    // returns void; the if below handles the failure instead.
    EXPECT_TRUE(doc);
    if (doc) {
        layout_read_doc(doc, lay);
        for (int i = 0; i < lay->image_count; i++) {
            img_grey g;
            char why[256] = "";
            decoded d{};
            const lay_image &im = lay->images[i];
            // A dict_len other than zero marks an inline image. Its dict is then an offset into
            // inline_bytes, with the data right behind the dictionary: dict 10 and dict_len 30 put
            // the data at offset 40. Otherwise dict goes to image_decode as it is.
            d.ok = im.dict_len ? image_decode_inline(&doc->ctx, lay->inline_bytes + im.dict, im.dict_len,
                                                     lay->inline_bytes + im.dict + im.dict_len, im.data_len, im.cs,
                                                     nullptr, &g, why, sizeof why)
                               : image_decode(&doc->ctx, im.dict, nullptr, &g, why, sizeof why);
            d.why = why;
            // The matrix comes from the layout and not from the decoder, so it is filled in for
            // images that fail to decode too.
            d.ctm.assign(lay->images[i].ctm, lay->images[i].ctm + 6);
            if (d.ok) {
                d.px.assign(g.px, g.px + static_cast<size_t>(g.w) * g.h);
                d.w = g.w;
                d.h = g.h;
                d.mask = g.mask;
                // The sample buffer passes to the caller on success, so it is freed once its w * h
                // values have been copied.
                free(g.px);
            }
            got.push_back(d);
        }
        // Decoding works through doc->ctx, so the document may be closed only after the loop.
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
    // References in the strings rely on the order of the add calls: catalog 1, page tree 2, page
    // 3, content 4, image 5 and the extra object 6.
    pdftest::PdfBuilder b;
    b.add("<< /Type /Catalog /Pages 2 0 R >>");
    b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 5 0 R /Fm1 6 0 R >> >> "
          "/Contents 4 0 R >>");
    b.add(pdftest::stream_obj(content));
    b.add(pdftest::stream_obj(data, "/Type /XObject /Subtype /Image " + dict));
    // The page's resources name object 6 as /Fm1, so an empty dictionary holds that number when no
    // form is given.
    b.add(more.empty() ? std::string("<< >>") : more);
    b.trailer_extra = "/Root 1 0 R";
    return b.build();
}

TEST(ImageDecode, SamplesReduceToGrey)
{
    // Some results worked out: 0x80 and 0x40 are the one-bit rows 1 0 and 0 1, and /Decode [1 0]
    // swaps them to 0 255 and 255 0. Pure red gives 77, about 30% of 255, where a plain average
    // would give 85. In the CMYK case full black ink gives 0 and no ink 255. A mask bit of 0 is
    // painted and so dark.
    const struct {
        const char *what;
        // Data with zero bytes in it needs the explicit length, because a plain literal would end
        // at the first one.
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
        // The count is asserted first because the lines below index got[0].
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
    // The leading 2 of a row selects the Up filter and is no sample. The first row is 0x10 0x20,
    // or 16 32; the second adds the same again, 16 + 16 = 32 and 32 + 32 = 64.
    EXPECT_EQ(got[0].px, (std::vector<int>{16, 32, 32, 64}));
}

TEST(ImageDecode, FiltersWithoutADecoderNameThemselves)
{
    // The last three cases have no filter at all: they fail for 100000 x 100000 pixels, for a
    // missing colour space and for /Pattern.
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
        // The eight x bytes are no valid zlib stream, yet the Flate and DCT chain must still
        // report DCTDecode and not a broken stream.
        auto got = page_images(image_pdf(c.dict, "xxxxxxxx"));
        // An image that can't be decoded is still kept by the layout; the failure shows only in
        // the decoding.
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
    // The image's lower edge is at 600, so y becomes 792 - 600 = 192, and the height 100 turns
    // negative because y now runs down.
    EXPECT_EQ(direct[0].ctm, (std::vector<double>{200, 0, 0, -100, 50, 192}));
    // Through a form with its own matrix, under a scaled page.
    const std::string form = pdftest::stream_obj("q 20 0 0 30 0 0 cm /Im1 Do Q",
                                                 "/Type /XObject /Subtype /Form /Matrix [1 0 0 1 10 10] "
                                                 "/Resources << /XObject << /Im1 5 0 R >> >>");
    auto nested = page_images(image_pdf(dict, std::string("\0", 1), "2 0 0 2 0 0 cm /Fm1 Do", form));
    ASSERT_EQ(nested.size(), 1u);
    // From the inside out: 20 x 30 at the origin, moved by the form's matrix to 10 10, then
    // doubled to 40 x 60 at 20 20. Flipping gives 792 - 20 = 772 and -60. The values are whole
    // numbers, so comparing doubles exactly works.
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
    // Page 2's image covers the whole page, so it would surely show up if that page were read.
    b.add(pdftest::stream_obj("q 612 0 0 792 0 0 cm /Im1 Do Q"));
    b.trailer_extra = "/Root 1 0 R";
    // An empty list can't come unnoticed from a document that failed to open, since page_images
    // reports that itself.
    EXPECT_TRUE(page_images(b.build()).empty());
}

// A page that shows content (inline images) with a colour space /CS0
// and the font /F1 among its resources.
std::string inline_pdf(const std::string &content)
{
    // Objects are numbered by the order of the add calls here too, and the content must be the
    // fourth.
    pdftest::PdfBuilder b;
    b.add("<< /Type /Catalog /Pages 2 0 R >>");
    b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /ColorSpace << /CS0 /DeviceGray >> "
          "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents 4 0 R >>");
    b.add(pdftest::stream_obj(content));
    b.trailer_extra = "/Root 1 0 R";
    return b.build();
}

TEST(ImageDecode, InlineImagesWithAbbreviatedKeysAndFilters)
{
    const std::string grey("\x00\x80\xff\x40", 4);
    const std::string up("\x02\x10\x20\x02\x10\x20", 6);
    const struct {
        const char *what;
        // In the chain, filters are undone in the order listed, hex first and then Flate, so the
        // data is compressed first and hex-encoded last. The turned mask 0x40 has bits 0 1, which
        // would give 0 255 and become 255 0 through /D.
        std::string dict, data;
        std::vector<int> want;
    } cases[] = {
        {"uncoded", "/W 2 /H 2 /CS /G /BPC 8", grey, {0, 128, 255, 64}},
        {"hex", "/W 2 /H 1 /CS /RGB /BPC 8 /F /AHx", "FF0000 FFFFFF>", {77, 255}},
        {"ASCII85", "/W 2 /H 2 /CS /DeviceGray /BPC 8 /F /A85", pdftest::ascii85_encode(grey), {0, 128, 255, 64}},
        {"Flate with a predictor", "/W 2 /H 2 /CS /G /BPC 8 /F /Fl /DP << /Predictor 15 /Columns 2 >>",
         pdftest::zlib_compress(up), {16, 32, 32, 64}},
        {"LZW", "/W 2 /H 2 /CS /G /BPC 8 /F /LZW", pdftest::lzw_encode(grey), {0, 128, 255, 64}},
        {"RunLength", "/W 2 /H 2 /CS /G /BPC 8 /F /RL", pdftest::run_length_encode(grey), {0, 128, 255, 64}},
        {"a chain", "/W 2 /H 2 /CS /G /BPC 8 /F [/AHx /Fl]", pdftest::ascii_hex_encode(pdftest::zlib_compress(grey)),
         {0, 128, 255, 64}},
        {"a mask turned round", "/IM true /W 2 /H 1 /D [1 0]", "\x40", {255, 0}},
        {"indexed", "/W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <FFFFFF000000>]", std::string("\x00\x01", 2), {255, 0}},
        {"a colour space of the resources", "/W 2 /H 1 /BPC 8 /CS /CS0", std::string("\xff\x00", 2), {255, 0}},
    };
    for (const auto &c : cases) {
        // One space after ID separates it from the data and is not a sample; the newline before EI
        // is likewise no part of the image.
        auto got = page_images(inline_pdf("q 200 0 0 100 50 600 cm BI " + c.dict + " ID " + c.data + "\nEI Q"));
        ASSERT_EQ(got.size(), 1u) << c.what;
        ASSERT_TRUE(got[0].ok) << c.what << ": " << got[0].why;
        EXPECT_EQ(got[0].px, c.want) << c.what;
        // The same cm as in image_pdf must give the same placement, whether the image is inline or
        // an object.
        EXPECT_EQ(got[0].ctm, (std::vector<double>{200, 0, 0, -100, 50, 192})) << c.what;
    }
    // The image codecs' abbreviations name them.
    for (const char *f : {"CCF", "DCT"}) {
        auto got = page_images(inline_pdf(std::string("BI /W 8 /H 8 /CS /G /BPC 1 /F /") + f + " ID xxxxxxxx EI"));
        ASSERT_EQ(got.size(), 1u) << f;
        // The reason must carry the full filter name although the dictionary holds just the short
        // one.
        EXPECT_NE(got[0].why.find(std::string(f) == "CCF" ? "CCITTFaxDecode" : "DCTDecode"), std::string::npos)
            << got[0].why;
    }
}

// The text lines of page 1 of pdf.
std::vector<std::string> page_text(const std::string &pdf)
{
    ppdf_result *r = new ppdf_result;
    lay_text *lay = new lay_text;
    pdf_read_opts opts{};
    opts.smart = 1;
    std::vector<std::string> lines;
    // If reading fails, the list stays empty, which the callers' check of the line count catches.
    if (layout_read_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), &opts, r, lay))
        for (int i = 0; i < lay->line_count; i++) lines.push_back(lay->lines[i].text);
    delete lay;
    delete r;
    return lines;
}

TEST(ImageDecode, InlineDataThatHoldsEIDoesNotEndEarly)
{
    // Binary data with " EI " inside it, and uncoded samples whose length
    // the dictionary gives: the text after the image is read, and none of
    // the image's bytes as operators.
    const std::string after = "\nEI\nBT /F1 12 Tf 72 700 Td (After the image) Tj ET";
    // The false EI lies inside the data by count: "a EI (No) Tj" is 12 bytes, matching 12 x 1
    // samples of 8 bits, and "x EI (No) Tj zzz" is the 16 bytes that /L gives. The hex data runs
    // on to its > mark. The coded case gives no length, so its inner EI has to be told from the
    // real one in another way.
    const struct {
        const char *what;
        std::string image;
    } cases[] = {
        {"coded", "BI /W 8 /H 8 /CS /G /BPC 8 /F /DCT ID \xff\xd8 EI \x01\x02\x03(Not text) Tj \xff\xd9"},
        {"uncoded", "BI /W 12 /H 1 /CS /G /BPC 8 ID a EI (No) Tj"},
        {"with its length", "BI /W 4 /H 4 /CS /G /BPC 8 /F /Fl /L 16 ID x EI (No) Tj zzz"},
        {"hex up to its end mark", "BI /W 1 /H 4 /CS /G /BPC 8 /F /AHx ID 00 EI (No) Tj 00 >"},
    };
    for (const auto &c : cases) {
        const auto lines = page_text(inline_pdf(c.image + after));
        // No line would mean that the image swallowed the text behind it; a second one would mean
        // that bytes of the image were run as operators.
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0], "After the image") << c.what;
    }
}

} // namespace
