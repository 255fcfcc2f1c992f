// loader.cpp - ppdf_parse (not done yet).
#include "pdf/pdf_internal.h"

#include <cstring>

int ctx_init(ppdf_ctx *, uint8_t *, size_t, size_t, ppdf_result *) { return 0; }
void ctx_release(ppdf_ctx *) {}
xref_entry *ctx_obj_slot(ppdf_ctx *, int64_t) { return nullptr; }
void trailer_cb(const char *, size_t, void *) {}
int ppdf_parse_mem(const uint8_t *, size_t, ppdf_result *result)
{
    memset(result, 0, sizeof *result);
    return 0;
}
int ppdf_parse(const char *, ppdf_result *result)
{
    memset(result, 0, sizeof *result);
    return 0;
}
