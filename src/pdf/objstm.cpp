// objstm.cpp - object-stream expansion (not done yet).
#include "pdf/pdf_internal.h"

void ctx_expand_objstms(ppdf_ctx *) {}
