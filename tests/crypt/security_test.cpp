// security_test.cpp - the reader's side of decryption on files built in
// code: which strings and streams are decrypted with which object key, the
// exceptions (cross-reference streams, metadata left in the clear, /Crypt
// filters, objects appended from object streams, the encryption
// dictionary's own strings), a locked file, and whole smart readings of
// files whose encryption dictionary takes the shapes real writers give it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crypt/crypt.h"
#include "crypt/std_handler.h"
#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include "xref_builder.h"
#include "hex.h"

namespace {

using crypttest::unhex;

using pdftest::PdfBuilder;

// The file key of qpdf's 40-bit fixture (R2, empty user password) and of
// its 128-bit ones (R3 and R4 with the same /O and /U), with what opens
// them.
const std::vector<uint8_t> key40 = unhex("0e7b66938a");
const char *const o40 = "c92422687facee686e373f10b5c7d04738053152f7e2ee30e11c69ec442576ab";
const char *const u40 = "b3d9fa366906ef42f354c6deb74c59075eaf334eb7c04356ba0d7f3dd8b51d0a";
const std::vector<uint8_t> key128 = unhex("abe32231c5baae9679dc306bb3a7427d");
const char *const o128 = "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5";
const char *const u128 = "e21cc3d13b0faa9934db7d20f11e333e0122456a91bae5134273a6db134c87c4";
const char *const id = "<31415926535897932384626433832795>";

// text encrypted for object num, generation gen.
std::string encrypt(cr_method m, const std::vector<uint8_t> &file_key, uint32_t num, uint32_t gen,
                    const std::string &text)
{
    uint8_t key[32];
    const size_t kn = cr_object_key(file_key.data(), file_key.size(), m, num, gen, key);
    std::vector<uint8_t> b(text.begin(), text.end());
    if (m == CR_RC4) {
        cr_rc4 r;
        cr_rc4_init(&r, key, kn);
        cr_rc4_apply(&r, b.data(), b.size());
        return std::string(b.begin(), b.end());
    }
    const size_t pad = 16 - b.size() % 16;
    b.insert(b.end(), pad, static_cast<uint8_t>(pad));
    const uint8_t iv[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8};
    cr_aes a;
    cr_aes_init(&a, key, kn);
    cr_aes_cbc_encrypt(&a, iv, b.data(), b.data(), b.size());
    return std::string(reinterpret_cast<const char *>(iv), 16) + std::string(b.begin(), b.end());
}

// A literal string token of any bytes, with the three that need it escaped.
std::string literal(const std::string &bytes)
{
    std::string s = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') s += '\\';
        s += c;
    }
    return s + ")";
}

std::string hex_token(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "<";
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s + ">";
}

// A context over a built file, open under the given key and methods.
struct open_ctx : pdftest::TestCtx {
    std::string bytes;

    open_ctx(const std::string &file, const std::vector<uint8_t> &key, cr_method str, cr_method stm, int meta = 1)
        : TestCtx(file), bytes(file)
    {
        EXPECT_TRUE(ok);
        ctx.smart = 1;
        ctx.encrypted = 1;
        ctx.crypt.state = 1;
        ctx.crypt.str_method = str;
        ctx.crypt.stm_method = stm;
        ctx.crypt.encrypt_metadata = meta;
        ctx.crypt.key_len = static_cast<int32_t>(key.size());
        memcpy(ctx.crypt.key, key.data(), key.size());
    }

    // Position of the value of "N G obj" (written as header).
    size_t value_of(const std::string &header) const
    {
        size_t p = bytes.find(header);
        EXPECT_NE(p, std::string::npos) << header;
        p += header.size();
        while (bytes[p] == '\n' || bytes[p] == ' ') p++;
        return p;
    }

    std::string stream(const std::string &header)
    {
        size_t n = 0;
        uint8_t *out = stream_decode(&ctx, value_of(header), &n);
        if (!out) return "(null)";
        std::string s(reinterpret_cast<char *>(out), n);
        free(out);
        return s;
    }

    // The string token that follows key in the object.
    std::string string(const std::string &header, const std::string &key)
    {
        const size_t obj = value_of(header);
        size_t cur = bytes.find(key, obj) + key.size();
        while (bytes[cur] == ' ') cur++;
        char text[512];
        if (crypt_rd_string(&ctx, obj, &cur, text, sizeof text) < 0) return "(fail)";
        return text;
    }
};

// The object key follows the object number and generation of the header
// the bytes lie in; literal strings with escaped ciphertext and hex
// strings decrypt alike.
TEST(Security, StringsUseTheirObjectsKey)
{
    for (cr_method m : {CR_RC4, CR_AESV2}) {
        PdfBuilder b;
        b.set(1, "<< /Type /Catalog >>");
        b.set(8, "<< /A " + literal(encrypt(m, key128, 8, 0, "first (with) \\ parens")) + " /B " +
                     hex_token(encrypt(m, key128, 8, 0, "second")) + " >>");
        std::string file = b.build();
        // An object of generation 3, written by hand after the others.
        file += "12 3 obj\n<< /C " + literal(encrypt(m, key128, 12, 3, "third")) + " >>\nendobj\n";
        open_ctx o(file, key128, m, m);
        EXPECT_EQ(o.string("8 0 obj", "/A"), "first (with) \\ parens") << m;
        EXPECT_EQ(o.string("8 0 obj", "/B"), "second") << m;
        EXPECT_EQ(o.string("12 3 obj", "/C"), "third") << m;
    }
}

// A UTF-16 title decrypts before its byte-order mark is looked at.
TEST(Security, DecryptedTextStringsKeepTheirEncoding)
{
    PdfBuilder b;
    b.set(5, "<< /Title " + hex_token(encrypt(CR_AESV2, key128, 5, 0, std::string("\xFE\xFF\x00\xC9\x00t", 6))) + " >>");
    open_ctx o(b.build(), key128, CR_AESV2, CR_AESV2);
    EXPECT_EQ(o.string("5 0 obj", "/Title"), "\xC3\x89t");
}

// What stays in the clear in an encrypted file.
TEST(Security, StreamsAndTheirExceptions)
{
    const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
    PdfBuilder b;
    b.set(4, pdftest::stream_obj(encrypt(CR_RC4, key40, 4, 0, text)));
    b.set(5, pdftest::stream_obj("<x:xmpmeta/>", "/Type /Metadata /Subtype /XML"));
    b.set(6, pdftest::stream_obj(encrypt(CR_RC4, key40, 6, 0, "<x:xmpmeta/>"), "/Type /Metadata /Subtype /XML"));
    b.set(7, pdftest::stream_obj("plain bytes", "/Type /XRef /W [1 2 1]"));
    b.set(9, pdftest::stream_obj("identity bytes", "/Filter [/Crypt] /DecodeParms [<< /Name /Identity >>]"));
    b.set(10, pdftest::stream_obj(std::string(encrypt(CR_RC4, key40, 10, 0, pdftest::zlib_compress(text))),
                                  "/Filter /FlateDecode"));
    const std::string file = b.build();
    {
        open_ctx o(file, key40, CR_RC4, CR_RC4, 0);
        EXPECT_EQ(o.stream("4 0 obj"), text);
        EXPECT_EQ(o.stream("5 0 obj"), "<x:xmpmeta/>"); // /EncryptMetadata false
        EXPECT_EQ(o.stream("7 0 obj"), "plain bytes");
        EXPECT_EQ(o.stream("9 0 obj"), "identity bytes");
        EXPECT_EQ(o.stream("10 0 obj"), text); // decrypted, then inflated
    }
    {
        open_ctx o(file, key40, CR_RC4, CR_RC4, 1);
        EXPECT_EQ(o.stream("6 0 obj"), "<x:xmpmeta/>");
    }
    {
        // Streams under /Identity while strings are encrypted.
        open_ctx o(file, key40, CR_RC4, CR_IDENTITY);
        EXPECT_EQ(o.stream("5 0 obj"), "<x:xmpmeta/>");
    }
}

// Objects appended from object streams lie beyond the file's own bytes:
// their strings were decrypted with the stream and are read as they are.
// So are the encryption dictionary's own strings.
TEST(Security, AppendedObjectsAndTheEncryptionDictionaryAreInTheClear)
{
    PdfBuilder b;
    b.set(3, "<< /Filter /Standard /O (owner bytes) >>");
    const std::string file = b.build() + "\n20 0 obj\n<< /Title (From an object stream) >>\nendobj\n";
    open_ctx o(file, key40, CR_RC4, CR_RC4);
    o.ctx.file_size = o.bytes.find("\n20 0 obj");
    o.ctx.crypt.encrypt_dict = o.value_of("3 0 obj");
    EXPECT_EQ(o.string("20 0 obj", "/Title"), "From an object stream");
    EXPECT_EQ(o.string("3 0 obj", "/O"), "owner bytes");
}

// A file that did not open: no stream is handed out and no string is
// passed off as text, but the reading goes on past each string.
TEST(Security, LockedFilesGiveNoText)
{
    PdfBuilder b;
    b.set(4, pdftest::stream_obj("ciphertext"));
    b.set(5, "<< /Title (ciphertext) /Author <0102> >>");
    open_ctx o(b.build(), key40, CR_RC4, CR_RC4);
    o.ctx.crypt.state = 2;
    EXPECT_EQ(o.stream("4 0 obj"), "(null)");
    const size_t obj = o.value_of("5 0 obj");
    size_t cur = o.bytes.find("(ciphertext)");
    char text[64] = "unchanged";
    EXPECT_EQ(crypt_rd_string(&o.ctx, obj, &cur, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(o.bytes.substr(cur, 8), " /Author");
}

// Whole smart readings of files whose encryption dictionaries take the
// shapes real writers use: direct in the trailer, /P written unsigned,
// crypt filters with strings under /Identity, and /Length in bits or
// bytes in the crypt filter.
TEST(Security, EncryptionDictionaryShapes)
{
    const struct {
        const char *name;
        std::string encrypt;
        const std::vector<uint8_t> *key;
        cr_method str, stm;
        int want_flag;
    } cases[] = {
        {"direct R2, unsigned /P",
         std::string("<< /Filter /Standard /V 1 /R 2 /O <") + o40 + "> /U <" + u40 + "> /P 4294967292 >>", &key40,
         CR_RC4, CR_RC4, 2},
        {"R3 128-bit", std::string("<< /Filter /Standard /V 2 /R 3 /Length 128 /O <") + o128 + "> /U <" + u128 +
                           "> /P -4 >>",
         &key128, CR_RC4, CR_RC4, 2},
        {"V4, strings under /Identity",
         std::string("<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF "
                     "/StrF /Identity /O <") +
             o128 + "> /U <" + u128 + "> /P -4 >>",
         &key128, CR_IDENTITY, CR_AESV2, 2},
        {"V4 RC4 filter, /Length in bits",
         std::string("<< /Filter /Standard /V 4 /R 4 /CF << /Std << /CFM /V2 /Length 128 >> >> /StmF /Std /StrF /Std "
                     "/O <") +
             o128 + "> /U <" + u128 + "> /P -4 >>",
         &key128, CR_RC4, CR_RC4, 2},
        {"V4 with an unknown filter name",
         std::string("<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /Other /StrF /StdCF "
                     "/O <") +
             o128 + "> /U <" + u128 + "> /P -4 >>",
         &key128, CR_AESV2, CR_AESV2, 1},
        {"another security handler",
         std::string("<< /Filter /Adobe.PubSec /V 1 /R 2 /O <") + o40 + "> /U <" + u40 + "> /P -4 >>", &key40, CR_RC4,
         CR_RC4, 1},
        {"wrong /P", std::string("<< /Filter /Standard /V 1 /R 2 /O <") + o40 + "> /U <" + u40 + "> /P -3904 >>",
         &key40, CR_RC4, CR_RC4, 1},
    };
    const std::string content = "BT /F1 12 Tf 72 700 Td (Harbour Survey) Tj ET";
    for (const auto &c : cases) {
        PdfBuilder b;
        b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
                 "/Contents 4 0 R >>");
        const std::string z = pdftest::zlib_compress(content);
        b.set(4, pdftest::stream_obj(c.stm == CR_IDENTITY ? z : encrypt(c.stm, *c.key, 4, 0, z), "/Filter /FlateDecode"));
        const std::string title = "Harbour Survey 2024";
        b.set(5, "<< /Title " + literal(c.str == CR_IDENTITY ? title : encrypt(c.str, *c.key, 5, 0, title)) + " >>");
        b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        b.trailer_extra = "/Root 1 0 R /Info 5 0 R /Encrypt " + c.encrypt + " /ID [" + id + id + "]";
        const std::string file = b.build();
        auto r = std::make_unique<ppdf_result>();
        pdf_read_opts opts{};
        opts.smart = 1;
        ASSERT_EQ(pdf_read_mem(reinterpret_cast<const uint8_t *>(file.data()), file.size(), &opts, r.get()), 1);
        EXPECT_EQ(r->encrypted, c.want_flag) << c.name;
        if (c.want_flag == 2) {
            EXPECT_STREQ(r->title, title.c_str()) << c.name;
            ASSERT_EQ(r->line_count, 1) << c.name;
            EXPECT_STREQ(r->lines[0].text, "Harbour Survey") << c.name;
        } else {
            EXPECT_STREQ(r->title, "") << c.name;
            EXPECT_EQ(r->line_count, 0) << c.name;
        }
    }
}

} // namespace
