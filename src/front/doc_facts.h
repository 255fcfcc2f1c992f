// doc_facts.h - what the naming rules read from a document's first page
// beside its name: the printed date, the number beside the title, the
// kind of paper and its author.
#pragma once

#include <cstddef>

#include "front/front_internal.h"

struct ppdf_ctx;
struct lay_text;

// A line's words and marks, as the date rules read them: as many as a
// line of the reading holds.
inline constexpr int kFactTokens = 1024;
struct fact_token {
    size_t start, end;
    bool digits, letters;
};

struct doc_facts {
    char printed_date[kDateSize]; // "1997-03-05", "1997-03", "1997" or ""
    char date[kDateSize];       // Info creation date, else mod date, or ""
    char number_mark[96];       // "Issue 7", "No. 12", "Version 2.1" or ""
    char number[64];            // "4711", "7", "2.1" or ""
    const char *number_source;  // "page" or ""
    char kind[64];              // "Invoice", "letter", "paper" ... or ""
    char author[kNameBufSize];  // byline or Info author, or ""
    const char *author_source;  // "page", "info" or ""
    fact_token tokens[kFactTokens]; // work buffer of the date rules
};

// The facts of the plain lines and Info dates (printed date, date, number
// mark and number); f is cleared first.
void facts_from_lines(const ppdf_result *r, doc_facts *f);

// The facts of the layout reading: the kind, a business paper's or an
// issue's number (before the mark's), page 1's byline.
void facts_from_layout(const lay_text *lay, doc_facts *f);

// The Info /Author of the open document, as UTF-8, into out (kNameBufSize
// bytes); "" when there is none or the file is locked.
void read_info_author(ppdf_ctx *ctx, char out[kNameBufSize]);
