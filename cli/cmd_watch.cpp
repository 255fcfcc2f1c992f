// cmd_watch.cpp - "folionym watch DIR": renames the PDFs that arrive in a
// folder (a scanner's or a browser's inbox), each once it has stopped
// growing, as rename runs of their own that undo takes back.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <poll.h>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "commands.h"
#include "options.h"
#include "output.h"
#include "plan.h"
#include "runs.h"
#include "walk.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A file that arrived and is watched until it stops changing.
struct arrival {
    off_t size = -1;
    struct timespec mtime {};
    clock_type::time_point changed;
};

// A file as the watcher handled it: its own renames, and files that
// failed, come back as events and are passed over while they stay so.
using identity = std::tuple<dev_t, ino_t, off_t, long, long>;

identity identity_of(const struct stat &st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// The most identities kept; older ones are forgotten first.
constexpr size_t kKeptIdentities = 65536;

struct watcher {
    std::string dir;
    const options &o;
    walk_filter filter;
    clock_type::duration settle;
    std::map<std::string, arrival> pending;
    std::set<identity> handled;
    std::deque<identity> handled_order;
    int status = 0;

    // Records a file as handled; false when it was already.
    bool remember(const struct stat &st)
    {
        if (!handled.insert(identity_of(st)).second) return false;
        handled_order.push_back(identity_of(st));
        if (handled_order.size() > kKeptIdentities) {
            handled.erase(handled_order.front());
            handled_order.pop_front();
        }
        return true;
    }

    // Lists the folder: at the start, to leave the files already there
    // alone (until they change); after lost events, to find what arrived.
    void rescan(bool at_start)
    {
        walk_result w;
        walk_dir(dir, false, filter, "", w);
        for (const std::string &path : w.paths) {
            struct stat st;
            if (at_start) {
                if (stat(path.c_str(), &st) == 0) remember(st);
            } else {
                pending[path.substr(dir.size() + 1)].changed = clock_type::now();
            }
        }
    }

    // One event of the folder's inotify watch.
    void event(const struct inotify_event &e)
    {
        if (!e.len || (e.mask & IN_ISDIR)) return;
        std::string name = e.name;
        if (!walk_takes_file(name, filter)) return;
        if (e.mask & (IN_MOVED_FROM | IN_DELETE)) pending.erase(name);
        else pending[name].changed = clock_type::now();
    }

    // Renames the files that stopped changing for the settle time.
    void settle_pending()
    {
        auto now = clock_type::now();
        std::vector<std::string> ready;
        for (auto it = pending.begin(); it != pending.end();) {
            struct stat st;
            std::string path = join_path(dir, it->first);
            if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                // Gone again, renamed away, or no file to name.
                it = pending.erase(it);
                continue;
            }
            arrival &a = it->second;
            if (st.st_size != a.size || st.st_mtim.tv_sec != a.mtime.tv_sec || st.st_mtim.tv_nsec != a.mtime.tv_nsec) {
                a.size = st.st_size;
                a.mtime = st.st_mtim;
                a.changed = now;
            }
            if (now - a.changed < settle) {
                ++it;
                continue;
            }
            if (remember(st)) ready.push_back(path);
            it = pending.erase(it);
        }
        if (ready.empty()) return;
        std::vector<std::string> args = {absolute_path(dir)};
        if (o.output_dir && *o.output_dir) args.push_back("-o " + absolute_path(o.output_dir));
        // A rename keeps the file's identity, so the event of its new
        // name finds it handled.
        if (run_moves("watch", ready, o, describe("watch", args)) != 0) status = 1;
    }

    bool waiting() const { return !pending.empty(); }
};

// "0.5", "2": seconds from 0 to 3600, or -1.
double seconds_value(const char *s)
{
    char *end = nullptr;
    double v = strtod(s, &end);
    if (end == s || *end || !(v >= 0 && v <= 3600)) return -1;
    return v;
}

} // namespace

int cmd_watch(int argc, char **argv)
{
    options o;
    int st = parse_options("watch", argc, argv,
                           OPT_STRATEGY | OPT_OUTPUT | OPT_JSON | OPT_JOBS | OPT_QUIET | OPT_RECURSIVE |
                               OPT_FORMAT | OPT_SETTLE,
                           o);
    if (st >= 0) return st;
    if (o.recursive) {
        fputs("folionym watch: -r does not apply: watch takes the files that arrive in DIR itself\n", stderr);
        return 2;
    }
    if (o.args.size() != 1) {
        fputs(o.args.empty() ? "folionym watch: no DIR given\n" : "folionym watch: give exactly one DIR\n", stderr);
        return 2;
    }
    double settle = o.settle.empty() ? 2.0 : seconds_value(o.settle.c_str());
    if (settle < 0) {
        err_line("folionym watch: --settle needs seconds from 0 to 3600, not '" + o.settle + "'");
        return 2;
    }
    std::string dir = o.args[0];
    struct stat dst;
    if (stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
        std::string why = S_ISDIR(dst.st_mode) || errno ? strerror(errno) : "not a folder";
        err_line("folionym watch: cannot watch " + dir + ": " + why);
        return 1;
    }
    int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (in < 0 || inotify_add_watch(in, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY |
                                                         IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF |
                                                         IN_MOVE_SELF) < 0) {
        err_line("folionym watch: cannot watch " + dir + ": " + strerror(errno));
        return 1;
    }
    // SIGINT, SIGTERM and SIGHUP end the watch between runs, never
    // between a move and its journal record.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    int sig = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sig < 0) {
        err_line(std::string("folionym watch: cannot wait for signals: ") + strerror(errno));
        return 1;
    }
    watcher w{dir, o, walk_filter{o.include, o.exclude},
              std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(settle)), {}, {}, {}, 0};
    w.rescan(true);
    if (!o.quiet) err_line("folionym watch: watching " + dir + " (stop with Ctrl-C)");
    alignas(struct inotify_event) char buf[8192];
    for (;;) {
        struct pollfd p[2] = {{in, POLLIN, 0}, {sig, POLLIN, 0}};
        int timeout = w.waiting() ? 100 : -1;
        if (poll(p, 2, timeout) < 0 && errno != EINTR) {
            err_line(std::string("folionym watch: ") + strerror(errno));
            return 1;
        }
        if (p[1].revents & POLLIN) break;
        ssize_t n;
        while ((n = read(in, buf, sizeof buf)) > 0) {
            for (char *at = buf; at < buf + n;) {
                auto *e = reinterpret_cast<struct inotify_event *>(at);
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    err_line("folionym watch: " + dir + " was removed or moved away");
                    return 1;
                }
                // The kernel dropped events: the listing shows what came.
                if (e->mask & IN_Q_OVERFLOW) w.rescan(false);
                else w.event(*e);
                at += sizeof(struct inotify_event) + e->len;
            }
        }
        w.settle_pending();
    }
    close(sig);
    close(in);
    return w.status;
}
