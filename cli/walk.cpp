// walk.cpp - lists the PDFs of a folder or of a whole tree, without
// following symbolic links into other trees.
#include "walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <utility>

namespace {

using dir_id = std::pair<dev_t, ino_t>;

bool matches_any(const std::vector<std::string> &globs, const std::string &name)
{
    for (const std::string &g : globs)
        if (fnmatch(g.c_str(), name.c_str(), 0) == 0) return true;
    return false;
}

// Whether the entry is a folder, as the listing says or, when it does not
// say, as the entry itself is (a symbolic link is none).
bool is_dir(DIR *d, const struct dirent *e)
{
    if (e->d_type != DT_UNKNOWN) return e->d_type == DT_DIR;
    struct stat st;
    return fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

struct walker {
    const walk_filter &filter;
    std::set<dir_id> seen;
    walk_result &out;
    std::vector<std::string> below; // paths below the root, for sorting

    // Reads the folder at path (shown below the root as rel); "" or the reason.
    std::string read(const std::string &path, const std::string &rel)
    {
        DIR *d = opendir(path.c_str());
        if (!d) return strerror(errno);
        struct stat st;
        if (fstat(dirfd(d), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second) {
            closedir(d);
            return "";
        }
        std::vector<std::string> dirs;
        errno = 0;
        while (struct dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || matches_any(filter.exclude, name)) continue;
            if (is_dir(d, e)) dirs.push_back(name);
            else if (walk_takes_file(name, filter)) below.push_back(rel + name);
            errno = 0;
        }
        int err = errno;
        closedir(d);
        for (const std::string &name : dirs) {
            std::string sub = join_path(path, name);
            std::string problem = read(sub, rel + name + "/");
            if (!problem.empty()) out.problems.push_back(sub + ": " + problem);
        }
        return err ? strerror(err) : "";
    }
};

} // namespace

std::string join_path(const std::string &dir, const std::string &name)
{
    // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict
    // overlap for operator+ on a temporary string.
    size_t end = dir.size();
    while (end > 1 && dir[end - 1] == '/') end--;
    std::string p = dir.substr(0, end);
    if (p != "/") p += '/';
    p += name;
    return p;
}

bool walk_takes_file(const std::string &name, const walk_filter &f)
{
    if (name.size() < 5 || strcasecmp(name.c_str() + name.size() - 4, ".pdf")) return false;
    if (!f.include.empty() && !matches_any(f.include, name)) return false;
    return !matches_any(f.exclude, name);
}

std::string walk_dir(const std::string &dir, bool recursive, const walk_filter &f,
                     const std::string &skip, walk_result &out)
{
    if (!recursive) {
        // As the library's batch takes names: every one that the listing
        // does not report as a folder, however many.
        DIR *d = opendir(dir.c_str());
        if (!d) return strerror(errno);
        std::vector<std::string> names;
        errno = 0;
        while (struct dirent *e = readdir(d)) {
            if (e->d_type == DT_DIR || !walk_takes_file(e->d_name, f)) continue;
            names.push_back(e->d_name);
        }
        int err = errno;
        closedir(d);
        if (err) return strerror(err);
        std::sort(names.begin(), names.end());
        for (const std::string &n : names) out.paths.push_back(join_path(dir, n));
        return "";
    }
    walker w{f, {}, out, {}};
    struct stat st;
    // The output folder inside the tree holds this run's results, not its
    // input (the root itself is always read).
    struct stat root;
    if (!skip.empty() && stat(skip.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        !(stat(dir.c_str(), &root) == 0 && root.st_dev == st.st_dev && root.st_ino == st.st_ino))
        w.seen.insert({st.st_dev, st.st_ino});
    std::string problem = w.read(dir, "");
    if (!problem.empty()) return problem;
    std::sort(w.below.begin(), w.below.end());
    for (const std::string &b : w.below) out.paths.push_back(join_path(dir, b));
    return "";
}
