// cmd_undo.cpp - "folionym undo": moves the files of the last run back to
// their old names, never over a file that stands there now and never a
// file that changed since; "undo --list" shows the journal's runs.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "commands.h"
#include <folionym/folionym.h>
#include "journal.h"
#include "options.h"
#include "output.h"
#include "plan.h"

namespace {

// The file recorded in m is the one examined as now: same size and
// modification time, and the same inode on the same device.  After a move
// across file systems the inode is new, so only size and time count there.
bool is_recorded_file(const journal_move &m, const struct stat &now)
{
    return now.st_size == m.size && now.st_mtim.tv_sec == m.mtime_s &&
           now.st_mtim.tv_nsec == m.mtime_ns && (now.st_dev != m.dev || now.st_ino == m.ino);
}

// The file is at its old name already: a move announced in the journal
// that never happened (the run was interrupted between the record and the
// move), or one that an earlier undo took back.  A file with the recorded
// size and modification time stands at the old name (after a copy back
// across file systems its inode is new), and the file at the new name, if
// any, is not the recorded one.
bool is_back(const fs_view &fs, const journal_move &m)
{
    struct stat at_new, at_old;
    if (fs.stat(m.old_path, at_old) != 0 || at_old.st_size != m.size ||
        at_old.st_mtim.tv_sec != m.mtime_s || at_old.st_mtim.tv_nsec != m.mtime_ns)
        return false;
    return fs.stat(m.new_path, at_new) != 0 || !is_recorded_file(m, at_new);
}

// The two files hold the same bytes.
bool same_contents(const std::string &a, const std::string &b)
{
    int fa = open(a.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int fb = open(b.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    static constexpr size_t kChunk = 65536;
    std::vector<char> ba(kChunk), bb(kChunk);
    while (same) {
        ssize_t na = read(fa, ba.data(), kChunk);
        ssize_t nb = na > 0 ? read(fb, bb.data(), static_cast<size_t>(na)) : read(fb, bb.data(), 1);
        same = na >= 0 && na == nb && memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) == 0;
        if (na <= 0) break;
    }
    if (fa >= 0) close(fa);
    if (fb >= 0) close(fb);
    return same;
}

// A move across file systems cut off after its copy took the new name and
// before the original was removed: the original (the recorded inode)
// still stands at the old name, and a whole copy of it (other device, same
// size, time and bytes) at the new one.  Undo removes the copy.
bool is_unfinished_copy(const fs_view &fs, const journal_move &m, std::string &copy)
{
    struct stat at_old, at_new;
    std::string original;
    if (fs.stat(m.old_path, at_old, &original) != 0 || at_old.st_dev != m.dev ||
        at_old.st_ino != m.ino || !is_recorded_file(m, at_old))
        return false;
    if (fs.stat(m.new_path, at_new, &copy) != 0 || !S_ISREG(at_new.st_mode) ||
        at_new.st_dev == m.dev || !is_recorded_file(m, at_new))
        return false;
    return same_contents(original, copy);
}

// Why the file at the new name cannot go back, or "".  A file whose size
// or modification time differ, or that is another file (same device,
// other inode) has changed and stays.
std::string cannot_restore(const fs_view &fs, const journal_move &m)
{
    struct stat now;
    if (int err = fs.stat(m.new_path, now)) return std::string("no longer there: ") + strerror(err);
    if (!is_recorded_file(m, now)) return "changed since it was renamed";
    if (fs.exists(m.old_path)) return m.old_path + " exists now";
    return "";
}

int list_runs(const std::vector<journal_run> &runs)
{
    std::string text;
    int next = -1;
    for (int i = static_cast<int>(runs.size()) - 1; i >= 0 && next < 0; i--)
        if (!runs[i].undone) next = i;
    for (size_t i = 0; i < runs.size(); i++) {
        const journal_run &r = runs[i];
        int moved = 0;
        for (const journal_move &m : r.moves) moved += !m.failed;
        char head[96];
        snprintf(head, sizeof head, "%s  %d file(s)  ", r.time.c_str(), moved);
        text += shown_out(head + r.command);
        if (r.undone) text += "  (undone)";
        else if (static_cast<int>(i) == next) text += "  (next to undo)";
        text += "\n";
    }
    if (runs.empty()) text = "no runs to undo\n";
    return out_write(text) ? 0 : 1;
}

} // namespace

int cmd_undo(int argc, char **argv)
{
    options o;
    int st = parse_options("undo", argc, argv, OPT_LIST | OPT_DRY_RUN | OPT_QUIET, o);
    if (st >= 0) return st;
    if (!o.args.empty()) {
        fputs("folionym undo: takes no arguments\n", stderr);
        return 2;
    }
    std::string err;
    std::string path = journal_path(err);
    std::vector<journal_run> runs;
    int corrupt = 0;
    if (path.empty() || !journal_read(path, runs, corrupt, err)) {
        err_line("folionym undo: " + err);
        return 1;
    }
    if (corrupt > 0)
        err_line("folionym undo: " + path + ": passed over " + std::to_string(corrupt) +
                 " damaged line(s)");
    if (o.list) return list_runs(runs);
    const journal_run *run = nullptr;
    for (size_t i = runs.size(); i-- > 0;)
        if (!runs[i].undone) {
            run = &runs[i];
            break;
        }
    if (!run) {
        err_line("folionym undo: no run to undo");
        return 1;
    }
    int restored = 0, skipped = 0;
    bool ok = true;
    // The dry run sees the files it pretends to have put back.
    fs_view fs;
    fs.dry = o.dry_run;
    // Temporary copies that a run killed during a copy left in the
    // folders it moved into go first.
    std::set<std::string> tidied;
    for (const journal_move &m : run->moves) {
        std::string dir = source_dir(m.new_path);
        if (!o.dry_run && tidied.insert(dir).second) folionym_tidy(dir.c_str());
    }
    // Newest move first, so that a name freed and taken again within the
    // run is restored in the right order.
    for (size_t i = run->moves.size(); ok && i-- > 0;) {
        const journal_move &m = run->moves[i];
        if (m.failed || is_back(fs, m)) continue;
        std::string why, copy;
        if (is_unfinished_copy(fs, m, copy)) {
            if (o.dry_run) fs.pretend_remove(m.new_path);
            else if (unlink(m.new_path.c_str()) != 0) why = strerror(errno);
        } else {
            why = cannot_restore(fs, m);
            if (why.empty() && o.dry_run) fs.pretend_move(m.new_path, m.old_path);
            if (why.empty() && !o.dry_run && !folionym_move(m.new_path.c_str(), m.old_path.c_str()))
                why = strerror(errno);
        }
        if (!why.empty()) {
            skipped++;
            err_line("skipped: " + m.new_path + ": " + why);
            continue;
        }
        restored++;
        if (!o.quiet) ok = out_write(shown_out(m.new_path + " -> " + m.old_path) + "\n");
    }
    // Marked undone only when every file is back: a run cut short by a
    // write error, or with files skipped, is taken again by the next undo,
    // which passes over the files already restored (they stand at their
    // old names, nothing at the new ones) and retries the others.
    if (ok && skipped == 0 && !o.dry_run && !journal_mark_undone(path, run->id)) {
        err_line("folionym undo: cannot mark the run undone in " + path + ": " + strerror(errno));
        ok = false;
    }
    if (ok && !o.quiet) {
        char line[128];
        snprintf(line, sizeof line, "%srestored %d, skipped %d\n",
                 o.dry_run ? "dry run: would have " : "", restored, skipped);
        ok = out_write(line);
    }
    return ok && skipped == 0 ? 0 : 1;
}
