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

void hex_byte(std::string &out, const char *prefix, unsigned char b)
{
    char tmp[12];
    snprintf(tmp, sizeof tmp, "%s%02X", prefix, b);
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
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned cp = 0;
        size_t len = utf8_len(p, i, n, &cp);
        // C0 controls (ESC among them), DEL, the C1 controls (U+0080..9F,
        // which terminals read as CSI and OSC too) and invisible
        // direction overrides (U+202A..202E, U+2066..2069) that make a name
        // read differently than it is.
        bool bad = len == 0 || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) ||
                   (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
        if (bad) {
            size_t k = len ? len : 1;
            for (size_t j = 0; j < k; j++) hex_byte(out, "\\x", p[i + j]);
            i += k;
        } else {
            out.append(s, i, len);
            i += len;
        }
    }
    return out;
}

std::string shown_out(const std::string &s)
{
    return stdout_is_tty() ? term_safe(s) : s;
}

std::string shown_err(const std::string &s)
{
    return stderr_is_tty() ? term_safe(s) : s;
}

void json_string(std::string &out, const std::string &s)
{
    out += '"';
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned cp = 0;
        size_t len = utf8_len(p, i, n, &cp);
        if (len == 0) {
            hex_byte(out, "\\udc", p[i]);
            i++;
            continue;
        }
        if (cp == '"') out += "\\\"";
        else if (cp == '\\') out += "\\\\";
        else if (cp == '\n') out += "\\n";
        else if (cp == '\t') out += "\\t";
        else if (cp == '\r') out += "\\r";
        else if (cp < 0x20 || cp == 0x7F) hex_byte(out, "\\u00", static_cast<unsigned char>(cp));
        else out.append(s, i, len);
        i += len;
    }
    out += '"';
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
    fprintf(stderr, "%s\n", text.c_str());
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
