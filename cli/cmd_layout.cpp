// cmd_layout.cpp - "folionym info --layout": the lines of each file's first
// pages as the layout reading sees them, with rendered size, place and font.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>

#include "commands.h"
#include <folionym/folionym.h>
#include "output.h"
#include <folionym/pdf_parse.h>

namespace {

constexpr int kMaxLines = 400;

// One line's size, place and width, as the table shows them.
std::string line_head(const ppdf_layout_line &l)
{
    char head[160];
    snprintf(head, sizeof head, "  %4d %7.2f %7.1f %7.1f %7.1f %5d  ", l.page + 1, l.size, l.x, l.y, l.width, l.angle);
    return head;
}

// The lines OCR reads on page 1 of a scan, marked "(OCR)" where the table
// shows fonts; nothing for a page that needs no OCR, the reason for one
// that cannot be read.
std::string ocr_lines(const char *path, ppdf_layout_line *lines)
{
    const int n = folionym_ocr_lines(path, lines, kMaxLines);
    if (n == 0 && strcmp(folionym_last_error(), "no error") != 0) return "";
    if (n < 0) return "  OCR: " + shown_out(folionym_last_error()) + "\n";
    std::string t = "  OCR lines: " + std::to_string(n) + "\n";
    for (int k = 0; k < n; k++)
        t += line_head(lines[k]) + "(OCR)                     " + shown_out(lines[k].text) + "\n";
    return t;
}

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
            err_line(std::string("folionym info: ") + path + ": not a PDF or unreadable");
            status = 1;
            continue;
        }
        // The path, font names and text: shown safely on a terminal.
        std::string t = shown_out(path) + "\n";
        char head[160];
        snprintf(head, sizeof head, "  lines: %d\n", n);
        t += head;
        t += "  page    size       x       y   width angle  font                      text\n";
        for (int k = 0; k < n; k++) {
            const ppdf_layout_line &l = lines[k];
            std::string font = shown_out(l.font);
            if (font.size() < 24) font.append(24 - font.size(), ' ');
            t += line_head(l) + font + "  " + shown_out(l.text) + "\n";
        }
        t += ocr_lines(path, lines);
        if (!out_write(t)) {
            status = 1;
            break;
        }
    }
    free(lines);
    if (files == 0) {
        fputs("folionym info: no FILE given\n", stderr);
        return 2;
    }
    return status;
}
