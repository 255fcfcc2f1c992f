// doc_test.cpp - the document handles and status codes of the public
// interface: a table of calls and the status each gives, the fields of a
// handle against the old exports, and the facts of first pages.
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <folionym/doc.h>
#include "pdf_builder.h"
#include <folionym/pdf_parse.h>

namespace {

using pdftest::TempDir;

// A page of lines, each "size|text", set from the top down.
std::string page(std::initializer_list<std::string> lines, const std::string &info = "")
{
    std::string content = "BT ";
    int y = 720;
    for (const std::string &l : lines) {
        // The first bar splits size from text, so each line needs one, and later bars belong to
        // the text. The text goes into a PDF literal string as it is, so backslashes or unbalanced
        // parentheses in it would change the page.
        size_t bar = l.find('|');
        // Tm sets an absolute position, so each line stands at x 72 and its own y whatever was
        // drawn before it.
        content += "/F1 " + l.substr(0, bar) + " Tf 1 0 0 1 72 " + std::to_string(y) + " Tm (" + l.substr(bar + 1) +
                   ") Tj ";
        // The step down is twice the size of the line just set: after a 24 point line at 720 the
        // next one stands at 672.
        y -= 2 * std::stoi(l.substr(0, bar));
    }
    return pdftest::simple_pdf(content + "ET", info);
}

// One folder with a sample for each outcome of an open. The members other than t are paths, and t
// comes first because the constructor writes through it.
struct Files {
    TempDir t;
    std::string good, untitled, encrypted, text, empty, header_only, fifo, dir;
    Files()
    {
        good = t.write("good.pdf", page({"24|Field Notes", "12|Some body text of the notes."},
                                        "/Title (Field Notes) /CreationDate (D:20190102)"));
        // The page only strokes a line and has no title, so it opens well but offers nothing to
        // make a name from.
        untitled = t.write("blank.pdf", pdftest::simple_pdf("0 0 m 10 10 l S"));
        encrypted = t.write("enc.pdf", pdftest::encrypted_pdf("Secret Plans"));
        text = t.write("text.pdf", "plain words, no PDF\n");
        empty = t.write("empty.pdf", "");
        // The header is enough to pass as a PDF, but nothing follows it. That sets
        // FOLIONYM_DAMAGED apart from FOLIONYM_NOT_PDF, which the plain text and the empty file
        // give.
        header_only = t.write("short.pdf", "%PDF-1.4\n");
        fifo = t.path + "/pipe.pdf";
        // Opening a FIFO for reading normally blocks until a writer comes, so code that opened it
        // before looking at the file type could hang the test here.
        mkfifo(fifo.c_str(), 0644);
        dir = t.path + "/folder.pdf";
        // A folder whose name ends in .pdf: the file type has to decide, not the extension.
        mkdir(dir.c_str(), 0755);
    }
};

// Every way to open a file, in both modes: the status, and whether a name
// follows.
TEST(DocHandles, OpenStatusTable)
{
    Files f;
    const struct {
        std::string path;
        unsigned flags;
        // The second status is what asking for a name gives. Rows whose open fails carry
        // FOLIONYM_OK there as a filler that is not looked at.
        folionym_status open, name;
    } cases[] = {
        {f.good, 0, FOLIONYM_OK, FOLIONYM_OK},
        {f.good, FOLIONYM_SMART | FOLIONYM_DATE_TITLE, FOLIONYM_OK, FOLIONYM_OK},
        {f.good, FOLIONYM_OPEN_LAYOUT | FOLIONYM_FIRST_LINE, FOLIONYM_OK, FOLIONYM_OK},
        {f.untitled, 0, FOLIONYM_OK, FOLIONYM_NO_NAME},
        {f.untitled, FOLIONYM_SMART, FOLIONYM_OK, FOLIONYM_NO_NAME},
        {f.encrypted, 0, FOLIONYM_OK, FOLIONYM_NEEDS_PASSWORD},
        {f.encrypted, FOLIONYM_SMART, FOLIONYM_OK, FOLIONYM_NEEDS_PASSWORD},
        {f.t.path + "/missing.pdf", 0, FOLIONYM_NOT_FOUND, FOLIONYM_OK},
        {f.good + "/below-a-file.pdf", FOLIONYM_SMART, FOLIONYM_NOT_FOUND, FOLIONYM_OK},
        {f.dir, 0, FOLIONYM_NOT_REGULAR, FOLIONYM_OK},
        {f.fifo, FOLIONYM_SMART, FOLIONYM_NOT_REGULAR, FOLIONYM_OK},
        {f.text, 0, FOLIONYM_NOT_PDF, FOLIONYM_OK},
        {f.empty, FOLIONYM_SMART, FOLIONYM_NOT_PDF, FOLIONYM_OK},
        {f.header_only, 0, FOLIONYM_DAMAGED, FOLIONYM_OK},
        {"", 0, FOLIONYM_BAD_ARGUMENT, FOLIONYM_OK},
        {f.good, 3, FOLIONYM_BAD_ARGUMENT, FOLIONYM_OK},
        {f.good, 0x400, FOLIONYM_BAD_ARGUMENT, FOLIONYM_OK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + " flags " + std::to_string(c.flags));
        // Starts from a status that no row expects, so an open that failed to write the out
        // parameter would be noticed.
        folionym_status st = FOLIONYM_OUT_OF_MEMORY;
        folionym_doc *doc = folionym_open(c.path.c_str(), c.flags, &st);
        EXPECT_EQ(st, c.open);
        EXPECT_EQ(folionym_last_status(), c.open);
        EXPECT_EQ(doc != nullptr, c.open == FOLIONYM_OK);
        if (!doc) {
            // The same status and message as folionym_suggest gives.
            std::string message = folionym_last_error();
            // Keeps the strategy number in the low byte and the smart bit, which together form the
            // strategy argument of folionym_suggest.
            const int strategy = static_cast<int>(c.flags & (0xFF | FOLIONYM_SMART));
            // Leaves out the rows with strategy 3 and with flag 0x400. The mask above would turn
            // 0x400 into strategy 0, a valid request, and folionym_suggest would then name the
            // file instead of failing.
            if (c.flags <= 0x1FF && (c.flags & 0xFF) <= 2) {
                EXPECT_STREQ(folionym_suggest(c.path.c_str(), strategy), "");
                EXPECT_EQ(folionym_last_status(), c.open);
                EXPECT_EQ(folionym_last_error(), message);
            }
            continue;
        }
        const int strategy = static_cast<int>(c.flags & (0xFF | FOLIONYM_SMART));
        std::string name = folionym_doc_name(doc, strategy);
        // An empty name and a status other than FOLIONYM_OK must go together, in both directions.
        EXPECT_EQ(name.empty(), c.name != FOLIONYM_OK);
        if (c.name != FOLIONYM_OK) {
            EXPECT_EQ(folionym_last_status(), c.name);
        }
        std::string message = folionym_last_error();
        // The old export: the same name, status and message.
        EXPECT_EQ(folionym_suggest(c.path.c_str(), strategy), name);
        EXPECT_EQ(folionym_last_status(), c.name);
        if (c.name != FOLIONYM_OK) {
            EXPECT_EQ(folionym_last_error(), message);
        }
        folionym_close(doc);
    }
    // Without a status pointer the reason for the failure can still be read from
    // folionym_last_status.
    EXPECT_EQ(folionym_open(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(folionym_last_status(), FOLIONYM_BAD_ARGUMENT);
}

// The other exports set their statuses; their messages are as before.
TEST(DocHandles, OldExportsSetStatuses)
{
    Files f;
    // Serves twice: as a target name already in use, and as a plain file where a folder would be
    // needed.
    const std::string taken = f.t.write("taken.pdf", "x");
    struct stat st;
    ASSERT_EQ(stat(f.good.c_str(), &st), 0);
    // The exports signal failure differently: the move and rename calls return 0, while
    // folionym_tidy returns -1.
    EXPECT_EQ(folionym_move((f.t.path + "/gone.pdf").c_str(), (f.t.path + "/x.pdf").c_str()), 0);
    EXPECT_EQ(folionym_last_status(), FOLIONYM_NOT_FOUND);
    EXPECT_EQ(folionym_move(f.text.c_str(), taken.c_str()), 0);
    EXPECT_EQ(folionym_last_status(), FOLIONYM_NAME_TAKEN);
    EXPECT_EQ(folionym_move(f.text.c_str(), ""), 0);
    EXPECT_EQ(folionym_last_status(), FOLIONYM_BAD_ARGUMENT);
    EXPECT_EQ(folionym_tidy((f.t.path + "/no-such-folder").c_str()), -1);
    EXPECT_EQ(folionym_last_status(), FOLIONYM_NOT_LISTED);
    // A folder cannot be created below a regular file, so this fails on the output side although
    // the PDF itself is readable.
    EXPECT_EQ(folionym_rename(f.good.c_str(), FOLIONYM_SMART, (taken + "/sub").c_str()), 0);
    EXPECT_EQ(folionym_last_status(), FOLIONYM_WRITE_FAILED);
    EXPECT_EQ(std::string(folionym_last_error()), "cannot create output directory: " + taken + "/sub");
    EXPECT_EQ(folionym_rename(f.good.c_str(), 7, nullptr), 0);
    EXPECT_EQ(folionym_last_status(), FOLIONYM_BAD_ARGUMENT);
    TempDir none;
    // The folder exists but is empty; the count of 0 alone would not say why, the status does.
    EXPECT_EQ(folionym_batch(none.path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(folionym_last_status(), FOLIONYM_NOT_LISTED);
    // Comes last because a rename that succeeds takes good.pdf away from the path used above. It
    // also shows that a success sets the status back to FOLIONYM_OK after the failures.
    EXPECT_EQ(folionym_rename(f.good.c_str(), 0, nullptr), 1);
    EXPECT_EQ(folionym_last_status(), FOLIONYM_OK);
    EXPECT_STREQ(folionym_status_text(FOLIONYM_NAME_TAKEN), "name taken");
}

// A handle shows what the old exports show: the parse record's fields,
// the layout lines and every strategy's name and source.
TEST(DocHandles, FieldsMatchTheOldExports)
{
    TempDir t;
    const std::string p = t.write("in.pdf", page({"20|Annual Report", "11|Prepared for the board", "11|Chapter one"},
                                                 "/Title (Untitled) /CreationDate (D:20240607) /ModDate (D:20240701)"));
    // Everything below runs once for a plain handle and once for a smart one, each compared with
    // the parser of the same mode.
    for (unsigned mode : {0u, static_cast<unsigned>(FOLIONYM_SMART)}) {
        SCOPED_TRACE(mode);
        folionym_doc *doc = folionym_open(p.c_str(), mode | FOLIONYM_OPEN_LAYOUT, nullptr);
        ASSERT_NE(doc, nullptr);
        auto r = std::make_unique<ppdf_result>();
        ASSERT_EQ(mode ? ppdf_parse_smart(p.c_str(), r.get()) : ppdf_parse(p.c_str(), r.get()), 1);
        EXPECT_STREQ(folionym_doc_title(doc), r->title);
        EXPECT_STREQ(folionym_doc_creation_date(doc), r->creation_date);
        EXPECT_STREQ(folionym_doc_mod_date(doc), r->mod_date);
        EXPECT_STREQ(folionym_doc_version(doc), r->version);
        EXPECT_EQ(folionym_doc_page_count(doc), r->page_count);
        EXPECT_EQ(folionym_doc_encrypted(doc), r->encrypted);
        // Stops the test on a mismatch, since the loop indexes both sides up to this count.
        ASSERT_EQ(folionym_doc_line_count(doc), r->line_count);
        for (int i = 0; i < r->line_count; i++) {
            EXPECT_STREQ(folionym_doc_line_text(doc, i), r->lines[i].text);
            // Sizes are compared exactly, without a tolerance: the handle must pass on the
            // parser's value unchanged.
            EXPECT_EQ(folionym_doc_line_size(doc, i), r->lines[i].font_size);
        }
        // The index just past the last line gives an empty string, not a null pointer.
        EXPECT_STREQ(folionym_doc_line_text(doc, r->line_count), "");
        ppdf_layout_line lines[8];
        // Eight places are more than the three lines on the page need, so the limit does not cut
        // the list and the counts can be equal.
        const int n = ppdf_layout(p.c_str(), lines, 8);
        ASSERT_EQ(folionym_doc_layout_count(doc), n);
        for (int i = 0; i < n; i++) {
            EXPECT_STREQ(folionym_doc_layout_text(doc, i), lines[i].text);
            EXPECT_STREQ(folionym_doc_layout_font(doc, i), lines[i].font);
            EXPECT_EQ(folionym_doc_layout_value(doc, i, FOLIONYM_LAYOUT_SIZE), lines[i].size);
            EXPECT_EQ(folionym_doc_layout_value(doc, i, FOLIONYM_LAYOUT_X), lines[i].x);
            EXPECT_EQ(folionym_doc_layout_value(doc, i, FOLIONYM_LAYOUT_Y), lines[i].y);
            EXPECT_EQ(folionym_doc_layout_value(doc, i, FOLIONYM_LAYOUT_WIDTH), lines[i].width);
            EXPECT_EQ(folionym_doc_layout_value(doc, i, FOLIONYM_LAYOUT_PAGE), lines[i].page);
        }
        for (int s = 0; s <= 2; s++) {
            const int strategy = s | static_cast<int>(mode);
            // Both results are copied before folionym_suggest runs, so the comparison does not
            // rest on how long the returned pointers stay valid.
            std::string name = folionym_doc_name(doc, strategy), source = folionym_doc_source(doc, strategy);
            EXPECT_EQ(folionym_suggest(p.c_str(), strategy), name) << s;
            // folionym_last_source speaks of the latest folionym_suggest, so it has to follow that
            // call directly.
            EXPECT_EQ(folionym_last_source(), source) << s;
        }
        // The XOR flips the mode: a plain handle is asked for a smart name and a smart handle for
        // a plain one. A handle answers only for the mode it was opened in; otherwise the name is
        // empty and the status is FOLIONYM_BAD_ARGUMENT.
        EXPECT_STREQ(folionym_doc_name(doc, FOLIONYM_TITLE | static_cast<int>(mode ^ FOLIONYM_SMART)), "");
        EXPECT_EQ(folionym_last_status(), FOLIONYM_BAD_ARGUMENT);
        // The creation date D:20240607 is the one reported, not the later modification date.
        EXPECT_STREQ(folionym_doc_fact(doc, FOLIONYM_FACT_DATE), "2024-06-07");
        folionym_close(doc);
    }
    // A null handle is accepted: closing it does nothing, texts come back empty and counts are 0.
    folionym_close(nullptr);
    EXPECT_STREQ(folionym_doc_title(nullptr), "");
    EXPECT_EQ(folionym_doc_layout_count(nullptr), 0);
}

// What the first page tells beside its name, in the best-name mode.
TEST(DocHandles, FactsOfFirstPages)
{
    const struct {
        const char *what;
        std::string pdf;
        // An empty string means the page gives no such fact. The number is the bare value and the
        // mark is the wording around it, as in "4711" and "No. 4711". A printed date is only as
        // precise as the page: "June 2020" becomes 2020-06, with no day made up.
        const char *kind, *number, *mark, *printed, *author, *author_source;
    } cases[] = {
        {"invoice", page({"20|INVOICE", "11|Invoice No. 4711", "11|Northwind Traders", "11|Date: 3 March 2024"}),
         "Invoice", "4711", "No. 4711", "2024-03-03", "", ""},
        {"newsletter", page({"24|LaTeX News", "12|Issue 32, June 2020"}), "newsletter", "32", "Issue 32", "2020-06", "",
         ""},
        {"letter", page({"12|Northwind Traders", "12|Subject: Office move", "12|Dear Ms Brown,", "12|We move."}),
         "letter", "", "", "", "", ""},
        {"paper", page({"20|A Study of Tides", "12|by Jane Doe and John Roe", "12|Abstract", "10|We measure tides."}),
         "paper", "", "", "", "Jane Doe and John Roe", "page"},
        {"form", page({"16|Application", "12|Name ________", "12|Signature ________"}), "form", "", "", "", "", ""},
        {"info author", page({"20|Field Notes", "12|Some text."}, "/Author (Ann Other)"), "", "", "", "", "Ann Other",
         "info"},
        {"version", page({"20|User Guide", "12|Version 2.1"}), "", "2.1", "Version 2.1", "", "", ""},
    };
    TempDir t;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row overwrites the same path, so the facts have to come from the file as it is when
        // opened, not from anything kept under its name.
        const std::string p = t.write("in.pdf", c.pdf);
        folionym_doc *doc = folionym_open(p.c_str(), FOLIONYM_SMART, nullptr);
        ASSERT_NE(doc, nullptr);
        EXPECT_STREQ(folionym_doc_fact(doc, FOLIONYM_FACT_KIND), c.kind);
        EXPECT_STREQ(folionym_doc_fact(doc, FOLIONYM_FACT_NUMBER), c.number);
        EXPECT_STREQ(folionym_doc_fact(doc, FOLIONYM_FACT_NUMBER_MARK), c.mark);
        EXPECT_STREQ(folionym_doc_fact(doc, FOLIONYM_FACT_PRINTED_DATE), c.printed);
        EXPECT_STREQ(folionym_doc_fact(doc, FOLIONYM_FACT_AUTHOR), c.author);
        // Tells where the author was found: "page" for a byline in the text, "info" for the
        // /Author entry, and empty when there is no author.
        EXPECT_STREQ(folionym_doc_fact_source(doc, FOLIONYM_FACT_AUTHOR), c.author_source);
        folionym_close(doc);
    }
}

} // namespace
