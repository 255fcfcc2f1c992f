// cmd_info.cpp - "folionym info": the parse result of each file, readable.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include <folionym/folionym.h>
#include "options.h"
#include "output.h"
#include <folionym/pdf_parse.h>
#include "suggest_pool.h"

namespace {

// The encryption line.  The smart reading tells files that open without a
// password (2) from those that need one (1); ppdf_parse only knows 1.
std::string encryption_text(const ppdf_result *r, bool plain)
{
    if (r->encrypted == 2) return "yes (opens without a password)";
    if (r->encrypted) return plain ? "yes" : "yes (needs a password)";
    return "no";
}

// An Info string; ppdf_parse leaves those of encrypted files encrypted,
// and ciphertext is never shown as text.
std::string info_text(const ppdf_result *r, bool plain, const char *s)
{
    return plain && r->encrypted && s[0] ? "(encrypted)" : shown_out(s);
}

// Everything the reader found in one file, as text.
std::string describe(const char *path, const ppdf_result *r, bool plain)
{
    std::string t;
    char num[64];
    t += shown_out(path) + "\n";
    t += "  version:       " + shown_out(r->version) + "\n";
    t += "  encrypted:     " + encryption_text(r, plain) + "\n";
    t += "  title:         " + info_text(r, plain, r->title) + "\n";
    t += "  creation date: " + info_text(r, plain, r->creation_date) + "\n";
    t += "  mod date:      " + info_text(r, plain, r->mod_date) + "\n";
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
    int status = 0;
    for (const char *path : o.args) {
        int read = o.plain ? ppdf_parse(path, r) : ppdf_parse_smart(path, r);
        if (!read) {
            // The handle's opening says why the reader refused the file.
            folionym_status why = FOLIONYM_OK;
            folionym_close(folionym_open(path, o.plain ? 0 : FOLIONYM_SMART, &why));
            err_line(std::string("failed: ") + path + ": " + failure_reason(why, path, !o.plain));
            status = 1;
            continue;
        }
        if (!out_write(describe(path, r, o.plain))) {
            status = 1;
            break;
        }
    }
    free(r);
    return status;
}
