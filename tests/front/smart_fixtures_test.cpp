// smart_fixtures_test.cpp - the best-name mode on the small files of real
// producers that the layout tests keep (tests/layout/fixtures): the name
// a person would give each, by every strategy.
#include <string>

#include <gtest/gtest.h>

#include <folionym/folionym.h>

namespace {

// The layout tests' fixtures, and the front's own (fixtures/ beside this
// file) for the names of kinds of documents.
std::string fixture(const char *name)
{
    std::string here = __FILE__;
    here = here.substr(0, here.find_last_of('/'));
    if (std::string(name).find("-form-") != std::string::npos) return here + "/fixtures/" + name;
    return here.substr(0, here.find_last_of('/')) + "/layout/fixtures/" + name;
}

TEST(SmartFixtures, NamesOfRealProducers)
{
    const struct {
        const char *file;
        int strategy;
        const char *want;
    } cases[] = {
        // No Info title: the page's title, whatever placed it.
        {"cairo-memo.pdf", FOLIONYM_TITLE, "Server Migration Plan.pdf"},
        {"ps2pdf-memo.pdf", FOLIONYM_TITLE, "Server Migration Plan.pdf"},
        {"gropdf-memo.pdf", FOLIONYM_TITLE, "Server Migration Plan.pdf"},
        // A manual page: the line under NAME, not its running head.
        {"gropdf-man.pdf", FOLIONYM_TITLE, "nametool - give files meaningful names.pdf"},
        // TeX's logos as words.
        {"pdftex-plain.pdf", FOLIONYM_TITLE, "LaTeX News.pdf"},
        {"pdftex-tounicode.pdf", FOLIONYM_TITLE, "LaTeX News.pdf"},
        // A real Info title wins over the page.
        {"libreoffice-report.pdf", FOLIONYM_TITLE, "Quarterly Report.pdf"},
        {"chromium-report.pdf", FOLIONYM_TITLE, "Quarterly Report.pdf"},
        // Not what is large or early: a watermark, the arXiv stamp, a
        // template's Info title; an invoice by its kind, number and sender.
        {"pdftex-paper.pdf", FOLIONYM_TITLE, "Measuring the Tides of the Northern Coast.pdf"},
        {"pdftex-invoice.pdf", FOLIONYM_TITLE, "Invoice 2024-0193 Harbour Supplies Ltd.pdf"},
        // Forms by their label, number, title and year, whether a form's
        // line runs on into a note or its title over two lines.
        {"ps2pdf-form-w2.pdf", FOLIONYM_TITLE, "Form W-2 Wage and Tax Statement 2013.pdf"},
        {"ps2pdf-form-f1040.pdf", FOLIONYM_TITLE, "Form 1040 U.S. Individual Income Tax Return 2013.pdf"},
        {"ps2pdf-form-cerfa.pdf", FOLIONYM_TITLE,
         "Cerfa 13750 Demande de certificat d\xE2\x80\x99immatriculation d\xE2\x80\x99un v\xC3\xA9hicule.pdf"},
        {"ps2pdf-form-antrag.pdf", FOLIONYM_TITLE, "Formular A 17 Antrag auf Erstattung von Reisekosten 2024.pdf"},
        {"libreoffice-form-w4.pdf", FOLIONYM_TITLE, "Form W-4 Employee's Withholding Allowance Certificate 2014.pdf"},
        {"libreoffice-form-1099.pdf", FOLIONYM_TITLE, "Form 1099-MISC Miscellaneous Income 2013.pdf"},
        // The first line in reading order.
        {"chromium-report.pdf", FOLIONYM_FIRST_LINE, "Director\xE2\x80\x99s Quarterly Report.pdf"},
        {"gropdf-man.pdf", FOLIONYM_FIRST_LINE, "NAMETOOL(1).pdf"},
        {"cairo-memo.pdf", FOLIONYM_FIRST_LINE, "Server Migration Plan.pdf"},
        // Date and title.
        {"ps2pdf-memo.pdf", FOLIONYM_DATE_TITLE, "2026-12-22 Server Migration Plan.pdf"},
        {"gropdf-man.pdf", FOLIONYM_DATE_TITLE, "2026-12-22 nametool - give files meaningful names.pdf"},
    };
    for (const auto &c : cases) {
        std::string path = fixture(c.file);
        EXPECT_EQ(std::string(folionym_suggest(path.c_str(), FOLIONYM_SMART | c.strategy)), c.want)
            << c.file << " " << c.strategy << ": " << folionym_last_error();
    }
}

} // namespace
