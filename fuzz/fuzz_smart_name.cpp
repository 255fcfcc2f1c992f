// fuzz_smart_name.cpp - libFuzzer target for the best-name mode's choice
// and cleaning of a name: the input's first line is the Info title, the
// others are layout lines whose first two bytes give size and place.  The
// names that come out must keep the mode's promises, else the target
// traps: at most 200 bytes of well-formed UTF-8, no control or invisible
// character, nothing hidden or option-like, and meaningful by its rules.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "front/smart_internal.h"
#include "layout/layout.h"

namespace {

// Date and title may be a date alone: "2009-03-15".
bool date_only(const char *name)
{
    if (strlen(name) != 10) return false;
    for (int i = 0; i < 10; i++)
        if (i == 4 || i == 7 ? name[i] != '-' : name[i] < '0' || name[i] > '9') return false;
    return true;
}

void check(const char *name, bool titled)
{
    size_t n = strlen(name);
    if (n > kStemMax) __builtin_trap();
    if (n == 0) return;
    if (name[0] == '.' || name[0] == '-' || name[0] == ' ') __builtin_trap();
    if (name[n - 1] == '.' || name[n - 1] == ' ') __builtin_trap();
    for (size_t i = 0; name[i];) {
        uint32_t cp = utf8_next(name, &i);
        if (cp == 0xFFFD && titled) __builtin_trap();
        if (cp_is_invisible(cp)) __builtin_trap();
        if (strchr("/\\:*?\"<>|%", static_cast<int>(cp)) && cp < 0x80 && cp) __builtin_trap();
    }
    if (titled && smart_refusal(name) && !date_only(name)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ppdf_result r;
    static lay_text lay;
    memset(&r, 0, sizeof r);
    memset(&lay, 0, sizeof lay);
    lay.page_count = 2;
    lay.pages[0] = {612, 792};
    lay.pages[1] = {612, 792};
    const char *p = reinterpret_cast<const char *>(data);
    const char *end = p + size;
    const char *nl = static_cast<const char *>(memchr(p, '\n', size));
    size_t tl = static_cast<size_t>((nl ? nl : end) - p);
    if (tl >= sizeof r.title) tl = sizeof r.title - 1;
    memcpy(r.title, p, tl);
    p = nl ? nl + 1 : end;
    while (p + 2 < end && lay.line_count < LAY_MAX_LINES) {
        lay_line &l = lay.lines[lay.line_count++];
        uint8_t a = static_cast<uint8_t>(p[0]), b = static_cast<uint8_t>(p[1]);
        l.size = 4 + (a & 0x3F);
        l.y = 20 + b * 3.0;
        l.x = 72 + (a >> 6) * 40;
        l.page = b & 1 ? 1 : 0;
        // Damaged files may give any number.
        if (a == 0xFF) l.size = __builtin_nan("");
        if (b == 0xFF) l.y = __builtin_inf();
        p += 2;
        nl = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        size_t n = static_cast<size_t>((nl ? nl : end) - p);
        if (n >= sizeof l.text) n = sizeof l.text - 1;
        memcpy(l.text, p, n);
        l.width = 5.0 * static_cast<double>(n);
        p = nl ? nl + 1 : end;
        if (lay.line_count < PPDF_MAX_LINES) {
            ppdf_line &pl = r.lines[r.line_count++];
            memcpy(pl.text, l.text, sizeof pl.text);
            pl.font_size = l.size;
        }
    }
    char out[kNameBufSize];
    for (int strategy = 0; strategy < 3; strategy++) {
        if (smart_stem(&r, &lay, strategy, out)) check(out, true);
        else if (out[0]) __builtin_trap();
    }
    smart_clean(r.title, out);
    check(out, false);
    return 0;
}
