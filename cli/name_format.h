// name_format.h - names made by a --format template from the fields the
// library gives ({title}, {first-line}, {date}, {year}, {author},
// {number}, {kind}) and the file's own {stem}, and the --max-length cut.
#pragma once

#include <cstddef>
#include <string>

struct suggestion;
struct folionym_doc;

// How a run names its files.
struct naming {
    int strategy = 0;      // as the library takes it (with FOLIONYM_SMART or not)
    std::string format;    // a template, or "" for the strategy's own name
    size_t max_length = 0; // bytes before ".pdf", 0 for no limit of the user's
};

// The longest name a format makes, in bytes before ".pdf" (the library's
// own limit for its names).
constexpr size_t kFormatMaxBytes = 200;

// "" when tmpl is a usable template, else what is wrong with it (an
// unknown or unavailable field, an unclosed brace, a "/" or a control
// character in its text, no field at all).
std::string format_problem(const std::string &tmpl);

// name cut to at most max bytes: at the last space that keeps it within
// max, else at the last whole UTF-8 character, then without the spaces
// and separators (" -_,;:.|", middle dot, en and em dash) the cut leaves
// at its end.
std::string cut_name(const std::string &name, size_t max);

// The YYYY-MM-DD that a date+title name begins with when its source
// (folionym_last_source) says it has a date, else "".
std::string date_in(const std::string &name, const std::string &source);

// The flags to open a file with for n: its mode, the strategy whose name
// comes first (a scanned page is read with OCR for it), and in the plain
// mode the layout reading when the format asks for what needs it.
unsigned open_flags(const naming &n);

// Names the document doc by the format of n into s: s.name is the
// template filled with the document's fields and cleaned, plus ".pdf".
// Fails as the strategies do when the document is encrypted, and when
// every field that comes from the document is empty.
void format_suggest(folionym_doc *doc, const naming &n, suggestion &s);
