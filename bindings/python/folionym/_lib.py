"""Finds and loads libfolionym.so and declares its C interface for ctypes.

Documents are read through the library's handles (<folionym/doc.h>): every
field comes from an accessor, so no C record's layout is mirrored here.
"""

import ctypes
import os

# The shared library's soname and its development link name, in the order
# the system loader is asked for them.
_NAMES = ("libfolionym.so.0", "libfolionym.so")

# OR-ed into the strategy: the library's own smart reading.
SMART = 0x100
# folionym_open's flag for the layout reading in the plain mode.
OPEN_LAYOUT = 0x200

# The plain lines a reading keeps at most.
PPDF_MAX_LINES = 200


def _declare(lib):
    """Gives each function its C signature, so that ctypes converts the
    arguments and results instead of guessing int for everything."""
    c_str = ctypes.c_char_p
    c_int = ctypes.c_int
    c_dbl = ctypes.c_double
    doc = ctypes.c_void_p
    table = (
        ("folionym_init", c_int, ()),
        ("folionym_cleanup", None, ()),
        ("folionym_suggest", c_str, (c_str, c_int)),
        ("folionym_rename", c_int, (c_str, c_int, c_str)),
        ("folionym_batch", c_int, (c_str, c_str, c_int)),
        ("folionym_last_error", c_str, ()),
        ("folionym_last_result_path", c_str, ()),
        ("folionym_last_status", c_int, ()),
        ("folionym_status_text", c_str, (c_int,)),
        ("folionym_open", doc, (c_str, ctypes.c_uint, ctypes.POINTER(c_int))),
        ("folionym_close", None, (doc,)),
        ("folionym_doc_title", c_str, (doc,)),
        ("folionym_doc_creation_date", c_str, (doc,)),
        ("folionym_doc_mod_date", c_str, (doc,)),
        ("folionym_doc_version", c_str, (doc,)),
        ("folionym_doc_page_count", c_int, (doc,)),
        ("folionym_doc_encrypted", c_int, (doc,)),
        ("folionym_doc_line_count", c_int, (doc,)),
        ("folionym_doc_line_text", c_str, (doc, c_int)),
        ("folionym_doc_line_size", c_dbl, (doc, c_int)),
        ("folionym_doc_layout_count", c_int, (doc,)),
        ("folionym_doc_layout_text", c_str, (doc, c_int)),
        ("folionym_doc_layout_font", c_str, (doc, c_int)),
        ("folionym_doc_layout_value", c_dbl, (doc, c_int, c_int)),
        ("folionym_doc_name", c_str, (doc, c_int)),
        ("folionym_doc_source", c_str, (doc, c_int)),
        ("folionym_doc_fact", c_str, (doc, c_int)),
        ("folionym_doc_fact_source", c_str, (doc, c_int)),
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
