// smart_title.cpp - tells an Info title that names the document from the
// ones producers fill in by themselves: file names, placeholders, producer
// prefixes and text decoded with the wrong encoding.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "front/smart_internal.h"

namespace {

// Endings of the file names that producers copy into /Title (the TeX and
// office tools, browsers printing a saved page, image converters).
constexpr const char *kFileEndings[] = {
    ".pdf", ".dvi", ".tex", ".ps",   ".eps", ".doc", ".docx", ".odt", ".rtf", ".txt", ".htm",
    ".html", ".ppt", ".pptx", ".odp", ".xls", ".xlsx", ".ods", ".md",  ".xml", ".indd", ".qxd",
    ".png", ".jpg", ".jpeg", ".tif", ".tiff", ".gif", ".svg", ".wpd", ".pages", ".key", ".ai",
};

// Titles that office suites and editors write when the author gave none;
// compared case-insensitively, optionally followed by a number
// ("Document1", "Slide 3", "Untitled-2").
constexpr const char *kPlaceholders[] = {
    "untitled", "untitled document", "document", "doc", "slide", "presentation",
    "powerpoint presentation", "microsoft word document", "microsoft powerpoint presentation",
    "book", "sheet", "drawing", "layout", "page", "title", "no title", "new document",
    "blank", "unbenannt", "sans titre", "sin título", "senza titolo", "titel", "empty",
    "default", "print", "temp", "tmp", "enscript output", "about:blank",
    "powerpoint-präsentation", "présentation powerpoint", "presentación de powerpoint",
    // The first new document of office suites in other languages.
    "dokument", "documento", "Документ", "документ", "文档", "文件", "ドキュメント", "문서",
    "Безымянный", "无标题", "無題",
};

// Applications that write "<application> - <file name>" into /Title.
constexpr const char *kProducerPrefixes[] = {
    "Microsoft Word - ",      "Microsoft PowerPoint - ", "Microsoft Excel - ",
    "Microsoft Visio - ",     "Microsoft Publisher - ",  "Microsoft Outlook - ",
    "Microsoft Word: ",       "Word - ",                 "PowerPoint - ",
};

// Typesetting systems that write their own name before the title itself
// ("SiSU: - Live Systems Manual").
constexpr const char *kToolPrefixes[] = {"SiSU: - ", "SiSU - ", "SiSU: "};

// Words of the titles that document templates carry into every document
// made from them ("Proceedings Template - WORD", "Wordmall för rapporter"),
// compared without ASCII case inside a word's letters.
constexpr const char *kTemplateWords[] = {
    "template", "vorlage", "mall", "modèle", "plantilla", "modello", "sjabloon", "szablon",
    "šablona", "шаблон", "模板", "テンプレート", "템플릿",
};

// The names of the colours of LaTeX's colour package: a title written in
// colour may leak its colour's name into /Title ("blue!50!blackCquThesis").
constexpr const char *kColours[] = {
    "black", "blue", "brown", "cyan", "darkgray", "gray", "green", "lightgray", "lime", "magenta",
    "olive", "orange", "pink", "purple", "red", "teal", "violet", "white", "yellow",
};

size_t trimmed(const char *s, const char **start)
{
    while (*s == ' ') s++;
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ') n--;
    *start = s;
    return n;
}

bool ends_with_ci(const char *s, size_t n, const char *end)
{
    size_t e = strlen(end);
    return n >= e && strncasecmp(s + n - e, end, e) == 0;
}

// The length of the file-name ending of s[0..n), or 0 when it has none.
size_t file_ending(const char *s, size_t n)
{
    for (const char *e : kFileEndings)
        if (ends_with_ci(s, n, e) && n > strlen(e)) return strlen(e);
    return 0;
}

// A file name: one of the endings and no space, or a path (a directory
// separator before the ending, or two without spaces); a URL is a file
// name too.
bool is_file_name(const char *s, size_t n)
{
    // "(pixel.eps)": a converter's file name in parentheses.
    if (n > 2 && s[0] == '(' && s[n - 1] == ')') {
        s++;
        n -= 2;
    }
    if (n >= 7 && (strncasecmp(s, "http://", 7) == 0 || strncasecmp(s, "file://", 7) == 0)) return true;
    if (n >= 8 && strncasecmp(s, "https://", 8) == 0) return true;
    // A path without spaces: "CTAN:macros/latex/contrib/oberdiek/".
    if (!memchr(s, ' ', n)) {
        int slashes = 0;
        for (size_t i = 0; i < n; i++) slashes += s[i] == '/' || s[i] == '\\';
        if (slashes >= 2) return true;
    }
    size_t e = file_ending(s, n);
    if (!e) return false;
    // "Dissertation Of Smith.doc", "2013 760 F 01 07 14.indd": the ending
    // right after a word is a file's, spaces or not.
    return s[n - e - 1] != ' ';
}

// The name of the file a title with spaces gives ("Dissertation Of
// Smith.doc"): its stem as a late candidate, when no path comes with it.
void spaced_file_stem(const char *s, size_t n, char rest[kNameBufSize])
{
    size_t e = file_ending(s, n);
    if (!e || !memchr(s, ' ', n) || memchr(s, '/', n) || memchr(s, '\\', n) || s[0] == '(') return;
    n = utf8_fit(s, n - e, kNameBufSize - 1);
    memcpy(rest, s, n);
    rest[n] = '\0';
}

// A word of the title names a template.
bool names_template(const char *s, size_t n)
{
    for (const char *w : kTemplateWords) {
        size_t wl = strlen(w);
        for (size_t i = 0; i + wl <= n; i++) {
            if (strncasecmp(s + i, w, wl) != 0) continue;
            // A whole word of Latin letters ("Template", not "Templates"),
            // or the end of a compound ("Wordmall", "Briefvorlage", not
            // "small"); the other scripts' words stand inside their text.
            if (!ascii_alpha(static_cast<uint8_t>(w[0]))) return true;
            size_t start = i;
            while (start > 0 && ascii_alpha(static_cast<uint8_t>(s[start - 1]))) start--;
            bool after = i + wl < n && ascii_alpha(static_cast<uint8_t>(s[i + wl]));
            if (!after && (start == i || i - start >= 3)) return true;
        }
    }
    return false;
}

// A stem a program or a download made rather than a person: no space,
// and an underscore ("budget_final_v3"), a run of three digits
// ("scan0001", "IMG1234") or a copy number in parentheses
// ("download(3)").  Such a title is the name of the file it was made
// from.  The test looks at the title alone, never at the file's current
// name: a rule that passed over a title because the file already bears it
// would rename the file away from it on the next run and back on the one
// after.
bool is_machine_stem(const char *s, size_t n)
{
    if (n == 0 || memchr(s, ' ', n)) return false;
    if (memchr(s, '_', n)) return true;
    int digits = 0;
    for (size_t i = 0; i < n; i++) {
        digits = ch_digit(static_cast<uint8_t>(s[i])) ? digits + 1 : 0;
        if (digits >= 3) return true;
    }
    if (n >= 3 && s[n - 1] == ')') {
        size_t k = n - 1;
        while (k > 0 && ch_digit(static_cast<uint8_t>(s[k - 1]))) k--;
        return k < n - 1 && k > 0 && s[k - 1] == '(';
    }
    return false;
}

bool is_placeholder(const char *s, size_t n)
{
    // A number at the end ("Document1", "Slide 3", "Untitled-2") is part
    // of the placeholder.
    size_t k = n;
    while (k > 0 && ch_digit(static_cast<uint8_t>(s[k - 1]))) k--;
    while (k > 0 && (s[k - 1] == ' ' || s[k - 1] == '-' || s[k - 1] == '_')) k--;
    for (const char *p : kPlaceholders) {
        size_t pl = strlen(p);
        if ((n == pl || k == pl) && strncasecmp(s, p, pl) == 0) return true;
    }
    return false;
}

// Text decoded with the wrong encoding: control characters and U+FFFD,
// UTF-8 read as Latin-1 ("Ã©" for "é"), or characters that are mostly
// neither letters, digits nor spaces.
bool is_mojibake(const char *s, size_t n)
{
    int letters = 0, other = 0, latin1_pairs = 0;
    uint32_t prev = 0;
    size_t i = 0;
    while (i < n) {
        uint32_t cp = utf8_next(s, &i);
        if (cp == 0xFFFD || (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') ||
            (cp >= 0x7F && cp <= 0x9F))
            return true;
        if ((prev == 0xC3 || prev == 0xC2) && cp >= 0x80 && cp <= 0xBF) latin1_pairs++;
        if (cp_is_letter(cp)) letters++;
        else if (!cp_is_digit(cp) && cp != ' ' && !cp_is_invisible(cp)) other++;
        prev = cp;
    }
    return latin1_pairs > 0 || other > letters;
}

// The file name after a producer prefix, without its ending.
bool producer_rest(const char *s, size_t n, char rest[kNameBufSize])
{
    for (const char *p : kProducerPrefixes) {
        size_t pl = strlen(p);
        if (n <= pl || strncasecmp(s, p, pl) != 0) continue;
        size_t rn = n - pl;
        rn -= file_ending(s + pl, rn);
        if (rn >= kNameBufSize) rn = utf8_fit(s + pl, rn, kNameBufSize - 1);
        memcpy(rest, s + pl, rn);
        rest[rn] = '\0';
        return true;
    }
    return false;
}

} // namespace

namespace {

// UTF-8 text that was read as Latin-1 and encoded again ("RÃ©sumÃ©"):
// every character is below U+0100, and their bytes are well-formed UTF-8
// with at least one sequence of two or more bytes.  Writes the original
// text into out and returns 1, or returns 0.
int undo_latin1(const char *s, size_t n, char out[kNameBufSize])
{
    size_t len = 0;
    bool multi = false;
    for (size_t i = 0; i < n;) {
        uint32_t cp = utf8_next(s, &i);
        if (cp > 0xFF || cp == 0) return 0;
        if (len + 1 >= kNameBufSize) return 0;
        out[len++] = static_cast<char>(cp);
        multi = multi || cp >= 0x80;
    }
    out[len] = '\0';
    if (!multi) return 0;
    for (size_t i = 0; i < len;)
        if (utf8_next(out, &i) == 0xFFFD) return 0;
    return 1;
}

// A TeX length in brackets, "[2pt]" or "[1.5ex]": the optional argument
// of a line break that a title copied into /Title.  Returns its length.
size_t tex_length(const char *p)
{
    if (*p != '[') return 0;
    size_t i = 1;
    while (ch_digit(static_cast<uint8_t>(p[i])) || p[i] == '.') i++;
    if (i == 1) return 0;
    static constexpr const char *kUnits[] = {"pt", "ex", "em", "mm", "cm", "bp", "in"};
    for (const char *unit : kUnits)
        if (strncmp(p + i, unit, 2) == 0 && p[i + 2] == ']') return i + 3;
    return 0;
}

// A colour's name that a coloured title leaked before its first capital
// ("blue!50!blackCquThesis", "violetThuCoursework"): returns its length.
size_t colour_leak(const char *p)
{
    const char *q = p;
    for (;;) {
        size_t len = 0;
        for (const char *c : kColours)
            if (strncmp(q, c, strlen(c)) == 0 && strlen(c) > len) len = strlen(c);
        if (!len) return 0;
        q += len;
        if (*q != '!') break;
        // A mixture: "blue!50!black".
        q++;
        while (ch_digit(static_cast<uint8_t>(*q))) q++;
        if (*q != '!') break;
        q++;
    }
    return *q >= 'A' && *q <= 'Z' ? static_cast<size_t>(q - p) : 0;
}

// A repository's stamp before the title ("[inria-00555588, v1] ...",
// "[hal-01234567, version 1] ..."): brackets around an identifier with a
// run of four digits.  Returns its length with the spaces after it.
size_t repository_prefix(const char *p)
{
    if (*p != '[') return 0;
    const char *close = strchr(p, ']');
    if (!close || close - p > 48) return 0;
    int run = 0, longest = 0;
    for (const char *q = p + 1; q < close; q++) {
        run = ch_digit(static_cast<uint8_t>(*q)) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    if (longest < 4) return 0;
    const char *q = close + 1;
    while (*q == ' ') q++;
    return *q ? static_cast<size_t>(q - p) : 0;
}

// Words that name where a paper appeared rather than the paper.
constexpr const char *kVenueWords[] = {
    "proceedings", "proc.", "journal", "conference", "workshop", "symposium", "transactions",
    "arxiv", "springerlink", "sciencedirect", "ieee xplore", "acm digital library",
};

bool names_venue(const char *s)
{
    for (; *s; s++)
        for (const char *w : kVenueWords)
            if (strncasecmp(s, w, strlen(w)) == 0) return true;
    return false;
}

// A venue after the title ("... - Proceedings of CHI 2019", "... |
// SpringerLink"): the length of the title before it, or n when there is
// none.  A volume of a work ("... - Volume 3") is no venue.
size_t venue_cut(const char *s, size_t n)
{
    static constexpr const char *kSeps[] = {" - ", " | ", " \u2014 ", " \u2013 "};
    for (size_t i = n; i-- > 0;) {
        for (const char *sep : kSeps) {
            size_t sl = strlen(sep);
            if (i + sl > n || strncmp(s + i, sep, sl) != 0) continue;
            if (i < 8 || !names_venue(s + i + sl)) return n;
            return i;
        }
    }
    return n;
}

// What typesetting systems and repositories put before the title itself.
const char *title_start(const char *title)
{
    while (*title == ' ') title++;
    for (const char *t : kToolPrefixes)
        if (strncmp(title, t, strlen(t)) == 0 && title[strlen(t)]) return title + strlen(t);
    title += repository_prefix(title);
    return title + colour_leak(title);
}

} // namespace

const char kJunkFileName[] = "a file name";
const char kJunkTemplate[] = "a template's title";
const char kJunkOneWord[] = "a single word, as file names are";

void tidy_info_title(const char *title, char out[kNameBufSize])
{
    char undone[kNameBufSize];
    if (undo_latin1(title, strlen(title), undone)) title = undone;
    title = title_start(title);
    size_t keep = venue_cut(title, strlen(title));
    size_t len = 0;
    for (const char *p = title; *p && len + 1 < kNameBufSize && static_cast<size_t>(p - title) < keep;) {
        size_t skip = tex_length(p);
        if (skip) {
            p += skip;
            continue;
        }
        out[len++] = *p++;
    }
    out[len] = '\0';
}

const char *info_title_junk(const char *title, char rest[kNameBufSize])
{
    rest[0] = '\0';
    const char *s = nullptr;
    size_t n = trimmed(title ? title : "", &s);
    bool visible = false;
    for (size_t i = 0; i < n && !visible;) {
        uint32_t cp = utf8_next(s, &i);
        visible = cp != ' ' && cp != '\t' && cp != '\n' && cp != '\r' && !cp_is_invisible(cp) &&
                  !(cp >= 0x2000 && cp <= 0x200A) && cp != 0xA0 && cp != 0x3000;
    }
    if (!visible) return "empty";
    if (is_mojibake(s, n)) return "wrongly decoded";
    if (producer_rest(s, n, rest)) {
        // "Microsoft Word - Document1.docx" names no file worth keeping;
        // "budget_final_v3" is a file name, which is what this fallback is.
        char inner[kNameBufSize];
        if (info_title_junk(rest, inner) && !is_machine_stem(rest, strlen(rest))) rest[0] = '\0';
        return "an application's name and a file name";
    }
    if (is_file_name(s, n) || is_machine_stem(s, n)) {
        spaced_file_stem(s, n, rest);
        return kJunkFileName;
    }
    if (is_placeholder(s, n)) return "a placeholder";
    if (names_template(s, n)) return kJunkTemplate;
    return nullptr;
}

void split_camel_case(const char *in, char out[kNameBufSize])
{
    size_t n = strlen(in);
    snprintf(out, kNameBufSize, "%s", in);
    if (memchr(in, ' ', n)) return;
    // Word starts: a capital after a small letter ("eS" in "TypeSample"),
    // or a capital before a small letter after a capital ("LT" in
    // "SILType").
    size_t starts[kNameBufSize / 2];
    int k = 0;
    for (size_t i = 1; i < n; i++) {
        auto c = static_cast<uint8_t>(in[i]), p = static_cast<uint8_t>(in[i - 1]);
        bool cap = c >= 'A' && c <= 'Z';
        bool next_small = i + 1 < n && ascii_lower(static_cast<uint8_t>(in[i + 1]));
        if (cap && (ascii_lower(p) || (p >= 'A' && p <= 'Z' && next_small))) starts[k++] = i;
        if (static_cast<size_t>(k) >= sizeof starts / sizeof starts[0]) return;
    }
    if (k < 2) return;
    // Every word of three letters at least: "LaTeX" stays one.
    size_t prev = 0;
    for (int j = 0; j <= k; j++) {
        size_t end = j < k ? starts[j] : n;
        if (end - prev < 3) return;
        prev = end;
    }
    size_t len = 0;
    prev = 0;
    for (int j = 0; j <= k && len + 1 < kNameBufSize; j++) {
        size_t end = j < k ? starts[j] : n;
        if (j > 0) out[len++] = ' ';
        size_t m = std::min(end - prev, kNameBufSize - 1 - len);
        memcpy(out + len, in + prev, m);
        len += m;
        prev = end;
    }
    out[len] = '\0';
}
