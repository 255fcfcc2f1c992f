// smart_internal.h - the best-name mode of the front: cleaning a candidate
// for a file system, judging whether it means anything, and choosing the
// stem from the parse result and the layout reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/chars.h"
#include "front/front_internal.h"
#include <folionym/pdf_parse.h>

struct lay_text;

// The strategy bits: the mode flag and the plain strategy it modifies.
inline constexpr int kSmartFlag = 0x100;
inline constexpr int kStrategyMask = 0xFF;

// 1 for 0..2 and 0x100..0x102, the only strategies the front accepts.
inline bool strategy_valid(int strategy)
{
    unsigned s = static_cast<unsigned>(strategy) & ~static_cast<unsigned>(kSmartFlag);
    return s <= 2u;
}

inline bool strategy_smart(int strategy)
{
    return (strategy & kSmartFlag) != 0;
}

// ASCII letters and case, whatever the process's locale (a single-byte
// locale must not call the bytes of UTF-8 characters letters).
constexpr bool ascii_lower(uint8_t c) { return c >= 'a' && c <= 'z'; }
constexpr bool ascii_alpha(uint8_t c) { return ascii_lower(c) || (c >= 'A' && c <= 'Z'); }
constexpr uint8_t ascii_fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Whether s starts with word (given in lower case), ignoring ASCII case:
// the C locale's strncasecmp, whatever locale the process has set.
inline bool starts_folded(const char *s, std::string_view word)
{
    for (char w : word) {
        if (ascii_fold(static_cast<uint8_t>(*s)) != static_cast<uint8_t>(w)) return false;
        s++;
    }
    return true;
}

// Appends the letters and digits of s[0, n) (up to a NUL) folded to ASCII
// lower case, and the bytes of every other script's characters as they
// are, to out[len]; spaces and punctuation are left out, so that "Font
// Family" and "FontFamily", "LaTeX" and "LATEX" compare equal.  Keeps out
// NUL-terminated within cap bytes and returns its new length.
size_t fold_letters(const char *s, size_t n, char *out, size_t len, size_t cap);

// Decodes the UTF-8 character at s[*i] (s NUL-terminated), advances *i past
// it and returns its code point; a byte that does not start a well-formed
// sequence comes back as U+FFFD and advances by one.
uint32_t utf8_next(const char *s, size_t *i);

// Appends the UTF-8 form of cp to out[*len], keeping one byte for the NUL;
// a character that does not fit whole is left out.  Returns 0 then.
int utf8_put(uint32_t cp, char *out, size_t cap, size_t *len);

// Character classes of the best-name mode.  Letters of every script count;
// marks, symbols, punctuation and digits do not.
bool cp_is_letter(uint32_t cp);
bool cp_is_digit(uint32_t cp);
// C0 and C1 controls, and format characters that show nothing (soft
// hyphen, zero-width spaces and joiners, direction marks, BOM).
bool cp_is_invisible(uint32_t cp);

// Cleans text for use as a file-name stem: compatibility forms folded,
// invisible characters dropped, separators between words kept as " - " or
// "-", the plain sanitiser's rules, no leading dots, dashes or spaces, no
// trailing dots or spaces, at most 200 bytes cut at a word boundary when
// one is near.  Writes out (kNameBufSize bytes) and returns its length.
size_t smart_clean(const char *text, char out[kNameBufSize]);

// Why a cleaned candidate is refused: nullptr when it is meaningful.
const char *smart_refusal(const char *cleaned);

// Whether most letters of a are in another alphabet than most of b's
// (Cyrillic and Latin, Greek and Latin).  Han, kana and Hangul mix with
// Latin words within one title, and count as no other script.
bool in_other_scripts(const char *a, const char *b);

// Why cleaned text does not read as words in its script (a font's codes
// shown as letters, placeholder text): nullptr when it does.
const char *smart_garbled(const char *cleaned);

// Why an Info title is no title: nullptr when it is a usable title.  When
// it is a producer prefix ("Microsoft Word - X.docx"), *rest receives the
// part X (without its extension) as a late candidate.
const char *info_title_junk(const char *title, char rest[kNameBufSize]);

// The reason info_title_junk gives for a file name or a path, and the one
// smart_title gives an Info title of one word.
extern const char kJunkFileName[];
extern const char kJunkOneWord[];
// The reason for an Info title that names a template: such a title stands
// when the first page shows it.
extern const char kJunkTemplate[];

// A file name's stem in camel case as words ("AbyssinicaSILTypeSample"
// reads "Abyssinica SIL Type Sample"), when it splits into two or more
// words of three letters at least; otherwise the stem as it is.
void split_camel_case(const char *in, char out[kNameBufSize]);

// An Info title as it was meant: UTF-8 that was read as Latin-1 and
// encoded again ("RÃ©sumÃ©") read back ("Résumé"), TeX spacing that
// leaked into it ("[2pt]") and a colour's name before it left out, and a
// typesetting system's or a repository's prefix cut ("SiSU: - ",
// "[inria-00555588, v1] ").  Writes out (kNameBufSize bytes).
void tidy_info_title(const char *title, char out[kNameBufSize]);

// The smart stem of one document for the plain strategy 0, 1 or 2: the
// best candidate that is meaningful after cleaning.  lay may be null or
// empty.  The file's current name plays no part, so a file that bears its
// name keeps it on the next run.
// Writes out (kNameBufSize bytes, cleaned) and returns 1, or returns 0
// with the message in g_last_error.
int smart_stem(const ppdf_result *r, const lay_text *lay, int strategy,
               char out[kNameBufSize]);

// The layout title candidates of page 1, best first: writes up to max
// merged texts (kNameBufSize bytes each) and returns their number;
// *distinct receives how many of the first are set larger than the body
// text (titles proper rather than body lines or running heads), *clear
// how many of the first stand in the upper part, set clearly larger.
int layout_title_candidates(const lay_text *lay, char (*out)[kNameBufSize], int max,
                            int *distinct, int *clear);

// Whether the words of an Info title (at least half of those of three
// characters or more) stand in the text of the first page that shows
// text; true when the layout reading gave no text to compare with.
bool title_on_page(const char *title, const lay_text *lay);

// Lines that stamp a page: a watermark's or stamp's word alone on its
// line ("DRAFT", "Confidential"), a page stamp ("Page 8 of 11"), a printed
// timestamp (a clock time and a year in a short line).
// smart_letter.cpp: the subject line of a letter or memo, labelled
// ("Subject: Office move" gives "Office move"; where the subject starts,
// or nullptr) or not (the line above the salutation); the salutation.
const char *subject_of(const char *s);
bool is_salutation(const char *s);
bool is_unlabelled_subject(const char *s);

bool is_stamp_word(const char *s);
bool is_page_stamp(const char *s);
bool is_timestamp(const char *s);
// A year, 1900 to 2099, as a number of its own in s.
bool has_year(const char *s);
// The number of a series' issue line, which starts with an issue label and
// names the year ("Issue 32, June 2020" gives "32"), into num (cap bytes).
bool issue_number(const char *s, char *num, size_t cap);

// Mostly capitals (ASCII): a slide title set word by word, or a heading
// where "TEX" may be an ordinary word.
bool mostly_upper(const char *s);

// Page text as a name: letters written a byte off read back, TeX logos
// spelt as words, footnote marks after words dropped, a version-control
// stamp reduced to its file name, and with strip_number a leading section
// number left out.  Writes out (kNameBufSize bytes).
void tidy_page_text(const char *raw, bool strip_number, char out[kNameBufSize]);

// An invoice, quote or receipt named by what it is: the kind word that
// page 1 shows as a heading, the number after a kind word, and the
// sender, the first of the title candidates cands[0, ncands) that is a
// short name ("Invoice 4711 ACME").  Writes out (kNameBufSize bytes) and
// returns 1, or returns 0 when the page is no such paper.
int business_name(const lay_text *lay, char (*cands)[kNameBufSize], int ncands, char out[kNameBufSize]);

// A tax or government form named by what it is: the label and number
// that page 1 sets large ("Form W-2", "cerfa N° 13750*05"), the title
// beside it and the form's year ("Form W-2 Wage and Tax Statement 2013").
// Writes out (kNameBufSize bytes) and returns 1, or returns 0 when the
// page shows no form's number.
int form_name(const lay_text *lay, char out[kNameBufSize]);

// The first lines of page 1 in reading order, as candidates of the
// first-line strategy.  Same contract as layout_title_candidates.
int layout_first_lines(const lay_text *lay, char (*out)[kNameBufSize], int max);

