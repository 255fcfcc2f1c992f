// output.cpp - safe terminal text, JSON strings, checked writes and the
// progress line of the folionym command.
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

progress g_progress;

namespace {

// Length of the UTF-8 sequence at s[i..n) when it is well formed (no
// overlong forms, no surrogates, at most U+10FFFF), else 0.
size_t utf8_len(const unsigned char *s, size_t i, size_t n, unsigned *cp)
{
    unsigned c = s[i];
    size_t len;
    unsigned v, min;
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) { len = 2; v = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; v = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; v = c & 0x07; min = 0x10000; }
    else return 0;
    if (i + len > n) return 0;
    for (size_t k = 1; k < len; k++) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (s[i + k] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return len;
}

// Code points that a terminal acts on or shows as nothing, so that text
// holding them reads differently than it is: the C0 controls (ESC among
// them), DEL and the C1 controls (U+0080..9F, which terminals read as CSI
// and OSC too); the line and paragraph separators; the direction controls
// and marks that reorder what follows (U+061C, U+200E/F, U+202A..202E,
// U+2066..2069); and the other invisible format characters: soft hyphen,
// zero-width spaces and joiners, word joiner and invisible operators, BOM,
// interlinear annotation marks, shorthand and musical format controls,
// Egyptian hieroglyph joiners and the tag characters.  Format characters
// that show as a mark (the Arabic and Kaithi number signs) are text and stay.
bool hidden(unsigned cp)
{
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
    return cp == 0xAD || cp == 0x61C || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
           (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0x13430 && cp <= 0x1343F) ||
           (cp >= 0x1BCA0 && cp <= 0x1BCA3) || (cp >= 0x1D173 && cp <= 0x1D17A) ||
           (cp >= 0xE0000 && cp <= 0xE007F);
}

// One character of the text, or one byte that is not UTF-8 (len 1, bad).
struct piece {
    size_t len;
    unsigned cp;
    bool bad;
};

piece next_piece(const std::string &s, size_t i)
{
    unsigned cp = 0;
    size_t len = utf8_len(reinterpret_cast<const unsigned char *>(s.data()), i, s.size(), &cp);
    return len ? piece{len, cp, false} : piece{1, static_cast<unsigned char>(s[i]), true};
}

void hex(std::string &out, const char *format, unsigned v)
{
    char tmp[16];
    snprintf(tmp, sizeof tmp, format, v);
    out += tmp;
}

bool g_write_failed = false;

} // namespace

bool stdout_is_tty()
{
    static const bool tty = isatty(STDOUT_FILENO) == 1;
    return tty;
}

bool stderr_is_tty()
{
    static const bool tty = isatty(STDERR_FILENO) == 1;
    return tty;
}

std::string term_safe(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        piece c = next_piece(s, i);
        if (c.bad || hidden(c.cp))
            for (size_t j = 0; j < c.len; j++) hex(out, "\\x%02X", static_cast<unsigned char>(s[i + j]));
        else out.append(s, i, c.len);
        i += c.len;
    }
    return out;
}

std::string shown_out(const std::string &s)
{
    return stdout_is_tty() ? term_safe(s) : s;
}

void json_string(std::string &out, const std::string &s)
{
    out += '"';
    for (size_t i = 0; i < s.size();) {
        piece c = next_piece(s, i);
        if (c.bad) hex(out, "\\udc%02X", c.cp);
        else if (c.cp == '"') out += "\\\"";
        else if (c.cp == '\\') out += "\\\\";
        else if (c.cp == '\n') out += "\\n";
        else if (c.cp == '\t') out += "\\t";
        else if (c.cp == '\r') out += "\\r";
        else if (!hidden(c.cp)) out.append(s, i, c.len);
        else if (c.cp < 0x10000) hex(out, "\\u%04X", c.cp);
        else {
            // Beyond the Basic Multilingual Plane: a UTF-16 surrogate pair.
            unsigned v = c.cp - 0x10000;
            hex(out, "\\u%04X", 0xD800 + (v >> 10));
            hex(out, "\\u%04X", 0xDC00 + (v & 0x3FF));
        }
        i += c.len;
    }
    out += '"';
}

bool is_utf8(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        piece c = next_piece(s, i);
        if (c.bad) return false;
        i += c.len;
    }
    return true;
}

std::string base64(const std::string &s)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < s.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(s[i]) << 16;
        size_t n = s.size() - i < 3 ? s.size() - i : 3;
        if (n > 1) v |= static_cast<unsigned char>(s[i + 1]) << 8;
        if (n > 2) v |= static_cast<unsigned char>(s[i + 2]);
        for (size_t k = 0; k < 4; k++) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

bool out_write(const std::string &text)
{
    if (g_write_failed) return false;
    g_progress.clear();
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0) {
        int err = errno;
        g_write_failed = true;
        clearerr(stdout);
        // A reader that went away (head) needs no message.
        if (err != EPIPE) fprintf(stderr, "folionym: cannot write to standard output: %s\n", strerror(err));
        return false;
    }
    return true;
}

void err_line(const std::string &text)
{
    g_progress.clear();
    std::string line = (stderr_is_tty() ? term_safe(text) : text) + "\n";
    fwrite(line.data(), 1, line.size(), stderr);
}

void progress::begin(int total_files, bool quiet)
{
    enabled = !quiet && stderr_is_tty();
    total = total_files;
    start = std::chrono::steady_clock::now();
    last_draw = start;
    drawn = false;
}

void progress::update(int done, const std::string &current)
{
    if (!enabled) return;
    auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1)) return;
    if (drawn && now - last_draw < std::chrono::milliseconds(100)) return;
    last_draw = now;
    // One line that fits the terminal, so that \r brings the cursor back
    // to its start.
    struct winsize ws{};
    int width = ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
    char head[64];
    snprintf(head, sizeof head, "[%d/%d] ", done, total);
    std::string line = head;
    std::string name = term_safe(current);
    size_t room = static_cast<size_t>(width > 1 ? width - 1 : 1);
    if (line.size() + name.size() > room) {
        size_t keep = room > line.size() + 3 ? room - line.size() - 3 : 0;
        // Keep the end of the name (the file name itself), at a character start.
        size_t from = name.size() - keep;
        while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) from++;
        name = "..." + name.substr(from);
    }
    line += name;
    fprintf(stderr, "\r%s\x1b[K", line.c_str());
    fflush(stderr);
    drawn = true;
}

void progress::clear()
{
    if (!drawn) return;
    fputs("\r\x1b[K", stderr);
    fflush(stderr);
    drawn = false;
}
