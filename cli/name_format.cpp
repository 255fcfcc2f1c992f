// name_format.cpp - fills --format templates with the fields of one
// document handle: the names its strategies give and the facts of its
// first page.
#include "name_format.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

#include <folionym/folionym.h>
#include <folionym/doc.h>
#include "suggest_pool.h"

namespace {

// The fields from the document come before {stem}.
enum field_kind { F_TITLE, F_FIRST_LINE, F_DATE, F_YEAR, F_AUTHOR, F_NUMBER, F_KIND, F_STEM, F_COUNT };

constexpr struct {
    const char *name;
    field_kind kind;
} kFields[] = {
    {"title", F_TITLE},   {"first-line", F_FIRST_LINE}, {"date", F_DATE}, {"year", F_YEAR},
    {"author", F_AUTHOR}, {"number", F_NUMBER},         {"kind", F_KIND}, {"stem", F_STEM},
};

constexpr const char kFieldList[] = "title, first-line, date, year, author, number, kind, stem";

// Literal text, or a field.
struct part {
    bool field = false;
    field_kind kind = F_TITLE;
    std::string text;
};

std::string split(const std::string &tmpl, std::vector<part> &parts)
{
    std::string lit;
    size_t fields = 0;
    for (size_t i = 0; i < tmpl.size(); i++) {
        char c = tmpl[i];
        if ((c == '{' || c == '}') && i + 1 < tmpl.size() && tmpl[i + 1] == c) {
            lit += c;
            i++;
            continue;
        }
        if (c == '}') return "a '}' without its '{' (write '}}' for the brace itself)";
        if (c == '/') return "a file name cannot hold '/'";
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a control character";
        if (c != '{') {
            lit += c;
            continue;
        }
        size_t close = tmpl.find('}', i);
        if (close == std::string::npos) return "a '{' without its '}' (write '{{' for the brace itself)";
        std::string name = tmpl.substr(i + 1, close - i - 1);
        part p;
        p.field = true;
        bool known = false;
        for (const auto &f : kFields)
            if (name == f.name) {
                p.kind = f.kind;
                known = true;
            }
        if (!known) return "unknown field {" + name + "} (" + kFieldList + ")";
        if (!lit.empty()) parts.push_back({false, F_TITLE, lit});
        lit.clear();
        parts.push_back(p);
        fields++;
        i = close;
    }
    if (!lit.empty()) parts.push_back({false, F_TITLE, lit});
    if (!fields) return std::string("no field (") + kFieldList + ")";
    return "";
}

std::string without_pdf(const std::string &name)
{
    size_t n = name.size();
    return n >= 4 && !strcasecmp(name.c_str() + n - 4, ".pdf") ? name.substr(0, n - 4) : name;
}

// The name of one strategy without ".pdf" into out ("" when the document
// gives none) and its source; false with s.reason when the document
// itself fails (encrypted).
bool library_field(folionym_doc *doc, int strategy, std::string &out, std::string &source, suggestion &s)
{
    const char *name = folionym_doc_name(doc, strategy);
    out = without_pdf(name);
    source = folionym_doc_source(doc, strategy);
    const folionym_status status = *name ? FOLIONYM_OK : folionym_last_status();
    if (status == FOLIONYM_NEEDS_PASSWORD || status == FOLIONYM_OUT_OF_MEMORY) {
        s.reason = failure_reason(status, s.path, (strategy & FOLIONYM_SMART) != 0);
        return false;
    }
    return true;
}

// The fields the template of n needs.
void needed(const naming &n, bool need[F_COUNT])
{
    std::vector<part> parts;
    split(n.format, parts);
    for (const part &p : parts)
        if (p.field) need[p.kind] = true;
}

// A fact of the page as text for a name: "/" and "\\" become "-", the
// characters that file systems or shells refuse and control characters
// go, as the library's names have them.
std::string clean_fact(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '/' || c == '\\') out += '-';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) out += ' ';
        else if (!strchr("\"*:<>?|", c)) out += c;
    }
    return out;
}

// One space for each run of spaces; no space, dot or dash to begin with
// (never hidden or option-like), no space or dot to end with.
std::string tidy(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    size_t a = out.find_first_not_of(" .-");
    if (a == std::string::npos) return "";
    size_t b = out.find_last_not_of(" .");
    return out.substr(a, b - a + 1);
}

} // namespace

std::string date_in(const std::string &name, const std::string &source)
{
    if (source.compare(0, 4, "date") || name.size() < 10 || name[4] != '-' || name[7] != '-') return "";
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isdigit(static_cast<unsigned char>(name[i]))) return "";
    return name.substr(0, 10);
}

std::string format_problem(const std::string &tmpl)
{
    std::vector<part> parts;
    return split(tmpl, parts);
}

std::string cut_name(const std::string &name, size_t max)
{
    if (name.size() <= max) return name;
    size_t k = max;
    while (k > 0 && (static_cast<unsigned char>(name[k]) & 0xC0) == 0x80) k--;
    size_t space = name.rfind(' ', k);
    std::string cut = name.substr(0, space != std::string::npos && space > 0 ? space : k);
    // The separators a cut can leave dangling: ASCII ones, the middle dot
    // and the en and em dashes.
    static constexpr const char *kTrailing[] = {" ", "-", "_", ",", ";", ":", ".", "|",
                                                "\xC2\xB7", "\xE2\x80\x93", "\xE2\x80\x94"};
    for (bool again = true; again && !cut.empty();) {
        again = false;
        for (const char *t : kTrailing) {
            size_t n = strlen(t);
            if (cut.size() >= n && !cut.compare(cut.size() - n, n, t)) {
                cut.resize(cut.size() - n);
                again = true;
            }
        }
    }
    return cut.empty() ? name.substr(0, k) : cut;
}

unsigned open_flags(const naming &n)
{
    const unsigned mode = static_cast<unsigned>(n.strategy) & FOLIONYM_SMART;
    if (n.format.empty()) return static_cast<unsigned>(n.strategy);
    bool need[F_COUNT] = {};
    needed(n, need);
    const unsigned first = need[F_TITLE] ? FOLIONYM_TITLE : need[F_FIRST_LINE] ? FOLIONYM_FIRST_LINE
                           : need[F_DATE] || need[F_YEAR] ? FOLIONYM_DATE_TITLE : FOLIONYM_TITLE;
    const bool layout = !mode && (need[F_AUTHOR] || need[F_KIND] || need[F_NUMBER]);
    return mode | first | (layout ? FOLIONYM_OPEN_LAYOUT : 0);
}

void format_suggest(folionym_doc *doc, const naming &n, suggestion &s)
{
    std::vector<part> parts;
    s.reason = split(n.format, parts);
    if (!s.reason.empty()) return;
    bool need[F_COUNT] = {};
    for (const part &p : parts)
        if (p.field) need[p.kind] = true;
    int mode = n.strategy & FOLIONYM_SMART;
    std::string value[F_COUNT], source;
    // An encrypted document fails as the strategies do, whatever the
    // fields.
    if (folionym_doc_encrypted(doc) == 1) {
        s.reason = failure_reason(FOLIONYM_NEEDS_PASSWORD, s.path, mode != 0);
        return;
    }
    if (need[F_TITLE] && !library_field(doc, mode | FOLIONYM_TITLE, value[F_TITLE], source, s)) return;
    if (need[F_FIRST_LINE] && !library_field(doc, mode | FOLIONYM_FIRST_LINE, value[F_FIRST_LINE], source, s))
        return;
    if (need[F_DATE] || need[F_YEAR]) {
        // The date printed on page 1 first ("1997-03-05", or "1997-03": its
        // year), else the document's own.  A year printed alone is taken only
        // when the document has no date of its own: on a page it is as often
        // a year cited or a number.
        const std::string printed = folionym_doc_fact(doc, FOLIONYM_FACT_PRINTED_DATE);
        if (printed.size() == 10) value[F_DATE] = printed;
        const bool month = printed.size() >= 7;
        if ((need[F_DATE] && value[F_DATE].empty()) || (need[F_YEAR] && !month)) {
            std::string dated;
            if (!library_field(doc, mode | FOLIONYM_DATE_TITLE, dated, source, s)) return;
            std::string own = date_in(dated, source);
            // A document date of another year than the one printed is not
            // the document's date (a 1997 issue saved again in 2027).
            if (month && own.compare(0, 4, printed, 0, 4) != 0) own.clear();
            if (value[F_DATE].empty()) value[F_DATE] = own;
            value[F_YEAR] = month ? printed.substr(0, 4) : !own.empty() ? own.substr(0, 4) : printed.substr(0, 4);
        } else {
            value[F_YEAR] = printed.substr(0, 4);
        }
    }
    // The facts are cleaned as a name is (no "/", no control characters).
    auto fact = [&](folionym_fact f) { return tidy(clean_fact(folionym_doc_fact(doc, f))); };
    if (need[F_AUTHOR]) value[F_AUTHOR] = fact(FOLIONYM_FACT_AUTHOR);
    if (need[F_NUMBER]) value[F_NUMBER] = fact(FOLIONYM_FACT_NUMBER);
    if (need[F_KIND]) value[F_KIND] = fact(FOLIONYM_FACT_KIND);
    const std::string path = s.path;
    size_t slash = path.rfind('/');
    value[F_STEM] = without_pdf(slash == std::string::npos ? path : path.substr(slash + 1));

    bool any = false, asked = false;
    for (int k = 0; k < F_STEM; k++) {
        any |= need[k] && !value[k].empty();
        asked |= need[k];
    }
    if (!any && asked) {
        s.reason = "no meaningful name: the format's fields are empty";
        return;
    }
    // An empty field takes the text after it along ("{year} - {title}"
    // without a year is "Title"), the last one the text before it.
    size_t last = 0;
    for (size_t i = 0; i < parts.size(); i++)
        if (parts[i].field) last = i;
    auto empty_field = [&](size_t i) { return parts[i].field && value[parts[i].kind].empty(); };
    std::string name;
    for (size_t i = 0; i < parts.size(); i++) {
        const part &p = parts[i];
        if (p.field) {
            name += value[p.kind];
            continue;
        }
        if (i > 0 && i - 1 != last && empty_field(i - 1)) continue;
        if (i + 1 == last && empty_field(last)) continue;
        name += p.text;
    }
    name = cut_name(tidy(name), n.max_length ? n.max_length : kFormatMaxBytes);
    if (name.empty()) {
        s.reason = "no meaningful name: the format gives an empty name";
        return;
    }
    s.ok = true;
    s.name = name + ".pdf";
    s.source = "format";
}
