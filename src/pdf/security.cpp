// security.cpp - the standard security handler in the reader: reads the
// encryption dictionary and the trailer's /ID, tries the empty user
// password (the only one ever tried: files that open in any viewer without
// asking), and decrypts the strings and streams of the file.
//
// What is never encrypted, even in an encrypted file: cross-reference
// streams, the strings of the encryption dictionary itself, strings inside
// object streams (the object stream is decrypted as a whole), metadata
// streams when /EncryptMetadata is false, and streams whose own /Crypt
// filter takes over (these are left alone).
#include "pdf/pdf_internal.h"
#include "common/chars.h"
#include "crypt/std_handler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Longest string this file decrypts; longer ones are cut (RC4 and CBC
// both decrypt a prefix correctly).
constexpr size_t max_string = 4096;

// What the encryption dictionary says, gathered by enc_cb.
struct enc_rec {
    const ppdf_ctx *ctx;
    cr_std_params p;
    int32_t v;
    int32_t length_bits; // /Length; 0 when absent
    int standard;        // /Filter /Standard
    size_t cf_pos;       // /CF value; 0 when absent
    char stmf[64];       // /StmF and /StrF names; empty when absent
    char strf[64];
};

// A name value at pos into out ("" when it is none).
void read_name(const ppdf_ctx *ctx, size_t pos, char *out, size_t cap)
{
    out[0] = '\0';
    if (pos < ctx->size && ctx->data[pos] == '/' && rd_name(ctx, pos, out, cap) < 0) out[0] = '\0';
}

// A string value into dst (at most cap bytes).
void read_bytes(const ppdf_ctx *ctx, size_t pos, uint8_t *dst, size_t cap, size_t *len)
{
    int hex;
    const int n = rd_string_bytes(ctx, &pos, dst, cap, &hex);
    *len = n > 0 ? static_cast<size_t>(n) : 0;
}

double read_number(const ppdf_ctx *ctx, size_t pos)
{
    double v = 0;
    return rd_number(ctx, &pos, &v) ? v : 0;
}

void enc_cb(const char *key, size_t value_pos, void *user)
{
    enc_rec *r = static_cast<enc_rec *>(user);
    const ppdf_ctx *ctx = r->ctx;
    if (strcasecmp(key, "Filter") == 0) {
        char name[64];
        read_name(ctx, value_pos, name, sizeof name);
        r->standard = strcmp(name, "Standard") == 0;
    } else if (strcasecmp(key, "V") == 0) {
        r->v = to_i32(read_number(ctx, value_pos));
    } else if (strcasecmp(key, "R") == 0) {
        r->p.revision = to_i32(read_number(ctx, value_pos));
    } else if (strcasecmp(key, "Length") == 0) {
        r->length_bits = to_i32(read_number(ctx, value_pos));
    } else if (strcasecmp(key, "P") == 0) {
        // Written signed (-4) or as the same 32 bits unsigned (4294967292).
        r->p.p = static_cast<int32_t>(static_cast<uint32_t>(to_i64(read_number(ctx, value_pos))));
    } else if (strcasecmp(key, "O") == 0) {
        read_bytes(ctx, value_pos, r->p.o, sizeof r->p.o, &r->p.o_len);
    } else if (strcasecmp(key, "U") == 0) {
        read_bytes(ctx, value_pos, r->p.u, sizeof r->p.u, &r->p.u_len);
    } else if (strcasecmp(key, "UE") == 0) {
        read_bytes(ctx, value_pos, r->p.ue, sizeof r->p.ue, &r->p.ue_len);
    } else if (strcasecmp(key, "EncryptMetadata") == 0) {
        r->p.encrypt_metadata = !(ctx->size - value_pos >= 5 && memcmp(ctx->data + value_pos, "false", 5) == 0);
    } else if (strcasecmp(key, "CF") == 0) {
        size_t pos;
        if (resolve_dict(ctx, value_pos, &pos)) r->cf_pos = pos;
    } else if (strcasecmp(key, "StmF") == 0) {
        read_name(ctx, value_pos, r->stmf, sizeof r->stmf);
    } else if (strcasecmp(key, "StrF") == 0) {
        read_name(ctx, value_pos, r->strf, sizeof r->strf);
    }
}

// The method of the crypt filter named name in /CF: /Identity (or no
// name) is no encryption; otherwise /CFM /V2, /AESV2 or /AESV3 of the
// named dictionary.  -1 when the filter is missing or unknown.  *len_bytes
// receives the filter's /Length in bytes when it gives one (written in
// bytes by most writers, in bits by some: 40 and more are bits).
int filter_method(const ppdf_ctx *ctx, size_t cf_pos, const char *name, int32_t *len_bytes)
{
    if (name[0] == '\0' || strcmp(name, "Identity") == 0) return CR_IDENTITY;
    size_t vp, fpos;
    if (!cf_pos || !dict_find(ctx, cf_pos, name, &vp) || !resolve_dict(ctx, vp, &fpos)) return -1;
    if (dict_find(ctx, fpos, "Length", &vp)) {
        const int32_t l = to_i32(read_number(ctx, vp));
        if (l > 0) *len_bytes = l >= 40 ? l / 8 : l;
    }
    char cfm[64] = "";
    if (dict_find(ctx, fpos, "CFM", &vp)) read_name(ctx, vp, cfm, sizeof cfm);
    if (strcmp(cfm, "V2") == 0) return CR_RC4;
    if (strcmp(cfm, "AESV2") == 0) return CR_AESV2;
    if (strcmp(cfm, "AESV3") == 0) return CR_AESV3;
    if (strcmp(cfm, "None") == 0) return CR_IDENTITY;
    return -1;
}

// The first string of the /ID array at pos.
void read_id(const ppdf_ctx *ctx, size_t pos, cr_std_params *p)
{
    if (!pos || pos >= ctx->size || ctx->data[pos] != '[') return;
    pos++;
    rd_skip_ws(ctx, &pos);
    read_bytes(ctx, pos, p->id0, sizeof p->id0, &p->id0_len);
}

// Reads the encryption dictionary into ctx->crypt and tries the empty
// password.  Returns 1 when the file opens.
int open_with_empty_password(ppdf_ctx *ctx, size_t dict_pos)
{
    enc_rec r{};
    r.ctx = ctx;
    r.p.encrypt_metadata = 1;
    size_t cur = dict_pos;
    rd_dict(ctx, &cur, enc_cb, &r);
    if (!r.standard) return 0;
    read_id(ctx, ctx->crypt.id_pos, &r.p);

    int32_t len_bytes = r.length_bits > 0 ? r.length_bits / 8 : 0;
    int str = CR_RC4, stm = CR_RC4;
    if (r.v == 4 || r.v == 5) {
        int32_t cf_len = 0;
        str = filter_method(ctx, r.cf_pos, r.strf, &cf_len);
        stm = filter_method(ctx, r.cf_pos, r.stmf, &cf_len);
        if (str < 0 || stm < 0) return 0;
        if (len_bytes == 0) len_bytes = cf_len > 0 ? cf_len : 16;
    } else if (r.v == 1) {
        len_bytes = 5;
    } else if (r.v != 2 && r.v != 3) {
        return 0;
    }
    if (r.p.revision >= 5) {
        len_bytes = 32;
    } else {
        if (len_bytes == 0) len_bytes = 5;
        if (len_bytes < 5) len_bytes = 5;
        if (len_bytes > 16) len_bytes = 16;
    }
    r.p.key_len = len_bytes;
    pdf_crypt *c = &ctx->crypt;
    static constexpr uint8_t empty[1] = {0};
    const int n = cr_std_user_key(&r.p, empty, 0, c->key);
    if (n <= 0) return 0;
    c->key_len = n;
    c->str_method = str;
    c->stm_method = stm;
    c->encrypt_metadata = r.p.encrypt_metadata;
    return 1;
}

// The object number and generation of the object whose value starts at
// value_pos, read backwards from its "N G obj" header.  The object table
// is not asked: its offsets may be off by a few bytes, and only the header
// says which object these bytes are.
bool object_id_at(const ppdf_ctx *ctx, size_t value_pos, uint32_t *num, uint32_t *gen)
{
    const uint8_t *d = ctx->data;
    size_t p = value_pos < ctx->size ? value_pos : ctx->size;
    while (p > 0 && ch_pdf_ws(d[p - 1])) p--;
    if (p < 3 || memcmp(d + p - 3, "obj", 3) != 0) return false;
    p -= 3;
    uint64_t v[2] = {0, 0}; // generation, then object number
    for (uint64_t &x : v) {
        const size_t stop = p;
        while (p > 0 && ch_pdf_ws(d[p - 1])) p--;
        if (p == stop) return false; // each number is set off by white space
        const size_t end = p;
        while (p > 0 && ch_digit(d[p - 1]) && end - p < 10) p--;
        if (p == end) return false;
        for (size_t i = p; i < end; i++) x = x * 10 + static_cast<uint64_t>(d[i] - '0');
    }
    *gen = static_cast<uint32_t>(v[0]);
    *num = static_cast<uint32_t>(v[1]);
    return true;
}

// True when the stream's /Filter value names /Crypt (alone or first).
bool has_crypt_filter(const ppdf_ctx *ctx, size_t dict_pos)
{
    size_t vp;
    if (!dict_find(ctx, dict_pos, "Filter", &vp)) return false;
    if (vp < ctx->size && ctx->data[vp] == '[') {
        vp++;
        rd_skip_ws(ctx, &vp);
    }
    char name[64];
    read_name(ctx, vp, name, sizeof name);
    return strcmp(name, "Crypt") == 0;
}

} // namespace

void crypt_note_trailer_key(ppdf_ctx *ctx, const char *key, size_t value_pos)
{
    if (strcasecmp(key, "Encrypt") == 0) {
        if (!ctx->crypt.encrypt_pos) ctx->crypt.encrypt_pos = value_pos;
    } else if (strcasecmp(key, "ID") == 0) {
        if (!ctx->crypt.id_pos) ctx->crypt.id_pos = value_pos;
    }
}

// May run twice: after the cross-reference chain and again after a
// rebuild of the table that found the encryption dictionary only then.
void crypt_setup(ppdf_ctx *ctx)
{
    pdf_crypt *c = &ctx->crypt;
    // Once the password has been tried on the dictionary it stays tried:
    // each try of an R6 file costs two password hashes.
    if (!ctx->encrypted || c->state == 1 || c->encrypt_dict) return;
    c->state = 2;
    size_t pos;
    if (!c->encrypt_pos || !resolve_dict(ctx, c->encrypt_pos, &pos)) return;
    c->encrypt_dict = pos;
    if (open_with_empty_password(ctx, pos)) c->state = 1;
}

int crypt_rd_string(const ppdf_ctx *ctx, size_t obj_pos, size_t *cur, char *out, size_t cap)
{
    const pdf_crypt *c = &ctx->crypt;
    if (c->state == 0) return rd_string(ctx, cur, out, cap);
    if (c->state != 1) {
        // Locked: the bytes are ciphertext and must never pass for text.
        size_t p = *cur;
        uint8_t scratch[1];
        int hex;
        if (rd_string_bytes(ctx, &p, scratch, 0, &hex) < 0) return -1;
        *cur = p;
        if (cap > 0) out[0] = '\0';
        return 0;
    }
    uint32_t num, gen;
    if (c->str_method == CR_IDENTITY || obj_pos >= ctx->file_size || obj_pos == c->encrypt_dict ||
        !object_id_at(ctx, obj_pos, &num, &gen))
        return rd_string(ctx, cur, out, cap);
    uint8_t buf[max_string];
    int hex;
    const int n = rd_string_bytes(ctx, cur, buf, sizeof buf, &hex);
    if (n < 0) return -1;
    uint8_t key[32];
    const cr_method m = static_cast<cr_method>(c->str_method);
    const size_t kn = cr_object_key(c->key, static_cast<size_t>(c->key_len), m, num, gen, key);
    const size_t clear = cr_decrypt(m, key, kn, buf, static_cast<size_t>(n));
    return text_bytes_utf8(buf, clear, hex, out, cap);
}

int crypt_stream(const ppdf_ctx *ctx, size_t dict_pos, const uint8_t *raw, size_t len, uint8_t **plain,
                 size_t *plain_len)
{
    const pdf_crypt *c = &ctx->crypt;
    if (c->state == 0) return 0;
    if (c->state != 1) return -1;
    if (c->stm_method == CR_IDENTITY || dict_pos >= ctx->file_size) return 0;
    size_t vp;
    char type[64] = "";
    if (dict_find(ctx, dict_pos, "Type", &vp)) read_name(ctx, vp, type, sizeof type);
    if (strcmp(type, "XRef") == 0) return 0;
    if (strcmp(type, "Metadata") == 0 && !c->encrypt_metadata) return 0;
    if (has_crypt_filter(ctx, dict_pos)) return 0;
    uint32_t num, gen;
    if (!object_id_at(ctx, dict_pos, &num, &gen)) return -1;
    uint8_t *out = static_cast<uint8_t *>(malloc(len > 0 ? len : 1));
    if (!out) return -1;
    if (len > 0) memcpy(out, raw, len);
    uint8_t key[32];
    const cr_method m = static_cast<cr_method>(c->stm_method);
    const size_t kn = cr_object_key(c->key, static_cast<size_t>(c->key_len), m, num, gen, key);
    *plain_len = cr_decrypt(m, key, kn, out, len);
    *plain = out;
    return 1;
}
