// front_internal.h - the rename front's shared buffers and helpers: status
// and result texts, name building, the file-system steps of a rename.
#pragma once

#include <cstddef>
#include <cstdint>

#include <folionym/doc.h>
#include <folionym/pdf_parse.h>

// Sizes of the fixed buffers.  Every write into them is bounded.
inline constexpr size_t kErrorSize = 1024;    // g_last_error
inline constexpr size_t kSuggestSize = 4700;  // g_suggest_buf
inline constexpr size_t kNameBufSize = 512;   // stem, merged, sanitised name
inline constexpr size_t kStemMax = 200;       // longest stem, in bytes
inline constexpr size_t kDirSize = 4096;      // a directory path
inline constexpr size_t kDestSize = 4600;     // a source or destination path
inline constexpr size_t kDateSize = 32;       // YYYY-MM-DD and its NUL

extern constinit thread_local char g_last_error[kErrorSize];
extern constinit thread_local char g_suggest_buf[kSuggestSize];
// Where the last suggestion's name came from (folionym_last_source).
extern constinit thread_local const char *g_name_source;
// Why the last call failed (folionym_last_status).
extern constinit thread_local folionym_status g_last_status;

// The suggestion pipeline of folionym_suggest (which clears the source
// after a failure).
const char *suggest_name(const char *input_path, int strategy);

// printf-style writer of g_last_error, cut to 1,023 bytes.  Caller texts
// (paths) go in as %s arguments, never as the format.
void set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// set_error with the status of the failure.
void fail(folionym_status status, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The message of a file the reader refused: too_large is the size of a
// file refused for its size alone, 0 for any other refusal (no PDF,
// unreadable).  The status says which: the file is looked at once more
// for it (errno keeps the system's reason of a file it cannot open).
void set_read_error(const char *path, uint64_t too_large);

// Status of the last operation back to "no error" (FOLIONYM_OK).
void reset_error();

// After the message of a failed suggestion: says so when the reader
// stopped reading page contents at its content budget (contents_cut of
// its statistics), since the name may be on the pages it left unread.
void note_contents_cut(int32_t contents_cut);

// 1 when text is at least 4 bytes long and ends in ".pdf" (ASCII case).
int ends_in_pdf(const char *text);

// The longest prefix of s[0..len) that is at most max bytes and does not
// end inside a UTF-8 sequence.
size_t utf8_fit(const char *s, size_t len, size_t max);

// Name building.  suggest_stem returns its static stem buffer (empty on
// failure, with the message in g_last_error); pick_title_line returns a
// line's text, its static merged buffer or ""; sanitize_name fills and
// returns its static buffer.
const char *suggest_stem(const ppdf_result *r, int strategy);
const char *pick_title_line(const ppdf_result *r);
int parse_pdf_date(const char *text, char out[kDateSize]);
const char *sanitize_name(const char *text);
// The source of a plain strategy's stem for r: "info", "page", "date",
// "date+info" or "date+page".
const char *plain_source(const ppdf_result *r, int strategy);

// File-system steps.  mkdir_p: 0 when dir exists afterwards, -1 otherwise
// (also when dir does not fit kDirSize; nothing is created then).
int mkdir_p(const char *dir);

// Outcome of unique_dest.
enum dest_result {
    DEST_FOUND = 1,     // out is free, or is the source itself
    DEST_NONE_FREE = 0, // the plain name and -2 .. -999 belong to other files
    DEST_TOO_LONG = -1  // a candidate does not fit kDestSize; out is ""
};
// Fills out (kDestSize bytes) with the first of dir/stem.pdf,
// dir/stem-2.pdf .. dir/stem-999.pdf that is free or names src.
dest_result unique_dest(const char *dir, const char *stem, const char *src,
                        char out[kDestSize]);

int same_file(const char *a, const char *b);
// Moves from to to without ever replacing an existing file: 1/0.
int move_file(const char *from, const char *to);
// Copies from into a new file to (never an existing one): 1/0.  The copy
// is made under a temporary name beside to and named to only when it is
// complete on disk; on failure nothing of it stays.
int copy_file(const char *from, const char *to);
// Removes the temporary copies in dir that interrupted copies left (no
// running copy holds them): their number, or -1 when dir cannot be listed.
int tidy_dir(const char *dir);

// What the free-name searches of one batch into one folder have seen: per
// stem, the names seen taken, so that each file's search starts where the
// last one ended instead of at the plain name (the cost of n files of one
// title grows with n, not n squared).  Null from name_memo_new when memory
// runs out; name_memo_free takes null too.
struct name_memo;
name_memo *name_memo_new();
void name_memo_free(name_memo *memo);

// Candidate names examined by the free-name searches of this thread.
extern constinit thread_local unsigned long g_names_examined;

// Outcome of move_to_free_name.
enum place_result { PLACE_MOVED, PLACE_ALREADY, PLACE_NONE_FREE, PLACE_TOO_LONG, PLACE_FAILED };
// unique_dest, then move_file to the name found (dest).  A name that
// another process takes between the two steps sends the search on to the
// next suffix; PLACE_ALREADY when src bears its name; PLACE_FAILED with
// errno when the move failed otherwise.  With a memo (null for none; one
// per destination folder) the search finds the same name as unique_dest
// as long as nothing but these moves changes the folder, and looks at
// each name it answers afresh: a name is never taken unseen, nor anything
// replaced.
place_result move_to_free_name(const char *dir, const char *stem, const char *src,
                               char dest[kDestSize], name_memo *memo);

// Test hook: called, when set, as a move begins (with its destination) and
// after each chunk a copy writes to its temporary file (with that file).
enum fs_step { FS_STEP_MOVE, FS_STEP_COPY_CHUNK };
using fs_hook_fn = void (*)(fs_step step, const char *path);
extern constinit thread_local fs_hook_fn g_fs_hook;

// 1 when path names a regular file (following symbolic links).
int is_regular_file(const char *path);

// qsort comparison of two names of a batch listing (const char *), in
// strcmp order.
int compare_entries(const void *a, const void *b);
