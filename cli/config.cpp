// config.cpp - reads the command's defaults from its configuration file:
// "key = value" lines, each checked as the option it stands for.
#include "config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "name_format.h"
#include "options.h"
#include "output.h"

namespace {

std::string home_dir()
{
    const char *h = getenv("HOME");
    if (h && *h) return h;
    struct passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Applies one "key = value" to o; "" or what is wrong with it.
std::string apply(const std::string &key, const std::string &value, unsigned allowed, options &o)
{
    if (key == "strategy") {
        int s = strategy_value(value.c_str());
        if (s < 0) return "unknown strategy '" + value + "' (title, first-line, date+title or 0, 1, 2)";
        if (allowed & OPT_STRATEGY) o.strategy = s;
        return "";
    }
    if (key == "format") {
        std::string problem = format_problem(value);
        if (!problem.empty()) return "bad format '" + value + "': " + problem;
        if (allowed & OPT_FORMAT) {
            o.format = value;
            o.format_from_config = true;
        }
        return "";
    }
    if (key == "max-length") {
        int n = max_length_value(value.c_str());
        if (n < 0) return "max-length needs a number from 1 to 200, not '" + value + "'";
        if (allowed & OPT_FORMAT) o.max_length = n;
        return "";
    }
    if (key == "jobs") {
        int j = jobs_value(value.c_str());
        if (j < 0) return "jobs needs a number from 1 to 1024, not '" + value + "'";
        if (allowed & OPT_JOBS) o.jobs = j;
        return "";
    }
    if (key == "include") {
        if (value.empty()) return "include needs a glob";
        if (allowed & OPT_RECURSIVE) {
            o.include.push_back(value);
            o.include_from_config = true;
        }
        return "";
    }
    return "unknown key '" + key + "' (strategy, format, max-length, include, jobs)";
}

} // namespace

std::string xdg_base(const char *var, const char *below_home)
{
    // The variable counts only as an absolute path, as the XDG base
    // directory rules say.
    const char *x = getenv(var);
    if (x && x[0] == '/') return x;
    std::string home = home_dir();
    return home.empty() ? "" : home + below_home;
}

std::string config_path()
{
    std::string base = xdg_base("XDG_CONFIG_HOME", "/.config");
    return base.empty() ? "" : base + "/folionym/config";
}

int read_config(const char *cmd, unsigned allowed, options &o)
{
    // Only the naming commands take defaults; info and undo read nothing.
    if (!(allowed & OPT_STRATEGY) || !(allowed & OPT_JOBS)) return -1;
    std::string path = config_path();
    if (path.empty()) return -1;
    FILE *f = fopen(path.c_str(), "r");
    if (!f) {
        if (errno == ENOENT || errno == ENOTDIR) return -1;
        err_line(std::string("folionym ") + cmd + ": cannot read " + path + ": " + strerror(errno));
        return 2;
    }
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        err_line(std::string("folionym ") + cmd + ": cannot read " + path + ": not a regular file");
        return 2;
    }
    char *buf = nullptr;
    size_t cap = 0;
    int number = 0;
    std::string problem;
    while (problem.empty() && getline(&buf, &cap, f) >= 0) {
        number++;
        std::string line = trimmed(buf);
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem = "not 'key = value': " + line;
            break;
        }
        std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        // A value may be quoted to keep spaces at its ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        problem = apply(key, value, allowed, o);
    }
    free(buf);
    fclose(f);
    if (problem.empty()) return -1;
    err_line(std::string("folionym ") + cmd + ": " + path + ":" + std::to_string(number) + ": " + problem);
    return 2;
}
