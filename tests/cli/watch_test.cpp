// watch_test.cpp - "folionym watch" on a folder that files arrive in: at
// once, slowly growing, renamed away or removed before they settle, not
// PDFs at all, there before and changed; each rename reported once,
// journaled and undone.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"

namespace {

using namespace std::chrono_literals;

// The watcher in the background, its output in files.
struct watch_process {
    pid_t pid = -1;
    std::string out, err;
    watch_process(const clitest::tree &t, std::vector<std::string> args)
        : out(t.state.path + "/out"), err(t.state.path + "/err")
    {
        args.insert(args.begin(), "watch");
        pid = clitest::start(args, t.state.path, out, err);
    }
    // Waits up to 20 s for text in standard output.
    bool wait_for(const std::string &text) const
    {
        for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
            if (pdftest::read_file(out).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Stops it as systemd and Ctrl-C do; its exit status.
    int stop()
    {
        kill(pid, SIGTERM);
        int st = 0;
        waitpid(pid, &st, 0);
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    ~watch_process()
    {
        if (pid > 0) stop();
    }
};

void append(const std::string &path, const std::string &bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

TEST(Watch, RenamesWhatArrivesOnceItSettles)
{
    clitest::tree t;
    const std::string d = t.files.path;
    t.files.write("before.pdf", clitest::titled("Already There"));
    watch_process w(t, {"--settle", "1", d});
    // The watcher is ready once it has said so on standard error.
    for (int i = 0; i < 1000 && pdftest::read_file(w.err).find("watching") == std::string::npos; i++)
        std::this_thread::sleep_for(10ms);

    // Removed, and renamed away to a name that is no PDF's, before they settle.
    t.files.write("gone.pdf", clitest::titled("Gone Paper"));
    unlink(t.at("gone.pdf").c_str());
    t.files.write("away.pdf", clitest::titled("Away Paper"));
    ASSERT_EQ(rename(t.at("away.pdf").c_str(), t.at("away.txt").c_str()), 0);
    t.files.write("notes.txt", "not watched");
    t.files.write("junk.pdf", "not a PDF at all");
    // A scanner writing in pieces: named only once it is whole.
    std::string slow = clitest::titled("Slow Growth");
    for (size_t at = 0; at < slow.size(); at += slow.size() / 4 + 1) {
        append(t.at("slow.pdf"), slow.substr(at, slow.size() / 4 + 1));
        std::this_thread::sleep_for(100ms);
    }
    t.files.write("a.pdf", clitest::titled("Alpha Report"));

    EXPECT_TRUE(w.wait_for(d + "/slow.pdf -> " + d + "/Slow Growth.pdf")) << pdftest::read_file(w.out);
    EXPECT_TRUE(w.wait_for(d + "/a.pdf -> " + d + "/Alpha Report.pdf")) << pdftest::read_file(w.out);
    // The file that was there before is left alone until it changes.
    EXPECT_EQ(pdftest::read_file(w.out).find("before"), std::string::npos);
    append(t.at("before.pdf"), "% saved again\n");
    EXPECT_TRUE(w.wait_for(d + "/before.pdf -> " + d + "/Already There.pdf")) << pdftest::read_file(w.out);
    // Long enough for the events of the new names to settle too.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(w.stop(), 1); // junk.pdf failed
    std::string out = pdftest::read_file(w.out), err = pdftest::read_file(w.err);
    EXPECT_EQ(err.find("failed: " + d + "/junk.pdf: not a PDF file"), err.rfind("failed: ")) << err;
    EXPECT_NE(err.find("junk.pdf"), std::string::npos) << err;
    for (const char *never : {"gone", "away", "notes", "unchanged:", "Slow Growth.pdf ->"})
        EXPECT_EQ(out.find(never), std::string::npos) << never << " in\n" << out;
    EXPECT_TRUE(pdftest::exists(t.at("away.txt")));

    // Each settled set of files is a run of its own that undo takes back.
    clitest::result list = t.run({"undo", "--list"});
    EXPECT_NE(list.out.find("watch " + d), std::string::npos) << list.out;
    EXPECT_EQ(t.run({"undo", "-q"}).status, 0);
    EXPECT_TRUE(pdftest::exists(t.at("before.pdf")));
}

// A file that grows for longer than the settle time, in pieces that come
// sooner than it, is named once, whole; files renamed within the folder,
// moved in from elsewhere or moved out, and one removed half written, are
// followed by the names they end with.  The folder is given with a
// trailing slash, as completion writes it.
TEST(Watch, FollowsFilesThatGrowAndMove)
{
    clitest::tree t;
    pdftest::TempDir elsewhere;
    const std::string d = t.files.path;
    watch_process w(t, {"--settle", "2", d + "/"});
    for (int i = 0; i < 1000 && pdftest::read_file(w.err).find("watching") == std::string::npos; i++)
        std::this_thread::sleep_for(10ms);

    t.files.write("draft.pdf", clitest::titled("Final Paper"));
    ASSERT_EQ(rename(t.at("draft.pdf").c_str(), t.at("final.pdf").c_str()), 0);
    std::string in = elsewhere.write("in.pdf", clitest::titled("Moved In"));
    ASSERT_EQ(rename(in.c_str(), t.at("in.pdf").c_str()), 0);
    t.files.write("out.pdf", clitest::titled("Moved Out"));
    ASSERT_EQ(rename(t.at("out.pdf").c_str(), (elsewhere.path + "/out.pdf").c_str()), 0);
    // Six pieces 0.4 s apart: 2.4 s of growth, each pause well under the
    // settle time.  Beside it a file that grows as slowly and is removed
    // half written.
    std::string slow = clitest::titled("Slow Growth"), half = clitest::titled("Half Written");
    const size_t piece = slow.size() / 6 + 1;
    for (size_t at = 0; at < slow.size(); at += piece) {
        append(t.at("slow.pdf"), slow.substr(at, piece));
        append(t.at("half.pdf"), half.substr(at / 2, piece / 2));
        std::this_thread::sleep_for(400ms);
    }
    unlink(t.at("half.pdf").c_str());

    EXPECT_TRUE(w.wait_for(d + "/slow.pdf -> " + d + "/Slow Growth.pdf")) << pdftest::read_file(w.out);
    EXPECT_TRUE(w.wait_for(d + "/final.pdf -> " + d + "/Final Paper.pdf")) << pdftest::read_file(w.out);
    EXPECT_TRUE(w.wait_for(d + "/in.pdf -> " + d + "/Moved In.pdf")) << pdftest::read_file(w.out);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(w.stop(), 0) << pdftest::read_file(w.err);
    std::string out = pdftest::read_file(w.out);
    for (const char *never : {"draft", "out.pdf", "half", "//", "unchanged:"})
        EXPECT_EQ(out.find(never), std::string::npos) << never << " in\n" << out;
    EXPECT_EQ(pdftest::read_file(w.err).find("failed"), std::string::npos) << pdftest::read_file(w.err);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"Final Paper.pdf", clitest::titled("Final Paper")},
        {"Moved In.pdf", clitest::titled("Moved In")},
        {"Slow Growth.pdf", slow},
    };
    EXPECT_EQ(clitest::listing(d), want);
    EXPECT_TRUE(pdftest::exists(elsewhere.path + "/out.pdf"));
}

TEST(Watch, UsageErrors)
{
    clitest::tree t;
    EXPECT_EQ(t.run({"watch"}).status, 2);
    EXPECT_EQ(t.run({"watch", "-r", t.files.path}).status, 2);
    EXPECT_EQ(t.run({"watch", "--settle", "soon", t.files.path}).status, 2);
    clitest::result r = t.run({"watch", t.at("missing")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot watch " + t.at("missing") + ": No such file or directory"), std::string::npos) << r.err;
}

} // namespace
