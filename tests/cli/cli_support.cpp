// cli_support.cpp - runs the folionym command in a child process.
#include "cli_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clitest {

namespace {

// Runs only in a forked child, for both start and run. It never returns: each path ends in execv
// or _exit, so the child cannot go on into the test's own code. _exit also leaves alone the exit
// handlers and buffered output copied from the parent.
[[noreturn]] void exec_command(const std::vector<std::string> &args, const std::string &state,
                               bool drop_root = false)
{
    // The state folder holds the configuration too, so that no user's
    // defaults reach the tests.
    if (!state.empty()) {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        setenv("XDG_CONFIG_HOME", state.c_str(), 1);
    }
    // Groups go first and the user last, because after setuid the process may no longer change the
    // others. A failed step exits with 126, apart from the 127 of a failed execv.
    if (drop_root && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(126);
    std::vector<char *> av;
    static std::string cli = FOLIONYM_CLI;
    av.push_back(cli.data());
    for (const std::string &a : args) av.push_back(const_cast<char *>(a.c_str()));
    av.push_back(nullptr);
    execv(cli.c_str(), av.data());
    _exit(127);
}

} // namespace

int start(const std::vector<std::string> &args, const std::string &state, const std::string &out,
          const std::string &err, bool drop_root)
{
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        exec_command(args, state, drop_root);
    }
    // Only the parent gets here. It owns the child and has to wait for it, as run does.
    return pid;
}

std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    // The search goes on after the inserted text, so a replacement that holds from is not replaced
    // again: "a" to "aa" turns "aa" into "aaaa".
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

bool give_to_nobody(const std::string &path)
{
    if (geteuid() != 0) return true;
    std::string cmd = "chown -R 65534:65534 '" + path + "'";
    return system(cmd.c_str()) == 0;
}

result run(const std::vector<std::string> &args, const std::string &state, bool tty, bool drop_root)
{
    result r;
    if (tty) {
        // Both streams on one terminal: out gets everything.
        int master = -1;
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) exec_command(args, state);
        // Read until the child's side closes (EIO on Linux).
        std::string s;
        char buf[4096];
        // The terminal is drained before waitpid, since a child with more output than the terminal
        // buffers would block in write and not exit.
        ssize_t n;
        while ((n = read(master, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
        close(master);
        int st = 0;
        waitpid(pid, &st, 0);
        // A child ended by a signal has no exit status and gives -1.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        r.out = s;
        return r;
    }
    pdftest::TempDir io;
    std::string out = io.path + "/out", err = io.path + "/err";
    pid_t pid = start(args, state, out, err, drop_root);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = pdftest::read_file(out);
    r.err = pdftest::read_file(err);
    return r;
}

std::string titled(const std::string &title, const std::string &body)
{
    // Both texts go into PDF literal strings unescaped, so callers must double backslashes and
    // balance parentheses themselves.
    return pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (" + body + ") Tj ET",
                               title.empty() ? "" : "/Title (" + title + ")");
}

std::vector<std::pair<std::string, std::string>> listing(const std::string &dir)
{
    std::vector<std::pair<std::string, std::string>> v;
    DIR *d = opendir(dir.c_str());
    if (!d) return v;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string p = dir + "/" + n;
        // Folders, links and pipes are listed but not opened; a link is not followed.
        v.emplace_back(n, e->d_type == DT_REG ? pdftest::read_file(p) : std::string("<other>"));
    }
    closedir(d);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> v;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        // Text without a final newline keeps its last line: "a\nb" and "a\nb\n" both give two
        // lines, and empty text gives none.
        if (nl == std::string::npos) nl = text.size();
        v.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return v;
}

} // namespace clitest
