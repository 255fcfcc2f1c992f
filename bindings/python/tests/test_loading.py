"""Where the package finds libfolionym.so, and the package as pip installs
it, running the README's example."""

import ctypes.util
import os
import re
import shutil
import subprocess
import sys

import pytest

from conftest import PACKAGE_DIR, REPO

LIBRARY = os.environ["FOLIONYM_LIBRARY"]
SHOW_LOADED = "import folionym; print(folionym._c._name)"


def copy_package(dest, with_library=False):
    """The package's sources alone, as pip would install them, optionally
    with the library under test bundled beside them."""
    shutil.copytree(os.path.join(PACKAGE_DIR, "folionym"), dest / "folionym",
                    ignore=shutil.ignore_patterns("__pycache__", "libfolionym.so*"))
    shutil.copy(os.path.join(PACKAGE_DIR, "pyproject.toml"), dest)
    if with_library:
        shutil.copy(LIBRARY, dest / "folionym" / "libfolionym.so")
    return dest


def run_python(code, path_dir, cwd, **env_changes):
    """Runs code in a fresh interpreter that sees only the package under
    path_dir, with FOLIONYM_LIBRARY and LD_LIBRARY_PATH unset unless given."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("FOLIONYM_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
    env.update(env_changes)
    env["PYTHONPATH"] = str(path_dir)
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, env=env,
                          capture_output=True, text=True)


def test_library_is_found_in_order(tmp_path):
    bundled = copy_package(tmp_path / "bundled", with_library=True)
    bare = copy_package(tmp_path / "bare")
    build_dir = os.path.dirname(os.path.abspath(LIBRARY))
    cases = [
        # $FOLIONYM_LIBRARY wins over a bundled copy.
        (bundled, dict(FOLIONYM_LIBRARY=LIBRARY), LIBRARY),
        # Then the package's own directory.
        (bundled, dict(LD_LIBRARY_PATH=build_dir),
         str(bundled / "folionym" / "libfolionym.so")),
        # Then the system loader, by soname.
        (bare, dict(LD_LIBRARY_PATH=build_dir), "libfolionym.so.0"),
    ]
    for path_dir, env, want in cases:
        done = run_python(SHOW_LOADED, path_dir, tmp_path, **env)
        assert done.returncode == 0, done.stderr
        assert done.stdout.strip() == want, env


def test_import_error_names_what_was_tried(tmp_path):
    bare = copy_package(tmp_path / "bare")
    libz = ctypes.util.find_library("z") or pytest.skip("no zlib to stand in")
    cases = [
        (dict(FOLIONYM_LIBRARY="/nonexistent/libfolionym.so"),
         ["$FOLIONYM_LIBRARY=/nonexistent/libfolionym.so: no such file"]),
        (dict(FOLIONYM_LIBRARY=libz), ["$FOLIONYM_LIBRARY=%s: not libfolionym" % libz]),
    ]
    # With nothing set, and no library installed on the system, every
    # place is named.
    if ctypes.util.find_library("folionym") is None:
        cases.append((dict(), [str(bare / "folionym" / "libfolionym.so") + ": no such file",
                               "libfolionym.so.0 through the system loader"]))
    for env, wanted in cases:
        done = run_python("import folionym", bare, tmp_path, **env)
        assert done.returncode != 0
        assert "ImportError: folionym: cannot load libfolionym.so; tried:" in done.stderr
        for text in wanted:
            assert text in done.stderr, (env, done.stderr)


def readme_example():
    """The Python block of the README's Python section."""
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    section = readme.split("\n## Python", 1)[1].split("\n## ", 1)[0]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_pip_installs_the_package_offline_and_the_readme_example_runs(tmp_path):
    for module in ("pip", "setuptools", "wheel"):
        done = subprocess.run([sys.executable, "-c", "import " + module],
                              capture_output=True)
        if done.returncode != 0:
            pytest.skip("%s has no %s to build the package with" % (sys.executable, module))
    source = copy_package(tmp_path / "source", with_library=True)
    site = tmp_path / "site"
    env = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-build-isolation",
                    "--no-deps", "--target", str(site), str(source)],
                   check=True, env=env, capture_output=True)
    installed = sorted(os.listdir(site / "folionym"))
    assert {"__init__.py", "_lib.py", "libfolionym.so"} <= set(installed)

    # The README's lines, run from the top of the clone with the bundled
    # library, write their copies under this test's temporary directory.
    done = run_python(readme_example(), site, REPO, TMPDIR=str(tmp_path))
    assert done.returncode == 0, done.stderr
    arrows = [line for line in done.stdout.splitlines() if " -> " in line]
    assert len(arrows) == 4, done.stdout
    for line in arrows:
        old, new = line.split(" -> ")
        assert old.startswith("examples/") and os.path.isfile(new), line
        assert new.startswith(str(tmp_path)), line
