// cmd_layout.cpp - "folionym info --layout": the lines of each file's first
// pages as the layout reading sees them, with rendered size, place and font.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "pdf_parse.h"

namespace {

constexpr int kMaxLines = 400;

} // namespace

// The arguments are those of "info"; every one that is not an option is a
// file.
int cmd_info_layout(int argc, char **argv)
{
    ppdf_layout_line *lines = static_cast<ppdf_layout_line *>(malloc(sizeof(ppdf_layout_line) * kMaxLines));
    if (!lines) {
        fputs("folionym info: out of memory\n", stderr);
        return 1;
    }
    int status = 0, files = 0;
    for (int i = 0; i < argc; i++) {
        const char *path = argv[i];
        if (path[0] == '-' && path[1] != '\0') continue;
        files++;
        int n = ppdf_layout(path, lines, kMaxLines);
        if (n < 0) {
            fprintf(stderr, "folionym info: %s: not a PDF or unreadable\n", path);
            status = 1;
            continue;
        }
        printf("%s\n", path);
        printf("  lines: %d\n", n);
        printf("  page    size       x       y   width angle  font                      text\n");
        for (int k = 0; k < n; k++) {
            const ppdf_layout_line &l = lines[k];
            printf("  %4d %7.2f %7.1f %7.1f %7.1f %5d  %-24s  %s\n", l.page + 1, l.size, l.x, l.y, l.width,
                   l.angle, l.font, l.text);
        }
    }
    free(lines);
    if (files == 0) {
        fputs("folionym info: no FILE given\n", stderr);
        return 2;
    }
    return status;
}
