// smart_stem_test.cpp - the best-name mode's choice of a stem from a
// hand-filled parse result and layout reading: Info titles against what
// page 1 shows, the first line in reading order, date and title.
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <folionym/folionym.h>
#include "front/smart_internal.h"
#include "layout/layout.h"

namespace {

// One line of a hand-written page, the common source for both fixtures: layout() copies all of its
// fields into a lay_line, while result() keeps just the text and the size. Rows in the tests fill
// it by position, so the order of the fields is part of the test data. A new field belongs at the
// end with a default, or the values in existing rows would shift into the wrong members.
struct Line {
    std::string text;
    // Size and position share one unit, that of the 612 x 792 page. y grows downwards: in kBook
    // the running head stands at 30 and the page number at the foot at 770.
    double size, x, y;
    // Counted from zero, so the default puts a line on the first page and 1 means the second.
    int page = 0;
    // Rows name a font where the choice may hang on it, such as a bold title of body size
    // (SFBX1000 over SFRM1000), a scan's GlyphLessFont, or a specimen that shows its own font's
    // name.
    std::string font = "Times-Roman";
    // Turning of the text in degrees. The arXiv stamp in the margin uses 270; upright lines keep
    // 0.
    int angle = 0;
    // Takes the LAY_ marks: LAY_SKEWED for watermarks set across the page, LAY_LIGHT for pale or
    // white text, LAY_INVISIBLE for hidden text and OCR layers. Zero is a plain dark line.
    int look = 0;
};
using Page = std::vector<Line>;

// A layout record of Letter pages (612 x 792) holding the given lines in
// the given (reading) order; widths follow from the text and size.
std::unique_ptr<lay_text> layout(const Page &lines, int pages = 1)
{
    // The loop below counts up from line_count without setting it first, so it relies on
    // make_unique value-initialising the record to zero.
    auto lay = std::make_unique<lay_text>();
    lay->page_count = pages;
    for (int i = 0; i < pages; i++) lay->pages[i] = {612.0, 792.0};
    // Lines are stored just as listed and never sorted by y. The list itself is therefore the
    // reading order, and a test can put a line early in it whatever its position on the page.
    for (const Line &l : lines) {
        // Nothing here checks the capacity of the array. A caller must pass no more than
        // LAY_MAX_LINES lines, the number that FullRecordOfLongLines uses to fill a record.
        lay_line &o = lay->lines[lay->line_count++];
        // snprintf cuts a text that is too long for the field and still ends it with a null byte,
        // so an overlong line gives a shortened entry and not an overrun.
        snprintf(o.text, sizeof o.text, "%s", l.text.c_str());
        snprintf(o.font, sizeof o.font, "%s", l.font.c_str());
        o.size = l.size;
        o.x = l.x;
        o.y = l.y;
        // Half the size for each byte, a rough mean advance. "Many Columns" at 17 has 12 bytes and
        // gets 0.5 * 17 * 12 = 102. Bytes are counted, not letters, so Cyrillic text comes out
        // about twice as wide: the Russian title below has 16 characters but 31 bytes, which at 24
        // gives 372. Keep this in mind when placing lines that should look centred or side by
        // side.
        o.width = 0.5 * l.size * static_cast<double>(l.text.size());
        o.page = l.page;
        o.angle = l.angle;
        o.look = l.look;
    }
    return lay;
}

// A parse result with an Info title and dates, and the plain reading of
// the same lines (stream order, font sizes only).
std::unique_ptr<ppdf_result> result(const std::string &title, const Page &lines = {},
                                    const std::string &date = "")
{
    // As in layout(), zeroing by make_unique is what makes line_count start at 0. With the default
    // arguments the record holds a title alone: no lines and an empty date.
    auto r = std::make_unique<ppdf_result>();
    snprintf(r->title, sizeof r->title, "%s", title.c_str());
    // The date goes in as the raw PDF string, for example "D:20090315120000Z". Reading it is left
    // to the code under test, so the fixture does not parse or check it.
    snprintf(r->creation_date, sizeof r->creation_date, "%s", date.c_str());
    // Position, page, font, angle and look are dropped here. That is why rows meant for this
    // reading alone can give x and y as 0.
    for (const Line &l : lines) {
        ppdf_line &o = r->lines[r->line_count++];
        snprintf(o.text, sizeof o.text, "%s", l.text.c_str());
        o.font_size = l.size;
    }
    return r;
}

// Runs smart_stem and folds both outcomes into one string: the stem on success, or "FAIL: " and
// the last error on failure. A table can thus expect a name or a failure in the same column. The
// strategies are passed as plain numbers: 0 for the title, 1 for the first line, 2 for date and
// title. lay may be null, which means that no layout reading exists.
std::string stem(const ppdf_result &r, const lay_text *lay, int strategy)
{
    // Left uninitialised on purpose of cost alone: it is read after a success and not on the
    // failure path, where the text comes from folionym_last_error().
    char out[kNameBufSize];
    // The error text is copied into the returned string at once, so a later call that sets another
    // error cannot change what this one reports.
    if (!smart_stem(&r, lay, strategy, out)) return "FAIL: " + std::string(folionym_last_error());
    return out;
}

// A paper: a journal banner at the top, the title over two lines, the
// authors, the body; a second page repeats the running head.
const Page kPaper = {
    {"TUGboat, Volume 30 (2009), No. 1", 9, 72, 40},
    {"Typesetting Tables with", 17, 72, 110},
    {"Many Columns", 17, 72, 131},
    {"Jane Doe", 11, 72, 160},
    {"Tables with many columns are hard to set, as every reader of", 10, 72, 200},
    {"technical reports knows well enough to avoid them when possible.", 10, 72, 212},
    {"Abstract text goes on and on in the body font size of the page.", 10, 72, 224},
    {"TUGboat, Volume 30 (2009), No. 1", 9, 72, 40, 1},
    {"More body text on the second page.", 10, 72, 80, 1},
};

// A title page whose large title sits in the middle of the page, below a
// running head that every page repeats, with a page number at the foot.
const Page kBook = {
    {"Draft of the Field Guide", 9, 72, 30},
    {"A Field Guide to Mosses", 24, 100, 380},
    {"of the Northern Woods", 24, 120, 410},
    {"by A. Botanist", 12, 200, 460},
    {"iii", 9, 300, 770},
    {"Draft of the Field Guide", 9, 72, 30, 1},
    {"Preface", 14, 72, 80, 1},
};

// Sets an Info title against a page that agrees with it, contradicts it or shows nothing, always
// with strategy 0. The same few layouts serve many rows, so a change to kPaper or kBook moves the
// expected names of all the rows that use them.
TEST(SmartStem, InfoTitleAgainstPage)
{
    // Two pages are needed because the banner stands at y 40 on both, which marks it as a running
    // head. The title is the pair of 17-point lines at y 110 and 131, set over a body of size 10.
    auto paper = layout(kPaper, 2);
    // Here the title stands at y 380 and 410, near the middle of a page 792 high. It shows that a
    // title is also found away from the top, with the head at y 30 and the "iii" at y 770 passed
    // over.
    auto book = layout(kBook, 2);
    // One page without any lines. This is not the same as a null layout, which
    // PlainLinesWithoutLayout covers; here the layout exists but has nothing to offer, so the Info
    // title has to stand alone or fail.
    auto none = layout({});
    // A page in another language whose Info title is an English label, and
    // the documentation of a template that shows the template's title.
    auto russian = layout({{"\xD0\x9F\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB8\xD0\xBB\xD0\xB0 \xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBD\xD0\xBE\xD1\x81\xD1\x83", 24, 100, 200},
                           {"\xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 \xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82", 10, 72, 300},
                           {"\xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 \xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82", 10, 72, 312}});
    // Both lines have size 10, so nothing on this page is set apart as a title. The Info title
    // "Board Minutes 2023" is not shown here either, and still wins, because body text alone is
    // too weak to replace it.
    auto body = layout({{"Minutes of the meeting held on Monday", 10, 72, 100},
                        {"Present were the members of the board", 10, 72, 112}});
    // The large line is the very Info title used with this page. A title that speaks of a template
    // is doubted as a rule, and being shown on the page is what clears it.
    auto sample = layout({{"A Template for Reports", 20, 100, 100}, {"Body text of the sample.", 10, 72, 200},
                          {"More body text of the sample.", 10, 72, 212}});
    // The largest line, at 20.7, looks like a path. Shown at title size it confirms the same path
    // in the Info title, where "dvips.dvi" over kPaper is rejected as a mere file name.
    auto oberdiek = layout({{"CTAN:macros/latex/contrib/oberdiek/", 20.7, 135, 132},
                            {"Heiko Oberdiek\xE2\x88\x97", 14.3, 250, 168}, {"1 Overview", 17.2, 89, 285},
                            {"aliascnt", 12, 89, 319}, {"(contents)", 10.9, 89, 333}});
    // Each row holds an Info title, a page and the stem expected of the two. The pairs are best
    // read together: "luatex" loses to the title of kPaper but is kept over the empty page, and
    // "Microsoft Word - budget_v3.docx" likewise yields "budget_v3" only where the page has
    // nothing better. Changing one half of such a pair loses the contrast that the rows are there
    // to show.
    const struct {
        const char *info;
        // Borrowed from the unique_ptrs above, which must therefore live until the loop has ended.
        // The layouts are shared between rows and reach smart_stem as const.
        const lay_text *lay;
        // The stem after cleaning for use as a file name, so it can differ from the source. A
        // colon followed by a space becomes " - ", as in "Mosses - A Field Guide", while the colon
        // and slashes inside "CTAN:macros/latex/contrib/oberdiek/" become single hyphens and the
        // last slash goes.
        const char *want;
    } cases[] = {
        // A real Info title wins, also over the page's spelling.
        {"Typesetting tables with many columns", paper.get(), "Typesetting tables with many columns"},
        {"Mosses: A Field Guide", book.get(), "Mosses - A Field Guide"},
        // No title: the page's largest text in its upper part, wrapped
        // lines merged, banner and running heads passed over.
        {"", paper.get(), "Typesetting Tables with Many Columns"},
        {"dvips.dvi", paper.get(), "Typesetting Tables with Many Columns"},
        {"   ", paper.get(), "Typesetting Tables with Many Columns"},
        {"Untitled", book.get(), "A Field Guide to Mosses of the Northern Woods"},
        {"scan0001", book.get(), "A Field Guide to Mosses of the Northern Woods"},
        {"Tit\xEF\xBF\xBDle", book.get(), "A Field Guide to Mosses of the Northern Woods"},
        // A path that the page shows as its title is the title.
        {"CTAN:macros/latex/contrib/oberdiek/", oberdiek.get(), "CTAN-macros-latex-contrib-oberdiek"},
        // A producer prefix: the page's title first, the file name only
        // when the page shows none.
        {"Microsoft Word - budget_v3.docx", paper.get(), "Typesetting Tables with Many Columns"},
        {"Microsoft Word - budget_v3.docx", none.get(), "budget_v3"},
        {"Microsoft Word - Document1.docx", none.get(), "FAIL: no meaningful name: the Info title is an application's name and a file name and the first page shows no usable title"},
        // One word: the page's title first, the word when the page shows
        // none or shows that word.
        {"luatex", paper.get(), "Typesetting Tables with Many Columns"},
        {"luatex", none.get(), "luatex"},
        // UTF-8 that was read as Latin-1 once more is read as meant.
        {"R\xC3\x83\xC2\xA9sum\xC3\x83\xC2\xA9 of Work", none.get(), "R\xC3\xA9sum\xC3\xA9 of Work"},
        // An Info title that the page does not show gives way to a title
        // the page sets clearly apart, and stands over body text alone.
        {"The Hyphenation Rules", russian.get(),
         "\xD0\x9F\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB8\xD0\xBB\xD0\xB0 \xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBD\xD0\xBE\xD1\x81\xD1\x83"},
        {"Board Minutes 2023", body.get(), "Board Minutes 2023"},
        {"Board Minutes 2023", none.get(), "Board Minutes 2023"},
        // A template's title: the page's title first, the template's
        // when the page shows it or nothing else.
        {"Proceedings Template - WORD", paper.get(), "Typesetting Tables with Many Columns"},
        {"Proceedings Template - WORD", none.get(), "Proceedings Template - WORD"},
        {"A Template for Reports", sample.get(), "A Template for Reports"},
        // A repository's stamp and a typesetting system's name are cut.
        {"[inria-00555588, v1] Typesetting tables with many columns", paper.get(),
         "Typesetting tables with many columns"},
        {"SiSU: - Mosses: A Field Guide", book.get(), "Mosses - A Field Guide"},
        // A real title that cleans to nothing meaningful gives way too.
        {"***", paper.get(), "Typesetting Tables with Many Columns"},
    };
    for (const auto &c : cases) {
        // Without plain lines or a date, the Info title and the layout are the two sources left,
        // so a wrong name can be traced to the choice between them.
        auto r = result(c.info);
        EXPECT_EQ(stem(*r, c.lay, 0), c.want) << c.info;
    }
}

// Checks what is picked from the page when the Info title is empty. Many rows come in twos that
// hold a rule from both sides, so a threshold that moves too far either way breaks one of them.
// Under a 20-point title with a body of 10, a subtitle at 14 joins and a line at 11 does not; a
// pale line loses to a dark title but is the title when only body text stands beside it.
TEST(SmartStem, PageTitles)
{
    // Numbers in the rows are chosen against each other. "Quarterly Report" at 16 and y 100 beats
    // a banner at 20 and y 600, so height on the page outweighs size there. "Using the Package" is
    // repeated at y 40 after y 185 on the first page and stays a title, while "Field Notes, Spring
    // Issue" at y 40 and then 41 counts as a running head. Lines of size 20 that are 24 apart
    // merge; those 200 apart do not.
    const struct {
        // States the rule that the row stands for. It is printed when the row fails, so it should
        // name the rule and not just the document.
        const char *what;
        // The filler such as "Body text line one." does work: it gives the page a common smaller
        // size from which a title can stand out. Taking it away may change the result of a row.
        // Order matters too, as these lines are stored as the reading order.
        Page lines;
        // May be put together from several lines. In the W-2 row the label "Form" at size 7, the
        // number at 22, the title at 15 and the year at 26 become "Form W-2 Wage and Tax Statement
        // 2013", and the mention of Form W-3 in small print is left out. A row that must find
        // nothing expects the whole "FAIL: " text, including its reason.
        const char *want;
    } cases[] = {
        {"a watermark word alone on its line is no title",
         {{"DRAFT", 17, 250, 220}, {"Typesetting Arabic", 17, 165, 470}, {"Klaus Lagally", 12, 243, 576},
          {"Body text line one.", 9, 110, 640}, {"Body text line two.", 9, 110, 652}},
         "Typesetting Arabic"},
        {"a watermark turned across the page, whatever it says",
         {{"Sample Test", 10, 445, 109}, {"Body text line one.", 10, 100, 134}, {"Body text line two.", 10, 85, 146},
          {"DRAFTApia", 90, 228, 520, 0, "CMR17", 0, LAY_SKEWED}},
         "Sample Test"},
        {"a watermark and a page stamp name nothing, even alone",
         {{"CONFIDENTIAL", 40, 150, 400, 0, "Helvetica", 0, LAY_SKEWED}, {"Page 1 of 2", 10, 72, 770}},
         "FAIL: no meaningful name: no Info title and the first page shows no usable title"},
        {"a pale mark gives way to a dark title; a pale page keeps its title",
         {{"Prototype", 40, 100, 300, 0, "Helvetica", 0, LAY_LIGHT}, {"Harbour Survey", 20, 72, 100},
          {"Body text line one.", 10, 72, 400}, {"Body text line two.", 10, 72, 412}},
         "Harbour Survey"},
        {"white on a dark band is the title",
         {{"Mint Spirit", 20, 100, 60, 0, "Helvetica", 0, LAY_LIGHT}, {"Body text line one.", 10, 72, 400},
          {"Body text line two.", 10, 72, 412}},
         "Mint Spirit"},
        {"the arXiv stamp in the margin and a page stamp are no titles",
         {{"arXiv:1311.2542v3 [cs.DS] 19 Dec 2014", 20, 36, 600, 0, "Times-Roman", 270},
          {"Page 1 of 11", 14, 72, 40}, {"Printed 2014-12-19 10:22", 16, 300, 60},
          {"Exact Algorithms for Graphs", 14, 120, 120}, {"Body text line one.", 10, 72, 400},
          {"Body text line two.", 10, 72, 412}},
         "Exact Algorithms for Graphs"},
        {"hidden text over a page gives way; a scan's OCR layer is the page",
         {{"keywords for search engines", 30, 72, 50, 0, "Helvetica", 0, LAY_INVISIBLE},
          {"Tide Tables", 20, 72, 100}, {"Body text line one.", 10, 72, 400}, {"Body text line two.", 10, 72, 412}},
         "Tide Tables"},
        {"a scan's OCR layer",
         {{"Tide Tables 1931", 20, 72, 100, 0, "GlyphLessFont", 0, LAY_INVISIBLE},
          {"Body text line one.", 10, 72, 400, 0, "GlyphLessFont", 0, LAY_INVISIBLE},
          {"Body text line two.", 10, 72, 412, 0, "GlyphLessFont", 0, LAY_INVISIBLE}},
         "Tide Tables 1931"},
        {"a journal line without points is a banner",
         {{"Computing Surveys, Vol 17 n. 4, pp 471-522", 10, 72, 100},
          {"Hints for Computer System Design", 10, 72, 130, 0, "Times-Bold"}, {"Body text line one.", 10, 72, 200},
          {"Body text line two.", 10, 72, 212}},
         "Hints for Computer System Design"},
        {"an issue of a series: the title with the issue's number",
         {{"LaTeX News", 20, 200, 100}, {"Issue 32, June 2020", 12, 230, 124}, {"Body text line one.", 10, 72, 200},
          {"Body text line two.", 10, 72, 212}},
         "LaTeX News 32"},
        {"and with a number and year above it",
         {{"Nr. 2009-4", 9, 72, 40}, {"Zpravodaj", 30, 72, 90}, {"Body text line one.", 10, 72, 200},
          {"Body text line two.", 10, 72, 212}},
         "Zpravodaj 2009-4"},
        {"a running head's number without a year is no issue",
         {{"TeX for the Impatient", 12, 45, 50}, {"No 1", 12, 521, 50}, {"TeX for the Impatient", 26, 150, 137},
          {"Body text line one.", 10, 72, 200}, {"Body text line two.", 10, 72, 212}},
         "TeX for the Impatient"},
        {"an invoice: its kind, its number and the sender",
         {{"ACME Tools GmbH", 20, 72, 60}, {"INVOICE", 16, 400, 60}, {"Invoice No. 4711", 10, 400, 100},
          {"Date: 12.03.2024", 10, 400, 112}, {"Item Quantity Price", 10, 72, 200}, {"Hammer 2 24.00", 10, 72, 212}},
         "Invoice 4711 ACME Tools GmbH"},
        {"a German invoice whose number has a label of its own",
         {{"Rechnung", 18, 72, 100}, {"Muster und Söhne", 14, 400, 60}, {"Rechnungsnummer: 2024-017", 10, 400, 130},
          {"Datum: 01.02.2024", 10, 400, 142}, {"Position Menge Preis", 10, 72, 200}},
         "Rechnung 2024-017 Muster und Söhne"},
        {"a form: its label and number, the title beside it, the year",
         {{"a Employee's social security number", 6, 38, 99}, {"1 Wages, tips, other compensation", 6, 188, 99},
          {"b Employer identification number", 6, 38, 129}, {"Form", 7, 36, 302}, {"W-2", 22, 58, 304},
          {"Wage and Tax Statement", 15, 110, 302}, {"2013", 26, 330, 306},
          {"Form W-3 to the Social Security Administration.", 7, 36, 327}},
         "Form W-2 Wage and Tax Statement 2013"},
        {"a form whose label, number, title and year share a line",
         {{"Form W-4 Employee's Withholding Allowance Certificate 2014", 14, 36, 50},
          {"1 Your first name and middle initial", 6, 38, 100}, {"Last name", 6, 188, 100},
          {"2 Your social security number", 6, 268, 100}},
         "Form W-4 Employee's Withholding Allowance Certificate 2014"},
        {"a coded number set large needs no label",
         {{"DS-160", 24, 36, 60}, {"Online Nonimmigrant Visa Application", 14, 120, 58},
          {"Surnames", 7, 38, 120}, {"Given Names", 7, 38, 150}, {"Date of Birth", 7, 38, 180}},
         "DS-160 Online Nonimmigrant Visa Application"},
        {"a form number mentioned in small print is no form",
         {{"Filing Wage Statements", 18, 72, 80}, {"Form W-3 to the Social Security Administration.", 7, 72, 120},
          {"Form 1040 line 7", 7, 72, 130}, {"Body text line one.", 7, 72, 140}},
         "Filing Wage Statements"},
        {"a form's label without a number, or a number without a title, is no form",
         {{"Form and Function", 20, 72, 80}, {"Form 12", 20, 72, 300}, {"Body text line one.", 10, 72, 400},
          {"Body text line two.", 10, 72, 412}},
         "Form and Function"},
        {"a kind word in a title is no invoice",
         {{"Invoice Processing with Ledgers", 18, 72, 100}, {"Chapter 1 tells of invoice no. 12.", 10, 72, 200},
          {"Body text line two.", 10, 72, 212}},
         "Invoice Processing with Ledgers"},
        {"a huge chapter number is no title",
         {{"1", 60, 72, 100}, {"Getting Started", 20, 72, 160}, {"Body text of the chapter.", 10, 72, 200}},
         "Getting Started"},
        {"larger text low on the page loses to the upper part",
         {{"Quarterly Report", 16, 72, 100}, {"Body text here.", 10, 72, 140},
          {"BIG FOOTNOTE BANNER", 20, 72, 600}},
         "Quarterly Report"},
        {"a short subtitle under the title joins it",
         {{"Main Title", 20, 72, 100}, {"A subtitle", 14, 72, 124}, {"Body text.", 10, 72, 160}},
         "Main Title - A subtitle"},
        {"a title line spread to both sides of the page",
         {{"AMC", 10, 85, 109, 0, "CMBX10"}, {"SAMPLE TEST", 10, 445, 109, 0, "CMBX10"},
          {"For this test the package is used without options.", 10, 100, 134, 0, "CMR10"},
          {"Body text line two.", 10, 85, 146, 0, "CMR10"}},
         "AMC SAMPLE TEST"},
        {"a subtitle may start with 'by'",
         {{"Prawn", 100, 206, 357}, {"by example", 60, 206, 433}, {"Body text.", 12, 72, 600},
          {"More body text.", 12, 72, 614}},
         "Prawn - by example"},
        {"a logo set larger than the title that holds its word",
         {{"Asymptote: the Vector Graphics Language", 20, 90, 230}, {"symptote", 25, 278, 349},
          {"Body text.", 10, 72, 600}, {"More body text.", 10, 72, 612}},
         "Asymptote - the Vector Graphics Language"},
        {"an author's name under the title is no subtitle",
         {{"Main Title", 20, 72, 100}, {"Rebecca C. Turner", 14, 72, 124}, {"Body text.", 10, 72, 160}},
         "Main Title"},
        {"nor is a version, a byline or a line of body size",
         {{"Main Title:", 20, 72, 100}, {"Version 2.1 of the guide", 14, 72, 124}, {"Body text.", 10, 72, 160}},
         "Main Title"},
        {"a subtitle under a title ending in a colon",
         {{"Main Title:", 20, 72, 100}, {"a field guide", 14, 72, 124}, {"Body text.", 10, 72, 160}},
         "Main Title - a field guide"},
        {"a line of body size is no subtitle",
         {{"Main Title", 20, 72, 100}, {"with notes on mosses", 11, 72, 124}, {"Body text.", 10, 72, 160},
          {"More body text.", 10, 72, 172}},
         "Main Title"},
        {"lines far apart are not merged",
         {{"First Heading", 20, 72, 100}, {"Second Heading", 20, 72, 300}, {"Body.", 10, 72, 330}},
         "First Heading"},
        {"a word broken by a hyphen is joined",
         {{"Intro-", 20, 72, 100}, {"duction to Mosses", 20, 72, 124}, {"Body text.", 10, 72, 160}},
         "Introduction to Mosses"},
        {"no text larger than the body: the first body line",
         {{"Dear Sir or Madam,", 10, 72, 100}, {"thank you for your letter of May.", 10, 72, 112},
          {"We shall answer it soon, and remain", 10, 72, 124}, {"yours faithfully", 10, 72, 136}},
         "Dear Sir or Madam"},
        {"a title that later pages repeat as their running head stays the title",
         {{"Using the Package", 16, 200, 185}, {"Contents", 13, 110, 300}, {"1 Introduction", 9, 110, 320},
          {"Body text line one.", 9, 110, 340}, {"Body text line two.", 9, 110, 352},
          {"Using the Package", 9, 200, 40, 1}, {"Body.", 9, 110, 80, 1}},
         "Using the Package"},
        {"a running head in the same place on every page is not",
         {{"Field Notes, Spring Issue", 14, 200, 40}, {"Lichens", 12, 72, 100},
          {"Body text line one.", 9, 110, 340}, {"Body text line two.", 9, 110, 352},
          {"Field Notes, Spring Issue", 14, 200, 41, 1}, {"Body.", 9, 110, 80, 1}},
         "Lichens"},
        {"generic headings give way to body text",
         {{"1 Introduction", 14, 72, 100}, {"Lichens of the coast and their kin.", 9, 72, 130},
          {"Body text line two.", 9, 110, 352}},
         "Lichens of the coast and their kin"},
        {"a manual page: its running head and section headings pass",
         {{"LS(1)", 9, 72, 48}, {"User Commands", 9, 272, 48}, {"LS(1)", 9, 516, 48},
          {"NAME", 9, 72, 84}, {"ls - list directory contents", 9, 108, 96}, {"SYNOPSIS", 9, 72, 113},
          {"ls [OPTION]... [FILE]...", 9, 108, 125}},
         "ls - list directory contents"},
        {"a manual page whose other section headings are not generic",
         {{"CHMOD(1) User Commands CHMOD(1)", 10, 72, 48}, {"NAME", 10.95, 72, 84, 0, "Times-Bold"},
          {"chmod - change file mode bits", 10, 108, 96}, {"SYNOPSIS", 10.95, 72, 113, 0, "Times-Bold"},
          {"chmod [OPTION]... MODE FILE...", 10, 108, 125, 0, "Times-Bold"},
          {"SETUID AND SETGID BITS", 10.95, 72, 400, 0, "Times-Bold"}, {"Body text.", 10, 108, 420}},
         "chmod - change file mode bits"},
        {"a release note in brackets after the title goes",
         {{"The parallel package (beta 4, 2003-04-13)", 20, 90, 100}, {"Body text line one.", 9, 110, 340},
          {"Body text line two.", 9, 110, 352}},
         "The parallel package"},
        {"a year in brackets is no banner",
         {{"Building the System (2022)", 23, 90, 235}, {"Peter Example", 12, 90, 646},
          {"Body text line one.", 9, 110, 340}, {"Body text line two.", 9, 110, 352}},
         "Building the System (2022)"},
        {"a bold title of body size in a journal's column, wrapped",
         {{"TUGboat, Volume 30 (2009), No. 1", 10, 72, 54, 0, "SFRM1000"},
          {"Multilingual Bibliographies: Using and", 10, 72, 87, 0, "SFBX1000"},
          {"extending the babelbib package", 10, 72, 99, 0, "SFBX1000"},
          {"Harald Harders", 10, 92, 115, 0, "SFRM1000"},
          {"1 Introduction", 10, 72, 135, 0, "SFBX1000"},
          {"When generating bibliographies using", 10, 72, 151, 0, "SFRM1000"},
          {"style files are used to determine the", 10, 72, 163, 0, "SFRM1000"}},
         "Multilingual Bibliographies - Using and extending the babelbib package"},
        {"a slide title in capitals over several sizes",
         {{"PRACTICAL USE OF", 36, 107, 103, 0, "Optima-Bold"}, {"SPECIAL", 64, 147, 194, 0, "Optima-Bold"},
          {"COMMANDS", 64, 74, 272, 0, "Optima-Bold"}, {"IN", 36, 246, 332, 0, "Optima-Bold"},
          {"DVIPDFMx", 64, 107, 406, 0, "Optima-Bold"}, {"August 24, 2005", 28, 166, 496, 0, "Optima"},
          {"Jin-Hwan Cho", 36, 156, 597, 0, "Optima"}, {"Department of Mathematics", 28, 98, 656, 0, "Optima"},
          {"The University of Suwon", 28, 118, 691, 0, "Optima"}},
         "PRACTICAL USE OF SPECIAL COMMANDS IN DVIPDFMx"},
        {"a cover whose title stands low and large",
         {{"B. Jackowski and J. M. Nowacki", 14, 200, 190}, {"Latin Modern Family of Fonts", 21, 170, 588},
          {"THE TECHNICAL DOCUMENTATION", 12.4, 170, 610}},
         "Latin Modern Family of Fonts"},
        {"a large line with an issue number is a title, not a banner",
         {{"LATEX3 News, Issues 1\xE2\x80\x93" "12", 24.8, 44, 97}, {"Contents", 12, 44, 138},
          {"Issue 1, February 2009", 10, 44, 162}, {"Welcome to LaTeX3 . . . . . 1", 10, 58, 175},
          {"What currently exists . . . . 1", 10, 58, 188}},
         "LaTeX3 News, Issues 1\xE2\x80\x93" "12"},
        {"a note with a file name under the title is not merged",
         {{"Sample Paper for the amsmath Package", 17, 168, 176}, {"File name: testmath.tex", 17, 212, 198},
          {"American Mathematical Society", 12, 223, 227}, {"Body text line one.", 10, 134, 330},
          {"Body text line two.", 10, 134, 342}},
         "Sample Paper for the amsmath Package"},
        {"a paragraph of larger text stands by its first line",
         {{"This file lists the prefixes which have been registered with the team", 11, 148, 136},
          {"for use in expl3 code. Programmers are invited to register their prefix", 11, 134, 147},
          {"use by contacting the team at the address below, with the relevant data", 11, 134, 159},
          {"Prefix Module Registrant", 9, 134, 282}, {"ENdiagram", 9, 134, 299}, {"foo bar", 9, 134, 310}},
         "This file lists the prefixes which have been registered with the team"},
        {"page text: TeX logos, footnote marks, section numbers",
         {{"Designing BIBTEX Styles for LATEX and pdfTEX\xE2\x88\x97", 20, 72, 100}, {"Body.", 10, 72, 140},
          {"More body.", 10, 72, 152}},
         "Designing BibTeX Styles for LaTeX and pdfTeX"},
        {"BIBTEXing",
         {{"BIBTEXing", 20, 72, 100}, {"Body.", 10, 72, 140}, {"More body.", 10, 72, 152}}, "BibTeXing"},
        {"a logo in a Cyrillic title",
         {{"\xD0\x92\xD1\x81\xD1\x82\xD1\x83\xD0\xBF \xD0\xB4\xD0\xBE LATEX 2\xCE\xB5", 20, 72, 100},
          {"Body.", 10, 72, 140}, {"More body.", 10, 72, 152}},
         "\xD0\x92\xD1\x81\xD1\x82\xD1\x83\xD0\xBF \xD0\xB4\xD0\xBE LaTeX 2\xCE\xB5"},
        {"a logo in capitals stays",
         {{"TEX MEX COOKING", 20, 72, 100}, {"Body.", 10, 72, 140}, {"More body.", 10, 72, 152}},
         "TEX MEX COOKING"},
        {"a numbered first heading",
         {{"2.1 Prime equation numbers", 14, 72, 100}, {"Body text.", 10, 72, 140}, {"More body.", 10, 72, 152}},
         "Prime equation numbers"},
        {"a version-control stamp names its file",
         {{"% $Id: modes.mf,v 1.29 2020/09/08 22:12:43 karl Exp $", 9, 256, 82},
          {"% Compiled 1991, 1992 by Karl Berry.", 9, 72, 106}},
         "modes.mf"},
        {"the subject line of a memo",
         {{"From: the board", 12, 57, 40}, {"Date: 1 June 2024", 12, 57, 54},
          {"Subject: Office move in July", 12, 57, 82, 0, "DejaVuSerif-Bold"},
          {"We are moving to the new building on 1 July.", 12, 57, 110}},
         "Office move in July"},
        {"letters whose Unicode values were written a byte off",
         {{"O\xE6\x98\x80\xE6\x98\x80ice Hours and \xE6\x98\x80\xE6\xA4\x80les", 20, 72, 100},
          {"\xE6\x97\xA5\xE6\x98\x80\xE6\x9C\xAC", 10, 72, 140}, {"More body.", 10, 72, 152}},
         "Office Hours and files"},
        {"a first page without text: the next page read stands for it",
         {{"Minutes of the Meeting", 18, 72, 100, 1}, {"Present: all", 10, 72, 140, 1},
          {"Minutes of the Meeting", 10, 72, 40, 2}},
         "Minutes of the Meeting"},
        {"a first page with only a mark and its number: the next page's title",
         {{"[3]", 12, 128, 137, 1}, {"1", 12, 302, 702, 1}, {"Chapter One", 24, 110, 217, 2},
          {"Body text line one.", 12, 110, 320, 2}, {"Body text line two.", 12, 110, 334, 2}},
         "Chapter One"},
        {"lines with damaged numbers are passed over",
         {{"Huge Nonsense", std::nan(""), 72, 100}, {"Far Away", 30, 72, std::numeric_limits<double>::infinity()},
          {"Field Notes", 18, 72, 120}, {"Body.", 10, 72, 150}, {"More body.", 10, 72, 162}},
         "Field Notes"},
        {"a page in one size: the line centred alone between paragraphs is its title",
         {{"Orthography of the language, Institute of Linguistics, 7th", 12, 90, 100},
          {"edition, reprint. Kyiv: Science, 1998. 240 pages. Typeset here", 12, 72, 114},
          {"ISBN 966-00-0489-3", 12, 90, 128}, {"RULES OF HYPHENATION", 12, 192, 200},
          {"Parts of words are carried from one line to the next by sylla", 12, 72, 240},
          {"bles: a rule that has a few exceptions listed in what follows.", 12, 72, 254}},
         "RULES OF HYPHENATION"},
        {"a title page that centres every line starts with its title",
         {{"A STUDY OF COFFEE", 12, 201, 170}, {"IN GRADUATE SCHOOL", 12, 198, 184},
          {"Draft of May 16, 2005", 12, 189, 212}, {"JUAN VALDEZ", 12, 219, 300},
          {"Submitted in partial fulfilment of the requirements of the degree", 12, 72, 500},
          {"of Doctor of Philosophy in the Graduate College of the University", 12, 72, 514}},
         "A STUDY OF COFFEE"},
        // (lines of the body's size and font stay apart: the title's second line is lost)
        {"a logo whose first letter is a picture, over a title in the size of most lines",
         {{"Asymptote: the Vector Graphics", 20.66, 90, 230}, {"Language", 20.66, 90, 257},
          {"For version 2.85", 10.9, 446, 280}, {"symptote", 24.8, 278, 349}},
         "Asymptote - the Vector Graphics"},
        {"a one-word heading is no logo of the paragraph that starts with it",
         {{"Worksheet", 10.9, 85, 76}, {"Text", 14.3, 85, 112}, {"Text gives a layout", 10.9, 85, 137},
          {"of its words here", 10.9, 85, 151}},
         "Text"},
        {"a sheet printed to its edges: its first line in the top margin is its title",
         {{"Formula Sheet of Vector Calculus", 7, 7, 17}, {"a . b = |a||b| cos t", 7, 29, 25},
          {"a x b = |a||b| sin t", 7, 29, 33}, {"Line integrals of the field", 7, 7, 100},
          {"Surface integrals of the field", 7, 7, 108}},
         "Formula Sheet of Vector Calculus"},
        {"a lone line in the top margin is a running head",
         {{"Notes of the Seminar", 7, 7, 17}, {"Tables of the Year", 7, 29, 60},
          {"More of the tables follow.", 7, 29, 200}},
         "Tables of the Year"},
        {"a specimen: the line naming its own font, over larger samples",
         {{"Playfair Display", 69.5, 54, 100, 0, "PlayfairDisplay"},
          {"Evocative", 114, 58, 197, 0, "PlayfairDisplay-Italic"},
          {"Quesadillas", 96, 57, 335, 0, "PlayfairDisplay-Italic"}, {"Body text line one.", 10, 72, 600},
          {"Body text line two.", 10, 72, 612}},
         "Playfair Display"},
        {"a heading glued to the title's end is cut",
         {{"Widget Guide: Reference DocumentationTable of ContentsWidget Guide User Reference", 12, 56, 92},
          {"Body text line one.", 10, 72, 400}, {"Body text line two.", 10, 72, 412}},
         "Widget Guide - Reference Documentation"},
        {"a word that only starts like a heading stays",
         {{"Conference ProgramAbstractsAnd Posters", 16, 56, 92}, {"Body text line one.", 10, 72, 400},
          {"Body text line two.", 10, 72, 412}},
         "Conference ProgramAbstractsAnd Posters"},
        {"an exam sheet: its closing wish is no title, a field's label no part of its heading",
         {{"Informatik 9g", 10.9, 89, 46, 0, "SFSL1095"}, {"Name:", 10.9, 89, 60, 0, "SFSL1095"},
          {"Aufgabe 1 (15 Punkte)", 10.9, 89, 95, 0, "SFBX1095"}, {"Body text line one.", 10.9, 89, 111},
          {"Body text line two.", 10.9, 89, 125}, {"Body text line three.", 10.9, 89, 139},
          {"Viel Erfolg!", 24.8, 89, 372}},
         "Informatik 9g"},
        {"a template's placeholder figure is no title",
         {{"Image", 119, 158, 239, 0, "LMSans17-Regular"}, {"Project Proposal Demo", 24.8, 50, 468},
          {"Body text line one.", 10.9, 50, 514}, {"Body text line two.", 10.9, 50, 530}},
         "Project Proposal Demo"},
        {"a letter's subject without a label stands above the salutation",
         {{"Walter Daems", 10, 96, 110}, {"Groenenborgerlaan 171", 10, 96, 122}, {"B. Bonette", 10, 312, 168},
          {"450 Morning Mall", 10, 312, 180}, {"January 3, 2016", 10, 96, 305},
          {"Congratulations for online video lectures", 10, 210, 305}, {"Dear prof. Bonette,", 10, 96, 339},
          {"I would like to congratulate you and the other professors.", 10, 96, 367}},
         "Congratulations for online video lectures"},
        {"an address line above the salutation is no subject",
         {{"Acme Corporation", 10, 134, 354}, {"1 Industrial Way", 10, 134, 366}, {"Dear Sir or Madam,", 10, 134, 399},
          {"I am writing to ask about the order placed in May.", 10, 134, 418}},
         "Acme Corporation"},
        {"a title's translation in another alphabet under it is a title of its own",
         {{"Примеры начертаний шрифта Обыкновенная новая", 12, 57, 47, 0, "LHB"},
          {"The examples of the font Obyknovennaya novaya", 12, 57, 61, 0, "LHB"},
          {"Body text line one.", 8, 57, 95}, {"Body text line two.", 8, 57, 104}, {"Body text line three.", 8, 57, 114}},
         "Примеры начертаний шрифта Обыкновенная новая"},
        {"a Latin word in the second line of a Cyrillic title stays in it",
         {{"Не очень краткое", 24.8, 268, 239}, {"введение в LaTeX 2ε", 24.8, 240, 269},
          {"Body text line one.", 10.9, 72, 500}, {"Body text line two.", 10.9, 72, 512}},
         "Не очень краткое введение в LaTeX 2ε"},
        {"only a banner: better than nothing",
         {{"TUGboat, Volume 30 (2009), No. 1", 9, 72, 40}},
         "TUGboat, Volume 30 (2009), No. 1"},
    };
    for (const auto &c : cases) {
        // Built afresh for each row, so no line of one page can leak into the next.
        auto lay = layout(c.lines);
        // The empty Info title and the lack of plain lines leave the layout as the sole source of
        // a name. If the plain reading were filled too, it could hide a layout rule that has
        // stopped working.
        auto r = result("");
        EXPECT_EQ(stem(*r, lay.get(), 0), c.want) << c.what;
    }
}

// Without layout lines (a page the layout reading could not place) the
// plain reading's lines serve.
TEST(SmartStem, PlainLinesWithoutLayout)
{
    // The first line has the largest size, 30, but a single letter names nothing. The zeros for x
    // and y are placeholders, since result() does not copy them.
    auto r = result("", {{"v", 30, 0, 0}, {"Minutes of the Meeting", 18, 0, 0}, {"Body", 10, 0, 0}});
    // By size, "Minutes of the Meeting" at 18 is the largest line left once "v" is passed over,
    // ahead of "Body" at 10.
    EXPECT_EQ(stem(*r, nullptr, 0), "Minutes of the Meeting");
    // By order, the same line is the first usable one, so both strategies agree on this data
    // although they look for different things.
    EXPECT_EQ(stem(*r, nullptr, 1), "Minutes of the Meeting");
}

// The first line is the first of page 1 in reading order, skipping lines
// that name nothing.
TEST(SmartStem, FirstLine)
{
    // Three lines that tell the strategies apart: a bare page number comes first, then the wanted
    // line at body size, then a larger line that the title strategy would prefer.
    auto lay = layout({{"3", 10, 300, 20}, {"Memo to all staff", 10, 72, 80}, {"Big Title", 20, 72, 120}});
    // Set as a trap: the Info title differs from the page, and the plain reading lists the larger
    // line first. Taking the name from the Info title would give "Real Title" and from the plain
    // lines "Big Title", so only the layout's order leads to the expected answer.
    auto r = result("Real Title", {{"Big Title", 20, 0, 0}, {"Memo to all staff", 10, 0, 0}});
    EXPECT_EQ(stem(*r, lay.get(), 1), "Memo to all staff");
    // Page text is tidied as for titles, but a number stays: it is part
    // of the line.
    lay = layout({{"2 BIBTEXing\xE2\x88\x97", 10, 72, 80}, {"Body", 10, 72, 92}});
    // The footnote mark goes and the logo is respelled, but "2 " stays. The title strategy treats
    // such numbers the other way: in PageTitles "2.1 Prime equation numbers" loses its number.
    EXPECT_EQ(stem(*r, lay.get(), 1), "2 BibTeXing");
}

// Covers the four combinations of a date and a title being there or not. Each part is optional by
// itself, and the call fails only when both are missing.
TEST(SmartStem, DateAndTitle)
{
    auto paper = layout(kPaper, 2);
    // Its one line is a bare number, which is no title, so this page adds nothing to the name.
    auto blank = layout({{"12", 10, 72, 100}});
    // The Info title is a file name that cannot be used, so any title in the results below has to
    // come from the page.
    auto dated = result("dvips.dvi", {}, "D:20090315120000Z");
    // The date is cut down to its day and written year first: D:20090315120000Z gives 2009-03-15,
    // followed by one space and the title.
    EXPECT_EQ(stem(*dated, paper.get(), 2), "2009-03-15 Typesetting Tables with Many Columns");
    // With no title the date stands alone, without a space left hanging at its end.
    EXPECT_EQ(stem(*dated, blank.get(), 2), "2009-03-15");
    auto undated = result("Real: Title");
    // Without a date the title stands alone and is not preceded by a gap. It is cleaned as under
    // strategy 0, so the colon turns into " - ".
    EXPECT_EQ(stem(*undated, blank.get(), 2), "Real - Title");
    auto nothing = result("Untitled");
    // rfind with position 0 can match at the very start and nowhere else, which makes it a test
    // for a prefix. The wording of the error after "FAIL: " is left open here.
    EXPECT_EQ(stem(*nothing, blank.get(), 2).rfind("FAIL: ", 0), 0u);
}

// Nothing meaningful anywhere: a clear failure, for every strategy.
TEST(SmartStem, NoMeaningfulName)
{
    // Three ways to be no name: a single letter, a digit with a letter, and a combining accent
    // without a base letter. The first has size 30, so size alone must not be enough to win.
    const Page junk = {{"v", 30, 72, 100}, {"0l", 12, 72, 140}, {"\xCC\x81", 10, 72, 160}};
    auto lay = layout(junk);
    // The same lines go into the plain reading, so falling back from the layout to it finds
    // nothing either. "Document1" closes the last way out, as it is a placeholder that
    // applications give to unnamed files.
    auto r = result("Document1", junk);
    // Strategies 0 and 1 are run here; the failure of strategy 2 is checked at the end of
    // DateAndTitle.
    for (int strategy : {0, 1}) {
        std::string got = stem(*r, lay.get(), strategy);
        // Compares the start of the message, which both strategies share, and prints the strategy
        // and the whole text if it does not match.
        EXPECT_EQ(got.rfind("FAIL: no meaningful name", 0), 0u) << strategy << " " << got;
    }
    // Pins the full message for the title strategy. It gives a reason for each source, and the
    // part on the Info title depends on why that was refused: here "a placeholder", elsewhere "an
    // application's name and a file name" or "no Info title".
    EXPECT_EQ(stem(*r, lay.get(), 0), "FAIL: no meaningful name: the Info title is a placeholder and the first page shows no usable title");
}

} // namespace

namespace {

// A full layout record of long lines on three pages, every line alike:
// the stem is still a whole, bounded name.
TEST(SmartStem, FullRecordOfLongLines)
{
    // One text serves for all lines, so any line or join of lines that is picked must start with
    // "Lichen " and, if cut between words, end with "Lichen".
    Page lines;
    // Seven bytes with the space. The loop below stops at 146 copies, 1022 bytes, because one more
    // would reach 1029; the text therefore ends in a space, which the stem must not keep.
    std::string word = "Lichen ";
    std::string text;
    while (text.size() + word.size() < 1023) text += word;
    // Sizes run from 10 to 16 and pages from 0 to 2. As 7 and 3 have no common factor, the sizes
    // spread over all three pages. y climbs from 20 to 794 in steps of 6 before it starts again,
    // and a line is at least 0.5 * 10 * 1022 = 5110 wide, far beyond the page.
    for (int i = 0; i < LAY_MAX_LINES; i++)
        lines.push_back({text, 10.0 + (i % 7), 72, 20.0 + (i % 130) * 6, i % 3});
    // The count must match the i % 3 above, so that each page used by a line also has its
    // dimensions set.
    auto lay = layout(lines, 3);
    auto r = result("");
    std::string got = stem(*r, lay.get(), 0);
    // The limit counts bytes and includes kStemMax itself. A short error text would pass this
    // check as well, which is why the next one looks at the beginning.
    EXPECT_LE(got.size(), kStemMax);
    EXPECT_EQ(got.substr(0, 7), "Lichen ");
    // The last six bytes must be a whole word, so a stem cut in mid-word or ending in a space
    // fails.
    EXPECT_EQ(got.substr(got.size() - 6), "Lichen");
}

} // namespace
