// cmd_names.cpp - "folionym suggest", "rename" and "batch": thin hosts over
// the library's exported calls, plus the dry run that shows a batch.
#include <algorithm>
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

namespace {

struct options {
    int strategy = 0;
    const char *output_dir = nullptr;
    bool dry_run = false;
    std::vector<const char *> args;
};

// The words of the naming strategies, and their numbers.
int strategy_value(const char *s)
{
    static const char *const names[] = {"title", "first-line", "date+title"};
    for (int i = 0; i < 3; i++)
        if (!strcmp(s, names[i]) || (s[0] == '0' + i && !s[1])) return i;
    return -1;
}

// Reads "-s S", "--strategy S" or "--strategy=S", "-o DIR", "--output DIR"
// or "--output=DIR", "--dry-run" (batch only), "-h"; "--" ends the options.
// Returns -1 to go on, otherwise the exit status (0 after help, 2 on a
// usage error).
int parse_options(const char *cmd, int argc, char **argv, bool with_output, bool with_dry_run,
                  options &o)
{
    bool options_done = false;
    for (int i = 0; i < argc; i++) {
        const char *a = argv[i];
        if (options_done || a[0] != '-' || !a[1]) {
            o.args.push_back(a);
            continue;
        }
        if (!strcmp(a, "--")) {
            options_done = true;
            continue;
        }
        if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
            print_usage(stdout);
            return 0;
        }
        if (with_dry_run && !strcmp(a, "--dry-run")) {
            o.dry_run = true;
            continue;
        }
        bool is_s = !strcmp(a, "-s") || !strcmp(a, "--strategy");
        bool is_o = with_output && (!strcmp(a, "-o") || !strcmp(a, "--output"));
        const char *value = nullptr;
        if (is_s || is_o) {
            if (i + 1 >= argc) {
                fprintf(stderr, "folionym %s: option '%s' needs a value\n", cmd, a);
                return 2;
            }
            value = argv[++i];
        } else if (!strncmp(a, "--strategy=", 11)) {
            is_s = true;
            value = a + 11;
        } else if (with_output && !strncmp(a, "--output=", 9)) {
            is_o = true;
            value = a + 9;
        } else {
            fprintf(stderr, "folionym %s: unknown option '%s'\n", cmd, a);
            return 2;
        }
        if (is_s) {
            o.strategy = strategy_value(value);
            if (o.strategy < 0) {
                fprintf(stderr,
                        "folionym %s: unknown strategy '%s' (title, first-line, date+title or "
                        "0, 1, 2)\n",
                        cmd, value);
                return 2;
            }
        } else {
            o.output_dir = value;
        }
    }
    return -1;
}

int parse_or_fail(const char *cmd, int argc, char **argv, bool with_output, bool with_dry_run,
                  options &o, const char *what)
{
    int st = parse_options(cmd, argc, argv, with_output, with_dry_run, o);
    if (st >= 0) return st;
    if (o.args.empty()) {
        fprintf(stderr, "folionym %s: no %s given\n", cmd, what);
        return 2;
    }
    return -1;
}

bool ends_in_pdf(const std::string &s)
{
    return s.size() >= 4 && !strcasecmp(s.c_str() + s.size() - 4, ".pdf");
}

bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a == b;
}

// The dry run: the directory's PDF names as the batch takes them (at least
// one byte before ".pdf", no directories, the first 4,096 in listing order,
// then byte order), each with the destination the batch would choose.
// Names taken or freed by earlier files of the run count as such, so two
// files with one suggestion show 'Name.pdf' and 'Name-2.pdf'.
int dry_run(const char *dir, const char *output_dir, int strategy)
{
    DIR *d = opendir(dir);
    if (!d) {
        fprintf(stderr, "folionym batch: cannot open directory: %s\n", dir);
        return 1;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() < 5 || !ends_in_pdf(n) || e->d_type == DT_DIR) continue;
        if (names.size() == 4096) break;
        names.push_back(n);
    }
    closedir(d);
    if (names.empty()) {
        fprintf(stderr, "folionym batch: no PDF files found in %s\n", dir);
        return 1;
    }
    std::sort(names.begin(), names.end());
    std::string target = output_dir && *output_dir ? output_dir : dir;
    std::set<std::string> planned, freed;
    auto taken = [&](const std::string &p) {
        if (planned.count(p)) return true;
        if (freed.count(p)) return false;
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    };
    int status = 0;
    for (const std::string &n : names) {
        std::string src = std::string(dir) + "/" + n;
        struct stat st;
        if (stat(src.c_str(), &st) != 0) continue;
        std::string name = folionym_suggest(src.c_str(), strategy);
        if (name.empty()) {
            fprintf(stderr, "folionym batch: %s: %s\n", src.c_str(), folionym_last_error());
            status = 1;
            continue;
        }
        std::string stem = ends_in_pdf(name) ? name.substr(0, name.size() - 4) : name;
        std::string dest;
        bool own = false;
        for (int counter = 1; counter < 1000; counter++) {
            std::string suffix;
            if (counter > 1) suffix.append("-").append(std::to_string(counter));
            dest = target + "/" + stem + suffix + ".pdf";
            if (!taken(dest)) break;
            if (!planned.count(dest) && same_file(dest, src)) {
                own = true;
                break;
            }
            if (counter == 999) dest.clear();
        }
        if (own) {
            printf("%s: already named correctly\n", src.c_str());
        } else if (dest.empty()) {
            fprintf(stderr, "folionym batch: %s: no free name for %s.pdf in %s\n", src.c_str(),
                    stem.c_str(), target.c_str());
            status = 1;
        } else {
            printf("%s -> %s\n", src.c_str(), dest.c_str());
            planned.insert(dest);
            freed.insert(src);
        }
    }
    return status;
}

} // namespace

// One line per file: the bare name when one FILE is given, "FILE: name"
// for several (as grep names its files); failures go to standard error.
int cmd_suggest(int argc, char **argv)
{
    options o;
    int st = parse_or_fail("suggest", argc, argv, false, false, o, "FILE");
    if (st >= 0) return st;
    int status = 0;
    for (const char *path : o.args) {
        const char *name = folionym_suggest(path, o.strategy);
        if (!*name) {
            fprintf(stderr, "folionym suggest: %s: %s\n", path, folionym_last_error());
            status = 1;
        } else if (o.args.size() == 1) {
            printf("%s\n", name);
        } else {
            printf("%s: %s\n", path, name);
        }
    }
    return status;
}

int cmd_rename(int argc, char **argv)
{
    options o;
    int st = parse_or_fail("rename", argc, argv, true, false, o, "FILE");
    if (st >= 0) return st;
    int status = 0;
    for (const char *path : o.args) {
        if (!folionym_rename(path, o.strategy, o.output_dir)) {
            fprintf(stderr, "folionym rename: %s: %s\n", path, folionym_last_error());
            status = 1;
        } else if (!strcmp(folionym_last_error(), "already named correctly")) {
            printf("%s: already named correctly\n", path);
        } else {
            printf("%s -> %s\n", path, folionym_last_result_path());
        }
    }
    return status;
}

// The summary on standard output when files were renamed, on standard
// error otherwise; the status is 1 unless every examined file was renamed.
int cmd_batch(int argc, char **argv)
{
    options o;
    int st = parse_or_fail("batch", argc, argv, true, true, o, "DIR");
    if (st >= 0) return st;
    if (o.args.size() != 1) {
        fputs("folionym batch: give exactly one DIR\n", stderr);
        return 2;
    }
    const char *dir = o.args[0];
    if (o.dry_run) return dry_run(dir, o.output_dir, o.strategy);
    int renamed = folionym_batch(dir, o.output_dir, o.strategy);
    if (renamed == 0) {
        fprintf(stderr, "folionym batch: %s\n", folionym_last_error());
        return 1;
    }
    printf("%s\n", folionym_last_error());
    char all[64];
    snprintf(all, sizeof all, "renamed %d file(s)", renamed);
    return strcmp(folionym_last_error(), all) ? 1 : 0;
}
