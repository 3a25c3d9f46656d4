#!/usr/bin/python3
"""The sanitized stage runs a test again only when LeakSanitizer's tracer died at its exit, and
fails on any other sanitizer report in any attempt, also of a test that passed.

    /usr/bin/python3 tests/scripts/sanitized_ctest_test.py SCRIPT

Each row is a ctest folder with two tests: one that prints, attempt by attempt, what the row
gives it (a report of the sanitizer runtime, as it writes one, and an exit status), and one that
always passes. The row holds when the script ends as expected, having run the first test the
expected number of times and the second once. Exit 0 when every row holds.
"""

import concurrent.futures
import json
import os
import runpy
import subprocess
import sys
import tempfile

# What the sanitizer runtime prints, as clang 14's prints it.
USE_AFTER_FREE = (
    "=================================================================\n"
    "==4261==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x56479908360b "
    "bp 0x7ffd43418a00 sp 0x7ffd434189f8\n"
    "READ of size 4 at 0x602000000010 thread T0\n"
    "    #0 0x56479908360a in main /tmp/t.cpp:3:98\n"
    "SUMMARY: AddressSanitizer: heap-use-after-free /tmp/t.cpp:3:98 in main\n"
    "==4261==ABORTING\n")
TRACER_DIED = (
    "Tracer caught signal 11: addr=0x19f5 pc=0x7f3a7b6710f0 sp=0x7f3a75e32d10\n"
    "==4261==LeakSanitizer has encountered a fatal error.\n"
    "==4261==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1\n"
    "==4261==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)\n")
LEAKED = (
    "=================================================================\n"
    "==4261==ERROR: LeakSanitizer: detected memory leaks\n\n"
    "Direct leak of 12 byte(s) in 1 object(s) allocated from:\n"
    "    #0 0x4c3f in operator new[](unsigned long)\n\n"
    "SUMMARY: AddressSanitizer: 12 byte(s) leaked in 1 allocation(s).\n")
# A summary without its line end, run into what follows.
UNDEFINED = (
    "t.cpp:3:82: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'\n"
    "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior t.cpp:3:82 in [  FAILED  ] 1 test\n")
# Words of a script run that are no report.
SCRIPT_ERROR = "Microsoft VBScript runtime error: Type mismatch: 'x'\n"

TEXTS = {"": "", "uaf": USE_AFTER_FREE, "tracer": TRACER_DIED, "leak": LEAKED, "ub": UNDEFINED,
         "script": SCRIPT_ERROR}

# name, what each attempt prints (kinds joined by "+") and its exit status, whether the script
# passes, how many times the test runs
ROWS = [
    ("PassesClean", [("", 0)], True, 1),
    ("UseAfterFreeOnceThenPasses", [("uaf", 1), ("", 0)], False, 1),
    ("UseAfterFreeInATestThatPasses", [("uaf", 0)], False, 1),
    ("LeakReportOnceThenPasses", [("leak", 1), ("", 0)], False, 1),
    ("UndefinedBehaviourOnceThenPasses", [("ub", 1), ("", 0)], False, 1),
    ("FailedWithoutAReportThenPasses", [("", 1), ("", 0)], False, 1),
    ("FailedWithAScriptsRuntimeError", [("script", 1), ("", 0)], False, 1),
    ("PassedWithAScriptsRuntimeError", [("script", 0)], True, 1),
    ("TracerDiedOnceThenPasses", [("tracer", 1), ("", 0)], True, 2),
    ("TracerDiedTwiceThenPasses", [("tracer", 1), ("tracer", 1), ("", 0)], True, 3),
    ("TracerDiedEveryTime", [("tracer", 1), ("tracer", 1), ("tracer", 1), ("", 0)], False, 3),
    ("TracerDiedBesideAUseAfterFree", [("uaf+tracer", 1), ("", 0)], False, 1),
    ("TracerDiedBesideALeakReport", [("leak+tracer", 1), ("", 0)], False, 1),
    ("TracerDiedThenUseAfterFreeInAPassingRun", [("tracer", 1), ("uaf", 0)], False, 2),
    ("TracerDiedThenFailedWithoutAReport", [("tracer", 1), ("", 1), ("", 0)], False, 2),
]

# The test of a row: counts its runs in STATE and prints what the row gives that run.
FAKE_TEST = """
import json, sys
state, attempts = sys.argv[1], json.loads(sys.argv[2])
try:
    with open(state) as f:
        n = int(f.read())
except FileNotFoundError:
    n = 0
with open(state, "w") as f:
    f.write(str(n + 1))
text, status = attempts[min(n, len(attempts) - 1)]
print("[ RUN      ] Row.Case")
sys.stdout.flush()
sys.stderr.write(text)
sys.exit(status)
"""


def cmake_text(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def run_row(script, attempts):
    """The script's exit status and its output, with how many times each test ran."""
    with tempfile.TemporaryDirectory() as top:
        fake = os.path.join(top, "fake.py")
        with open(fake, "w") as f:
            f.write(FAKE_TEST)
        printed = [["".join(TEXTS[k] for k in kinds.split("+")), status] for kinds, status in attempts]
        runs = {name: os.path.join(top, name.replace("/", "_") + ".runs")
                for name in ("Suite/Row.Case@1", "Other.Passes")}
        build = os.path.join(top, "build")
        os.makedirs(build)
        with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
            for name, given in (("Suite/Row.Case@1", printed), ("Other.Passes", [["", 0]])):
                f.write("add_test(%s %s %s %s %s)\n" % (cmake_text(name), cmake_text(sys.executable),
                                                        cmake_text(fake), cmake_text(runs[name]),
                                                        cmake_text(json.dumps(given))))
        p = subprocess.run([sys.executable, script, build, "-j", "2"], capture_output=True, text=True,
                           timeout=300)

        def count(name):
            try:
                with open(runs[name]) as f:
                    return int(f.read())
            except FileNotFoundError:
                return 0

        return p.returncode, p.stdout + p.stderr, count("Suite/Row.Case@1"), count("Other.Passes")


def main():
    script = sys.argv[1]
    classify = runpy.run_path(script)["classify"]
    failures = 0
    # A report is one whatever else the output holds; the tracer's crash alone is no report.
    for name, text, kind in [("UseAfterFree", USE_AFTER_FREE, "reported"), ("Leak", LEAKED, "reported"),
                             ("Undefined", UNDEFINED, "reported"), ("Tracer", TRACER_DIED, "tracer"),
                             ("TracerAndLeak", TRACER_DIED + LEAKED, "reported"),
                             ("FatalErrorWithoutTheTracersSignal", TRACER_DIED.split("\n", 1)[1], "clean"),
                             ("ScriptError", SCRIPT_ERROR, "clean"), ("Nothing", "", "clean")]:
        if classify(text)[0] != kind:
            print(f"classify {name}: {classify(text)[0]}, expected {kind}")
            failures += 1
    # The rows are folders of their own: a few run at once.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda row: run_row(script, row[1]), ROWS))
    held = 0
    for (name, _, passes, expected_runs), (rc, output, runs, other_runs) in zip(ROWS, results):
        if (rc == 0) != passes or runs != expected_runs or other_runs != 1:
            print(f"{name}: exit {rc}, the test ran {runs} time(s) and the other {other_runs}; expected "
                  f"{'a pass' if passes else 'a failure'} after {expected_runs} run(s) and 1\n{output}")
            failures += 1
        else:
            held += 1
    print(f"{held} of {len(ROWS)} rows hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
