// suggest_pool.h - suggestions for many files, computed by several threads
// and handed back one by one in input order.
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <folionym/doc.h>
#include "name_format.h"

// What the library said about one file, and why it failed.
struct suggestion {
    std::string path;
    bool ok = false;
    std::string name;   // the suggested bare name when ok
    std::string source; // where the name came from ("info", "page", ...), or ""
    std::string reason; // why not, when !ok
    bool have_stat = false;
    struct stat st {};  // the file as it was examined (following links)
    // What tells documents of one title apart (the best-name mode only):
    // the number beside the title ("Issue 7"), the date printed at the top
    // of page 1, the document's own date (YYYY-MM-DD).
    std::string number_mark, printed_date, date;
};

// The threads to use for -j N (0: one per core), never more than files.
int job_count(int requested, size_t files);

// Suggests a name for each path as n says with up to jobs threads, and calls take(i, s) on the calling thread for
// i = 0, 1, 2 ... in order, as soon as each is ready.  While it waits,
// wait(i) is called about ten times a second (for the progress line).
// take returns false to end the run early; the threads then stop.
void suggest_all(const std::vector<std::string> &paths, const naming &n, int jobs,
                 const std::function<bool(size_t, suggestion &)> &take,
                 const std::function<void(size_t)> &wait);

// One suggestion on the calling thread: the strategy's name, or the
// format's, cut to n.max_length.
void suggest_one(const std::string &path, const naming &n, suggestion &s);

// Why a file cannot be named, from the library's status (with errno as
// the library left it): the system's reason when it cannot be examined or
// opened, "is a directory", "not a regular file", "not a PDF file", "damaged beyond
// reading", "too large: N bytes; the limit is L bytes", "encrypted"
// ("encrypted (needs a password)" when smart), or otherwise the library's
// message.
std::string failure_reason(folionym_status status, const std::string &path, bool smart);
