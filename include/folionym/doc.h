/* <folionym/doc.h> - documents as handles, and why a call failed as a code.
 *
 * A handle holds one reading of one PDF file: its Info fields, its page
 * text (the plain lines and, in the best-name mode, the layout lines with
 * their sizes and places), the names the naming strategies give it and
 * what the naming rules see on its first page (the printed date, the
 * author, the kind of paper, its number).  Everything a handle holds,
 * work buffers included, lives on the heap and belongs to it: a thread
 * needs no more stack to open, read and close a document than it needs
 * for any small C call.  Texts returned by a handle's accessors stay valid
 * until folionym_close.  One handle is read by one thread at a time;
 * different handles may be used by different threads at once.
 *
 * Every folionym_ function that fails sets the calling thread's status
 * (folionym_last_status) beside its message (folionym_last_error, whose
 * texts are as they always were); a call that succeeds sets FOLIONYM_OK,
 * except the accessors of an open handle, which leave both as they are.
 * The reader's and decoder's own exports (ppdf_*, fm_*, pf_*, sx_inflate)
 * write neither, as before. */
#ifndef FOLIONYM_DOC_H
#define FOLIONYM_DOC_H

#include "folionym.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Why a call failed.  The values are fixed: new codes are added at the
   end. */
typedef enum folionym_status {
    FOLIONYM_OK = 0,
    FOLIONYM_NOT_FOUND = 1,       /* no file at the path, or a folder of it missing */
    FOLIONYM_UNREADABLE = 2,      /* the system refused to open or read it (errno says why) */
    FOLIONYM_NOT_REGULAR = 3,     /* a directory, a FIFO, a device */
    FOLIONYM_NOT_PDF = 4,         /* no PDF header where the reading looks for one */
    FOLIONYM_TOO_LARGE = 5,       /* larger than the reader reads (256 MiB) */
    FOLIONYM_DAMAGED = 6,         /* begins as a PDF, but cannot be read at all */
    FOLIONYM_NEEDS_PASSWORD = 7,  /* encrypted, and the empty password does not open it */
    FOLIONYM_NO_NAME = 8,         /* read, but no meaningful name found */
    FOLIONYM_NAME_TAKEN = 9,      /* the name and all its suffixes belong to other files */
    FOLIONYM_WRITE_FAILED = 10,   /* a folder could not be made or a file moved (errno says why) */
    FOLIONYM_BAD_ARGUMENT = 11,   /* a null or empty argument, an unknown strategy, a path too long */
    FOLIONYM_OUT_OF_MEMORY = 12,
    FOLIONYM_NOT_LISTED = 13      /* a folder could not be listed, or holds no PDF file */
} folionym_status;

/* The status of the calling thread's last failed (or succeeded) call. */
FOLIONYM_API folionym_status folionym_last_status(void);

/* A short English text for a status ("not found", "needs a password");
   "unknown status" for a value that is none. */
FOLIONYM_API const char *folionym_status_text(folionym_status status);

typedef struct folionym_doc folionym_doc;

/* Flags of folionym_open.  The low byte is the naming strategy the handle
   is read for (FOLIONYM_TITLE, FOLIONYM_FIRST_LINE, FOLIONYM_DATE_TITLE):
   a scanned page is read with OCR for that strategy's name only.
   FOLIONYM_SMART reads the file as the best-name mode does (with the
   layout reading); without it the file is read as ppdf_parse reads it, and
   FOLIONYM_OPEN_LAYOUT adds the layout reading (for the layout lines and
   the facts that need them). */
#define FOLIONYM_OPEN_LAYOUT 0x200

/* Reads the PDF file at path.  The handle, with *status (when status is
   not NULL) FOLIONYM_OK; or NULL with the status and the message that
   folionym_suggest gives for such a file.  An encrypted file opens: its
   names then fail with FOLIONYM_NEEDS_PASSWORD. */
FOLIONYM_API folionym_doc *folionym_open(const char *path, unsigned flags, folionym_status *status);

/* Frees the handle and everything it returned; NULL is allowed. */
FOLIONYM_API void folionym_close(folionym_doc *doc);

/* The Info fields as ppdf_result holds them ("" when absent), the PDF
   version ("1.7"), the pages the page walk visited. */
FOLIONYM_API const char *folionym_doc_title(const folionym_doc *doc);
FOLIONYM_API const char *folionym_doc_creation_date(const folionym_doc *doc);
FOLIONYM_API const char *folionym_doc_mod_date(const folionym_doc *doc);
FOLIONYM_API const char *folionym_doc_version(const folionym_doc *doc);
FOLIONYM_API int folionym_doc_page_count(const folionym_doc *doc);
/* 0 not encrypted, 1 encrypted and locked (the plain reading never opens
   one), 2 encrypted and opened with the empty password (best-name mode). */
FOLIONYM_API int folionym_doc_encrypted(const folionym_doc *doc);

/* The plain lines: the page text with the font size of each line. */
FOLIONYM_API int folionym_doc_line_count(const folionym_doc *doc);
FOLIONYM_API const char *folionym_doc_line_text(const folionym_doc *doc, int i);
FOLIONYM_API double folionym_doc_line_size(const folionym_doc *doc, int i);

/* The layout lines (see ppdf_layout_line): 0 of them when the handle was
   opened without the layout reading. */
typedef enum folionym_layout_field {
    FOLIONYM_LAYOUT_SIZE = 0,  /* rendered size in points */
    FOLIONYM_LAYOUT_X = 1,     /* from the left edge of the visible page */
    FOLIONYM_LAYOUT_Y = 2,     /* the baseline, from the top edge */
    FOLIONYM_LAYOUT_WIDTH = 3, /* along the baseline */
    FOLIONYM_LAYOUT_PAGE = 4,  /* index among the pages read, from 0 */
    FOLIONYM_LAYOUT_ANGLE = 5  /* 0, 90, 180 or 270, clockwise */
} folionym_layout_field;
FOLIONYM_API int folionym_doc_layout_count(const folionym_doc *doc);
FOLIONYM_API const char *folionym_doc_layout_text(const folionym_doc *doc, int i);
FOLIONYM_API const char *folionym_doc_layout_font(const folionym_doc *doc, int i);
/* 0 for a line or field out of range. */
FOLIONYM_API double folionym_doc_layout_value(const folionym_doc *doc, int i, folionym_layout_field field);

/* The name folionym_suggest gives the file for strategy (0 to 2, with
   FOLIONYM_SMART exactly when the handle was opened with it), ending in
   ".pdf"; "" with the status and message set when there is none.  Chosen
   once per strategy from the handle's reading. */
FOLIONYM_API const char *folionym_doc_name(folionym_doc *doc, int strategy);
/* Where that name came from (as folionym_last_source), "" for none. */
FOLIONYM_API const char *folionym_doc_source(folionym_doc *doc, int strategy);

/* What the naming rules read from the first page, "" when it shows none
   (and in the plain reading without FOLIONYM_OPEN_LAYOUT for those that
   need the layout). */
typedef enum folionym_fact {
    FOLIONYM_FACT_PRINTED_DATE = 0, /* "1997-03-05", "1997-03" or "1997" near the top */
    FOLIONYM_FACT_DATE = 1,         /* the Info creation date, else mod date, YYYY-MM-DD */
    FOLIONYM_FACT_AUTHOR = 2,       /* page 1's byline, else the Info /Author (layout) */
    FOLIONYM_FACT_KIND = 3,         /* the invoice's kind word as printed ("Invoice",
                                       "Rechnung"), else "letter", "form", "paper" or
                                       "newsletter" (layout) */
    FOLIONYM_FACT_NUMBER = 4,       /* an invoice's or issue's number, else the number
                                       of the mark ("4711", "7", "2.1") */
    FOLIONYM_FACT_NUMBER_MARK = 5   /* a number with its label beside the title
                                       ("Issue 7", "No. 12", "Version 2.1") */
} folionym_fact;
FOLIONYM_API const char *folionym_doc_fact(folionym_doc *doc, folionym_fact fact);
/* Where a fact came from: "page", "info" or "" when it is empty. */
FOLIONYM_API const char *folionym_doc_fact_source(folionym_doc *doc, folionym_fact fact);

#ifdef __cplusplus
}
#endif

#endif
