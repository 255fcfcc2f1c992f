// std_handler.h - the key arithmetic of PDF's standard security handler
// (revisions 2 to 6) on plain byte buffers: the file key a user password
// gives, the key of each object, and decrypting one string or stream.
// The PDF reader reads the encryption dictionary and calls these; nothing
// here knows about PDF syntax.
#pragma once

#include <cstddef>
#include <cstdint>

// How a crypt filter encrypts.
enum cr_method : int32_t {
    CR_IDENTITY = 0, // not encrypted
    CR_RC4 = 1,      // RC4 with an object key (V1, V2, and /CFM /V2)
    CR_AESV2 = 2,    // AES-128-CBC with an object key, IV first
    CR_AESV3 = 3,    // AES-256-CBC with the file key itself, IV first
};

// What the encryption dictionary says, as bytes.  Longer values are cut
// to these sizes (the handler never needs more of them).
struct cr_std_params {
    int32_t revision;         // /R: 2 to 6
    int32_t key_len;          // file key bytes: 5..16 for R2-R4 (from /Length), 32 for R5-R6
    uint8_t o[48];            // /O
    size_t o_len;
    uint8_t u[48];            // /U
    size_t u_len;
    uint8_t ue[32];           // /UE (R5-R6)
    size_t ue_len;
    int32_t p;                // /P, the permission bits as a signed 32-bit value
    uint8_t id0[64];          // first string of the trailer's /ID
    size_t id0_len;
    int32_t encrypt_metadata; // /EncryptMetadata (default true)
};

// Longest password the handler hashes (R5-R6 passwords are cut to 127
// bytes of UTF-8; R2-R4 use 32 bytes).
constexpr size_t CR_MAX_PASSWORD = 127;

// Computes the file key that the user password pw opens the document
// with, into key (32 bytes of room).  Returns the key length, or 0 when
// pw is not the user password (or the parameters are unusable).
int cr_std_user_key(const cr_std_params *p, const uint8_t *pw, size_t pw_len, uint8_t key[32]);

// The key for the strings and streams of object num, generation gen:
// for RC4 and AESV2 the MD5 of the file key, the low three bytes of num,
// the low two of gen (and "sAlT" for AES), cut to key_len + 5 bytes (at
// most 16); for AESV3 the file key itself.  Returns its length.
size_t cr_object_key(const uint8_t *file_key, size_t key_len, cr_method m, uint32_t num, uint32_t gen,
                     uint8_t out[32]);

// Decrypts data[0, n) in place with an object key and returns how many
// plaintext bytes now start at data[0].  AES takes the first 16 bytes as
// the IV, decrypts whole blocks (a ragged tail is dropped) and removes a
// valid PKCS#5 padding (an invalid one is left in place, as the bytes are
// then most likely damaged and readers keep what they can).
size_t cr_decrypt(cr_method m, const uint8_t *key, size_t key_len, uint8_t *data, size_t n);

// The R6 password hash (ISO 32000-2): SHA-256 of password, salt and
// udata, then at least 64 rounds of AES-128-CBC over 64 repetitions of
// password, hash and udata, each round's hash chosen among SHA-256, -384
// and -512 by the encrypted bytes.  Writes 32 bytes.  udata is empty for
// user passwords and the 48-byte /U for owner passwords.
void cr_r6_hash(const uint8_t *pw, size_t pw_len, const uint8_t salt[8], const uint8_t *udata, size_t udata_len,
                uint8_t out[32]);
