// ocr_page.cpp - reads page 1 of a scan: its images decoded and composed
// into a raster at a resolution fit for OCR (the top part of the page
// first, where titles are), recognised by the OCR part, and the words
// built into lines with their sizes and places in points, as the layout
// reading gives them for text, so that the same title choice applies.
#include "ocr/ocr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "image/image.h"
#include "layout/layout.h"
#include "ocr/ocr_plugin.h"
#include "render/raster.h"

namespace {

constexpr double kDpi = 300;
constexpr int64_t kMaxRasterPixels = 40ll << 20;
// The share of the page height read first, and how much taller a band
// of ink below it must be to be read first instead.
constexpr double kTopShare = 0.4;
constexpr double kLowerLarger = 1.25;
// An image at least this share of the page wide is a strip of a scan.
constexpr double kStripWidth = 0.9;
// Lines (on average) and words the recognizer is less sure of than this
// are noise (specks, pictures, ruled lines read as letters).
constexpr float kMinConfidence = 50.0f;
constexpr float kMinWordConfidence = 20.0f;
// Lines read this much less sure than the page's surest line.
constexpr float kUnsureBelowBest = 20.0f;
// A gap between words of a line, as a share of its size: a tighter one
// falls within a word.
constexpr double kWordSpace = 0.12;
// A tile whose surroundings' commonest grey lies below this is a dark,
// coloured or grey ground (a black slide among them: an inch and a half
// around a tile is mostly paper even inside large type).
constexpr int kDarkGround = 160;

double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The share of the page that the images of page 1 cover: the largest
// image's placed box, or the boxes of the images as wide as the page
// added up (scanners write a page as one image or as strips of it).
double image_cover(const lay_text *lay)
{
    const double pw = lay->pages[0].width, ph = lay->pages[0].height;
    if (pw <= 0 || ph <= 0) return 0;
    double best = 0, strips = 0;
    for (int i = 0; i < lay->image_count; i++) {
        const double *m = lay->images[i].ctm;
        const double area = std::fabs(m[0] * m[3] - m[1] * m[2]);
        best = std::max(best, area);
        if (std::fabs(m[0]) + std::fabs(m[2]) >= kStripWidth * pw) strips += area;
    }
    return std::min(1.0, std::max(best, strips) / (pw * ph));
}

// Whether a recognised word is worth keeping: some text that is not
// white space, read with some confidence (specks and pictures read as
// letters come back with little).
bool word_kept(const folionym_ocr_word &w)
{
    if (w.confidence < kMinWordConfidence) return false;
    for (const char *p = w.text; *p; p++)
        if (static_cast<unsigned char>(*p) > ' ') return true;
    return false;
}

// Whether code point cp of a recognised word is a letter: Latin-1's
// signs (« » © ° ±), general punctuation, currency, arrows and the other
// symbol blocks up to U+2BFF are not, nor is the replacement character;
// the letters of other scripts are.
bool letter_cp(uint32_t cp)
{
    if (cp < 0x80) return ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
    if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7) return false;
    return !(cp >= 0x2000 && cp < 0x2C00) && cp != 0xFFFD;
}

// Whether a line reads as words: two thirds of its characters (white
// space aside) letters, three of them in a row somewhere.  What the
// recognizer makes of rules, pictures and specks ("= ao = ao = [a",
// "€ ssl »") is mostly marks and short pieces.
bool reads_as_words(const char *text, size_t n)
{
    size_t letters = 0, others = 0, run = 0, longest = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // One character of UTF-8 (a stray continuation byte alone).
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        uint32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
        for (size_t k = 1; k < len && i + k < n; k++) cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += len;
        const bool letter = letter_cp(cp);
        run = letter ? run + 1 : 0;
        longest = std::max(longest, run);
        if (letter) letters++;
        else if (cp != ' ') others++;
    }
    return letters >= 2 * others && longest >= 3;
}

// Appends the line of words [from, to) (one line of the recognizer) to
// out, its box turned from raster pixels into points.  Its size comes
// from the median height of its words above the baseline, which a skewed
// line does not stretch as it does the line's box, and which neither
// descenders nor brackets make larger.
void add_line(const folionym_ocr_word *w, int from, int to, double dpi, lay_text *out, std::vector<float> *confs)
{
    if (out->line_count >= LAY_MAX_LINES) return;
    lay_line &l = out->lines[out->line_count];
    size_t n = 0;
    int x0 = 0, x1 = 0, y1 = 0;
    float conf = 0;
    int kept = 0;
    int heights[64];
    for (int i = from; i < to; i++) {
        if (!word_kept(w[i])) continue;
        const size_t k = strnlen(w[i].text, sizeof w[i].text);
        if (n + k + 2 > sizeof l.text) break;
        if (n) l.text[n++] = ' ';
        memcpy(l.text + n, w[i].text, k);
        n += k;
        x0 = kept ? std::min(x0, w[i].x0) : w[i].x0;
        x1 = kept ? std::max(x1, w[i].x1) : w[i].x1;
        y1 = kept ? std::max(y1, w[i].y1) : w[i].y1;
        if (kept < 64) heights[kept] = w[i].base_y - w[i].y0;
        conf += w[i].confidence;
        kept++;
    }
    if (!kept || conf / kept < kMinConfidence || !reads_as_words(l.text, n)) return;
    l.text[n] = '\0';
    l.font[0] = '\0';
    const int nh = std::min(kept, 64);
    std::nth_element(heights, heights + nh / 2, heights + nh);
    const double pt = 72.0 / dpi;
    // Most words reach from the baseline to the height of capitals and
    // ascenders, some seven tenths of the size the line is set in.
    l.size = heights[nh / 2] * pt / 0.7;
    // Words whose baseline the recognizer put above their top are no line.
    if (!(l.size > 0)) return;
    l.x = x0 * pt;
    l.y = y1 * pt;
    l.width = (x1 - x0) * pt;
    l.page = 0;
    l.angle = 0;
    l.look = 0;  // recognised ink is drawn, upright and dark
    confs->push_back(conf / static_cast<float>(kept));
    out->line_count++;
}

// On a page whose text the recognizer reads sure of itself, the lines it
// is far less sure of are what it made of pictures, glyph tables and
// scripts it has no data for ("tali IAS" for a line of Arabic set large),
// which would stand out as a large title: they go.
void drop_unsure_lines(lay_text *out, std::span<const float> confs)
{
    float best = 0;
    for (float c : confs) best = std::max(best, c);
    int kept = 0;
    for (int i = 0; i < out->line_count; i++) {
        if (static_cast<size_t>(i) < confs.size() && confs[static_cast<size_t>(i)] < best - kUnsureBelowBest) continue;
        if (kept != i) out->lines[kept] = out->lines[i];
        kept++;
    }
    out->line_count = kept;
}

// A skewed line that the recognizer reads as two, one piece where the
// other ends ("Typesetting Arabic and Farsi with th", "e Arabi package"),
// is one line again: pieces of one size whose bottoms lie within three
// quarters of it (the skew moves the bottom of a piece's box to its
// lower end), the second starting within half of it of the end of the
// first.
// They join without a space when they touch (the cut fell in a word).
void join_split_lines(lay_text *out)
{
    int kept = 0;
    for (int i = 0; i < out->line_count; i++) {
        lay_line &b = out->lines[i];
        if (kept) {
            lay_line &a = out->lines[kept - 1];
            const double gap = b.x - (a.x + a.width);
            const size_t na = strlen(a.text), nb = strlen(b.text);
            if (b.size > 0.8 * a.size && b.size < 1.25 * a.size && std::fabs(b.y - a.y) < 0.75 * a.size &&
                gap > -0.1 * a.size && gap < 0.5 * a.size && na + nb + 2 <= sizeof a.text) {
                if (gap > kWordSpace * a.size) a.text[na] = ' ';
                memcpy(a.text + na + (gap > kWordSpace * a.size), b.text, nb + 1);
                a.width = b.x + b.width - a.x;
                a.y = std::max(a.y, b.y);
                continue;
            }
        }
        if (kept != i) out->lines[kept] = b;
        kept++;
    }
    out->line_count = kept;
}

// Light text on a dark ground (a title band, a slide, a negative) is
// turned into dark text on light: the recognizer reads only the one.  A
// tile of half an inch is inverted when the commonest grey of it and the
// tiles around it (an inch and a half) is dark, a grey or a colour: large
// light letters fill some tiles of a band on their own, and would stay
// light there, cut out of their words.  The window is large so that one
// inside the strokes of large bold type still shows mostly the paper
// around them; a dark picture so turned becomes a light one, which the
// recognizer passes over as well.
void invert_dark_tiles(raster *r)
{
    const int t = std::max(16, static_cast<int>(r->dpi / 2));
    const int tw = (r->w + t - 1) / t, th = (r->h + t - 1) / t;
    std::vector<std::array<uint32_t, 16>> hist(static_cast<size_t>(tw) * th);
    for (int y = 0; y < r->h; y++) {
        const uint8_t *row = r->px + static_cast<size_t>(y) * r->w;
        std::array<uint32_t, 16> *line = &hist[static_cast<size_t>(y / t) * tw];
        for (int x = 0; x < r->w; x++) line[x / t][row[x] >> 4]++;
    }
    std::vector<uint8_t> flip(hist.size());
    for (int ty = 0; ty < th; ty++)
        for (int tx = 0; tx < tw; tx++) {
            uint32_t sum[16] = {};
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int y = ty + dy, x = tx + dx;
                    if (y < 0 || y >= th || x < 0 || x >= tw) continue;
                    for (int k = 0; k < 16; k++) sum[k] += hist[static_cast<size_t>(y) * tw + x][k];
                }
            const int common = static_cast<int>(std::max_element(sum, sum + 16) - sum);
            flip[static_cast<size_t>(ty) * tw + tx] = common * 16 < kDarkGround;
        }
    for (int y = 0; y < r->h; y++) {
        uint8_t *row = r->px + static_cast<size_t>(y) * r->w;
        const uint8_t *f = &flip[static_cast<size_t>(y / t) * tw];
        for (int x = 0; x < r->w; x++)
            if (f[x / t]) row[x] = static_cast<uint8_t>(255 - row[x]);
    }
}

// Whether the largest text of the page stands in its first top_rows rows,
// judged by the bands of rows with ink (a line of text, or lines that a
// skew runs together): a title set low on a cover, below a heading of
// the institution, shows a band taller than any in the top part.  A
// picture below counts as large text; the page is then read whole, which
// costs time but finds what the top alone would miss.
bool top_has_largest(const raster &r, int top_rows)
{
    const int min_ink = std::max(2, r.w / 200);
    int tallest_top = 0, tallest_below = 0, run = 0;
    for (int y = 0; y <= r.h; y++) {
        int ink = 0;
        if (y < r.h) {
            const uint8_t *row = r.px + static_cast<size_t>(y) * r.w;
            for (int x = 0; x < r.w; x++) ink += row[x] < 128;
        }
        if (y < r.h && ink >= min_ink) {
            run++;
            continue;
        }
        // A band that crosses the border counts where it starts.
        int &tallest = y - run < top_rows ? tallest_top : tallest_below;
        tallest = std::max(tallest, run);
        run = 0;
    }
    return tallest_below <= tallest_top * kLowerLarger;
}

} // namespace

bool ocr_page_is_image(const lay_text *lay)
{
    if (lay->page_count < 1 || lay->image_count == 0) return false;
    for (int i = 0; i < lay->line_count; i++)
        if (lay->lines[i].page == 0) return false;
    return image_cover(lay) >= 0.5;
}

void ocr_tidy_lines(lay_text *lines, std::span<const float> confs)
{
    drop_unsure_lines(lines, confs);
    join_split_lines(lines);
}

int ocr_read_page(ppdf_ctx *ctx, const lay_text *lay, ocr_region *region_io, int time_ms, lay_text *out, char *why,
                  size_t cap, const lay_glyphs *glyphs)
{
    ocr_region &region = *region_io;
    const double start = now_ms();
    out->line_count = 0;
    out->page_count = 0;
    out->image_count = 0;
    const folionym_ocr_api *api = ocr_api();
    if (!api) {
        snprintf(why, cap, "%s", ocr_unavailable());
        return -1;
    }
    const double pw = lay->pages[0].width;
    // The whole page is composed (which costs little beside the OCR) and
    // its top part read when that is where its largest text stands.
    const double ph = lay->pages[0].height;
    double dpi = kDpi;
    if (pw * ph * (dpi / 72) * (dpi / 72) > static_cast<double>(kMaxRasterPixels))
        dpi = 72 * std::sqrt(static_cast<double>(kMaxRasterPixels) / (pw * ph));
    raster r{};
    if (!raster_new(&r, pw, ph, dpi)) {
        snprintf(why, cap, "out of memory");
        return -1;
    }
    int drawn = 0;
    char first_why[256] = "";
    // Images are decoded while time is left (each within the pixel budget).
    for (int i = 0; i < lay->image_count && now_ms() - start < time_ms; i++) {
        img_grey img;
        char w[256];
        const lay_image &im = lay->images[i];
        const bool ok = im.dict_len ? image_decode_inline(ctx, lay->inline_bytes + im.dict, im.dict_len,
                                                          lay->inline_bytes + im.dict + im.dict_len, im.data_len, im.cs,
                                                          api, &img, w, sizeof w)
                                    : image_decode(ctx, im.dict, api, &img, w, sizeof w);
        if (!ok) {
            if (!first_why[0]) snprintf(first_why, sizeof first_why, "%s", w);
            continue;
        }
        raster_draw(&r, img, lay->images[i].ctm);
        free(img.px);
        drawn++;
    }
    if (glyphs) drawn += raster_glyphs(&r, ctx, glyphs, api);
    if (!drawn) {
        raster_free(&r);
        snprintf(why, cap, "%s",
                 first_why[0] ? first_why : glyphs ? "no glyph of page 1 can be drawn" : "page 1 shows no image");
        return -1;
    }
    invert_dark_tiles(&r);
    const int top_rows = static_cast<int>(r.h * kTopShare);
    if (region == ocr_region::top && !top_has_largest(r, top_rows)) region = ocr_region::whole;
    if (region == ocr_region::top) r.h = top_rows;
    const char *lang = getenv("FOLIONYM_OCR_LANG");
    const int left = time_ms - static_cast<int>(now_ms() - start);
    folionym_ocr_word *words = nullptr;
    int count = 0, turned = 0;
    char w[256] = "";
    const int ok = left > 0 && api->recognize(r.px, r.w, r.h, static_cast<int>(dpi + 0.5), lang ? lang : "",
                                              left, &words, &count, &turned, w, sizeof w);
    const double rw = r.w, rh = r.h;
    raster_free(&r);
    if (!ok) {
        snprintf(why, cap, "%s", left > 0 ? w : "the time for OCR ran out");
        return -1;
    }
    if (region == ocr_region::top && turned != 0) {
        // A page scanned sideways or upside down: its top part is a side
        // of the page that cuts every line short, or its foot.  Read all
        // of it.
        api->release(words);
        region = ocr_region::whole;
        return ocr_read_page(ctx, lay, region_io, time_ms - static_cast<int>(now_ms() - start), out, why, cap, glyphs);
    }
    std::vector<float> confs;  // how sure the recognizer was of each line
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && words[j].line == words[i].line) j++;
        add_line(words, i, j, dpi, out, &confs);
        i = j;
    }
    ocr_tidy_lines(out, confs);
    api->release(words);
    // The page's own height for its top part read upright: rules that
    // weigh where a line stands on the page see it where it is.
    const bool side = turned == 90 || turned == 270;
    out->pages[0] = lay_page{(side ? rh : rw) * 72 / dpi, (side ? rw : rh) * 72 / dpi};
    if (region == ocr_region::top && turned == 0) out->pages[0].height = lay->pages[0].height;
    out->page_count = 1;
    return out->line_count;
}
