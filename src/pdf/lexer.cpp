// lexer.cpp - tokens and dictionary access (not done yet).
#include "pdf/pdf_internal.h"

void rd_skip_ws(const ppdf_ctx *, size_t *) {}
int rd_name(const ppdf_ctx *, size_t, char *, size_t, size_t *) { return -1; }
int rd_number(const ppdf_ctx *, size_t *, double *) { return 0; }
int rd_string(const ppdf_ctx *, size_t *, char *, size_t) { return -1; }
size_t utf8_emit(char *, size_t pos, size_t, uint32_t) { return pos; }
void rd_skip_value(const ppdf_ctx *, size_t *) {}
int rd_ref(const ppdf_ctx *, size_t *, int64_t *) { return 0; }
int dict_start(const ppdf_ctx *, size_t) { return 0; }
size_t dict_end(const ppdf_ctx *, size_t pos) { return pos + 1; }
void rd_dict(const ppdf_ctx *, size_t *, dict_cb, void *) {}
int dict_find(const ppdf_ctx *, size_t, const char *, size_t *) { return 0; }
int find_obj_keyword(const ppdf_ctx *, int64_t, size_t *) { return 0; }
int ctx_obj_dict(const ppdf_ctx *, int64_t, size_t *) { return 0; }
int resolve_dict(const ppdf_ctx *, size_t, size_t *) { return 0; }
