// rename_test.cpp - suggesting, renaming one file and renaming a directory
// on real files under a temporary directory, with PDFs built in code.
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <folionym/folionym.h>
#include "front/front_internal.h"
#include "pdf_builder.h"

namespace {

using pdftest::read_file;
using pdftest::exists;
using pdftest::TempDir;

// A one-page PDF with the given Info title; body tells files apart.
std::string titled(const std::string &title, const std::string &body = "Body")
{
    // Title and body are pasted unescaped into PDF literal strings, so they must not contain
    // backslashes or unbalanced parentheses. Two files with one title but different bodies compete
    // for the same name yet differ in content.
    return pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (" + body + ") Tj ET",
                               "/Title (" + title + ")");
}

struct RenameTest : ::testing::Test {
    TempDir t;
    // Only joins the strings; nothing is created or checked on disk.
    std::string at(const std::string &name) const { return t.path + "/" + name; }
    void SetUp() override { folionym_init(); }
};

TEST_F(RenameTest, SuggestNames)
{
    // The extension is added unless the name already ends in ".pdf" in upper or lower case. "pdf"
    // has no dot and so becomes "pdf.pdf", while ".pdf" is left alone.
    const struct {
        std::string title, want;
    } cases[] = {
        {"Invoice 42", "Invoice 42.pdf"},
        {"Annual Report.PDF", "Annual Report.PDF"},
        {"pdf", "pdf.pdf"},
        {".pdf", ".pdf"},
        {"  Report: Q1/Q2  *final*  ", "Report Q1Q2 final.pdf"},
    };
    for (const auto &c : cases) {
        // The same file is rewritten for each row, so only the title changes between calls.
        std::string p = t.write("in.pdf", titled(c.title));
        EXPECT_EQ(std::string(folionym_suggest(p.c_str(), 0)), c.want) << c.title;
        EXPECT_STREQ(folionym_last_error(), "no error");
    }
    // UTF-16BE with a byte-order mark, as most producers write non-ASCII
    // titles: the name is its UTF-8 form.
    std::string p =
        t.write("bom.pdf", pdftest::simple_pdf("", "/Title <FEFF005200E90073007500 6D00E9>"));
    // After the mark FEFF, 0052 is R and 00E9 is the accented e, which is C3 A9 in UTF-8. The
    // blank inside the hex string is legal, since PDF ignores white space there.
    EXPECT_STREQ(folionym_suggest(p.c_str(), 0), "R\xC3\xA9sum\xC3\xA9.pdf");
    folionym_cleanup();
    EXPECT_STREQ(folionym_last_result_path(), "");
    EXPECT_STREQ(folionym_last_error(), "no error");
}

TEST_F(RenameTest, SuggestFailures)
{
    const std::string enc = t.write("enc.pdf", pdftest::encrypted_pdf("Secret"));
    const std::string stars = t.write("stars.pdf", titled("***"));
    const std::string bare = t.write("bare.pdf", pdftest::simple_pdf(""));
    // The rows stop at different stages: reading the file, cleaning the name and finding a stem.
    // stars.pdf does have page text, but the Info title is chosen before it is cleaned, so "***"
    // ends in an error and not in a name taken from the page.
    const struct {
        std::string path;
        int strategy;
        std::string message;
    } cases[] = {
        {enc, 0, "PDF is encrypted; cannot read content: " + enc},
        {stars, 0, "suggested name is empty after sanitization"},
        {bare, 0, "PDF has no title metadata and no extractable text"},
        {bare, 1, "no extractable text in PDF"},
        {bare, 2, "PDF has neither date nor title"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(folionym_suggest(c.path.c_str(), c.strategy), "") << c.message;
        EXPECT_EQ(std::string(folionym_last_error()), c.message);
    }
}

TEST_F(RenameTest, RenameThenAlreadyNamed)
{
    const std::string bytes = titled("Invoice 42");
    const std::string src = t.write("scan001.pdf", bytes);
    const std::string dest = at("Invoice 42.pdf");
    // Fatal on failure, since the steps below work on the renamed file.
    ASSERT_EQ(folionym_rename(src.c_str(), 0, nullptr), 1) << folionym_last_error();
    EXPECT_EQ(std::string(folionym_last_result_path()), dest);
    EXPECT_STREQ(folionym_last_error(), "no error");
    EXPECT_FALSE(exists(src));
    EXPECT_EQ(read_file(dest), bytes);

    // A second run on the result counts as success and returns 1; only the message tells that
    // nothing was moved.
    ASSERT_EQ(folionym_rename(dest.c_str(), 0, nullptr), 1);
    EXPECT_STREQ(folionym_last_error(), "already named correctly");
    EXPECT_EQ(std::string(folionym_last_result_path()), dest);
    EXPECT_EQ(read_file(dest), bytes);
}

TEST_F(RenameTest, SuffixesForNamesOfOtherFiles)
{
    // This is not a PDF at all: a name is taken as soon as a file bears it, whatever the file
    // contains. Suffixes start at -2.
    t.write("Minutes.pdf", "other");
    const std::string a = t.write("a.pdf", titled("Minutes", "first"));
    ASSERT_EQ(folionym_rename(a.c_str(), 0, nullptr), 1);
    EXPECT_EQ(std::string(folionym_last_result_path()), at("Minutes-2.pdf"));
    const std::string b = t.write("b.pdf", titled("Minutes", "second"));
    ASSERT_EQ(folionym_rename(b.c_str(), 0, nullptr), 1);
    EXPECT_EQ(std::string(folionym_last_result_path()), at("Minutes-3.pdf"));
    // The file with a suffix finds its own name again.
    ASSERT_EQ(folionym_rename(at("Minutes-2.pdf").c_str(), 0, nullptr), 1);
    // Minutes.pdf is still another file's, so the search goes on to -2, finds the source itself
    // there and stops. If its own name counted as taken, the file would move on to Minutes-4.pdf,
    // because -3 is in use as well.
    EXPECT_STREQ(folionym_last_error(), "already named correctly");
    EXPECT_EQ(std::string(folionym_last_result_path()), at("Minutes-2.pdf"));
    EXPECT_EQ(read_file(at("Minutes.pdf")), "other");
    EXPECT_EQ(read_file(at("Minutes-2.pdf")), titled("Minutes", "first"));
}

TEST_F(RenameTest, BareFileNameStaysInTheCurrentDirectory)
{
    // The working directory belongs to the whole process. The outcome is stored in variables and
    // checked only after the return to cwd, so that a failed check cannot leave later tests in the
    // temporary directory.
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(t.path.c_str()), 0);
    t.write("scan.pdf", titled("Invoice 42"));
    int ok = folionym_rename("scan.pdf", 0, nullptr);
    std::string result = folionym_last_result_path();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(ok, 1);
    // A path without a slash has no directory part; "." stands in for it and shows in the result.
    EXPECT_EQ(result, "./Invoice 42.pdf");
    EXPECT_TRUE(exists(at("Invoice 42.pdf")));
}

TEST_F(RenameTest, OutputDirectories)
{
    const std::string a = t.write("a.pdf", titled("Invoice 42"));
    // Neither out nor out/sub exists yet; the call creates both.
    ASSERT_EQ(folionym_rename(a.c_str(), 0, (t.path + "/out/sub").c_str()), 1);
    EXPECT_EQ(std::string(folionym_last_result_path()), at("out/sub/Invoice 42.pdf"));
    EXPECT_FALSE(exists(a));

    const std::string b = t.write("b.pdf", titled("Report.PDF"));
    // The directory is used as given and a slash is always added, hence the double slash in the
    // result. The title's ".PDF" ends up as a lower-case ".pdf" here, whereas folionym_suggest
    // keeps the upper case.
    ASSERT_EQ(folionym_rename(b.c_str(), 0, (t.path + "/out/").c_str()), 1);
    EXPECT_EQ(std::string(folionym_last_result_path()), t.path + "/out//Report.pdf");
    EXPECT_TRUE(exists(at("out/Report.pdf")));
}

TEST_F(RenameTest, OutputDirectoryFailures)
{
    const std::string file = t.write("plain", "x");
    const std::string src = t.write("scan.pdf", titled("Invoice 42"));
    const std::string under = file + "/sub";
    const std::string too_long = t.path + "/new/" + std::string(4200, 'L');
    // Each row fails after the name has been worked out: at the move, when creating the directory,
    // or on the path length. The long message is cut to 1023 bytes, prefix included.
    const struct {
        std::string out, message;
    } cases[] = {
        // A regular file passes the directory step; the move then fails.
        {file, "failed to move " + src + " -> " + file + "/Invoice 42.pdf"},
        {under, "cannot create output directory: " + under},
        {too_long, ("path too long: " + too_long).substr(0, 1023)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(folionym_rename(src.c_str(), 0, c.out.c_str()), 0);
        EXPECT_EQ(std::string(folionym_last_error()), c.message);
        // The result holds the bare suggested name and not a path, so after a return of 0 it must
        // not be taken for the file's new location.
        EXPECT_STREQ(folionym_last_result_path(), "Invoice 42.pdf");
    }
    EXPECT_EQ(read_file(src), titled("Invoice 42"));
    EXPECT_EQ(read_file(file), "x");
    EXPECT_FALSE(exists(t.path + "/new")); // nothing made at a shortened path
}

// Every name up to -999 belongs to another file: the call fails and every
// one of those files keeps its content.
TEST_F(RenameTest, NoFreeNameTouchesNothing)
{
    t.write("Name.pdf", "plain");
    // Together with Name.pdf this occupies 999 names. Each file holds its own number, so one that
    // was overwritten or swapped would be noticed below.
    for (int i = 2; i <= 999; i++) t.write("Name-" + std::to_string(i) + ".pdf", std::to_string(i));
    const std::string src = t.write("scan.pdf", titled("Name"));
    EXPECT_EQ(folionym_rename(src.c_str(), 0, nullptr), 0);
    EXPECT_EQ(std::string(folionym_last_error()),
              "no free name for Name.pdf in " + t.path +
                  ": it and the suffixes -2 to -999 are taken");
    EXPECT_EQ(read_file(src), titled("Name"));
    EXPECT_EQ(read_file(at("Name.pdf")), "plain");
    // The fatal check stops at the first damaged file and does not report up to 998 of them.
    for (int i = 2; i <= 999; i++)
        ASSERT_EQ(read_file(at("Name-" + std::to_string(i) + ".pdf")), std::to_string(i)) << i;
    EXPECT_FALSE(exists(at("Name-1000.pdf")));
}

TEST_F(RenameTest, BatchOrderAndSelection)
{
    // b.pdf is written before A.PDF, so the order of creation cannot explain the result. Of the
    // five entries only these two are candidates: notes.txt has the wrong ending, ".pdf" has
    // nothing before it, and old.pdf is a directory. The skipped entries are not counted as
    // failures either, or the summary would mention them.
    t.write("b.pdf", titled("Minutes", "from b"));
    t.write("A.PDF", titled("Minutes", "from A"));
    t.write("notes.txt", titled("Minutes", "from notes"));
    t.write(".pdf", titled("Minutes", "from dot"));
    ASSERT_EQ(mkdir(at("old.pdf").c_str(), 0755), 0);
    // A batch reports through its return value and the message only, so a result planted
    // beforehand must survive it.
    snprintf(g_suggest_buf, sizeof g_suggest_buf, "%s", "kept");
    EXPECT_EQ(folionym_batch(t.path.c_str(), nullptr, 0), 2);
    EXPECT_STREQ(folionym_last_error(), "renamed 2 file(s)");
    EXPECT_STREQ(folionym_last_result_path(), "kept");
    // 'A.PDF' sorts before 'b.pdf' and so takes the plain name.
    EXPECT_EQ(read_file(at("Minutes.pdf")), titled("Minutes", "from A"));
    EXPECT_EQ(read_file(at("Minutes-2.pdf")), titled("Minutes", "from b"));
    EXPECT_FALSE(exists(at("A.PDF")));
    EXPECT_FALSE(exists(at("b.pdf")));
    EXPECT_TRUE(exists(at(".pdf")));
    EXPECT_TRUE(exists(at("notes.txt")));
    EXPECT_TRUE(exists(at("old.pdf")));
}

TEST_F(RenameTest, BatchCountsAndSummaries)
{
    // Files that already bear their name count as renamed, which is why the first row returns 3.
    // The "failed" part appears only when something failed, and when nothing succeeded a different
    // message replaces the summary.
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> files; // name, bytes
        int want;
        const char *summary; // %s: the directory
    } cases[] = {
        {"all already named",
         {{"One.pdf", titled("One")}, {"Two.pdf", titled("Two")}, {"Three.pdf", titled("Three")}},
         3, "renamed 3 file(s)"},
        {"one good, one corrupt",
         {{"good.pdf", titled("Good")}, {"broken.pdf", "%PDF-1.4 garbage"}}, 1,
         "renamed 1 file(s), 1 failed"},
        {"a title ending in .pdf", {{"x.pdf", titled("Report.pdf")}}, 1, "renamed 1 file(s)"},
        {"only corrupt and encrypted",
         {{"broken.pdf", "not a pdf"}, {"enc.pdf", pdftest::encrypted_pdf("Secret")}}, 0,
         "no PDFs could be renamed in %s"},
    };
    // Numbers the directories d0 to d3 in row order. The checks after the loop rely on it, so a
    // row inserted in the middle shifts them.
    int n = 0;
    for (const auto &c : cases) {
        std::string dir = at("d" + std::to_string(n++));
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        // write takes a name relative to the temporary directory, so that prefix and the slash
        // after it (size + 1) are removed from dir.
        for (const auto &[name, bytes] : c.files)
            t.write(dir.substr(t.path.size() + 1) + "/" + name, bytes);
        EXPECT_EQ(folionym_batch(dir.c_str(), nullptr, 0), c.want) << c.what;
        char want[1024];
        // The summary serves as the format string. Rows without %s ignore the extra argument,
        // which C allows.
        snprintf(want, sizeof want, c.summary, dir.c_str());
        EXPECT_STREQ(folionym_last_error(), want) << c.what;
    }
    EXPECT_TRUE(exists(at("d0/One.pdf")) && exists(at("d0/Two.pdf")) && exists(at("d0/Three.pdf")));
    EXPECT_TRUE(exists(at("d1/Good.pdf")) && exists(at("d1/broken.pdf")));
    EXPECT_TRUE(exists(at("d2/Report.pdf")));
    EXPECT_TRUE(exists(at("d3/broken.pdf")) && exists(at("d3/enc.pdf")));
}

// Every file of a folder is handled, however many it holds (the listing
// once stopped at 4,096 names without a word): 5,000 empty files, which
// fail, and one PDF whose name sorts after them all.
TEST_F(RenameTest, BatchTakesEveryFileOfALargeFolder)
{
    constexpr int kJunk = 5000;
    for (int i = 0; i < kJunk; i++) {
        char name[16];
        snprintf(name, sizeof name, "%05d.pdf", i);
        t.write(name, "");
    }
    t.write("zz.pdf", titled("Last"));
    EXPECT_EQ(folionym_batch(t.path.c_str(), nullptr, 0), 1);
    EXPECT_EQ(std::string(folionym_last_error()),
              "renamed 1 file(s), " + std::to_string(kJunk) + " failed");
    EXPECT_TRUE(exists(at("Last.pdf")));
    EXPECT_TRUE(exists(at("04999.pdf")));
}

// 300 files of one title take Dup.pdf, Dup-2.pdf .. Dup-300.pdf.  Each
// search starts where the last one ended: a few names looked at per file,
// where trying every earlier suffix again took 45,150 looks.  Run again,
// every file finds its own name (the memo must not send a file that bears
// a name of its stem on to a higher suffix).
TEST_F(RenameTest, BatchDuplicatesCostAFewLooksEach)
{
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; i++) {
        char name[16];
        snprintf(name, sizeof name, "s%03d.pdf", i);
        t.write(name, titled("Dup", name));
    }
    const unsigned long before = g_names_examined;
    EXPECT_EQ(folionym_batch(t.path.c_str(), nullptr, 0), kFiles);
    EXPECT_LE(g_names_examined - before, 2ul * kFiles);
    EXPECT_EQ(read_file(at("Dup.pdf")), titled("Dup", "s000.pdf"));
    for (int i = 2; i <= kFiles; i++) {
        char name[16];
        snprintf(name, sizeof name, "s%03d.pdf", i - 1);
        ASSERT_EQ(read_file(at("Dup-" + std::to_string(i) + ".pdf")), titled("Dup", name)) << i;
    }
    EXPECT_EQ(folionym_batch(t.path.c_str(), nullptr, 0), kFiles);
    EXPECT_EQ(read_file(at("Dup.pdf")), titled("Dup", "s000.pdf"));
    EXPECT_EQ(read_file(at("Dup-300.pdf")), titled("Dup", "s299.pdf"));
    EXPECT_FALSE(exists(at("Dup-301.pdf")));
}

// Names that the batch itself frees or that a file already bears are
// found as the search from the plain name finds them.  Listing order is
// sorted: a.pdf, c.pdf, report.pdf, z.pdf.
TEST_F(RenameTest, BatchSeesNamesItFreesAndNamesFilesBear)
{
    // report.pdf leaves its name after a.pdf found it taken: z.pdf takes it.
    t.write("a.pdf", titled("report", "a"));
    t.write("report.pdf", titled("Agenda", "old report"));
    t.write("z.pdf", titled("report", "z"));
    // c.pdf is a second name of notes.pdf, which b0.pdf found taken: c.pdf
    // already bears its name through notes.pdf and stays.
    ASSERT_EQ(mkdir(at("h").c_str(), 0755), 0);
    t.write("h/b0.pdf", titled("notes", "b0"));
    const std::string notes = t.write("h/notes.pdf", titled("notes", "shared"));
    ASSERT_EQ(link(notes.c_str(), at("h/c.pdf").c_str()), 0);

    EXPECT_EQ(folionym_batch(t.path.c_str(), nullptr, 0), 3);
    EXPECT_EQ(read_file(at("report-2.pdf")), titled("report", "a"));
    EXPECT_EQ(read_file(at("Agenda.pdf")), titled("Agenda", "old report"));
    EXPECT_EQ(read_file(at("report.pdf")), titled("report", "z"));
    EXPECT_FALSE(exists(at("report-3.pdf")));

    EXPECT_EQ(folionym_batch(at("h").c_str(), nullptr, 0), 3);
    EXPECT_EQ(read_file(at("h/notes-2.pdf")), titled("notes", "b0"));
    EXPECT_TRUE(exists(at("h/c.pdf")));
    EXPECT_TRUE(exists(at("h/notes.pdf")));
    EXPECT_FALSE(exists(at("h/notes-3.pdf")));
}

TEST_F(RenameTest, BatchIntoOutputDirectory)
{
    // out/new is not created here; the batch has to make it and its parent.
    const std::string in = at("in"), out = at("out/new");
    ASSERT_EQ(mkdir(in.c_str(), 0755), 0);
    t.write("in/a.pdf", titled("Alpha"));
    t.write("in/broken.pdf", "broken");
    EXPECT_EQ(folionym_batch(in.c_str(), out.c_str(), 0), 1);
    EXPECT_STREQ(folionym_last_error(), "renamed 1 file(s), 1 failed");
    EXPECT_TRUE(exists(out + "/Alpha.pdf"));
    EXPECT_FALSE(exists(in + "/a.pdf"));
    // A file that fails stays in the input directory and is not moved along with the others.
    EXPECT_TRUE(exists(in + "/broken.pdf"));
}

// A FIFO named *.pdf counts as failed; were it opened for reading, the
// batch would wait for a writer until the test's timeout.
TEST_F(RenameTest, FifoDoesNotHangBatch)
{
    // "a-pipe.pdf" sorts before "doc.pdf", so the batch meets the FIFO first; that Doc.pdf appears
    // shows that it went on afterwards. Unlike a directory named *.pdf, which is passed over, the
    // FIFO is included in the failed count.
    ASSERT_EQ(mkfifo(at("a-pipe.pdf").c_str(), 0644), 0);
    t.write("doc.pdf", titled("Doc"));
    EXPECT_EQ(folionym_batch(t.path.c_str(), nullptr, 0), 1);
    EXPECT_STREQ(folionym_last_error(), "renamed 1 file(s), 1 failed");
    EXPECT_TRUE(exists(at("a-pipe.pdf")));
    EXPECT_TRUE(exists(at("Doc.pdf")));
}

} // namespace
