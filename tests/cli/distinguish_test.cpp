// distinguish_test.cpp - files of one run that would share a name are
// told apart by the issue or number their first page shows, else by the
// date it prints, else by their year or date; only files alike in these
// get the -2 suffix.
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"

namespace {

struct doc {
    const char *file, *title, *line, *date; // date: Info /CreationDate, or ""
};

constexpr doc kDocs[] = {
    {"a.pdf", "LaTeX News", "Issue 7, March 1997", ""},
    {"b.pdf", "LaTeX News", "Issue 8, June 1997", ""},
    {"c.pdf", "LaTeX News", "ISSUE 7, March 1997", ""},
    {"d.pdf", "Minutes", "Of the board", "D:20230501"},
    {"e.pdf", "Minutes", "Of the board", "D:20240602"},
    {"f.pdf", "Report", "Quarterly figures", "D:20240105"},
    {"g.pdf", "Report", "Quarterly figures", "D:20240307"},
    {"h.pdf", "Memo", "To all staff", ""},
    {"i.pdf", "Memo", "To all staff", ""},
    {"j.pdf", "Manual", "Version 2.1 of the guide", ""},
    {"k.pdf", "Manual", "Version 2.10 of the guide", ""},
    {"m.pdf", "Newsletter", "Spring issue, 5 March 2021", ""},
    {"n.pdf", "Newsletter", "Summer issue, June 2021", ""},
    {"o.pdf", "Bulletin", "Printed 2019-11-30", "D:20240101"},
    {"p.pdf", "Bulletin", "Printed in 2018", "D:20240101"},
    {"q.pdf", "Circular", "Dated March 5th, 2020", ""},
    {"r.pdf", "Circular", "Dated Sept. 9, 2020", ""},
    {"sub/l.pdf", "Memo", "To all staff", ""},
};

std::string pdf_of(const doc &d)
{
    std::string info = std::string("/Title (") + d.title + ")";
    if (*d.date) info += std::string(" /CreationDate (") + d.date + ")";
    return pdftest::simple_pdf(std::string("BT /F1 12 Tf 72 650 Td (") + d.line + ") Tj ET", info);
}

TEST(Distinguish, MarksBeforeSuffixes)
{
    clitest::tree t;
    mkdir(t.at("sub").c_str(), 0755);
    for (const doc &d : kDocs) t.files.write(d.file, pdf_of(d));
    const std::vector<std::string> want = {
        "a.pdf -> LaTeX News (Issue 7).pdf", "b.pdf -> LaTeX News (Issue 8).pdf",
        "c.pdf -> LaTeX News (Issue 7)-2.pdf", "d.pdf -> Minutes (2023).pdf", "e.pdf -> Minutes (2024).pdf",
        "f.pdf -> Report (2024-01-05).pdf", "g.pdf -> Report (2024-03-07).pdf", "h.pdf -> Memo.pdf",
        "i.pdf -> Memo-2.pdf", "j.pdf -> Manual (Version 2.1).pdf", "k.pdf -> Manual (Version 2.10).pdf",
        "m.pdf -> Newsletter (2021-03-05).pdf", "n.pdf -> Newsletter (2021-06).pdf",
        "o.pdf -> Bulletin (2019-11-30).pdf", "p.pdf -> Bulletin (2018).pdf", "q.pdf -> Circular (2020-03-05).pdf",
        "r.pdf -> Circular (2020-09-09).pdf", "sub/l.pdf -> sub/Memo.pdf",
    };
    clitest::result r = t.run({"batch", "-r", "-n", t.files.path});
    std::vector<std::string> got = clitest::lines(r.out);
    ASSERT_EQ(got.size(), want.size() + 1) << r.out << r.err;
    for (size_t i = 0; i < want.size(); i++) {
        std::string w = want[i];
        size_t arrow = w.find(" -> ");
        EXPECT_EQ(got[i], t.files.path + "/" + w.substr(0, arrow + 4) + t.files.path + "/" + w.substr(arrow + 4));
    }
    // suggest shows the same marks; the plain mode keeps the library's names.
    clitest::result s = t.run({"suggest", "--tsv", t.at("a.pdf"), t.at("b.pdf")});
    EXPECT_EQ(s.out, t.at("a.pdf") + "\tLaTeX News (Issue 7).pdf\n" + t.at("b.pdf") + "\tLaTeX News (Issue 8).pdf\n");
    clitest::result p = t.run({"rename", "-n", "--plain", t.at("a.pdf"), t.at("b.pdf")});
    EXPECT_NE(p.out.find("-> " + t.at("LaTeX News-2.pdf")), std::string::npos) << p.out;
    // A second run finds every file at its name.
    EXPECT_EQ(t.run({"batch", "-r", "-q", t.files.path}).status, 0);
    clitest::result again = t.run({"batch", "-r", t.files.path});
    EXPECT_NE(again.out.find("renamed 0, unchanged 18, failed 0"), std::string::npos) << again.out;
}

} // namespace
