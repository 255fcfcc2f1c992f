// many_files_test.cpp - the command over large folders: every file is
// taken however many there are, a thousand files of one title get the
// names that trying Name.pdf, Name-2.pdf .. one at a time gives (with names
// freed and taken by the run, the file itself met under another name, and
// a clear failure once -999 is taken), and a file too large to read is
// called too large.
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"

namespace {

using clitest::lines;
using clitest::titled;
using clitest::tree;

TEST(ManyFiles, BatchTakesEveryFileOfALargeFolder)
{
    tree t;
    char name[32];
    for (int i = 0; i < 5000; i++) {
        snprintf(name, sizeof name, "f%04d.pdf", i);
        t.files.write(name, "not a PDF");
    }
    t.files.write("zz.pdf", titled("Last Paper"));
    clitest::result r = t.run({"batch", t.files.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, t.at("zz.pdf") + " -> " + t.at("Last Paper.pdf") + "\nrenamed 1, unchanged 0, failed 5000\n");
    std::vector<std::string> failed = lines(r.err);
    ASSERT_EQ(failed.size(), 5000u);
    EXPECT_EQ(failed.back(), "failed: " + t.at("f4999.pdf") + ": not a PDF file");
}

// Candidate k of the stem "Zoo Notes" in the tree.
std::string zoo(const tree &t, int k)
{
    return t.at(k == 1 ? "Zoo Notes.pdf" : "Zoo Notes-" + std::to_string(k) + ".pdf");
}

// 999 files A000 .. A998 of one title meet -5 and -9 held by files of the
// run, -12 a symbolic link to A250 and -15 a hard link of A200 (those two
// are found already named); then Zoo Notes-5 leaves for its own title, the
// file at -9 takes the freed -5, a later file the freed -9, and the files
// that find every name up to -999 taken fail, each with its reason.
TEST(ManyFiles, CollidingNamesAsOneAtATime)
{
    for (bool plain : {true, false}) {
        for (bool dry : {true, false}) {
            tree t;
            char name[32];
            for (int i = 0; i < 999; i++) {
                snprintf(name, sizeof name, "A%03d.pdf", i);
                t.files.write(name, titled("Zoo Notes", "same body"));
            }
            t.files.write("Zoo Notes-5.pdf", titled("Other Thing"));
            const std::string nine = titled("Zoo Notes", "the ninth"), last = titled("Zoo Notes", "the last");
            t.files.write("Zoo Notes-9.pdf", nine);
            t.files.write("Zz1.pdf", last);
            t.files.write("Zz2.pdf", titled("Zoo Notes", "same body"));
            ASSERT_EQ(symlink("A250.pdf", zoo(t, 12).c_str()), 0);
            ASSERT_EQ(link(t.at("A200.pdf").c_str(), zoo(t, 15).c_str()), 0);

            std::string want, want_err, none = ": no free name for Zoo Notes.pdf in " + t.files.path +
                                               ": it and the suffixes -2 to -999 are taken\n";
            int k = 1;
            for (int i = 0; i < 999; i++) {
                snprintf(name, sizeof name, "A%03d.pdf", i);
                if (i == 200 || i == 250) {
                    want += "unchanged: " + t.at(name) + "\n";
                    continue;
                }
                while (k == 5 || k == 9 || k == 12 || k == 15) k++;
                if (k > 999) want_err += "failed: " + t.at(name) + none;
                else want += t.at(name) + " -> " + zoo(t, k++) + "\n";
            }
            want += zoo(t, 5) + " -> " + t.at("Other Thing.pdf") + "\n";
            want += zoo(t, 9) + " -> " + zoo(t, 5) + "\n";
            want += t.at("Zz1.pdf") + " -> " + zoo(t, 9) + "\n";
            want_err += "failed: " + t.at("Zz2.pdf") + none;
            want += std::string(dry ? "dry run: would have " : "") + "renamed 998, unchanged 2, failed 3\n";

            std::vector<std::string> args = {"batch", "--include", "A*", "--include", "Zoo Notes-[59].pdf",
                                             "--include", "Zz*", t.files.path};
            if (plain) args.insert(args.begin() + 1, "--plain");
            if (dry) args.insert(args.begin() + 1, "-n");
            clitest::result r = t.run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, want) << (plain ? "plain" : "smart") << (dry ? ", dry run" : "");
            EXPECT_EQ(r.err, want_err) << (plain ? "plain" : "smart") << (dry ? ", dry run" : "");
            if (dry) continue;
            EXPECT_EQ(pdftest::read_file(zoo(t, 5)), nine);
            EXPECT_EQ(pdftest::read_file(zoo(t, 9)), last);
        }
    }
}

// A file over the plain reader's 256 MiB (sparse: no blocks written) is
// too large, in every command and mode, not "not a PDF file".
TEST(ManyFiles, TooLargeSaysSo)
{
    tree t;
    std::string big = t.files.write("big.pdf", "%PDF-1.4\n");
    int fd = open(big.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 257 << 20), 0);
    close(fd);
    const std::string line = "failed: " + big + ": too large: 269484032 bytes; the limit is 268435456 bytes\n";
    for (const char *cmd : {"suggest", "info", "rename"})
        for (bool plain : {true, false}) {
            std::vector<std::string> args = {cmd, big};
            if (plain) args.insert(args.begin() + 1, "--plain");
            clitest::result r = t.run(args);
            EXPECT_EQ(r.status, 1) << cmd;
            EXPECT_EQ(r.err, line) << cmd << (plain ? " --plain" : "");
        }
}

} // namespace
