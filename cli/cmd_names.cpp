// cmd_names.cpp - "folionym suggest", "rename" and "batch" (not done yet).
#include <cstdio>

#include "commands.h"
#include "folionym.h"

int cmd_suggest(int, char **) { fputs("folionym suggest: not available yet\n", stderr); return 2; }
int cmd_rename(int, char **) { fputs("folionym rename: not available yet\n", stderr); return 2; }
int cmd_batch(int, char **) { fputs("folionym batch: not available yet\n", stderr); return 2; }
