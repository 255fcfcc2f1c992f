# make_hostile.py DIR [NAME...] - writes the hostile files that the
# decoding budget and the content budget are measured on (bench/README.md)
# into DIR: failing Flate and LZW bombs named from everywhere, filter
# chains whose steps would give 1 GiB, distinct bombs (about 25 MB), and
# page trees and content arrays that name small objects millions of
# times (about 40 MB).  With names, only those files are written.
import os
import random
import sys
import zlib

def build(objs, root=1):
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offs = {}
    for num in sorted(objs):
        offs[num] = len(out)
        body = objs[num]
        if isinstance(body, str): body = body.encode('latin-1')
        out += b"%d 0 obj\n" % num + body + b"\nendobj\n"
    x = len(out)
    n = max(objs) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % n
    for i in range(1, n):
        out += (b"%010d 00000 n \n" % offs[i]) if i in offs else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (n, root, x)
    return bytes(out)

def stream(data, extra=""):
    return b"<< /Length %d %s >>\nstream\n" % (len(data), extra.encode()) + data + b"\nendstream"

def flate_zeros(n):
    c = zlib.compressobj(9)
    parts = []
    chunk = b"\0" * (1 << 20)
    left = n
    while left > 0:
        k = min(left, len(chunk)); parts.append(c.compress(chunk[:k])); left -= k
    parts.append(c.flush())
    return b"".join(parts)

class Bits:
    """LZW codes, most significant bit first."""

    def __init__(self):
        self.acc, self.n, self.out = 0, 0, bytearray()

    def put(self, v, w):
        self.acc = (self.acc << w) | v
        self.n += w
        while self.n >= 8:
            self.n -= 8
            self.out.append((self.acc >> self.n) & 0xFF)
        self.acc &= (1 << self.n) - 1

    def done(self):
        if self.n:
            self.out.append((self.acc << (8 - self.n)) & 0xFF)
        return bytes(self.out)


def width(nxt, early=1):
    v = nxt + early
    return 9 if v < 512 else 10 if v < 1024 else 11 if v < 2048 else 12

def lzw_bomb(total):
    # 'a', then each new code (prev string + its first byte), then the
    # longest code again and again: about 3839 bytes a 12-bit code.
    b = Bits(); nxt = 258
    b.put(256, 9); b.put(97, 9); out = 1
    while nxt < 4096 and out < total:
        b.put(nxt, width(nxt)); out += nxt - 256; nxt += 1
    while out < total:
        b.put(4095, width(nxt)); out += 4095 - 256
    b.put(257, width(nxt))
    return b.done()

TEXT = b"BT /F1 24 Tf 72 700 Td (Hostile Report Title) Tj ET"
FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"

def one_page(contents, res_fonts="/F1 6 0 R", extra_objs=None, pages=1):
    objs = {1: "<< /Type /Catalog /Pages 2 0 R >>", 4: stream(TEXT), 6: FONT}
    if extra_objs: objs.update(extra_objs)
    first = 100
    kids = " ".join("%d 0 R" % (first + i) for i in range(pages))
    objs[2] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages)
    for i in range(pages):
        objs[first + i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << %s >> >> /Contents %s >>" % (res_fonts, contents)
    return objs

def bomb_files(d):
    fbomb = stream(flate_zeros(80 << 20), "/Filter /FlateDecode")
    lbomb = stream(lzw_bomb(80 << 20), "/Filter /LZWDecode")
    refs = "[4 0 R " + " ".join(["5 0 R"] * 1000) + "]"
    open(d + "/flate_refs.pdf", "wb").write(build(one_page(refs, extra_objs={5: fbomb})))
    open(d + "/lzw_refs.pdf", "wb").write(build(one_page(refs, extra_objs={5: lbomb})))
    open(d + "/flate_pages.pdf", "wb").write(build(one_page("[4 0 R 5 0 R]", extra_objs={5: fbomb}, pages=1000)))
    fonts = {}
    names = ["/F1 6 0 R"]
    for i in range(2000):
        fonts[2000 + i] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >>"
        names.append("/T%d %d 0 R" % (i, 2000 + i))
    text = b"BT /T1 24 Tf 72 700 Td (Hostile Report Title) Tj ET"
    objs = one_page("4 0 R", res_fonts=" ".join(names), extra_objs={**fonts, 5: fbomb})
    objs[4] = stream(text)
    open(d + "/tounicode_fonts.pdf", "wb").write(build(objs))
    # Chains whose first LZW step (with a predictor) would give about
    # 1 GiB: eight of them on one page of a 4 MB file.
    chain = {}
    for i in range(8):
        chain[10 + i] = stream(lzw_bomb((1 << 30) + 4096 * i),
                               "/Filter [/LZWDecode /FlateDecode] /DecodeParms [<< /Predictor 12 /Columns 1 >> null]")
    c = "[4 0 R " + " ".join("%d 0 R" % (10 + i) for i in range(8)) + "]"
    # Three MiB of noise make the file large enough for a larger budget.
    noise = random.Random(1)
    pad = {30 + i: stream(noise.randbytes(1 << 20)) for i in range(3)}
    open(d + "/lzw_chain.pdf", "wb").write(build(one_page(c, extra_objs={**chain, **pad})))
    # Run-length steps under a chain, distinct streams.
    rl = bytes([129, 0]) * 200000  # 128 zeros per two bytes: 25.6 MB each
    rlc = {}
    for i in range(8):
        rlc[10 + i] = stream(rl, "/Filter [/RunLengthDecode /LZWDecode]")
    open(d + "/rl_chain.pdf", "wb").write(build(one_page(c, extra_objs=rlc)))
    # Fifty distinct Flate bombs.
    many = {}
    big = stream(flate_zeros(300 << 20), "/Filter /FlateDecode")
    for i in range(50): many[10 + i] = big
    c = "[4 0 R " + " ".join("%d 0 R" % (10 + i) for i in range(50)) + "]"
    open(d + "/distinct_bombs.pdf", "wb").write(build(one_page(c, extra_objs=many)))

PAGE = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents %s >>"
RES = "<< /Font << /F1 6 0 R >> >>"

def pages_of(kids_objs, pages_extra=""):
    """Catalog, root Pages node over the given page objects, and the title font."""
    kids = " ".join("%d 0 R" % n for n in sorted(kids_objs))
    objs = {1: "<< /Type /Catalog /Pages 2 0 R >>", 6: FONT,
            2: "<< /Type /Pages /Kids [%s] /Count %d %s >>" % (kids, len(kids_objs), pages_extra)}
    objs.update(kids_objs)
    return objs

def shared_contents(d, name, body, refs=100000, pages=2000, distinct=False):
    """pages pages (and a last one with the title), all naming one /Contents
    array object of refs references to the stream body (or to refs distinct
    streams of it)."""
    objs = {4: stream(TEXT)}
    if distinct:
        first = 10000
        for i in range(refs): objs[first + i] = stream(body)
        arr = "[" + " ".join("%d 0 R" % (first + i) for i in range(refs)) + "]"
    else:
        objs[7] = stream(body)
        arr = "[" + " 7 0 R" * refs + "]"
    objs[5] = arr
    kids = {100 + i: PAGE % (RES, "5 0 R") for i in range(pages)}
    kids[100 + pages] = PAGE % (RES, "4 0 R")
    objs.update(pages_of(kids))
    open(d + "/" + name + ".pdf", "wb").write(build(objs))

def contents_files(d):
    # The case found first: 2,000 pages sharing one array of 100,000
    # references to an empty stream (0.8 MB).
    shared_contents(d, "contents_shared", b"")
    # The same with a stream that shows an empty string, and one that shows
    # a byte no line keeps.
    shared_contents(d, "contents_blank_text", b"BT /F1 12 Tf () Tj ET")
    shared_contents(d, "contents_ctl_text", b"BT /F1 12 Tf (\001) Tj ET")
    # 2,000 pages sharing an array of 100,000 distinct tiny streams of a few
    # operators (7 MB).
    shared_contents(d, "contents_tiny", b"q 1 0 0 1 0 0 cm Q", distinct=True)
    # A Kids tree of 2,000 pages in 40 nodes, each page with an empty
    # content stream of its own.
    objs = {4: stream(TEXT), 1: "<< /Type /Catalog /Pages 2 0 R >>", 6: FONT}
    nodes = []
    for n in range(40):
        kids = []
        for i in range(50):
            num = 10000 + 2 * (n * 50 + i)
            objs[num] = stream(b"")
            objs[num + 1] = PAGE.replace("/Parent 2 0 R", "/Parent %d 0 R" % (200 + n)) % (RES, "%d 0 R" % num)
            kids.append(num + 1)
        if n == 39:
            objs[9999] = PAGE.replace("/Parent 2 0 R", "/Parent 239 0 R") % (RES, "4 0 R")
            kids.append(9999)
        objs[200 + n] = "<< /Type /Pages /Parent 2 0 R /Kids [%s] /Count %d >>" % (
            " ".join("%d 0 R" % k for k in kids), len(kids))
        nodes.append(200 + n)
    objs[2] = "<< /Type /Pages /Kids [%s] /Count 2001 >>" % " ".join("%d 0 R" % k for k in nodes)
    open(d + "/contents_kids.pdf", "wb").write(build(objs))
    # Form XObjects nested 40 deep, each drawing the next twice through its
    # own resources; the deepest shows the title.
    objs = {}
    for i in range(40):
        nxt = 20 + i + 1
        if i == 39:
            objs[20 + i] = stream(TEXT, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources %s" % RES)
        else:
            objs[20 + i] = stream(b"q /X Do Q q /X Do Q",
                                  "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /X %d 0 R >> >>" % nxt)
    objs[4] = stream(b"/X Do")
    objs.update(pages_of({100: PAGE % ("<< /XObject << /X 20 0 R >> >>", "4 0 R")}))
    open(d + "/forms_deep.pdf", "wb").write(build(objs))
    # One content stream drawing a form 100,000 times, shared by 2,000 pages.
    objs = {4: stream(b"/X Do\n" * 100000), 8: stream(TEXT),
            20: stream(b"0 0 m 10 10 l S", "/Type /XObject /Subtype /Form /BBox [0 0 612 792]")}
    res = "<< /Font << /F1 6 0 R >> /XObject << /X 20 0 R >> >>"
    kids = {100 + i: PAGE % (res, "4 0 R") for i in range(2000)}
    kids[2100] = PAGE % (RES, "8 0 R")
    objs.update(pages_of(kids))
    open(d + "/form_drawn.pdf", "wb").write(build(objs))
    # A page named 4,000 times by the root, between Pages nodes that each
    # have /Resources of their own and name it once more: each visit comes
    # under other resources than the one before.  Its /Contents is the
    # array of 100,000 references to a stream showing an empty string.
    objs = {4: stream(TEXT), 7: stream(b"BT /F1 12 Tf () Tj ET"), 5: "[" + " 7 0 R" * 100000 + "]",
            1: "<< /Type /Catalog /Pages 2 0 R >>", 6: FONT, 99: PAGE % (RES, "5 0 R"), 98: PAGE % (RES, "4 0 R")}
    kids = []
    for i in range(4000):
        objs[200 + i] = "<< /Type /Pages /Parent 2 0 R /Resources << /Font << /F%d 6 0 R >> >> /Kids [99 0 R] /Count 1 >>" % i
        kids += ["99 0 R", "%d 0 R" % (200 + i)]
    kids.append("98 0 R")
    objs[2] = "<< /Type /Pages /Kids [%s] /Count 8001 >>" % " ".join(kids)
    open(d + "/resources_chain.pdf", "wb").write(build(objs))
    # The same tree over a page whose dictionary holds 1 MB (a long array
    # of junk) and whose content shows nothing.
    objs[99] = PAGE.replace("/Type /Page", "/Type /Page /Junk [" + "1 " * 500000 + "]") % (RES, "8 0 R")
    objs[8] = stream(b"q Q")
    del objs[5], objs[7]
    open(d + "/page_dict_chain.pdf", "wb").write(build(objs))
    # A page whose /XObject dictionary has 200,000 entries and whose
    # content draws 300,000 names that it does not have (6.6 MB).
    objs = {8: stream(TEXT), 20: stream(b"0 0 m 10 10 l S", "/Type /XObject /Subtype /Form /BBox [0 0 612 792]"),
            4: stream(b"".join(b"/Y%d Do\n" % i for i in range(300000))),
            9: "<< /Font << /F1 6 0 R >> /XObject << %s >> >>" % " ".join("/X%d 20 0 R" % i for i in range(200000))}
    objs.update(pages_of({100: PAGE % ("9 0 R", "4 0 R"), 101: PAGE % (RES, "8 0 R")}))
    open(d + "/xobject_misses.pdf", "wb").write(build(objs))

def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    want = set(sys.argv[2:])
    files = [("bombs", bomb_files), ("contents", contents_files)]
    for name, make in files:
        if not want or name in want: make(d)

main()
