// options.h - the command's options, read the same way by every subcommand.
#pragma once

#include <string>
#include <vector>

// Which options a subcommand takes (a mask of these bits).
enum option_bits : unsigned {
    OPT_STRATEGY = 1u << 0, // -s, --strategy, --plain
    OPT_OUTPUT = 1u << 1,   // -o, --output
    OPT_DRY_RUN = 1u << 2,  // -n, --dry-run
    OPT_JSON = 1u << 3,     // --json
    OPT_NULL = 1u << 4,     // -0, --null
    OPT_JOBS = 1u << 5,     // -j, --jobs
    OPT_QUIET = 1u << 6,    // -q, --quiet
    OPT_LIST = 1u << 7,     // --list
    OPT_LAYOUT = 1u << 8,   // --layout
    OPT_RECURSIVE = 1u << 9, // -r, --recursive, --include, --exclude
    OPT_TSV = 1u << 10,     // --tsv
    OPT_FORMAT = 1u << 11,  // --format, --max-length
    OPT_SETTLE = 1u << 12,  // --settle
};

struct options {
    int strategy = 0;      // 0 title, 1 first-line, 2 date+title
    bool plain = false;    // --plain: the plain strategies, without the best-name rules
    const char *output_dir = nullptr;
    bool dry_run = false;
    bool json = false;
    bool null_sep = false;
    bool tsv = false;
    int jobs = 0;          // 0: one per core
    bool quiet = false;
    bool list = false;
    bool layout = false;
    bool recursive = false;
    std::vector<std::string> include, exclude; // globs on base names
    bool include_from_config = false; // --include replaces the configured globs
    std::string format;    // --format TEMPLATE, "" for the strategy's own form
    bool format_from_config = false; // -s names files its own way instead
    int max_length = 0;    // --max-length N in bytes, 0 for none
    std::string settle;    // watch --settle SECONDS, "" for the default
    std::vector<const char *> args;
};

// The strategy named by a word or its number, or -1.
int strategy_value(const char *s);
// A job count from 1 to 1,024, or -1.
int jobs_value(const char *s);

// A --max-length value from 1 to 200, or -1.
int max_length_value(const char *s);

// Sets an option that takes a value by its long name (strategy, jobs,
// format, max-length, include) as the command line or, with from_config,
// the configuration file gives it.  "" or what is wrong with it, naming
// the option as shown.
std::string set_option(const std::string &name, const std::string &value, bool from_config, options &o,
                       const std::string &shown);

// The strategy value handed to the library: smart unless --plain.
int library_strategy(const options &o);
// "title", "first-line" or "date+title".
const char *strategy_word(int strategy);

// Reads the options of subcommand cmd (its arguments after the name) that
// allowed permits.  Returns -1 to go on, otherwise the exit status to end
// with: 0 after --help, 2 on a usage error (with a message on stderr).
int parse_options(const char *cmd, int argc, char **argv, unsigned allowed, options &o);
