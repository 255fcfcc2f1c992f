// plan.h - where a file goes: the free-name search of the library's rename
// (Name.pdf, Name-2.pdf .. Name-999.pdf, stopping at the file itself), run
// either against the file system or, for a dry run, against the file
// system as the earlier moves of the run would leave it.
#pragma once

#include <set>
#include <string>

enum plan_kind { PLAN_MOVE, PLAN_UNCHANGED, PLAN_FAIL };

struct plan {
    plan_kind kind = PLAN_FAIL;
    std::string dest;   // the destination path (also for PLAN_UNCHANGED)
    std::string reason; // why not, for PLAN_FAIL
};

struct planner {
    bool dry = false;
    // Dry run only: destinations taken and sources freed by earlier files.
    std::set<std::string> planned, freed;

    // The destination of src, which the library suggested to call name,
    // in dir.  Also checks that the move can write both directories.
    plan choose(const std::string &dir, const std::string &name, const std::string &src) const;
    // Records a move the dry run pretends to make.
    void pretend(const std::string &src, const std::string &dest);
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
