// main.cpp - the folionym command: a thin host over libfolionym.
#include <cstdio>
#include <cstring>

#include "commands.h"

void print_usage(FILE *f)
{
    fputs("usage: folionym COMMAND [OPTIONS] ARGS...\n"
          "\n"
          "commands:\n"
          "  info FILE...                        show what the reader finds in each PDF\n"
          "  info --layout FILE...               show the lines of the first pages with size,\n"
          "                                      place and font\n"
          "  suggest [-s S] FILE...              print the suggested name of each PDF\n"
          "  rename [-s S] [-o DIR] FILE...      rename each PDF to its suggested name\n"
          "  batch [-s S] [-o DIR] [--dry-run] DIR\n"
          "                                      rename every PDF of a directory\n"
          "\n"
          "options:\n"
          "  -s, --strategy S   title (0, default), first-line (1) or date+title (2)\n"
          "  -o, --output DIR   move the files into DIR (created when missing)\n"
          "  --dry-run          list what batch would do and move nothing\n"
          "  -h, --help         show this text\n",
          f);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        print_usage(stderr);
        return 2;
    }
    const char *cmd = argv[1];
    if (!strcmp(cmd, "-h") || !strcmp(cmd, "--help") || !strcmp(cmd, "help")) {
        print_usage(stdout);
        return 0;
    }
    if (!strcmp(cmd, "info")) return cmd_info(argc - 2, argv + 2);
    if (!strcmp(cmd, "suggest")) return cmd_suggest(argc - 2, argv + 2);
    if (!strcmp(cmd, "rename")) return cmd_rename(argc - 2, argv + 2);
    if (!strcmp(cmd, "batch")) return cmd_batch(argc - 2, argv + 2);
    fprintf(stderr, "folionym: unknown command '%s'\n", cmd);
    print_usage(stderr);
    return 2;
}
