// plan.h - where a file goes: the free-name search of the library's rename
// (Name.pdf, Name-2.pdf .. Name-999.pdf, stopping at the file itself), run
// either against the file system or, for a dry run, against the file
// system as the earlier moves of the run would leave it.
#pragma once

#include <map>
#include <string>
#include <sys/stat.h>

#include "name_memo.h"

enum plan_kind { PLAN_MOVE, PLAN_UNCHANGED, PLAN_FAIL };

struct plan {
    plan_kind kind = PLAN_FAIL;
    std::string dest;   // the destination path (also for PLAN_UNCHANGED)
    std::string reason; // why not, for PLAN_FAIL
    bool src_known = false; // the source could be examined: its identity
    file_id src{};
};

// The file system as the run sees it.  In a real run that is the file
// system itself.  In a dry run it is the file system as the moves the run
// pretends to make would leave it: each directory entry that a move would
// fill or empty is recorded, and every question about a path (does
// anything stand there, which file does it lead to, following symbolic
// links from where they would stand) is answered from those records first,
// so that hard links, symbolic links and copies across file systems
// decide as in the real run.
struct fs_view {
    bool dry = false;

    // lstat and stat of path as the run sees it: 0, or the errno value.
    // stat also gives the real path of the file it ends at (for reading
    // it) when real is given.
    int lstat(const std::string &path, struct stat &st) const;
    int stat(const std::string &path, struct stat &st, std::string *real = nullptr) const;
    bool exists(const std::string &path) const;
    // Dry run only: records the move of the entry src to dest, as the real
    // move would make it (a rename that takes the entry itself along, or
    // across file systems a new file with the contents src leads to).
    void pretend_move(const std::string &src, const std::string &dest);
    // Dry run only: records the removal of the entry path.
    void pretend_remove(const std::string &path);

    // What stands in a directory entry that a pretended move filled
    // (present) or emptied: the entry of the real file system at origin,
    // or, for a copy, a new file with the contents of the file origin.
    struct entry {
        bool present = false;
        std::string origin;
        bool copy = false;
        unsigned long long copy_id = 0;
    };
    std::map<std::string, entry> changed; // by entry key (directory identity and name)
    unsigned long long copies = 0;

  private:
    const entry *find(const std::string &path) const;
};

// The destinations of one run.  Each file's search gives the name that
// looking at Name.pdf, Name-2.pdf .. one at a time would give, in constant
// time per file over the run: the names seen taken are remembered, and
// every move of the run is told to moved.
struct planner {
    fs_view fs;

    // The destination of src, which the library suggested to call name,
    // in dir.  Also checks that the move can write both directories.
    plan choose(const std::string &dir, const std::string &name, const std::string &src);
    // The planned move p of src has been made (or, in a dry run, is
    // pretended now).
    void moved(const std::string &src, const plan &p);

    name_memo taken;
};

// The directory a rename puts src in when no output directory is given:
// src cut before its last "/", "/" when that is the first byte, "." when
// there is none.
std::string source_dir(const std::string &src);

// Creates dir and its parents (mode 0755), or for a dry run checks that it
// could.  "" on success, else the reason ("Permission denied", "Not a
// directory", ...).
std::string make_dir(const std::string &dir, bool dry);

// "" when entries can be added to and removed from dir, else the reason.
std::string dir_writable(const std::string &dir);

// An absolute form of path (the working directory before a relative
// path), with symbolic links left as they are.
std::string absolute_path(const std::string &path);
