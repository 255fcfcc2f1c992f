// std_handler_test.cpp - the standard security handler's key arithmetic
// against an independent implementation: the encryption dictionaries,
// file keys and encrypted Info strings below are those of files that
// qpdf wrote (tests/crypt/fixtures/make_fixtures.sh; the keys are what
// "qpdf --show-encryption-key" prints).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypt/crypt.h"
#include "crypt/std_handler.h"
#include "hex.h"

namespace {

using crypttest::hex;
using crypttest::unhex;

const char *const static_id = "31415926535897932384626433832795";

// One encryption dictionary as qpdf wrote it.
struct dict_case {
    const char *name;
    int32_t revision, key_len;
    const char *o, *u, *ue;
    int32_t encrypt_metadata;
    const char *password;
    const char *key; // "" when the password must not open the file
};

cr_std_params params_of(const dict_case &c)
{
    cr_std_params p{};
    p.revision = c.revision;
    p.key_len = c.key_len;
    p.p = -4;
    p.encrypt_metadata = c.encrypt_metadata;
    const auto put = [](const char *h, uint8_t *dst, size_t cap, size_t *len) {
        const std::vector<uint8_t> v = unhex(h);
        *len = v.size() < cap ? v.size() : cap;
        if (*len) memcpy(dst, v.data(), *len);
    };
    put(c.o, p.o, sizeof p.o, &p.o_len);
    put(c.u, p.u, sizeof p.u, &p.u_len);
    put(c.ue, p.ue, sizeof p.ue, &p.ue_len);
    put(static_id, p.id0, sizeof p.id0, &p.id0_len);
    return p;
}

const dict_case dicts[] = {
    {"R2 40-bit", 2, 5, "c92422687facee686e373f10b5c7d04738053152f7e2ee30e11c69ec442576ab",
     "b3d9fa366906ef42f354c6deb74c59075eaf334eb7c04356ba0d7f3dd8b51d0a", "", 1, "", "0e7b66938a"},
    {"R2 40-bit, user password", 2, 5, "92fe0f4454ad4c9644693f33c07cb54f587dce1e2682fe9ecea6107a1ef630dd",
     "f53be2f0b8dac4313197df2d160bb5ade3ac05b5b656448e405c1b683d9d270b", "", 1, "secret", "56e2c533b3"},
    {"R2 40-bit, empty password refused", 2, 5, "92fe0f4454ad4c9644693f33c07cb54f587dce1e2682fe9ecea6107a1ef630dd",
     "f53be2f0b8dac4313197df2d160bb5ade3ac05b5b656448e405c1b683d9d270b", "", 1, "", ""},
    {"R3 128-bit", 3, 16, "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5",
     "e21cc3d13b0faa9934db7d20f11e333e0122456a91bae5134273a6db134c87c4", "", 1, "", "abe32231c5baae9679dc306bb3a7427d"},
    {"R4, metadata in the clear", 4, 16, "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5",
     "b7ae61ae5fe831ccd7979c155d4f926c0122456a91bae5134273a6db134c87c4", "", 0, "", "1108101ea597f1f35b9393c012b8e3fe"},
    // The same dictionary read as if metadata were encrypted: another key,
    // which the stored /U then refuses.
    {"R4, metadata flag wrong", 4, 16, "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5",
     "b7ae61ae5fe831ccd7979c155d4f926c0122456a91bae5134273a6db134c87c4", "", 1, "", ""},
    {"R5", 5, 32, "1c443ccc777ea42d0e244db8ae660217c0ccb8a10b7595cb2fbb1d6829eca8dabda53b2ce2820b361478277fe203d59d",
     "b5b10448e1135a16327091e658914b8bf4154e21f27a091e13f914a5bdb12901f773d627c7771d01b0b856bb6cf3d395",
     "04e4383fe9d6a9836717c8d76b8f284bbdc98ecb5cafb9d55a6122046ceba593", 1, "",
     "4311c24894e900629812c386632d6b9cd4d5552ea5571e54d56ef54a150b914c"},
    {"R6", 6, 32, "4e41810cd175f4fe6428e74b6f02dd87fc42a4c166df6ec3dea707f39d7b34836df79caf7b6de53ca72120a5d6e90271",
     "9ad33d9e9230bd83b8c77886cab06080b2770d69648e0d95ad55f469770d5dbfe06c97899b3549ee0a437decf456c3af",
     "c4b9ed6b5db32b795918075af8d397f95c2541f67f0767b569a3b7ee76874b63", 1, "",
     "1f71fe36f3cd261053a42668941e77c2b682ad1eb130465b09d12dfdf746fd6b"},
    {"R6, user password", 6, 32,
     "0eda536b81b5690854cb71990ed413ffa695b2cd34ca352b18427de31d867bc227a081f9f8e382152f269cbef93d0592",
     "2ee4c2ced83ef487e65784dad08e94df9b024ce809b908d9e1ddebb60a7c55efe0ba01704451e33437f35b843eee790f",
     "e045ecca84e00ad2c73126b5a4796fc09da21aab3087f8f3295bfc182acdcd9e", 1, "secret",
     "124636f35cc6ac70835ccf71a10e1fd6773434f91270990c0c6a7950930be42a"},
    {"R6, empty password refused", 6, 32,
     "0eda536b81b5690854cb71990ed413ffa695b2cd34ca352b18427de31d867bc227a081f9f8e382152f269cbef93d0592",
     "2ee4c2ced83ef487e65784dad08e94df9b024ce809b908d9e1ddebb60a7c55efe0ba01704451e33437f35b843eee790f",
     "e045ecca84e00ad2c73126b5a4796fc09da21aab3087f8f3295bfc182acdcd9e", 1, "", ""},
    // Values too short to hold what the revision needs.
    {"R3, short /U", 3, 16, "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5", "e21cc3d13b",
     "", 1, "", ""},
    {"R6, no /UE", 6, 32, "4e41810cd175f4fe6428e74b6f02dd87fc42a4c166df6ec3dea707f39d7b34836df79caf7b6de53ca72120a5d6e90271",
     "9ad33d9e9230bd83b8c77886cab06080b2770d69648e0d95ad55f469770d5dbfe06c97899b3549ee0a437decf456c3af", "", 1, "", ""},
    {"R7", 7, 32, "4e41810cd175f4fe6428e74b6f02dd87fc42a4c166df6ec3dea707f39d7b34836df79caf7b6de53ca72120a5d6e90271",
     "9ad33d9e9230bd83b8c77886cab06080b2770d69648e0d95ad55f469770d5dbfe06c97899b3549ee0a437decf456c3af",
     "c4b9ed6b5db32b795918075af8d397f95c2541f67f0767b569a3b7ee76874b63", 1, "", ""},
};

TEST(StdHandler, UserPasswordGivesQpdfsFileKey)
{
    for (const dict_case &c : dicts) {
        const cr_std_params p = params_of(c);
        uint8_t key[32] = {};
        const int n = cr_std_user_key(&p, reinterpret_cast<const uint8_t *>(c.password), strlen(c.password), key);
        const std::string want = c.key;
        if (want.empty()) {
            EXPECT_EQ(n, 0) << c.name;
        } else {
            ASSERT_EQ(static_cast<size_t>(n), want.size() / 2) << c.name;
            EXPECT_EQ(hex(key, static_cast<size_t>(n)), want) << c.name;
        }
    }
}

// Info strings of object 2, generation 0, decrypted with the object key
// of each method (qpdf's fixed IV 0e1c2a38... opens every AES string).
TEST(StdHandler, DecryptsQpdfsInfoStrings)
{
    const struct {
        const char *name;
        cr_method method;
        const char *file_key, *cipher, *plain;
    } cases[] = {
        {"RC4 40", CR_RC4, "0e7b66938a", "d2cfd843791bf60cbe24dbdc", "hand-written"},
        {"RC4 128 (V4)", CR_RC4, "abe32231c5baae9679dc306bb3a7427d", "038b37c7a85837077dad4001", "hand-written"},
        {"AESV2", CR_AESV2, "abe32231c5baae9679dc306bb3a7427d",
         "0e1c2a38465462707e8c9aa8b6c4d2e02dacd08ca384ec476d9675a2feb1b384", "hand-written"},
        {"AESV3", CR_AESV3, "1f71fe36f3cd261053a42668941e77c2b682ad1eb130465b09d12dfdf746fd6b",
         "0e1c2a38465462707e8c9aa8b6c4d2e08104c6ffa86dac1c7373fab7b6e8503c", "hand-written"},
        {"AESV3 date", CR_AESV3, "1f71fe36f3cd261053a42668941e77c2b682ad1eb130465b09d12dfdf746fd6b",
         "0e1c2a38465462707e8c9aa8b6c4d2e03e96203e3f7a24d9c0b761e1936c16ef0d76be5fd2cdda99c2020f2bd1fad92c",
         "D:20230416090000Z"},
    };
    for (const auto &c : cases) {
        const std::vector<uint8_t> fk = unhex(c.file_key);
        uint8_t ok[32];
        const size_t kn = cr_object_key(fk.data(), fk.size(), c.method, 2, 0, ok);
        std::vector<uint8_t> data = unhex(c.cipher);
        const size_t n = cr_decrypt(c.method, ok, kn, data.data(), data.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(data.data()), n), c.plain) << c.name;
    }
}

// The object key's length and inputs: key length + 5 bytes for short
// keys, never more than 16; only the low 3 bytes of the object number and
// the low 2 of the generation count; AESV3 uses the file key unchanged.
TEST(StdHandler, ObjectKeys)
{
    const std::vector<uint8_t> k5 = unhex("0e7b66938a"), k16 = unhex("abe32231c5baae9679dc306bb3a7427d");
    uint8_t a[32], b[32];
    EXPECT_EQ(cr_object_key(k5.data(), 5, CR_RC4, 7, 0, a), 10u);
    EXPECT_EQ(cr_object_key(k16.data(), 16, CR_RC4, 7, 0, a), 16u);
    cr_object_key(k16.data(), 16, CR_RC4, 7, 0, a);
    cr_object_key(k16.data(), 16, CR_RC4, 7 + (1u << 24), 0 + (1u << 16), b);
    EXPECT_EQ(hex(a, 16), hex(b, 16));
    cr_object_key(k16.data(), 16, CR_AESV2, 7, 0, b);
    EXPECT_NE(hex(a, 16), hex(b, 16)); // the "sAlT" suffix
    cr_object_key(k16.data(), 16, CR_RC4, 7, 1, b);
    EXPECT_NE(hex(a, 16), hex(b, 16));
    const std::vector<uint8_t> k32 = unhex("1f71fe36f3cd261053a42668941e77c2b682ad1eb130465b09d12dfdf746fd6b");
    EXPECT_EQ(cr_object_key(k32.data(), 32, CR_AESV3, 9, 3, a), 32u);
    EXPECT_EQ(hex(a, 32), hex(k32.data(), 32));
}

// AES data that is too short, ragged or badly padded: no read beyond the
// buffer, whole blocks kept, a bad padding left in place.
TEST(StdHandler, DamagedAesData)
{
    const std::vector<uint8_t> key = unhex("000102030405060708090a0b0c0d0e0f");
    cr_aes a;
    cr_aes_init(&a, key.data(), 16);
    const uint8_t iv[16] = {9, 8, 7};
    const struct {
        std::string plain; // encrypted below with IV first
        size_t extra;      // stray bytes appended after the ciphertext
        size_t want_len;
    } cases[] = {
        {std::string("0123456789\x06\x06\x06\x06\x06\x06", 16), 0, 10},
        {std::string(16, '\x10'), 0, 0},                           // a whole block of padding
        {std::string("0123456789abcdef", 16), 0, 16},             // last byte 'f' is no padding
        {std::string("0123456789abcd\x02\x03", 16), 0, 16},       // inconsistent padding
        {std::string("0123456789\x06\x06\x06\x06\x06\x06", 16), 5, 10}, // ragged tail dropped
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> data(iv, iv + 16);
        std::vector<uint8_t> body(c.plain.begin(), c.plain.end());
        cr_aes_cbc_encrypt(&a, iv, body.data(), body.data(), body.size());
        data.insert(data.end(), body.begin(), body.end());
        data.insert(data.end(), c.extra, 0x55);
        const size_t n = cr_decrypt(CR_AESV2, key.data(), 16, data.data(), data.size());
        ASSERT_EQ(n, c.want_len) << c.plain;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(data.data()), n), c.plain.substr(0, n));
    }
    for (size_t len : {0u, 1u, 15u, 16u, 31u}) {
        std::vector<uint8_t> data(len + 1, 0x41);
        EXPECT_EQ(cr_decrypt(CR_AESV2, key.data(), 16, data.data(), len), 0u) << len;
    }
}

} // namespace
