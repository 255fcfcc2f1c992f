// smart_invoice.cpp - names invoices, quotes and receipts by what they
// are: the kind word the page shows in its language, the number beside
// it and the sender ("Invoice 4711 ACME", "Devis 24 Entreprise").  Their
// largest text is a word like "INVOICE" or the sender's name, neither of
// which names the one document.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "front/smart_internal.h"
#include "layout/layout.h"

namespace {

// The kinds of business papers, as their headings write them.
constexpr const char *kKinds[] = {
    "invoice", "tax invoice", "proforma invoice", "pro forma invoice", "credit note", "receipt",
    "quote", "quotation", "estimate", "purchase order", "delivery note", "rechnung", "gutschrift",
    "angebot", "quittung", "lieferschein", "kostenvoranschlag", "facture", "devis", "avoir",
    "bon de commande", "bon de livraison", "factuur", "offerte", "fattura", "preventivo", "ricevuta",
    "factura", "presupuesto", "recibo", "albarán", "faktura", "kvitto", "offert", "rachunek",
};

// Labels of the document's number after the kind word: "No. 4711",
// "n° 24", "Nr. 12", "Number: 4711", "#4711".
constexpr const char *kNumberLabels[] = {
    "no.", "no", "nr.", "nr", "n°", "nº", "n.", "#", "number", "nummer", "numéro", "numero", "núm.",
    "num.", "ref.", "id", "n",
};

// Labels that name the kind and the number in one ("Rechnungsnummer:
// 2024-017", "numéro de facture 12").
constexpr const char *kNumberWords[] = {
    "rechnungsnummer", "rechnungsnr.", "rechnungs-nr.", "angebotsnummer", "angebotsnr.",
    "factuurnummer", "fakturanummer", "numéro de facture", "n° de facture", "numéro de devis",
    "número de factura", "numero fattura",
};

constexpr int kSenderWords = 5;

// Bytes of the kind word that s starts with (a whole word), or 0.
size_t kind_at(const char *s)
{
    size_t best = 0;
    for (const char *k : kKinds) {
        size_t n = strlen(k);
        if (strncasecmp(s, k, n) == 0 && !ascii_alpha(static_cast<uint8_t>(s[n])) && n > best) best = n;
    }
    return best;
}

const char *skip_spaces(const char *s)
{
    while (*s == ' ' || *s == ':') s++;
    return s;
}

// After a kind word: an optional number label and the number, a token
// with a digit that is not a date ("4711", "2017-0042", "F-123").  Writes
// the number (without "#") and returns where it ends, or nullptr.
const char *number_after(const char *s, char *num, size_t cap)
{
    s = skip_spaces(s);
    for (const char *l : kNumberLabels) {
        size_t n = strlen(l);
        if (strncasecmp(s, l, n) == 0 && !ascii_alpha(static_cast<uint8_t>(s[n]))) {
            s = skip_spaces(s + n);
            break;
        }
    }
    if (*s == '#') s++;
    size_t n = strcspn(s, " ,;");
    bool digit = false;
    int dots = 0;
    for (size_t i = 0; i < n; i++) {
        digit = digit || ch_digit(static_cast<uint8_t>(s[i]));
        dots += s[i] == '.' || s[i] == '/';
    }
    if (!digit || dots >= 2 || n == 0 || n >= cap) return nullptr;
    memcpy(num, s, n);
    num[n] = '\0';
    return s + n;
}

// The kind word as a name writes it: capitals only at the start.
void kind_word(const char *s, size_t n, char *out, size_t cap)
{
    bool caps = true;
    for (size_t i = 0; i < n; i++)
        if (ascii_lower(static_cast<uint8_t>(s[i]))) caps = false;
    size_t k = 0;
    for (size_t i = 0; i < n && k + 1 < cap; i++) {
        uint8_t c = static_cast<uint8_t>(s[i]);
        out[k++] = static_cast<char>(caps && i > 0 && c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    out[k] = '\0';
}

} // namespace

int business_name(const lay_text *lay, char (*cands)[kNameBufSize], int ncands, char out[kNameBufSize])
{
    if (!lay || lay->line_count <= 0) return 0;
    int count = lay->line_count < LAY_MAX_LINES ? lay->line_count : LAY_MAX_LINES;
    int32_t page = lay->lines[0].page;
    char kind[64] = "", num[64] = "";
    for (int i = 0; i < count && lay->lines[i].page == page && (!kind[0] || !num[0]); i++) {
        const char *t = lay->lines[i].text;
        for (const char *w : kNumberWords) {
            char n[64];
            size_t wl = strlen(w);
            if (!num[0] && strncasecmp(t, w, wl) == 0 && number_after(t + wl, n, sizeof n))
                snprintf(num, sizeof num, "%s", n);
        }
        size_t k = kind_at(t);
        if (!k) continue;
        const char *rest = skip_spaces(t + k);
        char n[64];
        const char *end = number_after(rest, n, sizeof n);
        // The heading: the kind word alone, or with its number only.
        bool heading = !*rest || (end && !*skip_spaces(end));
        if (heading && !kind[0]) kind_word(t, k, kind, sizeof kind);
        if (end && !num[0]) snprintf(num, sizeof num, "%s", n);
    }
    if (!kind[0] || !num[0]) return 0;
    // The sender: the first title candidate that is not the kind heading
    // nor a sentence ("Thank you for your business."), a short name
    // without digits; of a letterhead's line its part before the address
    // ("Northwind Traders, 12 Harbour Road").
    char sender[kNameBufSize] = "";
    for (int i = 0; i < ncands && !sender[0]; i++) {
        const char *c = cands[i];
        size_t n = strcspn(c, ",");
        while (n > 0 && c[n - 1] == ' ') n--;
        if (n == 0 || kind_at(c) || c[n - 1] == '.' || c[n - 1] == '!' || c[n - 1] == ':') continue;
        int words = 1;
        bool other = false;
        for (size_t k = 0; k < n; k++) {
            words += c[k] == ' ';
            other = other || ch_digit(static_cast<uint8_t>(c[k])) || c[k] == '@';
        }
        if (other || words > kSenderWords) continue;
        memcpy(sender, c, n);
        sender[n] = '\0';
        if (smart_refusal(sender)) sender[0] = '\0';
    }
    snprintf(out, kNameBufSize, "%s %s%s%.*s", kind, num, sender[0] ? " " : "", 160, sender);
    return 1;
}
