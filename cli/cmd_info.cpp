// cmd_info.cpp - "folionym info": the parse result of each file, readable.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "folionym.h"
#include "options.h"
#include "output.h"
#include "pdf_parse.h"
#include "suggest_pool.h"

namespace {

// The encryption line.  Whether an encrypted file opens without a
// password is a question for the reader; until it can answer, "yes".
std::string encryption_text(const ppdf_result *r)
{
    return r->encrypted ? "yes" : "no";
}

// Everything the reader found in one file, as text.
std::string describe(const char *path, const ppdf_result *r)
{
    std::string t;
    char num[64];
    t += shown_out(path) + "\n";
    t += "  version:       " + shown_out(r->version) + "\n";
    t += "  encrypted:     " + encryption_text(r) + "\n";
    t += "  title:         " + shown_out(r->title) + "\n";
    t += "  creation date: " + shown_out(r->creation_date) + "\n";
    t += "  mod date:      " + shown_out(r->mod_date) + "\n";
    snprintf(num, sizeof num, "  pages:         %d\n", r->page_count);
    t += num;
    snprintf(num, sizeof num, "  lines:         %d\n", r->line_count);
    t += num;
    for (int k = 0; k < r->line_count && k < PPDF_MAX_LINES; k++) {
        snprintf(num, sizeof num, "  %6.2f  ", r->lines[k].font_size);
        t += num + shown_out(r->lines[k].text) + "\n";
    }
    return t;
}

} // namespace

// The smart mode reads with the smart reader's rules (ppdf_parse_smart),
// --plain with ppdf_parse exactly.
int cmd_info(int argc, char **argv)
{
    options o;
    int st = parse_options("info", argc, argv, OPT_STRATEGY | OPT_LAYOUT, o);
    if (st >= 0) return st;
    if (o.layout) return cmd_info_layout(argc, argv);
    if (o.args.empty()) {
        fputs("folionym info: no FILE given\n", stderr);
        return 2;
    }
    // The result record is about 200 KB: keep it off the stack.
    ppdf_result *r = static_cast<ppdf_result *>(malloc(sizeof(ppdf_result)));
    if (!r) {
        fputs("folionym info: out of memory\n", stderr);
        return 1;
    }
    int strategy = library_strategy(o);
    int status = 0;
    for (const char *path : o.args) {
        int read = o.plain ? ppdf_parse(path, r) : ppdf_parse_smart(path, r);
        if (!read) {
            err_line(shown_err(std::string("failed: ") + path + ": " +
                               failure_reason(path, strategy, "not a PDF file")));
            status = 1;
            continue;
        }
        if (!out_write(describe(path, r))) {
            status = 1;
            break;
        }
    }
    free(r);
    return status;
}
