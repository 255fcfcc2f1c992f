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
        problem = set_option(key, value, true, o, key);
    }
    free(buf);
    fclose(f);
    if (problem.empty()) return -1;
    err_line(std::string("folionym ") + cmd + ": " + path + ":" + std::to_string(number) + ": " + problem);
    return 2;
}
