// cmd_names.cpp - "folionym suggest", "rename" and "batch": the files
// given or found in folders (with -r their trees), suggestions from a pool
// of threads, then each file's destination and move in input (for batch:
// sorted) order, reported per file, journaled for undo.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "commands.h"
#include "distinguish.h"
#include <folionym/folionym.h>
#include "journal.h"
#include "options.h"
#include "output.h"
#include "plan.h"
#include "runs.h"
#include "suggest_pool.h"
#include "walk.h"

namespace {

// What happened to one file.
enum outcome { OUT_SUGGESTED, OUT_RENAMED, OUT_UNCHANGED, OUT_FAILED };

constexpr const char *kOutcomeWords[] = {"suggested", "renamed", "unchanged", "failed"};

naming naming_of(const options &o)
{
    return naming{library_strategy(o), o.format, static_cast<size_t>(o.max_length)};
}

walk_filter filter_of(const options &o)
{
    return walk_filter{o.include, o.exclude};
}

// Reports the folders a walk could not read; true when there were any
// (the run goes on without them, and ends with status 1).
bool report_problems(const char *cmd, const walk_result &w)
{
    for (const std::string &p : w.problems) err_line(std::string("folionym ") + cmd + ": cannot read folder " + p);
    return !w.problems.empty();
}

// The files of a suggest or rename run: each FILE as given, and with
// --recursive every PDF of the tree of each FILE that is a folder.  False
// when a folder could not be read.
bool gather(const char *cmd, const options &o, std::vector<std::string> &paths)
{
    walk_result w;
    std::string skip = o.output_dir ? o.output_dir : "";
    for (const char *a : o.args) {
        struct stat st;
        if (!o.recursive || stat(a, &st) != 0 || !S_ISDIR(st.st_mode)) {
            w.paths.push_back(a);
            continue;
        }
        std::string problem = walk_dir(a, true, filter_of(o), skip, w);
        if (!problem.empty()) w.problems.push_back(std::string(a) + ": " + problem);
    }
    paths = std::move(w.paths);
    return !report_problems(cmd, w);
}

// The path still shows what the suggestion saw: the same file (device,
// inode, size, modification time), or still nothing.
bool unchanged_since(const fs_view &fs, const suggestion &s)
{
    struct stat now;
    bool there = fs.stat(s.path, now) == 0;
    if (!there || !s.have_stat) return there == s.have_stat;
    const struct stat &then = s.st;
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
           now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

// Suggests again for the file that stands at path now.  A dry run reads
// the file that its pretended moves put there, under its real path, and
// reports it under path.
void suggest_again(const fs_view &fs, const std::string &path, const naming &n, suggestion &s)
{
    struct stat st;
    std::string real;
    int err = fs.dry ? fs.stat(path, st, &real) : 0;
    if (!fs.dry || real == path) {
        suggest_one(path, n, s);
        return;
    }
    s = suggestion{};
    s.path = path;
    if (err) {
        s.reason = strerror(err);
        return;
    }
    suggest_one(real, n, s);
    s.path = path;
    s.st = st;
    for (size_t at; !real.empty() && (at = s.reason.find(real)) != std::string::npos;)
        s.reason.replace(at, real.size(), path);
}

// "key":"value" (null when absent).  A value that is not UTF-8 (a path
// with Latin-1 bytes) can only be written lossily as a JSON string, so
// "key_bytes" follows with its bytes in base64.
void json_field(std::string &out, const char *key, const std::string &value, bool present = true)
{
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":";
    if (!present) {
        out += "null";
        return;
    }
    json_string(out, value);
    if (!is_utf8(value)) out += ",\"" + std::string(key) + "_bytes\":\"" + base64(value) + '"';
}

// One JSON object for one file, on one line.
std::string json_record(const options &o, const suggestion &s, outcome what,
                        const std::string &dest, const std::string &reason, bool moves = true)
{
    std::string j = "{";
    json_field(j, "path", s.path);
    json_field(j, "name", s.name, s.ok);
    json_field(j, "source", s.source, s.ok && !s.source.empty());
    json_field(j, "strategy", strategy_word(o.strategy));
    if (!o.format.empty()) json_field(j, "format", o.format);
    json_field(j, "mode", o.plain ? "plain" : "smart");
    json_field(j, "outcome", kOutcomeWords[what]);
    if (moves) json_field(j, "destination", dest, !dest.empty());
    json_field(j, "reason", reason, what == OUT_FAILED);
    if (o.dry_run) j += ",\"dry_run\":true";
    j += "}\n";
    return j;
}

// Suggests for every path and hands each suggestion to take in order.
// The plain mode streams them as the threads finish, with the library's
// names as they are; the smart mode first reads them all, so that files
// that would share a name in one folder (dir_of) are told apart.
void in_order(const std::vector<std::string> &paths, const options &o, const naming &how,
              const std::function<std::string(const suggestion &)> &dir_of,
              const std::function<bool(size_t, suggestion &)> &take, const std::function<void(size_t)> &wait)
{
    int jobs = job_count(o.jobs, paths.size());
    if (o.plain) {
        suggest_all(paths, how, jobs, take, wait);
        return;
    }
    std::vector<suggestion> all(paths.size());
    suggest_all(paths, how, jobs, [&](size_t i, suggestion &s) { all[i] = std::move(s); return true; }, wait);
    std::vector<std::string> dirs;
    for (const suggestion &s : all) dirs.push_back(dir_of(s));
    distinguish(all, dirs);
    for (size_t i = 0; i < all.size(); i++)
        if (!take(i, all[i])) return;
}

struct counts {
    int renamed = 0, unchanged = 0, failed = 0;
};

// Reports one file of a rename or batch run.  False when standard output
// failed.
bool report(const char *cmd, const options &o, const suggestion &s, outcome what,
            const std::string &dest, const std::string &reason, counts &n)
{
    if (what == OUT_RENAMED) n.renamed++;
    else if (what == OUT_UNCHANGED) n.unchanged++;
    else n.failed++;
    if (o.json) return out_write(json_record(o, s, what, dest, reason));
    if (what == OUT_FAILED) {
        err_line("failed: " + s.path + ": " + reason);
        return true;
    }
    (void)cmd;
    if (o.quiet) return true;
    if (what == OUT_UNCHANGED) return out_write(shown_out("unchanged: " + s.path) + "\n");
    return out_write(shown_out(s.path + " -> " + dest) + "\n");
}

// The closing line: honest counts, on stdout (stderr with --json, where
// stdout holds only records).
bool closing_line(const options &o, const counts &n)
{
    if (o.quiet) return true;
    char line[160];
    snprintf(line, sizeof line, "%srenamed %d, unchanged %d, failed %d",
             o.dry_run ? "dry run: would have " : "", n.renamed, n.unchanged, n.failed);
    if (o.json) {
        err_line(line);
        return true;
    }
    return out_write(std::string(line) + "\n");
}

} // namespace

int run_moves(const char *cmd, const std::vector<std::string> &paths, const options &o,
              const std::string &what)
{
    std::string out_dir = o.output_dir && *o.output_dir ? o.output_dir : "";
    if (!out_dir.empty()) {
        std::string problem = make_dir(out_dir, o.dry_run);
        if (!problem.empty()) {
            err_line(std::string("folionym ") + cmd + ": cannot create output directory " + out_dir + ": " +
                     problem);
            return 1;
        }
    }
    journal_writer journal;
    if (!o.dry_run) {
        std::string problem = journal.open(what);
        if (!problem.empty()) {
            err_line(std::string("folionym ") + cmd + ": cannot keep the undo journal, so nothing was moved: " +
                     problem);
            return 1;
        }
    }
    planner plans;
    plans.fs.dry = o.dry_run;
    std::set<std::string> tidied;
    counts n;
    bool ok = true;
    naming how = naming_of(o);
    g_progress.begin(static_cast<int>(paths.size()), o.quiet || o.json);
    auto take = [&](size_t i, suggestion &s) {
        g_progress.update(static_cast<int>(i), paths[i]);
        // The threads read ahead of the moves.  A file that an earlier
        // move of this run (or anyone) put at, or took from, this path since
        // is read again now, so that every run decides as one that reads
        // and moves each file in turn.
        if (!unchanged_since(plans.fs, s)) suggest_again(plans.fs, paths[i], how, s);
        if (!s.ok) return ok = report(cmd, o, s, OUT_FAILED, "", s.reason, n);
        std::string dir = out_dir.empty() ? source_dir(s.path) : out_dir;
        // Temporary copies that an interrupted run left in a folder go
        // before this run's first move into it.
        if (!o.dry_run && tidied.insert(dir).second) folionym_tidy(dir.c_str());
        plan p = plans.choose(dir, s.name, s.path);
        // A name that another run takes between the choice and the move
        // is passed over for the next free one, as the choice would have
        // done a moment later.
        for (int tries = 0; p.kind == PLAN_MOVE; tries++) {
            if (o.dry_run) {
                plans.moved(s.path, p);
                return ok = report(cmd, o, s, OUT_RENAMED, p.dest, "", n);
            }
            if (!journal.intent(absolute_path(s.path), absolute_path(p.dest), s.st)) {
                err_line(std::string("folionym ") + cmd +
                         ": cannot write the undo journal, stopping: " + strerror(errno));
                n.failed++;
                return ok = false;
            }
            if (folionym_move(s.path.c_str(), p.dest.c_str())) {
                plans.moved(s.path, p);
                return ok = report(cmd, o, s, OUT_RENAMED, p.dest, "", n);
            }
            int err = errno;
            journal.failed();
            if (err != EEXIST || tries == 999) {
                std::string reason = std::string("cannot move to ") + p.dest + ": " + strerror(err);
                return ok = report(cmd, o, s, OUT_FAILED, p.dest, reason, n);
            }
            p = plans.choose(dir, s.name, s.path);
        }
        if (p.kind == PLAN_FAIL) return ok = report(cmd, o, s, OUT_FAILED, "", p.reason, n);
        return ok = report(cmd, o, s, OUT_UNCHANGED, p.dest, "", n);
    };
    auto wait = [&](size_t i) { g_progress.update(static_cast<int>(i), paths[i]); };
    in_order(paths, o, how, [&](const suggestion &s) { return out_dir.empty() ? source_dir(s.path) : out_dir; },
             take, wait);
    g_progress.clear();
    journal.close();
    if (ok) ok = closing_line(o, n);
    return ok && n.failed == 0 ? 0 : 1;
}

std::string describe(const char *cmd, const std::vector<std::string> &args)
{
    std::string s = cmd;
    for (const std::string &a : args) s += " " + a;
    return s;
}

namespace {

constexpr unsigned kMoveOptions =
    OPT_STRATEGY | OPT_OUTPUT | OPT_DRY_RUN | OPT_JSON | OPT_JOBS | OPT_QUIET | OPT_RECURSIVE | OPT_FORMAT;

} // namespace

// The bare name for one FILE; "FILE<TAB>name" for several (a tab is never
// part of a name) and always with --tsv; "FILE NUL name NUL" with -0; one JSON object per file
// with --json.  Failures go to standard error.
int cmd_suggest(int argc, char **argv)
{
    options o;
    int st = parse_options("suggest", argc, argv,
                           OPT_STRATEGY | OPT_JSON | OPT_NULL | OPT_JOBS | OPT_QUIET | OPT_RECURSIVE | OPT_TSV | OPT_FORMAT, o);
    if (st >= 0) return st;
    if (o.args.empty()) {
        fputs("folionym suggest: no FILE given\n", stderr);
        return 2;
    }
    std::vector<std::string> paths;
    int status = gather("suggest", o, paths) ? 0 : 1;
    // The bare name answers one FILE that is a file, not a folder's tree.
    bool bare = o.args.size() == 1 && paths.size() == 1 && paths[0] == o.args[0];
    bool ok = true;
    g_progress.begin(static_cast<int>(paths.size()), o.quiet || o.json || o.null_sep);
    auto take = [&](size_t i, suggestion &s) {
        g_progress.update(static_cast<int>(i), paths[i]);
        if (!s.ok) status = 1;
        if (o.json) return ok = out_write(json_record(o, s, s.ok ? OUT_SUGGESTED : OUT_FAILED, "", s.reason, false));
        if (!s.ok) {
            err_line("failed: " + s.path + ": " + s.reason);
            return true;
        }
        if (o.null_sep) return ok = out_write(shown_out(s.path) + '\0' + shown_out(s.name) + '\0');
        if (bare && !o.tsv) return ok = out_write(shown_out(s.name) + "\n");
        return ok = out_write(shown_out(s.path) + "\t" + shown_out(s.name) + "\n");
    };
    auto wait = [&](size_t i) { g_progress.update(static_cast<int>(i), paths[i]); };
    in_order(paths, o, naming_of(o), [](const suggestion &s) { return source_dir(s.path); }, take, wait);
    g_progress.clear();
    return ok ? status : 1;
}

int cmd_rename(int argc, char **argv)
{
    options o;
    int st = parse_options("rename", argc, argv,
                           kMoveOptions, o);
    if (st >= 0) return st;
    if (o.args.empty()) {
        fputs("folionym rename: no FILE given\n", stderr);
        return 2;
    }
    std::vector<std::string> paths;
    bool read_all = gather("rename", o, paths);
    std::vector<std::string> args(o.args.begin(), o.args.end());
    if (o.recursive) args.insert(args.begin(), "-r");
    int status = run_moves("rename", paths, o, describe("rename", args));
    return read_all ? status : 1;
}

int cmd_batch(int argc, char **argv)
{
    options o;
    int st = parse_options("batch", argc, argv,
                           kMoveOptions, o);
    if (st >= 0) return st;
    if (o.args.size() != 1) {
        fputs(o.args.empty() ? "folionym batch: no DIR given\n"
                             : "folionym batch: give exactly one DIR\n",
              stderr);
        return 2;
    }
    std::string dir = o.args[0];
    walk_result w;
    std::string problem = walk_dir(dir, o.recursive, filter_of(o), o.output_dir ? o.output_dir : "", w);
    if (!problem.empty()) {
        err_line("folionym batch: cannot open directory " + dir + ": " + problem);
        return 1;
    }
    bool read_all = !report_problems("batch", w);
    if (w.paths.empty()) {
        err_line("folionym batch: no PDF files found in " + dir);
        return 1;
    }
    std::vector<std::string> args = {absolute_path(dir)};
    if (o.recursive) args.insert(args.begin(), "-r");
    if (o.output_dir && *o.output_dir) args.push_back("-o " + absolute_path(o.output_dir));
    int status = run_moves("batch", w.paths, o, describe("batch", args));
    return read_all ? status : 1;
}
