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
#include "folionym.h"
#include "name_format.h"
#include "output.h"

namespace {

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

int strategy_value(const char *s)
{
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

int library_strategy(const options &o)
{
    return o.plain ? o.strategy : (o.strategy | FOLIONYM_SMART);
}

const char *strategy_word(int strategy)
{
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
        case 's':
            // A strategy on the command line names the file its own way,
            // not in the configured format.
            if (o.format_from_config) o.format.clear();
            o.format_from_config = false;
            o.strategy = strategy_value(optarg);
            if (o.strategy < 0) {
                err_line(std::string("folionym ") + cmd + ": unknown strategy '" + optarg +
                         "' (title, first-line, date+title or 0, 1, 2)");
                return 2;
            }
            break;
        case 'o': o.output_dir = optarg; break;
        case 'n': o.dry_run = true; break;
        case '0': o.null_sep = true; break;
        case 'j':
            o.jobs = jobs_value(optarg);
            if (o.jobs < 0) {
                err_line(std::string("folionym ") + cmd + ": -j needs a number from 1 to 1024, not '" +
                         optarg + "'");
                return 2;
            }
            break;
        case 'q': o.quiet = true; break;
        case LONG_PLAIN: o.plain = true; break;
        case LONG_JSON: o.json = true; break;
        case LONG_LIST: o.list = true; break;
        case LONG_LAYOUT: o.layout = true; break;
        case 'r': o.recursive = true; break;
        case LONG_TSV: o.tsv = true; break;
        case LONG_FORMAT: {
            std::string problem = format_problem(optarg);
            if (!problem.empty()) return usage_error(cmd, "bad format '" + std::string(optarg) + "': " + problem);
            o.format = optarg;
            o.format_from_config = false;
            break;
        }
        case LONG_SETTLE: o.settle = optarg; break;
        case LONG_MAX_LENGTH:
            o.max_length = max_length_value(optarg);
            if (o.max_length < 0)
                return usage_error(cmd, std::string("--max-length needs a number from 1 to 200, not '") + optarg + "'");
            break;
        case LONG_INCLUDE:
            if (o.include_from_config) o.include.clear();
            o.include_from_config = false;
            o.include.push_back(optarg);
            break;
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
