# gen_scripts.py - the tables of other scripts for the layout reading,
# written by gen_tables.py:
#   bidi.inc       bidirectional classes (compact ranges), the mirrored
#                  bracket pairs and the Arabic presentation forms folded
#                  to their letters (Debian's unicode-data: UnicodeData.txt,
#                  BidiMirroring.txt);
#   cid_tables.inc the predefined CJK CMaps (code space and code-to-CID
#                  ranges) and the CID-to-Unicode tables of the Adobe
#                  character collections (Debian's poppler-data).
# Long number sequences go into string literals of base-64 digits: each
# digit carries five bits and a continuation bit, numbers are zigzag coded
# deltas, so that the tables stay a small part of the library's source.
import os

UCD = '/usr/share/unicode'
POPPLER = '/usr/share/poppler'

# Bidirectional classes in the order of the lay_bidi enum.
BIDI_CLASSES = ['L', 'R', 'AL', 'EN', 'ES', 'ET', 'AN', 'CS', 'NSM', 'BN', 'B', 'S', 'WS', 'ON',
                'LRE', 'LRO', 'RLE', 'RLO', 'PDF', 'LRI', 'RLI', 'FSI', 'PDI']

# The two blocks of Arabic presentation forms.
FORM_BLOCKS = ((0xFB50, 0xFDFF), (0xFE70, 0xFEFF))

ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'

# Collections and the CMaps read for each (horizontal ones; a -V name
# reads as its -H table, vertical forms aside).  The Uni*-UCS2 and
# Uni*-UTF16 CMaps carry Unicode itself and need no table.
COLLECTIONS = ['GB1', 'CNS1', 'Japan1', 'Korea1']
CMAPS = [
    ('GB1', ['GBK-EUC-H', 'GB-EUC-H', 'GBpc-EUC-H', 'GBT-EUC-H', 'GB-H']),
    ('CNS1', ['B5pc-H', 'ETen-B5-H', 'ETenms-B5-H', 'B5-H', 'HKscs-B5-H']),
    ('Japan1', ['90ms-RKSJ-H', '90msp-RKSJ-H', '83pv-RKSJ-H', '90pv-RKSJ-H', 'EUC-H', 'H', 'Add-RKSJ-H']),
    ('Korea1', ['KSC-EUC-H', 'KSCms-UHC-H', 'KSCpc-EUC-H', 'KSC-H']),
]


def _fail(msg):
    raise SystemExit('gen_scripts: ' + msg)


def _check(cond, msg):
    if not cond:
        _fail(msg)


def digits(numbers, marks_every=0):
    """Unsigned numbers as base-64 digit strings, low five bits first; with
    marks_every, also the digit offset of every marks_every-th number."""
    out = []
    marks = []
    for k, v in enumerate(numbers):
        if marks_every and k % marks_every == 0:
            marks.append(len(out))
        _check(v >= 0, 'negative number to encode')
        while True:
            d = v & 31
            v >>= 5
            out.append(ALPHABET[d | (32 if v else 0)])
            if not v:
                break
    return (''.join(out), marks) if marks_every else ''.join(out)


def zigzag(d):
    return 2 * d if d >= 0 else -2 * d - 1


def string_lines(s, width=96):
    return '\n'.join('    "%s"' % s[i:i + width] for i in range(0, len(s), width)) or '    ""'


def array(decl, items, per_line):
    """A constexpr array of the C items (each with its comma), per_line a line."""
    rows = '\n'.join('    ' + ' '.join(items[i:i + per_line]) for i in range(0, len(items), per_line))
    return 'constexpr %s = {\n%s\n};\n' % (decl, rows)


# ------------------------------------------------------------------ bidi

def unicode_data():
    """code point -> (bidi class, decomposition field) of UnicodeData.txt;
    the First/Last pairs fill their ranges."""
    out = {}
    first = None
    for line in open(os.path.join(UCD, 'UnicodeData.txt'), encoding='utf-8'):
        f = line.rstrip('\n').split(';')
        cp = int(f[0], 16)
        if f[1].endswith(', First>'):
            first = cp
            continue
        if f[1].endswith(', Last>'):
            for c in range(first, cp + 1):
                out[c] = (f[4], '')
            continue
        out[cp] = (f[4], f[5])
    return out


def build_bidi(data):
    """Ranges (lo, hi, class index) of every code point that is not L;
    unlisted code points are L."""
    ranges = []
    for cp in sorted(data):
        cls = data[cp][0]
        _check(cls in BIDI_CLASSES, 'unknown bidi class %s' % cls)
        if cls == 'L':
            continue
        k = BIDI_CLASSES.index(cls)
        if ranges and ranges[-1][1] == cp - 1 and ranges[-1][2] == k:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp, k])
    for cp, cls in ((0x05D0, 'R'), (0x0627, 'AL'), (0x0660, 'AN'), (0x0030, 'EN'), (0x0020, 'WS'),
                    (0x064E, 'NSM'), (0xFEFB, 'AL'), (0x002C, 'CS'), (0x0025, 'ET'), (0x0028, 'ON')):
        _check(data[cp][0] == cls, 'bidi spot check %04X' % cp)
    return ranges


def build_mirrors():
    pairs = []
    for line in open(os.path.join(UCD, 'BidiMirroring.txt'), encoding='utf-8'):
        line = line.split('#')[0].strip()
        if not line:
            continue
        a, b = (int(x, 16) for x in line.split(';'))
        if a <= 0xFFFF and b <= 0xFFFF:
            pairs.append((a, b))
    pairs.sort()
    _check((0x28, 0x29) in pairs and (0xAB, 0xBB) in pairs, 'mirroring spot check')
    return pairs


def build_forms(data):
    """Presentation form -> its letters: the compatibility decomposition
    of the form (initial, medial, final, isolated, compat), one level, as
    NFKC gives them for these blocks (lam-alef is two letters), but for
    the space or tatweel under a spacing vowel mark."""
    forms = []
    for lo, hi in FORM_BLOCKS:
        for cp in range(lo, hi + 1):
            if cp not in data or not data[cp][1].startswith('<'):
                continue
            tag, *cps = data[cp][1].split()
            _check(tag in ('<initial>', '<medial>', '<final>', '<isolated>', '<compat>'), 'form tag %s' % tag)
            cps = [int(c, 16) for c in cps]
            # The spacing forms of the vowel marks carry a space or a
            # tatweel to sit on; in a word the mark alone is meant.
            if len(cps) > 1 and cps[0] in (0x20, 0x640) and all(data[c][0] == 'NSM' for c in cps[1:]):
                cps = cps[1:]
            forms.append((cp, cps))
    got = dict(forms)
    _check(got[0xFEFB] == [0x0644, 0x0627] and got[0xFE8D] == [0x0627] and got[0xFBFD] == [0x06CC] and
           got[0xFE76] == [0x064E] and got[0xFC5E] == [0x064C, 0x0651],
           'presentation form spot check')
    return forms


def write_bidi(write, header):
    data = unicode_data()
    ranges = build_bidi(data)
    mirrors = build_mirrors()
    forms = build_forms(data)
    out = header % ('bidi.inc', 'UnicodeData.txt and BidiMirroring.txt', 'lay_bidi.cpp')
    out += '\n// Bidirectional classes of the code points that are not L, as ranges\n'
    out += '// sorted by their first code point: lo, hi, class (bidi_class order).\n'
    out += array('bidi_range kBidiRanges[]', ['{0x%04X, 0x%04X, %d},' % tuple(r) for r in ranges], 1)
    out += '\n// Mirrored characters of the BMP and their mirror images, sorted.\n'
    out += array('uint16_t kMirror[][2]', ['{0x%04X, 0x%04X},' % p for p in mirrors], 6)
    pool = []
    rows = []
    for cp, cps in forms:
        _check(len(cps) < 32 and len(pool) < 4096, 'presentation form table too large')
        rows.append('{0x%04X, %d, %d},' % (cp, len(pool), len(cps)))
        pool.extend(cps)
    out += '\n// Arabic presentation forms, sorted: form, first letter in kFormLetters,\n'
    out += '// number of letters.\n'
    out += array('form_fold kForms[]', rows, 4)
    out += '\n' + array('uint16_t kFormLetters[]', ['0x%04X,' % c for c in pool], 10)
    write('bidi.inc', out)
    return len(ranges), len(mirrors), len(forms)


# ------------------------------------------------------------------ CJK

def cid_to_unicode(collection):
    """CID -> code point (0: none) of a character collection."""
    vals = []
    for line in open(os.path.join(POPPLER, 'cidToUnicode', 'Adobe-' + collection), encoding='ascii'):
        f = line.split()
        vals.append(int(f[0], 16) if f else 0)
    return vals


def hexcode(tok):
    _check(tok[0] == '<' and tok[-1] == '>', 'bad code ' + tok)
    h = tok[1:-1]
    return len(h) // 2, int(h, 16)


def read_cmap(collection, name, seen=()):
    """(code spaces [(bytes, lo, hi)], ranges [(bytes, lo, hi, cid)]) of a
    CMap file, with the CMap it uses merged in."""
    path = os.path.join(POPPLER, 'cMap', 'Adobe-' + collection, name)
    _check(os.path.exists(path), path + ' missing')
    toks = open(path, encoding='latin-1').read().split()
    spaces, ranges = [], []
    i = 0
    while i < len(toks):
        t = toks[i]
        if t == 'usecmap':
            _check(name not in seen, 'usecmap loop at ' + name)
            s, r = read_cmap(collection, toks[i - 1][1:], seen + (name,))
            spaces += s
            ranges += r
        elif t == 'begincodespacerange':
            i += 1
            while toks[i] != 'endcodespacerange':
                (n, lo), (m, hi) = hexcode(toks[i]), hexcode(toks[i + 1])
                _check(n == m, 'code space of mixed widths')
                spaces.append((n, lo, hi))
                i += 2
        elif t == 'begincidrange':
            i += 1
            while toks[i] != 'endcidrange':
                (n, lo), (m, hi) = hexcode(toks[i]), hexcode(toks[i + 1])
                _check(n == m and lo <= hi, 'bad cid range')
                ranges.append((n, lo, hi, int(toks[i + 2])))
                i += 3
        elif t == 'begincidchar':
            i += 1
            while toks[i] != 'endcidchar':
                n, c = hexcode(toks[i])
                ranges.append((n, c, c, int(toks[i + 1])))
                i += 2
        i += 1
    return spaces, ranges


def flatten(ranges):
    """Ranges without overlaps (a later entry wins, as in a CMap that
    overrides what it uses), sorted by width and code, neighbours that
    continue each other merged."""
    code = {}
    for n, lo, hi, cid in ranges:
        for c in range(lo, hi + 1):
            code[(n, c)] = cid + c - lo
    out = []
    for (n, c) in sorted(code):
        cid = code[(n, c)]
        if out and out[-1][0] == n and out[-1][2] == c - 1 and out[-1][3] + (c - out[-1][1]) == cid:
            out[-1][2] = c
        else:
            out.append([n, c, c, cid])
    return out


def range_numbers(ranges):
    """Each range as the gap from the end of the one before (codes keyed
    by width << 24), its length less one, and the zigzag of its CID's
    distance from where the CIDs of the one before end."""
    nums = []
    prev_end, prev_cid = -1, 0
    for n, lo, hi, cid in ranges:
        key = n << 24 | lo
        _check(key > prev_end, 'ranges out of order')
        nums += [key - prev_end - 1, hi - lo, zigzag(cid - prev_cid)]
        prev_end, prev_cid = n << 24 | hi, cid + hi - lo + 1
    return nums


def unicode_numbers(vals):
    """0 for a CID without text, else 1 + the zigzag of the code point's
    distance from the one after the last code point given."""
    nums, prev = [], -1
    for v in vals:
        if v == 0:
            nums.append(0)
        else:
            nums.append(1 + zigzag(v - prev - 1))
            prev = v
    return nums


# Every CID_MARK-th CID and every RANGE_MARK-th range the decoder can
# start from: a look-up decodes at most that many numbers (or ranges).
CID_MARK = 64
RANGE_MARK = 16




def write_cid_tables(write, header):
    out = header % ('cid_tables.inc', "poppler-data's CMaps and cidToUnicode tables", 'cid_cmap.cpp')
    out += '\n// CID to Unicode of each collection (cid_collection order): per CID, 0 for\n'
    out += '// none, else 1 + zigzag(code point - 1 - the last code point given), in\n'
    out += '// base-64 digits of five bits, low digits first.  The marks give, for\n'
    out += '// every %d-th CID, where its digits start and the last code point before.\n' % CID_MARK
    stats = []
    for c in COLLECTIONS:
        vals = cid_to_unicode(c)
        nums = unicode_numbers(vals)
        text, offs = digits(nums, CID_MARK)
        prevs, prev = [], -1
        for k, v in enumerate(vals):
            if k % CID_MARK == 0:
                prevs.append(prev)
            if v:
                prev = v
        out += 'constexpr char kCidText%s[] =\n%s;\n' % (c, string_lines(text))
        out += array('cid_mark kCidMarks%s[]' % c, ['{%d, %d},' % m for m in zip(offs, prevs)], 8)
        stats.append((c, len(vals), len(text)))
    out += ('\nconstexpr cid_collection_data kCollections[] = {\n%s\n};\n' %
            '\n'.join('    {"%s", kCidText%s, sizeof kCidText%s - 1, kCidMarks%s, %d},' % (c, c, c, c, len(cid_to_unicode(c)))
                      for c in COLLECTIONS))
    out += '\n// Code-to-CID ranges of each CMap: the gap from the end of the range\n'
    out += '// before (codes keyed byte count << 24 | code), the range length less one\n'
    out += "// and zigzag(CID - where the CIDs of the range before end).  The marks\n"
    out += '// give, for every %d-th range, where its digits start, the end of the\n' % RANGE_MARK
    out += '// range before, where its CIDs end, and its first code.\n'
    rows = []
    total = 0
    for coll, names in CMAPS:
        for name in names:
            spaces, ranges = read_cmap(coll, name)
            flat = flatten(ranges)
            ident = name.replace('-', '_')
            text, offs = digits(range_numbers(flat), 3 * RANGE_MARK)
            marks = []
            prev_end, prev_cid = -1, 0
            for k, (n, lo, hi, cid) in enumerate(flat):
                if k % RANGE_MARK == 0:
                    marks.append('{%d, %d, %d, 0x%X},' % (offs[k // RANGE_MARK], prev_end, prev_cid, n << 24 | lo))
                prev_end, prev_cid = n << 24 | hi, cid + hi - lo + 1
            total += len(text)
            _check(len(spaces) <= 6, name + ' has more than six code spaces')
            for n, lo, hi in spaces:
                _check(n in (1, 2), name + ' has codes of %d bytes' % n)
            out += 'constexpr char kRanges%s[] =\n%s;\n' % (ident, string_lines(text))
            out += array('range_mark kMarks%s[]' % ident, marks, 4)
            sp = ', '.join('{%d, 0x%X, 0x%X}' % s for s in spaces)
            rows.append('    {"%s", %d, %d, {%s}, kRanges%s, sizeof kRanges%s - 1, kMarks%s, %d},' % (
                name, COLLECTIONS.index(coll), len(spaces), sp, ident, ident, ident, len(flat)))
    out += ('\n// The CMaps by name, sorted: collection, code spaces (bytes, lo, hi), ranges.\n'
            'constexpr cmap_data kCMaps[] = {\n%s\n};\n' % '\n'.join(sorted(rows)))
    # Spot checks: GBK 0xB0A1 is U+554A, Shift-JIS 0x82A0 is U+3042,
    # KSC 0xB0A1 U+AC00, Big Five 0xA440 U+4E00.
    for coll, name, code, cp in (('GB1', 'GBK-EUC-H', 0xB0A1, 0x554A), ('Japan1', '90ms-RKSJ-H', 0x82A0, 0x3042),
                                 ('Korea1', 'KSC-EUC-H', 0xB0A1, 0xAC00), ('CNS1', 'B5pc-H', 0xA440, 0x4E00)):
        flat = flatten(read_cmap(coll, name)[1])
        cid = next(r[3] + code - r[1] for r in flat if r[0] == 2 and r[1] <= code <= r[2])
        _check(cid_to_unicode(coll)[cid] == cp, 'CMap spot check %s %X' % (name, code))
    write('cid_tables.inc', out)
    return stats, len(rows), total
