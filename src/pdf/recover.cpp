// recover.cpp - recovery scan for damaged cross-reference data (not done yet).
#include "pdf/pdf_internal.h"

void ctx_recovery_scan(ppdf_ctx *) {}
