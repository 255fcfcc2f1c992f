// plan.cpp - the destination of each file, with the same decisions in a
// dry run as in the real one: the file system seen through the moves the
// dry run pretends to make.
#include "plan.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "walk.h"

namespace {

// The longest source or destination path the library's rename accepts.
constexpr size_t kDestMax = 4599;

// The last numeric suffix a destination may get (Name-999.pdf).
constexpr int kLastSuffix = 999;

// Symbolic links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;

// The device number that copies made by a pretended move are given: no
// real file has it, so a copy is never taken for its original.
constexpr dev_t kCopyDev = static_cast<dev_t>(-1);

// The name part of path ("" for a path ending in "/").
std::string name_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The identity of a directory: its device and inode; for one that does
// not exist yet (a dry run's output directory), its absolute path.
std::string dir_key(const std::string &dir)
{
    // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict
    // overlap for operator+ on a temporary string.
    std::string key;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) {
        key = std::to_string(static_cast<unsigned long long>(st.st_dev));
        key += ':';
        key += std::to_string(static_cast<unsigned long long>(st.st_ino));
    } else {
        key = '@';
        key += absolute_path(dir);
    }
    return key;
}

// The key of the directory entry path names: its directory's identity and
// its name.  "" for paths that name no entry a move makes ("x/", "x/..").
std::string entry_key(const std::string &path)
{
    std::string name = name_of(path);
    if (name.empty() || name == "." || name == "..") return "";
    std::string key = dir_key(source_dir(path));
    key += '/';
    key += name;
    return key;
}

// The mount that dir lies on (that of its nearest existing ancestor when
// it does not exist yet): a rename between two mounts fails with EXDEV, so
// the move becomes a copy.
std::string mount_of(std::string dir)
{
    for (;;) {
        struct statx sx;
        if (statx(AT_FDCWD, dir.c_str(), 0, STATX_MNT_ID, &sx) == 0) {
            // Kernels before 5.8 give no mount id: the device stands in.
            bool by_mount = (sx.stx_mask & STATX_MNT_ID) != 0;
            std::string id = by_mount ? "mount " : "device ";
            id += std::to_string(by_mount ? sx.stx_mnt_id
                                          : (static_cast<unsigned long long>(sx.stx_dev_major) << 32) |
                                                sx.stx_dev_minor);
            return id;
        }
        if (dir == "/" || dir == ".") return "";
        dir = source_dir(dir);
    }
}

} // namespace

const fs_view::entry *fs_view::find(const std::string &path) const
{
    if (!dry || changed.empty()) return nullptr;
    std::string key = entry_key(path);
    if (key.empty()) return nullptr;
    auto it = changed.find(key);
    return it == changed.end() ? nullptr : &it->second;
}

int fs_view::lstat(const std::string &path, struct stat &st) const
{
    const entry *e = find(path);
    if (!e) return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
    if (!e->present) return ENOENT;
    if (!e->copy) return ::lstat(e->origin.c_str(), &st) == 0 ? 0 : errno;
    if (::stat(e->origin.c_str(), &st) != 0) return errno;
    st.st_dev = kCopyDev;
    st.st_ino = static_cast<ino_t>(e->copy_id);
    return 0;
}

int fs_view::stat(const std::string &path, struct stat &st, std::string *real) const
{
    if (!dry || changed.empty()) {
        if (::stat(path.c_str(), &st) != 0) return errno;
        if (real) *real = path;
        return 0;
    }
    // Link by link, each looked up in the records: a relative link's
    // target is taken from the directory the link stands in now.
    std::string at = path;
    for (int links = 0; links <= kMaxLinks; links++) {
        int err = lstat(at, st);
        if (err) return err;
        const entry *e = find(at);
        std::string where = e ? e->origin : at;
        if (!S_ISLNK(st.st_mode)) {
            if (real) *real = where;
            return 0;
        }
        char target[4096];
        ssize_t n = readlink(where.c_str(), target, sizeof target);
        if (n < 0) return errno;
        if (static_cast<size_t>(n) == sizeof target) return ENAMETOOLONG;
        std::string t(target, static_cast<size_t>(n));
        if (t.empty() || t[0] != '/') {
            std::string dir = source_dir(at);
            dir += '/';
            dir += t;
            t = dir;
        }
        at = t;
    }
    return ELOOP;
}

bool fs_view::exists(const std::string &path) const
{
    struct stat st;
    return lstat(path, st) == 0;
}

void fs_view::pretend_move(const std::string &src, const std::string &dest)
{
    entry moved;
    if (mount_of(source_dir(src)) == mount_of(source_dir(dest))) {
        // A rename takes the entry itself: a symbolic link stays a link.
        const entry *e = find(src);
        moved = e ? *e : entry{true, src, false, 0};
    } else {
        // A copy reads through links and makes a new file.
        struct stat st;
        std::string real;
        if (stat(src, st, &real) != 0) real = src;
        moved = entry{true, real, true, ++copies};
    }
    std::string from = entry_key(src), to = entry_key(dest);
    if (!to.empty()) changed[to] = moved;
    if (!from.empty()) changed[from] = entry{};
}

void fs_view::pretend_remove(const std::string &path)
{
    std::string key = entry_key(path);
    if (!key.empty()) changed[key] = entry{};
}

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

namespace {

// Candidate k (1 for the plain name) of stem in dir.
std::string candidate(const std::string &dir, const std::string &stem, int k)
{
    std::string c = join_path(dir, stem);
    if (k > 1) {
        c += '-';
        c += std::to_string(k);
    }
    c += ".pdf";
    return c;
}

} // namespace

plan planner::choose(const std::string &dir, const std::string &name, const std::string &src)
{
    plan p;
    std::string stem = name;
    if (stem.size() >= 4 && !strcasecmp(stem.c_str() + stem.size() - 4, ".pdf"))
        stem.resize(stem.size() - 4);
    struct stat src_st;
    p.src_known = fs.stat(src, src_st) == 0;
    if (p.src_known) p.src = file_id{src_st.st_dev, src_st.st_ino};
    // A name is taken when anything stands there (a dangling link too);
    // it is the file itself when both lead to one file (device and inode),
    // or, when either leads nowhere, when the path texts are the same.
    auto probe = [&](int k) {
        probe_seen seen;
        std::string c = candidate(dir, stem, k);
        struct stat lst, st;
        if (c.size() > kDestMax) seen.what = PROBE_TOO_LONG;
        else if (fs.lstat(c, lst) != 0) seen.what = PROBE_FREE;
        else {
            bool found = fs.stat(c, st) == 0;
            bool same = found && p.src_known ? st.st_dev == src_st.st_dev && st.st_ino == src_st.st_ino
                                             : c == src;
            seen.what = same ? PROBE_SOURCE : PROBE_TAKEN;
            seen.steady = found && !S_ISLNK(lst.st_mode);
            if (found) {
                seen.dev = st.st_dev;
                seen.ino = st.st_ino;
            }
        }
        return seen;
    };
    std::string key = dir_key(dir);
    key += '/';
    key += stem;
    name_memo::pick pick = taken.first(key, kLastSuffix, p.src_known ? &p.src : nullptr, probe);
    if (pick.what == PROBE_TOO_LONG) {
        p.reason = "path too long: " + candidate(dir, stem, pick.k);
        return p;
    }
    if (pick.what == PROBE_TAKEN) {
        p.reason = "no free name for " + stem + ".pdf in " + dir + ": it and the suffixes -2 to -" +
                   std::to_string(kLastSuffix) + " are taken";
        return p;
    }
    p.dest = candidate(dir, stem, pick.k);
    if (pick.what == PROBE_SOURCE) {
        p.kind = PLAN_UNCHANGED;
        return p;
    }
    p.kind = PLAN_MOVE;
    // Moving adds an entry to dir and removes one from the source's
    // directory: both must be writable.  A dry run has checked already
    // that a missing dir could be created (make_dir).
    struct stat st;
    std::string problem = fs.dry && ::lstat(dir.c_str(), &st) != 0 ? "" : dir_writable(dir);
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

void planner::moved(const std::string &src, const plan &p)
{
    if (p.src_known) taken.left(p.src);
    if (fs.dry) fs.pretend_move(src, p.dest);
}
