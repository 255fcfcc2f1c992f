"""Finds and loads libfolionym.so and declares its C interface for ctypes.

The record layout mirrors include/pdf_parse.h field for field; the size
check below stops the import when the two ever disagree.
"""

import ctypes
import os

# The shared library's soname and its development link name, in the order
# the system loader is asked for them.
_NAMES = ("libfolionym.so.0", "libfolionym.so")

# OR-ed into the strategy: the library's own smart reading.
SMART = 0x100

PPDF_MAX_LINES = 200


class PpdfLine(ctypes.Structure):
    """One text line of the page text and the font size it was shown in."""

    _fields_ = [
        ("text", ctypes.c_char * 1024),
        ("font_size", ctypes.c_double),
    ]


class PpdfResult(ctypes.Structure):
    """Everything one ppdf_parse found (about 200 KB)."""

    _fields_ = [
        ("title", ctypes.c_char * 512),
        ("creation_date", ctypes.c_char * 128),
        ("mod_date", ctypes.c_char * 128),
        ("lines", PpdfLine * PPDF_MAX_LINES),
        ("line_count", ctypes.c_int32),
        ("page_count", ctypes.c_int32),
        ("encrypted", ctypes.c_int32),
        ("version", ctypes.c_char * 8),
    ]


# sizeof(ppdf_result) on every Linux ABI with an 8-byte-aligned double:
# 768 bytes of Info text, 200 lines of 1032 bytes, three int32 and the
# version, padded to a multiple of 8.
PPDF_RESULT_SIZE = 207192
if ctypes.sizeof(PpdfResult) != PPDF_RESULT_SIZE:
    raise ImportError(
        "folionym: the ppdf_result mirror is %d bytes, the C record %d"
        % (ctypes.sizeof(PpdfResult), PPDF_RESULT_SIZE)
    )


def _declare(lib):
    """Gives each function its C signature, so that ctypes converts the
    arguments and results instead of guessing int for everything."""
    c_str = ctypes.c_char_p
    c_int = ctypes.c_int
    table = (
        ("folionym_init", c_int, ()),
        ("folionym_cleanup", None, ()),
        ("folionym_suggest", c_str, (c_str, c_int)),
        ("folionym_rename", c_int, (c_str, c_int, c_str)),
        ("folionym_batch", c_int, (c_str, c_str, c_int)),
        ("folionym_last_error", c_str, ()),
        ("folionym_last_result_path", c_str, ()),
        ("ppdf_parse", c_int, (c_str, ctypes.POINTER(PpdfResult))),
        ("ppdf_parse_smart", c_int, (c_str, ctypes.POINTER(PpdfResult))),
    )
    for name, restype, argtypes in table:
        func = getattr(lib, name)
        func.restype = restype
        func.argtypes = argtypes
    return lib


def _candidates():
    """(description, how to load) for each place the library is looked for:
    $FOLIONYM_LIBRARY alone when it is set, so that a wrong value is reported
    rather than quietly replaced by another copy; otherwise the package's own
    directory, then the system loader."""
    env = os.environ.get("FOLIONYM_LIBRARY")
    if env:
        return [("$FOLIONYM_LIBRARY=" + env, env)]
    here = os.path.dirname(os.path.abspath(__file__))
    found = []
    for name in _NAMES:
        path = os.path.join(here, name)
        found.append((path, path))
    for name in _NAMES:
        found.append((name + " through the system loader", name))
    return found


def load():
    """Loads the first library that opens and has every function; an
    ImportError lists each place tried and why it failed."""
    tried = []
    for description, target in _candidates():
        if os.sep in target and not os.path.exists(target):
            tried.append("%s: no such file" % description)
            continue
        try:
            return _declare(ctypes.CDLL(target))
        except OSError as err:
            tried.append("%s: %s" % (description, err))
        except AttributeError as err:
            tried.append("%s: not libfolionym (%s)" % (description, err))
    raise ImportError(
        "folionym: cannot load libfolionym.so; tried:\n  "
        + "\n  ".join(tried)
        + "\nset FOLIONYM_LIBRARY to the library's path, or install it"
    )
