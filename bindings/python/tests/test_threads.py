"""The package's one lock under 8 threads: each call's result and message
belong to that call, though the library keeps them in shared buffers."""

import os
import shutil
import threading

import folionym
from conftest import EXAMPLES, SAMPLES
from test_calls import PLAIN_NAMES

THREADS = 8
ROUNDS = 30


def test_eight_threads_each_get_their_own_results(tmp_path):
    start = threading.Barrier(THREADS)
    faults = []

    def work(index):
        sample = SAMPLES[index % len(SAMPLES)]
        source = os.path.join(EXAMPLES, sample)
        want_name = PLAIN_NAMES["title"][sample]
        own = tmp_path / ("thread%d" % index)
        own.mkdir()
        missing = own / "missing.pdf"
        want_error = "failed to parse PDF: %s (not a PDF or unreadable)" % missing
        want_title = folionym.parse(source).title
        start.wait()
        for round_ in range(ROUNDS):
            got = folionym.suggest(source, smart=False)
            if got != want_name:
                faults.append((index, round_, "suggest", got))
            try:
                folionym.suggest(missing, smart=False)
                faults.append((index, round_, "no error", None))
            except folionym.Error as err:
                if str(err) != want_error:
                    faults.append((index, round_, "message", str(err)))
            if folionym.parse(source).title != want_title:
                faults.append((index, round_, "parse", None))
            copy = own / ("copy%d.pdf" % round_)
            shutil.copy(source, copy)
            dest = folionym.rename(copy, smart=False, output_dir=own / "out")
            if os.path.dirname(dest) != str(own / "out") or not os.path.isfile(dest):
                faults.append((index, round_, "rename", dest))

    def guarded(index):
        try:
            work(index)
        except Exception as err:  # a thread's exception would otherwise vanish
            faults.append((index, "raised", repr(err)))

    threads = [threading.Thread(target=guarded, args=(i,)) for i in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert faults == []
    # Every copy arrived, under its name or a numbered twin of it.
    for index in range(THREADS):
        assert len(os.listdir(tmp_path / ("thread%d" % index) / "out")) == ROUNDS
