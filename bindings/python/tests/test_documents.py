"""Documents read through the library's handles, and the status codes that
failures carry as Error.code."""

import os

import pytest

import folionym
from folionym import Status
from conftest import EXAMPLES, page_pdf, one_page_pdf

SCAN = os.path.join(EXAMPLES, "scan0001.pdf")


def test_a_document_gives_what_the_calls_give():
    for smart in (False, True):
        with folionym.open(SCAN, smart=smart, layout=True) as doc:
            parsed = folionym.parse(SCAN, smart=smart)
            assert (doc.title, doc.creation_date, doc.mod_date, doc.version, doc.page_count) == (
                parsed.title, parsed.creation_date, parsed.mod_date, parsed.version, parsed.page_count)
            assert doc.lines == parsed.lines
            for strategy in ("title", "first-line", "date+title"):
                assert doc.name(strategy) == folionym.suggest(SCAN, strategy, smart=smart)
            assert doc.source("title") == "info"
            assert doc.fact("date") == "2025-03-14"
            layout = doc.layout_lines
            assert [l.text for l in layout] == [t for t, _ in parsed.lines]
            assert layout[1].size == 22.0 and layout[1].font and layout[1].y > layout[0].y


def test_facts_of_the_first_page(tmp_path):
    path = tmp_path / "invoice.pdf"
    path.write_bytes(page_pdf(
        "BT /F1 20 Tf 72 720 Td (INVOICE) Tj /F1 11 Tf 0 -30 Td (Invoice No. 4711) Tj "
        "0 -20 Td (Northwind Traders) Tj 0 -20 Td (by Jane Doe) Tj ET"))
    with folionym.open(path) as doc:
        assert doc.fact("kind") == "Invoice"
        assert doc.fact("number") == "4711"
        assert doc.fact("author") == "Jane Doe"
        assert doc.name() == "Invoice 4711 Northwind Traders.pdf"
        with pytest.raises(ValueError):
            doc.fact("colour")
    with pytest.raises(ValueError):
        doc.title


def test_failures_carry_their_codes(tmp_path):
    text = tmp_path / "notes.pdf"
    text.write_text("plain text\n")
    locked = tmp_path / "locked.pdf"
    locked.write_bytes(one_page_pdf(
        "Secret",
        extra_trailer="/Encrypt << /Filter /Standard /V 1 /R 2 /P -4 "
        "/O <00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff> "
        "/U <00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff> >> "
        "/ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]"))
    blank = tmp_path / "blank.pdf"
    blank.write_bytes(page_pdf("0 0 m 10 10 l S"))
    cases = [
        (lambda: folionym.suggest(tmp_path / "missing.pdf"), Status.NOT_FOUND),
        (lambda: folionym.suggest(tmp_path), Status.NOT_REGULAR),
        (lambda: folionym.open(text), Status.NOT_PDF),
        (lambda: folionym.parse(tmp_path / "missing.pdf"), Status.NOT_FOUND),
        (lambda: folionym.suggest(locked), Status.NEEDS_PASSWORD),
        (lambda: folionym.open(locked, smart=False).name(), Status.NEEDS_PASSWORD),
        (lambda: folionym.suggest(blank), Status.NO_NAME),
        (lambda: folionym.rename(SCAN, output_dir=text / "sub"), Status.WRITE_FAILED),
        (lambda: folionym.batch(tmp_path / "nowhere"), Status.NOT_LISTED),
    ]
    for call, code in cases:
        with pytest.raises(folionym.Error) as err:
            call()
        assert err.value.code == code, (code, str(err.value))
