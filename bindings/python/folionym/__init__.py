"""Meaningful names for PDF files, from Python, over libfolionym's C interface.

    import folionym
    print(folionym.suggest("scan0001.pdf"))          # "Annual Report 2025.pdf"
    folionym.rename("scan0001.pdf", output_dir="sorted")
    count, status = folionym.batch("inbox")         # (12, "renamed 12 file(s)")

    with folionym.open("scan0001.pdf") as doc:    # one reading, every field
        print(doc.title, doc.name("date+title"), doc.fact("author"))

Every call here holds one lock for the whole exchange with the library
(its result and message buffers): threads may call freely, one call runs at
a time.  A failure raises folionym.Error with the library's own message and
its status code (folionym.Status) as .code.
"""

import ctypes
import dataclasses
import enum
import errno
import os
import stat
import threading
from typing import Tuple, Union

from . import _lib

__all__ = [
    "Document",
    "Error",
    "LayoutLine",
    "ParseResult",
    "Status",
    "Strategy",
    "SMART",
    "batch",
    "open",
    "parse",
    "rename",
    "suggest",
]

SMART = _lib.SMART
_c = _lib.load()
_lock = threading.Lock()

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Status(enum.IntEnum):
    """Why a call failed: folionym_status of <folionym/doc.h>."""

    OK = 0
    NOT_FOUND = 1
    UNREADABLE = 2
    NOT_REGULAR = 3
    NOT_PDF = 4
    TOO_LARGE = 5
    DAMAGED = 6
    NEEDS_PASSWORD = 7
    NO_NAME = 8
    NAME_TAKEN = 9
    WRITE_FAILED = 10
    BAD_ARGUMENT = 11
    OUT_OF_MEMORY = 12
    NOT_LISTED = 13


class Error(Exception):
    """A call the library refused or could not complete; str() is its
    message, .code its Status."""

    def __init__(self, message: str, code: "Status" = Status.BAD_ARGUMENT):
        super().__init__(message)
        self.code = code


def _status(value: int) -> Status:
    try:
        return Status(value)
    except ValueError:  # a code newer than this package
        return Status.BAD_ARGUMENT


def _failure() -> Error:
    """The library's last failure on this thread, as an Error (the lock held)."""
    return Error(_text(_c.folionym_last_error() or b""), _status(_c.folionym_last_status()))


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
class LayoutLine:
    """One line of the layout reading: its text, font, rendered size and
    place in points on the visible page (y the baseline from the top)."""

    text: str
    font: str
    size: float
    x: float
    y: float
    width: float
    page: int
    angle: int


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
            raise _failure()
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
            raise _failure()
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
        code = _status(_c.folionym_last_status())
    if count <= 0:
        raise Error(status, code)
    return count, status


# The facts a Document gives, by name, and their folionym_fact values.
_FACTS = {
    "printed-date": 0,
    "date": 1,
    "author": 2,
    "kind": 3,
    "number": 4,
    "number-mark": 5,
}


class Document:
    """One reading of one PDF file through a library handle: its fields,
    lines, names and facts.  Use it in a with block, or call close()."""

    def __init__(self, path: PathArg, strategy: Union[str, int, Strategy] = "title",
                 smart: bool = True, layout: bool = False):
        raw = _path(path)
        self._mode = _mode(strategy, smart)
        self._smart = smart
        flags = self._mode | (_lib.OPEN_LAYOUT if layout and not smart else 0)
        status = ctypes.c_int(0)
        with _lock:
            self._doc = _c.folionym_open(raw, flags, ctypes.byref(status))
            if not self._doc:
                raise _failure()

    def __enter__(self) -> "Document":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self):
        self.close()

    def close(self) -> None:
        """Frees the handle; the Document is unusable after it."""
        doc, self._doc = getattr(self, "_doc", None), None
        if doc:
            with _lock:
                _c.folionym_close(doc)

    def _handle(self):
        if not self._doc:
            raise ValueError("the document is closed")
        return self._doc

    def _get(self, func, *args):
        with _lock:
            return func(self._handle(), *args)

    def _text(self, func, *args) -> str:
        return _text(self._get(func, *args) or b"")

    title = property(lambda self: self._text(_c.folionym_doc_title), doc="The Info title, or \"\".")
    creation_date = property(lambda self: self._text(_c.folionym_doc_creation_date),
                             doc="The Info /CreationDate as written.")
    mod_date = property(lambda self: self._text(_c.folionym_doc_mod_date), doc="The Info /ModDate as written.")
    version = property(lambda self: self._text(_c.folionym_doc_version), doc="The PDF version, \"1.7\".")

    @property
    def page_count(self) -> int:
        return int(self._get(_c.folionym_doc_page_count))

    @property
    def encrypted(self) -> int:
        """0 no, 1 locked, 2 opened with the empty password (smart)."""
        return int(self._get(_c.folionym_doc_encrypted))

    @property
    def lines(self) -> Tuple[Tuple[str, float], ...]:
        """The plain lines: (text, font size)."""
        with _lock:
            doc = self._handle()
            return tuple(
                (_text(_c.folionym_doc_line_text(doc, i) or b""), float(_c.folionym_doc_line_size(doc, i)))
                for i in range(_c.folionym_doc_line_count(doc))
            )

    @property
    def layout_lines(self) -> Tuple[LayoutLine, ...]:
        """The layout lines (none in the plain mode without layout=True)."""
        with _lock:
            doc = self._handle()
            value = _c.folionym_doc_layout_value
            return tuple(
                LayoutLine(
                    text=_text(_c.folionym_doc_layout_text(doc, i) or b""),
                    font=_text(_c.folionym_doc_layout_font(doc, i) or b""),
                    size=value(doc, i, 0), x=value(doc, i, 1), y=value(doc, i, 2),
                    width=value(doc, i, 3), page=int(value(doc, i, 4)), angle=int(value(doc, i, 5)),
                )
                for i in range(_c.folionym_doc_layout_count(doc))
            )

    def _strategy(self, strategy) -> int:
        return self._mode if strategy is None else _mode(strategy, self._smart)

    def name(self, strategy: Union[str, int, Strategy, None] = None) -> str:
        """The name a strategy gives (the one opened with by default), as
        suggest() gives it; raises Error when there is none."""
        mode = self._strategy(strategy)
        with _lock:
            name = _c.folionym_doc_name(self._handle(), mode) or b""
            if not name:
                raise _failure()
        return _text(name)

    def source(self, strategy: Union[str, int, Strategy, None] = None) -> str:
        """Where that name came from ("info", "page", "date+page" ...)."""
        return self._text(_c.folionym_doc_source, self._strategy(strategy))

    def fact(self, which: str) -> str:
        """What page 1 tells: "printed-date", "date", "author", "kind",
        "number" or "number-mark"; "" when it tells nothing."""
        if which not in _FACTS:
            raise ValueError("unknown fact %r (%s)" % (which, ", ".join(_FACTS)))
        return self._text(_c.folionym_doc_fact, _FACTS[which])


def open(path: PathArg, strategy: Union[str, int, Strategy] = "title", smart: bool = True,
         layout: bool = False) -> Document:
    """Reads one PDF file into a Document (see Document)."""
    return Document(path, strategy, smart, layout)


def parse(path: PathArg, smart: bool = False) -> ParseResult:
    """What the reader finds in one PDF: Info title and dates, version,
    encryption, page count and the text lines of the first pages with
    their font sizes.  smart reads the file as the smart names do, with
    the reader's extra leniency for files that are not as written."""
    raw = _path(path)
    # The messages of a file that is missing or no regular file name the
    # path as the os module would; the library refuses both unopened.
    try:
        mode = os.stat(raw).st_mode
    except OSError as err:
        code = Status.NOT_FOUND if err.errno in (errno.ENOENT, errno.ENOTDIR) else Status.UNREADABLE
        raise Error("cannot read %s: %s" % (os.fsdecode(raw), err.strerror), code) from None
    if not stat.S_ISREG(mode):
        raise Error("not a regular file: %s" % os.fsdecode(raw), Status.NOT_REGULAR)
    # Plain: exactly what ppdf_parse reads; the handle's records are on the
    # heap, never on a thread's stack.
    with Document(raw, "title", smart) as doc:
        return ParseResult(
            title=doc.title,
            creation_date=doc.creation_date,
            mod_date=doc.mod_date,
            version=doc.version,
            encrypted=bool(doc.encrypted),
            page_count=doc.page_count,
            lines=doc.lines,
        )
