// messages_test.cpp - the status and result buffers and the messages the
// exported calls write before a document is read, or when none can be.
#include <cstring>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <folionym/folionym.h>
#include "front/front_internal.h"
#include "pdf_builder.h"

namespace {

using pdftest::TempDir;

// lstat does not follow a symbolic link, so a dangling link counts as existing, and a FIFO is
// examined without being opened.
bool exists(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Writes the result buffer directly, past the exported calls. A later check can then tell a call
// that cleared the result ("") from one that left it alone ("stale.pdf").
void set_stale_result()
{
    snprintf(g_suggest_buf, sizeof g_suggest_buf, "%s", "stale.pdf");
}

struct FrontTest : ::testing::Test {
    TempDir t;
    std::string fifo;
    void SetUp() override
    {
        // The message and result buffers are globals shared by the whole process, so each test
        // starts by resetting what the one before it left there.
        folionym_init();
        // Opening a FIFO for reading blocks until a writer comes: a call
        // that opened it would hang the test until its timeout.
        fifo = t.path + "/pipe.pdf";
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its FIFO.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    }
};

// Before any call the buffers are in their reset state; a fresh process
// shows it (the death-test child re-runs only this test).
TEST(FrontInitialState, NoErrorAndEmptyResult)
{
    // The "fast" style only forks, and the child would inherit buffers that earlier tests had
    // changed. The test is also kept off the FrontTest fixture, whose folionym_init() would reset
    // the buffers before they could be looked at.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = !strcmp(folionym_last_error(), "no error") &&
                      !strcmp(folionym_last_result_path(), "");
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FrontTest, InitAndCleanup)
{
    set_stale_result();
    set_error("some failure");
    folionym_cleanup();
    EXPECT_STREQ(folionym_last_result_path(), "");
    EXPECT_STREQ(folionym_last_error(), "no error");
    EXPECT_EQ(folionym_last_status(), FOLIONYM_OK);
    // The clean-up has just reset both buffers, so they are dirtied again. Otherwise an init that
    // did nothing would pass the checks below.
    set_error("some failure");
    set_stale_result();
    EXPECT_EQ(folionym_init(), 1);
    EXPECT_STREQ(folionym_last_result_path(), "");
    EXPECT_STREQ(folionym_last_error(), "no error");
    // These two compare addresses, not text: the calls hand out the global buffers themselves, so
    // a pointer kept by a caller shows whatever a later call writes there.
    EXPECT_EQ(folionym_last_error(), g_last_error);
    EXPECT_EQ(folionym_last_result_path(), g_suggest_buf);
}

TEST_F(FrontTest, SuggestRefusesArgumentsWithoutOpeningThePath)
{
    // The strategies 3 and -1 lie just outside the valid 0 to 2. Their rows pass the FIFO as a
    // usable path, so the strategy alone causes the refusal, and a check placed after the open
    // would hang.
    const struct {
        const char *path;
        int strategy;
        const char *message;
    } cases[] = {
        {nullptr, 0, "input_path is NULL or empty"},
        {"", 0, "input_path is NULL or empty"},
        {fifo.c_str(), 3, "invalid strategy 3 (0=title, 1=first-line, 2=date+title)"},
        {fifo.c_str(), -1, "invalid strategy -1 (0=title, 1=first-line, 2=date+title)"},
    };
    for (const auto &c : cases) {
        set_stale_result();
        EXPECT_STREQ(folionym_suggest(c.path, c.strategy), "") << c.message;
        EXPECT_STREQ(folionym_last_error(), c.message);
    }
}

TEST_F(FrontTest, RenameRefusesArgumentsWithoutOpeningThePath)
{
    const struct {
        const char *path;
        int strategy;
        const char *message;
    } cases[] = {
        {nullptr, 0, "input_path is NULL or empty"},
        {"", 1, "input_path is NULL or empty"},
        {fifo.c_str(), 3, "invalid strategy 3"},
        {fifo.c_str(), -1, "invalid strategy -1"},
    };
    for (const auto &c : cases) {
        set_stale_result();
        // Unlike a suggestion, a rename refused for its arguments names only the bad number in its
        // message, without the list of strategies.
        EXPECT_EQ(folionym_rename(c.path, c.strategy, nullptr), 0) << c.message;
        EXPECT_STREQ(folionym_last_error(), c.message);
        EXPECT_STREQ(folionym_last_result_path(), "stale.pdf"); // not reached the pipeline
    }
    EXPECT_TRUE(exists(fifo));
}

TEST_F(FrontTest, BatchRefusesArgumentsWithoutTouchingTheDirectory)
{
    // With no output directory given, a batch creates the input directory itself, as the "created"
    // row of BatchFailures shows. A strategy check made too late would therefore leave this
    // directory behind, which the last line of the test would notice.
    const std::string missing = t.path + "/missing";
    const struct {
        const char *dir;
        int strategy;
        const char *message;
    } cases[] = {
        {nullptr, 0, "input_dir is NULL or empty"},
        {"", 0, "input_dir is NULL or empty"},
        {missing.c_str(), 3, "invalid strategy 3"},
        {missing.c_str(), -1, "invalid strategy -1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(folionym_batch(c.dir, nullptr, c.strategy), 0) << c.message;
        EXPECT_STREQ(folionym_last_error(), c.message);
    }
    EXPECT_FALSE(exists(missing));
}

// The path is quoted exactly as passed, relative paths stay relative.
TEST_F(FrontTest, UnreadableFiles)
{
    std::string text = t.write("notes.pdf", "just some text, no PDF header\n");
    const struct {
        std::string path;
    } cases[] = {{"no/such/file.pdf"}, {text}, {fifo}};
    // A missing file, a file without a PDF header and a FIFO all end in the same message. The FIFO
    // must be turned down without a blocking open here too, since its arguments are valid.
    for (const auto &c : cases) {
        set_stale_result();
        EXPECT_STREQ(folionym_suggest(c.path.c_str(), 0), "");
        EXPECT_EQ(std::string(folionym_last_error()),
                  "failed to parse PDF: " + c.path + " (not a PDF or unreadable)");
    }
    EXPECT_EQ(folionym_rename(text.c_str(), 0, nullptr), 0);
    EXPECT_EQ(std::string(folionym_last_error()),
              "failed to parse PDF: " + text + " (not a PDF or unreadable)");
    // A file that fails to parse leaves the result path empty, whereas a refused argument leaves
    // the old one in place.
    EXPECT_STREQ(folionym_last_result_path(), "");
    EXPECT_TRUE(exists(text));
}

// A file that names text showing nothing from every page 2,000 times runs
// the reader's content budget out before its last page, which alone has
// text: the failure says that the contents were read only in part.
TEST_F(FrontTest, ContentsReadInPartAreNamedInTheFailure)
{
    pdftest::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(4, pdftest::stream_obj("BT /F1 24 Tf 72 700 Td (Unread Title Here) Tj ET"));
    std::string refs = "[";
    // Object 5 is an array naming object 7 2,000 times. With 300 pages using it, that makes
    // 600,000 mentions of a stream that is stored once, so the file itself stays small.
    for (int i = 0; i < 2000; i++) refs += "7 0 R ";
    b.set(5, refs + "]");
    b.set(7, pdftest::stream_obj("BT (\\001) Tj ET"));
    std::string kids;
    // The pages are objects 100 to 400. Those for i = 0 to 299 point to the array in object 5, and
    // i = 300, object 400, points to the readable text in object 4. /Count has to match this
    // loop's 301.
    for (int i = 0; i < 301; i++) {
        kids += std::to_string(100 + i) + " 0 R ";
        b.set(100 + i, std::string("<< /Type /Page /Parent 2 0 R /Contents ") + (i < 300 ? "5 0 R" : "4 0 R") + " >>");
    }
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count 301 >>");
    b.trailer_extra = "/Root 1 0 R";
    const std::string path = t.write("names.pdf", b.build());
    const std::string cut = " (the file names its page contents too often: they were read only in part)";
    EXPECT_STREQ(folionym_suggest(path.c_str(), 0), "");
    EXPECT_EQ(std::string(folionym_last_error()), "PDF has no title metadata and no extractable text" + cut);
    // The smart mode has its own failure text, but the same ending about the partial reading must
    // follow it.
    EXPECT_STREQ(folionym_suggest(path.c_str(), FOLIONYM_SMART), "");
    EXPECT_EQ(std::string(folionym_last_error()),
              "no meaningful name: no Info title and the first page shows no usable title" + cut);
}

// A file past the reader's 256 MiB is refused for its size, in both modes,
// not called "not a PDF": a sparse file of 257 MiB that starts as a PDF.
TEST_F(FrontTest, FileTooLargeToRead)
{
    const std::string big = t.write("big.pdf", pdftest::simple_pdf("", "/Title (Big)"));
    // 257 << 20 is 269,484,032 bytes, 1 MiB above the limit of 268,435,456 (256 << 20). truncate
    // extends the file with a hole, so the test needs hardly any disk space.
    const long long size = 257LL << 20;
    ASSERT_EQ(truncate(big.c_str(), size), 0);
    const std::string want = "failed to parse PDF: " + big + " (too large: " + std::to_string(size) +
                             " bytes; the limit is 268435456 bytes)";
    for (int strategy : {FOLIONYM_TITLE, FOLIONYM_TITLE | FOLIONYM_SMART}) {
        EXPECT_STREQ(folionym_suggest(big.c_str(), strategy), "") << strategy;
        EXPECT_EQ(std::string(folionym_last_error()), want) << strategy;
        EXPECT_EQ(folionym_rename(big.c_str(), strategy, nullptr), 0) << strategy;
        EXPECT_EQ(std::string(folionym_last_error()), want) << strategy;
    }
    EXPECT_TRUE(exists(big));
}

TEST_F(FrontTest, LongMessageIsCutTo1023Bytes)
{
    std::string path(1500, 'p');
    // The fixed start takes 21 bytes, so the 1,023 bytes kept end after 1,002 of the 1,500 p's,
    // and the closing remark in brackets is lost.
    std::string full = "failed to parse PDF: " + path + " (not a PDF or unreadable)";
    folionym_suggest(path.c_str(), 0);
    EXPECT_EQ(std::string(folionym_last_error()), full.substr(0, 1023));
}

TEST_F(FrontTest, BatchFailures)
{
    const std::string file = t.write("plain", "x");
    const std::string empty = t.path + "/empty";
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    const std::string broken = t.path + "/broken";
    ASSERT_EQ(mkdir(broken.c_str(), 0755), 0);
    // The name decides what counts as a PDF here, not the content: broken.pdf is tried and fails,
    // giving "could be renamed" instead of "no PDF files found", while notes.txt starts with a PDF
    // header and is still no candidate.
    t.write("broken/broken.pdf", "not a PDF");
    t.write("broken/notes.txt", "%PDF-1.4");
    ASSERT_EQ(mkfifo((broken + "/pipe.pdf").c_str(), 0644), 0);
    const std::string missing = t.path + "/missing/sub";
    const std::string created = t.path + "/created/sub";
    const std::string too_long = t.path + "/new/" + std::string(4200, 'L');

    // An empty out stands for a NULL output directory. In the first row the output lies under a
    // regular file, so it cannot be created. In the last one "path too long: " takes 15 of the
    // 1,023 message bytes, which leaves 1,008 for the path.
    const struct {
        std::string dir, out, message;
    } cases[] = {
        {empty, file + "/sub", "cannot create output directory"},
        {missing, t.path + "/out", "cannot open directory: " + missing},
        {empty, "", "no PDF files found in " + empty},
        {created, "", "no PDF files found in " + created}, // created with its parents
        {broken, "", "no PDFs could be renamed in " + broken},
        {empty, too_long, "path too long: " + too_long.substr(0, 1023 - 15)},
    };
    for (const auto &c : cases) {
        set_stale_result();
        EXPECT_EQ(folionym_batch(c.dir.c_str(), c.out.empty() ? nullptr : c.out.c_str(), 0), 0);
        EXPECT_EQ(std::string(folionym_last_error()), c.message);
        EXPECT_STREQ(folionym_last_result_path(), "stale.pdf"); // a batch never touches it
    }
    // With a separate output directory the input directory is not created, not even its parent;
    // "created", which had none, was made.
    EXPECT_FALSE(exists(t.path + "/missing"));
    EXPECT_FALSE(exists(t.path + "/new")); // nothing made at a shortened path
    EXPECT_TRUE(exists(created));
    EXPECT_TRUE(exists(broken + "/broken.pdf"));
    EXPECT_TRUE(exists(broken + "/pipe.pdf"));
}

} // namespace
