/* c_cmap_test.c - the exported decoding records keep the layout that
   hosts were built against, and a host that owns its records (a table on
   its stack, the items of a map the library filled, read with that
   layout) decodes through the exported functions.  The layout is a copy
   of the records as first published; a field added to, moved in or
   resized in one of them shows here. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <folionym/cmap.h>

/* The records as hosts were built against them. */
struct host_char {
    uint32_t code;
    char text[16];
};

struct host_range {
    uint32_t lo;
    uint32_t hi;
    int32_t base;
    char (*texts)[16];
};

struct host_font {
    char name[64];
    int32_t code_bytes;
    int32_t code_bytes_fixed;
    int32_t has_map;
    struct host_char *chars;
    int32_t nchars;
    int32_t cap_chars;
    struct host_range *ranges;
    int32_t nranges;
    int32_t cap_ranges;
};

struct host_map {
    struct host_font *items;
    int32_t count;
    int32_t capacity;
};

struct layout_case {
    const char *what;
    size_t got, want;
};

#define SAME_SIZE(lib, host) {"sizeof " #lib, sizeof(lib), sizeof(struct host)}
#define SAME_FIELD(lib, host, field) {#lib "." #field, offsetof(lib, field), offsetof(struct host, field)}

static int check_layout(void)
{
    const struct layout_case cases[] = {
        SAME_SIZE(pf_char, host_char),
        SAME_FIELD(pf_char, host_char, code),
        SAME_FIELD(pf_char, host_char, text),
        SAME_SIZE(pf_range, host_range),
        SAME_FIELD(pf_range, host_range, lo),
        SAME_FIELD(pf_range, host_range, hi),
        SAME_FIELD(pf_range, host_range, base),
        SAME_FIELD(pf_range, host_range, texts),
        SAME_SIZE(pf_font, host_font),
        SAME_FIELD(pf_font, host_font, name),
        SAME_FIELD(pf_font, host_font, code_bytes),
        SAME_FIELD(pf_font, host_font, code_bytes_fixed),
        SAME_FIELD(pf_font, host_font, has_map),
        SAME_FIELD(pf_font, host_font, chars),
        SAME_FIELD(pf_font, host_font, nchars),
        SAME_FIELD(pf_font, host_font, cap_chars),
        SAME_FIELD(pf_font, host_font, ranges),
        SAME_FIELD(pf_font, host_font, nranges),
        SAME_FIELD(pf_font, host_font, cap_ranges),
        SAME_SIZE(fm_map, host_map),
        SAME_FIELD(fm_map, host_map, items),
        SAME_FIELD(fm_map, host_map, count),
        SAME_FIELD(fm_map, host_map, capacity),
    };
    int bad = 0;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        if (cases[i].got != cases[i].want) {
            fprintf(stderr, "%s: %zu, hosts have %zu\n", cases[i].what, cases[i].got, cases[i].want);
            bad = 1;
        }
    return bad;
}

/* Single mappings (one of them a 15-byte text, one a code point beyond
   the BMP) and a range. */
static const char kCmap[] =
    "begincodespacerange <00> <FF> endcodespacerange\n"
    "3 beginbfchar <41> <0061> <42> <20AC20AC20AC20AC20AC> <43> <D835DC9C> endbfchar\n"
    "1 beginbfrange <30> <32> <2460> endbfrange\n";

static const unsigned char kShown[] = "AB0C2Z";
/* a, five euro signs, circled 1, script capital A, circled 3, and the
   unmapped printable Z as itself. */
static const char kText[] = "a\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                            "\xE2\x91\xA0\xF0\x9D\x92\x9C\xE2\x91\xA2Z";
/* Into 8 bytes, texts that do not fit whole are left out. */
static const char kText8[] = "a\xE2\x91\xA0Z";

/* Fills f with kCmap, finalises it and decodes kShown whole and into 8
   bytes; 0 when both read as they should. */
static int fill_and_decode(pf_font *f, const char *who)
{
    char out[64], small[8];
    pf_parse_tounicode(f, (const uint8_t *)kCmap, sizeof kCmap - 1);
    pf_finalize(f);
    size_t n = pf_decode(f, kShown, sizeof kShown - 1, out, sizeof out);
    if (n != strlen(kText) || strcmp(out, kText) != 0) {
        fprintf(stderr, "%s: decoded \"%s\" (%zu bytes)\n", who, out, n);
        return 1;
    }
    n = pf_decode(f, kShown, sizeof kShown - 1, small, sizeof small);
    if (n != strlen(kText8) || strcmp(small, kText8) != 0) {
        fprintf(stderr, "%s: decoded into 8 bytes \"%s\" (%zu bytes)\n", who, small, n);
        return 1;
    }
    /* The texts a host reads stay NUL-terminated within their slots. */
    for (int32_t i = 0; i < f->nchars; i++)
        if (!memchr(f->chars[i].text, 0, sizeof f->chars[i].text)) {
            fprintf(stderr, "%s: text of code %u is not terminated\n", who, (unsigned)f->chars[i].code);
            return 1;
        }
    return 0;
}

/* A zeroed table of the hosts' size on the stack, guarded on both sides:
   the library must neither write past it nor need more of it. */
static int check_host_table(void)
{
    struct {
        unsigned char before[32];
        struct host_font font;
        unsigned char after[64];
    } host;
    memset(&host, 0, sizeof host);
    memset(host.before, 0xA5, sizeof host.before);
    memset(host.after, 0xA5, sizeof host.after);
    pf_font *f = (pf_font *)(void *)&host.font;
    int bad = fill_and_decode(f, "table on the stack");
    fm_map owner = {f, 1, 1};
    fm_clear(&owner);
    for (size_t i = 0; i < sizeof host.after; i++)
        if (host.before[i % sizeof host.before] != 0xA5 || host.after[i] != 0xA5) {
            fprintf(stderr, "table on the stack: a byte beside it was written\n");
            return 1;
        }
    return bad;
}

/* The items of a map the library allocates, indexed with the hosts'
   size. */
static int check_host_map(void)
{
    fm_map map;
    fm_init(&map);
    const char *names[] = {"F1", "F2", "F3"};
    for (int i = 0; i < 3; i++)
        if (!fm_add(&map, names[i])) return 1;
    int bad = fill_and_decode(fm_find(&map, "F2"), "font of a map");
    const struct host_font *items = (const struct host_font *)(const void *)map.items;
    for (int i = 0; i < 3; i++)
        if (strcmp(items[i].name, names[i]) != 0 || items[i].code_bytes != 1 || items[i].has_map != (i == 1)) {
            fprintf(stderr, "font %d of a map as hosts index it: \"%.63s\"\n", i, items[i].name);
            bad = 1;
        }
    if (items[1].nchars != 3 || items[1].nranges != 1 || items[1].chars[0].code != 0x41 ||
        strcmp(items[1].chars[0].text, "a") != 0)
        bad = 1;
    fm_free(&map);
    return bad;
}

int main(void)
{
    const int bad = check_layout() | check_host_table() << 1 | check_host_map() << 2;
    if (bad) return bad;
    puts("ok");
    return 0;
}
