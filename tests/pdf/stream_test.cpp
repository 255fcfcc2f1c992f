// stream_test.cpp - stream_decode over built file bytes: locating the data
// (confirmed and unconfirmed lengths, end-of-line rules), choosing the
// filter (names, arrays, dictionaries, zlib data without /Filter),
// predictors, the decoding budget, and the endstream index as the buffer
// grows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include "xref_builder.h"

namespace {

// A parse context over an exact-size heap copy of the bytes (no spare
// byte after them, so a read past the end shows under the sanitizers).
struct StreamCtx {
    // Member initialisers run in declaration order, so the context is zeroed and the result
    // allocated before this body runs. A caller checks ok before it decodes, because the context
    // is usable only when ctx_init succeeded.
    explicit StreamCtx(const std::string &bytes) : result(new ppdf_result{})
    {
        // An empty input still asks for one byte, since malloc(0) may return null. The capacity
        // passed to ctx_init repeats the same expression and must stay equal to the size allocated
        // here.
        auto *data = static_cast<uint8_t *>(malloc(bytes.size() > 0 ? bytes.size() : 1));
        memcpy(data, bytes.data(), bytes.size());
        ok = ctx_init(&ctx, data, bytes.size(), bytes.size() > 0 ? bytes.size() : 1, result.get()) != 0;
        // After a failed ctx_init the buffer still belongs to this constructor. After success
        // nothing here frees it, and clean-up goes through ctx_release.
        if (!ok) free(data);
    }
    ~StreamCtx()
    {
        // The destructor body runs before the members are destroyed, so the result object is still
        // alive while the context that points to it is released.
        if (ok) ctx_release(&ctx);
    }
    // A copy would hold the same raw pointers, and both destructors would then release them.
    StreamCtx(const StreamCtx &) = delete;
    StreamCtx &operator=(const StreamCtx &) = delete;

    // Decodes the stream whose dictionary opens at pos; nullopt on failure
    // (when *out_len must also be left alone).
    std::optional<std::string> decode(size_t pos)
    {
        // An arbitrary marker that matches no stream length in these tests, so a write to the
        // length on a failing path shows up.
        size_t n = 777777;
        uint8_t *p = stream_decode(&ctx, pos, &n);
        if (!p) {
            EXPECT_EQ(n, 777777u) << "out_len changed on failure";
            return std::nullopt;
        }
        // The string is built from pointer and length, so zero bytes in binary output survive. The
        // decoder returns a separate malloc block that the caller has to free once it is copied.
        std::string s(reinterpret_cast<char *>(p), n);
        free(p);
        return s;
    }
    // Appends bytes to the buffer, as object-stream expansion does.
    void append(const std::string &more)
    {
        // realloc may move the block, so data, size and data_cap all have to be brought up to date
        // before the next decode. Positions given to decode are offsets, not pointers, and stay
        // valid across the move. If realloc fails, the assertion returns early and the context
        // keeps its old, intact buffer.
        auto *grown = static_cast<uint8_t *>(realloc(ctx.data, ctx.size + more.size()));
        ASSERT_NE(grown, nullptr);
        memcpy(grown + ctx.size, more.data(), more.size());
        ctx.data = grown;
        ctx.size += more.size();
        // Capacity equals size again, so the buffer still has no spare byte after the data.
        ctx.data_cap = ctx.size;
    }

    ppdf_ctx ctx{};
    std::unique_ptr<ppdf_result> result;
    bool ok = false;
};

// The object "1 0 obj\n" text "\nendobj\n" in a file; decodes the stream
// whose dictionary is the first "<<".
std::optional<std::string> decode_obj(const std::string &text, const std::string &after = "")
{
    const std::string file = "%PDF-1.4\n1 0 obj\n" + text + "\nendobj\n" + after;
    StreamCtx c(file);
    EXPECT_TRUE(c.ok);
    // The text before the object holds no "<<", so the first match is the case's own dictionary.
    // For a nested dictionary it is the outer one.
    return c.decode(file.find("<<"));
}

const std::string hello = "Hello World";
// The zlib form wraps the deflate data in a 2-byte header and a 4-byte checksum; the raw form
// below has neither. The filter cases rely on that difference.
const std::string zhello = pdftest::zlib_compress(hello);
const std::string rawhello = pdftest::deflate_raw(hello);

std::string with_len(const std::string &dict_extra, const std::string &data, const std::string &tail = "\nendstream")
{
    // The length is the exact size of the data and leaves out the newline that opens the default
    // tail, so endstream confirms it.
    return "<< /Length " + std::to_string(data.size()) + dict_extra + " >>\nstream\n" + data + tail;
}

struct Case {
    const char *name;
    std::string text;
    // An absent value means decoding must fail, which is different from an empty string, the
    // result of a valid stream with no data.
    std::optional<std::string> want;
};

TEST(StreamDecode, LocatingTheData)
{
    // Without the filler only 29 bytes follow the start of "Hello World" in the /Length 99 case,
    // so 99 would point past the file. With 200 spaces added it lands inside the file, on bytes
    // that are not endstream, while 99999 still points past the end.
    const std::string filler(200, ' ');
    // A length is used only if endstream follows it after white space or comments. For "5 0 R" the
    // number 5 stops before " World", so it is dropped and the data runs to the first endstream,
    // less one end-of-line. A confirmed length cuts exactly: 17 covers "ab endstream cdef",
    // keyword included. The lower-case key case has two spaces after the text, which would appear
    // in the result if /length were ignored.
    const std::vector<Case> cases = {
        {"confirmed length", "<< /Length 11 >>\nstream\nHello World\nendstream", hello},
        {"length too long", "<< /Length 99 >>\nstream\nHello World\nendstream", hello},
        {"length past the end of the file", "<< /Length 99999 >>\nstream\nHello World\nendstream", hello},
        {"indirect length is only a number", "<< /Length 5 0 R >>\nstream\nHello World\nendstream", hello},
        {"negative length", "<< /Length -4 >>\nstream\nHello World\nendstream", hello},
        {"no length", "<< >>\nstream\nHello World\nendstream", hello},
        {"short length confirmed across a comment", "<< /Length 5 >>\nstream\nHello % note\n endstream", "Hello"},
        {"confirmed length holds an endstream", "<< /Length 17 >>\nstream\nab endstream cdef\nendstream", "ab endstream cdef"},
        {"stream CR LF", "<< /Length 11 >>\nstream\r\nHello World\nendstream", hello},
        {"stream lone CR", "<< /Length 11 >>\nstream\rHello World\nendstream", hello},
        {"stream LF CR: the CR is data", "<< >>\nstream\n\rHello World\nendstream", "\rHello World"},
        {"stream then a space: data", "<< >>\nstream Hello World\nendstream", " Hello World"},
        {"stream directly followed by data", "<</Length 3>>stream\nabcendstream", "abc"},
        {"CR LF before endstream", "<< >>\nstream\nHello World\r\nendstream", hello},
        {"lone CR before endstream", "<< >>\nstream\nHello World\rendstream", hello},
        {"two LFs before endstream: one goes", "<< >>\nstream\nHello World\n\nendstream", hello + "\n"},
        {"LF CR before endstream: only the CR goes", "<< >>\nstream\nHello World\n\rendstream", hello + "\n"},
        {"nothing before endstream", "<< >>\nstream\nHello Worldendstream", hello},
        {"empty data", "<< /Length 0 >>\nstream\nendstream", ""},
        {"empty data, no length", "<< >>\nstream\nendstream", ""},
        {"only the EOL, no length", "<< >>\nstream\n\nendstream", ""},
        {"CR LF that is all the data is the EOL", "<< >>\nstream\r\n\r\nendstream", ""},
        {"comment between dictionary and stream", "<< /Length 11 >> % c\n\nstream\nHello World\nendstream", hello},
        {"missing stream keyword", "<< /Length 11 >>\nstrem\nHello World\nendstream", std::nullopt},
        {"no stream keyword at all", "<< /Length 11 >>", std::nullopt},
        {"no endstream and no usable length", "<< /Length 99 >>\nstream\nHello World\nendstrea", std::nullopt},
        {"correct length but no endstream", "<< /Length 11 >>\nstream\nHello World\n", std::nullopt},
        {"nested dictionary with its own Length", "<< /X << /Length 2 >> /Length 11 >>\nstream\nHello World\nendstream", hello},
        {"lower-case key", "<< /length 11 >>\nstream\nHello World  \nendstream", hello},
    };
    for (const Case &c : cases) {
        std::optional<std::string> got = decode_obj(c.text, filler);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(StreamDecode, ChoosingTheFilter)
{
    // The first five characters decode to the four bytes "Hell", and the final pair "DZ" to the
    // single byte "o".
    std::string a85_hello = "87cURDZ~>";
    std::string dct_zlib = with_len(" /Filter /DCTDecode", zhello);
    // With no filter or an indirect one, only data with a zlib header is inflated; an unknown
    // filter name leaves even that data as it is. Direct names match in any case, names inside a
    // filter dictionary only exactly. In the cut stream, removing 8 bytes takes the checksum and 4
    // deflate bytes, leaving 9 bytes or 72 bits: 3 block header bits and eight 8-bit letters use
    // 67, and a ninth letter would need 75, hence "Hello Wo". In the broken stream, 07 selects the
    // reserved block type, so no byte comes out.
    const std::vector<Case> cases = {
        {"FlateDecode with zlib header", with_len(" /Filter /FlateDecode", zhello), hello},
        {"FlateDecode raw deflate", with_len(" /Filter /FlateDecode", rawhello), hello},
        {"zlib data without a filter", with_len("", zhello), hello},
        {"raw deflate without a filter is copied", with_len("", rawhello), rawhello},
        {"unknown filter copies zlib data", dct_zlib, zhello},
        {"abbreviated inline-image name is not decoded", with_len(" /Filter /Fl", zhello), zhello},
        {"lower-case names", "<< /filter /flatedecode /length " + std::to_string(zhello.size()) +
                                 " >>\nstream\n" + zhello + "\nendstream",
         hello},
        {"filter array of one name", with_len(" /Filter [/FlateDecode]", zhello), hello},
        {"filter array of one name: ASCII85", with_len(" /Filter [ /ASCII85Decode ]", a85_hello), "Hello"},
        {"filter array not starting with a name", with_len(" /Filter [1 /ASCIIHexDecode]", "48>"), "48>"},
        {"filter dictionary", with_len(" /Filter << /Type /F /N /ASCIIHexDecode >>", "48 65>"), "He"},
        {"filter dictionary names are exact", with_len(" /Filter << /Type /F /N /asciihexdecode >>", "48 65>"),
         "48 65>"},
        {"filter dictionary needs a whole name", with_len(" /Filter << /Type /F /N /ASCIIHexDecodeX >>", "48 65>"),
         "48 65>"},
        {"filter dictionary: the first name in the text", with_len(" /Filter << /A /ASCII85Decode /B /FlateDecode >>", a85_hello),
         "Hello"},
        {"indirect filter: zlib data still inflates", with_len(" /Filter 7 0 R", zhello), hello},
        {"indirect filter: other data copied", with_len(" /Filter 7 0 R", "48 65>"), "48 65>"},
        {"ASCIIHexDecode", with_len(" /Filter /ASCIIHexDecode", "48 65 6C 6C 6F>"), "Hello"},
        {"ASCII85Decode", with_len(" /Filter /ASCII85Decode", "<+U;r~>"), "Text"},
        {"FlateDecode of one byte fails", with_len(" /Filter /FlateDecode", "x"), std::nullopt},
        {"FlateDecode of nothing fails", with_len(" /Filter /FlateDecode", ""), std::nullopt},
        {"FlateDecode cut short keeps what it decoded",
         with_len(" /Filter /FlateDecode", zhello.substr(0, zhello.size() - 8)), "Hello Wo"},
        {"FlateDecode broken before any byte fails", with_len(" /Filter /FlateDecode", "\x78\x9C\x07\x00"),
         std::nullopt},
        {"checksum is not read", with_len(" /Filter /FlateDecode", zhello.substr(0, zhello.size() - 4) + "XXXX"),
         hello},
    };
    for (const Case &c : cases) EXPECT_EQ(decode_obj(c.text), c.want) << c.name;
}

TEST(StreamDecode, Predictors)
{
    // Cross-reference stream rows: type, 2-byte offset, 2-byte generation.
    std::string rows;
    // The braced list keeps the zero bytes, which a string literal would end at. The last row is
    // 01 05 C8 00 00, as 5 * 40 is 200; the casts are needed because braces reject a narrowing
    // conversion.
    for (int i = 0; i < 6; i++) rows += std::string{'\x01', static_cast<char>(i), static_cast<char>(i * 40), '\0', '\0'};
    // Each 5-byte row becomes 6 bytes: a tag of 2 for the Up filter, then the differences from the
    // row above. The second row, 01 01 28 00 00, is stored as 02 00 01 28 00 00.
    const std::string up = pdftest::png_up(rows, 5);
    // The tag in each row picks the filter to undo, so predictor 10 restores Up rows just as 12
    // does. The extra 3 bytes are half of a 6-byte row and vanish. When the predictor does not
    // apply, the expected result is the input with its tags still in place. The huge row would
    // take 2,000,000,000 * 4 = 8,000,000,000 bytes at 8 bits a component, more than 32 bits can
    // count.
    const std::vector<Case> cases = {
        {"predictor 12, 5 columns", with_len(" /Filter /FlateDecode /DecodeParms << /Columns 5 /Predictor 12 >>",
                                             pdftest::zlib_compress(up)),
         rows},
        {"trailing partial row dropped",
         with_len(" /Filter /FlateDecode /DecodeParms << /Columns 5 /Predictor 12 >>",
                  pdftest::zlib_compress(up + "\x02\x01\x02")),
         rows},
        {"DP and an array of parameters", with_len(" /Filter [/FlateDecode] /DP [null << /Predictor 12 /Columns 5 >>]",
                                                   pdftest::zlib_compress(up)),
         rows},
        {"the last value of a key wins",
         with_len(" /DecodeParms [<< /Columns 9 >> << /Predictor 12 /Columns 5 >>]", pdftest::zlib_compress(up)), rows},
        {"predictor on copied data", with_len(" /DecodeParms << /Predictor 10 /Columns 5 >>", up), rows},
        {"predictor 2 is left alone", with_len(" /DecodeParms << /Predictor 2 /Colors 3 >>", up), up},
        {"indirect parameters leave the defaults", with_len(" /DecodeParms 9 0 R", up), up},
        {"huge row leaves the data", with_len(" /DecodeParms << /Predictor 12 /Columns 2000000000 /Colors 4 >>", up), up},
    };
    for (const Case &c : cases) EXPECT_EQ(decode_obj(c.text), c.want) << c.name;
}

// 8192 bytes is the first capacity of a small FlateDecode stream; larger
// output grows the buffer until it fits.
TEST(StreamDecode, OutputGrowsPastTheFirstCapacity)
{
    // The first size is a little over the starting capacity; the second is more than 24 times as
    // large, so a single small step of growth would not be enough.
    const std::string twelve(12000, 'a'), big(200000, 'a');
    EXPECT_EQ(decode_obj(with_len(" /Filter /FlateDecode", pdftest::zlib_compress(twelve, 9))), twelve);
    EXPECT_EQ(decode_obj(with_len(" /Filter /FlateDecode", pdftest::zlib_compress(big, 9))), big);
}

// Several streams without usable lengths in one file, decoded out of
// order: each gets the first endstream after its own data, never an
// earlier or a later one.
TEST(StreamDecode, EachStreamFindsItsOwnEndstream)
{
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> at;
    for (int i = 0; i < 5; i++) {
        at.push_back(file.size());
        // The whole file is 9 + 5 * 42 = 219 bytes, so a length of 999 is past the end for each
        // stream and every decode has to search for endstream.
        file += "<< /Length 999 >>\nstream\nbody " + std::to_string(i) + "\nendstream\n";
    }
    StreamCtx c(file);
    ASSERT_TRUE(c.ok);
    // Going back from 3 to 0 checks that an earlier search does not hide keywords before it, and
    // the second 3 checks that decoding is repeatable.
    for (int i : {3, 0, 4, 1, 2, 3}) EXPECT_EQ(c.decode(at[i]), "body " + std::to_string(i)) << i;
}

// The buffer grows when object streams are appended; an endstream that
// arrives later, even one cut across the old end, is found.
TEST(StreamDecode, EndstreamIndexFollowsAGrowingBuffer)
{
    const std::string first = "%PDF-1.4\n<< >>\nstream\nlate data\nendst";
    StreamCtx c(first);
    ASSERT_TRUE(c.ok);
    // The dictionary opens at 9, right after the header line. This failing search has already
    // covered the whole buffer, including the partial "endst".
    EXPECT_EQ(c.decode(9), std::nullopt);
    // The keyword is now complete but begins 5 bytes before the old end, so a search that resumed
    // exactly at the old end would miss it.
    c.append("ream\n<< >>\nstream\nsecond\nendstream\n");
    EXPECT_EQ(c.decode(9), "late data");
    // The size before the append is the offset at which the appended dictionary will open.
    const size_t second = c.ctx.size;
    // Here endstream ends on the last byte of the buffer, so it must be recognised with nothing
    // after it.
    c.append("<< >>\nstream\nthird\nendstream");
    EXPECT_EQ(c.decode(second), "third");
    EXPECT_EQ(c.decode(9), "late data");
}

// The bytes returned during one parse are counted; a stream whose result
// would pass the limit fails, and nothing is counted for it.
TEST(StreamDecode, DecodingBudget)
{
    std::string file = "%PDF-1.4\n";
    auto add = [&](const std::string &text) {
        // The offset is taken before the text is added, so it is where the stream's dictionary
        // opens.
        size_t pos = file.size();
        file += text + "\n";
        return pos;
    };
    const size_t s60 = add(with_len("", std::string(60, 'x')));
    const size_t s40 = add(with_len(" /Filter /FlateDecode", pdftest::zlib_compress(std::string(40, 'y'))));
    const size_t s0 = add(with_len("", ""));
    const size_t hex = add(with_len(" /Filter /ASCIIHexDecode", "41>"));
    // The compressed form is tiny, so only a check on the output size can stop this stream.
    const size_t bomb = add(with_len(" /Filter /FlateDecode", pdftest::zlib_compress(std::string(10000, 'z'), 9)));
    StreamCtx c(file);
    ASSERT_TRUE(c.ok);
    EXPECT_GE(c.ctx.budget.out_limit, uint64_t{64} << 20) << "set by ctx_init";
    // The limit is lowered after ctx_init, which sets its own. From here the total goes 0, 60,
    // 100: a second s60 would make 120 and fails, s40 lands exactly on 100 and is allowed, an
    // empty stream still fits, and the one byte from hex would make 101.
    c.ctx.budget.out_limit = 100;
    EXPECT_EQ(c.decode(s60), std::string(60, 'x'));
    EXPECT_EQ(c.decode(s60), std::nullopt);
    EXPECT_EQ(c.ctx.budget.out_total, 60u);
    EXPECT_EQ(c.decode(bomb), std::nullopt);
    // This succeeds only because the two failures before it left the total at 60.
    EXPECT_EQ(c.decode(s40), std::string(40, 'y'));
    EXPECT_EQ(c.ctx.budget.out_total, 100u);
    EXPECT_EQ(c.decode(s0), "");
    EXPECT_EQ(c.decode(hex), std::nullopt);
    EXPECT_EQ(c.decode(s40), std::nullopt);
    EXPECT_EQ(c.ctx.budget.out_total, 100u);

    // A limit that the inflated bytes would pass, but the rows after the
    // predictor fit: the returned count is what counts.
    std::string rows(600, '\x05');
    std::string pfile = "%PDF-1.4\n" + with_len(" /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >>",
                                                 pdftest::zlib_compress(pdftest::png_up(rows, 5)));
    StreamCtx p(pfile);
    ASSERT_TRUE(p.ok);
    // The 600 bytes are 120 rows of 5, and a tag on each makes 720 inflated bytes. The limit is
    // below 720 and exactly equal to what is returned.
    p.ctx.budget.out_limit = 600;
    EXPECT_EQ(p.decode(9), rows);
}

// Many streams with no endstream anywhere after them: each search must
// not run to the end of the file again (the test timeout guards this).
TEST(StreamDecode, ManyStreamsWithoutEndstreamStayFast)
{
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> at;
    for (int i = 0; i < 100000; i++) {
        at.push_back(file.size());
        // Each entry is 31 bytes, so the file is about 3.1 MB and no length fits in it. Searching
        // to the end for each of the 100,000 streams would read some 155 GB in total.
        file += "<</Length 99999999>>stream\nabc\n";
    }
    StreamCtx c(file);
    ASSERT_TRUE(c.ok);
    size_t failed = 0;
    // Failures are counted and compared once, so a regression gives one message and not up to
    // 100,000.
    for (size_t pos : at) failed += !c.decode(pos).has_value();
    EXPECT_EQ(failed, at.size());
}

// The content stream of a whole built file decodes in place.
TEST(StreamDecode, InABuiltFile)
{
    const std::string pdf = pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (Stream text) Tj ET");
    StreamCtx c(pdf);
    ASSERT_TRUE(c.ok);
    const size_t obj = pdf.find("4 0 obj");
    ASSERT_NE(obj, std::string::npos);
    // Searching from the object header skips the dictionaries of any objects placed before it.
    EXPECT_EQ(c.decode(pdf.find("<<", obj)), "BT /F1 12 Tf 72 700 Td (Stream text) Tj ET");
}

} // namespace
