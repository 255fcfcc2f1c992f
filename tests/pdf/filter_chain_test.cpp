// filter_chain_test.cpp - LZWDecode and RunLengthDecode on plain buffers,
// and streams whose data went through several filters, decoded through
// stream_decode and through a whole parse, with and without damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filter_encoders.h"
#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include "xref_builder.h"

namespace {

using pdftest::ascii85_encode;
using pdftest::ascii_hex_encode;
using pdftest::lzw_encode;
using pdftest::run_length_encode;
using pdftest::zlib_compress;

std::optional<std::string> lzw(const std::string &in, int early = 1, size_t max_out = 1 << 24)
{
    size_t n = 0;
    uint8_t *p = filter_lzw(reinterpret_cast<const uint8_t *>(in.data()), in.size(), early, max_out, &n);
    if (!p) return std::nullopt;
    std::string s(reinterpret_cast<char *>(p), n);
    free(p);
    return s;
}

std::optional<std::string> run_length(const std::string &in, size_t max_out = 1 << 24)
{
    size_t n = 0;
    uint8_t *p = filter_run_length(reinterpret_cast<const uint8_t *>(in.data()), in.size(), max_out, &n);
    if (!p) return std::nullopt;
    std::string s(reinterpret_cast<char *>(p), n);
    free(p);
    return s;
}

std::string bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int x : v) s += static_cast<char>(x);
    return s;
}

// Text with few repeats, so that LZW tables fill and codes widen.
std::string numbers(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += std::to_string(i * 7919 % 100003) + (i % 9 ? " " : " Td\n");
    return s;
}

// The example of the PDF reference, and what Ghostscript's LZWEncode
// wrote for a content stream.  (The test-side encoder gives the same
// bytes as Ghostscript for these and for streams long enough to fill the
// table and clear it, for both EarlyChange values.)
TEST(Lzw, KnownStreams)
{
    EXPECT_EQ(lzw(bytes({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01})), "-----A---B");
    const std::string gs = bytes({0x80, 0x10, 0x8a, 0x82, 0x01, 0x79, 0x18, 0x62, 0x20, 0x18, 0x8c, 0x84, 0x05, 0x43,
                                  0x30, 0x80, 0x6f, 0x0a, 0x1b, 0x8c, 0x06, 0x10, 0xb3, 0x20, 0x80, 0x50, 0x4c, 0x2d,
                                  0x15, 0xc4, 0x07, 0x03, 0x09, 0x9c, 0xca, 0x20, 0x3a, 0x19, 0x4f, 0x07, 0x41, 0x60,
                                  0x82, 0x31, 0x1a, 0x8e, 0x47, 0xa4, 0x12, 0x29, 0x24, 0x9a, 0x33, 0x1b, 0x8e, 0xc7,
                                  0xe4, 0x32, 0x31, 0x70, 0xa6, 0x16, 0x6a, 0x10, 0x11, 0x4a, 0x90, 0x10});
    EXPECT_EQ(lzw(gs), "BT /F1 12 Tf 72 700 Td (LZW page text, LZW page text, LZW page text.) Tj ET");
}

// Through every code width and past a full table, for both EarlyChange
// values; data written for one value does not decode with the other.
TEST(Lzw, RoundTripsThroughEveryCodeWidth)
{
    for (int n : {0, 1, 50, 400, 1500, 20000}) {
        const std::string data = numbers(n);
        for (int early : {0, 1}) {
            EXPECT_EQ(lzw(lzw_encode(data, early), early), data) << n << " numbers, EarlyChange " << early;
        }
        if (n >= 400) {
            EXPECT_NE(lzw(lzw_encode(data, 0), 1), data) << n;
        }
    }
    // Any EarlyChange other than 0 counts as 1.
    EXPECT_EQ(lzw(lzw_encode(numbers(500), 1), 7), numbers(500));
}

// Damage ends the data and keeps what came before; more output than
// max_out fails.
TEST(Lzw, DamagedDataKeepsWhatCameBefore)
{
    const std::string data = numbers(300);
    const std::string z = lzw_encode(data);
    const std::optional<std::string> cut = lzw(z.substr(0, z.size() / 2));
    ASSERT_TRUE(cut.has_value());
    EXPECT_GT(cut->size(), data.size() / 3);
    EXPECT_EQ(data.compare(0, cut->size(), *cut), 0);
    // 9-bit codes: clear, 'A', then 300, far beyond the table.
    EXPECT_EQ(lzw(bytes({0x80, 0x10, 0x65, 0x80})), "A");
    // A table code straight after a clear has no string yet.
    EXPECT_EQ(lzw(bytes({0x80, 0x40, 0x80, 0x00})), "");
    EXPECT_EQ(lzw(""), "");
    EXPECT_EQ(lzw(z, 1, data.size()), data);
    EXPECT_EQ(lzw(z, 1, data.size() - 1), std::nullopt);
}

TEST(RunLength, Cases)
{
    struct Case {
        const char *name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"literal run", bytes({2, 'a', 'b', 'c', 128}), "abc"},
        {"repeat run", bytes({254, 'x', 128}), "xxx"},
        {"longest repeat", bytes({129, 'y'}), std::string(128, 'y')},
        {"longest literal run", std::string(1, '\x7F') + std::string(128, 'q'), std::string(128, 'q')},
        {"EOD ends the data", bytes({0, 'a', 128, 0, 'b'}), "a"},
        {"no EOD", bytes({0, 'a', 255, 'b'}), "abb"},
        {"literal run cut short", bytes({5, 'a', 'b'}), "ab"},
        {"repeat without its byte", bytes({0, 'a', 200}), "a"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(run_length(c.in), c.out) << c.name;
    const std::string data = std::string(300, ' ') + numbers(40) + std::string(5, '0');
    EXPECT_EQ(run_length(run_length_encode(data)), data);
    EXPECT_EQ(run_length(bytes({129, 'y'}), 127), std::nullopt) << "past max_out";
}

// ------------------------------------------------------------ streams

// A parse context over the bytes "%PDF-1.4\n" text; decodes the stream
// whose dictionary is the first "<<".
std::optional<std::string> decode_stream(const std::string &text, uint64_t limit = 0)
{
    const std::string file = "%PDF-1.4\n1 0 obj\n" + text + "\nendobj\n";
    auto *data = static_cast<uint8_t *>(malloc(file.size()));
    memcpy(data, file.data(), file.size());
    auto result = std::make_unique<ppdf_result>();
    ppdf_ctx ctx{};
    if (!ctx_init(&ctx, data, file.size(), file.size(), result.get())) {
        free(data);
        return std::nullopt;
    }
    if (limit) ctx.budget.out_limit = limit;
    size_t n = 0;
    uint8_t *p = stream_decode(&ctx, file.find("<<"), &n);
    std::optional<std::string> got;
    if (p) got = std::string(reinterpret_cast<char *>(p), n);
    free(p);
    ctx_release(&ctx);
    return got;
}

std::string stream(const std::string &dict, const std::string &data)
{
    return "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data + "\nendstream";
}

// Cross-reference rows of 5 bytes, and the same PNG-Up encoded.
std::string xref_rows()
{
    std::string rows;
    for (int i = 0; i < 8; i++) rows += std::string{'\x01', static_cast<char>(i), static_cast<char>(i * 40), '\0', '\0'};
    return rows;
}

TEST(StreamDecode, FilterChains)
{
    const std::string text = "BT /F1 12 Tf 72 700 Td (Text through a chain of filters) Tj ET";
    const std::string rows = xref_rows(), up = pdftest::png_up(rows, 5);
    std::string nine = text, nine_names;
    for (int i = 0; i < 9; i++) {
        nine = ascii_hex_encode(nine);
        nine_names += "/ASCIIHexDecode ";
    }
    struct Case {
        const char *name;
        std::string text;
        std::optional<std::string> want;
    };
    const std::vector<Case> cases = {
        {"ASCII85 then Flate", stream("/Filter [/ASCII85Decode /FlateDecode]", ascii85_encode(zlib_compress(text))), text},
        {"Flate then ASCIIHex", stream("/Filter [/FlateDecode /ASCIIHexDecode]", zlib_compress(ascii_hex_encode(text))),
         text},
        {"hex twice", stream("/Filter [/AHx /ASCIIHexDecode]", ascii_hex_encode(ascii_hex_encode(text))),
         ascii_hex_encode(ascii_hex_encode(text))},
        {"ASCIIHex twice", stream("/Filter [/ASCIIHexDecode /ASCIIHexDecode]", ascii_hex_encode(ascii_hex_encode(text))),
         text},
        {"predictor of the second filter's parameters",
         stream("/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 5 >>]",
                ascii_hex_encode(zlib_compress(up))),
         rows},
        {"one parameter dictionary serves the chain",
         stream("/Filter [/ASCII85Decode /FlateDecode] /DecodeParms << /Predictor 12 /Columns 5 >>",
                ascii85_encode(zlib_compress(up))),
         rows},
        {"a predictor given to hex text is not undone",
         stream("/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [<< /Predictor 12 /Columns 5 >> null]",
                ascii_hex_encode(zlib_compress(up))),
         up},
        {"indirect parameters count as none",
         stream("/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [7 0 R << /Predictor 12 /Columns 5 >>]",
                ascii_hex_encode(zlib_compress(up))),
         rows},
        {"LZW", stream("/Filter /LZWDecode", lzw_encode(text)), text},
        {"LZW, EarlyChange 0", stream("/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>", lzw_encode(numbers(600), 0)),
         numbers(600)},
        {"ASCII85 then LZW with EarlyChange 0",
         stream("/Filter [/ASCII85Decode /LZWDecode] /DecodeParms [null << /EarlyChange 0 >>]",
                ascii85_encode(lzw_encode(numbers(600), 0))),
         numbers(600)},
        {"LZW with a predictor", stream("/Filter /LZWDecode /DecodeParms << /Predictor 12 /Columns 5 >>", lzw_encode(up)),
         rows},
        {"RunLength", stream("/Filter /RunLengthDecode", run_length_encode(text + std::string(50, ' '))),
         text + std::string(50, ' ')},
        {"an unknown filter ends the chain", stream("/Filter [/ASCII85Decode /DCTDecode]", ascii85_encode("\xFF\xD8jpeg")),
         "\xFF\xD8jpeg"},
        {"an unknown first filter leaves the data", stream("/Filter [/JBIG2Decode /FlateDecode]", "raw bytes"), "raw bytes"},
        {"more than eight filters: the first eight", stream("/Filter [" + nine_names + "]", nine), ascii_hex_encode(text)},
        {"the chain ends at an element that is not a name",
         stream("/Filter [/ASCIIHexDecode 5 0 R /FlateDecode]", ascii_hex_encode(zlib_compress(text))),
         zlib_compress(text)},
        {"a step that fails fails the stream", stream("/Filter [/ASCIIHexDecode /FlateDecode]", ascii_hex_encode("\x07")),
         std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(decode_stream(c.text), c.want) << c.name;

    // Flate cut short inside a chain keeps the start of its text.
    const std::string z = zlib_compress(text);
    const std::optional<std::string> cut =
        decode_stream(stream("/Filter [/ASCII85Decode /FlateDecode]", ascii85_encode(z.substr(0, z.size() - 12))));
    ASSERT_TRUE(cut.has_value());
    EXPECT_GT(cut->size(), text.size() / 2);
    EXPECT_EQ(text.compare(0, cut->size(), *cut), 0);
}

// The budget holds the result of the chain, and twice it any step before
// the last.
TEST(StreamDecode, ChainWithinTheDecodingBudget)
{
    const std::string text(5000, 'b');
    const std::string s = stream("/Filter [/FlateDecode /ASCIIHexDecode]", zlib_compress(ascii_hex_encode(text)));
    EXPECT_EQ(decode_stream(s, 5000), text);
    EXPECT_EQ(decode_stream(s, 4999), std::nullopt);
    const std::string t = stream("/Filter [/FlateDecode /ASCII85Decode]", zlib_compress(ascii85_encode("x") + std::string(20000, ' ')));
    EXPECT_EQ(decode_stream(t, 100), std::nullopt) << "an intermediate result far beyond the budget";
}

// ------------------------------------------------------- whole parses

struct Parsed {
    int rc;
    int pages;
    std::vector<std::string> lines;
};

Parsed parse(const std::string &pdf)
{
    auto r = std::make_unique<ppdf_result>();
    Parsed p;
    p.rc = ppdf_parse_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), r.get());
    p.pages = r->page_count;
    for (int i = 0; i < r->line_count; i++) p.lines.emplace_back(r->lines[i].text);
    return p;
}

// A page whose content stream (object 4) is stream_text, its font F1
// with the given ToUnicode stream (object 7) when that is not empty.
std::string page_pdf(const std::string &stream_text, const std::string &tounicode = "")
{
    pdftest::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
             "/Contents 4 0 R >>");
    b.set(4, stream_text);
    b.set(6, tounicode.empty() ? "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
                               : "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /ToUnicode 7 0 R >>");
    if (!tounicode.empty()) b.set(7, tounicode);
    b.trailer_extra = "/Root 1 0 R";
    return b.build();
}

// A page whose ASCII85 content stream gives its /Length as a reference
// to an object whose number is where a "%" of the data stands: read as a
// number, the reference would be "confirmed" (the rest of the line looks
// like a comment before "endstream") and cut the stream before the text,
// which comes after drawing operators.
std::string indirect_length_pdf(const std::string &shown)
{
    std::string content;
    for (int i = 0; i < 300; i++) content += std::to_string(i * 7 % 97) + " " + std::to_string(i) + " m 10 0 l S\n";
    content += "BT /F1 14 Tf 72 700 Td (" + shown + ") Tj ET\n";
    const std::string a85 = ascii85_encode(zlib_compress(content));
    const size_t k = a85.find('%', 10);
    EXPECT_LT(k, a85.size() / 2);
    pdftest::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 6 0 R >> >> /Contents 4 0 R >>");
    b.set(4, "<< /Length " + std::to_string(k) + " 0 R /Filter [/ASCII85Decode /FlateDecode] >>\nstream\n" + a85 +
                 "\nendstream");
    b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.set(static_cast<int>(k), std::to_string(a85.size()));
    b.trailer_extra = "/Root 1 0 R";
    return b.build();
}

// Drawing operators after the text, as real pages have, so that a cut
// through the back of the stream leaves the text whole.
std::string page_content(const std::string &shown)
{
    std::string s = "BT /F1 14 Tf 72 700 Td (" + shown + ") Tj ET\n";
    for (int i = 0; i < 400; i++) s += std::to_string(i % 97) + " " + std::to_string(i * 31 % 500) + " m 10 0 l S\n";
    return s;
}

// The page text survives filter chains and streams cut short, for page
// content and ToUnicode data alike.
TEST(ParseStreams, PageTextSurvivesChainsAndCuts)
{
    const std::string content = page_content("Quarterly report");
    const std::string z = zlib_compress(content);
    std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                       "1 begincodespacerange <00> <FF> endcodespacerange\n"
                       "3 beginbfchar <01> <0048> <02> <0069> <03> <0021> endbfchar\n";
    for (int i = 0; i < 300; i++) cmap += "1 beginbfchar <F0> <00" + std::to_string(10 + i % 80) + "> endbfchar\n";
    cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::string zc = zlib_compress(cmap);
    struct Case {
        const char *name;
        std::string pdf;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"whole FlateDecode", page_pdf(stream("/Filter /FlateDecode", z)), "Quarterly report"},
        {"FlateDecode cut at two thirds", page_pdf(stream("/Filter /FlateDecode", z.substr(0, z.size() * 2 / 3))),
         "Quarterly report"},
        {"FlateDecode with a broken tail",
         page_pdf(stream("/Filter /FlateDecode", z.substr(0, z.size() / 2) + std::string(40, '\xFF'))), "Quarterly report"},
        {"ASCII85 then Flate", page_pdf(stream("/Filter [/ASCII85Decode /FlateDecode]", ascii85_encode(z))),
         "Quarterly report"},
        {"ASCIIHex then Flate, cut",
         page_pdf(stream("/Filter [/ASCIIHexDecode /FlateDecode]", ascii_hex_encode(z).substr(0, z.size()))),
         "Quarterly report"},
        {"ASCII85 with an indirect length", indirect_length_pdf("Quarterly report"), "Quarterly report"},
        {"LZW", page_pdf(stream("/Filter /LZWDecode", lzw_encode(content))), "Quarterly report"},
        {"RunLength", page_pdf(stream("/Filter /RunLengthDecode", run_length_encode(content))), "Quarterly report"},
        {"ToUnicode cut short", page_pdf(stream("/Filter /FlateDecode", zlib_compress("BT /F1 14 Tf 72 700 Td <010203> Tj ET")),
                                         stream("/Filter /FlateDecode", zc.substr(0, zc.size() / 2))),
         "Hi!"},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(c.pdf);
        EXPECT_EQ(p.rc, 1) << c.name;
        EXPECT_EQ(p.pages, 1) << c.name;
        EXPECT_EQ(p.lines, std::vector<std::string>{c.line}) << c.name;
    }
}

} // namespace
