// runs.h - one rename run over a list of files, shared by rename, batch
// and watch: suggestions, destinations, moves, reports and the journal.
#pragma once

#include <string>
#include <vector>

struct options;

// Renames paths as o says (into o.output_dir when given, else next to
// each file), reporting each and journaling the run as what for undo.
// Returns the exit status.
int run_moves(const char *cmd, const std::vector<std::string> &paths, const options &o,
              const std::string &what);

// The command line of a run as undo --list shows it: cmd and args.
std::string describe(const char *cmd, const std::vector<std::string> &args);
