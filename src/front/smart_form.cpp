// smart_form.cpp - names tax and government forms by what they are: the
// form's label and number, its title and its year ("Form W-2 Wage and
// Tax Statement 2013", "Cerfa 13750*05 Demande de ...").  A form's page is
// mostly small labels in boxes; its number is set large at a corner with
// the title beside it, and the largest text alone is the number or the
// year, neither of which names the form.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "front/smart_internal.h"
#include "layout/layout.h"

namespace {

// The words that label a form's number, in the languages of the forms.
constexpr const char *kLabels[] = {
    "form", "formular", "formulaire", "formulario", "formulier", "modulo", "modelo", "blankett",
    "formulář", "formularz", "cerfa", "vordruck",
};

// What stands between the label and the number: "Cerfa n° 13750*05",
// "Formular Nr. 12".
constexpr const char *kNumberMarks[] = {"n°", "nº", "no.", "nr.", "nr", "no", "n"};

// The number is set this much larger than the body text (the labels of
// the boxes); the title and the year stand within this many of the
// number's sizes above or below it.
constexpr double kLarger = 1.3;
constexpr double kBand = 2.5;
constexpr size_t kMaxId = 24;

// The body text's size: the size most lines of the page are set in, in
// half points up to 100 points, the smaller one of a tie.
double body_size(const lay_line *lines, int count)
{
    constexpr int kBins = 200;
    int bins[kBins] = {};
    for (int i = 0; i < count; i++) {
        const double half = lines[i].size * 2;
        if (half >= 0.5 && half < kBins - 0.5) bins[static_cast<int>(std::lround(half))]++;
    }
    int best = 0;
    for (int b = 1; b < kBins; b++)
        if (bins[b] > bins[best]) best = b;
    return best / 2.0;
}

const char *skip_spaces(const char *s)
{
    while (*s == ' ') s++;
    return s;
}

// The label word that s starts with (a whole word): its length, or 0.
size_t label_at(const char *s)
{
    for (const char *w : kLabels) {
        const size_t n = strlen(w);
        if (strncasecmp(s, w, n) == 0 && (s[n] == ' ' || s[n] == '\0' || s[n] == ':')) return n;
    }
    return 0;
}

// A year of its own, 1900 to 2099, filling the token [s, s + n).
bool year_token(const char *s, size_t n)
{
    return n == 4 && (strncmp(s, "19", 2) == 0 || strncmp(s, "20", 2) == 0) && ch_digit(static_cast<uint8_t>(s[2])) &&
           ch_digit(static_cast<uint8_t>(s[3]));
}

// A form's number at s: a token with a digit made of letters, digits
// and "-", "*", "/", "." ("W-2", "1099-MISC", "13750*05", "DS-160"), or a
// short group of capitals before such a token ("A 17", "KG 1").  A year
// alone is none.  Writes the number and returns where it ends, or nullptr.
const char *form_id(const char *s, char id[kMaxId])
{
    s = skip_spaces(s);
    for (const char *m : kNumberMarks) {
        const size_t n = strlen(m);
        if (strncasecmp(s, m, n) == 0 && s[n] == ' ') {
            s = skip_spaces(s + n);
            break;
        }
    }
    auto token = [](const char *p, bool *digit) {
        size_t n = 0;
        *digit = false;
        while (ascii_alpha(static_cast<uint8_t>(p[n])) || ch_digit(static_cast<uint8_t>(p[n])) || p[n] == '-' ||
               p[n] == '*' || p[n] == '/' || p[n] == '.') {
            *digit = *digit || ch_digit(static_cast<uint8_t>(p[n]));
            n++;
        }
        // A point at the end closes a sentence.
        while (n > 0 && p[n - 1] == '.') n--;
        return (p[n] == ' ' || p[n] == '\0' || p[n] == ',' || p[n] == ':') ? n : 0;
    };
    bool digit = false;
    size_t n = token(s, &digit);
    if (n && !digit && n <= 3) {
        // "A 17": capitals, then the number.
        bool caps = true;
        for (size_t i = 0; i < n; i++) caps = caps && s[i] >= 'A' && s[i] <= 'Z';
        bool d2 = false;
        const size_t m = caps && s[n] == ' ' ? token(s + n + 1, &d2) : 0;
        if (m && d2 && !year_token(s + n + 1, m)) n += 1 + m;
        else n = 0;
    } else if (!digit || year_token(s, n)) {
        n = 0;
    }
    if (!n || n >= kMaxId) return nullptr;
    memcpy(id, s, n);
    id[n] = '\0';
    // "13750*05": the form and its edition; the name keeps the form.
    char *star = strchr(id, '*');
    if (star && star > id) *star = '\0';
    return s + n;
}

// A form's number that needs no label: capitals, a hyphen and digits
// ("DS-160", "SS-4", "I-9"), the whole line.
bool coded_number(const char *s)
{
    s = skip_spaces(s);
    size_t caps = 0, digits = 0;
    while (s[caps] >= 'A' && s[caps] <= 'Z') caps++;
    if (caps == 0 || caps > 4 || s[caps] != '-') return false;
    while (ch_digit(static_cast<uint8_t>(s[caps + 1 + digits]))) digits++;
    return digits > 0 && digits <= 5 && !*skip_spaces(s + caps + 1 + digits);
}

// The line nearest to l (by the distance of their starts) among those
// for which pick holds.
template <typename Pick>
int nearest(const lay_line *lines, int count, const lay_line &l, Pick pick)
{
    int best = -1;
    double dist = 0;
    for (int i = 0; i < count; i++) {
        if (&lines[i] == &l || !pick(lines[i])) continue;
        const double d = std::hypot(lines[i].x - l.x, lines[i].y - l.y);
        if (best < 0 || d < dist) {
            best = i;
            dist = d;
        }
    }
    return best;
}

// Text up to a year that stands as a word of its own, which goes to year
// (a tax form's title line often runs on into the year and a note beside
// it: "U.S. Individual Income Tax Return 2013 IRS Use Only").
void cut_at_year(const char *s, char *out, size_t cap, char year[5])
{
    const char *p = s;
    for (; *p; p++) {
        if (p != s && p[-1] != ' ') continue;
        const size_t n = strcspn(p, " ");
        if (year_token(p, n)) {
            if (!year[0]) snprintf(year, 5, "%.4s", p);
            break;
        }
    }
    size_t n = static_cast<size_t>(p - s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == ',' || s[n - 1] == '-')) n--;
    n = utf8_fit(s, n, cap - 1);
    memcpy(out, s, n);
    out[n] = '\0';
}

// Whether the line is a year alone, which goes to year.
bool year_line(const char *s, char year[5])
{
    s = skip_spaces(s);
    const size_t n = strcspn(s, " ");
    if (!year_token(s, n) || *skip_spaces(s + n)) return false;
    if (!year[0]) snprintf(year, 5, "%.4s", s);
    return true;
}

// The size a line's text is set in as its width shows it: a line that
// the layout reading ran together from a note and a large year beside it
// on one baseline takes the year's size, but is as wide as small print.
// Letters are about half as wide as the size; wider scripts keep the size.
double apparent_size(const lay_line &l)
{
    size_t chars = 0;
    for (const char *p = l.text; *p; p++) chars += (static_cast<uint8_t>(*p) & 0xC0) != 0x80;
    return chars ? std::fmin(l.size, 2.2 * l.width / static_cast<double>(chars)) : l.size;
}

// A title's words: letters, no sentence, and text that cleans into a
// meaningful name.
bool title_words(const char *s)
{
    const size_t n = strlen(s);
    int words = 1;
    for (const char *p = s; *p; p++) words += *p == ' ';
    if (n > 0 && s[n - 1] == '.' && words > 6) return false;
    int letters = 0;
    for (const char *p = s; *p; p++) letters += ascii_alpha(static_cast<uint8_t>(*p)) || (*p & 0x80);
    if (letters < 4) return false;
    char cleaned[kNameBufSize];
    smart_clean(s, cleaned);
    return !smart_refusal(cleaned);
}

} // namespace

int form_name(const lay_text *lay, char out[kNameBufSize])
{
    if (!lay || lay->line_count <= 0) return 0;
    const int page = lay->lines[0].page;
    int count = 0;
    while (count < lay->line_count && count < LAY_MAX_LINES && lay->lines[count].page == page) count++;
    const lay_line *lines = lay->lines;
    // Most pages show no label at the start of a line: the body size is
    // worked out for those that do.
    double body = -1;
    char label[16] = "", id[kMaxId] = "", title[kNameBufSize] = "", year[5] = "";
    int id_line = -1, label_line = -1;
    for (int i = 0; i < count && id_line < 0; i++) {
        const char *t = skip_spaces(lines[i].text);
        const size_t k = label_at(t);
        if (!k) continue;
        if (body < 0) body = body_size(lines, count);
        if (body <= 0) return 0;
        const char *end = form_id(t + k, id);
        if (end) {
            // "Form W-4 Employee's Withholding Allowance Certificate": the
            // rest of the line is the title.
            if (lines[i].size < kLarger * body) continue;
            cut_at_year(skip_spaces(end), title, sizeof title, year);
            if (!title_words(title)) title[0] = '\0';
            id_line = label_line = i;
        } else if (!*skip_spaces(t + k)) {
            // The label alone beside or above its number ("Form" small
            // before a large "W-2", "cerfa" over "N° 13750*05").
            const int j = nearest(lines, count, lines[i], [&](const lay_line &l) {
                char tmp[kMaxId];
                const char *e = form_id(l.text, tmp);
                return e && !*skip_spaces(e) && std::fabs(l.y - lines[i].y) < kBand * lines[i].size;
            });
            if (j < 0 || std::fmax(lines[j].size, lines[i].size) < kLarger * body) continue;
            form_id(lines[j].text, id);
            id_line = j;
            label_line = i;
        }
        if (id_line >= 0) snprintf(label, sizeof label, "%.*s", static_cast<int>(k), t);
    }
    // A coded number alone, set well apart from the labels of the boxes.
    for (int i = 0; i < count && id_line < 0; i++) {
        if (!coded_number(lines[i].text)) continue;
        if (body < 0) body = body_size(lines, count);
        if (body <= 0 || lines[i].size < 2 * kLarger * body) continue;
        form_id(lines[i].text, id);
        id_line = label_line = i;
    }
    if (id_line < 0) return 0;
    const lay_line &num = lines[id_line];
    const double reach = kBand * std::fmax(num.size, lines[label_line].size);
    // The title: the largest line of words near the number, and the line
    // of its size under it that continues it.
    int best = -1;
    for (int i = 0; i < count && !title[0]; i++) {
        const lay_line &l = lines[i];
        if (i == id_line || i == label_line || std::fabs(l.y - num.y) > reach) continue;
        const double size = apparent_size(l);
        char head[kNameBufSize], y[5] = "";
        cut_at_year(l.text, head, sizeof head, y);
        if (year_line(l.text, year) || size < kLarger * body || !title_words(head)) continue;
        // Of two lines of one size the upper starts the title.
        const double best_size = best < 0 ? 0 : apparent_size(lines[best]);
        if (best < 0 || size > best_size + 0.5 || (std::fabs(size - best_size) <= 0.5 && l.y < lines[best].y))
            best = i;
    }
    // The year: a line of its own, or the large end of a line that the
    // layout reading ran together with small print beside it.
    for (int i = 0; i < count && !year[0]; i++) {
        if (i == best || std::fabs(lines[i].y - num.y) > reach || year_line(lines[i].text, year)) continue;
        const char *last = strrchr(lines[i].text, ' ');
        if (last && lines[i].size >= kLarger * body) year_line(last, year);
    }
    if (best >= 0) {
        const lay_line &t = lines[best];
        cut_at_year(t.text, title, kNameBufSize / 2, year);
        const int next = best + 1;
        if (next < count && std::fabs(lines[next].size - t.size) <= 0.5 && std::fabs(lines[next].x - t.x) < 1 &&
            lines[next].y > t.y && lines[next].y - t.y < 1.6 * t.size) {
            const size_t n = strlen(title);
            title[n] = ' ';
            cut_at_year(lines[next].text, title + n + 1, kNameBufSize / 2 - 2, year);
        }
    }
    if (!title[0] || !title_words(title)) return 0;
    // The label as a name writes it: "cerfa", a logo in small letters,
    // with its capital.
    if (label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
    // The name is cleaned and cut to its size (at a word) by the caller.
    const bool add_year = year[0] && !has_year(title);
    snprintf(out, kNameBufSize, "%s%s%s %.*s%s%s", label, label[0] ? " " : "", id,
             static_cast<int>(utf8_fit(title, strlen(title), kNameBufSize - 48)), title, add_year ? " " : "",
             add_year ? year : "");
    return 1;
}
