// walk.h - the files a run takes: a folder's PDFs as the library's batch
// lists them, or with --recursive every PDF of the tree below it, filtered
// by --include and --exclude globs.
#pragma once

#include <string>
#include <vector>

struct walk_filter {
    std::vector<std::string> include; // a file's base name matches one (none: all)
    std::vector<std::string> exclude; // a file's or folder's base name matches none
};

// Whether a base name is a PDF's as the library's batch takes it (at least
// one byte before ".pdf", any case) and passes the filter.
bool walk_takes_file(const std::string &name, const walk_filter &f);

// dir + "/" + name with one slash between them, however many dir ends in
// (a folder given as "Scans/", as completion writes it, or "/").
std::string join_path(const std::string &dir, const std::string &name);

struct walk_result {
    std::vector<std::string> paths;    // dir + "/" + the path below it
    std::vector<std::string> problems; // "FOLDER: reason" for folders that could not be read
};

// The PDFs of dir.  Without recursion: every qualifying name, however
// many, sorted in byte order, as the library's batch takes them, and ""
// or the reason dir cannot be read.  With recursion, every PDF of
// the tree in byte order of the path below dir; folders reached through a
// symbolic link are never entered (a link to a file is taken like any
// file), nor a folder met twice (a bind mount of an ancestor), nor the one
// named skip (the output folder); a folder that cannot be read below dir
// is a problem that the walk reports and passes.
std::string walk_dir(const std::string &dir, bool recursive, const walk_filter &f,
                     const std::string &skip, walk_result &out);
