// front.cpp - the exported face of the library: the status and result
// buffers, the error writer and the suggestion pipeline.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <folionym/folionym.h>
#include "front/front_internal.h"
#include "front/smart_internal.h"
#include "pdf/pdf_internal.h"

// Per thread, so that threads may each make their own calls; a host with
// one thread sees exactly one pair of buffers.
constinit thread_local char g_last_error[kErrorSize] = "no error";
constinit thread_local char g_suggest_buf[kSuggestSize] = "";
constinit thread_local const char *g_name_source = "";
constinit thread_local folionym_status g_last_status = FOLIONYM_OK;

// vsnprintf truncates and always terminates, so a message quoting a very
// long path keeps its first 1,023 bytes.
void set_error(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(g_last_error, sizeof g_last_error, fmt, ap);
    va_end(ap);
}

void fail(folionym_status status, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(g_last_error, sizeof g_last_error, fmt, ap);
    va_end(ap);
    g_last_status = status;
}

void note_contents_cut(int32_t contents_cut)
{
    if (!contents_cut) return;
    const size_t n = strlen(g_last_error);
    snprintf(g_last_error + n, sizeof g_last_error - n, "%s",
             " (the file names its page contents too often: they were read only in part)");
}

namespace {

// Why the reader refused the file at path: it is too large, missing or
// unopenable, no regular file, or holds no PDF header at its start (a
// file that has one and still could not be read is damaged).  Only after
// a refusal, so a file that reads costs no more.
folionym_status refusal_status(const char *path, uint64_t too_large)
{
    if (too_large) return FOLIONYM_TOO_LARGE;
    struct stat st;
    if (stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? FOLIONYM_NOT_FOUND : FOLIONYM_UNREADABLE;
    if (!S_ISREG(st.st_mode)) return FOLIONYM_NOT_REGULAR;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FOLIONYM_UNREADABLE;
    char head[5];
    ssize_t n = read(fd, head, sizeof head);
    int err = errno;
    close(fd);
    errno = err;
    if (n < 0) return FOLIONYM_UNREADABLE;
    return n == 5 && memcmp(head, "%PDF-", 5) == 0 ? FOLIONYM_DAMAGED : FOLIONYM_NOT_PDF;
}

} // namespace

void set_read_error(const char *path, uint64_t too_large)
{
    const folionym_status status = path ? refusal_status(path, too_large) : FOLIONYM_BAD_ARGUMENT;
    const int err = errno;
    g_last_status = status;
    if (too_large)
        set_error("failed to parse PDF: %s (too large: %llu bytes; the limit is %zu bytes)", path,
                  static_cast<unsigned long long>(too_large), PPDF_MAX_FILE);
    else
        set_error("failed to parse PDF: %s (not a PDF or unreadable)", path);
    errno = err;
}

void reset_error()
{
    snprintf(g_last_error, sizeof g_last_error, "%s", "no error");
    g_last_status = FOLIONYM_OK;
}

int ends_in_pdf(const char *text)
{
    size_t n = strlen(text);
    return n >= 4 && strcasecmp(text + n - 4, ".pdf") == 0;
}

// A UTF-8 sequence is at most 4 bytes, so at most 3 continuation bytes
// (10xxxxxx) are backed over; text that is not UTF-8 is cut at max.
size_t utf8_fit(const char *s, size_t len, size_t max)
{
    if (len <= max) return len;
    size_t n = max;
    for (int back = 0; back < 3 && n > 0; back++) {
        if ((static_cast<unsigned char>(s[n]) & 0xC0) != 0x80) return n;
        n--;
    }
    return (static_cast<unsigned char>(s[n]) & 0xC0) != 0x80 ? n : max;
}

int folionym_init(void)
{
    reset_error();
    g_suggest_buf[0] = '\0';
    return 1;
}

void folionym_cleanup(void)
{
    folionym_init();
}

// The pipeline: parse once, refuse encrypted files, choose and sanitise the
// stem, complete it with ".pdf".  The path is examined before it is opened:
// only a regular file is parsed, so a FIFO or device named *.pdf can never
// block the call.
const char *folionym_suggest(const char *input_path, int strategy)
{
    const char *name = suggest_name(input_path, strategy);
    if (!*name) g_name_source = "";
    return name;
}

// The pipeline behind folionym_suggest; the name builders record in
// g_name_source where the name came from.
const char *suggest_name(const char *input_path, int strategy)
{
    g_suggest_buf[0] = '\0';
    g_name_source = "";
    reset_error();
    if (!input_path || !*input_path) {
        fail(FOLIONYM_BAD_ARGUMENT, "input_path is NULL or empty");
        return g_suggest_buf;
    }
    if (!strategy_valid(strategy)) {
        fail(FOLIONYM_BAD_ARGUMENT, "invalid strategy %d (0=title, 1=first-line, 2=date+title)", strategy);
        return g_suggest_buf;
    }
    // The reading's record and buffers are the handle's, on the heap.
    folionym_doc *doc = folionym_open(input_path, static_cast<unsigned>(strategy), nullptr);
    if (!doc) return g_suggest_buf;
    const char *name = folionym_doc_name(doc, strategy);
    if (*name) {
        snprintf(g_suggest_buf, sizeof g_suggest_buf, "%s", name);
        g_name_source = folionym_doc_source(doc, strategy);
    }
    folionym_close(doc);
    return g_suggest_buf;
}

const char *folionym_last_error(void)
{
    return g_last_error;
}

const char *folionym_last_result_path(void)
{
    return g_suggest_buf;
}

const char *folionym_last_source(void)
{
    return g_name_source;
}
