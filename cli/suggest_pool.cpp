// suggest_pool.cpp - runs folionym_suggest in a pool of threads.  The
// library keeps its result buffers per thread, so each worker reads its
// own suggestion; the caller gets the results in input order.
#include "suggest_pool.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "folionym.h"
#include "pdf_parse.h"

namespace {

// The library's reason for a file over the size its reading takes
// ("failed to parse PDF: PATH (too large: N bytes; the limit is L bytes)")
// as "too large: N bytes; the limit is L bytes"; "" for any other message.
std::string too_large(const std::string &path, const std::string &message)
{
    const std::string head = "failed to parse PDF: " + path + " (";
    const std::string word = "too large: ";
    if (message.compare(0, head.size() + word.size(), head + word) != 0 || message.back() != ')') return "";
    return message.substr(head.size(), message.size() - head.size() - 1);
}

// Reads the file once more, only after a failed suggestion, to tell a file
// that is no PDF from an encrypted one; the reader of the mode decides, so
// a file that the smart reader accepts is never called "not a PDF".  The
// reader refuses a file too large for it as it refuses one that is no PDF:
// the library's message (asked for when none is given) tells them apart.
std::string parse_reason(const std::string &path, int strategy, const std::string &message)
{
    auto *r = static_cast<ppdf_result *>(malloc(sizeof(ppdf_result)));
    if (!r) return message;
    bool smart = (strategy & FOLIONYM_SMART) != 0;
    int read = smart ? ppdf_parse_smart(path.c_str(), r) : ppdf_parse(path.c_str(), r);
    // The smart reader opens files that need no password (flag 2): those
    // failed for another reason, which the library's message gives.
    bool locked = r->encrypted && !(smart && r->encrypted == 2);
    // The smart reader has tried the empty password: this one needs a real one.
    const char *why = smart ? "encrypted (needs a password)" : "encrypted";
    free(r);
    if (read) return locked ? why : message.empty() ? "not a PDF file" : message;
    std::string said = message;
    if (said.empty()) {
        folionym_suggest(path.c_str(), strategy);
        said = folionym_last_error();
    }
    std::string big = too_large(path, said);
    return big.empty() ? "not a PDF file" : big;
}

} // namespace

std::string failure_reason(const std::string &path, int strategy, const std::string &message)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return strerror(errno);
    close(fd);
    return parse_reason(path, strategy, message);
}

void suggest_one(const std::string &path, const naming &n, suggestion &s)
{
    int strategy = n.strategy;
    s = suggestion{};
    s.path = path;
    s.have_stat = stat(path.c_str(), &s.st) == 0;
    // Only a regular file reaches the library, so a directory or a FIFO
    // gets its own reason without being opened.
    if (!s.have_stat || !S_ISREG(s.st.st_mode)) {
        s.reason = failure_reason(path, strategy, "");
        return;
    }
    if (!n.format.empty()) {
        format_suggest(path, n, s);
        return;
    }
    const char *name = folionym_suggest(path.c_str(), strategy);
    if (*name) {
        s.ok = true;
        s.name = name;
        s.source = folionym_last_source();
        // The library's name ends in ".pdf" (in any case, from an Info
        // title); the limit counts the bytes before it.
        if (n.max_length && s.name.size() > n.max_length + 4)
            s.name = cut_name(s.name.substr(0, s.name.size() - 4), n.max_length) + s.name.substr(s.name.size() - 4);
        return;
    }
    s.reason = failure_reason(path, strategy, folionym_last_error());
}

int job_count(int requested, size_t files)
{
    int n = requested;
    if (n <= 0) {
        unsigned cores = std::thread::hardware_concurrency();
        n = cores ? static_cast<int>(cores) : 1;
    }
    if (files < static_cast<size_t>(n)) n = files ? static_cast<int>(files) : 1;
    return n;
}

void suggest_all(const std::vector<std::string> &paths, const naming &n, int jobs,
                 const std::function<bool(size_t, suggestion &)> &take,
                 const std::function<void(size_t)> &wait)
{
    size_t count = paths.size();
    std::vector<suggestion> results(count);
    std::vector<char> ready(count, 0);
    std::mutex m;
    std::condition_variable cv;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};

    auto work = [&] {
        for (;;) {
            size_t i = next.fetch_add(1);
            if (i >= count || stop.load()) return;
            suggestion s;
            suggest_one(paths[i], n, s);
            std::lock_guard<std::mutex> lock(m);
            results[i] = std::move(s);
            ready[i] = 1;
            cv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < jobs; t++) {
        // A system that refuses more threads gets the ones it gave; with
        // none at all, the calling thread reads every file first.
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    if (pool.empty()) work();

    for (size_t i = 0; i < count; i++) {
        suggestion s;
        {
            std::unique_lock<std::mutex> lock(m);
            while (!ready[i]) {
                if (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return ready[i] != 0; })) {
                    lock.unlock();
                    wait(i);
                    lock.lock();
                }
            }
            s = std::move(results[i]);
        }
        if (!take(i, s)) {
            stop = true;
            break;
        }
    }
    stop = true;
    for (std::thread &t : pool) t.join();
}
