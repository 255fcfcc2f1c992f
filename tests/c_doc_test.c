/* c_doc_test.c - a C program against the shared library's document
   handles and status codes, run from threads whose stack is small: the
   stack size comes from the first argument in KiB, or is 64 KiB.  Each
   thread writes a PDF of its own, opens it, reads every field, asks for
   the names and facts, and closes it; a missing file and a text file
   fail with their codes; then the file is renamed and a folder batched. */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <folionym/doc.h>

#define THREADS 4

struct job {
    char dir[64];
    int id;
    int failed; /* the first check that failed, 0 for none */
};

/* A one-page PDF whose cross-reference offsets are left for the reader
   to find again, as damaged files need. */
static const char kPdf[] =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
    " /Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
    "4 0 obj << /Length 109 >> stream\n"
    "BT /F1 24 Tf 72 700 Td (Quarterly Figures) Tj /F1 12 Tf 0 -40 Td (by Jane Doe) Tj 0 -20 Td (March 2021) Tj ET\n"
    "endstream endobj\n"
    "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
    "6 0 obj << /Title (Quarterly Figures) /CreationDate (D:20210305120000) >> endobj\n"
    "trailer << /Root 1 0 R /Info 6 0 R >>\n"
    "%%EOF\n";

static int write_file(const char *path, const char *bytes)
{
    FILE *f = fopen(path, "wb");
    if (!f) return 0;
    int ok = fputs(bytes, f) >= 0;
    return fclose(f) == 0 && ok;
}

#define CHECK(n, cond)                                                                                \
    do {                                                                                              \
        if (!(cond)) {                                                                                \
            j->failed = (n);                                                                          \
            return NULL;                                                                              \
        }                                                                                             \
    } while (0)

static void *run(void *arg)
{
    struct job *j = arg;
    char path[128];
    folionym_status st = FOLIONYM_BAD_ARGUMENT;
    snprintf(path, sizeof path, "%s/doc%d.pdf", j->dir, j->id);
    CHECK(1, write_file(path, kPdf));
    unsigned flags = (j->id % 2) ? FOLIONYM_SMART : 0u;
    folionym_doc *doc = folionym_open(path, flags | FOLIONYM_OPEN_LAYOUT, &st);
    CHECK(2, doc && st == FOLIONYM_OK);
    CHECK(3, strcmp(folionym_doc_title(doc), "Quarterly Figures") == 0);
    CHECK(4, strcmp(folionym_doc_version(doc), "1.4") == 0);
    CHECK(5, folionym_doc_page_count(doc) == 1 && folionym_doc_encrypted(doc) == 0);
    CHECK(6, folionym_doc_line_count(doc) == 3 && folionym_doc_line_size(doc, 0) == 24.0);
    CHECK(7, strcmp(folionym_doc_line_text(doc, 1), "by Jane Doe") == 0);
    CHECK(8, folionym_doc_layout_count(doc) == 3);
    CHECK(9, folionym_doc_layout_value(doc, 0, FOLIONYM_LAYOUT_Y) == 92.0);
    CHECK(10, strcmp(folionym_doc_layout_font(doc, 0), "Helvetica") == 0);
    for (int s = 0; s <= 2; s++) {
        const char *name = folionym_doc_name(doc, s | (int)flags);
        CHECK(11, *name && strstr(name, "Quarterly Figures") && strcmp(folionym_doc_source(doc, s | (int)flags), "") != 0);
    }
    CHECK(12, strcmp(folionym_doc_name(doc, FOLIONYM_DATE_TITLE | (int)flags), "2021-03-05 Quarterly Figures.pdf") == 0);
    CHECK(13, strcmp(folionym_doc_fact(doc, FOLIONYM_FACT_PRINTED_DATE), "2021-03") == 0);
    CHECK(14, strcmp(folionym_doc_fact(doc, FOLIONYM_FACT_AUTHOR), "Jane Doe") == 0 &&
                  strcmp(folionym_doc_fact_source(doc, FOLIONYM_FACT_AUTHOR), "page") == 0);
    /* A strategy of the other mode is refused and says so. */
    CHECK(15, !*folionym_doc_name(doc, FOLIONYM_TITLE | (int)(flags ^ FOLIONYM_SMART)));
    CHECK(16, folionym_last_status() == FOLIONYM_BAD_ARGUMENT);
    folionym_close(doc);

    snprintf(path, sizeof path, "%s/missing%d.pdf", j->dir, j->id);
    CHECK(17, !folionym_open(path, flags, &st) && st == FOLIONYM_NOT_FOUND);
    CHECK(18, folionym_last_status() == FOLIONYM_NOT_FOUND);
    CHECK(19, strstr(folionym_last_error(), "failed to parse PDF: ") == folionym_last_error());
    snprintf(path, sizeof path, "%s/text%d.pdf", j->dir, j->id);
    CHECK(20, write_file(path, "just some text, no PDF at all\n"));
    CHECK(21, !folionym_open(path, flags, &st) && st == FOLIONYM_NOT_PDF);
    CHECK(22, !*folionym_suggest(path, (int)flags) && folionym_last_status() == FOLIONYM_NOT_PDF);

    /* The old exports on the same small stack: a rename, and a batch of
       a folder of its own. */
    snprintf(path, sizeof path, "%s/doc%d.pdf", j->dir, j->id);
    CHECK(23, folionym_rename(path, (int)flags, NULL) == 1 && strstr(folionym_last_result_path(), "Quarterly"));
    char folder[96];
    snprintf(folder, sizeof folder, "%s/in%d", j->dir, j->id);
    CHECK(24, mkdir(folder, 0755) == 0);
    snprintf(path, sizeof path, "%s/scan.pdf", folder);
    CHECK(25, write_file(path, kPdf));
    CHECK(26, folionym_batch(folder, NULL, (int)flags) == 1 && folionym_last_status() == FOLIONYM_OK);
    return NULL;
}

int main(int argc, char **argv)
{
    size_t kib = argc > 1 ? (size_t)atoi(argv[1]) : 64;
    char dir[] = "/tmp/folionym-c-doc-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (pthread_attr_setstacksize(&attr, kib * 1024) != 0) return 2;
    struct job jobs[THREADS];
    pthread_t threads[THREADS];
    int status = 0;
    for (int i = 0; i < THREADS; i++) {
        snprintf(jobs[i].dir, sizeof jobs[i].dir, "%s", dir);
        jobs[i].id = i;
        jobs[i].failed = 0;
        int rc = pthread_create(&threads[i], &attr, run, &jobs[i]);
        if (rc != 0) {
            fprintf(stderr, "cannot start a thread with a %zu KiB stack: %s\n", kib, strerror(rc));
            return 3;
        }
    }
    for (int i = 0; i < THREADS; i++) {
        pthread_join(threads[i], NULL);
        if (jobs[i].failed) {
            fprintf(stderr, "thread %d (%s): check %d failed; last error: %s\n", i,
                    i % 2 ? "smart" : "plain", jobs[i].failed, folionym_last_error());
            status = 4;
        }
    }
    pthread_attr_destroy(&attr);
    if (folionym_status_text(FOLIONYM_NEEDS_PASSWORD)[0] == '\0' ||
        strcmp(folionym_status_text((folionym_status)999), "unknown status") != 0)
        status = 5;
    char cmd[96];
    snprintf(cmd, sizeof cmd, "rm -rf '%s'", dir);
    if (system(cmd) != 0) status = 6;
    if (!status) puts("ok");
    return status;
}
