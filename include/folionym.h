/* folionym.h - suggest meaningful names for PDF files and rename them.
 *
 * All results come back through two static text buffers owned by the
 * library: folionym_last_error() and folionym_last_result_path().  A
 * pointer returned by one call shows the text of the next call.  The
 * library is not re-entrant: make one call at a time per process, from a
 * thread with a stack of comfortably more than 200 KB.
 *
 * Naming strategies: 0 = title, 1 = first-line, 2 = date+title. */
#ifndef FOLIONYM_H
#define FOLIONYM_H

/* The library is built with hidden visibility; only FOLIONYM_API
   declarations are exported. */
#ifndef FOLIONYM_API
#if defined(__GNUC__) || defined(__clang__)
#define FOLIONYM_API __attribute__((visibility("default")))
#else
#define FOLIONYM_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Restores the reset state ("no error", empty result).  Always returns 1. */
FOLIONYM_API int folionym_init(void);

/* Empties the result buffer. */
FOLIONYM_API void folionym_cleanup(void);

/* Suggested file name for one PDF (a bare name ending in ".pdf"), or ""
   with the reason in folionym_last_error(). */
FOLIONYM_API const char *folionym_suggest(const char *input_path, int strategy);

/* Renames one PDF to its suggested name, next to it or in output_dir
   (NULL or "" for none; created when missing).  1 on success, with the
   destination in folionym_last_result_path(); 0 on failure. */
FOLIONYM_API int folionym_rename(const char *input_path, int strategy,
                                 const char *output_dir);

/* Renames every *.pdf file of input_dir, in sorted order, into output_dir
   (NULL or "" for input_dir itself).  Returns the number renamed (or found
   already correctly named); 0 on failure.  Note the argument order. */
FOLIONYM_API int folionym_batch(const char *input_dir, const char *output_dir,
                                int strategy);

/* The message of the last failure or the status of the last operation. */
FOLIONYM_API const char *folionym_last_error(void);

/* The last suggestion or destination path ("" for none). */
FOLIONYM_API const char *folionym_last_result_path(void);

#ifdef __cplusplus
}
#endif

#endif
