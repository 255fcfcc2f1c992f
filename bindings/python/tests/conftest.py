"""Shared fixtures: the package and library under test, copies of the
sample PDFs, and a small writer of PDF files with correct offsets."""

import os
import shutil
import sys

import pytest

PACKAGE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO = os.path.dirname(os.path.dirname(PACKAGE_DIR))
EXAMPLES = os.path.join(REPO, "examples")

# scripts/test.sh names the freshly built library; a developer running
# pytest by hand gets the plain test build.
os.environ.setdefault(
    "FOLIONYM_LIBRARY", os.path.join(REPO, "build", "test-plain", "libfolionym.so")
)
sys.path.insert(0, PACKAGE_DIR)

SAMPLES = ("document.pdf", "download(3).pdf", "scan0001.pdf", "scan0002.pdf")


@pytest.fixture
def samples(tmp_path):
    """A directory holding copies of the sample PDFs (never the originals:
    the calls under test move files)."""
    inbox = tmp_path / "inbox"
    inbox.mkdir()
    for name in SAMPLES:
        shutil.copy(os.path.join(EXAMPLES, name), inbox / name)
    return inbox


def pdf_bytes(objects, trailer):
    """A PDF file of the numbered objects (number -> body text) with a
    cross-reference table whose offsets are right, and the given trailer
    entries."""
    out = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (num, objects[num].encode("latin-1"))
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        if num in offsets:
            out += b"%010d 00000 n \n" % offsets[num]
        else:
            out += b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (
        size,
        trailer.encode("latin-1"),
        xref,
    )
    return bytes(out)


def page_pdf(content, info="", extra_trailer=""):
    """One page with the given content stream, font F1 being Helvetica, with
    an optional Info dictionary body and trailer entries."""
    objects = {
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        4: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        5: "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    }
    trailer = "/Root 1 0 R " + extra_trailer
    if info:
        objects[6] = "<< %s >>" % info
        trailer += " /Info 6 0 R"
    return pdf_bytes(objects, trailer)


def one_page_pdf(text, info="", extra_trailer=""):
    """One page showing one line of text in 14 pt Helvetica."""
    return page_pdf("BT /F1 14 Tf 72 720 Td (%s) Tj ET" % text, info, extra_trailer)
