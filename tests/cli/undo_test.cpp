// undo_test.cpp - the command's runs against each other: a dry run
// predicts the real run, the command decides as the library's batch does,
// any -j gives the same run, and undo restores every name without ever
// overwriting a file or taking back one that changed.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"
#include <folionym/folionym.h>

namespace {

using clitest::lines;
using clitest::listing;
using clitest::titled;
using clitest::tree;

// A directory that exercises the free-name search: two files with one
// title, a file already named, one whose title is another file's current
// name (so the run frees and takes names), and files that fail.
void fill(const tree &t)
{
    t.files.write("scan1.pdf", titled("Minutes", "one"));
    t.files.write("scan2.pdf", titled("Minutes", "two"));
    t.files.write("Minutes-3.pdf", titled("Minutes", "three"));
    t.files.write("Report.pdf", titled("Summary Notes", "four"));
    t.files.write("z.pdf", titled("Report", "five"));
    t.files.write("broken.pdf", "not a PDF");
    t.files.write("locked.pdf", pdftest::encrypted_pdf("Locked"));
    t.files.write("notes.txt", "stays");
}

// The records of a --json run without the dry-run mark and with the tree's
// path taken out, so that runs on different trees compare.
std::string normalised(const std::string &out, const std::string &dir)
{
    std::string s = out;
    for (size_t at; (at = s.find(",\"dry_run\":true")) != std::string::npos;) s.erase(at, 15);
    for (size_t at; (at = s.find(dir)) != std::string::npos;) s.replace(at, dir.size(), "DIR");
    return s;
}

TEST(Runs, DryRunPredictsTheRealRun)
{
    tree t;
    fill(t);
    for (const std::vector<std::string> &extra :
         {std::vector<std::string>{}, {"-o", "sorted/deeper"}, {"-s", "date+title"}}) {
        tree run;
        fill(run);
        std::vector<std::string> args = {"batch", "--json"};
        for (std::string a : extra) args.push_back(a == "sorted/deeper" ? run.at(a) : a);
        args.push_back(run.files.path);
        std::vector<std::string> dry_args = args;
        dry_args.insert(dry_args.begin() + 1, "-n");
        auto before = listing(run.files.path);
        clitest::result dry = run.run(dry_args);
        EXPECT_EQ(listing(run.files.path), before) << "the dry run moved something";
        clitest::result real = run.run(args);
        EXPECT_EQ(dry.status, real.status);
        EXPECT_EQ(normalised(dry.out, run.files.path), normalised(real.out, run.files.path));
        EXPECT_EQ(lines(real.out).size(), 7u) << real.out;
    }
}

// Two files with one title, three and two names.
void hard_links(const tree &t)
{
    std::string a = t.files.write("a1.pdf", titled("Shared", "a"));
    std::string b = t.files.write("b1.pdf", titled("Shared", "b"));
    for (const char *n : {"a2.pdf", "a3.pdf"}) link(a.c_str(), t.at(n).c_str());
    link(b.c_str(), t.at("b2.pdf").c_str());
}

// A relative symbolic link that sorts before its target.
void link_sorted_first(const tree &t)
{
    t.files.write("z.pdf", titled("Zeta Report"));
    symlink("z.pdf", t.at("b-link.pdf").c_str());
}

// Hard links and symbolic links: the dry run follows them through the
// moves it pretends to make, as the real run meets them after its moves.
TEST(Runs, DryRunPredictsLinks)
{
    // Where the files go: next to themselves, into a folder "out", or into
    // "out" on another file system (a tmpfs; root only), where each move
    // is a copy: a new file, read through links.
    enum where { HERE, OUT, OTHER_FS };
    const struct {
        const char *what;
        void (*make)(const tree &);
        where to;
    } cases[] = {
        // Later names of a renamed file find it under its new name; copies
        // are new files that no other name leads to.
        {"hard links", hard_links, HERE},
        {"hard links copied", hard_links, OTHER_FS},
        // The link's target moves away first: the link dangles.
        {"target renamed first",
         [](const tree &t) {
             t.files.write("a.pdf", titled("Alpha Report"));
             symlink("a.pdf", t.at("link.pdf").c_str());
         },
         HERE},
        // The link moves first and leads to its target under the new name;
        // moved into another folder, the relative link leads nowhere.
        {"link renamed first", link_sorted_first, HERE},
        {"link moved away", link_sorted_first, OUT},
    };
    for (const auto &c : cases) {
        tree run;
        c.make(run);
        std::string out = run.at("out");
        std::vector<std::string> args = {"batch", "--json", run.files.path};
        if (c.to != HERE) args.insert(args.begin() + 1, {"-o", out});
        if (c.to == OTHER_FS && (mkdir(out.c_str(), 0755) != 0 || geteuid() != 0 ||
                                 mount("tmpfs", out.c_str(), "tmpfs", 0, "size=1m") != 0))
            continue; // mounting a second file system needs root
        std::vector<std::string> dry_args = args;
        dry_args.insert(dry_args.begin() + 1, "-n");
        auto before = listing(run.files.path);
        clitest::result dry = run.run(dry_args);
        EXPECT_EQ(listing(run.files.path), before) << c.what << ": the dry run moved something";
        clitest::result real = run.run(args);
        if (c.to == OTHER_FS) umount2(out.c_str(), MNT_DETACH);
        EXPECT_EQ(dry.status, real.status) << c.what;
        EXPECT_EQ(normalised(dry.out, run.files.path), normalised(real.out, run.files.path)) << c.what;
    }
}

// A target directory that cannot be written: the dry run says so as the
// real run does, file by file, with exit status 1.
TEST(Runs, DryRunKnowsAReadOnlyDirectory)
{
    tree t;
    std::string ro = t.at("ro");
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    bool mounted = false;
    if (geteuid() == 0) {
        if (mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a read-only tmpfs: " << strerror(errno);
        mounted = true;
    } else {
        ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
    }
    t.files.write("a.pdf", titled("Alpha Report"));
    t.files.write("b.pdf", titled("Beta Report"));
    clitest::result dry = t.run({"batch", "-n", "-o", ro, t.files.path});
    clitest::result real = t.run({"batch", "-o", ro, t.files.path});
    if (mounted) umount2(ro.c_str(), MNT_DETACH);
    else chmod(ro.c_str(), 0755);
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(real.status, 1);
    EXPECT_EQ(dry.err, real.err);
    EXPECT_NE(real.err.find("failed: " + t.at("a.pdf") + ": cannot move into " + ro + ": "),
              std::string::npos)
        << real.err;
    EXPECT_TRUE(pdftest::exists(t.at("a.pdf")));
}

// The command walks the directory itself; its moves are those of the
// library's folionym_batch on the same files, in both modes.
TEST(Runs, SameMovesAsTheLibraryBatch)
{
    for (int strategy : {0, 2, FOLIONYM_SMART, FOLIONYM_SMART | 1}) {
        tree cmd, lib;
        fill(cmd);
        fill(lib);
        std::vector<std::string> args = {"batch", "-s", std::to_string(strategy & 3)};
        if (!(strategy & FOLIONYM_SMART)) args.push_back("--plain");
        args.push_back(cmd.files.path);
        cmd.run(args);
        folionym_batch(lib.files.path.c_str(), nullptr, strategy);
        EXPECT_EQ(listing(cmd.files.path), listing(lib.files.path)) << "strategy " << strategy;
    }
}

TEST(Runs, AnyJobCountGivesTheSameRun)
{
    tree one, many;
    for (const tree *t : {&one, &many}) {
        fill(*t);
        for (int i = 0; i < 30; i++)
            t->files.write("extra" + std::to_string(i) + ".pdf",
                           titled(i % 3 ? "Shared Title" : "Title " + std::to_string(i)));
    }
    clitest::result a = one.run({"batch", "-j", "1", one.files.path});
    clitest::result b = many.run({"batch", "-j8", many.files.path});
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(normalised(a.out, one.files.path), normalised(b.out, many.files.path));
    EXPECT_EQ(normalised(a.err, one.files.path), normalised(b.err, many.files.path));
    EXPECT_EQ(listing(one.files.path), listing(many.files.path));
}

// The threads read ahead of the moves; a path that an earlier move fills
// or empties is read again, so a rename naming one file three times
// decides as one that takes them in turn.
TEST(Runs, ReadAheadSeesTheRunsOwnMoves)
{
    for (const char *jobs : {"1", "8"}) {
        tree t;
        t.files.write("a.pdf", titled("Beta Note"));
        t.files.write("Beta Note.pdf.txt", "a bystander");
        std::vector<std::string> args = {"rename", "--plain", "-j", jobs, t.at("a.pdf"), t.at("Beta Note.pdf"),
                                         t.at("a.pdf")};
        clitest::result r = t.run(args);
        EXPECT_EQ(r.out, t.at("a.pdf") + " -> " + t.at("Beta Note.pdf") + "\nunchanged: " +
                             t.at("Beta Note.pdf") + "\nrenamed 1, unchanged 1, failed 1\n")
            << "-j " << jobs;
        EXPECT_EQ(r.err, "failed: " + t.at("a.pdf") + ": No such file or directory\n") << "-j " << jobs;
    }
}

TEST(Runs, UndoRestoresEveryName)
{
    tree t;
    fill(t);
    t.files.write("odd\tname\n.pdf", titled("Odd One"));
    auto before = listing(t.files.path);
    clitest::result r = t.run({"batch", t.files.path});
    ASSERT_NE(listing(t.files.path), before);
    r = t.run({"rename", t.at("Summary Notes.pdf"), "-o", t.at("elsewhere")});
    ASSERT_EQ(r.status, 0) << r.err;

    // Two runs: the rename is undone first, then the batch.
    clitest::result list = t.run({"undo", "--list"});
    EXPECT_EQ(lines(list.out).size(), 2u) << list.out;
    EXPECT_NE(list.out.find("(next to undo)"), std::string::npos) << list.out;
    clitest::result u = t.run({"undo"});
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_TRUE(pdftest::exists(t.at("Summary Notes.pdf")));
    u = t.run({"undo"});
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_NE(u.out.find("restored 6, skipped 0"), std::string::npos) << u.out;
    auto after = listing(t.files.path);
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const auto &e) { return e.first == "elsewhere"; }),
                after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(t.run({"undo"}).status, 1) << "nothing is left to undo";
    EXPECT_EQ(lines(t.run({"undo", "--list"}).out).size(), 2u);
}

// A run that freed a name and took it again: undo restores the later move
// first, which frees the name for the earlier one; the dry run sees that.
TEST(Runs, DryUndoPredictsUndo)
{
    tree t;
    fill(t);
    ASSERT_EQ(t.run({"batch", t.files.path}).status, 1);
    clitest::result dry = t.run({"undo", "-n"});
    clitest::result real = t.run({"undo"});
    EXPECT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(dry.status, real.status);
    EXPECT_EQ(dry.err, real.err);
    EXPECT_EQ("dry run: would have " + real.out.substr(real.out.rfind("restored")),
              dry.out.substr(dry.out.rfind("dry run: ")));
    EXPECT_EQ(dry.out.substr(0, dry.out.rfind("dry run: ")), real.out.substr(0, real.out.rfind("restored")));
}

// Undo leaves alone a file that took an old name since the run and a file
// that was changed after its rename; the others go back.
TEST(Runs, UndoNeverOverwritesAndSkipsChangedFiles)
{
    tree t;
    t.files.write("a.pdf", titled("Alpha Report"));
    t.files.write("b.pdf", titled("Beta Report"));
    t.files.write("c.pdf", titled("Gamma Report"));
    ASSERT_EQ(t.run({"batch", t.files.path}).status, 0);
    t.files.write("a.pdf", "a new file that took the old name");
    FILE *f = fopen(t.at("Beta Report.pdf").c_str(), "a");
    ASSERT_TRUE(f);
    fputs("% appended\n", f);
    fclose(f);
    clitest::result dry = t.run({"undo", "-n"});
    clitest::result u = t.run({"undo"});
    EXPECT_EQ(u.status, 1);
    EXPECT_EQ(dry.err, u.err);
    EXPECT_NE(u.err.find("skipped: " + t.at("Alpha Report.pdf") + ": " + t.at("a.pdf") + " exists now"),
              std::string::npos)
        << u.err;
    EXPECT_NE(u.err.find("skipped: " + t.at("Beta Report.pdf") + ": changed since it was renamed"),
              std::string::npos)
        << u.err;
    EXPECT_EQ(pdftest::read_file(t.at("a.pdf")), "a new file that took the old name");
    EXPECT_TRUE(pdftest::exists(t.at("Alpha Report.pdf")));
    EXPECT_TRUE(pdftest::exists(t.at("Beta Report.pdf")));
    EXPECT_TRUE(pdftest::exists(t.at("c.pdf")));
    EXPECT_FALSE(pdftest::exists(t.at("Gamma Report.pdf")));
}

// A move that the journal announced but that never happened (a run cut
// off between its record and the move) is no failure of undo: the file
// stands at its old name already.
TEST(Runs, UndoPassesOverMovesThatNeverHappened)
{
    tree t;
    t.files.write("a.pdf", titled("Alpha Report"));
    t.files.write("b.pdf", titled("Beta Report"));
    ASSERT_EQ(t.run({"batch", t.files.path}).status, 0);
    ASSERT_EQ(rename(t.at("Alpha Report.pdf").c_str(), t.at("a.pdf").c_str()), 0);
    clitest::result u = t.run({"undo"});
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(u.err, "");
    EXPECT_EQ(u.out, t.at("Beta Report.pdf") + " -> " + t.at("b.pdf") + "\nrestored 1, skipped 0\n");
}

// A file skipped because something stood at its old name goes back with
// the next undo once the obstacle is gone; only then is the run undone.
// The files already back are passed over, also after moves across file
// systems, where the file put back is a copy with a new inode.
TEST(Runs, UndoRetriesSkippedFilesLater)
{
    for (bool other_fs : {false, true}) {
        tree t;
        std::string out = t.at("out");
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        if (other_fs && (geteuid() != 0 || mount("tmpfs", out.c_str(), "tmpfs", 0, "size=1m") != 0))
            continue; // mounting a second file system needs root
        t.files.write("a.pdf", titled("Alpha Report"));
        t.files.write("b.pdf", titled("Beta Report"));
        EXPECT_EQ(t.run({"batch", "-o", out, t.files.path}).status, 0);
        t.files.write("a.pdf", "in the way");
        clitest::result u = t.run({"undo"});
        EXPECT_EQ(u.status, 1);
        EXPECT_NE(u.out.find("restored 1, skipped 1"), std::string::npos) << u.out;
        EXPECT_NE(t.run({"undo", "--list"}).out.find("(next to undo)"), std::string::npos);
        EXPECT_EQ(unlink(t.at("a.pdf").c_str()), 0);
        u = t.run({"undo"});
        EXPECT_EQ(u.status, 0) << u.err;
        EXPECT_EQ(u.out, out + "/Alpha Report.pdf -> " + t.at("a.pdf") + "\nrestored 1, skipped 0\n")
            << "other file system: " << other_fs;
        EXPECT_EQ(pdftest::read_file(t.at("b.pdf")), titled("Beta Report"));
        EXPECT_EQ(t.run({"undo"}).status, 1) << "the run is undone now";
        if (other_fs) umount2(out.c_str(), MNT_DETACH);
    }
}

// A journal that is not a regular file is refused at once by every
// command that opens it; a FIFO would otherwise block the open.
TEST(Runs, JournalThatIsNoRegularFileIsRefused)
{
    tree t;
    t.files.write("a.pdf", titled("Alpha Report"));
    ASSERT_EQ(mkdir((t.state.path + "/folionym").c_str(), 0755), 0);
    std::string journal = t.state.path + "/folionym/journal";
    ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"batch", t.files.path}, {"undo"}, {"undo", "--list"}}) {
        clitest::result r = t.run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find(journal + ": not a regular file"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(pdftest::exists(t.at("a.pdf")));
}

// Gives t a journal of one run that moved the file st describes from
// old_path to new_path.
void journal_of_one_move(const tree &t, const std::string &old_path, const std::string &new_path,
                         const struct stat &st)
{
    std::string m = "M\t1-1\t1\t" + old_path + "\t" + new_path;
    for (long long v : {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
                        static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                        static_cast<long long>(st.st_mtim.tv_nsec)})
        m += "\t" + std::to_string(v);
    mkdir((t.state.path + "/folionym").c_str(), 0755);
    t.state.write("folionym/journal", "R\t1-1\t2027-01-01 00:00:00\t/\tbatch x\n" + m + "\n");
}

// A journal line holding a NUL byte is damaged: undo passes over it with a
// warning instead of moving a file to the path cut at the NUL.
TEST(Runs, UndoPassesOverLinesWithNul)
{
    tree t;
    std::string moved = t.files.write("Alpha Report.pdf", titled("Alpha Report"));
    struct stat st;
    ASSERT_EQ(stat(moved.c_str(), &st), 0);
    journal_of_one_move(t, t.at("a") + std::string(1, '\0') + ".pdf", moved, st);
    clitest::result u = t.run({"undo"});
    EXPECT_NE(u.err.find("passed over 1 damaged line(s)"), std::string::npos) << u.err;
    EXPECT_NE(u.out.find("restored 0, skipped 0"), std::string::npos) << u.out;
    EXPECT_FALSE(pdftest::exists(t.at("a")));
    EXPECT_TRUE(pdftest::exists(moved));
}

// A move across file systems cut off after its copy took the new name and
// before the original was removed: undo removes the copy, the original
// stays at its old name, and the run is undone.  A file there with other
// bytes (same size and time) is no such copy and stays.
TEST(Runs, UndoRemovesTheCopyOfAnUnfinishedMove)
{
    for (bool same_bytes : {true, false}) {
        tree t;
        std::string out = t.at("out");
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        if (geteuid() != 0 || mount("tmpfs", out.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "mounting a second file system needs root";
        std::string bytes = titled("Alpha Report");
        std::string original = t.files.write("a.pdf", bytes);
        std::string copy = out + "/Alpha Report.pdf";
        if (!same_bytes) bytes.back() ^= 1;
        FILE *f = fopen(copy.c_str(), "w");
        ASSERT_TRUE(f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        struct stat st;
        ASSERT_EQ(stat(original.c_str(), &st), 0);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
        journal_of_one_move(t, original, copy, st);
        clitest::result dry = t.run({"undo", "-n"});
        EXPECT_TRUE(pdftest::exists(copy));
        clitest::result u = t.run({"undo"});
        EXPECT_EQ(pdftest::exists(copy), !same_bytes);
        umount2(out.c_str(), MNT_DETACH);
        EXPECT_EQ(pdftest::read_file(original), titled("Alpha Report"));
        EXPECT_EQ(dry.err, u.err);
        if (!same_bytes) {
            EXPECT_EQ(u.err, "skipped: " + copy + ": " + original + " exists now\n");
            continue;
        }
        EXPECT_EQ(u.status, 0) << u.err;
        EXPECT_EQ(u.out, copy + " -> " + original + "\nrestored 1, skipped 0\n");
        EXPECT_EQ(dry.out, copy + " -> " + original + "\ndry run: would have restored 1, skipped 0\n");
        EXPECT_EQ(t.run({"undo"}).status, 1) << "the run is undone";
    }
}

// A temporary copy that a run killed during a copy left in a folder is
// removed by the next run that moves into the folder and by undo; a dry
// run removes nothing.
TEST(Runs, RunsAndUndoRemoveAbandonedCopies)
{
    tree t;
    t.files.write("a.pdf", titled("Alpha Report"));
    const std::string left = ".folionym-0123456789abcdef.part";
    t.files.write(left, "half a copy");
    ASSERT_EQ(t.run({"batch", "-n", t.files.path}).status, 0);
    EXPECT_TRUE(pdftest::exists(t.at(left)));
    ASSERT_EQ(t.run({"batch", t.files.path}).status, 0);
    EXPECT_FALSE(pdftest::exists(t.at(left)));
    t.files.write(left, "half a copy");
    ASSERT_EQ(t.run({"undo"}).status, 0);
    EXPECT_FALSE(pdftest::exists(t.at(left)));
    EXPECT_TRUE(pdftest::exists(t.at("a.pdf")));
}

// Two runs race for the same names in one folder: a run that finds a name
// taken at the moment of its move takes the next free one, so every file
// arrives and none is replaced.
TEST(Runs, RacingRunsTakeTheNextFreeName)
{
    tree one, two;
    constexpr int kEach = 60;
    for (const tree *t : {&one, &two})
        for (int i = 0; i < kEach; i++)
            t->files.write("f" + std::to_string(i) + ".pdf", titled("Minutes", t == &one ? "one" : "two"));
    std::string out = one.at("out");
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    clitest::result a, b;
    std::thread other([&] { b = two.run({"batch", "-q", "-o", out, two.files.path}); });
    a = one.run({"batch", "-q", "-o", out, one.files.path});
    other.join();
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(listing(out).size(), 2u * kEach);
}

} // namespace
