// config_test.cpp - the defaults of the configuration file: what they
// set, how options override them, and the errors of bad lines.
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"

namespace {

using clitest::replace_all;
using clitest::titled;

struct config_case {
    const char *config;            // the file's text
    std::vector<std::string> args; // after "suggest"; F is the file, D the folder
    int status;
    const char *out; // {F} for the file, {D} for the folder
    const char *err; // a text the error holds, CONFIG for the file's path
};

const config_case kCases[] = {
    {"", {"F"}, 0, "The Title.pdf\n", ""},
    {"# defaults\n\nstrategy = first-line\n", {"F"}, 0, "First line of the page.pdf\n", ""},
    {"  strategy=1  \r\n", {"F"}, 0, "First line of the page.pdf\n", ""},
    {"strategy = first-line\n", {"-s", "title", "F"}, 0, "The Title.pdf\n", ""},
    {"strategy = \"date+title\"\n", {"--plain", "F"}, 0, "The Title.pdf\n", ""},
    {"jobs = 2\n", {"F"}, 0, "The Title.pdf\n", ""},
    {"jobs = 2\n", {"-j", "1", "F"}, 0, "The Title.pdf\n", ""},
    // include narrows the PDFs of a walked folder; --include replaces it.
    {"include = f*\ninclude = x*\n", {"-r", "D"}, 0, "{F}\tThe Title.pdf\n", ""},
    {"include = g*\n", {"-r", "D"}, 0, "{D}/g.pdf\tGamma Notes.pdf\n", ""},
    {"include = g*\n", {"-r", "--include", "f*", "D"}, 0, "{F}\tThe Title.pdf\n", ""},
    // A configured format gives way to -s and to --format.
    {"format = {title} ({stem})\n", {"F"}, 0, "The Title (f).pdf\n", ""},
    {"format = \"{stem} {title}\"\nmax-length = 7\n", {"F"}, 0, "f The.pdf\n", ""},
    {"format = {title} ({stem})\n", {"-s", "title", "F"}, 0, "The Title.pdf\n", ""},
    {"format = {title} ({stem})\n", {"--format", "{stem}", "F"}, 0, "f.pdf\n", ""},
    {"format = {titel}\n", {"F"}, 2, "", "CONFIG:1: bad format '{titel}': unknown field {titel}"},
    {"max-length = 500\n", {"F"}, 2, "", "CONFIG:1: max-length needs a number from 1 to 200"},
    {"strategy = fourth\n", {"F"}, 2, "", "CONFIG:1: unknown strategy 'fourth'"},
    {"\n# c\njobs = 0\n", {"F"}, 2, "", "CONFIG:3: jobs needs a number from 1 to 1024, not '0'"},
    {"strategy title\n", {"F"}, 2, "", "CONFIG:1: not 'key = value': strategy title"},
    {"colour = red\n", {"F"}, 2, "", "CONFIG:1: unknown key 'colour'"},
    {"include =\n", {"F"}, 2, "", "CONFIG:1: include needs a glob"},
};

TEST(Config, DefaultsOptionsAndErrors)
{
    clitest::tree t;
    std::string f = t.files.write("f.pdf", titled("The Title", "First line of the page"));
    t.files.write("g.pdf", titled("Gamma Notes"));
    mkdir((t.state.path + "/folionym").c_str(), 0755);
    std::string config = t.state.path + "/folionym/config";
    for (const config_case &c : kCases) {
        t.state.write("folionym/config", c.config);
        std::vector<std::string> args = {"suggest"};
        for (const std::string &a : c.args) args.push_back(a == "F" ? f : a == "D" ? t.files.path : a);
        clitest::result r = t.run(args);
        SCOPED_TRACE(std::string(c.config) + " | " + args[1]);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, replace_all(replace_all(c.out, "{D}", t.files.path), "{F}", f));
        EXPECT_NE(r.err.find(replace_all(c.err, "CONFIG", config)), std::string::npos) << r.err;
    }
    // info and undo take no defaults, so a bad file does not stop them.
    t.state.write("folionym/config", "colour = red\n");
    EXPECT_EQ(t.run({"info", f}).status, 0);
}

} // namespace
