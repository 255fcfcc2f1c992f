// front.cpp - the exported rename API (not done yet).
#include "folionym.h"

int folionym_init(void) { return 1; }
void folionym_cleanup(void) {}
const char *folionym_suggest(const char *, int) { return ""; }
int folionym_rename(const char *, int, const char *) { return 0; }
int folionym_batch(const char *, const char *, int) { return 0; }
const char *folionym_last_error(void) { return "no error"; }
const char *folionym_last_result_path(void) { return ""; }
