// std_handler.cpp - the standard security handler's key arithmetic: file
// keys from a user password (MD5 and RC4 for revisions 2 to 4, SHA-256
// and the R6 hash with AES for revisions 5 and 6), object keys, and the
// decryption of one string or stream.
#include "crypt/std_handler.h"

#include "crypt/crypt.h"

#include <cstring>

namespace {

// The 32 bytes that pad a password for revisions 2 to 4 (and stand for
// an empty one).
constexpr uint8_t pad32[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                               0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                               0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The password cut or padded to 32 bytes.
void padded_password(const uint8_t *pw, size_t pw_len, uint8_t out[32])
{
    const size_t take = pw_len < 32 ? pw_len : 32;
    if (take > 0) memcpy(out, pw, take);
    memcpy(out + take, pad32, 32 - take);
}

// Revisions 2 to 4: MD5 of the padded password, /O, /P (little-endian),
// the first /ID string and, when metadata stays in the clear (R4), four
// 0xFF bytes; from revision 3 on the first n bytes are hashed 50 more
// times.
void legacy_file_key(const cr_std_params *p, const uint8_t *pw, size_t pw_len, uint8_t key[16])
{
    uint8_t padded[32];
    padded_password(pw, pw_len, padded);
    cr_md5_ctx m;
    cr_md5_init(&m);
    cr_md5_update(&m, padded, 32);
    uint8_t o[32] = {};
    memcpy(o, p->o, p->o_len < 32 ? p->o_len : 32);
    cr_md5_update(&m, o, 32);
    const uint32_t perms = static_cast<uint32_t>(p->p);
    const uint8_t pb[4] = {static_cast<uint8_t>(perms), static_cast<uint8_t>(perms >> 8),
                           static_cast<uint8_t>(perms >> 16), static_cast<uint8_t>(perms >> 24)};
    cr_md5_update(&m, pb, 4);
    cr_md5_update(&m, p->id0, p->id0_len);
    if (p->revision >= 4 && !p->encrypt_metadata) {
        static constexpr uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        cr_md5_update(&m, ff, 4);
    }
    uint8_t digest[16];
    cr_md5_final(&m, digest);
    const size_t n = static_cast<size_t>(p->key_len);
    if (p->revision >= 3)
        for (int i = 0; i < 50; i++) cr_md5(digest, n, digest);
    memcpy(key, digest, n);
}

// The /U value a file key gives: RC4 of the padding (revision 2), or the
// MD5 of the padding and the first /ID string put through RC4 twenty
// times, with the key XORed by the round number (revisions 3 and 4,
// where only these 16 bytes count).
bool legacy_user_matches(const cr_std_params *p, const uint8_t *key)
{
    const size_t n = static_cast<size_t>(p->key_len);
    cr_rc4 r;
    if (p->revision == 2) {
        if (p->u_len < 32) return false;
        uint8_t u[32];
        memcpy(u, pad32, 32);
        cr_rc4_init(&r, key, n);
        cr_rc4_apply(&r, u, 32);
        return memcmp(u, p->u, 32) == 0;
    }
    if (p->u_len < 16) return false;
    uint8_t u[16];
    cr_md5_ctx m;
    cr_md5_init(&m);
    cr_md5_update(&m, pad32, 32);
    cr_md5_update(&m, p->id0, p->id0_len);
    cr_md5_final(&m, u);
    for (int i = 0; i < 20; i++) {
        uint8_t k[16];
        for (size_t j = 0; j < n; j++) k[j] = static_cast<uint8_t>(key[j] ^ i);
        cr_rc4_init(&r, k, n);
        cr_rc4_apply(&r, u, 16);
    }
    return memcmp(u, p->u, 16) == 0;
}

// Revision 5 hashes once with SHA-256, revision 6 with the R6 hash.
void modern_hash(int32_t revision, const uint8_t *pw, size_t pw_len, const uint8_t salt[8], uint8_t out[32])
{
    if (revision == 6) {
        cr_r6_hash(pw, pw_len, salt, nullptr, 0, out);
        return;
    }
    cr_sha256_ctx s;
    cr_sha256_init(&s);
    cr_sha256_update(&s, pw, pw_len);
    cr_sha256_update(&s, salt, 8);
    cr_sha256_final(&s, out);
}

// Revisions 5 and 6: /U holds a 32-byte hash, an 8-byte validation salt
// and an 8-byte key salt.  The password is right when its hash with the
// validation salt is the stored hash; its hash with the key salt then
// decrypts /UE (AES-256, zero IV, no padding) to the file key.
int modern_user_key(const cr_std_params *p, const uint8_t *pw, size_t pw_len, uint8_t key[32])
{
    if (p->u_len < 48 || p->ue_len < 32) return 0;
    if (pw_len > CR_MAX_PASSWORD) pw_len = CR_MAX_PASSWORD;
    uint8_t h[32];
    modern_hash(p->revision, pw, pw_len, p->u + 32, h);
    if (memcmp(h, p->u, 32) != 0) return 0;
    modern_hash(p->revision, pw, pw_len, p->u + 40, h);
    cr_aes a;
    cr_aes_init(&a, h, 32);
    static constexpr uint8_t zero_iv[16] = {};
    cr_aes_cbc_decrypt(&a, zero_iv, p->ue, key, 32);
    return 32;
}

} // namespace

int cr_std_user_key(const cr_std_params *p, const uint8_t *pw, size_t pw_len, uint8_t key[32])
{
    if (p->revision == 5 || p->revision == 6) return modern_user_key(p, pw, pw_len, key);
    if (p->revision < 2 || p->revision > 4) return 0;
    if (p->key_len < 5 || p->key_len > 16 || p->o_len < 32) return 0;
    uint8_t k[16];
    legacy_file_key(p, pw, pw_len, k);
    if (!legacy_user_matches(p, k)) return 0;
    memcpy(key, k, static_cast<size_t>(p->key_len));
    return p->key_len;
}

size_t cr_object_key(const uint8_t *file_key, size_t key_len, cr_method m, uint32_t num, uint32_t gen,
                     uint8_t out[32])
{
    if (m == CR_AESV3) {
        memcpy(out, file_key, key_len);
        return key_len;
    }
    cr_md5_ctx c;
    cr_md5_init(&c);
    cr_md5_update(&c, file_key, key_len);
    const uint8_t ng[5] = {static_cast<uint8_t>(num), static_cast<uint8_t>(num >> 8), static_cast<uint8_t>(num >> 16),
                           static_cast<uint8_t>(gen), static_cast<uint8_t>(gen >> 8)};
    cr_md5_update(&c, ng, 5);
    if (m == CR_AESV2) {
        static constexpr uint8_t salt[4] = {'s', 'A', 'l', 'T'};
        cr_md5_update(&c, salt, 4);
    }
    uint8_t digest[16];
    cr_md5_final(&c, digest);
    const size_t n = key_len + 5 < 16 ? key_len + 5 : 16;
    memcpy(out, digest, n);
    return n;
}

size_t cr_decrypt(cr_method m, const uint8_t *key, size_t key_len, uint8_t *data, size_t n)
{
    if (m == CR_IDENTITY) return n;
    if (m == CR_RC4) {
        cr_rc4 r;
        cr_rc4_init(&r, key, key_len);
        cr_rc4_apply(&r, data, n);
        return n;
    }
    cr_aes a;
    if (n < 32 || !cr_aes_init(&a, key, key_len)) return 0;
    uint8_t iv[16];
    memcpy(iv, data, 16);
    const size_t body = (n - 16) / 16 * 16;
    cr_aes_cbc_decrypt(&a, iv, data + 16, data, body);
    const uint8_t padlen = data[body - 1];
    if (padlen < 1 || padlen > 16) return body;
    for (size_t i = body - padlen; i < body; i++)
        if (data[i] != padlen) return body;
    return body - padlen;
}

void cr_r6_hash(const uint8_t *pw, size_t pw_len, const uint8_t salt[8], const uint8_t *udata, size_t udata_len,
                uint8_t out[32])
{
    if (pw_len > CR_MAX_PASSWORD) pw_len = CR_MAX_PASSWORD;
    if (udata_len > 48) udata_len = 48;
    uint8_t k[64];
    size_t k_len = 32;
    cr_sha256_ctx s;
    cr_sha256_init(&s);
    cr_sha256_update(&s, pw, pw_len);
    cr_sha256_update(&s, salt, 8);
    if (udata_len > 0) cr_sha256_update(&s, udata, udata_len);
    cr_sha256_final(&s, k);

    // 64 repetitions of the longest sequence: 127 + 64 + 48 bytes.
    uint8_t k1[64 * (CR_MAX_PASSWORD + 64 + 48)];
    for (int round = 0;; round++) {
        const size_t seq = pw_len + k_len + udata_len;
        if (pw_len > 0) memcpy(k1, pw, pw_len);
        memcpy(k1 + pw_len, k, k_len);
        if (udata_len > 0) memcpy(k1 + pw_len + k_len, udata, udata_len);
        for (int i = 1; i < 64; i++) memcpy(k1 + static_cast<size_t>(i) * seq, k1, seq);
        const size_t total = 64 * seq; // a multiple of 16: 64 times anything
        cr_aes a;
        cr_aes_init(&a, k, 16);
        cr_aes_cbc_encrypt(&a, k + 16, k1, k1, total);
        // The first 16 bytes as a big-endian number modulo 3 equal their
        // sum modulo 3, since 256 leaves 1 modulo 3.
        unsigned sum = 0;
        for (int i = 0; i < 16; i++) sum += k1[i];
        switch (sum % 3) {
        case 0:
            cr_sha256(k1, total, k);
            k_len = 32;
            break;
        case 1:
            cr_sha384(k1, total, k);
            k_len = 48;
            break;
        default:
            cr_sha512(k1, total, k);
            k_len = 64;
            break;
        }
        const uint8_t last = k1[total - 1];
        if (round + 1 >= 64 && last <= round + 1 - 32) break;
    }
    memcpy(out, k, 32);
}
