// locale_test.cpp - numbers in PDF syntax always use a decimal point: a
// host running in a locale with a decimal comma must read font sizes and
// other operands exactly as in the "C" locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"

namespace {

// Builds de_DE.UTF-8 (decimal comma) into dir with localedef and switches
// LC_NUMERIC to it; false when the machine cannot.
bool use_comma_locale(const std::string &dir)
{
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (system(cmd.c_str()) != 0) return false;
    setenv("LOCPATH", dir.c_str(), 1);
    return setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(Locale, DecimalCommaLocaleReadsPdfNumbersTheSame)
{
    pdftest::TempDir tmp;
    if (!use_comma_locale(tmp.path)) GTEST_SKIP() << "no de_DE locale can be built here";
    ASSERT_EQ(strtod("9.5", nullptr), 9.0) << "the locale does not use a decimal comma";

    const std::string pdf = pdftest::simple_pdf("BT /F1 9.5 Tf 72 700 Td (Small print) Tj ET "
                                                "BT /F1 24.75 Tf 0 -30 Td (Heading) Tj ET");
    auto *r = static_cast<ppdf_result *>(calloc(1, sizeof(ppdf_result)));
    ASSERT_EQ(ppdf_parse_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), r), 1);
    EXPECT_EQ(r->line_count, 2);
    EXPECT_EQ(r->lines[0].font_size, 9.5);
    EXPECT_EQ(r->lines[1].font_size, 24.75);
    free(r);
    EXPECT_EQ(pdf_strtod("1.25e2"), 125.0);

    setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

} // namespace
