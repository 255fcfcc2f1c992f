"""suggest, rename and batch from Python on copies of the sample PDFs,
with the library's own messages when they fail."""

import os
import pathlib

import pytest

import folionym
from conftest import SAMPLES, one_page_pdf

# The plain strategies' names for each sample, as the library gives them.
PLAIN_NAMES = {
    "title": {
        "document.pdf": "Packing list for the summer trip.pdf",
        "download(3).pdf": "Invoice 42.pdf",
        "scan0001.pdf": "Annual Report 2025.pdf",
        "scan0002.pdf": "Minutes · Board Meeting.pdf",
    },
    "first-line": {
        "document.pdf": "Packing list for the summer trip.pdf",
        "download(3).pdf": "Northwind Traders, 12 Harbour Road.pdf",
        "scan0001.pdf": "ACME Holdings plc.pdf",
        "scan0002.pdf": "Minutes of the Board Meeting.pdf",
    },
    "date+title": {
        "document.pdf": "Packing list for the summer trip.pdf",
        "download(3).pdf": "Invoice 42.pdf",
        "scan0001.pdf": "2025-03-14 Annual Report 2025.pdf",
        "scan0002.pdf": "2024-01-05 Minutes · Board Meeting.pdf",
    },
}


@pytest.mark.parametrize("strategy", sorted(PLAIN_NAMES))
def test_suggest_plain_names_every_sample(samples, strategy):
    for name in SAMPLES:
        got = folionym.suggest(samples / name, strategy=strategy, smart=False)
        assert got == PLAIN_NAMES[strategy][name], name
    # Suggesting moves nothing.
    assert sorted(os.listdir(samples)) == sorted(SAMPLES)


@pytest.mark.parametrize(
    "spelling",
    ["first-line", "FIRST_LINE", "first_line", folionym.Strategy.FIRST_LINE, 1],
)
def test_strategy_spellings_reach_the_same_strategy(samples, spelling):
    got = folionym.suggest(samples / "scan0001.pdf", strategy=spelling, smart=False)
    assert got == "ACME Holdings plc.pdf"


@pytest.mark.parametrize("bad", ["bogus", "", 3, -1, folionym.SMART])
def test_unknown_strategy_is_refused_before_the_library(samples, bad):
    with pytest.raises(ValueError):
        folionym.suggest(samples / "scan0001.pdf", strategy=bad)


def test_strategy_of_a_wrong_type_is_refused(samples):
    for bad in (None, 1.0, True):
        with pytest.raises(TypeError):
            folionym.suggest(samples / "scan0001.pdf", strategy=bad)


def test_smart_is_the_default_and_names_every_sample(samples):
    for name in SAMPLES:
        got = folionym.suggest(samples / name)
        assert got.endswith(".pdf") and len(got) > 4 and "/" not in got, (name, got)


# Files the smart reading names otherwise than the plain one: page text,
# Info dictionary, plain name, smart name (None: refused as meaningless).
SMART_CASES = [
    ("Quarterly figures", "/Title (Untitled)", "Untitled.pdf", "Quarterly figures.pdf"),
    ("Quarterly figures", "/Title (scan0001.pdf)", "scan0001.pdf", "Quarterly figures.pdf"),
    ("AB", "", "AB.pdf", None),
]


@pytest.mark.parametrize("text,info,plain,smart", SMART_CASES)
def test_smart_flag_reaches_the_library(tmp_path, text, info, plain, smart):
    path = tmp_path / "scan.pdf"
    path.write_bytes(one_page_pdf(text, info=info))
    assert folionym.suggest(path, smart=False) == plain
    if smart is None:
        with pytest.raises(folionym.Error, match="no meaningful name"):
            folionym.suggest(path, smart=True)
        return
    assert folionym.suggest(path, smart=True) == smart
    assert folionym.rename(path, output_dir=tmp_path / "out") == str(tmp_path / "out" / smart)
    (tmp_path / "again").mkdir()
    (tmp_path / "again" / "scan.pdf").write_bytes(one_page_pdf(text, info=info))
    assert folionym.batch(tmp_path / "again") == (1, "renamed 1 file(s)")
    assert os.listdir(tmp_path / "again") == [smart]


@pytest.mark.parametrize("kind", [str, pathlib.Path, os.fsencode])
def test_every_path_kind_is_accepted(samples, kind):
    assert folionym.suggest(kind(str(samples / "scan0001.pdf")), smart=False) == (
        "Annual Report 2025.pdf"
    )


def test_path_with_a_nul_byte_is_refused(samples):
    with pytest.raises(ValueError):
        folionym.suggest(str(samples / "scan0001.pdf") + "\0.pdf")


def test_errors_carry_the_library_message(samples, tmp_path):
    missing = tmp_path / "missing.pdf"
    with pytest.raises(folionym.Error) as err:
        folionym.suggest(missing, smart=False)
    assert str(err.value) == "failed to parse PDF: %s (not a PDF or unreadable)" % missing

    text = tmp_path / "notes.pdf"
    text.write_text("just some notes\n")
    with pytest.raises(folionym.Error, match="not a PDF or unreadable"):
        folionym.rename(text, smart=False)
    assert text.exists()

    # An output directory that cannot be made: a file stands in its way.
    blocker = tmp_path / "blocker"
    blocker.write_text("x")
    with pytest.raises(folionym.Error, match="cannot create output directory"):
        folionym.rename(samples / "scan0001.pdf", smart=False, output_dir=blocker / "out")
    assert (samples / "scan0001.pdf").exists()


def test_rename_returns_the_new_path(samples, tmp_path):
    new = folionym.rename(samples / "scan0001.pdf", smart=False)
    assert new == str(samples / "Annual Report 2025.pdf")
    assert os.path.isfile(new) and not (samples / "scan0001.pdf").exists()

    out = tmp_path / "sorted" / "deeper"
    new = folionym.rename(
        samples / "download(3).pdf", strategy="first-line", smart=False, output_dir=out
    )
    assert new == str(out / "Northwind Traders, 12 Harbour Road.pdf")
    assert os.path.isfile(new)


def test_rename_of_a_second_file_with_the_same_name_gets_a_suffix(samples):
    twin = samples / "scan0001 copy.pdf"
    twin.write_bytes((samples / "scan0001.pdf").read_bytes())
    first = folionym.rename(samples / "scan0001.pdf", smart=False)
    second = folionym.rename(twin, smart=False)
    assert os.path.basename(first) == "Annual Report 2025.pdf"
    assert os.path.basename(second) == "Annual Report 2025-2.pdf"
    assert os.path.isfile(first) and os.path.isfile(second)


def test_rename_path_opens_again_in_a_directory_that_is_not_utf8(tmp_path):
    odd = os.path.join(os.fsencode(tmp_path), b"caf\xe9")
    os.mkdir(odd)
    with open(os.path.join(odd, b"scan.pdf"), "wb") as f:
        f.write(one_page_pdf("Quarterly figures"))
    new = folionym.rename(os.path.join(odd, b"scan.pdf"), smart=False)
    assert os.path.isfile(new)
    assert os.fsencode(new) == os.path.join(odd, b"Quarterly figures.pdf")


def test_batch_renames_every_sample_into_the_output_dir(samples, tmp_path):
    out = tmp_path / "out"
    count, status = folionym.batch(samples, output_dir=out, smart=False)
    assert (count, status) == (4, "renamed 4 file(s)")
    assert sorted(os.listdir(out)) == sorted(PLAIN_NAMES["title"].values())
    assert os.listdir(samples) == []


def test_batch_counts_failures_in_its_status(samples):
    (samples / "broken.pdf").write_text("not a pdf")
    count, status = folionym.batch(samples, strategy=folionym.Strategy.DATE_TITLE, smart=False)
    assert (count, status) == (4, "renamed 4 file(s), 1 failed")
    assert (samples / "2025-03-14 Annual Report 2025.pdf").exists()
    assert (samples / "broken.pdf").exists()


def test_batch_that_renames_nothing_raises_with_the_status(tmp_path):
    with pytest.raises(folionym.Error, match="no PDF files found in"):
        folionym.batch(tmp_path, smart=False)
    with pytest.raises(folionym.Error, match="cannot open directory"):
        folionym.batch(tmp_path / "absent", output_dir=tmp_path / "out", smart=False)
