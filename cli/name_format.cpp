// name_format.cpp - fills --format templates with the fields that the
// library's strategies give, one call per strategy the template needs.
#include "name_format.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

#include "folionym.h"
#include "suggest_pool.h"

namespace {

enum field_kind { F_TITLE, F_FIRST_LINE, F_DATE, F_YEAR, F_STEM, F_COUNT };

constexpr struct {
    const char *name;
    field_kind kind;
} kFields[] = {
    {"title", F_TITLE}, {"first-line", F_FIRST_LINE}, {"date", F_DATE}, {"year", F_YEAR}, {"stem", F_STEM},
};

// Fields that users know from other naming tools but that the library's
// interface does not give: a byline or Info author, the document's kind
// and an issue or invoice number.
constexpr const char *kUnavailable[] = {"author", "kind", "number"};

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
        if (!known) {
            for (const char *u : kUnavailable)
                if (name == u) return "{" + name + "} is not available: the reader gives no " + name;
            return "unknown field {" + name + "} (title, first-line, date, year, stem)";
        }
        if (!lit.empty()) parts.push_back({false, F_TITLE, lit});
        lit.clear();
        parts.push_back(p);
        fields++;
        i = close;
    }
    if (!lit.empty()) parts.push_back({false, F_TITLE, lit});
    if (!fields) return "no field (title, first-line, date, year, stem)";
    return "";
}

std::string without_pdf(const std::string &name)
{
    size_t n = name.size();
    return n >= 4 && !strcasecmp(name.c_str() + n - 4, ".pdf") ? name.substr(0, n - 4) : name;
}

// The name of one strategy without ".pdf" into out ("" when the document
// gives none) and its source; false with s.reason when the file itself
// fails (unreadable, no PDF, encrypted).
bool library_field(const std::string &path, int strategy, std::string &out, std::string &source, suggestion &s)
{
    const char *name = folionym_suggest(path.c_str(), strategy);
    if (*name) {
        out = without_pdf(name);
        source = folionym_last_source();
        return true;
    }
    std::string message = folionym_last_error();
    std::string reason = failure_reason(path, strategy, message);
    if (reason != message) {
        s.reason = reason;
        return false;
    }
    out.clear();
    source.clear();
    return true;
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

void format_suggest(const std::string &path, const naming &n, suggestion &s)
{
    std::vector<part> parts;
    s.reason = split(n.format, parts);
    if (!s.reason.empty()) return;
    bool need[F_COUNT] = {};
    for (const part &p : parts)
        if (p.field) need[p.kind] = true;
    int mode = n.strategy & FOLIONYM_SMART;
    std::string value[F_COUNT], source;
    // A template of {stem} alone still names PDFs only.
    if (need[F_TITLE] || !(need[F_FIRST_LINE] || need[F_DATE] || need[F_YEAR]))
        if (!library_field(path, mode | FOLIONYM_TITLE, value[F_TITLE], source, s)) return;
    if (need[F_FIRST_LINE] && !library_field(path, mode | FOLIONYM_FIRST_LINE, value[F_FIRST_LINE], source, s))
        return;
    if (need[F_DATE] || need[F_YEAR]) {
        std::string dated;
        if (!library_field(path, mode | FOLIONYM_DATE_TITLE, dated, source, s)) return;
        value[F_DATE] = date_in(dated, source);
        value[F_YEAR] = value[F_DATE].substr(0, 4);
    }
    size_t slash = path.rfind('/');
    value[F_STEM] = without_pdf(slash == std::string::npos ? path : path.substr(slash + 1));

    bool any = false;
    for (int k = 0; k < F_STEM; k++) any |= need[k] && !value[k].empty();
    if (!any && (need[F_TITLE] || need[F_FIRST_LINE] || need[F_DATE] || need[F_YEAR])) {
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
