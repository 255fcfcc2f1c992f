// commands.h - the subcommands of the folionym command.
#pragma once

#include <cstdio>

// Each takes the arguments after the subcommand's name and returns the
// process exit status: 0 success, 1 when any file failed or output could
// not be written, 2 usage error.
int cmd_info(int argc, char **argv);
// "info --layout": the layout reading's lines instead of the parse result.
int cmd_info_layout(int argc, char **argv);
int cmd_suggest(int argc, char **argv);
int cmd_rename(int argc, char **argv);
int cmd_batch(int argc, char **argv);
int cmd_undo(int argc, char **argv);
int cmd_watch(int argc, char **argv);

// Prints the usage text to f.
void print_usage(FILE *f);
