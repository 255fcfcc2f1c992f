// main.cpp - the folionym command: a host over libfolionym's exported
// functions that reports, previews and undoes each rename.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "output.h"

#ifndef FOLIONYM_VERSION
// Used when the build defines no version. A replacement must be a string literal too, since main
// prints it with %s.
#define FOLIONYM_VERSION "unknown"
#endif

void print_usage(FILE *f)
{
    fputs("usage: folionym COMMAND [OPTIONS] ARGS...\n"
          "\n"
          "commands:\n"
          "  info [--plain] FILE...        show what the reader finds in each PDF\n"
          "  info --layout FILE...         show the lines of the first pages with size,\n"
          "                                place and font\n"
          "  suggest [OPTIONS] FILE...     print the suggested name of each PDF\n"
          "  rename [OPTIONS] FILE...      rename each PDF to its suggested name\n"
          "  batch [OPTIONS] DIR           rename every *.pdf of DIR, in sorted order\n"
          "  watch [OPTIONS] DIR           rename each PDF that arrives in DIR once it stops\n"
          "                                growing, until stopped\n"
          "  undo [--list] [-n]            move the files of the last rename, batch or watch\n"
          "                                run back\n"
          "\n"
          "strategies (-s):\n"
          "  title (0)       the document's title (the default)\n"
          "  first-line (1)  the first line of text\n"
          "  date+title (2)  the document's date as YYYY-MM-DD, a space and the title\n"
          "\n"
          "modes:\n"
          "  smart (default) the name a person would give: page 1's title over a junk one\n"
          "  --plain         the plain strategies: what the file gives, without the smart rules\n"
          "\n"
          "options:\n"
          "  -s, --strategy S  naming strategy: title, first-line, date+title or 0, 1, 2\n"
          "      --plain       use the plain mode instead of the smart one\n"
          "      --format T    name by the template T: {title}, {first-line}, {date}\n"
          "                    (YYYY-MM-DD), {year} and {stem} (the old name without .pdf),\n"
          "                    e.g. \"{year} {title}\"; {{ and }} for braces\n"
          "      --max-length N  at most N bytes before .pdf (1-200), cut at a word\n"
          "  -o, --output DIR  rename, batch and watch: move the files into DIR (created when\n"
          "                    missing)\n"
          "  -n, --dry-run     rename, batch and undo: report what would happen, move nothing\n"
          "  -r, --recursive   suggest, rename and batch: every PDF of each folder's tree, each\n"
          "                    moved within its own folder (symbolic links to folders are\n"
          "                    not followed)\n"
          "      --include G   with a folder: only PDFs whose base name matches the glob G\n"
          "      --exclude G   with a folder: no file or folder whose base name matches G\n"
          "      --json        suggest, rename, batch, watch: JSON Lines, one object per file\n"
          "      --tsv         suggest: \"FILE<TAB>name\" for each file, also for one\n"
          "  -0, --null        suggest: print \"FILE\\0name\\0\" for each file\n"
          "  -j, --jobs N      read up to N files at once (default: one per core)\n"
          "  -q, --quiet       report failures only; no progress line\n"
          "      --settle S    watch: rename a file once it has not changed for S seconds\n"
          "                    (default 2)\n"
          "      --list        undo: list the runs that the journal holds\n"
          "      --layout      info: the layout reading's lines instead of the parse result\n"
          "  -h, --help        show this text\n"
          "      --version     show the version\n"
          "\n"
          "Defaults for suggest, rename, batch and watch: \"key = value\" lines\n"
          "(strategy, format, max-length, include, jobs) in\n"
          "$XDG_CONFIG_HOME/folionym/config (default ~/.config/folionym/config);\n"
          "options override them.\n"
          "\n"
          "Moves are recorded in $XDG_STATE_HOME/folionym/journal (default\n"
          "~/.local/state/folionym/journal) for undo.  Nothing is ever overwritten.\n"
          "\n"
          "exit status: 0 success, 1 when a file failed or output could not be written,\n"
          "2 usage error.\n",
          f);
}

int main(int argc, char **argv)
{
    // A closed pipe on standard output is a write error that ends the run
    // with a message, never a kill between a move and its report.
    signal(SIGPIPE, SIG_IGN);
    // Tesseract's OpenMP loops, in the OCR part, one thread each unless
    // the user says otherwise: their threads gain little on a page and,
    // with several files read at once (-j) or a busy machine, wait on each
    // other (a page of 1.2 s of processor time took 3.5 s, and many times
    // that with every core busy).  Set before the OCR part, and with it
    // the OpenMP runtime, is loaded.
    setenv("OMP_THREAD_LIMIT", "1", 0);
    if (argc < 2) {
        print_usage(stderr);
        return 2;
    }
    const char *cmd = argv[1];
    if (!strcmp(cmd, "-h") || !strcmp(cmd, "--help") || !strcmp(cmd, "help")) {
        print_usage(stdout);
        return fflush(stdout) == 0 ? 0 : 1;
    }
    if (!strcmp(cmd, "--version") || !strcmp(cmd, "-V")) {
        printf("folionym %s\n", FOLIONYM_VERSION);
        return fflush(stdout) == 0 ? 0 : 1;
    }
    if (!strcmp(cmd, "info")) return cmd_info(argc - 2, argv + 2);
    if (!strcmp(cmd, "suggest")) return cmd_suggest(argc - 2, argv + 2);
    if (!strcmp(cmd, "rename")) return cmd_rename(argc - 2, argv + 2);
    if (!strcmp(cmd, "batch")) return cmd_batch(argc - 2, argv + 2);
    if (!strcmp(cmd, "undo")) return cmd_undo(argc - 2, argv + 2);
    if (!strcmp(cmd, "watch")) return cmd_watch(argc - 2, argv + 2);
    err_line(std::string("folionym: unknown command '") + cmd + "'");
    print_usage(stderr);
    return 2;
}
