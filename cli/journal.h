// journal.h - the undo journal: every move of a rename or batch run, kept
// in $XDG_STATE_HOME/folionym/journal (else ~/.local/state/folionym).
//
// One record per line, fields separated by tabs, with "\\", "\t" and "\n"
// written as backslash escapes so that any path fits:
//   R run time cwd command   a run began (written before its first move)
//   M run seq old new dev ino size mtime-s mtime-ns
//                            a move about to happen, with the file's identity
//   F run seq                that move failed: nothing to undo
//   U run                    the run was undone
// Records are appended with one write each and flushed to disk (fsync)
// before the move they announce, so a crash never loses an original name.
#pragma once

#include <string>
#include <sys/stat.h>
#include <vector>

// The journal's path, or "" with the reason in err when there is no
// state directory to keep it in.
std::string journal_path(std::string &err);

struct journal_writer {
    int fd = -1;
    std::string run;     // this run's id
    std::string command; // what the run was, for undo --list
    bool begun = false;
    int seq = 0;

    // Opens (creating the directory and the file when missing).  "" on
    // success, else the reason.
    std::string open(const std::string &what);
    // Announces a move; false when the record cannot be written (the move
    // must not happen then).
    bool intent(const std::string &old_abs, const std::string &new_abs, const struct stat &st);
    // The announced move failed.
    void failed();
    void close();
};

struct journal_move {
    int seq = 0;
    std::string old_path, new_path;
    unsigned long long dev = 0, ino = 0;
    long long size = 0, mtime_s = 0, mtime_ns = 0;
    bool failed = false;
};

struct journal_run {
    std::string id, time, cwd, command;
    bool undone = false;
    std::vector<journal_move> moves;
};

// Reads every run of the journal, oldest first.  False with the reason
// when the journal exists but cannot be read or is not a regular file; no
// journal is no runs.  Damaged lines (a NUL byte) are passed over and
// counted in corrupt.
bool journal_read(const std::string &path, std::vector<journal_run> &runs, int &corrupt,
                  std::string &err);

// Appends "U run": every file of the run is back at its old name.
bool journal_mark_undone(const std::string &path, const std::string &run);
