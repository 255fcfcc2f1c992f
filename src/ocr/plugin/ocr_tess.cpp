// ocr_tess.cpp - the recognizer of libfolionym-ocr.so: Tesseract through
// its C interface.  Each thread keeps its engine for the language it was
// started with (starting one reads the language data, a good part of a
// second); a page found turned by the orientation detection (when its
// data is installed) is turned upright before it is read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <tesseract/capi.h>

#include "ocr/plugin/plugin.h"

namespace {

struct engine {
    TessBaseAPI *api = nullptr;
    char lang[96] = "";
    TessBaseAPI *osd = nullptr;
    int osd_state = 0;  // 0 not tried, 1 ready, -1 not installed
    ~engine()
    {
        if (api) TessBaseAPIDelete(api);
        if (osd) TessBaseAPIDelete(osd);
    }
};

thread_local engine t_engine;

// Title pages in the common Latin-script languages carry accented
// letters that English data reads as look-alikes (é as e, ß as B); with
// their data added, Tesseract tries them on the words English reads
// unsure.  Each one costs time on such words, so at most a few, in this
// order, of those installed.
constexpr const char *kLatinLangs[] = {"fra", "deu", "spa", "ita", "por", "nld", "pol", "ces", "tur", "hun"};
constexpr int kMostAdded = 5;

// English and the installed languages of the list above: what a page is
// read in when the caller names no language.
const char *installed_langs()
{
    static const std::string langs = [] {
        std::string out = "eng";
        TessBaseAPI *probe = TessBaseAPICreate();
        if (!probe) return out;
        TessBaseAPISetVariable(probe, "debug_file", "/dev/null");
        if (TessBaseAPIInit3(probe, nullptr, "eng") == 0) {
            char **have = TessBaseAPIGetAvailableLanguagesAsVector(probe);
            int added = 0;
            for (const char *l : kLatinLangs) {
                for (char **h = have; h && *h && added < kMostAdded; h++)
                    if (strcmp(*h, l) == 0) {
                        out += '+';
                        out += l;
                        added++;
                        break;
                    }
            }
            TessDeleteTextArray(have);
        }
        TessBaseAPIDelete(probe);
        return out;
    }();
    return langs.c_str();
}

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

// The clockwise turn that makes the page upright, -1 when orientation
// detection is not installed or not sure (a page of a few lines).
int upright_turn(const unsigned char *grey, int w, int h, int dpi)
{
    engine &e = t_engine;
    if (e.osd_state == 0) {
        e.osd = TessBaseAPICreate();
        if (e.osd) TessBaseAPISetVariable(e.osd, "debug_file", "/dev/null");
        e.osd_state = e.osd && TessBaseAPIInit3(e.osd, nullptr, "osd") == 0 ? 1 : -1;
        if (e.osd_state == 1) TessBaseAPISetPageSegMode(e.osd, tesseract::PSM_OSD_ONLY);
    }
    if (e.osd_state != 1) return -1;
    TessBaseAPISetImage(e.osd, grey, w, h, 1, w);
    TessBaseAPISetSourceResolution(e.osd, dpi);
    int deg = 0;
    float conf = 0, script_conf = 0;
    const bool found = TessBaseAPIDetectOrientationScript(e.osd, &deg, &conf, nullptr, &script_conf);
    TessBaseAPIClear(e.osd);
    // Detection on a page of little text guesses; below this it is left.
    if (!found || conf < 2.0f) return -1;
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

// Recognises the words of grey (w x h) within time_ms into *got, and
// marks in *known those the recognizer's dictionary has; false when the
// time ran out.
bool read_words(TessBaseAPI *api, const unsigned char *grey, int w, int h, int dpi, int time_ms,
                std::vector<folionym_ocr_word> *got, std::vector<char> *known)
{
    TessBaseAPISetImage(api, grey, w, h, 1, w);
    TessBaseAPISetSourceResolution(api, dpi);
    ETEXT_DESC *monitor = TessMonitorCreate();
    if (monitor && time_ms > 0) TessMonitorSetDeadlineMSecs(monitor, time_ms);
    const int rc = TessBaseAPIRecognize(api, monitor);
    if (monitor) TessMonitorDelete(monitor);
    if (rc != 0) {
        TessBaseAPIClear(api);
        return false;
    }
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
                got->push_back(wd);
                known->push_back(TessResultIteratorWordIsFromDictionary(ri) != 0);
            }
            if (text) TessDeleteText(text);
        } while (TessResultIteratorNext(ri, tesseract::RIL_WORD));
        TessResultIteratorDelete(ri);
    }
    TessBaseAPIClear(api);
    return true;
}

// How well words read: their characters weighted by the recognizer's
// confidence (0-100), and that confidence on average.  Text read upside
// down comes back as words of little confidence, and of letters that
// look alike turned round (u and n, p and d) that are seldom words of
// the language: a word its dictionary has counts in full, another one a
// third.  Words read down a page lying on its side stand taller than
// wide, and count for nothing (and lower the average: such a reading is
// not sure).
constexpr double kUnknownWord = 1.0 / 3;
struct reading_quality {
    double weighted = 0, mean = 0;
};
reading_quality quality_of(const std::vector<folionym_ocr_word> &words, const std::vector<char> &known)
{
    reading_quality q;
    double chars = 0, conf = 0;
    for (size_t i = 0; i < words.size(); i++) {
        const folionym_ocr_word &w = words[i];
        const double n = static_cast<double>(strlen(w.text));
        chars += n;
        if (n >= 3 && (w.y1 - w.y0) * 2 > (w.x1 - w.x0) * 3) continue;
        conf += n * w.confidence;
        q.weighted += n * w.confidence * (known[i] ? 1 : kUnknownWord);
    }
    q.mean = chars > 0 ? conf / chars : 0;
    return q;
}

// A reading this sure needs no other turn tried.
constexpr double kSureMean = 75;

// grey (w x h) at half the resolution, each pixel the average of four.
std::vector<unsigned char> halved(const unsigned char *grey, int w, int h, int *sw, int *sh)
{
    *sw = w / 2;
    *sh = h / 2;
    std::vector<unsigned char> out(static_cast<size_t>(*sw) * *sh);
    for (int y = 0; y < *sh; y++) {
        const unsigned char *a = grey + static_cast<size_t>(2 * y) * w, *b = a + w;
        for (int x = 0; x < *sw; x++)
            out[static_cast<size_t>(y) * *sw + x] =
                static_cast<unsigned char>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
    }
    return out;
}

double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

// The page is read as orientation detection finds it upright (as it is
// when detection is not sure or not installed) and, while that reading
// is unsure, turned the other ways: the best reading is kept.
int ocr_recognize(const unsigned char *grey, int w, int h, int dpi, const char *lang, int time_ms,
                  folionym_ocr_word **words, int *count, int *turned, char *why, size_t cap)
{
    *words = nullptr;
    *count = 0;
    *turned = 0;
    TessBaseAPI *api = engine_for(lang && *lang ? lang : installed_langs(), why, cap);
    if (!api) return 0;
    const double start = now_ms();
    std::vector<unsigned char> straight(grey, grey + static_cast<size_t>(w) * h);
    if (deskew(straight.data(), w, h)) grey = straight.data();
    // The detected turn first.  When that reading is not sure (detection
    // on a page of a few lines, or a skewed one, can be wrong with some
    // confidence), every turn is read at half the resolution, which tells
    // text read the right way up from text read turned at a fraction of
    // the cost, and the best one is read in full.
    const int detected = std::max(0, upright_turn(grey, w, h, dpi));
    int tries[4] = {detected};
    int ntries = 1;
    for (int t : {0, 180, 90, 270})
        if (t != detected) tries[ntries++] = t;
    std::vector<folionym_ocr_word> best;
    std::vector<char> known;
    std::vector<unsigned char> turned_px;
    const auto read_turn = [&](const unsigned char *px, int pw, int ph, int pdpi, int t,
                               std::vector<folionym_ocr_word> *got, std::vector<char> *dict) {
        const int left = time_ms - static_cast<int>(now_ms() - start);
        if (left <= 0) return false;
        if (t) {
            turn(px, &pw, &ph, t, &turned_px);
            px = turned_px.data();
        }
        return read_words(api, px, pw, ph, pdpi, left, got, dict);
    };
    if (!read_turn(grey, w, h, dpi, detected, &best, &known))
        return say(why, cap, "the OCR did not finish within %d ms", time_ms), 0;
    *turned = detected;
    if (quality_of(best, known).mean < kSureMean && w >= 64 && h >= 64) {
        int sw = 0, sh = 0;
        const std::vector<unsigned char> small = halved(grey, w, h, &sw, &sh);
        double best_q = -1;
        int winner = -1;
        for (int i = 0; i < ntries; i++) {
            std::vector<folionym_ocr_word> got;
            std::vector<char> dict;
            if (!read_turn(small.data(), sw, sh, dpi / 2, tries[i], &got, &dict)) break;
            const reading_quality q = quality_of(got, dict);
            if (q.weighted > best_q) {
                best_q = q.weighted;
                winner = tries[i];
                if (q.mean >= kSureMean) break;
            }
        }
        std::vector<folionym_ocr_word> got;
        std::vector<char> dict;
        if (winner >= 0 && winner != detected && read_turn(grey, w, h, dpi, winner, &got, &dict)) {
            best.swap(got);
            *turned = winner;
        }
    }
    if (!best.empty()) {
        *words = static_cast<folionym_ocr_word *>(malloc(best.size() * sizeof(folionym_ocr_word)));
        if (!*words) return say(why, cap, "out of memory"), 0;
        memcpy(*words, best.data(), best.size() * sizeof(folionym_ocr_word));
        *count = static_cast<int>(best.size());
    }
    return 1;
}
