// output.h - what the command writes: text made safe for terminals, JSON
// strings, checked writes to standard output and the progress line.
#pragma once

#include <chrono>
#include <string>

// Whether standard output and standard error are terminals (read once).
bool stdout_is_tty();
bool stderr_is_tty();

// Both forms below escape the same characters: the controls (C0, DEL,
// C1), the line and paragraph separators, the direction controls and
// marks, and the invisible format characters (zero-width spaces and
// joiners, soft hyphen, BOM, tag characters and the like), so that a title
// or a path can neither act on the terminal (move the cursor, change
// colours, retitle the window) nor read differently than it is.

// Text for a terminal: each byte of such a character, and each byte that
// is not UTF-8, becomes \xHH.  Other text as is.
std::string term_safe(const std::string &s);
// term_safe when standard output is a terminal, the text itself otherwise.
std::string shown_out(const std::string &s);

// Appends s as a JSON string, quotes included.  Such characters are
// written as \uXXXX (a surrogate pair beyond U+FFFF); bytes that are not
// UTF-8 as \udcHH (the "surrogate escape" that Python's os.fsencode turns
// back into the byte), so every path can be named.
void json_string(std::string &out, const std::string &s);

// Whether s is well-formed UTF-8 throughout.
bool is_utf8(const std::string &s);
// The bytes of s in base64 (RFC 4648, with padding).
std::string base64(const std::string &s);

// Writes text to standard output and flushes it.  False (after one
// message on stderr) when the write failed; the run then ends with 1.
bool out_write(const std::string &text);
// A line on standard error (the progress line is cleared first), through
// term_safe when standard error is a terminal.
void err_line(const std::string &text);

// The progress line on stderr: files done and total and the current file.
// Drawn only on a terminal, not with --quiet, and only once the run has
// taken a second, so short runs stay silent.
struct progress {
    bool enabled = false;
    int total = 0;
    std::chrono::steady_clock::time_point start, last_draw;
    bool drawn = false;

    void begin(int total_files, bool quiet);
    // Redraws (at most ten times a second) with done files and the name of
    // the file being worked on.
    void update(int done, const std::string &current);
    // Erases the line before other output.
    void clear();
};

// The one progress line of the run; err_line and out_write clear it.
extern progress g_progress;
