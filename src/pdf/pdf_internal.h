// pdf_internal.h - records and functions shared by the PDF reader's files.
//
// The reader works on byte positions (size_t offsets) into one buffer that
// holds the whole file; positions stay valid when the buffer is replaced by
// a larger copy (object streams are appended to it).  Nothing here reports
// messages: failures are results (0, -1, null, an unchanged cursor).
#pragma once

#include <cstddef>
#include <cstdint>

#include <folionym/cmap.h>
#include "common/token.h"
#include <folionym/pdf_parse.h>

struct pf_byte_table;

// The code tables (pf_byte_table_of) of the fonts of a page's map, by
// their index there; null for none.  A font shared with the font cache
// has the cache's table, the others their own.
struct page_font_bytes {
    pf_byte_table **items;
    int32_t cap;
};

// ---------------------------------------------------------------- budgets' arithmetic

// a + b, held at UINT64_MAX instead of wrapping (budgets count work that a
// hostile file may make as large as it likes).
inline uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// A budget of per units for each byte of a file of size bytes, kept
// between floor and ceiling.
inline uint64_t budget_for(size_t size, uint64_t per, uint64_t floor, uint64_t ceiling)
{
    const uint64_t n = per * static_cast<uint64_t>(size);
    return n < floor ? floor : n > ceiling ? ceiling : n;
}

// ---------------------------------------------------------------- records

// Counts of the work one parse did (tests check sharing and laziness by
// them; they never change a result).
struct pdf_read_stats {
    int32_t font_loads;      // font dictionaries parsed into decoding tables
    int32_t font_dict_reads; // /Font dictionaries of resources walked
    int32_t objstm_expanded; // object streams decoded and appended
    int32_t rebuilt;         // 1 when the recovery scan rebuilt the table
    int32_t decodes;         // filter chains run on stream data
    int32_t decodes_refused; // stream decodes refused without decoding (the
                             // stream had failed before)
    uint64_t decode_work;    // bytes the filter steps took in and wrote, failed
                             // decodes included (see decode_budget)
    int64_t res_entries_looked; // kept resource entries compared, and entries
                                // walked, to find or load resources by name
    int64_t contents_read;   // content streams read (looked up and decoded) for
                             // the page walk and the layout reading
    int64_t contents_passed; // content stream references, and referenced
                             // /Contents arrays, passed over by their marks
    uint64_t content_work;   // what the page walk and the layout reading charged
                             // to their content budgets (see content_budget)
    int32_t contents_cut;    // 1 when the page walk's content budget ran out,
                             // 2 when the layout reading's did, 3 both
};

// The decoding budget of one document (decode_budget.cpp).  Two bounds:
// the bytes stream decoding hands back, and the work of every filter step
// run for it, failed decodes included: a bomb that fails its budget still
// costs what it inflated before it failed, so that many of them cannot
// add up to unbounded work.  A stream whose decoding failed is
// remembered, and asking for it again fails at once: a page that names
// one failing bomb a thousand times, or fonts that share a failing
// ToUnicode stream, cost one decode.
struct failed_streams;
struct decode_budget {
    uint64_t out_limit;  // bytes stream decoding may hand back in the parse
    uint64_t out_total;  // bytes handed back
    uint64_t work_limit; // bytes the filter steps may take in and write in all
    uint64_t work_total; // taken in and written so far
    int32_t decodes;     // filter chains run
    int32_t refused;     // decodes refused without decoding
    failed_streams *failed; // the streams that failed; null before the first
};

// The content budget of one document (content_budget.cpp): the work the
// page walk may do on pages and their content streams besides decoding
// them (walking page dictionaries and /Contents arrays, looking up and
// setting up each stream), and the same again for the layout reading.  A
// small file can name one page or content array from thousands of places
// and so make that work grow as the square of its size; past the bound the
// walk still counts the pages but reads no more of their contents.  And
// per object number, what reading it as page content found (content_mark
// bits), so that a stream or array named again is passed over when
// reading it again could add nothing.
struct content_budget {
    uint64_t limit;        // charged work at which reading contents stops
    uint64_t spent;        // charged so far (the walk's and the layout reading's)
    int32_t cut;           // contents_cut of pdf_read_stats
    int32_t marks_rebuilt; // the table's rebuilt flag when the marks were set
    uint8_t *marks;        // per object number below marks_cap; null until one is set
    int64_t marks_cap;
    int64_t read;          // contents_read of pdf_read_stats
    int64_t passed;        // contents_passed of pdf_read_stats
};

// One object-table entry.  The first four fields are the stored record;
// the fields after them are bookkeeping of one parse.
struct xref_entry {
    int64_t offset;    // position of the object's "N G obj" text; -1 unknown
    int64_t gen;       // generation number
    int32_t in_objstm; // 1 when a cross-reference stream places it in an object stream
    int64_t objstm;    // number of that object stream
    int64_t found_at;  // from_scan: where the scan saw it (its header or its object stream's)
    uint8_t walked;    // this object, as a Pages node, has been walked
    uint8_t expanded;  // this object, as an object stream, has been expanded
    uint8_t from_scan; // the recovery scan, not the cross-reference data, placed it
};

// The object table starts at this many entries and doubles as higher
// object numbers are recorded, up to the hard cap and never beyond one
// entry per byte of the file.
constexpr int64_t PPDF_OBJ_START = 10000;
constexpr int64_t PPDF_OBJ_MAX = 8388608;
// Largest file the reader loads.
constexpr size_t PPDF_MAX_FILE = 268435456;

// Decryption of a file under the standard security handler (smart mode).
// All zero: nothing to decrypt.
struct pdf_crypt {
    int32_t state;            // 0 not encrypted or not looked at, 1 open, 2 locked
    int32_t str_method;       // cr_method of strings
    int32_t stm_method;       // cr_method of streams
    int32_t encrypt_metadata; // 0: /Type /Metadata streams are in the clear
    int32_t key_len;
    uint8_t key[32];          // the file key
    size_t encrypt_pos;       // position of the trailer's /Encrypt value; 0 none
    size_t id_pos;            // position of the trailer's /ID value; 0 none
    size_t encrypt_dict;      // position of the encryption dictionary once found
};

// The context of one parse.  The documented fields come first, in order;
// the fields after them serve the reader's own bounds.
struct ppdf_ctx {
    uint8_t *data;           // the file's bytes (heap; may be replaced by a larger copy)
    size_t size;             // valid bytes in data
    ppdf_result *result;     // the record being filled
    xref_entry *objs;        // object table, obj_cap entries
    int64_t obj_cap;         // current table size
    int32_t obj_known;       // entries that received an offset
    int64_t root;            // catalog object number; -1 none
    int64_t info;            // Info object number; -1 none
    int64_t prev;            // offset of the next cross-reference section; -1 none
    int32_t encrypted;       // set by an /Encrypt key
    int32_t page_count;      // pages visited by the page walk
    fm_map fonts;            // font map of the current page
    page_font_bytes font_bytes; // the code tables of its fonts

    size_t data_cap;         // allocated bytes of data (at least size + 1)
    int64_t obj_limit;       // the table never grows beyond this many entries
    decode_budget budget;    // the bounds of all stream decoding in this parse
    content_budget content;  // the bound of the work on pages and their contents
    size_t *es_pos;          // positions of "endstream" in data, ascending
    size_t es_count;
    size_t es_cap;
    size_t es_scanned;       // data[0 .. es_scanned) has been indexed; 0 = not yet

    int32_t smart;           // pdf_read_opts.smart
    size_t file_size;        // bytes of the file itself; appended objects follow
    int32_t rebuilt;         // the recovery scan has rebuilt the table
    int32_t xref_short;      // a cross-reference stream's data ended before its entries
    int32_t objstm_left;     // some object stream named by the table is not expanded yet
    int64_t obj_compressed;  // entries that cross-reference streams place in object streams
    int32_t objstm_hold;     // object streams are not expanded yet (their key is not known)
    int32_t rebuild_pending; // the rebuild's object-stream part waits for objstm_hold
    int64_t xrefstm;         // a classic trailer's /XRefStm offset; -1 none
    struct font_cache *font_cache; // fonts and /Font dictionaries read once per parse
    pdf_read_stats stats;    // what this parse did, for pdf_read_opts.stats
    pdf_crypt crypt;         // decryption state (smart mode)
    struct lit_runout *lit;   // which literal strings in data run to its end; null none
};

// Sets up ctx over a heap buffer of cap bytes holding size file bytes
// (taking ownership of it) with an empty object table of PPDF_OBJ_START
// entries.  Returns 0 (and frees nothing) when the table cannot be had.
int ctx_init(ppdf_ctx *ctx, uint8_t *data, size_t size, size_t cap, ppdf_result *result);
// ctx_init over a fresh heap copy of bytes[0..n) with its spare NUL byte
// (fuzz targets and tests).  Returns 0, with nothing held, when memory runs
// out.
int ctx_init_copy(ppdf_ctx *ctx, const uint8_t *bytes, size_t n, ppdf_result *result);
// Frees everything ctx owns.
void ctx_release(ppdf_ctx *ctx);
// The entry for object num, growing the table when num is at or beyond
// obj_cap but below obj_limit; null when num is out of range or the table
// cannot grow.  Lookups that only read use obj_cap instead.
xref_entry *ctx_obj_slot(ppdf_ctx *ctx, int64_t num);

// How one read goes beyond the plain reader.  The default (all zero) is
// exactly ppdf_parse.
struct pdf_read_opts {
    int32_t smart;          // the best-name mode's lenient rules (header after
                            // junk, indirect Info values, catalog /Version,
                            // files that open with the empty password)
    pdf_read_stats *stats;  // when given, receives what the parse did
    uint64_t *too_large;    // when given, receives the file's size when the
                            // read refuses it for passing PPDF_MAX_FILE, else 0
};

// ppdf_parse with options: reads the file at path into *result.  Same
// return value as ppdf_parse.  (pages.h opens a document for readers that
// read more of it.)
int pdf_read(const char *path, const pdf_read_opts *opts, ppdf_result *result);
// The same on bytes held in memory (copied).
int pdf_read_mem(const uint8_t *bytes, size_t n, const pdf_read_opts *opts, ppdf_result *result);

// Parses a PDF held in memory; the bytes are copied.  The same path as
// ppdf_parse after the file has been read (fuzz targets and tests use it).
int ppdf_parse_mem(const uint8_t *bytes, size_t n, ppdf_result *result);

// ------------------------------------------------------- lexical reader

// Dictionary walk callback: decoded key (at most 255 bytes), position of
// its value (after whitespace), the caller's record (first field: ctx).
using dict_cb = void (*)(const char *key, size_t value_pos, void *user);

// Numbers read from a damaged file may be NaN or far out of range; these
// truncate toward zero and saturate instead of overflowing.
inline int64_t to_i64(double v)
{
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

inline int32_t to_i32(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// strtod of a NUL-terminated number text, whatever the process's locale.
double pdf_strtod(const char *text);
// pdf_strtod of the text s[0..n) (n at most 63), read in place.
double pdf_number_value(const uint8_t *s, size_t n);

// Skips whitespace and comments (a comment runs to the next LF only).
inline void rd_skip_ws(const ppdf_ctx *ctx, size_t *cur) { *cur = tok_skip_ws(tok_bytes(ctx->data, ctx->size), *cur, TOK_FILE); }
// Reads the name at pos ('/' included) into out; returns its decoded
// length or -1.  *end, when given, receives the position after the token.
int rd_name(const ppdf_ctx *ctx, size_t pos, char *out, size_t cap, size_t *end = nullptr);
// The position after the number token at pos, pos when there is none;
// rd_number reads the same token and moves *cur to the same place.
size_t rd_number_end(const ppdf_ctx *ctx, size_t pos);
int rd_number(const ppdf_ctx *ctx, size_t *cur, double *out);
int rd_string(const ppdf_ctx *ctx, size_t *cur, char *out, size_t cap);
// The escape-decoded bytes of a string token (at most cap stored; the
// count is returned, -1 when no string starts at *cur); *hex is 1 for a
// hex string.
int rd_string_bytes(const ppdf_ctx *ctx, size_t *cur, uint8_t *out, size_t cap, int *hex);
// String content bytes as UTF-8, exactly as rd_string converts a token's.
int text_bytes_utf8(const uint8_t *bytes, size_t n, int hex, char *out, size_t cap);
// utf8_append of common/utf8.h: cp as UTF-8 when it fits with room for a
// NUL (a surrogate value as U+FFFD, 0 as the byte 0); the new position.
size_t utf8_emit(char *out, size_t pos, size_t cap, uint32_t cp);
void rd_skip_value(const ppdf_ctx *ctx, size_t *cur);
// The position just after the literal string whose "(" stands at open in
// ctx->data, or ctx->size when the data ends first: lit_skip over the whole
// buffer, answered from ctx->lit for strings that run to the end.
size_t rd_skip_string(const ppdf_ctx *ctx, size_t open);
struct lit_runout;
// The index of strings that run to the end of the data, empty until a walk
// meets one (null when it cannot be had), and its release.
lit_runout *runout_new();
void runout_free(lit_runout *ix);
int rd_ref(const ppdf_ctx *ctx, size_t *cur, int64_t *num);
int dict_start(const ppdf_ctx *ctx, size_t pos);
size_t dict_end(const ppdf_ctx *ctx, size_t pos);
// The position after the ">>" closing the "<<" at pos, looking no further
// than limit; SIZE_MAX when unclosed.  skip_strings steps over literal
// strings so that their brackets do not count.
size_t dict_close(const ppdf_ctx *ctx, size_t pos, size_t limit, bool skip_strings);
void rd_dict(const ppdf_ctx *ctx, size_t *cur, dict_cb cb, void *user);
int dict_find(const ppdf_ctx *ctx, size_t pos, const char *key, size_t *value_pos);
// A set of keys for dict_find_keys, worked out when it is built (at
// compile time for a constexpr set): their lengths, and which keys have a
// length of each value modulo 32, so that a walk passes over most entries
// without comparing their text.
inline constexpr int kDictMaxKeys = 32;
struct dict_keys {
    const char *names[kDictMaxKeys];
    size_t len[kDictMaxKeys];
    uint32_t by_len[32];
    template <size_t N> constexpr dict_keys(const char *const (&keys)[N]) : names{}, len{}, by_len{}
    {
        static_assert(N <= kDictMaxKeys);
        for (size_t k = 0; k < N; k++) {
            names[k] = keys[k];
            while (keys[k][len[k]]) len[k]++;
            by_len[len[k] % 32] |= uint32_t{1} << k;
        }
    }
};
// dict_find for each key of the set in one walk: values[k] receives the
// value position of key k when bit k of the result is set, and is left
// alone otherwise.
uint32_t dict_find_keys(const ppdf_ctx *ctx, size_t pos, const dict_keys &keys, size_t *values);
// Finds the keyword "obj" at or after offset (1000 candidates, not
// preceded by a letter or digit, at least four bytes after it); *after
// receives the position just past the keyword.
int find_obj_keyword(const ppdf_ctx *ctx, int64_t offset, size_t *after);
// Whether "num G obj" starts at off (after white space); *after receives
// the position past "obj".
int obj_header_at(const ppdf_ctx *ctx, int64_t off, int64_t num, size_t *after);
// Position of object num's value (after "obj" and white space); 0 when
// the table gives no usable place for it.  Expands object streams and
// rebuilds a damaged table on the way, so data, size and objs may change
// (positions stay valid, pointers into data do not).
int ctx_obj_value(const ppdf_ctx *ctx, int64_t num, size_t *pos);
int ctx_obj_dict(const ppdf_ctx *ctx, int64_t num, size_t *pos);
// Whether object num has a dictionary, or is stored in an object stream
// that is held back (objstm_hold) and so cannot be looked at yet.
bool ctx_obj_exists(const ppdf_ctx *ctx, int64_t num);
int resolve_dict(const ppdf_ctx *ctx, size_t value_pos, size_t *pos);
// The position of the "[" of an array value given in place or by
// reference; false when the value is no array.
bool obj_array(const ppdf_ctx *ctx, size_t value_pos, size_t *open);
// The first k numbers of an array value into out; false when it has fewer.
bool obj_numbers(const ppdf_ctx *ctx, size_t value_pos, double *out, int k);

// ------------------------------------------------------ document loader

void trailer_cb(const char *key, size_t value_pos, void *user);

// ---------------------------------------------- cross-reference streams

void parse_xref_stream(ppdf_ctx *ctx, int64_t offset);

// ------------------------------------- object streams and recovery scan

// Appends the objects that the table places in object stream s (and those
// it lists that the table does not know), once per stream.
void objstm_expand(ppdf_ctx *ctx, int64_t s);
// Expands every object stream named by the table and not yet expanded.
void objstm_expand_all(ppdf_ctx *ctx);
// Enters the objects listed in object stream s (found by the recovery
// scan at file position at) into the table as stored in it, unless the
// table knows them from the cross-reference data or the scan saw a later
// copy.
void objstm_register(ppdf_ctx *ctx, int64_t s, int64_t at);
// Rebuilds the object table from the file's own objects, once per parse:
// offsets that do not hold their object and places in object streams
// that are none are dropped, every "N G obj"
// header of the file and the objects of every object stream found are
// entered where the cross-reference data left them unknown, and when the
// catalog or Info is unknown they are taken from the last trailer or
// cross-reference stream dictionary, else from the last catalog object.
void ctx_rebuild(ppdf_ctx *ctx);
// The part of the rebuild that reads object streams and picks the catalog
// and Info; ctx_rebuild runs it at once unless objstm_hold defers it.
void ctx_rebuild_finish(ppdf_ctx *ctx);
// The /Type name of object j's dictionary (at most 63 bytes); false when
// it has none.
bool ctx_obj_type(ppdf_ctx *ctx, int64_t j, char (&out)[64]);

// ------------------------------------------------- decryption (smart mode)

// Notes where the trailer (or a cross-reference stream's dictionary) keeps
// /Encrypt and /ID; the first value of each counts, as the chain of
// sections runs from the newest to the oldest.  Any other key is ignored.
void crypt_note_trailer_key(ppdf_ctx *ctx, const char *key, size_t value_pos);
// Reads the encryption dictionary and tries the empty user password:
// crypt.state becomes 1 when it opens the file, 2 when it does not (or the
// handler is not the standard one).  Does nothing when the file names no
// /Encrypt or the state is already set.
void crypt_setup(ppdf_ctx *ctx);
// Reads the string token at *cur, which belongs to the object whose value
// starts at obj_pos, as UTF-8 like rd_string, decrypting it first when the
// file is open and the string is encrypted.  Same result as rd_string.
int crypt_rd_string(const ppdf_ctx *ctx, size_t obj_pos, size_t *cur, char *out, size_t cap);
// The raw bytes of the stream whose dictionary opens at dict_pos, in the
// clear: 0 when they are not encrypted (use raw as it is), 1 with a fresh
// heap buffer of the decrypted bytes in *plain (caller frees), -1 when
// they cannot be had (the file is locked, or memory ran out).
int crypt_stream(const ppdf_ctx *ctx, size_t dict_pos, const uint8_t *raw, size_t len, uint8_t **plain,
                 size_t *plain_len);

// ------------------------------------------------------ stream decoding

// The budget of a parse over a file of file_size bytes: decoded streams
// may add up to 64 times the file size (within 64 MiB .. 1 GiB), and the
// filter steps may take in and write twice that.  Documents as
// written never come near either: the bounds stop decompression bombs.
void budget_init(decode_budget *b, size_t file_size);
void budget_release(decode_budget *b);
// Bytes stream decoding may still hand back.
uint64_t budget_out_left(const decode_budget *b);
// The most a filter step given n bytes may write within the work left, in
// *room; false when even its input is more than is left.
bool budget_step_room(const decode_budget *b, size_t n, uint64_t *room);
// Counts a step that took in n bytes and wrote written (kept or not).
void budget_charge(decode_budget *b, uint64_t n, uint64_t written);
// A stream as its decoding saw it: its dictionary, where its raw bytes lie
// and whether they were decrypted.  The same key gives the same bytes
// through the same filters, and so the same failure.
struct stream_key {
    size_t dict_pos;
    size_t start;
    size_t len;
    int32_t crypt_state;
};
// Whether the stream failed before in a decode asked for head bytes or
// fewer (SIZE_MAX: whole): the budget only shrinks, so a decode asked for
// head would fail again.  Counted as refused when it did.
bool budget_failed_before(decode_budget *b, const stream_key &k, size_t head);
// Remembers that decoding the stream failed when asked for head bytes.
// Past 131,072 failed streams no more are remembered (each new one still
// costs its work).
void budget_note_failure(decode_budget *b, const stream_key &k, size_t head);

// Decodes the stream whose dictionary opens at dict_pos.  Returns a heap
// buffer (caller frees) and its length in *out_len, or null.
uint8_t *stream_decode(ppdf_ctx *ctx, size_t dict_pos, size_t *out_len);
// The same, but a FlateDecode stream is inflated only as far as its first
// head bytes (other filters decode whole): for readers of a header.
uint8_t *stream_decode_head(ppdf_ctx *ctx, size_t dict_pos, size_t head, size_t *out_len);
// PNG predictor parameters of /DecodeParms.
struct png_params {
    int predictor;
    int colors;
    int bits_per_component;
    int columns;
};

// The parameters of one filter: the predictor's, and LZW's EarlyChange.
struct filter_parms {
    png_params png;
    int early_change;
};

// The filters of a stream, in the order they are undone.  "other" is a
// filter we do not decode (image filters, abbreviated names): decoding
// ends there and what it was given is the result.  predict: the PNG
// predictor of parms is undone after the step.
enum class filter_kind { flate, ascii_hex, ascii85, lzw, run_length, other };
constexpr int PPDF_MAX_FILTERS = 8;
struct filter_step {
    filter_kind kind;
    int predict;
    filter_parms parms;
};
struct filter_chain {
    int count;
    filter_step steps[PPDF_MAX_FILTERS];
};

// The kind of a /Filter name (case-insensitive full names only).
filter_kind filter_kind_of(const char *name);
// Largest output of one filter step, whatever the budget leaves.
constexpr uint64_t PPDF_STEP_MAX = uint64_t{256} << 20;
// Undoes chain on the raw stream bytes within budget: the result must not
// pass what the budget may still hand back (and is then counted against
// it), nor may an intermediate one pass twice that, nor any step
// PPDF_STEP_MAX; every step's work is charged, failed ones too.  A last
// FlateDecode step without a predictor stops after head bytes (SIZE_MAX:
// whole).  Returns a fresh heap buffer and its length, or null.
uint8_t *decode_filters(const uint8_t *raw, size_t len, const filter_chain *chain, decode_budget *budget, size_t head,
                        size_t *out_len);
// The RFC 1950 header (compression method 8, header a multiple of 31)
// that zlib data begins with.
bool has_zlib_header(const uint8_t *p, size_t n);

// The filters on plain buffers; each returns a fresh heap buffer (at
// least one byte allocated) and its length, or null.
uint8_t *filter_flate(const uint8_t *in, size_t n, size_t *out_len);
// The first head bytes (or fewer, when the stream ends before) of the
// inflated data.
uint8_t *filter_flate_head(const uint8_t *in, size_t n, size_t head, size_t *out_len);
// filter_flate with the output held to at most max_out bytes (stream
// decoding passes what is left of the decoding budget).  *written, when
// given, receives the bytes inflated, also when the call fails.
uint8_t *filter_flate_max(const uint8_t *in, size_t n, size_t max_out, size_t *out_len, size_t *written = nullptr);
uint8_t *filter_ascii_hex(const uint8_t *in, size_t n, size_t *out_len);
uint8_t *filter_ascii85(const uint8_t *in, size_t n, size_t *out_len);
// LZWDecode (EarlyChange 0 or 1) and RunLengthDecode, at most max_out
// bytes of output (null beyond).  *written, when given, receives the bytes
// LZWDecode wrote, also when it fails (RunLengthDecode writes nothing
// before it knows the output fits).
uint8_t *filter_lzw(const uint8_t *in, size_t n, int early_change, size_t max_out, size_t *out_len,
                    size_t *written = nullptr);
uint8_t *filter_run_length(const uint8_t *in, size_t n, size_t max_out, size_t *out_len);
// Undoes PNG row predictors (Predictor 10 or more) on data, which it frees
// when it returns a new buffer; returns data itself when it leaves it.
uint8_t *png_unpredict(uint8_t *data, size_t n, const png_params *pp, size_t *out_len);
// Bytes per predicted row (filter-type byte not counted) for pp's Colors,
// BitsPerComponent and Columns; 0 when a row would exceed 256 MiB.
size_t png_row_width(const png_params *pp);
// Grows the heap buffer *buf of *cap bytes in place (realloc keeps its
// bytes) to twice its size, or need if more, never beyond limit; 0 when
// need passes limit or memory runs out (the buffer is then unchanged).
int grow_buffer(uint8_t **buf, size_t *cap, size_t need, size_t limit);

// ------------------------------------------------------- content budget

// What reading an object as page content found; the marks of an object
// hold for the rest of the parse (for the same table: a rebuild clears
// them).
enum content_mark : uint8_t {
    // The plain scan finds no text in it whatever the fonts: it shows no
    // string of one byte or more (or is no stream, or cannot be decoded).
    content_blank = 1,
    // It gives no bytes at all (decodes to nothing, or is no stream): the
    // layout reading, which joins a page's streams, passes it over too.
    content_empty = 2,
};
// The budget of a reading of the pages of a file of file_size bytes: 16
// times its size, within 16 MiB .. 256 MiB.  The page walk has one (the
// context's, which holds the marks), and the layout reading one of its
// own, of the same size.
void content_budget_init(content_budget *b, size_t file_size);
void content_budget_release(content_budget *b);
// Adds what another reading's budget counted (its work, reads, passes and
// cut) to b, once that reading is done.
void content_budget_add(content_budget *b, const content_budget &other);
// Charges n units of work; false once the budget has run out (then cut
// receives the reading's bit, 1 for the walk, 2 for the layout reading).
bool content_charge(content_budget *b, uint64_t n, int32_t reading);
// Whether the budget has run out.
inline bool content_spent(const content_budget *b) { return b->spent >= b->limit; }
// The charge for looking up and setting up one content stream or page
// (the bytes of its dictionary are charged besides): about what walking
// this many bytes of a dictionary costs.
constexpr uint64_t PPDF_CONTENT_ITEM = 256;
// The marks of object num (0 when none are known).
uint8_t content_marks(ppdf_ctx *ctx, int64_t num);
// Adds marks to object num (nothing when the table of marks cannot be had).
void content_mark_add(ppdf_ctx *ctx, int64_t num, uint8_t marks);
// The marks of object num read as a content stream when it has no
// dictionary: none for an array (named as a page's /Contents it stands
// for its elements, which may well show text), content_blank and
// content_empty for anything else.
uint8_t content_absent_marks(ppdf_ctx *ctx, int64_t num);

// ------------------------------------------------------- page tree walk

// Calls cb for each object that a page's /Contents value (at value_pos)
// names as a content stream, in order: a reference, an array of
// references, or a reference to such an array.  The elements of a
// referenced array are passed on as they are and never followed as arrays
// themselves, so a self-naming array ends at once.  cb returns the marks
// that reading the object found (content_mark bits), which are kept.
// Objects, and referenced arrays whose every element has them, that hold
// all the marks in pass are passed over (pass 0: none are).  Each call of
// cb is charged PPDF_CONTENT_ITEM, and a referenced array its bytes, to
// the reading's content budget b as reading (1 the walk, 2 the layout
// reading); once the budget has run out no more are read.  Returns the
// marks that all the objects named have (none when the budget stopped the
// walk).
using contents_cb = uint8_t (*)(ppdf_ctx *ctx, int64_t objnum, void *user);
uint8_t contents_each(ppdf_ctx *ctx, content_budget *b, size_t value_pos, uint8_t pass, int32_t reading, contents_cb cb,
                      void *user);

// ------------------------------------------------------- font resources

// The entries of font dictionaries (and of the encoding dictionaries and
// descriptors below them) that the font readers look at, all found in one
// walk, each as dict_find would find it: these dictionaries often hold
// /Widths, /Differences or /CharSet in place, hundreds of items long,
// which each lookup of a key on its own would step over again.
enum font_key { fk_base_font, fk_subtype, fk_descriptor, fk_widths, fk_first_char, fk_encoding,
                fk_tounicode, fk_font_matrix, fk_descendants, fk_base_encoding, fk_differences,
                fk_font_file, fk_font_file3, fk_missing_width, fk_count };
struct font_entries {
    size_t value[fk_count];
    uint32_t found; // bit k: the dictionary has key k
};
font_entries font_entries_of(const ppdf_ctx *ctx, size_t dict);
// The value position of entry k in *v; false when the dictionary has none.
inline bool font_entry(const font_entries &e, font_key k, size_t *v)
{
    if (!(e.found >> k & 1)) return false;
    *v = e.value[k];
    return true;
}

// Adds the fonts of one /Resources value to the page's map.  Fonts and
// /Font dictionaries are read once per parse and shared by the pages that
// use them.
void ctx_load_resources(ppdf_ctx *ctx, size_t res_pos);
// Clears the page's font map (fonts shared with the cache keep their tables).
void ctx_fonts_clear(ppdf_ctx *ctx);
// Fills font f of the page's map (fresh from fm_add) from the font
// dictionary at fd, with a code table of its own: the uncached way.
void ctx_font_load(ppdf_ctx *ctx, pf_font *f, size_t fd);
// The code table of font f of map fonts, or null.
inline const pf_byte_table *page_font_table(const page_font_bytes *b, const fm_map *fonts, const pf_font *f)
{
    const ptrdiff_t i = f && b ? f - fonts->items : -1;
    return i >= 0 && i < b->cap ? b->items[i] : nullptr;
}
void font_cache_free(ppdf_ctx *ctx);
// The entries of a font dictionary and, when its /Encoding is a
// dictionary, that dictionary's /BaseEncoding and /Differences (found in
// the walk that reads the differences for the decoding table).
struct font_dict_entries {
    font_entries font, encoding;
};
// The font dictionary that the first /Font entry called name (compared
// exactly) of the resource dictionary at res stands for, from what the
// parse keeps of that dictionary's /Font entries: 1 with *font_dict set; 0
// when it has no such entry or its value is no dictionary; -1 when the
// parse keeps nothing for res (it has not read it, or could not keep it).
int font_cached_named(ppdf_ctx *ctx, size_t res, const char *name, size_t *font_dict);
void fontdict_cb(const char *name, size_t value_pos, void *user);
// Fills font (fresh from fm_add) from the font dictionary at fd.  Returns
// where the table of its ToUnicode CMap alone is, for the readings that
// put /Differences under ToUnicode rather than beside it:
// font_tounicode_same when no /Differences entry went into font, so that
// font is that table; font_tounicode_copied when tounicode was given (a
// zeroed table) and the ToUnicode entries were copied there (not yet
// finalised: most such copies are never used); font_tounicode_none
// otherwise.
enum font_tounicode { font_tounicode_none, font_tounicode_same, font_tounicode_copied };
// The dictionaries' entries go to *entries when it is not null.
font_tounicode font_load_dict(ppdf_ctx *ctx, pf_font *font, size_t fd, pf_font *tounicode = nullptr,
                              font_dict_entries *entries = nullptr);
// The /Encoding value at value_pos into font.  When encoding is not null,
// the /BaseEncoding and /Differences of an encoding dictionary go to it
// (nothing when the value is a name).
void font_load_encoding(ppdf_ctx *ctx, pf_font *font, size_t value_pos, font_entries *encoding = nullptr);

// ---------------------------------------------- content stream scanner

// The text state of one content stream.
struct text_state {
    double tf_size;
    int32_t has_tf_size;
    fm_map *fonts;
    const page_font_bytes *font_bytes; // of fonts (null: none); no font is added during a scan
    pf_font *font;
    const pf_byte_table *font_table; // font's code table, or null
    double last_tm_y;
    int32_t has_last_tm;
    int32_t shown;      // strings of one byte or more decoded (shown or in an array)
};

void content_scan(const uint8_t *text, size_t len, ppdf_result *res, text_state *st);
void emit_line(ppdf_result *res, const char *line, double size);
int nums_before(const uint8_t *text, size_t pos, double *out, int want);
int rd_raw_hex(const uint8_t *text, size_t len, size_t *pos, uint8_t *out);
int rd_raw_literal(const uint8_t *text, size_t len, size_t *pos, uint8_t *out);
