// cmd_names.cpp - "folionym suggest", "rename" and "batch": suggestions
// from a pool of threads, then each file's destination and move in input
// (for batch: sorted) order, reported per file, journaled for undo.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "commands.h"
#include "folionym.h"
#include "journal.h"
#include "options.h"
#include "output.h"
#include "plan.h"
#include "suggest_pool.h"

namespace {

// What happened to one file.
enum outcome { OUT_SUGGESTED, OUT_RENAMED, OUT_UNCHANGED, OUT_FAILED };

constexpr const char *kOutcomeWords[] = {"suggested", "renamed", "unchanged", "failed"};

// As the library's batch takes names: at least one byte before ".pdf" (any
// case), not reported as a directory by the listing.
bool qualifies(const struct dirent *e)
{
    size_t n = strlen(e->d_name);
    return n >= 5 && !strcasecmp(e->d_name + n - 4, ".pdf") && e->d_type != DT_DIR;
}

// The listing as the library's batch reads it: the first 4,096 qualifying
// names in listing order, then sorted in byte order.  "" or the reason.
std::string list_pdfs(const std::string &dir, std::vector<std::string> &names)
{
    DIR *d = opendir(dir.c_str());
    if (!d) return strerror(errno);
    errno = 0;
    while (struct dirent *e = readdir(d)) {
        if (!qualifies(e)) continue;
        if (names.size() == 4096) break;
        names.push_back(e->d_name);
    }
    int err = errno;
    closedir(d);
    if (err) return strerror(err);
    std::sort(names.begin(), names.end());
    return "";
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
void suggest_again(const fs_view &fs, const std::string &path, int strategy, suggestion &s)
{
    struct stat st;
    std::string real;
    int err = fs.dry ? fs.stat(path, st, &real) : 0;
    if (!fs.dry || real == path) {
        suggest_one(path, strategy, s);
        return;
    }
    s = suggestion{};
    s.path = path;
    if (err) {
        s.reason = strerror(err);
        return;
    }
    suggest_one(real, strategy, s);
    s.path = path;
    s.st = st;
    for (size_t at; !real.empty() && (at = s.reason.find(real)) != std::string::npos;)
        s.reason.replace(at, real.size(), path);
}

void json_field(std::string &out, const char *key, const std::string &value, bool present = true)
{
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":";
    if (present) json_string(out, value);
    else out += "null";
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
    json_field(j, "mode", o.plain ? "plain" : "smart");
    json_field(j, "outcome", kOutcomeWords[what]);
    if (moves) json_field(j, "destination", dest, !dest.empty());
    json_field(j, "reason", reason, what == OUT_FAILED);
    if (o.dry_run) j += ",\"dry_run\":true";
    j += "}\n";
    return j;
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

// A rename or batch run over paths.  Every file goes to output_dir when
// given, else next to itself.  Returns the exit status.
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
    int strategy = library_strategy(o);
    g_progress.begin(static_cast<int>(paths.size()), o.quiet || o.json);
    auto take = [&](size_t i, suggestion &s) {
        g_progress.update(static_cast<int>(i), paths[i]);
        // The threads read ahead of the moves.  A file that an earlier
        // move of this run (or anyone) put at, or took from, this path since
        // is read again now, so that every run decides as one that reads
        // and moves each file in turn.
        if (!unchanged_since(plans.fs, s)) suggest_again(plans.fs, paths[i], strategy, s);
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
                plans.fs.pretend_move(s.path, p.dest);
                return ok = report(cmd, o, s, OUT_RENAMED, p.dest, "", n);
            }
            if (!journal.intent(absolute_path(s.path), absolute_path(p.dest), s.st)) {
                err_line(std::string("folionym ") + cmd +
                         ": cannot write the undo journal, stopping: " + strerror(errno));
                n.failed++;
                return ok = false;
            }
            if (folionym_move(s.path.c_str(), p.dest.c_str()))
                return ok = report(cmd, o, s, OUT_RENAMED, p.dest, "", n);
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
    suggest_all(paths, strategy, job_count(o.jobs, paths.size()), take, wait);
    g_progress.clear();
    journal.close();
    if (ok) ok = closing_line(o, n);
    return ok && n.failed == 0 ? 0 : 1;
}

// The command line of a run as undo --list shows it.
std::string describe(const char *cmd, const std::vector<std::string> &args)
{
    std::string s = cmd;
    for (const std::string &a : args) s += " " + a;
    return s;
}

} // namespace

// The bare name for one FILE; "FILE<TAB>name" for several (a tab is never
// part of a name); "FILE NUL name NUL" with -0; one JSON object per file
// with --json.  Failures go to standard error.
int cmd_suggest(int argc, char **argv)
{
    options o;
    int st = parse_options("suggest", argc, argv,
                           OPT_STRATEGY | OPT_JSON | OPT_NULL | OPT_JOBS | OPT_QUIET, o);
    if (st >= 0) return st;
    if (o.args.empty()) {
        fputs("folionym suggest: no FILE given\n", stderr);
        return 2;
    }
    std::vector<std::string> paths(o.args.begin(), o.args.end());
    int status = 0;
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
        if (paths.size() == 1) return ok = out_write(shown_out(s.name) + "\n");
        return ok = out_write(shown_out(s.path) + "\t" + shown_out(s.name) + "\n");
    };
    auto wait = [&](size_t i) { g_progress.update(static_cast<int>(i), paths[i]); };
    suggest_all(paths, library_strategy(o), job_count(o.jobs, paths.size()), take, wait);
    g_progress.clear();
    return ok ? status : 1;
}

int cmd_rename(int argc, char **argv)
{
    options o;
    int st = parse_options("rename", argc, argv,
                           OPT_STRATEGY | OPT_OUTPUT | OPT_DRY_RUN | OPT_JSON | OPT_JOBS | OPT_QUIET,
                           o);
    if (st >= 0) return st;
    if (o.args.empty()) {
        fputs("folionym rename: no FILE given\n", stderr);
        return 2;
    }
    std::vector<std::string> paths(o.args.begin(), o.args.end());
    return run_moves("rename", paths, o, describe("rename", paths));
}

int cmd_batch(int argc, char **argv)
{
    options o;
    int st = parse_options("batch", argc, argv,
                           OPT_STRATEGY | OPT_OUTPUT | OPT_DRY_RUN | OPT_JSON | OPT_JOBS | OPT_QUIET,
                           o);
    if (st >= 0) return st;
    if (o.args.size() != 1) {
        fputs(o.args.empty() ? "folionym batch: no DIR given\n"
                             : "folionym batch: give exactly one DIR\n",
              stderr);
        return 2;
    }
    std::string dir = o.args[0];
    std::vector<std::string> names;
    std::string problem = list_pdfs(dir, names);
    if (!problem.empty()) {
        err_line("folionym batch: cannot open directory " + dir + ": " + problem);
        return 1;
    }
    if (names.empty()) {
        err_line("folionym batch: no PDF files found in " + dir);
        return 1;
    }
    std::vector<std::string> paths;
    for (const std::string &n : names) paths.push_back(dir + "/" + n);
    std::vector<std::string> args = {absolute_path(dir)};
    if (o.output_dir && *o.output_dir) args.push_back("-o " + absolute_path(o.output_dir));
    return run_moves("batch", paths, o, describe("batch", args));
}
