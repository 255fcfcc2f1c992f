# batch_collisions.py LIB [LIB ...] - times folionym_batch over one folder
# of small generated PDFs of which many share a title, so that most names
# collide and need a numeric suffix; each library named (builds to compare
# side by side in one run) renames its own fresh copy of the same folder.
# Prints processor and elapsed time per library, a digest of the names and
# contents the folder ends with, and whether all of them gave every file
# the same name.
#
#   --files N    PDFs in the folder (20000)
#   --titles T   distinct titles among them (40: 500 files per title)
#   --dir D      where the folders are made (a fresh temporary folder)
#   --command    the builds named are folionym commands, not libraries:
#                each runs "folionym batch -q --plain FOLDER" (with its undo
#                journal in a temporary state folder); the times are the
#                command's
import argparse
import ctypes
import hashlib
import os
import resource
import shutil
import subprocess
import tempfile
import time


def pdf(title, body):
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 6 0 R >> >> >>",
        None,
        b"<< /Title (" + title + b") >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    content = b"BT /F1 12 Tf 72 700 Td (" + body + b") Tj ET"
    objs[3] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
    out = bytearray(b"%PDF-1.7\n")
    offs = []
    for i, body_ in enumerate(objs, 1):
        offs.append(len(out))
        out += b"%d 0 obj\n" % i + body_ + b"\nendobj\n"
    x = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for o in offs:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objs) + 1, x)
    return bytes(out)


def make_folder(path, files, titles):
    os.makedirs(path)
    for i in range(files):
        title = b"Minutes of meeting %d" % (i % titles)
        with open(os.path.join(path, "scan%06d.pdf" % i), "wb") as f:
            f.write(pdf(title, b"file %d" % i))


def names(path):
    h = hashlib.sha256()
    for name in sorted(os.listdir(path)):
        with open(os.path.join(path, name), "rb") as f:
            h.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    return h.hexdigest()


def run(lib_path, folder):
    lib = ctypes.CDLL(os.path.abspath(lib_path))
    lib.folionym_batch.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
    lib.folionym_last_error.restype = ctypes.c_char_p
    r0, t0 = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
    count = lib.folionym_batch(folder.encode(), None, 0)
    r1, t1 = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
    cpu = (r1.ru_utime - r0.ru_utime) + (r1.ru_stime - r0.ru_stime)
    return count, lib.folionym_last_error().decode(), cpu, t1 - t0


def run_command(binary, folder):
    state = tempfile.mkdtemp(prefix="batch-collisions-state-")
    env = dict(os.environ, XDG_STATE_HOME=state, XDG_CONFIG_HOME=state)
    r0, t0 = resource.getrusage(resource.RUSAGE_CHILDREN), time.perf_counter()
    p = subprocess.run([binary, "batch", "-q", "--plain", folder], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    r1, t1 = resource.getrusage(resource.RUSAGE_CHILDREN), time.perf_counter()
    shutil.rmtree(state)
    cpu = (r1.ru_utime - r0.ru_utime) + (r1.ru_stime - r0.ru_stime)
    moved = sum(1 for n in os.listdir(folder) if not n.startswith("scan"))
    failed = p.stderr.count(b"\n")
    return moved, "status %d, %d failed" % (p.returncode, failed), cpu, t1 - t0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("libs", nargs="+")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--titles", type=int, default=40)
    ap.add_argument("--dir")
    ap.add_argument("--command", action="store_true")
    a = ap.parse_args()
    base = a.dir or tempfile.mkdtemp(prefix="batch-collisions-")
    template = os.path.join(base, "template")
    if not os.path.isdir(template):
        make_folder(template, a.files, a.titles)
    results = []
    for k, lib in enumerate(a.libs):
        folder = os.path.join(base, "run%d" % k)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(template, folder)
        count, status, cpu, wall = (run_command if a.command else run)(lib, folder)
        results.append(names(folder))
        print("%s: %d renamed (%s), cpu %.2f s, elapsed %.2f s, names %s" % (
            lib, count, status, cpu, wall, results[-1][:12]))
        shutil.rmtree(folder)
    print("same names from every library:", "yes" if len(set(results)) == 1 else "NO")
    if not a.dir:
        shutil.rmtree(base)


if __name__ == "__main__":
    main()
