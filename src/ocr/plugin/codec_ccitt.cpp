// codec_ccitt.cpp - CCITTFaxDecode images (Group 3 one- and
// two-dimensional, Group 4) through libtiff: the coded rows are wrapped
// in a TIFF held in memory whose tags say what /DecodeParms says, and
// read back one row at a time.  The rows come out as the samples the PDF
// filter gives: black runs are 1 with /BlackIs1 and 0 without.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "ocr/plugin/plugin.h"

namespace {

struct mem_tiff {
    std::vector<unsigned char> bytes;
    toff_t at;
};

tmsize_t t_read(thandle_t h, void *buf, tmsize_t n)
{
    mem_tiff *m = static_cast<mem_tiff *>(h);
    if (n < 0 || m->at >= m->bytes.size()) return 0;
    const size_t k = static_cast<size_t>(n) < m->bytes.size() - m->at ? static_cast<size_t>(n) : m->bytes.size() - m->at;
    memcpy(buf, m->bytes.data() + m->at, k);
    m->at += k;
    return static_cast<tmsize_t>(k);
}
tmsize_t t_write(thandle_t, void *, tmsize_t) { return 0; }
toff_t t_seek(thandle_t h, toff_t off, int whence)
{
    mem_tiff *m = static_cast<mem_tiff *>(h);
    const toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0;
    m->at = base + off;
    return m->at;
}
int t_close(thandle_t) { return 0; }
toff_t t_size(thandle_t h) { return static_cast<mem_tiff *>(h)->bytes.size(); }
int t_map(thandle_t, void **, toff_t *) { return 0; }
void t_unmap(thandle_t, void *, toff_t) {}

void put16(std::vector<unsigned char> &b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A little-endian TIFF of one strip: header, the coded data, then the
// directory with its entries in tag order.
void build(mem_tiff *m, const folionym_ocr_image *in, int width, int height, unsigned compression, uint32_t t4)
{
    std::vector<unsigned char> &b = m->bytes;
    b = {'I', 'I', 42, 0};
    const uint32_t ifd = static_cast<uint32_t>(8 + in->len + (in->len & 1));
    put32(b, ifd);
    b.insert(b.end(), in->data, in->data + in->len);
    if (in->len & 1) b.push_back(0);
    struct entry {
        unsigned tag, type;
        uint32_t value;
    };
    std::vector<entry> e = {{256, 4, static_cast<uint32_t>(width)}, {257, 4, static_cast<uint32_t>(height)},
                            {258, 3, 1},
                            {259, 3, compression},
                            {262, 3, 0},  // white is zero: decoded black runs are 1
                            {266, 3, 1},
                            {273, 4, 8},
                            {277, 3, 1},
                            {278, 4, static_cast<uint32_t>(height)},
                            {279, 4, static_cast<uint32_t>(in->len)}};
    if (compression == 3) e.push_back({292, 4, t4});
    put16(b, static_cast<unsigned>(e.size()));
    for (const entry &x : e) {
        put16(b, x.tag);
        put16(b, x.type);
        put32(b, 1);
        if (x.type == 3) {
            put16(b, x.value);
            put16(b, 0);
        } else {
            put32(b, x.value);
        }
    }
    put32(b, 0);
    m->at = 0;
}

} // namespace

bool decode_ccitt(const folionym_ocr_image *in, long long max_pixels, unsigned char **grey, int *w, int *h, char *why,
                  size_t cap)
{
    const int width = in->columns > 0 ? in->columns : in->width;
    const int height = in->rows > 0 ? in->rows : in->height;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > max_pixels) {
        say(why, cap, "a fax image of %dx%d pixels, not within the %lld allowed", width, height, max_pixels);
        return false;
    }
    // Group 4 when K < 0; Group 3 otherwise, two-dimensional when K > 0,
    // with rows padded to bytes when /EncodedByteAlign says so (without
    // end-of-line codes that is the "modified Huffman" scheme).
    unsigned compression = 4;
    uint32_t t4 = 0;
    if (in->k >= 0) {
        compression = in->k == 0 && in->byte_align && !in->end_of_block ? 2 : 3;
        if (in->k > 0) t4 |= 1;
        if (in->byte_align) t4 |= 4;
    }
    if (in->k == 0 && in->byte_align) compression = 2;
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    mem_tiff m;
    build(&m, in, width, height, compression, t4);
    TIFF *tif = TIFFClientOpen("fax", "rm", &m, t_read, t_write, t_seek, t_close, t_size, t_map, t_unmap);
    if (!tif) {
        say(why, cap, "broken fax image");
        return false;
    }
    unsigned char *out = static_cast<unsigned char *>(malloc(static_cast<size_t>(width) * height));
    std::vector<unsigned char> row(static_cast<size_t>(TIFFScanlineSize(tif)) + 1);
    if (!out) {
        TIFFClose(tif);
        say(why, cap, "out of memory");
        return false;
    }
    // Rows past damage stay white, as a viewer shows them.
    const unsigned char ink = in->black_is_1 ? 255 : 0;
    memset(out, 255 - ink, static_cast<size_t>(width) * height);
    int rows = 0;
    for (int y = 0; y < height; y++) {
        if (TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) break;
        unsigned char *dst = out + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; x++)
            if (row[static_cast<size_t>(x) >> 3] & (0x80 >> (x & 7))) dst[x] = ink;
        rows++;
    }
    TIFFClose(tif);
    if (rows == 0) {
        free(out);
        say(why, cap, "broken fax image");
        return false;
    }
    *grey = out;
    *w = width;
    *h = height;
    return true;
}
