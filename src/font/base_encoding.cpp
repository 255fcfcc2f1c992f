// base_encoding.cpp - the base encodings of simple fonts (StandardEncoding,
// WinAnsiEncoding, MacRomanEncoding, PDFDocEncoding and the built-in
// encodings of Symbol and ZapfDingbats): code -> glyph name.
#include "font/font_internal.h"

namespace {

#include "font/gen/encodings.inc"

struct enc_name {
    std::string_view name;
    base_encoding enc;
};

// The names a font's /Encoding (or a caller) uses for them.
constexpr enc_name kEncNames[] = {
    {"StandardEncoding", base_encoding::standard},
    {"WinAnsiEncoding", base_encoding::winansi},
    {"MacRomanEncoding", base_encoding::macroman},
    {"PDFDocEncoding", base_encoding::pdfdoc},
    {"SymbolEncoding", base_encoding::symbol},
    {"ZapfDingbatsEncoding", base_encoding::zapfdingbats},
};

} // namespace

// A plain comparison: the names are few and PDF names are case-sensitive.
base_encoding base_encoding_by_name(std::string_view pdf_name)
{
    for (const enc_name &e : kEncNames)
        if (pdf_name == e.name) return e.enc;
    return base_encoding::none;
}

// The tables hold one offset into the name pool per code, in the order of
// the enumeration after none; offset 0 is an unassigned code.
const char *base_encoding_glyph(base_encoding e, uint8_t code)
{
    int row = static_cast<int>(e) - static_cast<int>(base_encoding::standard);
    if (row < 0 || row >= static_cast<int>(sizeof kEncCodes / sizeof kEncCodes[0])) return nullptr;
    uint16_t off = kEncCodes[row][code];
    return off ? kEncPool + off : nullptr;
}
