// layout_api.cpp - the exported entry of the layout reading: the lines of a
// file's first pages for hosts such as "folionym info --layout".
#include <cstring>
#include <new>

#include "layout/layout.h"
#include "pdf/pdf_internal.h"
#include <folionym/pdf_parse.h>

// Both records are large (the parse result some 200 KB, the layout reading
// some 450 KB): they live on the heap for the call.  The file is read with
// the best-name mode's reader options, the reading this shows the lines of:
// so an encrypted file that opens with the empty password is decrypted.
int ppdf_layout(const char *path, ppdf_layout_line *lines, int max_lines)
{
    if (!path || max_lines < 0 || (max_lines > 0 && !lines)) return -1;
    ppdf_result *r = new (std::nothrow) ppdf_result;
    lay_text *t = new (std::nothrow) lay_text;
    int n = -1;
    pdf_read_opts smart{};
    smart.smart = 1;
    if (r && t && layout_read_file(path, &smart, r, t)) {
        n = t->line_count < max_lines ? t->line_count : max_lines;
        for (int i = 0; i < n; i++) {
            const lay_line &s = t->lines[i];
            ppdf_layout_line &d = lines[i];
            // The record's texts are NUL-terminated; the host's are zero
            // after the NUL as well.
            const size_t tn = strnlen(s.text, sizeof d.text - 1), fn = strnlen(s.font, sizeof d.font - 1);
            memcpy(d.text, s.text, tn);
            memset(d.text + tn, 0, sizeof d.text - tn);
            memcpy(d.font, s.font, fn);
            memset(d.font + fn, 0, sizeof d.font - fn);
            d.size = s.size;
            d.x = s.x;
            d.y = s.y;
            d.width = s.width;
            d.page = s.page;
            d.angle = s.angle;
        }
    }
    delete r;
    delete t;
    return n;
}
