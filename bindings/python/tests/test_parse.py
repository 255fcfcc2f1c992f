"""parse(): the reader's record read through the ctypes mirror, which must
match the C layout byte for byte."""

import dataclasses
import os
import shutil
import subprocess

import pytest

import folionym
from folionym import _lib
from conftest import EXAMPLES, REPO, one_page_pdf, page_pdf


def test_parse_fields_of_the_samples():
    cases = {
        "scan0001.pdf": dict(
            title="Annual Report 2025",
            creation_date="D:20250314093000+01'00'",
            mod_date="",
            version="1.7",
            encrypted=False,
            page_count=1,
            lines=(
                ("ACME Holdings plc", 11.0),
                ("Annual Report 2025", 22.0),
                ("Chairman's statement", 11.0),
            ),
        ),
        # A title outside ASCII comes back as the same text.
        "scan0002.pdf": dict(
            title="Minutes · Board Meeting",
            creation_date="D:20240105",
            page_count=1,
            lines=(("Minutes of the Board Meeting", 18.0), ("Held on 5 January 2024", 11.0)),
        ),
        # Two pages, no Info dictionary.
        "document.pdf": dict(
            title="",
            creation_date="",
            page_count=2,
            lines=tuple(
                (text, 12.0)
                for text in (
                    "Packing list for the summer trip",
                    "Tent, stove, two sleeping bags",
                    "Rain jackets and boots",
                    "First aid kit",
                    "Page two: maps and tickets",
                    "Train leaves at 7:40",
                )
            ),
        ),
    }
    for name, want in cases.items():
        got = folionym.parse(os.path.join(EXAMPLES, name))
        for field, value in want.items():
            assert getattr(got, field) == value, (name, field)
        # The smart reading differs only on files that are not as written.
        assert folionym.parse(os.path.join(EXAMPLES, name), smart=True) == got


def test_parse_result_is_frozen():
    got = folionym.parse(os.path.join(EXAMPLES, "scan0001.pdf"))
    with pytest.raises(dataclasses.FrozenInstanceError):
        got.title = "x"
    assert isinstance(got.lines, tuple) and isinstance(got.lines[0], tuple)
    hash(got)


def test_parse_of_a_file_naming_an_encrypt_dictionary(tmp_path):
    path = tmp_path / "locked.pdf"
    path.write_bytes(
        one_page_pdf(
            "Secret",
            extra_trailer="/Encrypt << /Filter /Standard /V 1 /R 2 /P -4 "
            "/O <00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff> "
            "/U <00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff> >> "
            "/ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]",
        )
    )
    assert folionym.parse(path).encrypted is True
    assert folionym.parse(os.path.join(EXAMPLES, "scan0001.pdf")).encrypted is False


def test_parse_fills_all_two_hundred_lines(tmp_path):
    # More lines than the record holds: the last slot is read, none past it.
    content = "BT /F1 10 Tf 72 780 Td " + " ".join(
        "(Line %d) Tj 0 -3 Td" % i for i in range(260)
    ) + " ET"
    path = tmp_path / "long.pdf"
    path.write_bytes(page_pdf(content))
    got = folionym.parse(path)
    assert len(got.lines) == _lib.PPDF_MAX_LINES
    assert got.lines[0] == ("Line 0", 10.0)
    assert got.lines[-1] == ("Line 199", 10.0)


def test_parse_refuses_what_is_not_a_pdf_file(tmp_path):
    text = tmp_path / "notes.pdf"
    text.write_text("plain text\n")
    fifo = tmp_path / "pipe.pdf"
    os.mkfifo(fifo)
    cases = {
        tmp_path / "missing.pdf": "cannot read",
        text: "not a PDF or unreadable",
        tmp_path: "not a regular file",
        # A FIFO would block the reader forever; it is never opened.
        fifo: "not a regular file",
    }
    for path, message in cases.items():
        with pytest.raises(folionym.Error, match=message):
            folionym.parse(path)


def _compiler():
    for name in (os.environ.get("CC", ""), "cc", "gcc", "clang"):
        if name and shutil.which(name):
            return name
    pytest.skip("no C compiler to read the C layout with")


def test_constants_match_the_c_headers(tmp_path):
    # The C compiler prints the flags, the strategies, the line limit and
    # every status code straight from the headers.
    names = ["FOLIONYM_SMART", "FOLIONYM_OPEN_LAYOUT", "PPDF_MAX_LINES", "FOLIONYM_TITLE",
             "FOLIONYM_FIRST_LINE", "FOLIONYM_DATE_TITLE"]
    names += ["FOLIONYM_" + s.name for s in folionym.Status]
    source = ["#include <stdio.h>", '#include <folionym/doc.h>', '#include <folionym/pdf_parse.h>',
              "int main(void) {"]
    source += ['printf("%%d\\n", (int)%s);' % n for n in names]
    source += ["return 0; }"]
    (tmp_path / "values.c").write_text("\n".join(source) + "\n")
    exe = tmp_path / "values"
    subprocess.run(
        [_compiler(), "-I", os.path.join(REPO, "include"), str(tmp_path / "values.c"),
         "-o", str(exe)],
        check=True,
    )
    numbers = [int(v) for v in subprocess.run(
        [str(exe)], check=True, capture_output=True, text=True).stdout.split()]
    want = [folionym.SMART, _lib.OPEN_LAYOUT, _lib.PPDF_MAX_LINES]
    want += [int(s) for s in (folionym.Strategy.TITLE, folionym.Strategy.FIRST_LINE,
                              folionym.Strategy.DATE_TITLE)]
    want += [int(s) for s in folionym.Status]
    assert numbers == want
