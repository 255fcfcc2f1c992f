/* <folionym/folionym.h> - suggest meaningful names for PDF files and rename them.
 *
 * All results come back through two text buffers owned by the library:
 * folionym_last_error() and folionym_last_result_path().  A pointer
 * returned by one call shows the text of the next call on the same thread.
 *
 * Threads: the buffers, like all the library's working state, are kept
 * per thread, so several threads may call folionym_suggest, ppdf_parse and
 * ppdf_parse_smart at the same time, each reading its own results; a host
 * with one thread sees exactly one pair of buffers.  Renames from several
 * threads into one directory may choose the same free name at once: the
 * later move then fails (nothing is ever replaced), so a host that renames
 * in parallel should suggest in parallel and move from one thread, as the
 * folionym command does.  The reading's records and work buffers live on
 * the heap: a thread with a 64 KB stack can call every function.
 *
 * Why a call failed is also given as a code (folionym_last_status, in
 * <folionym/doc.h>, which also has the document handles).
 *
 * Naming strategies: FOLIONYM_TITLE (0), FOLIONYM_FIRST_LINE (1) and
 * FOLIONYM_DATE_TITLE (2), optionally OR-ed with FOLIONYM_SMART.
 *
 * Older interface: the functions declared here, like the reader's and
 * decoder's own (<folionym/pdf_parse.h>, <folionym/cmap.h>,
 * <folionym/flate.h>), keep the behaviour described here for the hosts
 * built on them; their symbols belong to the version node FOLIONYM_0.1.
 * The document handles and status codes of <folionym/doc.h> belong to
 * FOLIONYM_0.2.  A host linked before the library versioned its symbols
 * binds to the same functions. */
#ifndef FOLIONYM_H
#define FOLIONYM_H

#include "api.h"

/* The plain strategies.  Title: the Info title, else the lines in the
   largest font.  First line: the first extracted line.  Date + title: the
   document date as YYYY-MM-DD, a space and the title. */
#define FOLIONYM_TITLE 0
#define FOLIONYM_FIRST_LINE 1
#define FOLIONYM_DATE_TITLE 2

/* The best-name mode, OR-ed into a strategy (0x100, 0x101, 0x102).  The
   Info title counts only when it is a real title (not a file name, a
   placeholder such as "Untitled", an application's prefix or wrongly
   decoded text); otherwise the title is what page 1 shows largest in its
   upper part, and the first line is the first of page 1 in reading order.
   A name needs at least 3 letters and more letters than other marks, or
   the call fails and the file stays as it is.  Names are cleaned for file
   systems: never hidden or option-like (no leading dot or dash), no
   trailing dots, ligatures and fullwidth forms folded, invisible
   characters dropped, ":" and "/" between words kept as separators.
   Encrypted files are refused as in the plain strategies.  Any other bit
   in a strategy is refused. */
#define FOLIONYM_SMART 0x100

#ifdef __cplusplus
extern "C" {
#endif

/* Restores the reset state ("no error", empty result).  Always returns 1. */
FOLIONYM_API int folionym_init(void);

/* Restores the reset state as folionym_init does: the message "no error"
   (status FOLIONYM_OK) and an empty result. */
FOLIONYM_API void folionym_cleanup(void);

/* Suggested file name for one PDF (a bare name ending in ".pdf"), or ""
   with the reason in folionym_last_error(). */
FOLIONYM_API const char *folionym_suggest(const char *input_path, int strategy);

/* Renames one PDF to its suggested name, next to it or in output_dir
   (NULL or "" for none; created when missing).  1 on success, with the
   destination in folionym_last_result_path(); 0 on failure. */
FOLIONYM_API int folionym_rename(const char *input_path, int strategy,
                                 const char *output_dir);

/* Renames every *.pdf file of input_dir, however many, in sorted order,
   into output_dir (NULL or "" for input_dir itself): the whole listing is
   read first (a few dozen bytes a file), so a moved file is never met
   twice.  Names that collide get the suffixes a single rename would give,
   found in constant time per file.  Returns the number renamed (or found
   already correctly named); 0 on failure ("out of memory" when the
   listing cannot be held: then nothing moves).  Note the argument order. */
FOLIONYM_API int folionym_batch(const char *input_dir, const char *output_dir,
                                int strategy);

/* Moves the file at from to the path to (a full path, not a directory),
   never replacing anything that stands at to: the system's rename, or
   across file systems a copy that keeps the mode and the access and
   modification times, written under a hidden temporary name beside to,
   flushed to disk and only then given the name to, before from is
   removed (a crash leaves to absent or whole).  For hosts
   that choose destinations themselves, as the folionym command does to
   report, preview and undo each move.  1 on success ("no error"); 0 with
   errno set to the system's reason and "failed to move FROM -> TO: REASON"
   in folionym_last_error().  The result buffer is not touched. */
FOLIONYM_API int folionym_move(const char *from, const char *to);

/* Removes from dir the temporary copies that moves across file systems
   interrupted by a crash or kill left behind (hidden files named
   ".folionym-" + 16 hexadecimal digits + ".part" that no running move
   holds).  folionym_rename and folionym_batch do it for their destination
   folder; a host that calls folionym_move does it when it likes.  The
   number removed, or -1 when dir cannot be listed. */
FOLIONYM_API int folionym_tidy(const char *dir);

/* The message of the last failure or the status of the last operation. */
FOLIONYM_API const char *folionym_last_error(void);

/* The last suggestion or destination path ("" for none). */
FOLIONYM_API const char *folionym_last_result_path(void);

/* Where the last successful folionym_suggest took its name from: "info"
   (the Info title), "page" (the text of the pages), "date" (the date
   alone), "date+info" or "date+page" (date and title), "ocr" or "date+ocr"
   (the page read with OCR); "" after a failed
   suggestion or before any.  Set by folionym_suggest and so by
   folionym_rename; folionym_batch leaves it as it is. */
FOLIONYM_API const char *folionym_last_source(void);

/* The lines that OCR reads on page 1 when page 1 is a scan (an image
   over the page and no text) or shows text that cannot be read (fonts
   whose codes say no letters; its glyphs are rendered for the OCR): the
   whole page recognised, each line with
   its text, its size (the height its letters are set in, in points) and
   place in points on the visible page as ppdf_layout gives them (font
   empty, page 0, angle 0), in reading order.  Needs the OCR part,
   libfolionym-ocr.so.  Writes up to max_lines lines and returns their
   number (0 as well when OCR finds no words); returns 0 with the reason in
   folionym_last_error when page 1 needs no OCR, and -1 with the reason
   when the file cannot be read or the OCR fails (the OCR part missing
   among them).  The record is that of <folionym/pdf_parse.h>. */
struct ppdf_layout_line;
FOLIONYM_API int folionym_ocr_lines(const char *path, struct ppdf_layout_line *lines, int max_lines);

#ifdef __cplusplus
}
#endif

#endif
