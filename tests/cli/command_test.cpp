// command_test.cpp - the folionym command as its users meet it: per-file
// reports with reasons, exit statuses, option spellings, the forms of
// suggest's output, JSON, write errors and text shown on terminals.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"

namespace {

using clitest::lines;
using clitest::titled;
using clitest::tree;

// What one entry of a batch directory is.
enum kind { PDF_TITLED, NOT_PDF, ENCRYPTED, FIFO, SUBDIR, DANGLING, NO_NAME };

// The entries of a directory that a batch meets, each with its report.
const struct entry {
    const char *name;
    kind what;
    // The Info title for the titled and encrypted kinds; the other kinds ignore it.
    const char *title;
    // Compared as the start of an output line, so a row may leave off the tail of a reason:
    // "encrypted" also matches "encrypted (needs a password)".
    const char *line; // the report, "" for none; DIR stands for the directory
} kEntries[] = {
    {"a.pdf", PDF_TITLED, "Alpha Report", "DIR/a.pdf -> DIR/Alpha Report.pdf"},
    {"Beta Study.pdf", PDF_TITLED, "Beta Study", "unchanged: DIR/Beta Study.pdf"},
    {"broken.pdf", NOT_PDF, "", "failed: DIR/broken.pdf: not a PDF file"},
    {"c.pdf", PDF_TITLED, "Minutes", "DIR/c.pdf -> DIR/Minutes.pdf"},
    {"d.pdf", PDF_TITLED, "Minutes", "DIR/d.pdf -> DIR/Minutes-2.pdf"},
    {"dangling.pdf", DANGLING, "", "failed: DIR/dangling.pdf: No such file or directory"},
    {"fifo.pdf", FIFO, "", "failed: DIR/fifo.pdf: not a regular file"},
    {"locked.pdf", ENCRYPTED, "Secret", "failed: DIR/locked.pdf: encrypted"},
    {"old.pdf", SUBDIR, "", ""},
    {"x.PDF", NO_NAME, "", "failed: DIR/x.PDF: no meaningful name"},
    {"notes.txt", NOT_PDF, "", ""},
};

// Returns void because the ASSERT macros leave the function with a plain return. A failed one ends
// the setup here, but the calling test runs on.
void make_entries(const tree &t)
{
    for (const entry &c : kEntries) {
        std::string p = t.at(c.name);
        switch (c.what) {
        // The page text is the file's own name, so c.pdf and d.pdf share the title Minutes but
        // differ in content.
        case PDF_TITLED: t.files.write(c.name, titled(c.title, c.name)); break;
        case NOT_PDF: t.files.write(c.name, "hello, not a PDF"); break;
        case ENCRYPTED: t.files.write(c.name, pdftest::encrypted_pdf(c.title)); break;
        case FIFO: ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); break;
        case SUBDIR: ASSERT_EQ(mkdir(p.c_str(), 0755), 0); break;
        case DANGLING: ASSERT_EQ(symlink("/nonexistent/target.pdf", p.c_str()), 0); break;
        // No title and a lone 7 as page text: the default mode finds no meaningful name in it,
        // while plain mode accepts it as 7.pdf.
        case NO_NAME: t.files.write(c.name, pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (7) Tj ET")); break;
        }
    }
}

TEST(Command, BatchReportsEveryFile)
{
    tree t;
    make_entries(t);
    clitest::result r = t.run({"batch", t.files.path});
    // Failures go to standard error and the summary to standard output, so both are searched
    // together and their relative order does not matter.
    std::vector<std::string> got = lines(r.out + r.err);
    for (const entry &c : kEntries) {
        if (!*c.line) continue;
        std::string want = c.line;
        // Replaces DIR each time it occurs, as a rename report holds it twice, before and after
        // the arrow.
        for (size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, t.files.path);
        bool found = false;
        for (const std::string &l : got) found |= l.rfind(want, 0) == 0;
        EXPECT_TRUE(found) << c.name << ": no line starting '" << want << "' in\n" << r.out << r.err;
    }
    // One failed file is enough for status 1, even though other files were renamed.
    EXPECT_EQ(r.status, 1);
    // Nine entries have a report and the summary is the tenth line. An extra line for the folder
    // old.pdf or for notes.txt would break this count, which the prefix search above would not
    // notice.
    EXPECT_EQ(got.size(), 10u) << r.out << r.err;
    // Renamed are a, c and d; Beta Study already has its name; broken, dangling, fifo, locked and
    // x.PDF fail.
    EXPECT_NE(r.out.find("renamed 3, unchanged 1, failed 5"), std::string::npos) << r.out;
    EXPECT_TRUE(pdftest::exists(t.at("Minutes-2.pdf")));

    // The plain mode names the lone digit; the second run finds every
    // name in place.
    tree plain;
    make_entries(plain);
    clitest::result p = plain.run({"batch", "--plain", plain.files.path});
    // Against the default mode, x.PDF moves from failed to renamed, so 3 and 5 become 4 and 4.
    EXPECT_NE(p.out.find("renamed 4, unchanged 1, failed 4"), std::string::npos) << p.out;
    EXPECT_TRUE(pdftest::exists(plain.at("7.pdf")));
    p = plain.run({"batch", "--plain", plain.files.path});
    // The four renamed files and Beta Study now count as unchanged. Minutes-2.pdf is among them:
    // its suffix is accepted as in place, though the title alone would give Minutes.pdf. The four
    // failures left their files where they were, so they fail again.
    EXPECT_NE(p.out.find("renamed 0, unchanged 5, failed 4"), std::string::npos) << p.out;
}

TEST(Command, RenameReasons)
{
    tree t;
    t.files.write("text.pdf", "plain text");
    t.files.write("locked.pdf", pdftest::encrypted_pdf("Secret"));
    ASSERT_EQ(mkdir(t.at("folder.pdf").c_str(), 0755), 0);
    t.files.write("private.pdf", titled("Private Notes"));
    chmod(t.at("private.pdf").c_str(), 0);
    const struct {
        const char *name, *reason;
        // Root reads a file whatever its mode bits say, so the permission case means something
        // only for other users.
        bool needs_non_root;
    } cases[] = {
        {"missing.pdf", "No such file or directory", false},
        {"folder.pdf", "is a directory", false},
        {"text.pdf", "not a PDF file", false},
        {"locked.pdf", "encrypted (needs a password)", false},
        {"private.pdf", "Permission denied", true},
    };
    for (const auto &c : cases) {
        if (c.needs_non_root && geteuid() == 0) continue;
        clitest::result r = t.run({"rename", t.at(c.name)});
        EXPECT_EQ(r.status, 1) << c.name;
        // The whole of standard error is compared, so a second message or a changed reason fails
        // the test. The summary stays on standard output even when nothing was renamed.
        EXPECT_EQ(r.err, "failed: " + t.at(c.name) + ": " + c.reason + "\n") << c.name;
        EXPECT_EQ(r.out, "renamed 0, unchanged 0, failed 1\n") << c.name;
    }
}

TEST(Command, ExitStatuses)
{
    tree t;
    std::string good = t.files.write("good.pdf", titled("Good Title"));
    // Status 2 stands for a command line that is refused, 1 for a run in which a file or the
    // operation failed, and 0 for success. The rename rows are all refused and nothing else here
    // renames, so the journal is still empty when the last row asks for undo and expects 1.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"suggest"}, 2},
        {{"suggest", "-s", "3", good}, 2},
        {{"suggest", "-j", "0", good}, 2},
        {{"suggest", "--json", "-0", good}, 2},
        {{"suggest", "--tsv", "--json", good}, 2},
        {{"rename", "--tsv", good}, 2},
        {{"suggest", "-o", "out", good}, 2},
        {{"rename", "--bogus", good}, 2},
        {{"batch", t.files.path, t.files.path}, 2},
        {{"undo", "extra"}, 2},
        {{"suggest", good}, 0},
        {{"suggest", good, t.at("missing.pdf")}, 1},
        {{"batch", t.at("no-such-dir")}, 1},
        {{"undo"}, 1},
    };
    for (const auto &c : cases) {
        clitest::result r = t.run(c.args);
        // Joins the arguments for the failure message, as the rows have no names of their own.
        std::string what;
        for (const std::string &a : c.args) what += a + " ";
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    }
    EXPECT_FALSE(pdftest::exists(t.at("no-such-dir"))) << "batch created its missing input";
    clitest::result v = t.run({"--version"});
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
    // version number open.
    EXPECT_EQ(v.out.rfind("folionym ", 0), 0u) << v.out;
    clitest::result h = t.run({"--help"});
    for (const char *word : {"--strategy", "--plain", "--output", "--dry-run", "--json", "--null",
                             "--jobs", "--quiet", "--list", "--version", "exit status", "undo", "--recursive",
                             "--include", "--exclude", "--tsv", "--format", "--max-length", "--settle",
                             "watch", "folionym/config"})
        EXPECT_NE(h.out.find(word), std::string::npos) << word;
}

TEST(Command, StrategySpellingsAgree)
{
    tree t;
    // Title and first line differ, so the output shows which strategy was used.
    std::string f = t.files.write("f.pdf", titled("The Title", "First line of the page"));
    std::string want = t.run({"suggest", "--strategy=first-line", f}).out;
    EXPECT_EQ(want, "First line of the page.pdf\n");
    // Only the first list spells out its type, which fixes the element type for the bare lists
    // after it. Each is copied into args, as the loop body changes it.
    for (std::vector<std::string> args : {std::vector<std::string>{"-s1"}, {"-s", "1"},
                                          {"-s", "first-line"}, {"--strategy", "first-line"},
                                          {"-sfirst-line"}}) {
        // The command goes in front, which moves the spelling under test to args[1], the one named
        // in the message.
        args.insert(args.begin(), "suggest");
        args.push_back(f);
        EXPECT_EQ(t.run(args).out, want) << args[1];
    }
    // Without an option the title wins. This shows that the spellings above really selected a
    // strategy and did not just fall back to the default.
    EXPECT_EQ(t.run({"suggest", f}).out, "The Title.pdf\n");
}

TEST(Command, SuggestOutputForms)
{
    tree t;
    std::string a = t.files.write("a.pdf", titled("Alpha"));
    std::string b = t.files.write("b.pdf", titled("Beta Gamma"));
    EXPECT_EQ(t.run({"suggest", a}).out, "Alpha.pdf\n");
    // With several files each name needs its path beside it, separated by a tab; a single file
    // prints the bare name.
    EXPECT_EQ(t.run({"suggest", a, b}).out, a + "\tAlpha.pdf\n" + b + "\tBeta Gamma.pdf\n");
    // The script form is the same for one file as for several.
    EXPECT_EQ(t.run({"suggest", "--tsv", a}).out, a + "\tAlpha.pdf\n");
    // A folder searched with -r gives the same records as naming both files, with a.pdf before
    // b.pdf.
    EXPECT_EQ(t.run({"suggest", "--tsv", "-r", t.files.path}).out,
              a + "\tAlpha.pdf\n" + b + "\tBeta Gamma.pdf\n");
    std::string nul = t.run({"suggest", "-0", a, b}).out;
    // The NULs are added as single characters, because a NUL inside a string literal would end it
    // when converted to std::string. Path and name alternate, each with its own terminator, the
    // last one included.
    EXPECT_EQ(nul, a + '\0' + "Alpha.pdf" + '\0' + b + '\0' + "Beta Gamma.pdf" + '\0');
    // A missing file still gets a record in its place, so the output has one line for each
    // argument while the status is 1.
    clitest::result j = t.run({"suggest", "--json", a, t.at("gone.pdf")});
    EXPECT_EQ(j.status, 1);
    std::vector<std::string> l = lines(j.out);
    // Stops the test here if a record is missing, as the checks below index both lines.
    ASSERT_EQ(l.size(), 2u) << j.out;
    EXPECT_NE(l[0].find("\"name\":\"Alpha.pdf\""), std::string::npos) << l[0];
    EXPECT_NE(l[1].find("\"outcome\":\"failed\""), std::string::npos) << l[1];
    EXPECT_NE(l[1].find("\"reason\":\"No such file or directory\""), std::string::npos) << l[1];
}

// Every record is valid JSON, and paths with quotes, backslashes, control
// characters and bytes that are not UTF-8 come back byte for byte
// (Python's os.fsencode undoes the \udcHH escapes); a path or destination
// that is not UTF-8, and only such a one, has its bytes in base64 beside it.
TEST(Command, JsonRecordsParseAndKeepEveryByte)
{
    // The records are checked by Python's JSON parser, so the test is skipped where python3 cannot
    // run.
    if (system("python3 -c 'import json' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
    tree t;
    const std::vector<std::string> names = {"quote\".pdf", "back\\slash.pdf", "tab\there.pdf",
                                            "new\nline.pdf", "latin1-\xE9.pdf", "ctl\x01.pdf",
                                            "utf8-\xC3\xA9.pdf"};
    std::vector<std::string> args = {"rename", "-n", "--json"};
    // The four backslashes are two in the string, which the PDF reads as one, so the suggested
    // name has a backslash and quotes to escape as well. The first three letters of the file name
    // keep the titles apart: quo, bac, tab and so on.
    for (const std::string &n : names) args.push_back(t.files.write(n, titled("T\\\\itle \"q\" " + n.substr(0, 3))));
    clitest::result r = t.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string script = t.state.path + "/check.py";
    FILE *f = fopen(script.c_str(), "w");
    ASSERT_TRUE(f);
    // Decoding the whole input strictly as UTF-8 rejects raw bytes in the JSON itself. A failed
    // assert or parse makes python3 exit with an error, which the system call below sees. Paths
    // are printed in hex because they may hold newlines, and the result is read back line by line.
    fputs("import base64, json, os, sys\n"
          "for line in sys.stdin.buffer.read().decode('utf-8').split('\\n'):\n"
          "    if not line: continue\n"
          "    o = json.loads(line)\n"
          "    assert set(o) >= {'path','name','source','strategy','mode','outcome','reason'}, o\n"
          "    for k in ('path', 'destination'):\n"
          "        b = os.fsencode(o[k])\n"
          "        if k + '_bytes' in o: assert base64.b64decode(o[k + '_bytes']) == b, o\n"
          "        else: b.decode('utf-8')\n"
          "    sys.stdout.write(os.fsencode(o['path']).hex() + ' ' + o['outcome'] + '\\n')\n",
          f);
    // Closing writes out the buffered script, which has to be on disk before python3 reads it.
    fclose(f);
    std::string out_file = t.state.path + "/records";
    pdftest::TempDir io;
    std::string in = io.write("in", r.out);
    std::string cmd = "python3 " + script + " < " + in + " > " + out_file;
    ASSERT_EQ(system(cmd.c_str()), 0) << r.out;
    std::vector<std::string> got = lines(pdftest::read_file(out_file));
    // One line came back for each file, in the order of the arguments, so the loop can pair them
    // by index.
    ASSERT_EQ(got.size(), names.size());
    for (size_t i = 0; i < names.size(); i++) {
        std::string hex;
        char tmp[3];
        // Unsigned, so that the byte E9 prints as e9; as a negative char it would widen to
        // ffffffe9 and be cut to fit tmp.
        for (unsigned char c : t.at(names[i])) {
            snprintf(tmp, sizeof tmp, "%02x", c);
            hex += tmp;
        }
        // The outcome reads renamed although -n only previews the rename.
        EXPECT_EQ(got[i], hex + " renamed") << names[i];
    }
}

TEST(Command, WriteErrorEndsTheRun)
{
    tree t;
    std::string a = t.files.write("a.pdf", titled("Alpha"));
    for (const char *cmd : {"suggest", "info"}) {
        pid_t pid = fork();
        if (pid == 0) {
            // Every write to /dev/full fails as if the disk were full, so the command can start
            // normally and meets the error only when it prints.
            int full = open("/dev/full", O_WRONLY);
            int null = open("/dev/null", O_WRONLY);
            dup2(full, 1);
            dup2(null, 2);
            // The cast matters: execl takes variable arguments, and its list must end with a null
            // of pointer type.
            execl(FOLIONYM_CLI, FOLIONYM_CLI, cmd, a.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        // WIFEXITED is checked first, so a command killed by a signal does not pass for one that
        // reported the error and ended with 1.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << cmd;
    }
}

// A title holding ESC [ 31 m and a C1 CSI (U+009B) reaches a terminal as
// text, never as the control itself; a pipe gets the bytes as they are.
TEST(Command, TerminalGetsEscapedControls)
{
    tree t;
    // A hex string in UTF-16BE, with FEFF as its byte order mark. 001B 005B 0033 0031 006D is ESC
    // [ 31 m, then comes "Red ", and 009B 0032 004A is the C1 control followed by 2J.
    std::string f = t.files.write(
        "esc.pdf", pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (Body) Tj ET",
                                       "/Title <FEFF001B005B00330031006D0052006500640020009B0032004A>"));
    clitest::result tty = clitest::run({"info", "--plain", f}, t.state.path, true);
    EXPECT_EQ(tty.status, 0);
    // Escaping works on UTF-8 bytes: U+009B is C2 9B and shows as two escapes, while the printable
    // 2J after it stays as it is.
    EXPECT_NE(tty.out.find("\\x1B[31mRed \\xC2\\x9B2J"), std::string::npos) << tty.out;
    // No ESC may appear anywhere in the terminal output, not just in the title.
    EXPECT_EQ(tty.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(tty.out.find("\xC2\x9B"), std::string::npos);
    clitest::result pipe = t.run({"info", "--plain", f});
    // The literal is split before 2J because a hex escape takes in every hex digit that follows,
    // and \x9B2 would be read as one number.
    EXPECT_NE(pipe.out.find("\x1b[31mRed \xC2\x9B" "2J"), std::string::npos) << pipe.out;
}

} // namespace
