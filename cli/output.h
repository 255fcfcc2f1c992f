// output.h - what the command writes: text made safe for terminals, JSON
// strings, checked writes to standard output and the progress line.
#pragma once

#include <chrono>
#include <string>

// Whether standard output and standard error are terminals (read once).
bool stdout_is_tty();
bool stderr_is_tty();

// Text for a terminal: control characters (C0, DEL, C1), escape sequences
// and bytes that are not UTF-8 become \xHH, so that a title cannot move
// the cursor, change colours or retitle the window.  Other text as is.
std::string term_safe(const std::string &s);
// term_safe when standard output (shown_out) or standard error
// (shown_err) is a terminal, the text itself otherwise.
std::string shown_out(const std::string &s);
std::string shown_err(const std::string &s);

// Appends s as a JSON string, quotes included.  Bytes that are not UTF-8
// are written as \udcHH (the "surrogate escape" that Python's
// os.fsencode turns back into the byte), so every path can be named.
void json_string(std::string &out, const std::string &s);

// Writes text to standard output and flushes it.  False (after one
// message on stderr) when the write failed; the run then ends with 1.
bool out_write(const std::string &text);
// A line on standard error (the progress line is cleared first).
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
