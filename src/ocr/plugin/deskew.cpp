// deskew.cpp - straightens a page scanned a little askew before it is
// recognised: the recognizer finds lines along the rows, and a line
// tilted by a degree or two splits into pieces ("Typesetting Arab" and
// "ic and Farsi ...").  Leptonica finds the angle and turns the page.
#include <cmath>
#include <cstring>

#include <leptonica/allheaders.h>

#include "ocr/plugin/plugin.h"

namespace {

// Smaller turns than this change no line.
constexpr float kMinDegrees = 0.3f;

} // namespace

bool deskew(unsigned char *grey, int w, int h)
{
    PIX *p = pixCreate(w, h, 8);
    if (!p) return false;
    l_uint32 *data = pixGetData(p);
    const int wpl = pixGetWpl(p);
    for (int y = 0; y < h; y++) {
        l_uint32 *line = data + static_cast<size_t>(y) * wpl;
        const unsigned char *row = grey + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; x++) SET_DATA_BYTE(line, x, row[x]);
    }
    l_float32 angle = 0, conf = 0;
    PIX *d = pixDeskewGeneral(p, 0, 0.0f, 0.0f, 0, 0, &angle, &conf);
    bool turned = false;
    if (d && d != p && std::fabs(angle) >= kMinDegrees && pixGetWidth(d) == w && pixGetHeight(d) == h &&
        pixGetDepth(d) == 8) {
        const l_uint32 *dd = pixGetData(d);
        const int dwpl = pixGetWpl(d);
        for (int y = 0; y < h; y++) {
            const l_uint32 *line = dd + static_cast<size_t>(y) * dwpl;
            unsigned char *row = grey + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; x++) row[x] = static_cast<unsigned char>(GET_DATA_BYTE(line, x));
        }
        turned = true;
    }
    if (d) pixDestroy(&d);
    pixDestroy(&p);
    return turned;
}
