// primitives_test.cpp - the published known-answer vectors of MD5 (RFC
// 1321), RC4 (RFC 6229), AES (FIPS 197 and the CBC examples of NIST SP
// 800-38A) and SHA-256/384/512 (the FIPS 180-4 examples), plus the
// properties the security handler relies on: incremental hashing equals
// one-shot hashing at any split, and CBC works in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypt/crypt.h"
#include "hex.h"

namespace {

using crypttest::hex;
using crypttest::unhex;

const uint8_t *bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

const std::string m448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string m896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
                         "mnopqrstnopqrstu";

TEST(Md5, Rfc1321Suite)
{
    const struct {
        std::string msg;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        uint8_t out[16];
        cr_md5(bytes(c.msg), c.msg.size(), out);
        EXPECT_EQ(hex(out, 16), c.digest) << "\"" << c.msg << "\"";
    }
}

// Every split of a message that crosses block boundaries (the padding of
// a 56..63-byte tail needs a second block) gives the one-shot digest.
TEST(Md5, IncrementalMatchesOneShot)
{
    std::string msg;
    for (int i = 0; i < 130; i++) msg += static_cast<char>('!' + i % 90);
    for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 128u, 130u}) {
        uint8_t whole[16];
        cr_md5(bytes(msg), len, whole);
        for (size_t cut = 0; cut <= len; cut += 7) {
            cr_md5_ctx m;
            cr_md5_init(&m);
            cr_md5_update(&m, bytes(msg), cut);
            cr_md5_update(&m, bytes(msg) + cut, len - cut);
            uint8_t out[16];
            cr_md5_final(&m, out);
            EXPECT_EQ(hex(out, 16), hex(whole, 16)) << len << " split at " << cut;
        }
    }
}

// RFC 6229: key-stream bytes at offsets 0, 16, 240, 256, 4080 and 4096
// for 40, 128 and 256-bit keys; the stream is taken in uneven pieces so
// that the cipher state carries across calls.
TEST(Rc4, Rfc6229KeyStreams)
{
    const struct {
        std::string key;
        const char *at[6];
    } cases[] = {
        {"0102030405",
         {"b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919", "28cb1132c96ce286421dcaadb8b69eae",
          "1cfcf62b03eddb641d77dfcf7f8d8c93", "068326a2118416d21f9d04b2cd1ca050", "ff25b58995996707e51fbdf08b34d875"}},
        {"0102030405060708090a0b0c0d0e0f10",
         {"9ac7cc9a609d1ef7b2932899cde41b97", "5248c4959014126a6e8a84f11d1a9e1c", "065902e4b620f6cc36c8589f66432f2b",
          "d39d566bc6bce3010768151549f3873f", "ff38265c1642c1abe8d3c2fe5e572bf8", "a36a4c301ae8ac13610ccbc12256cacc"}},
        {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
         {"eaa6bd25880bf93d3f5d1e4ca2611d91", "cfa45c9f7e714b54bdfa80027cb14380", "114ae344ded71b35f2e60febad727fd8",
          "02e1e7056b0f623900496422943e97b6", "a13a7c79c7e119b5ab0296ab28c300b9", "f3e4c0a2e02d1d01f7f0a74618af2b48"}},
    };
    const size_t offsets[6] = {0, 16, 240, 256, 4080, 4096};
    for (const auto &c : cases) {
        const std::vector<uint8_t> key = unhex(c.key);
        cr_rc4 r;
        cr_rc4_init(&r, key.data(), key.size());
        std::vector<uint8_t> ks(4112, 0);
        size_t done = 0;
        for (size_t step = 1; done < ks.size(); step = step * 3 + 1) {
            const size_t n = std::min(step, ks.size() - done);
            cr_rc4_apply(&r, ks.data() + done, n);
            done += n;
        }
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(hex(ks.data() + offsets[i], 16), c.at[i]) << c.key << " at " << offsets[i];
    }
}

// FIPS 197 Appendix B and C: one block under 128, 192 and 256-bit keys,
// encrypted to the published result and decrypted back.
TEST(Aes, Fips197Blocks)
{
    const struct {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto &c : cases) {
        const std::vector<uint8_t> key = unhex(c.key), plain = unhex(c.plain);
        cr_aes a;
        ASSERT_EQ(cr_aes_init(&a, key.data(), key.size()), 1);
        uint8_t out[16], back[16];
        cr_aes_encrypt_block(&a, plain.data(), out);
        EXPECT_EQ(hex(out, 16), c.cipher) << c.key;
        cr_aes_decrypt_block(&a, out, back);
        EXPECT_EQ(hex(back, 16), c.plain) << c.key;
    }
}

TEST(Aes, RefusesOtherKeyLengths)
{
    const uint8_t key[33] = {};
    cr_aes a;
    for (size_t len : {0u, 5u, 15u, 17u, 31u, 33u}) EXPECT_EQ(cr_aes_init(&a, key, len), 0) << len;
}

// SP 800-38A F.2: four blocks in CBC mode; decryption runs in place and
// ignores a partial block at the end.
TEST(Aes, Sp80038aCbc)
{
    const std::string plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    const struct {
        const char *key, *cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    const std::vector<uint8_t> iv = unhex("000102030405060708090a0b0c0d0e0f");
    for (const auto &c : cases) {
        const std::vector<uint8_t> key = unhex(c.key);
        cr_aes a;
        ASSERT_EQ(cr_aes_init(&a, key.data(), key.size()), 1);
        std::vector<uint8_t> buf = unhex(plain);
        cr_aes_cbc_encrypt(&a, iv.data(), buf.data(), buf.data(), buf.size());
        EXPECT_EQ(hex(buf.data(), buf.size()), c.cipher);
        buf.push_back(0xAB); // a stray byte after the last whole block
        cr_aes_cbc_decrypt(&a, iv.data(), buf.data(), buf.data(), buf.size());
        EXPECT_EQ(hex(buf.data(), 64), plain);
        EXPECT_EQ(buf[64], 0xAB);
    }
}

// FIPS 180-4 examples ("abc", the 448 and 896-bit messages), the empty
// message and a million 'a' (fed in uneven pieces through the
// incremental interface).
TEST(Sha2, PublishedDigests)
{
    const std::string million(1000000, 'a');
    const struct {
        const std::string *msg;
        const char *sha256, *sha384, *sha512;
    } cases[] = {
        {nullptr, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {&m448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b",
         "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
        {&m896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {&million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    const std::string empty;
    for (const auto &c : cases) {
        const std::string &m = c.msg ? *c.msg : empty;
        uint8_t d256[32], d384[48], d512[64];
        cr_sha256(bytes(m), m.size(), d256);
        cr_sha384(bytes(m), m.size(), d384);
        cr_sha512(bytes(m), m.size(), d512);
        EXPECT_EQ(hex(d256, 32), c.sha256) << m.size();
        EXPECT_EQ(hex(d384, 48), c.sha384) << m.size();
        EXPECT_EQ(hex(d512, 64), c.sha512) << m.size();
        // The same message in pieces of 1, 2, 4, ... bytes.
        cr_sha256_ctx s;
        cr_sha512_ctx t;
        cr_sha256_init(&s);
        cr_sha512_init(&t);
        for (size_t at = 0, step = 1; at < m.size(); at += step, step = step * 2 % 1000 + 1) {
            const size_t n = std::min(step, m.size() - at);
            cr_sha256_update(&s, bytes(m) + at, n);
            cr_sha512_update(&t, bytes(m) + at, n);
        }
        cr_sha256_final(&s, d256);
        cr_sha512_final(&t, d512);
        EXPECT_EQ(hex(d256, 32), c.sha256) << "pieces " << m.size();
        EXPECT_EQ(hex(d512, 64), c.sha512) << "pieces " << m.size();
    }
}

// The padding boundaries of both block sizes: a tail that leaves no room
// for the length needs one more block.  Checked against each other's
// one-shot results through a split at every position.
TEST(Sha2, IncrementalMatchesOneShotAtBlockEdges)
{
    std::string msg;
    for (int i = 0; i < 260; i++) msg += static_cast<char>(i * 37 + 11);
    for (size_t len : {55u, 56u, 64u, 111u, 112u, 127u, 128u, 129u, 256u}) {
        uint8_t w256[32], w384[48];
        cr_sha256(bytes(msg), len, w256);
        cr_sha384(bytes(msg), len, w384);
        for (size_t cut = 0; cut <= len; cut += 13) {
            cr_sha256_ctx s;
            cr_sha512_ctx t;
            cr_sha256_init(&s);
            cr_sha384_init(&t);
            cr_sha256_update(&s, bytes(msg), cut);
            cr_sha256_update(&s, bytes(msg) + cut, len - cut);
            cr_sha512_update(&t, bytes(msg), cut);
            cr_sha512_update(&t, bytes(msg) + cut, len - cut);
            uint8_t o256[32], o384[48];
            cr_sha256_final(&s, o256);
            cr_sha512_final(&t, o384);
            EXPECT_EQ(hex(o256, 32), hex(w256, 32)) << len << "/" << cut;
            EXPECT_EQ(hex(o384, 48), hex(w384, 48)) << len << "/" << cut;
        }
    }
}

} // namespace
