/* c_header_test.c - the exported headers compile as C and the shared
   library's functions link and answer from a C program.  The headers are
   included by their older names, with include/folionym on the include
   path as pkg-config gives it, as hosts written before <folionym/...>
   include them. */
#include <stdio.h>
#include <string.h>

#include "cmap.h"
#include "flate.h"
#include "folionym.h"
#include "folionym_doc.h"
#include "pdf_parse.h"

int main(void)
{
    ppdf_result r;
    fm_map map;
    unsigned char out[4];
    const unsigned char empty_final_block[] = {0x03, 0x00};

    if (folionym_init() != 1) return 1;
    if (strcmp(folionym_last_error(), "no error") != 0) return 2;
    if (strcmp(folionym_last_result_path(), "") != 0) return 3;
    if (ppdf_parse("/nonexistent/file.pdf", &r) != 0) return 4;
    if (ppdf_layout("/nonexistent/file.pdf", NULL, 0) != -1) return 6;
    if (folionym_ocr_lines("/nonexistent/file.pdf", NULL, 0) != -1) return 7;
    fm_init(&map);
    fm_free(&map);
    if (sx_inflate(empty_final_block, 2, out, sizeof out) != 0) return 5;
    folionym_cleanup();
    puts("ok");
    return 0;
}
