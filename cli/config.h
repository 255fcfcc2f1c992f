// config.h - the command's defaults from $XDG_CONFIG_HOME/folionym/config
// (else ~/.config/folionym/config), and the XDG base folders it shares
// with the undo journal.
#pragma once

#include <string>

struct options;

// The base folder named by the XDG variable var when that holds an
// absolute path, else $HOME (or the password entry's home) followed by
// below_home; "" when there is no home either.
std::string xdg_base(const char *var, const char *below_home);

// The path of the configuration file, "" when there is no home.
std::string config_path();

// Reads the defaults into o before the options of subcommand cmd are read,
// for the naming commands (those that allowed gives a strategy and jobs).
// Lines are "key = value" (strategy, format, max-length, include, jobs),
// blank, or "#" comments.  -1 to go on, 2 after a message
// naming the file and line of a bad one.
int read_config(const char *cmd, unsigned allowed, options &o);
