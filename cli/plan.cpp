// plan.cpp - the destination of each file, with the same decisions in a
// dry run as in the real one.
#include "plan.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest source or destination path the library's rename accepts.
constexpr size_t kDestMax = 4599;

bool exists(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Two paths name one file (device and inode), or, when either cannot be
// examined, the same text.
bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a == b;
}

} // namespace

std::string source_dir(const std::string &src)
{
    size_t slash = src.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return src.substr(0, slash);
}

std::string dir_writable(const std::string &dir)
{
    if (access(dir.c_str(), W_OK | X_OK) != 0) return strerror(errno);
    return "";
}

std::string make_dir(const std::string &dir, bool dry)
{
    std::string path = dir;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? "" : strerror(ENOTDIR);
    if (dry) {
        // The nearest existing ancestor must be a directory we may write.
        std::string up = path;
        for (;;) {
            size_t slash = up.rfind('/');
            up = slash == std::string::npos ? "." : slash == 0 ? "/" : up.substr(0, slash);
            if (stat(up.c_str(), &st) == 0) break;
            if (errno != ENOENT) return strerror(errno);
            if (up == "." || up == "/") break;
        }
        if (!S_ISDIR(st.st_mode)) return strerror(ENOTDIR);
        return dir_writable(up);
    }
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return strerror(errno);
    }
    if (stat(path.c_str(), &st) != 0) return strerror(errno);
    return S_ISDIR(st.st_mode) ? "" : strerror(ENOTDIR);
}

std::string absolute_path(const std::string &path)
{
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    std::string p = path;
    while (p.size() > 2 && p.compare(0, 2, "./") == 0) p.erase(0, 2);
    return std::string(cwd) + (cwd[1] ? "/" : "") + p;
}

plan planner::choose(const std::string &dir, const std::string &name, const std::string &src) const
{
    plan p;
    std::string stem = name;
    if (stem.size() >= 4 && !strcasecmp(stem.c_str() + stem.size() - 4, ".pdf"))
        stem.resize(stem.size() - 4);
    auto taken = [&](const std::string &c) {
        if (planned.count(c)) return true;
        if (freed.count(c)) return false;
        return exists(c);
    };
    for (int counter = 1; counter < 1000; counter++) {
        // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict
        // overlap for operator+ on a temporary string.
        std::string c = dir;
        c += '/';
        c += stem;
        if (counter > 1) {
            c += '-';
            c += std::to_string(counter);
        }
        c += ".pdf";
        if (c.size() > kDestMax) {
            p.reason = "path too long: " + c;
            return p;
        }
        if (!taken(c)) {
            p.kind = PLAN_MOVE;
            p.dest = c;
            break;
        }
        if (!planned.count(c) && same_file(c, src)) {
            p.kind = PLAN_UNCHANGED;
            p.dest = c;
            return p;
        }
    }
    if (p.kind != PLAN_MOVE) {
        p.reason = "no free name for " + stem + ".pdf in " + dir +
                   ": it and the suffixes -2 to -999 are taken";
        return p;
    }
    // Moving adds an entry to dir and removes one from the source's
    // directory: both must be writable.  A dry run has checked already
    // that a missing dir could be created (make_dir).
    std::string problem = dry && !exists(dir) ? "" : dir_writable(dir);
    if (!problem.empty()) {
        p.kind = PLAN_FAIL;
        p.reason = "cannot move into " + dir + ": " + problem;
        return p;
    }
    std::string from = source_dir(src);
    problem = from == dir ? "" : dir_writable(from);
    if (!problem.empty()) {
        p.kind = PLAN_FAIL;
        p.reason = "cannot move out of " + from + ": " + problem;
    }
    return p;
}

void planner::pretend(const std::string &src, const std::string &dest)
{
    planned.insert(dest);
    planned.erase(src);
    freed.insert(src);
    freed.erase(dest);
}
