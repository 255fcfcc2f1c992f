// cli_support.h - runs the folionym command from tests: its exit status,
// standard output and standard error, with the undo journal kept in the
// test's own state directory.
#pragma once

#include <string>
#include <vector>

#include "pdf_builder.h"

namespace clitest {

struct result {
    int status = -1;
    std::string out, err;
};

// Runs the command with args; XDG_STATE_HOME and XDG_CONFIG_HOME are
// state (when not empty).
// With tty set, standard output and standard error are a terminal.
// With drop_root, a command started as root runs as the user nobody
// (65534), for whom permissions count.
result run(const std::vector<std::string> &args, const std::string &state = "",
           bool tty = false, bool drop_root = false);

// Starts the command with args in the background, its standard output and
// standard error written to the files out and err, with state as in run.
// The child's process id.
int start(const std::vector<std::string> &args, const std::string &state, const std::string &out,
          const std::string &err, bool drop_root = false);

// s with every from replaced by to.
std::string replace_all(std::string s, const std::string &from, const std::string &to);

// Gives the tree at path to nobody (65534) when running as root, so that a
// command run with drop_root can work in it.  False when that failed.
bool give_to_nobody(const std::string &path);

// A one-page PDF with this Info title (none when empty) and page text.
std::string titled(const std::string &title, const std::string &body = "Body text of the page");

// The names in dir, sorted, each with its content.
std::vector<std::pair<std::string, std::string>> listing(const std::string &dir);

// The lines of text.
std::vector<std::string> lines(const std::string &text);

// A directory with a temporary directory for the files and one for the
// journal.
struct tree {
    pdftest::TempDir files, state;
    std::string at(const std::string &name) const { return files.path + "/" + name; }
    result run(const std::vector<std::string> &args) const { return clitest::run(args, state.path); }
};

} // namespace clitest
