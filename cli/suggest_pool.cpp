// suggest_pool.cpp - names files in a pool of threads, one document
// handle per file: the name, the reason of a failure (from the library's
// status) and the marks that tell same-named files apart all come from
// that one reading.  The caller gets the results in input order.
#include "suggest_pool.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <folionym/folionym.h>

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

} // namespace

std::string failure_reason(folionym_status status, const std::string &path, bool smart)
{
    const int err = errno;
    switch (status) {
    case FOLIONYM_NOT_FOUND:
    case FOLIONYM_UNREADABLE: return strerror(err);
    case FOLIONYM_NOT_REGULAR: {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
    }
    case FOLIONYM_NOT_PDF: return "not a PDF file";
    case FOLIONYM_DAMAGED: return "damaged beyond reading";
    case FOLIONYM_NEEDS_PASSWORD: return smart ? "encrypted (needs a password)" : "encrypted";
    case FOLIONYM_TOO_LARGE: {
        std::string big = too_large(path, folionym_last_error());
        if (!big.empty()) return big;
        break;
    }
    default: break;
    }
    return folionym_last_error();
}

void suggest_one(const std::string &path, const naming &n, suggestion &s)
{
    s = suggestion{};
    s.path = path;
    s.have_stat = stat(path.c_str(), &s.st) == 0;
    // Only a regular file reaches the library, so a directory or a FIFO
    // gets its own reason without being opened.
    if (!s.have_stat) {
        s.reason = strerror(errno);
        return;
    }
    if (!S_ISREG(s.st.st_mode)) {
        s.reason = S_ISDIR(s.st.st_mode) ? "is a directory" : "not a regular file";
        return;
    }
    const bool smart = (n.strategy & FOLIONYM_SMART) != 0;
    folionym_status status = FOLIONYM_OK;
    // One reading per file, for the name and for what tells it apart.
    folionym_doc *doc = folionym_open(path.c_str(), open_flags(n), &status);
    if (!doc) {
        s.reason = failure_reason(status, path, smart);
        return;
    }
    if (!n.format.empty()) {
        format_suggest(doc, n, s);
    } else if (const char *name = folionym_doc_name(doc, n.strategy); *name) {
        s.ok = true;
        s.name = name;
        s.source = folionym_doc_source(doc, n.strategy);
        // The library's name ends in ".pdf" (in any case, from an Info
        // title); the limit counts the bytes before it.
        if (n.max_length && s.name.size() > n.max_length + 4)
            s.name = cut_name(s.name.substr(0, s.name.size() - 4), n.max_length) + s.name.substr(s.name.size() - 4);
    } else {
        s.reason = failure_reason(folionym_last_status(), path, smart);
    }
    if (s.ok && smart) {
        s.number_mark = folionym_doc_fact(doc, FOLIONYM_FACT_NUMBER_MARK);
        s.printed_date = folionym_doc_fact(doc, FOLIONYM_FACT_PRINTED_DATE);
        s.date = folionym_doc_fact(doc, FOLIONYM_FACT_DATE);
    }
    folionym_close(doc);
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
