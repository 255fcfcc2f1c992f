"""Meaningful names for PDF files, from Python, over libfolionym's C interface.

    import folionym
    print(folionym.suggest("scan0001.pdf"))          # "Annual Report 2025.pdf"
    folionym.rename("scan0001.pdf", output_dir="sorted")
    count, status = folionym.batch("inbox")         # (12, "renamed 12 file(s)")

The library keeps its results in static buffers and is not re-entrant, so
every call here holds one lock for the whole exchange with it: threads may
call freely, one call runs at a time.  A failure raises folionym.Error with
the library's own message.
"""

import ctypes
import dataclasses
import enum
import os
import stat
import threading
from typing import Tuple, Union

from . import _lib

__all__ = [
    "Error",
    "ParseResult",
    "Strategy",
    "SMART",
    "batch",
    "parse",
    "rename",
    "suggest",
]

SMART = _lib.SMART
_c = _lib.load()
_lock = threading.Lock()

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Error(Exception):
    """A call the library refused or could not complete; str() is its message."""


class Strategy(enum.IntEnum):
    """The naming strategies: FOLIONYM_TITLE, FOLIONYM_FIRST_LINE and
    FOLIONYM_DATE_TITLE of folionym.h."""

    TITLE = 0
    FIRST_LINE = 1
    DATE_TITLE = 2


# The spellings the folionym command accepts, and the enum's own names.
_STRATEGY_NAMES = {
    "title": Strategy.TITLE,
    "first-line": Strategy.FIRST_LINE,
    "date+title": Strategy.DATE_TITLE,
}


@dataclasses.dataclass(frozen=True)
class ParseResult:
    """What the reader found in one PDF file."""

    title: str
    creation_date: str
    mod_date: str
    version: str
    encrypted: bool
    page_count: int
    lines: Tuple[Tuple[str, float], ...]


def _text(raw: bytes) -> str:
    """The library's UTF-8 text; stray bytes from odd PDFs become U+FFFD."""
    return raw.decode("utf-8", "replace")


def _path(path: PathArg) -> bytes:
    """A path as the bytes the C library opens, refusing embedded NULs the
    way the os module does (C would quietly cut the path there)."""
    raw = os.fsencode(os.fspath(path))
    if b"\0" in raw:
        raise ValueError("embedded null byte in path: %r" % (raw,))
    return raw


def _mode(strategy: Union[str, int, Strategy], smart: bool) -> int:
    """The library's strategy number, with the smart flag OR-ed in."""
    if isinstance(strategy, str):
        key = strategy.lower()
        if key in _STRATEGY_NAMES:
            value = _STRATEGY_NAMES[key]
        elif key.upper() in Strategy.__members__:
            value = Strategy[key.upper()]
        else:
            raise ValueError(
                "unknown strategy %r (title, first-line or date+title)" % (strategy,)
            )
    elif isinstance(strategy, int) and not isinstance(strategy, bool):
        value = Strategy(strategy)
    else:
        raise TypeError("strategy must be a name or a Strategy, not %r" % (strategy,))
    return int(value) | (SMART if smart else 0)


def suggest(path: PathArg, strategy: Union[str, int, Strategy] = "title", smart: bool = True) -> str:
    """The suggested bare file name for one PDF, such as "Invoice 42.pdf"."""
    raw = _path(path)
    mode = _mode(strategy, smart)
    with _lock:
        name = _c.folionym_suggest(raw, mode) or b""
        if not name:
            raise Error(_text(_c.folionym_last_error() or b""))
    return _text(name)


def rename(
    path: PathArg,
    strategy: Union[str, int, Strategy] = "title",
    smart: bool = True,
    output_dir: Union[PathArg, None] = None,
) -> str:
    """Moves one PDF to its suggested name, next to it or into output_dir
    (created when missing; "-2" and on when the name belongs to another
    file), and returns the new path."""
    raw = _path(path)
    mode = _mode(strategy, smart)
    out = _path(output_dir) if output_dir is not None else None
    with _lock:
        if not _c.folionym_rename(raw, mode, out):
            raise Error(_text(_c.folionym_last_error() or b""))
        dest = _c.folionym_last_result_path() or b""
    # The destination is a path: decoded the way the os module decodes
    # paths, so that it opens again even when its directory is not UTF-8.
    return os.fsdecode(dest)


def batch(
    directory: PathArg,
    output_dir: Union[PathArg, None] = None,
    strategy: Union[str, int, Strategy] = "title",
    smart: bool = True,
) -> Tuple[int, str]:
    """Renames every *.pdf of a directory, in sorted order, into output_dir
    (or the directory itself).  Returns the number renamed and the status,
    such as (3, "renamed 3 file(s), 1 failed").  Raises Error when nothing
    was renamed, as the library counts that a failure (a missing directory,
    no PDF in it, or none that could be named)."""
    raw = _path(directory)
    out = _path(output_dir) if output_dir is not None else None
    mode = _mode(strategy, smart)
    with _lock:
        count = _c.folionym_batch(raw, out, mode)
        status = _text(_c.folionym_last_error() or b"")
    if count <= 0:
        raise Error(status)
    return count, status


def parse(path: PathArg, smart: bool = False) -> ParseResult:
    """What the reader finds in one PDF: Info title and dates, version,
    encryption, page count and the text lines of the first pages with
    their font sizes.  smart reads the file as the smart names do, with
    the reader's extra leniency for files that are not as written."""
    raw = _path(path)
    # Only a regular file is handed to the reader: a FIFO or a device would
    # block or never end.
    try:
        mode = os.stat(raw).st_mode
    except OSError as err:
        raise Error("cannot read %s: %s" % (os.fsdecode(raw), err.strerror)) from None
    if not stat.S_ISREG(mode):
        raise Error("not a regular file: %s" % os.fsdecode(raw))
    # A ctypes Structure instance lives in heap memory, so the 200 KB
    # record never sits on a thread's stack.
    result = _lib.PpdfResult()
    with _lock:
        reader = _c.ppdf_parse_smart if smart else _c.ppdf_parse
        ok = reader(raw, ctypes.byref(result))
    if not ok:
        raise Error("failed to parse PDF: %s (not a PDF or unreadable)" % os.fsdecode(raw))
    count = max(0, min(result.line_count, _lib.PPDF_MAX_LINES))
    return ParseResult(
        title=_text(result.title),
        creation_date=_text(result.creation_date),
        mod_date=_text(result.mod_date),
        version=_text(result.version),
        encrypted=bool(result.encrypted),
        page_count=int(result.page_count),
        lines=tuple(
            (_text(line.text), float(line.font_size)) for line in result.lines[:count]
        ),
    )
