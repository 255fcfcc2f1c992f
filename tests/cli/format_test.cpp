// format_test.cpp - names made by --format templates and cut by
// --max-length: every field, fields the document lacks, odd titles, and
// templates that are refused.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"

namespace {

// The files of the table: a dated issue, an undated note, titles that
// would make a hidden or option-like name, a long UTF-8 title, an invoice,
// a paper with a byline and one whose Info names an author, and issues
// whose Info dates are those of a later saving.
struct doc {
    const char *file;
    const char *info; // the Info dictionary's entries
    const char *body; // page 1's lines, split at '|': the first set large
};

std::string page_of(const std::string &body)
{
    size_t bar = body.find('|');
    if (bar == std::string::npos) return "BT /F1 12 Tf 72 700 Td (" + body + ") Tj ET";
    std::string content = "BT /F1 20 Tf 72 700 Td (" + body.substr(0, bar) + ") Tj /F1 12 Tf";
    for (size_t from = bar + 1;; from = bar + 1) {
        bar = body.find('|', from);
        content += " 0 -30 Td (" + body.substr(from, bar == std::string::npos ? bar : bar - from) + ") Tj";
        if (bar == std::string::npos) break;
    }
    return content + " ET";
}

constexpr doc kDocs[] = {
    {"scan0001.pdf", "/Title (LaTeX News) /CreationDate (D:19970301120000Z)", "Issue 7, March 1997"},
    {"note.PDF", "/Title (Meeting Notes)", "Agenda for Tuesday"},
    {"dots.pdf", "/Title (...hidden agenda) /CreationDate (D:20240102)", "Second line here"},
    {"long.pdf", "/Title <FEFF00DC0062006500720067007200F600DF00650020005300740072006100DF0065>", "Lange Zeile hier"},
    {"junk.pdf", "", "7"},
    {"invoice.pdf", "", "INVOICE|Invoice No. 4711|Northwind Traders"},
    {"paper.pdf", "/Title (A Study of Tides)", "A Study of Tides|by Jane Doe|Abstract"},
    {"authored.pdf", "/Title (Field Notes) /Author (ACME/Research: Lab <2>)", "Field Notes"},
    {"resaved.pdf", "/Title (Annual Review) /CreationDate (D:20270104)", "Annual Review|March 5, 1997"},
    {"monthly.pdf", "/Title (Monthly Report) /CreationDate (D:20270104)", "Monthly Report|March 1997"},
};

struct format_case {
    const char *file;
    std::vector<std::string> options;
    const char *name; // the suggestion, or "failed: reason"
};

const format_case kCases[] = {
    {"scan0001.pdf", {"--format", "{year} {title}"}, "1997 LaTeX News.pdf"},
    {"scan0001.pdf", {"--format", "{date} - {title} ({stem})"}, "1997-03-01 - LaTeX News (scan0001).pdf"},
    {"scan0001.pdf", {"--format", "{first-line}"}, "Issue 7, March 1997.pdf"},
    {"scan0001.pdf", {"--format", "{{{year}}} {title}"}, "{1997} LaTeX News.pdf"},
    {"scan0001.pdf", {"--format", "{title} {first-line}", "--max-length", "15"}, "LaTeX News.pdf"},
    {"scan0001.pdf", {"--max-length", "8"}, "LaTeX.pdf"},
    {"scan0001.pdf", {"--format", "{year} {title}", "-s", "first-line"}, "1997 LaTeX News.pdf"},
    // A field the document lacks takes its separator along.
    {"note.PDF", {"--format", "{year} - {title}"}, "Meeting Notes.pdf"},
    {"note.PDF", {"--format", "{title} - {year}"}, "Meeting Notes.pdf"},
    {"note.PDF", {"--format", "{date} {stem} {title}"}, "note Meeting Notes.pdf"},
    {"note.PDF", {"--format", "{date}"}, "failed: no meaningful name: the format's fields are empty"},
    // No name begins with a dot or a dash.
    {"dots.pdf", {"--format", "{title} {year}"}, "hidden agenda 2024.pdf"},
    {"dots.pdf", {"--format", "-- {title}"}, "hidden agenda.pdf"},
    // Cut at a word, or within the word at a whole character.
    {"long.pdf", {"--max-length", "15"}, "\xC3\x9C" "bergr\xC3\xB6\xC3\x9F" "e.pdf"},
    {"long.pdf", {"--max-length", "3"}, "\xC3\x9C" "b.pdf"},
    {"long.pdf", {"--format", "{title}", "--max-length", "21"}, "\xC3\x9C" "bergr\xC3\xB6\xC3\x9F" "e Stra\xC3\x9F" "e.pdf"},
    {"junk.pdf", {"--format", "{title}"}, "failed: no meaningful name: the format's fields are empty"},
    // The facts of the page: a kind and its number, a byline, the Info
    // author cleaned as names are.
    {"invoice.pdf", {"--format", "{kind} {number}"}, "Invoice 4711.pdf"},
    {"invoice.pdf", {"--plain", "--format", "{kind} {number}"}, "Invoice 4711.pdf"},
    {"scan0001.pdf", {"--format", "{title} {number} ({kind})"}, "LaTeX News 7 (newsletter).pdf"},
    {"paper.pdf", {"--format", "{author} - {title}"}, "Jane Doe - A Study of Tides.pdf"},
    {"paper.pdf", {"--format", "{kind} {title}"}, "paper A Study of Tides.pdf"},
    {"authored.pdf", {"--format", "{author}"}, "ACME-Research - Lab 2.pdf"},
    {"note.PDF", {"--format", "{title} {number}"}, "Meeting Notes.pdf"},
    {"note.PDF", {"--format", "{author} {kind}"}, "failed: no meaningful name: the format's fields are empty"},
    // The date printed on page 1 before the Info dates of a later saving;
    // a printed month gives the year, and no Info date of another year.
    {"resaved.pdf", {"--format", "{date} {title}"}, "1997-03-05 Annual Review.pdf"},
    {"resaved.pdf", {"--plain", "--format", "{year} {title}"}, "1997 Annual Review.pdf"},
    {"monthly.pdf", {"--format", "{year} {title}"}, "1997 Monthly Report.pdf"},
    {"monthly.pdf", {"--format", "{date} {title}"}, "Monthly Report.pdf"},
    {"missing.pdf", {"--format", "{title}"}, "failed: No such file or directory"},
    {"text.pdf", {"--format", "{stem}"}, "failed: not a PDF file"},
};

TEST(Format, FieldsAndCuts)
{
    clitest::tree t;
    for (const doc &d : kDocs)
        t.files.write(d.file, pdftest::simple_pdf(page_of(d.body), d.info));
    t.files.write("text.pdf", "not a PDF");
    for (const format_case &c : kCases) {
        std::vector<std::string> args = {"suggest", "--tsv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(t.at(c.file));
        clitest::result r = t.run(args);
        std::string got = r.status == 0 ? r.out : r.err;
        std::string want = std::string(c.name).rfind("failed: ", 0) == 0
                               ? "failed: " + t.at(c.file) + ": " + (c.name + 8) + "\n"
                               : t.at(c.file) + "\t" + c.name + "\n";
        EXPECT_EQ(got, want) << c.file << " " << c.options[0] << " " << c.options[1];
    }
}

// A format renames and reports as the strategies do; JSON names it.
// Titles that hold what a template or a file name must not take as it
// is: braces, slashes, line breaks and tabs, leading dashes and dots,
// trailing dots, ".pdf", four-byte UTF-8, more than a name may hold.  With
// --plain the fields are the Info title as the file gives it; the page
// shows the title too, so that the best-name mode keeps it.
TEST(Format, OddTitles)
{
    std::string sixty;
    for (int i = 0; i < 60; i++) sixty += "Word ";
    std::string thirty_nine = "2024";
    for (int i = 0; i < 39; i++) thirty_nine += " Word";
    const struct {
        const char *title; // a PDF literal string's body, or <hex> for UTF-16
        std::vector<std::string> options;
        std::string name;
    } cases[] = {
        {"{year} {title} Notes", {"--plain", "--format", "{title} ({year})"}, "{year} {title} Notes (2024).pdf"},
        {"Report/2024 Budget", {"--format", "{year} {title}"}, "2024 Report-2024 Budget.pdf"},
        {"First line\\nSecond line", {"--plain", "--format", "{title} ({year})"}, "First line Second line (2024).pdf"},
        {"Tab\\tSeparated Title", {"--plain", "--format", "{title} ({year})"}, "Tab Separated Title (2024).pdf"},
        {"-rf Removal Guide", {"--plain", "--format", "{title}"}, "rf Removal Guide.pdf"},
        {"-rf Removal Guide", {"--format", "{title} {year}"}, "rf Removal Guide 2024.pdf"},
        {"Summary of Results...", {"--plain", "--format", "{year} {title}"}, "2024 Summary of Results.pdf"},
        {"Summary of Results...", {"--format", "{title}"}, "Summary of Results.pdf"},
        {"Annual Paper.pdf", {"--plain", "--format", "{title} ({year})"}, "Annual Paper (2024).pdf"},
        {"..", {"--plain", "--format", "{stem} {title}"}, "odd.pdf"},
        {"<FEFF005000610072007400790020D83CDF8900200050006C0061006E006E0069006E0067>",
         {"--plain", "--format", "{title}", "--max-length", "10"}, "Party \xF0\x9F\x8E\x89.pdf"},
        {"<FEFF005000610072007400790020D83CDF8900200050006C0061006E006E0069006E0067>",
         {"--plain", "--format", "{title}", "--max-length", "9"}, "Party.pdf"},
        {sixty.c_str(), {"--plain", "--format", "{year} {title}"}, thirty_nine + ".pdf"},
    };
    for (const auto &c : cases) {
        clitest::tree t;
        std::string title = c.title;
        std::string info = title[0] == '<' ? "/Title " + title : "/Title (" + title + ")";
        std::string shown = title[0] == '<' ? "Party Planning" : title;
        std::string f = t.files.write("odd.pdf", pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (" + shown + ") Tj ET",
                                                                   info + " /CreationDate (D:20240102)"));
        std::vector<std::string> args = {"suggest", "--tsv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(f);
        clitest::result r = t.run(args);
        EXPECT_EQ(r.out, f + "\t" + c.name + "\n") << c.title << " " << c.options.back() << "\n" << r.err;
    }
}

TEST(Format, RenamesAndRecords)
{
    clitest::tree t;
    std::string f = t.files.write("a.pdf", clitest::titled("Alpha Report"));
    clitest::result j = t.run({"rename", "--json", "--format", "{title} ({stem})", f});
    EXPECT_EQ(j.status, 0) << j.err;
    EXPECT_NE(j.out.find("\"name\":\"Alpha Report (a).pdf\",\"source\":\"format\""), std::string::npos) << j.out;
    EXPECT_NE(j.out.find("\"format\":\"{title} ({stem})\""), std::string::npos) << j.out;
    EXPECT_TRUE(pdftest::exists(t.at("Alpha Report (a).pdf")));
}

TEST(Format, RefusedTemplates)
{
    clitest::tree t;
    std::string f = t.files.write("a.pdf", clitest::titled("Alpha"));
    const std::pair<const char *, const char *> cases[] = {
        {"{titel}", "unknown field {titel}"},
        {"{title", "a '{' without its '}'"},
        {"title}", "a '}' without its '{'"},
        {"{year}/{title}", "a file name cannot hold '/'"},
        {"{title}\t", "a control character"},
        {"plain text", "no field"},
    };
    for (const auto &[tmpl, why] : cases) {
        clitest::result r = t.run({"suggest", "--format", tmpl, f});
        EXPECT_EQ(r.status, 2) << tmpl;
        EXPECT_NE(r.err.find(why), std::string::npos) << tmpl << ": " << r.err;
    }
    for (const char *n : {"0", "201", "x"}) EXPECT_EQ(t.run({"suggest", "--max-length", n, f}).status, 2) << n;
}

} // namespace
