// recursive_test.cpp - runs over folder trees: which files --recursive,
// --include and --exclude take, symbolic links that would lead out of the
// tree or round in a loop, folders that cannot be read, and one undo for
// the whole tree.
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"

namespace {

using clitest::replace_all;
using clitest::lines;
using clitest::titled;

// A tree: top.pdf, sub/inner.pdf, sub/deeper/deep.pdf, sub/notes.txt,
// skip/excluded.pdf, a link sub/loop to the root, a link away to a
// folder outside holding other.pdf, and locked/hidden.pdf in a folder
// nobody may read.
struct forest {
    clitest::tree t;
    pdftest::TempDir outside;
    forest()
    {
        for (const char *d : {"sub", "sub/deeper", "skip", "locked"}) mkdir(t.at(d).c_str(), 0755);
        t.files.write("top.pdf", titled("Top Report"));
        t.files.write("sub/inner.pdf", titled("Inner Notes"));
        t.files.write("sub/deeper/deep.pdf", titled("Deep Paper"));
        t.files.write("sub/notes.txt", "not a PDF");
        t.files.write("skip/excluded.pdf", titled("Excluded Paper"));
        t.files.write("locked/hidden.pdf", titled("Hidden Paper"));
        outside.write("other.pdf", titled("Other Tree"));
        EXPECT_EQ(symlink("..", t.at("sub/loop").c_str()), 0);
        EXPECT_EQ(symlink(outside.path.c_str(), t.at("away").c_str()), 0);
        usable = clitest::give_to_nobody(t.files.path) && clitest::give_to_nobody(t.state.path) &&
                 clitest::give_to_nobody(outside.path);
        chmod(t.at("locked").c_str(), 0);
        // Root reads every folder: the runs drop to nobody, where the
        // system lets them.
        usable = usable && run({"--version"}).status == 0;
    }
    bool usable = false;
    ~forest() { chmod(t.at("locked").c_str(), 0755); }
    clitest::result run(const std::vector<std::string> &args) const
    {
        return clitest::run(args, t.state.path, false, true);
    }
};

TEST(Recursive, TakesTheTreeAndNothingBeyond)
{
    const struct {
        std::vector<std::string> args; // D stands for the tree
        std::vector<std::string> out;  // every line of standard output, D for the tree
        bool reports_locked;
    } cases[] = {
        {{"batch", "-n", "D"},
         {"D/top.pdf -> D/Top Report.pdf", "dry run: would have renamed 1, unchanged 0, failed 0"},
         false},
        {{"batch", "-n", "-r", "D"},
         {"D/skip/excluded.pdf -> D/skip/Excluded Paper.pdf",
          "D/sub/deeper/deep.pdf -> D/sub/deeper/Deep Paper.pdf",
          "D/sub/inner.pdf -> D/sub/Inner Notes.pdf", "D/top.pdf -> D/Top Report.pdf",
          "dry run: would have renamed 4, unchanged 0, failed 0"},
         true},
        {{"batch", "-n", "--recursive", "--exclude", "skip", "--exclude", "deep*", "D"},
         {"D/sub/inner.pdf -> D/sub/Inner Notes.pdf", "D/top.pdf -> D/Top Report.pdf",
          "dry run: would have renamed 2, unchanged 0, failed 0"},
         true},
        {{"suggest", "-r", "--include", "*e*", "D/sub", "D/top.pdf"},
         {"D/sub/deeper/deep.pdf\tDeep Paper.pdf", "D/sub/inner.pdf\tInner Notes.pdf",
          "D/top.pdf\tTop Report.pdf"},
         false},
        {{"suggest", "-r", "D/sub/deeper"}, {"D/sub/deeper/deep.pdf\tDeep Paper.pdf"}, false},
        // The output folder is not read: it holds the run's results.
        {{"rename", "-n", "-r", "-o", "D/skip", "D"},
         {"D/sub/deeper/deep.pdf -> D/skip/Deep Paper.pdf", "D/sub/inner.pdf -> D/skip/Inner Notes.pdf",
          "D/top.pdf -> D/skip/Top Report.pdf", "dry run: would have renamed 3, unchanged 0, failed 0"},
         true},
        // Folders as completion writes them, with a trailing slash.
        {{"rename", "-n", "-r", "-o", "D/skip/", "D/sub/deeper/"},
         {"D/sub/deeper/deep.pdf -> D/skip/Deep Paper.pdf", "dry run: would have renamed 1, unchanged 0, failed 0"},
         false},
    };
    forest f;
    if (!f.usable) GTEST_SKIP() << "cannot run the command as a user that permissions stop";
    const std::string d = f.t.files.path;
    for (const auto &c : cases) {
        std::vector<std::string> args;
        for (const std::string &a : c.args) args.push_back(replace_all(a, "D", d));
        clitest::result r = f.run(args);
        std::string what = args[0] + " " + args[1] + " " + args[2];
        std::vector<std::string> want;
        for (const std::string &l : c.out) want.push_back(replace_all(l, "D/", d + "/"));
        EXPECT_EQ(lines(r.out), want) << what << "\n" << r.err;
        bool locked = r.err.find("cannot read folder " + d + "/locked: Permission denied") != std::string::npos;
        EXPECT_EQ(locked, c.reports_locked) << what << "\n" << r.err;
        EXPECT_EQ(r.status, c.reports_locked ? 1 : 0) << what << "\n" << r.err;
        EXPECT_EQ(r.err.find("other.pdf"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(pdftest::exists(f.t.at("top.pdf")));
}

// One run for the whole tree: every file moves within its own folder,
// and one undo puts them all back.
TEST(Recursive, OneRunOneUndo)
{
    forest f;
    if (!f.usable) GTEST_SKIP() << "cannot run the command as a user that permissions stop";
    const std::string d = f.t.files.path;
    clitest::result r = f.run({"batch", "-r", "-q", d});
    EXPECT_EQ(r.status, 1) << r.err; // the locked folder
    for (const char *p : {"Top Report.pdf", "sub/Inner Notes.pdf", "sub/deeper/Deep Paper.pdf",
                          "skip/Excluded Paper.pdf"})
        EXPECT_TRUE(pdftest::exists(f.t.at(p))) << p;
    EXPECT_TRUE(pdftest::exists(f.outside.path + "/other.pdf"));
    clitest::result list = f.run({"undo", "--list"});
    EXPECT_EQ(lines(list.out).size(), 1u) << list.out;
    EXPECT_NE(list.out.find("batch -r " + d), std::string::npos) << list.out;
    clitest::result u = f.run({"undo", "-q"});
    EXPECT_EQ(u.status, 0) << u.err;
    for (const char *p : {"top.pdf", "sub/inner.pdf", "sub/deeper/deep.pdf", "skip/excluded.pdf"})
        EXPECT_TRUE(pdftest::exists(f.t.at(p))) << p;
}

// Entries that name no readable PDF, each on a line of its own, beside
// files that do: links in a loop, to themselves, to nothing, to a folder
// or to a file of the tree, a file nobody may read, a folder that may be
// listed but not entered and one that may be entered but not listed.
// The folder is given as completion writes it, with a trailing slash.
TEST(Recursive, LinksAndPermissionsEntryByEntry)
{
    clitest::tree t;
    for (const char *d : {"ok", "noexec", "noread"}) mkdir(t.at(d).c_str(), 0755);
    t.files.write("ok/a.pdf", titled("Alpha Report"));
    t.files.write("noexec/b.pdf", titled("Beta Report"));
    t.files.write("noread/c.pdf", titled("Gamma Report"));
    t.files.write("locked.pdf", titled("Locked Report"));
    const std::pair<const char *, const char *> links[] = {
        {"self.pdf", "self.pdf"}, {"l1.pdf", "l2.pdf"},  {"l2.pdf", "l1.pdf"},
        {"dangling.pdf", "nowhere.pdf"}, {"dirlink.pdf", "ok"}, {"link.pdf", "ok/a.pdf"},
    };
    for (const auto &[name, to] : links) ASSERT_EQ(symlink(to, t.at(name).c_str()), 0) << name;
    if (!clitest::give_to_nobody(t.files.path) || !clitest::give_to_nobody(t.state.path))
        GTEST_SKIP() << "cannot give the tree to nobody";
    chmod(t.at("locked.pdf").c_str(), 0);
    chmod(t.at("noexec").c_str(), 0644);
    chmod(t.at("noread").c_str(), 0311);
    struct restore {
        const clitest::tree &t;
        ~restore()
        {
            chmod(t.at("noexec").c_str(), 0755);
            chmod(t.at("noread").c_str(), 0755);
        }
    } restore_modes{t};
    auto run = [&](const std::vector<std::string> &args) { return clitest::run(args, t.state.path, false, true); };
    // The build may sit where nobody cannot reach it (under root's home).
    if (run({"--version"}).status != 0) GTEST_SKIP() << "the user nobody cannot run the command here";
    if (run({"suggest", t.at("locked.pdf")}).status == 0)
        GTEST_SKIP() << "permissions do not stop the command here";

    const std::string d = t.files.path;
    const std::vector<std::string> failures = {
        "failed: D/dangling.pdf: No such file or directory",
        "failed: D/dirlink.pdf: is a directory",
        "failed: D/l1.pdf: Too many levels of symbolic links",
        "failed: D/l2.pdf: Too many levels of symbolic links",
        "failed: D/locked.pdf: Permission denied",
        "failed: D/noexec/b.pdf: Permission denied",
        "failed: D/self.pdf: Too many levels of symbolic links",
    };
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> out, err; // D for the tree; err without the failures' lines
        bool fails_entries;
    } cases[] = {
        {{"batch", "-n", "-r", "D/"},
         {"D/link.pdf -> D/Alpha Report.pdf", "D/ok/a.pdf -> D/ok/Alpha Report.pdf",
          "dry run: would have renamed 2, unchanged 0, failed 7"},
         {"folionym batch: cannot read folder D/noread: Permission denied"},
         true},
        {{"suggest", "-r", "--tsv", "D/"},
         {"D/link.pdf\tAlpha Report.pdf", "D/ok/a.pdf\tAlpha Report.pdf"},
         {"folionym suggest: cannot read folder D/noread: Permission denied"},
         true},
        {{"batch", "-n", "D//"},
         {"D/link.pdf -> D/Alpha Report.pdf", "dry run: would have renamed 1, unchanged 0, failed 6"},
         {},
         true},
        {{"suggest", "-r", "D/noread"}, {}, {"folionym suggest: cannot read folder D/noread: Permission denied"}, false},
        {{"batch", "-n", "D/noread"}, {}, {"folionym batch: cannot open directory D/noread: Permission denied"}, false},
        {{"batch", "-n", "-r", "D/noexec"},
         {"dry run: would have renamed 0, unchanged 0, failed 1"},
         {"failed: D/noexec/b.pdf: Permission denied"},
         false},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args;
        for (const std::string &a : c.args) args.push_back(replace_all(a, "D", d));
        clitest::result r = run(args);
        std::string what = c.args[0] + " " + c.args[1] + " " + c.args[2];
        auto expand = [&](const std::vector<std::string> &v) {
            std::vector<std::string> w;
            for (const std::string &l : v) w.push_back(replace_all(l, "D/", d + "/"));
            return w;
        };
        std::vector<std::string> want_err = expand(c.err);
        bool recursive = std::find(args.begin(), args.end(), "-r") != args.end();
        if (c.fails_entries)
            for (const std::string &f : expand(failures))
                // Without -r the folders' files are not taken.
                if (recursive || f.find("/noexec/") == std::string::npos) want_err.push_back(f);
        std::vector<std::string> err = lines(r.err);
        std::sort(err.begin(), err.end());
        std::sort(want_err.begin(), want_err.end());
        EXPECT_EQ(lines(r.out), expand(c.out)) << what << "\n" << r.err;
        EXPECT_EQ(err, want_err) << what;
        EXPECT_EQ(r.status, 1) << what;
    }
}

} // namespace
