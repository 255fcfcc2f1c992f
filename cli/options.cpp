// options.cpp - reads the subcommands' options with getopt_long, so that
// "-s1", "-s 1", "-s title", "--strategy=title" and "--strategy title" all
// work and options may stand between the files.
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <unistd.h>

#include "commands.h"
#include "config.h"
#include <folionym/folionym.h>
#include "name_format.h"
#include "output.h"

namespace {

// The position of a word is its strategy number, used in both directions by strategy_value and
// strategy_word, so the order must not change.
constexpr const char *kStrategyWords[] = {"title", "first-line", "date+title"};

enum long_only { LONG_PLAIN = 256, LONG_JSON, LONG_LIST, LONG_LAYOUT, LONG_INCLUDE, LONG_EXCLUDE, LONG_TSV, LONG_FORMAT, LONG_MAX_LENGTH, LONG_SETTLE };

constexpr struct option kLongOptions[] = {
    {"strategy", required_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"null", no_argument, nullptr, '0'},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"plain", no_argument, nullptr, LONG_PLAIN},
    {"json", no_argument, nullptr, LONG_JSON},
    {"list", no_argument, nullptr, LONG_LIST},
    {"layout", no_argument, nullptr, LONG_LAYOUT},
    {"recursive", no_argument, nullptr, 'r'},
    {"include", required_argument, nullptr, LONG_INCLUDE},
    {"exclude", required_argument, nullptr, LONG_EXCLUDE},
    {"tsv", no_argument, nullptr, LONG_TSV},
    {"format", required_argument, nullptr, LONG_FORMAT},
    {"max-length", required_argument, nullptr, LONG_MAX_LENGTH},
    {"settle", required_argument, nullptr, LONG_SETTLE},
    {nullptr, 0, nullptr, 0},
};

// The long name of a getopt result that takes a value.
const char *long_name(int c)
{
    for (const struct option &l : kLongOptions)
        if (l.name && l.val == c) return l.name;
    return "";
}

// The option bit of a getopt result, or 0 for help.
unsigned bit_of(int c)
{
    switch (c) {
    case 's': case LONG_PLAIN: return OPT_STRATEGY;
    case 'o': return OPT_OUTPUT;
    case 'n': return OPT_DRY_RUN;
    case '0': return OPT_NULL;
    case 'j': return OPT_JOBS;
    case 'q': return OPT_QUIET;
    case LONG_JSON: return OPT_JSON;
    case LONG_LIST: return OPT_LIST;
    case LONG_LAYOUT: return OPT_LAYOUT;
    case LONG_TSV: return OPT_TSV;
    case LONG_FORMAT: case LONG_MAX_LENGTH: return OPT_FORMAT;
    case LONG_SETTLE: return OPT_SETTLE;
    case 'r': case LONG_INCLUDE: case LONG_EXCLUDE: return OPT_RECURSIVE;
    default: return 0;
    }
}

// A message about an argument, then the pointer to --help; 2.  The
// argument may be a file name that a glob turned into an option.
int usage_error(const char *cmd, const std::string &message)
{
    err_line(std::string("folionym ") + cmd + ": " + message);
    err_line(std::string("Try 'folionym --help' for the options of '") + cmd + "'.");
    return 2;
}

// The option that getopt refused: the argument as written for a long one
// (unknown, or missing its value), else "-x".
std::string refused_option(char **av, bool missing_value)
{
    const char *arg = av[optind - 1];
    if (!optopt || (missing_value && !strncmp(arg, "--", 2))) return arg;
    return std::string("-") + static_cast<char>(optopt);
}

} // namespace

// The strategy named by a word or its number, or -1.
int strategy_value(const char *s)
{
    // A number counts only as a single digit: "1" gives 1, while "01", "1x" and an empty string
    // give -1.
    for (int i = 0; i < 3; i++)
        if (!strcmp(s, kStrategyWords[i]) || (s[0] == '0' + i && !s[1])) return i;
    return -1;
}

namespace {

// A number from 1 to max, or -1.
int bounded_value(const char *s, long max)
{
    char *end = nullptr;
    long v = strtol(s, &end, 10);
    if (end == s || *end || v < 1 || v > max) return -1;
    return static_cast<int>(v);
}

} // namespace

int jobs_value(const char *s)
{
    return bounded_value(s, 1024);
}

int max_length_value(const char *s)
{
    return bounded_value(s, static_cast<long>(kFormatMaxBytes));
}

std::string set_option(const std::string &name, const std::string &value, bool from_config, options &o,
                       const std::string &shown)
{
    if (name == "strategy") {
        int v = strategy_value(value.c_str());
        if (v < 0) return "unknown strategy '" + value + "' (title, first-line, date+title or 0, 1, 2)";
        o.strategy = v;
        // A strategy on the command line names the files its own way, not
        // in the configured format.
        if (!from_config && o.format_from_config) o.format.clear();
        o.format_from_config = false;
    } else if (name == "jobs") {
        o.jobs = jobs_value(value.c_str());
        if (o.jobs < 0) return shown + " needs a number from 1 to 1024, not '" + value + "'";
    } else if (name == "format") {
        std::string problem = format_problem(value);
        if (!problem.empty()) return "bad format '" + value + "': " + problem;
        o.format = value;
        o.format_from_config = from_config;
    } else if (name == "max-length") {
        o.max_length = max_length_value(value.c_str());
        if (o.max_length < 0) return shown + " needs a number from 1 to 200, not '" + value + "'";
    } else if (name == "include") {
        if (value.empty()) return shown + " needs a glob";
        // The command line's globs replace the configured ones.
        if (o.include_from_config != from_config) o.include.clear();
        o.include_from_config = from_config;
        o.include.push_back(value);
    } else {
        return "unknown key '" + name + "' (strategy, format, max-length, include, jobs)";
    }
    return "";
}

int library_strategy(const options &o)
{
    // Smart is the default mode, so its flag is added unless --plain was given.
    return o.plain ? o.strategy : (o.strategy | FOLIONYM_SMART);
}

const char *strategy_word(int strategy)
{
    // Bits above the lowest two are dropped; those two must hold 0 to 2, as there are three words.
    return kStrategyWords[strategy & 3];
}

int parse_options(const char *cmd, int argc, char **argv, unsigned allowed, options &o)
{
    int st = read_config(cmd, allowed, o);
    if (st >= 0) return st;
    // getopt reads argv[1..]; argv[0] names the command in its messages.
    std::string who = std::string("folionym ") + cmd;
    std::vector<char *> av;
    av.push_back(who.data());
    for (int i = 0; i < argc; i++) av.push_back(argv[i]);
    av.push_back(nullptr);
    optind = 0; // a full reset, as several subcommands may parse in turn
    // getopt's own messages would show the argument raw on a terminal.
    opterr = 0;
    int c;
    while ((c = getopt_long(static_cast<int>(av.size() - 1), av.data(), ":s:o:n0j:qhr",
                            kLongOptions, nullptr)) != -1) {
        if (c == '?') return usage_error(cmd, "unknown option '" + refused_option(av.data(), false) + "'");
        if (c == ':')
            return usage_error(cmd, "option '" + refused_option(av.data(), true) + "' needs a value");
        if (c == 'h') {
            print_usage(stdout);
            return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
        }
        if (!(bit_of(c) & allowed)) {
            return usage_error(cmd, std::string("option '") + av[optind - 1] + "' does not apply here");
        }
        switch (c) {
        case 's': case 'j': case LONG_FORMAT: case LONG_MAX_LENGTH: case LONG_INCLUDE: {
            std::string shown = c == 'j' ? std::string("-j") : std::string("--") + long_name(c);
            std::string problem = set_option(long_name(c), optarg, false, o, shown);
            if (!problem.empty()) return usage_error(cmd, problem);
            break;
        }
        case 'o': o.output_dir = optarg; break;
        case 'n': o.dry_run = true; break;
        case '0': o.null_sep = true; break;
        case 'q': o.quiet = true; break;
        case LONG_PLAIN: o.plain = true; break;
        case LONG_JSON: o.json = true; break;
        case LONG_LIST: o.list = true; break;
        case LONG_LAYOUT: o.layout = true; break;
        case 'r': o.recursive = true; break;
        case LONG_TSV: o.tsv = true; break;
        case LONG_SETTLE: o.settle = optarg; break;
        case LONG_EXCLUDE: o.exclude.push_back(optarg); break;
        }
    }
    for (int i = optind; i < static_cast<int>(av.size() - 1); i++) o.args.push_back(av[i]);
    if (o.json + o.null_sep + o.tsv > 1) {
        fprintf(stderr, "folionym %s: --json, --null and --tsv exclude each other\n", cmd);
        return 2;
    }
    return -1;
}
