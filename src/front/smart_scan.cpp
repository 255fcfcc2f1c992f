// smart_scan.cpp - names for scanned documents: page 1 read with OCR when
// it is an image and neither the Info title nor any text gives a name.
// The recognised lines that read as words (smart_ocr_lines.cpp) go
// through the same title choice as text lines.
#include "front/smart_scan.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "front/smart_internal.h"
#include "layout/layout.h"
#include "ocr/ocr.h"
#include "ocr/ocr_plugin.h"
#include "pdf/pdf_internal.h"

namespace {

// The time for reading one file's page with OCR, both passes.
constexpr int kOcrTimeMs = 30000;

// The source of a name chosen from recognised lines.
const char *ocr_source(const char *source)
{
    if (strcmp(source, "page") == 0) return "ocr";
    if (strcmp(source, "date+page") == 0) return "date+ocr";
    return source;
}

} // namespace

// The OCR passes: the top of the page, then all of it.
bool read_scan(ppdf_ctx *ctx, const ppdf_result *r, const lay_text *lay, const lay_glyphs *glyphs, int strategy,
               char out[kNameBufSize])
{
    lay_text *o = static_cast<lay_text *>(malloc(sizeof(lay_text)));
    if (!o) {
        set_error("out of memory");
        return false;
    }
    const ocr_region passes[] = {ocr_region::top, ocr_region::whole};
    char why[512];
    int budget = kOcrTimeMs;
    for (ocr_region region : passes) {
        timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        const ocr_region asked = region;
        const int n = ocr_read_page(ctx, lay, &region, budget, o, why, sizeof why, glyphs);
        clock_gettime(CLOCK_MONOTONIC, &t1);
        budget -= static_cast<int>((t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_nsec - t0.tv_nsec) / 1000000);
        if (n < 0) {
            set_error("no meaningful name: page 1 is an image, and %s", why);
            free(o);
            return false;
        }
        // Only lines that read as words may name the page: what the
        // recognizer makes of a screenshot, a table or a picture may not.
        // The top of a screenshot or a table shows that the rest is too.
        const int kept = n > 0 ? keep_readable_lines(o) : 0;
        if (kept < 0) break;
        if (kept > 0 && smart_stem(r, o, strategy, out) && strcmp(g_name_source, "date") != 0) {
            g_name_source = ocr_source(g_name_source);
            free(o);
            return true;
        }
        if (asked == ocr_region::top && region == ocr_region::whole) break;  // read whole already
    }
    free(o);
    set_error("no meaningful name: page 1 is an image, and OCR found no usable title on it");
    return false;
}

void scan_after_layout(ppdf_ctx *ctx, lay_text *layout, void *user)
{
    scan_job *job = static_cast<scan_job *>(user);
    const ppdf_result *r = ctx->result;
    if (r->encrypted == 1) return;
    job->done = 1;
    const int strategy = job->strategy & kStrategyMask;
    // A name of the date alone (date+title without a title) is worth the
    // OCR of a title.
    job->ok = smart_stem(r, layout, strategy, job->stem);
    if (job->ok && strcmp(g_name_source, "date") != 0) return;
    if (!ocr_page_is_image(layout)) {
        if (!job->ok) scan_unreadable_text(ctx, layout, job);
        return;
    }
    if (!ocr_api()) {
        if (job->ok) return;
        set_error("no meaningful name: page 1 is an image (a scan without text) and %s; install %s (built "
                  "beside libfolionym.so when Tesseract is found, see scripts/deps.sh) to read it with OCR",
                  ocr_unavailable(), FOLIONYM_OCR_FILE);
        return;
    }
    char stem[kNameBufSize];
    if (read_scan(ctx, r, layout, nullptr, strategy, stem)) {
        memcpy(job->stem, stem, sizeof stem);
        job->ok = 1;
    } else if (job->ok) {
        // The date alone is still a name.
        g_name_source = "date";
    }
}

int scan_stem(const scan_job *job, const ppdf_result *r, const lay_text *lay, char out[kNameBufSize])
{
    if (!job->done) return smart_stem(r, lay, job->strategy & kStrategyMask, out);
    memcpy(out, job->stem, kNameBufSize);
    return job->ok;
}
