// completion_test.cpp - the bash and zsh completions as a user meets them:
// an interactive shell on a terminal loads the script, the test types a
// command line and Tab, and the shell hands back the line as completion
// left it (names with spaces, quotes and parentheses, --strategy=,
// folders for batch, watch and -o).
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"

namespace {

// cli/completions beside tests/cli in the source tree.
std::string completions_dir()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/cli/")) + "/cli/completions";
}

bool have(const char *shell)
{
    std::string cmd = std::string("command -v ") + shell + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

// Reads what the terminal shows until text appears in it or the time
// passes.
bool read_until(int fd, std::string &seen, const std::string &text,
                std::chrono::milliseconds time = std::chrono::seconds(10))
{
    auto end = std::chrono::steady_clock::now() + time;
    while (seen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// Starts shell (argv) in dir on a terminal, waits for its prompt "READY> ",
// types keys and then Ctrl-T, on which the shell's rc file writes the
// command line to dump.  The line, or "<no line>" with what the terminal
// showed.
std::string complete(const std::vector<std::string> &argv, const std::string &dir,
                     const std::string &keys, const std::string &dump, const std::string &env)
{
    unlink(dump.c_str());
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("TERM", "dumb", 1);
        setenv("HOME", dir.c_str(), 1);
        if (!env.empty()) setenv("ZDOTDIR", env.c_str(), 1);
        std::vector<char *> av;
        for (const std::string &a : argv) av.push_back(const_cast<char *>(a.c_str()));
        av.push_back(nullptr);
        execvp(av[0], av.data());
        _exit(127);
    }
    std::string seen;
    std::string line = "<no line>";
    if (read_until(master, seen, "READY> ")) {
        std::string typed = keys + "\x14";
        if (write(master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size())) {
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            struct stat st;
            while (std::chrono::steady_clock::now() < end && stat(dump.c_str(), &st) != 0) {
                read_until(master, seen, "\x01never", std::chrono::milliseconds(20));
            }
            // The shell writes the file at once; give it a moment to finish.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (stat(dump.c_str(), &st) == 0) line = pdftest::read_file(dump);
        }
    }
    kill(pid, SIGKILL);
    close(master);
    waitpid(pid, nullptr, 0);
    return line == "<no line>" ? line + " " + seen : line;
}

struct completion_case {
    const char *typed;  // before the Tab
    const char *bash;   // the line after it in bash
    const char *zsh;    // and in zsh
};

// Unique completions, so that one Tab completes them whole.
constexpr completion_case kCases[] = {
    {"folionym sugg\t", "folionym suggest ", "folionym suggest "},
    {"folionym suggest downl\t", "folionym suggest download\\ \\(3\\).pdf ",
     "folionym suggest download\\ \\(3\\).pdf "},
    {"folionym rename \"downl\t", "folionym rename \"download (3).pdf\" ",
     "folionym rename \"download (3).pdf\" "},
    {"folionym suggest it\t", "folionym suggest it\\'s.pdf ", "folionym suggest it\\'s.pdf "},
    {"folionym batch My\t", "folionym batch My\\ Papers/", "folionym batch My\\ Papers/"},
    {"folionym watch My\t", "folionym watch My\\ Papers/", "folionym watch My\\ Papers/"},
    {"folionym watch --sett\t", "folionym watch --settle ", "folionym watch --settle="},
    {"folionym batch -n My\t", "folionym batch -n My\\ Papers/", "folionym batch -n My\\ Papers/"},
    {"folionym rename -o My\t", "folionym rename -o My\\ Papers/", "folionym rename -o My\\ Papers/"},
    {"folionym suggest --strategy=da\t", "folionym suggest --strategy=date+title ",
     "folionym suggest --strategy=date+title "},
    {"folionym suggest -s fi\t", "folionym suggest -s first-line ", "folionym suggest -s first-line "},
    {"folionym rename --dry\t", "folionym rename --dry-run ", "folionym rename --dry-run "},
    {"folionym batch --recu\t", "folionym batch --recursive ", "folionym batch --recursive "},
    {"folionym suggest --ts\t", "folionym suggest --tsv ", "folionym suggest --tsv "},
    {"folionym rename --max-l\t", "folionym rename --max-length ", "folionym rename --max-length="},
};

// The folder the shells complete in: PDFs with a space, parentheses and a
// quote in their names, a text file and a folder with a space.
struct completion_dir {
    pdftest::TempDir files, rc;
    completion_dir()
    {
        files.write("download (3).pdf", "x");
        files.write("it's.pdf", "x");
        files.write("notes.txt", "x");
        mkdir((files.path + "/My Papers").c_str(), 0755);
    }
};

// The script sourced by hand, and as a system with the bash-completion
// package loads it: by the command's name, on the first Tab, from a
// completions folder where it lies as the install names it.
TEST(Completion, Bash)
{
    if (!have("bash")) GTEST_SKIP() << "no bash";
    completion_dir d;
    std::string dump = d.rc.path + "/line";
    const std::string common = "PS1='READY> '\nHISTFILE=/dev/null\nbind 'set bell-style none'\n";
    const std::string keys = "bind -x '\"\\C-t\": printf %s \"$READLINE_LINE\" > " + dump + "'\n";
    d.rc.write("bashrc", common + ". '" + completions_dir() + "/folionym.bash'\n" + keys);
    std::vector<std::string> rcs = {"bashrc"};
    const std::string loader = "/usr/share/bash-completion/bash_completion";
    if (pdftest::exists(loader)) {
        mkdir((d.rc.path + "/completions").c_str(), 0755);
        EXPECT_EQ(symlink((completions_dir() + "/folionym.bash").c_str(), (d.rc.path + "/completions/folionym").c_str()), 0);
        d.rc.write("loaderrc", common + "BASH_COMPLETION_USER_DIR='" + d.rc.path + "'\n. " + loader + "\n" + keys);
        rcs.push_back("loaderrc");
    }
    for (const std::string &rc : rcs)
        for (const completion_case &c : kCases)
            EXPECT_EQ(complete({"bash", "--noprofile", "--rcfile", d.rc.path + "/" + rc, "-i"}, d.files.path,
                               c.typed, dump, ""),
                      c.bash)
                << rc << ": " << c.typed;
}

TEST(Completion, Zsh)
{
    if (!have("zsh")) GTEST_SKIP() << "no zsh";
    completion_dir d;
    std::string dump = d.rc.path + "/line";
    d.rc.write(".zshrc", "PROMPT='READY> '\nunsetopt beep\nfpath=('" + completions_dir() + "' $fpath)\n"
                         "autoload -Uz compinit && compinit -u -D\n"
                         "dump-line() { print -rn -- \"$BUFFER\" > '" + dump + "' }\n"
                         "zle -N dump-line\nbindkey '^T' dump-line\n");
    for (const completion_case &c : kCases)
        EXPECT_EQ(complete({"zsh", "-d", "-i"}, d.files.path, c.typed, dump, d.rc.path), c.zsh) << c.typed;
}

} // namespace
