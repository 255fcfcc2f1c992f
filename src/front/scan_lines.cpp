// scan_lines.cpp - the exported entry that shows what OCR reads on page 1
// of a scan: the recognised lines of the whole page, with their sizes and
// places, for hosts such as "folionym info --layout".
#include <cstdlib>
#include <cstring>

#include <folionym/folionym.h>
#include "front/smart_scan.h"
#include "front/front_internal.h"
#include "layout/layout.h"
#include "ocr/ocr.h"
#include "pdf/pdf_internal.h"

namespace {

// The time for reading the page of one file.
constexpr int kOcrTimeMs = 30000;

struct lines_job {
    ppdf_layout_line *lines;
    int max;
    int n;  // lines written; 0 when page 1 needs no OCR, -1 failed
};

// Copies the line s into the host's record, its texts zero after the NUL.
void copy_line(const lay_line &s, ppdf_layout_line *d)
{
    const size_t tn = strnlen(s.text, sizeof d->text - 1);
    memset(d, 0, sizeof *d);
    memcpy(d->text, s.text, tn);
    d->size = s.size;
    d->x = s.x;
    d->y = s.y;
    d->width = s.width;
    d->page = s.page;
    d->angle = s.angle;
}

// Reads the whole of page 1 when it is a scan or shows text that cannot
// be read, while the document (whose bytes the images and fonts are
// decoded from) is open after its reading.
void read_lines(ppdf_ctx *ctx, lay_text *layout, lines_job *job)
{
    if (ctx->result->encrypted == 1) {
        set_error("PDF is encrypted and needs a password");
        job->n = -1;
        return;
    }
    // A page of text that cannot be read is read from its glyphs.
    glyph_page gp{nullptr, nullptr};
    const bool image = ocr_page_is_image(layout);
    if (!image && !glyph_page_read(ctx, layout, &gp)) {
        glyph_page_free(&gp);
        set_error("page 1 is no scan: it shows text");
        job->n = 0;
        return;
    }
    lay_text *o = static_cast<lay_text *>(malloc(sizeof(lay_text)));
    if (!o) {
        glyph_page_free(&gp);
        set_error("out of memory");
        job->n = -1;
        return;
    }
    ocr_region region = ocr_region::whole;
    char why[512];
    const int n = image ? ocr_read_page(ctx, layout, &region, kOcrTimeMs, o, why, sizeof why)
                        : ocr_read_page(ctx, gp.pics, &region, kOcrTimeMs, o, why, sizeof why, gp.glyphs);
    glyph_page_free(&gp);
    if (n < 0) {
        set_error("page 1 %s, and %s", image ? "is an image" : "shows text that cannot be read", why);
        job->n = -1;
    } else {
        job->n = n < job->max ? n : job->max;
        for (int i = 0; i < job->n; i++) copy_line(o->lines[i], &job->lines[i]);
        set_error("no error");
    }
    free(o);
}

} // namespace

int folionym_ocr_lines(const char *path, struct ppdf_layout_line *lines, int max_lines)
{
    if (!path || max_lines < 0 || (max_lines > 0 && !lines)) {
        set_error("no file or no room for lines given");
        return -1;
    }
    auto *result = static_cast<ppdf_result *>(malloc(sizeof(ppdf_result)));
    auto *layout = static_cast<lay_text *>(malloc(sizeof(lay_text)));
    lines_job job{lines, max_lines, -1};
    uint64_t too_large = 0;
    pdf_read_opts opts{};
    opts.smart = 1;
    opts.too_large = &too_large;
    pdf_doc *doc = nullptr;
    if (!result || !layout) {
        set_error("out of memory");
    } else if (!is_regular_file(path) || !(doc = pdf_open(path, &opts, result))) {
        set_read_error(path, too_large);
        job.n = -1;
    } else {
        layout_read_doc(doc, layout);
        read_lines(&doc->ctx, layout, &job);
        pdf_close(doc);
    }
    free(layout);
    free(result);
    return job.n;
}
