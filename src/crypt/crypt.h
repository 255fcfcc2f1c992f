// crypt.h - the small cryptographic primitives that PDF encryption needs:
// MD5, RC4, AES (128 and 256-bit keys, single blocks and CBC) and
// SHA-256/384/512.  Plain records, no allocation, no failure paths except
// a bad AES key length.  None of this is meant to protect anything: it
// reads files that were encrypted with publicly known or empty passwords.
#pragma once

#include <cstddef>
#include <cstdint>

// ------------------------------------------------------------------ MD5

struct cr_md5_ctx {
    uint32_t h[4];
    uint64_t total;    // bytes hashed so far
    uint8_t block[64]; // bytes of the unfinished block
    size_t fill;       // how many of them are used
};

void cr_md5_init(cr_md5_ctx *m);
void cr_md5_update(cr_md5_ctx *m, const uint8_t *data, size_t n);
void cr_md5_final(cr_md5_ctx *m, uint8_t out[16]);
// The digest of one buffer.
void cr_md5(const uint8_t *data, size_t n, uint8_t out[16]);

// ------------------------------------------------------------------ RC4

struct cr_rc4 {
    uint8_t s[256];
    uint8_t i, j;
};

// keylen may be 1 to 256 bytes; a longer key uses its first 256 bytes.
void cr_rc4_init(cr_rc4 *r, const uint8_t *key, size_t keylen);
// XORs the next n key-stream bytes into data (encryption and decryption
// are the same operation).
void cr_rc4_apply(cr_rc4 *r, uint8_t *data, size_t n);

// ------------------------------------------------------------------ AES

struct cr_aes {
    uint32_t ek[60]; // encryption round keys, four column words per round
    uint32_t dk[60]; // decryption round keys, in the order decryption uses them
    int rounds;      // 10 for 128-bit keys, 12 for 192, 14 for 256
};

// Expands a 16, 24 or 32-byte key; returns 0 for any other length.
int cr_aes_init(cr_aes *a, const uint8_t *key, size_t keylen);
void cr_aes_encrypt_block(const cr_aes *a, const uint8_t in[16], uint8_t out[16]);
void cr_aes_decrypt_block(const cr_aes *a, const uint8_t in[16], uint8_t out[16]);
// Cipher-block chaining over n bytes (a multiple of 16; a partial last
// block is left out) from in to out, which may be the same buffer.
// iv is the chaining value before the first block.
void cr_aes_cbc_encrypt(const cr_aes *a, const uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t n);
void cr_aes_cbc_decrypt(const cr_aes *a, const uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t n);

// ---------------------------------------------------------------- SHA-2

struct cr_sha256_ctx {
    uint32_t h[8];
    uint64_t total;
    uint8_t block[64];
    size_t fill;
};

void cr_sha256_init(cr_sha256_ctx *s);
void cr_sha256_update(cr_sha256_ctx *s, const uint8_t *data, size_t n);
void cr_sha256_final(cr_sha256_ctx *s, uint8_t out[32]);
void cr_sha256(const uint8_t *data, size_t n, uint8_t out[32]);

// SHA-512, and SHA-384 (the same function with other starting values,
// its digest cut to 48 bytes).
struct cr_sha512_ctx {
    uint64_t h[8];
    uint64_t total; // bytes; inputs here stay far below 2^61 bytes
    uint8_t block[128];
    size_t fill;
    size_t digest_len; // 64 or 48
};

void cr_sha512_init(cr_sha512_ctx *s);
void cr_sha384_init(cr_sha512_ctx *s);
void cr_sha512_update(cr_sha512_ctx *s, const uint8_t *data, size_t n);
// Writes digest_len bytes.
void cr_sha512_final(cr_sha512_ctx *s, uint8_t *out);
void cr_sha384(const uint8_t *data, size_t n, uint8_t out[48]);
void cr_sha512(const uint8_t *data, size_t n, uint8_t out[64]);
