#!/usr/bin/env python3
# gen_tables.py - writes the font tables of the layout reading (the .inc
# files beside this script) from the data Debian ships:
#   the Adobe Glyph List (texlive-base: glyphlist.txt, texglyphlist.txt),
#   the Adobe Glyph List for New Fonts (package aglfn: aglfn.txt, optional),
#   the URW base-35 AFM metrics (fonts-urw-base35),
#   the CFF standard strings as Ghostscript lists them (gs_css_e.ps),
#   the built-in encodings of the Computer Modern Type 1 fonts (texlive-base:
#   the AMS fonts' .pfb files),
#   the Cork (T1) encoding of TeX's EC fonts (texlive-base: ec.enc);
# and, through gen_scripts.py, the bidirectional classes and Arabic
# presentation forms (unicode-data) and the CJK CMaps and CID tables
# (poppler-data).
# WinAnsi, MacRoman and PDFDoc encodings are tabulated here by glyph name and
# checked against independent code point tables (Python's cp1252 and
# mac_roman codecs, and the PDFDoc code points written out below).
#
# Run: python3 src/font/gen/gen_tables.py   (from anywhere; it writes beside itself)
import codecs
import os
import sys

import gen_scripts

HERE = os.path.dirname(os.path.abspath(__file__))
GLYPHLIST_DIR = '/usr/share/texlive/texmf-dist/fonts/map/glyphlist'
# The aglfn package's list, or the file named by $AGLFN_TXT.
AGLFN = [p for p in (os.environ.get('AGLFN_TXT'), '/usr/share/aglfn/aglfn.txt') if p]
AFM_DIR = '/usr/share/fonts/type1/urw-base35'
GS_LIB = '/usr/share/ghostscript'
CM_DIR = '/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm'
EC_ENC = '/usr/share/texlive/texmf-dist/fonts/enc/dvips/base/ec.enc'


def fail(msg):
    sys.exit('gen_tables: ' + msg)


def check(cond, msg):
    if not cond:
        fail(msg)


def read_list(path):
    """name -> list of alternatives, each a list of code points."""
    out = {}
    for line in open(path, encoding='ascii'):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        name, value = line.split(';')[:2]
        alts = [[int(h, 16) for h in alt.split()] for alt in value.split(',')]
        check(name not in out, 'duplicate name %s in %s' % (name, path))
        out[name] = alts
    return out


def is_pua(cp):
    return 0xE000 <= cp <= 0xF8FF


def is_surrogate(cp):
    return 0xD800 <= cp <= 0xDFFF


# ---------------------------------------------------------------- glyph list

def build_glyph_list():
    agl = read_list(os.path.join(GLYPHLIST_DIR, 'glyphlist.txt'))
    tex = read_list(os.path.join(GLYPHLIST_DIR, 'texglyphlist.txt'))
    check(len(agl) == 4281, 'glyphlist.txt has %d names, expected 4281' % len(agl))
    table = {name: alts[0] for name, alts in agl.items()}

    # TeX's names that the AGL lacks (ff ligatures are in both; dotlessj
    # and the long-s forms only here).  The first alternative that is a
    # real character wins; private-use and surrogate values carry no text.
    for name, alts in tex.items():
        if name in agl and not any(is_pua(c) for c in agl[name][0]):
            continue
        for alt in alts:
            if not any(is_pua(c) or is_surrogate(c) for c in alt):
                table[name] = alt
                break

    # Marks that TeX fonts carry for typesetting, not text: the
    # compound-word mark (zero-width non-joiner) and the visible space of
    # typewriter fonts, whose code 0x20 would otherwise read as U+2423.
    for name in ('compwordmark', 'cwm', 'visiblespace', 'visualspace'):
        table.pop(name, None)

    # Names of TeX's math and Latin Modern fonts that neither list has.
    # Their marks (suppress, tie, ghost) stay unknown: they carry no text.
    for name, cps in (('arrowhookleft', [0x21A9]), ('arrowhookright', [0x21AA]), ('mapsto', [0x21A6]),
                      ('diameter', [0x2300]), ('squaresmallsolid', [0x25AA])):
        check(name not in table, name + ' is listed now')
        table[name] = cps

    # Greek capitals of TeX's text fonts (codes 1 and 10 of OT1) are the
    # letters, not the increment and ohm signs the AGL names.
    table['Delta'] = [0x0394]
    table['Omega'] = [0x03A9]

    # Private-use values are useless in text.  Small capitals, old-style
    # figures, superior and inferior forms, fitted and sans/serif variants
    # read as the letter or sign they are a form of; small capitals as the
    # lower-case letter they stand for.
    def base_of(name):
        for suffix in ('small', 'oldstyle', 'superior', 'inferior', 'fitted', 'sans', 'serif'):
            if name.endswith(suffix) and len(name) > len(suffix):
                base = name[:-len(suffix)]
                if suffix == 'small' and base[0].isupper():
                    base = base.lower()
                return base
        return None

    for name in list(table):
        if not any(is_pua(c) for c in table[name]):
            continue
        base = base_of(name)
        if base == 'll':
            table[name] = [0x6C, 0x6C]
        elif name == 'LL':
            table[name] = [0x4C, 0x4C]
        elif base and base in table and not any(is_pua(c) for c in table[base]):
            table[name] = table[base]
        else:
            del table[name]

    for name, cps in table.items():
        check(cps and not any(is_pua(c) or is_surrogate(c) or c > 0x10FFFF for c in cps),
              'bad value for %s' % name)
        check(len(cps) <= 4, '%s has more than four code points' % name)
        check('.' not in name and '_' not in name and len(name) < 64, 'bad name %s' % name)

    # The list for new fonts is a subset of the AGL with the same values.
    for path in AGLFN:
        if os.path.exists(path):
            n = 0
            for line in open(path, encoding='ascii'):
                if line.startswith('#') or not line.strip():
                    continue
                cp, name = line.split(';')[:2]
                n += 1
                if name in ('Delta', 'Omega'):
                    continue
                check(table.get(name) == [int(cp, 16)], 'AGLFN %s differs' % name)
            check(n == 586, 'aglfn.txt has %d names' % n)
            print('checked against', path)
            break
    else:
        print('aglfn.txt not found; the AGLFN subset check was skipped')

    # Spot checks of values titles depend on.
    for name, cps in (('quoteright', [0x2019]), ('endash', [0x2013]), ('fi', [0xFB01]),
                      ('ffi', [0xFB03]), ('dotlessi', [0x0131]), ('dotlessj', [0x0237]),
                      ('Euro', [0x20AC]), ('Asmall', [0x61]), ('zerooldstyle', [0x30]),
                      ('longst', [0xFB05]), ('germandbls', [0xDF]), ('SS', [0x53, 0x53])):
        check(table.get(name) == cps, 'spot check %s: %s' % (name, table.get(name)))
    return table


# ---------------------------------------------------------------- encodings

def afm_chars(path):
    """[(code, width, name)] of an AFM's character metrics."""
    out = []
    for line in open(path, encoding='latin-1'):
        if not line.startswith('C '):
            continue
        fields = {}
        for part in line.split(';'):
            part = part.split()
            if part:
                fields[part[0]] = part[1:]
        out.append((int(fields['C'][0]), int(fields['WX'][0]), fields['N'][0]))
    return out


def afm_encoding(path):
    enc = [None] * 256
    for code, _, name in afm_chars(path):
        if code >= 0:
            check(code < 256 and enc[code] is None, 'bad code %d in %s' % (code, path))
            enc[code] = name
    return enc


ASCII_NAMES = '''space exclam quotedbl numbersign dollar percent ampersand quotesingle
parenleft parenright asterisk plus comma hyphen period slash zero one two three four five
six seven eight nine colon semicolon less equal greater question at A B C D E F G H I J K L
M N O P Q R S T U V W X Y Z bracketleft backslash bracketright asciicircum underscore grave
a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft bar braceright asciitilde'''.split()

# Latin-1's upper half as glyph names, shared by WinAnsi and PDFDoc.  The
# no-break space and the soft hyphen are space and hyphen there: PDF
# encodes them as duplicates that look like those.
LATIN1_NAMES = '''space exclamdown cent sterling currency yen brokenbar section dieresis
copyright ordfeminine guillemotleft logicalnot hyphen registered macron degree plusminus
twosuperior threesuperior acute mu paragraph periodcentered cedilla onesuperior ordmasculine
guillemotright onequarter onehalf threequarters questiondown Agrave Aacute Acircumflex Atilde
Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex
Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave Uacute
Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis aring
ae ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde
ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis
yacute thorn ydieresis'''.split()

WINANSI_80 = '''Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex
perthousand Scaron guilsinglleft OE - Zcaron - - quoteleft quoteright quotedblleft
quotedblright bullet endash emdash tilde trademark scaron guilsinglright oe - zcaron
Ydieresis'''.split()

# Mac OS Roman from 0x80.  PDF's table leaves out the fifteen mathematical
# signs the Mac OS encoding shares with the Symbol font (notequal, infinity
# ... lozenge, apple); they are kept here as in Mac OS itself, since a font
# that has those glyphs shows them at those codes.  0xDB is currency, as in
# PDF (Mac OS later put the euro there); 0xCA is the no-break space.
MACROMAN_80 = '''Adieresis Aring Ccedilla Eacute Ntilde Odieresis Udieresis aacute agrave
acircumflex adieresis atilde aring ccedilla eacute egrave ecircumflex edieresis iacute igrave
icircumflex idieresis ntilde oacute ograve ocircumflex odieresis otilde uacute ugrave
ucircumflex udieresis dagger degree cent sterling section bullet paragraph germandbls
registered copyright trademark acute dieresis notequal AE Oslash infinity plusminus lessequal
greaterequal yen mu partialdiff summation product pi integral ordfeminine ordmasculine Omega
ae oslash questiondown exclamdown logicalnot radical florin approxequal Delta guillemotleft
guillemotright ellipsis space Agrave Atilde Otilde OE oe endash emdash quotedblleft
quotedblright quoteleft quoteright divide lozenge ydieresis Ydieresis fraction currency
guilsinglleft guilsinglright fi fl daggerdbl periodcentered quotesinglbase quotedblbase
perthousand Acircumflex Ecircumflex Aacute Edieresis Egrave Iacute Icircumflex Idieresis
Igrave Oacute Ocircumflex apple Ograve Uacute Ucircumflex Ugrave dotlessi circumflex tilde
macron breve dotaccent ring cedilla hungarumlaut ogonek caron'''.split()

# PDFDocEncoding: accents at 0x18..0x1F, typographic signs at 0x80..0x9E,
# the euro at 0xA0, then Latin-1 (0xAD unassigned).
PDFDOC_18 = 'breve caron circumflex dotaccent hungarumlaut ogonek ring tilde'.split()
PDFDOC_80 = '''bullet dagger daggerdbl ellipsis emdash endash florin fraction guilsinglleft
guilsinglright minus perthousand quotedblbase quotedblleft quotedblright quoteleft quoteright
quotesinglbase trademark fi fl Lslash OE Scaron Ydieresis Zcaron dotlessi lslash oe scaron
zcaron - Euro'''.split()
# The same codes written as code points, to check the names above.
PDFDOC_18_CPS = [0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC]
PDFDOC_80_CPS = [0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                 0x0142, 0x0153, 0x0161, 0x017E, None, 0x20AC]


def build_encodings(glyphs):
    check(len(ASCII_NAMES) == 95 and len(LATIN1_NAMES) == 96, 'ASCII/Latin-1 name counts')
    check(len(WINANSI_80) == 32 and len(MACROMAN_80) == 128, 'WinAnsi/MacRoman name counts')
    check(len(PDFDOC_80) == 33 == len(PDFDOC_80_CPS), 'PDFDoc name counts')

    def blank(n):
        return None if n == '-' else n

    winansi = [None] * 256
    macroman = [None] * 256
    pdfdoc = [None] * 256
    for i, n in enumerate(ASCII_NAMES):
        winansi[0x20 + i] = macroman[0x20 + i] = pdfdoc[0x20 + i] = n
    for i, n in enumerate(WINANSI_80):
        winansi[0x80 + i] = blank(n)
    for i, n in enumerate(LATIN1_NAMES):
        winansi[0xA0 + i] = n
        pdfdoc[0xA0 + i] = n
    pdfdoc[0xAD] = None
    for i, n in enumerate(PDFDOC_18):
        pdfdoc[0x18 + i] = n
    for i, n in enumerate(PDFDOC_80):
        pdfdoc[0x80 + i] = blank(n)
    for i, n in enumerate(MACROMAN_80):
        macroman[0x80 + i] = n

    def text_of(name):
        return ''.join(chr(c) for c in glyphs[name]) if name in glyphs else None

    # WinAnsi against Windows code page 1252.
    for code in range(0x20, 0x100):
        name = winansi[code]
        try:
            want = bytes([code]).decode('cp1252')
        except UnicodeDecodeError:
            want = None
        if code == 0x7F:
            want = None
        if code == 0xA0:
            want = ' '
        if code == 0xAD:
            want = '-'
        got = text_of(name) if name else None
        check(got == want, 'WinAnsi 0x%02X: %s gives %r, cp1252 %r' % (code, name, got, want))
    # MacRoman against the Mac OS Roman codec (the changes noted above).
    for code in range(0x20, 0x100):
        name = macroman[code]
        want = bytes([code]).decode('mac_roman') if code != 0x7F else None
        want = {0xCA: ' ', 0xDB: '\u00A4', 0xC6: '\u0394', 0xF0: None}.get(code, want)
        got = text_of(name) if name else None
        check(got == want, 'MacRoman 0x%02X: %s gives %r, mac_roman %r' % (code, name, got, want))
    check(macroman[0xF0] == 'apple', 'MacRoman apple')
    # PDFDoc against its code points.
    for i, cp in enumerate(PDFDOC_18_CPS):
        check(text_of(pdfdoc[0x18 + i]) == chr(cp), 'PDFDoc 0x%02X' % (0x18 + i))
    for i, cp in enumerate(PDFDOC_80_CPS):
        name = pdfdoc[0x80 + i]
        check((name is None and cp is None) or text_of(name) == chr(cp), 'PDFDoc 0x%02X' % (0x80 + i))

    standard = afm_encoding(os.path.join(AFM_DIR, 'NimbusSans-Regular.afm'))
    symbol = afm_encoding(os.path.join(AFM_DIR, 'StandardSymbolsPS.afm'))
    dingbats = afm_encoding(os.path.join(AFM_DIR, 'D050000L.afm'))
    # Adobe's Symbol font has the Apple logo at 0xF0; URW's has no glyph there.
    check(symbol[0xF0] is None, 'Symbol 0xF0 in the AFM')
    symbol[0xF0] = 'apple'
    check(sum(1 for n in standard if n) == 149, 'StandardEncoding count')
    check(sum(1 for n in symbol if n) == 191, 'Symbol count')
    check(sum(1 for n in dingbats if n) == 202, 'ZapfDingbats count')
    for code, name in ((0x27, 'quoteright'), (0x60, 'quoteleft'), (0xAE, 'fi'), (0xAF, 'fl'),
                       (0xB1, 'endash'), (0xD0, 'emdash'), (0xE1, 'AE'), (0xF5, 'dotlessi'),
                       (0xC1, 'grave'), (0xCF, 'caron'), (0xA4, 'fraction')):
        check(standard[code] == name, 'StandardEncoding 0x%02X' % code)
    # The Latin fonts of the other families use the same standard encoding.
    for f in ('NimbusRoman-Regular', 'NimbusMonoPS-Regular', 'NimbusSans-BoldItalic'):
        check(afm_encoding(os.path.join(AFM_DIR, f + '.afm')) == standard, f + ' encoding')
    check(symbol[0x41] == 'Alpha' and symbol[0xA0] == 'Euro', 'Symbol spot check')
    check(dingbats[0x21] == 'a1' and dingbats[0xFE] == 'a191', 'ZapfDingbats spot check')
    return [('standard', standard), ('winansi', winansi), ('macroman', macroman),
            ('pdfdoc', pdfdoc), ('symbol', symbol), ('zapfdingbats', dingbats)]


# ---------------------------------------------------------------- metrics

# The standard 14 fonts and the URW fonts with their metrics.
STD14 = [
    ('Helvetica', 'NimbusSans-Regular'), ('Helvetica-Bold', 'NimbusSans-Bold'),
    ('Helvetica-Oblique', 'NimbusSans-Italic'), ('Helvetica-BoldOblique', 'NimbusSans-BoldItalic'),
    ('Times-Roman', 'NimbusRoman-Regular'), ('Times-Bold', 'NimbusRoman-Bold'),
    ('Times-Italic', 'NimbusRoman-Italic'), ('Times-BoldItalic', 'NimbusRoman-BoldItalic'),
    ('Courier', 'NimbusMonoPS-Regular'), ('Courier-Bold', 'NimbusMonoPS-Bold'),
    ('Courier-Oblique', 'NimbusMonoPS-Italic'), ('Courier-BoldOblique', 'NimbusMonoPS-BoldItalic'),
    ('Symbol', 'StandardSymbolsPS'), ('ZapfDingbats', 'D050000L'),
]


def build_metrics():
    fonts = []
    for ps, urw in STD14:
        widths = {}
        for _, wx, name in afm_chars(os.path.join(AFM_DIR, urw + '.afm')):
            check(name not in widths and 0 <= wx < 0xFFFF, 'bad glyph %s in %s' % (name, urw))
            widths[name] = wx
        fonts.append((ps, widths))
    latin = sorted(fonts[0][1])
    for ps, widths in fonts[:12]:
        check(sorted(widths) == latin, ps + ' has another glyph set')
    for ps, widths in fonts[8:12]:
        check(set(widths.values()) == {600}, ps + ' is not all 600')
    # Widths of the Adobe metrics that layouts rely on.
    for font, glyph, wx in ((0, 'A', 667), (0, 'space', 278), (1, 'A', 722), (4, 'space', 250),
                            (4, 'A', 722), (6, 'a', 500), (12, 'alpha', 631), (13, 'a1', 974)):
        check(fonts[font][1].get(glyph) == wx, 'width of %s in %s' % (glyph, fonts[font][0]))
    return fonts, latin


# ---------------------------------------------------------------- CFF strings

# The glyphs of the ISO Adobe character set after StandardEncoding's 149,
# as the CFF strings 150..228 list them; written out here to check the
# file they are read from.
ISOADOBE_REST = '''onesuperior logicalnot mu trademark Eth onehalf plusminus Thorn onequarter
divide brokenbar degree thorn threequarters twosuperior registered minus eth multiply
threesuperior copyright Aacute Acircumflex Adieresis Agrave Aring Atilde Ccedilla Eacute
Ecircumflex Edieresis Egrave Iacute Icircumflex Idieresis Igrave Ntilde Oacute Ocircumflex
Odieresis Ograve Otilde Scaron Uacute Ucircumflex Udieresis Ugrave Yacute Ydieresis Zcaron
aacute acircumflex adieresis agrave aring atilde ccedilla eacute ecircumflex edieresis egrave
iacute icircumflex idieresis igrave ntilde oacute ocircumflex odieresis ograve otilde scaron
uacute ucircumflex udieresis ugrave yacute ydieresis zcaron'''.split()


def build_cff_strings(standard):
    """The 391 standard strings of CFF fonts, by string id."""
    paths = sorted(os.path.join(d, 'lib', 'gs_css_e.ps') for d in
                   (os.path.join(GS_LIB, v) for v in os.listdir(GS_LIB))
                   if os.path.exists(os.path.join(d, 'lib', 'gs_css_e.ps')))
    check(paths, 'gs_css_e.ps not found under ' + GS_LIB)
    text = open(paths[-1], encoding='latin-1').read()
    body = text[text.index('/CFFStandardStrings mark') + len('/CFFStandardStrings mark'):]
    body = body[:body.index('counttomark')]
    names = [tok[1:] for line in body.splitlines() for tok in line.split('%')[0].split()]
    check(len(names) == 391 and all(n for n in names), 'CFF strings: %d' % len(names))
    # Strings 1..149 are StandardEncoding's glyphs in code order, 150..228
    # the rest of ISO Adobe, 229.. the expert set (small capitals, figures).
    check(names[0] == '.notdef', 'CFF string 0')
    check(names[1:150] == [n for n in standard if n], 'CFF strings 1..149')
    check(names[150:229] == ISOADOBE_REST, 'CFF strings 150..228')
    for sid, name in ((229, 'exclamsmall'), (231, 'dollaroldstyle'), (390, 'Semibold')):
        check(names[sid] == name, 'CFF string %d' % sid)
    check(len(set(names)) == 391, 'CFF strings repeat')
    return names


# ---------------------------------------------------------------- output

# ------------------------------------------------------ TeX font encodings

def pfb_encoding(path):
    """code -> glyph name of the built-in encoding in a .pfb's cleartext."""
    import re
    data = open(path, 'rb').read()
    check(data[0] == 0x80 and data[1] == 1, path + ': not a PFB file')
    n = int.from_bytes(data[2:6], 'little')
    clear = data[6:6 + n].decode('latin-1')
    at = clear.find('/Encoding')
    check(at >= 0 and 'StandardEncoding def' not in clear[at:at + 40], path + ': no encoding array')
    enc = {}
    for code, name in re.findall(r'dup (\d+) */([^ /\s]+) put', clear[at:]):
        code = int(code)
        check(code < 256 and code not in enc, path + ': odd encoding entry')
        enc[code] = name
    check(len(enc) > 0, path + ': empty encoding')
    return enc


def enc_file(path):
    """code -> glyph name of a dvips encoding file (/Name [ /g0 ... /g255 ] def)."""
    import re
    text = '\n'.join(line.split('%', 1)[0] for line in open(path, encoding='latin-1'))
    at, end = text.find('['), text.find(']')
    check(0 <= at < end, path + ': no encoding vector')
    names = re.findall(r'/([^\s/\[\]]+)', text[at + 1:end])
    check(len(names) == 256, path + ': %d names, not 256' % len(names))
    return {c: n for c, n in enumerate(names) if n != '.notdef'}


def build_tex_encodings():
    """The distinct encodings of the Computer Modern fonts and, per font
    name as PDF files write it (CMR10), the index of its encoding."""
    import glob
    paths = sorted(glob.glob(os.path.join(CM_DIR, '*.pfb')))
    check(len(paths) > 50, 'Computer Modern Type 1 fonts not found in ' + CM_DIR)
    encs, fonts = [], []
    for path in paths:
        enc = pfb_encoding(path)
        if enc not in encs:
            encs.append(enc)
        fonts.append((os.path.basename(path)[:-4].upper(), encs.index(enc)))
    return encs, fonts


def c_string_lines(names):
    """A string pool of NUL-terminated names, wrapped; offsets of each.
    Three-digit octal NULs, so that a name starting with a digit cannot
    extend the escape."""
    offsets = []
    pos = 1  # offset 0 is the empty string of unassigned entries
    lines = ['    "\\000"']
    line = ''
    for n in names:
        offsets.append(pos)
        pos += len(n) + 1
        piece = n + '\\000'
        if len(line) + len(piece) > 88:
            lines.append('    "%s"' % line)
            line = ''
        line += piece
    if line:
        lines.append('    "%s"' % line)
    return '\n'.join(lines), offsets, pos


def number_lines(values, per_line=12, fmt='%d'):
    vals = [fmt % v for v in values]
    return '\n'.join('    ' + ', '.join(vals[i:i + per_line]) + ','
                     for i in range(0, len(vals), per_line))


HEADER = '''// %s - generated by gen_tables.py from %s; do not edit.
// Included inside an anonymous namespace by %s.
'''


def write(name, text):
    with open(os.path.join(HERE, name), 'w', encoding='ascii') as f:
        f.write(text)
    print('wrote', name)


def write_glyph_list(table):
    names = sorted(table)
    pool, offs, size = c_string_lines(names)
    check(size < 65536, 'glyph name pool too large')
    multi = []
    values = []
    for n in names:
        cps = table[n]
        if len(cps) == 1:
            values.append(cps[0])
        else:
            # Several code points: 0x80000000 | count << 24 | index into kGlyphMulti.
            values.append(0x80000000 | len(cps) << 24 | len(multi))
            multi.extend(cps)
    out = HEADER % ('glyph_list.inc', 'glyphlist.txt and texglyphlist.txt', 'glyph_unicode.cpp')
    out += '\n// Glyph names, sorted (strcmp order), NUL-terminated.\n'
    out += 'constexpr char kGlyphPool[] =\n%s;\n' % pool
    out += '\nconstexpr int kGlyphCount = %d;\n' % len(names)
    out += '\n// Offset of each name in kGlyphPool.\nconstexpr uint16_t kGlyphName[kGlyphCount] = {\n%s\n};\n' % number_lines(offs)
    out += ('\n// The code point of each name, or 0x80000000 | count << 24 | index of\n'
            '// its code points in kGlyphMulti.\nconstexpr uint32_t kGlyphValue[kGlyphCount] = {\n%s\n};\n'
            % number_lines(values, 8, '0x%05X'))
    out += '\nconstexpr uint32_t kGlyphMulti[] = {\n%s\n};\n' % number_lines(multi, 8, '0x%04X')
    write('glyph_list.inc', out)
    return len(names), size, len(multi)


def encoding_tables(prefix, what, rows_comment, rows):
    """A name pool and a table of 256 pool offsets per row (label, names by
    code, '' or None where unassigned), as C++ text; and the pool size."""
    names = sorted({n for _, e in rows for n in e if n})
    pool, offs, size = c_string_lines(names)
    check(size < 65536, prefix + ' pool too large')
    where = dict(zip(names, offs))
    out = '\n// Glyph names of %s, NUL-terminated; offset 0 is "".\n' % what
    out += 'constexpr char k%sPool[] =\n%s;\n' % (prefix, pool)
    out += '\n// %s\n' % rows_comment % ('k%sPool' % prefix)
    out += 'constexpr uint16_t k%sCodes[%d][256] = {\n' % (prefix, len(rows))
    for label, e in rows:
        out += '    // %s\n    {\n%s\n    },\n' % (label, '\n'.join('    ' + l for l in number_lines(
            [where[n] if n else 0 for n in e], 16).split('\n')))
    out += '};\n'
    return out, size


def write_encodings(encs):
    out = HEADER % ('encodings.inc', 'the URW AFMs and the tables of gen_tables.py', 'base_encoding.cpp')
    text, size = encoding_tables('Enc', 'the base encodings',
                                 'For each encoding (in base_encoding order from standard), the offset\n'
                                 '// of each code\'s name in %s; 0 when the code is unassigned.', encs)
    write('encodings.inc', out + text)
    return size


def write_metrics(fonts, latin):
    out = HEADER % ('std14_metrics.inc', 'the URW base-35 AFMs', 'std14.cpp')

    def glyph_block(prefix, names):
        pool, offs, size = c_string_lines(names)
        check(size < 65536, prefix + ' pool too large')
        s = '\nconstexpr char k%sPool[] =\n%s;\n' % (prefix, pool)
        s += 'constexpr int k%sCount = %d;\n' % (prefix, len(names))
        s += 'constexpr uint16_t k%sName[k%sCount] = {\n%s\n};\n' % (prefix, prefix, number_lines(offs))
        return s, size

    total = 0
    out += '\n// The glyphs of the twelve Latin fonts (the same set in each), sorted.'
    s, size = glyph_block('Latin', latin)
    out += s
    total += size
    out += ('\n// Advance widths (1/1000 em) of the Latin glyphs in Helvetica, Helvetica-Bold,\n'
            '// -Oblique, -BoldOblique, Times-Roman, -Bold, -Italic, -BoldItalic.  Every\n'
            '// Courier glyph is 600 wide.\n')
    out += 'constexpr uint16_t kLatinWidth[8][kLatinCount] = {\n'
    for ps, widths in fonts[:8]:
        out += '    // %s\n    {\n%s\n    },\n' % (ps, '\n'.join('    ' + l for l in number_lines(
            [widths[n] for n in latin], 16).split('\n')))
    out += '};\n'
    for prefix, (ps, widths) in (('Symbol', fonts[12]), ('Dingbats', fonts[13])):
        names = sorted(widths)
        out += '\n// The glyphs of %s, sorted, and their widths.' % ps
        s, size = glyph_block(prefix, names)
        out += s
        total += size
        out += 'constexpr uint16_t k%sWidth[k%sCount] = {\n%s\n};\n' % (
            prefix, prefix, number_lines([widths[n] for n in names], 16))
    write('std14_metrics.inc', out)
    return total


def write_cff_strings(names):
    pool, offs, size = c_string_lines(names)
    check(size < 65536, 'CFF pool too large')
    out = HEADER % ('cff_strings.inc', "Ghostscript's gs_css_e.ps", 'cff_encoding.cpp')
    out += '\n// The standard strings of CFF fonts (glyph names by string id), NUL-terminated.\n'
    out += 'constexpr char kCffPool[] =\n%s;\n' % pool
    out += '\nconstexpr int kCffStdCount = %d;\n' % len(names)
    out += '\nconstexpr uint16_t kCffName[kCffStdCount] = {\n%s\n};\n' % number_lines(offs)
    write('cff_strings.inc', out)
    return size


def write_tex_encodings(encs, fonts):
    check(len(encs) < 255, 'too many TeX encodings')
    rows = [(', '.join(f for f, k in fonts if k == i)[:90], [e.get(c) for c in range(256)])
            for i, e in enumerate(encs)]
    # The Cork encoding of the EC fonts comes last; no font name leads to it.
    cork = enc_file(EC_ENC)
    check(cork.get(0x1C) == 'fi' and cork.get(0xE9) == 'eacute', EC_ENC + ': not the Cork encoding')
    rows.append(('the Cork (T1) encoding of the EC fonts', [cork.get(c) for c in range(256)]))
    out = HEADER % ('tex_encodings.inc', "the AMS Computer Modern fonts' .pfb files and ec.enc",
                    'tex_encoding.cpp')
    text, size = encoding_tables('Tex', 'the encodings',
                                 'For each distinct encoding, the offset of each code\'s name in %s;\n'
                                 '// 0 when the code is unassigned.', rows)
    out += text
    out += '\n// The row of the Cork encoding.\nconstexpr int kTexCorkRow = %d;\n' % len(encs)
    out += '\n// The fonts by PostScript name, sorted, with the row of their encoding.\n'
    out += 'constexpr tex_font kTexFonts[] = {\n%s\n};\n' % '\n'.join(
        '    {"%s", %d},' % (f, k) for f, k in sorted(fonts))
    write('tex_encodings.inc', out)
    return len(fonts), len(rows), size


def main():
    glyphs = build_glyph_list()
    encs = build_encodings(glyphs)
    print('CFF strings: pool %d bytes' % write_cff_strings(build_cff_strings(encs[0][1])))
    fonts, latin = build_metrics()
    n, pool, multi = write_glyph_list(glyphs)
    print('glyph list: %d names, pool %d bytes, %d multi code points' % (n, pool, multi))
    print('encodings: pool %d bytes' % write_encodings(encs))
    print('metrics: %d Latin glyphs, pools %d bytes' % (len(latin), write_metrics(fonts, latin)))
    print('TeX fonts: %d fonts, %d encodings, pool %d bytes' % write_tex_encodings(*build_tex_encodings()))
    print('bidi: %d ranges, %d mirrored pairs, %d presentation forms' % gen_scripts.write_bidi(write, HEADER))
    colls, ncmaps, size = gen_scripts.write_cid_tables(write, HEADER)
    for c, n, k in colls:
        print('collection %s: %d CIDs, %d digits' % (c, n, k))
    print('CMaps: %d, %d digits of ranges' % (ncmaps, size))


if __name__ == '__main__':
    main()
