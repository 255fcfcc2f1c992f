// fuzz_crypt.cpp - libFuzzer target for the encryption dictionary and the
// decryption of strings and streams.  Byte 0 chooses what runs on the rest:
//   0: the whole smart reading of the bytes as a file (the seeds are
//      encrypted files that open, so mutations reach every decryption
//      path behind a valid key);
//   1: the bytes as a file that is already open under a key and methods
//      taken from the input: every string token and every object's
//      dictionary is read through the decrypting readers;
//   2: the key arithmetic on parameters taken from the input (revision,
//      lengths, /O, /U, /UE, /ID, the password).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypt/std_handler.h"
#include "pdf/pdf_internal.h"

namespace {

void smart_read(const uint8_t *data, size_t size)
{
    static ppdf_result result;
    pdf_read_opts opts{};
    opts.smart = 1;
    pdf_read_mem(data, size, &opts, &result);
}

// The first 34 bytes give the methods, the key length and the key.
void open_file(const uint8_t *data, size_t size)
{
    if (size < 34) return;
    static ppdf_result result;
    ppdf_ctx ctx;
    if (!ctx_init_copy(&ctx, data, size, &result)) return;
    ctx.smart = 1;
    ctx.encrypted = 1;
    pdf_crypt *c = &ctx.crypt;
    c->state = 1;
    c->str_method = data[0] & 3;
    c->stm_method = (data[0] >> 2) & 3;
    c->encrypt_metadata = (data[0] >> 4) & 1;
    c->key_len = c->str_method == CR_AESV3 || c->stm_method == CR_AESV3 ? 32 : 5 + data[1] % 12;
    memcpy(c->key, data + 2, 32);
    for (size_t p = 34; p + 1 < size; p++) {
        const uint8_t b = data[p];
        if (b == '(' || (b == '<' && data[p + 1] != '<')) {
            // The value of the object whose "obj" keyword comes last before p.
            size_t obj = p;
            for (size_t q = p; q >= 3 && p - q < 256; q--)
                if (memcmp(data + q - 3, "obj", 3) == 0) {
                    obj = q;
                    rd_skip_ws(&ctx, &obj);
                    break;
                }
            char text[512];
            size_t cur = p;
            crypt_rd_string(&ctx, obj, &cur, text, sizeof text);
        } else if (b == '<' && p >= 4 && memcmp(data + p - 4, "obj", 3) == 0) {
            size_t n = 0;
            if (uint8_t *out = stream_decode(&ctx, p, &n)) free(out);
        }
    }
    ctx_release(&ctx);
}

void key_arithmetic(const uint8_t *data, size_t size)
{
    if (size < 8) return;
    cr_std_params p{};
    p.revision = 2 + data[0] % 6;
    p.key_len = data[1] % 40;
    p.encrypt_metadata = data[2] & 1;
    memcpy(&p.p, data + 3, 4);
    size_t at = 7;
    const auto take = [&](uint8_t *dst, size_t cap, size_t *len) {
        const size_t want = at < size ? data[at++] % (cap + 1) : 0;
        const size_t n = want < size - at ? want : size - at;
        if (n > 0) memcpy(dst, data + at, n);
        at += n;
        *len = n;
    };
    take(p.o, sizeof p.o, &p.o_len);
    take(p.u, sizeof p.u, &p.u_len);
    take(p.ue, sizeof p.ue, &p.ue_len);
    take(p.id0, sizeof p.id0, &p.id0_len);
    uint8_t pw[CR_MAX_PASSWORD + 8];
    size_t pw_len = 0;
    take(pw, sizeof pw, &pw_len);
    uint8_t key[32];
    const int n = cr_std_user_key(&p, pw, pw_len, key);
    if (n < 0 || n > 32) abort();
    if (n > 0) {
        uint8_t ok[32];
        const cr_method m = static_cast<cr_method>(data[2] >> 1 & 3);
        const size_t kn = cr_object_key(key, static_cast<size_t>(n), m, 1, 0, ok);
        if (kn > 32) abort();
        uint8_t buf[64];
        const size_t len = size - at < sizeof buf ? size - at : sizeof buf;
        memcpy(buf, data + at, len);
        if (cr_decrypt(m, ok, kn, buf, len) > len) abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    switch (data[0] % 3) {
    case 0: smart_read(data + 1, size - 1); break;
    case 1: open_file(data + 1, size - 1); break;
    default: key_arithmetic(data + 1, size - 1); break;
    }
    return 0;
}
