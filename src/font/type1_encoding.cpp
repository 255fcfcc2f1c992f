// type1_encoding.cpp - the built-in encoding of an embedded Type 1 font
// program, read from its cleartext part: TeX's fonts (OT1, T1, OMS ...)
// carry their code -> glyph name table there and nowhere else.
#include <cstring>

#include "common/chars.h"
#include "font/font_internal.h"

namespace {

// PostScript's white space, NUL included.
bool is_space(uint8_t c)
{
    return c == 0 || ch_space(c);
}

enum tok_kind { t_end, t_word, t_name, t_open_proc, t_close_proc, t_other };

struct token {
    tok_kind kind = t_end;
    std::string_view text; // the word, or the name without its slash
};

// A one-pass PostScript tokenizer over the cleartext.  Strings, hex
// strings and comments are skipped whole (a copyright notice may hold any
// text); every step consumes at least one byte, so the walk is linear.
struct lexer {
    const uint8_t *p;
    const uint8_t *end;

    std::string_view run()
    {
        const uint8_t *start = p;
        while (p < end && !ch_ps_delim(*p)) p++;
        return {reinterpret_cast<const char *>(start), static_cast<size_t>(p - start)};
    }

    void skip_string()
    {
        int depth = 1;
        p++;
        while (p < end && depth > 0) {
            if (*p == '\\') {
                p += (end - p >= 2) ? 2 : 1;
                continue;
            }
            if (*p == '(') depth++;
            if (*p == ')') depth--;
            p++;
        }
    }

    token next()
    {
        for (;;) {
            while (p < end && is_space(*p)) p++;
            if (p >= end) return {};
            uint8_t c = *p;
            if (c == '%') {
                while (p < end && *p != '\n' && *p != '\r') p++;
                continue;
            }
            if (c == '(') {
                skip_string();
                return {t_other, {}};
            }
            if (c == '<' && end - p >= 2 && p[1] == '<') {
                p += 2;
                return {t_other, {}};
            }
            if (c == '<') {
                while (p < end && *p != '>') p++;
                if (p < end) p++;
                return {t_other, {}};
            }
            if (c == '/') {
                p++;
                return {t_name, run()};
            }
            if (c == '{' || c == '}') {
                p++;
                return {c == '{' ? t_open_proc : t_close_proc, {}};
            }
            if (ch_ps_delim(c)) {
                p++;
                return {t_other, {}};
            }
            return {t_word, run()};
        }
    }
};

// A code 0..255 written as a plain decimal integer, or -1.
int code_of(std::string_view s)
{
    if (s.empty() || s.size() > 3) return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v <= 255 ? v : -1;
}

// Stores name at code, counting codes that had none; names that do not
// fit and .notdef leave the code unassigned.
void set_name(char (*names)[kType1NameCap], int code, std::string_view name, int *count)
{
    bool had = names[code][0] != 0;
    if (name.empty() || name.size() >= kType1NameCap || name == ".notdef") {
        if (had) (*count)--;
        names[code][0] = 0;
        return;
    }
    memcpy(names[code], name.data(), name.size());
    names[code][name.size()] = 0;
    if (!had) (*count)++;
}

} // namespace

// Finds the literal /Encoding outside procedures, then either the word
// StandardEncoding or the "dup CODE /NAME put" statements up to the
// closing def.  The encrypted part after eexec holds no encoding, so the
// reading stops there.  A PFB segment header (0x80 0x01 and a length) in
// front of the program, which some producers embed, is stepped over.
int type1_builtin_encoding(std::span<const uint8_t> program, char (*names)[kType1NameCap])
{
    for (int i = 0; i < 256; i++) names[i][0] = 0;
    const uint8_t *p = program.data();
    size_t n = program.size();
    if (n >= 6 && p[0] == 0x80 && p[1] == 0x01) {
        p += 6;
        n -= 6;
    }
    lexer lx{p, p + n};
    int depth = 0;
    token t;
    for (;;) {
        t = lx.next();
        if (t.kind == t_end) return 0;
        if (t.kind == t_word && t.text == "eexec") return 0;
        if (t.kind == t_open_proc) depth++;
        if (t.kind == t_close_proc && depth > 0) depth--;
        if (t.kind == t_name && t.text == "Encoding" && depth == 0) break;
    }
    int count = 0;
    t = lx.next();
    if (t.kind == t_word && t.text == "StandardEncoding") {
        for (int code = 0; code < 256; code++) {
            const char *g = base_encoding_glyph(base_encoding::standard, static_cast<uint8_t>(code));
            if (g) set_name(names, code, g, &count);
        }
        return count;
    }
    // The last three tokens before the current one: dup, the code, the name.
    token prev[3];
    depth = 0;
    for (; t.kind != t_end; t = lx.next()) {
        if (t.kind == t_open_proc) depth++;
        if (t.kind == t_close_proc && depth > 0) depth--;
        if (t.kind == t_word && depth == 0 && (t.text == "def" || t.text == "eexec")) break;
        if (t.kind == t_word && t.text == "put" && prev[0].kind == t_word && prev[0].text == "dup" &&
            prev[1].kind == t_word && prev[2].kind == t_name) {
            int code = code_of(prev[1].text);
            if (code >= 0) set_name(names, code, prev[2].text, &count);
        }
        prev[0] = prev[1];
        prev[1] = prev[2];
        prev[2] = t;
    }
    return count;
}
