// cmd_info.cpp - "folionym info": the parse result of each file, readable.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "pdf_parse.h"

int cmd_info(int argc, char **argv)
{
    for (int i = 0; i < argc; i++)
        if (!strcmp(argv[i], "--layout")) return cmd_info_layout(argc, argv);
    int files = 0;
    for (int i = 0; i < argc; i++) {
        if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
            print_usage(stdout);
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            fprintf(stderr, "folionym info: unknown option '%s'\n", argv[i]);
            return 2;
        }
        files++;
    }
    if (files == 0) {
        fputs("folionym info: no FILE given\n", stderr);
        return 2;
    }
    // The result record is about 200 KB: keep it off the stack.
    ppdf_result *r = static_cast<ppdf_result *>(malloc(sizeof(ppdf_result)));
    if (!r) {
        fputs("folionym info: out of memory\n", stderr);
        return 1;
    }
    int status = 0;
    for (int i = 0; i < argc; i++) {
        const char *path = argv[i];
        if (!ppdf_parse(path, r)) {
            fprintf(stderr, "folionym info: %s: not a PDF or unreadable\n", path);
            status = 1;
            continue;
        }
        printf("%s\n", path);
        printf("  version:       %s\n", r->version);
        printf("  encrypted:     %s\n", r->encrypted ? "yes" : "no");
        printf("  title:         %s\n", r->title);
        printf("  creation date: %s\n", r->creation_date);
        printf("  mod date:      %s\n", r->mod_date);
        printf("  pages:         %d\n", r->page_count);
        printf("  lines:         %d\n", r->line_count);
        for (int k = 0; k < r->line_count; k++)
            printf("  %6.2f  %s\n", r->lines[k].font_size, r->lines[k].text);
    }
    free(r);
    return status;
}
