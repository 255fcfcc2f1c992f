// ocr_tess.cpp - the recognizer of libfolionym-ocr.so: Tesseract through
// its C interface.  Each thread keeps its engine for the language it was
// started with (starting one reads the language data, a good part of a
// second); a page found turned by the orientation detection (when its
// data is installed) is turned upright before it is read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <tesseract/capi.h>

#include "ocr/plugin/plugin.h"

namespace {

struct engine {
    TessBaseAPI *api = nullptr;
    char lang[64] = "";
    TessBaseAPI *osd = nullptr;
    int osd_state = 0;  // 0 not tried, 1 ready, -1 not installed
    ~engine()
    {
        if (api) TessBaseAPIDelete(api);
        if (osd) TessBaseAPIDelete(osd);
    }
};

thread_local engine t_engine;

TessBaseAPI *engine_for(const char *lang, char *why, size_t cap)
{
    engine &e = t_engine;
    if (e.api && strcmp(e.lang, lang) == 0) return e.api;
    if (e.api) TessBaseAPIDelete(e.api);
    e.api = TessBaseAPICreate();
    // Tesseract's notes on what it guessed or could not load go to its
    // debug file, not to the host's standard error (the reason below says
    // what failed).
    if (e.api) TessBaseAPISetVariable(e.api, "debug_file", "/dev/null");
    if (!e.api || TessBaseAPIInit3(e.api, nullptr, lang) != 0) {
        if (e.api) TessBaseAPIDelete(e.api);
        e.api = nullptr;
        say(why, cap, "no Tesseract data for the language \"%s\" (install tesseract-ocr-%s)", lang, lang);
        return nullptr;
    }
    snprintf(e.lang, sizeof e.lang, "%s", lang);
    // Sauvola's local thresholds: scans and photographs of pages are lit
    // unevenly, and one threshold for the whole page loses text in the
    // darker part.
    TessBaseAPISetVariable(e.api, "thresholding_method", "2");
    TessBaseAPISetPageSegMode(e.api, tesseract::PSM_AUTO);
    return e.api;
}

// The clockwise turn that makes the page upright, 0 when it is or when
// orientation detection is not installed or not sure.
int upright_turn(const unsigned char *grey, int w, int h, int dpi)
{
    engine &e = t_engine;
    if (e.osd_state == 0) {
        e.osd = TessBaseAPICreate();
        if (e.osd) TessBaseAPISetVariable(e.osd, "debug_file", "/dev/null");
        e.osd_state = e.osd && TessBaseAPIInit3(e.osd, nullptr, "osd") == 0 ? 1 : -1;
        if (e.osd_state == 1) TessBaseAPISetPageSegMode(e.osd, tesseract::PSM_OSD_ONLY);
    }
    if (e.osd_state != 1) return 0;
    TessBaseAPISetImage(e.osd, grey, w, h, 1, w);
    TessBaseAPISetSourceResolution(e.osd, dpi);
    int deg = 0;
    float conf = 0, script_conf = 0;
    if (!TessBaseAPIDetectOrientationScript(e.osd, &deg, &conf, nullptr, &script_conf)) deg = 0;
    TessBaseAPIClear(e.osd);
    // Detection on a page of little text guesses; below this it is left.
    if (conf < 2.0f) return 0;
    return (360 - deg) % 360;
}

// grey turned clockwise by turn degrees into out; *w and *h become the
// turned size.
void turn(const unsigned char *grey, int *w, int *h, int turn_deg, std::vector<unsigned char> *out)
{
    const int W = *w, H = *h;
    out->resize(static_cast<size_t>(W) * H);
    unsigned char *o = out->data();
    const int ow = turn_deg == 180 ? W : H;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int nx, ny;
            if (turn_deg == 90) nx = H - 1 - y, ny = x;
            else if (turn_deg == 180) nx = W - 1 - x, ny = H - 1 - y;
            else nx = y, ny = W - 1 - x;
            o[static_cast<size_t>(ny) * ow + nx] = grey[static_cast<size_t>(y) * W + x];
        }
    if (turn_deg != 180) {
        *w = H;
        *h = W;
    }
}

} // namespace

int ocr_recognize(const unsigned char *grey, int w, int h, int dpi, const char *lang, int time_ms,
                  folionym_ocr_word **words, int *count, int *turned, char *why, size_t cap)
{
    *words = nullptr;
    *count = 0;
    *turned = 0;
    TessBaseAPI *api = engine_for(lang && *lang ? lang : "eng", why, cap);
    if (!api) return 0;
    std::vector<unsigned char> upright;
    const int t = upright_turn(grey, w, h, dpi);
    if (t) {
        turn(grey, &w, &h, t, &upright);
        grey = upright.data();
        *turned = t;
    }
    TessBaseAPISetImage(api, grey, w, h, 1, w);
    TessBaseAPISetSourceResolution(api, dpi);
    ETEXT_DESC *monitor = TessMonitorCreate();
    if (monitor && time_ms > 0) TessMonitorSetDeadlineMSecs(monitor, time_ms);
    const int rc = TessBaseAPIRecognize(api, monitor);
    if (monitor) TessMonitorDelete(monitor);
    if (rc != 0) {
        TessBaseAPIClear(api);
        say(why, cap, "the OCR did not finish within %d ms", time_ms);
        return 0;
    }
    std::vector<folionym_ocr_word> got;
    TessResultIterator *ri = TessBaseAPIGetIterator(api);
    int line = -1;
    int bx0 = -1, by0 = 0, bx1 = -1, by1 = 0;  // the current line's baseline
    if (ri) {
        const TessPageIterator *pi = TessResultIteratorGetPageIterator(ri);
        do {
            if (TessPageIteratorIsAtBeginningOf(pi, tesseract::RIL_TEXTLINE)) {
                line++;
                if (!TessPageIteratorBaseline(pi, tesseract::RIL_TEXTLINE, &bx0, &by0, &bx1, &by1)) bx0 = bx1 = -1;
            }
            char *text = TessResultIteratorGetUTF8Text(ri, tesseract::RIL_WORD);
            folionym_ocr_word wd{};
            if (text && *text && TessPageIteratorBoundingBox(pi, tesseract::RIL_WORD, &wd.x0, &wd.y0, &wd.x1, &wd.y1)) {
                wd.line = line < 0 ? 0 : line;
                const int cx = (wd.x0 + wd.x1) / 2;
                wd.base_y = bx1 != bx0 ? by0 + (by1 - by0) * (cx - bx0) / (bx1 - bx0) : wd.y1;
                wd.confidence = TessResultIteratorConfidence(ri, tesseract::RIL_WORD);
                snprintf(wd.text, sizeof wd.text, "%s", text);
                got.push_back(wd);
            }
            if (text) TessDeleteText(text);
        } while (TessResultIteratorNext(ri, tesseract::RIL_WORD));
        TessResultIteratorDelete(ri);
    }
    TessBaseAPIClear(api);
    if (!got.empty()) {
        *words = static_cast<folionym_ocr_word *>(malloc(got.size() * sizeof(folionym_ocr_word)));
        if (!*words) return say(why, cap, "out of memory"), 0;
        memcpy(*words, got.data(), got.size() * sizeof(folionym_ocr_word));
        *count = static_cast<int>(got.size());
    }
    return 1;
}
