#!/usr/bin/python3
"""Runs a sanitized build's tests and decides what each failure means.

    /usr/bin/python3 scripts/sanitized-ctest.py BUILD_DIR [CTEST_ARGUMENT ...]

LeakSanitizer's own tracer now and then dies at a process's exit on a loaded machine ("Tracer
caught signal 11" and "LeakSanitizer has encountered a fatal error"), failing a test that did
nothing wrong. A test that failed with that crash in its output, and no other sanitizer report,
runs again, up to twice more. Anything else ends the run failed, at the attempt it was seen in:
a sanitizer report (AddressSanitizer, a leak report, UndefinedBehaviorSanitizer ...) in the output
of any test, passed or failed; a test that failed without the tracer's crash; a tracer that died
in every attempt. A test that passes on a later attempt never hides a report of an earlier one.

The outputs are read from ctest's own log of the run (Testing/Temporary/LastTest.log), which
holds each test's whole output, and the failed tests from its list of them (LastTestsFailed.log).
Exit 0 when every test passed without a report, else 1.
"""

import os
import re
import subprocess
import sys

# How many times a test whose leak tracer died runs in all.
ATTEMPTS = 3

# The tracer's own crash: it says nothing of the code under test.
TRACER_CAUGHT = re.compile(r"Tracer caught signal \d+")
TRACER_FATAL = re.compile(r"LeakSanitizer has encountered a fatal error")
# A report of a fault of the code under test. A leak report is "ERROR: LeakSanitizer: detected
# memory leaks"; undefined behaviour is "...: runtime error: ..." with its SUMMARY line; a summary
# line may lack its line end when another line follows at once.
REPORT = re.compile(r"ERROR: [A-Za-z]*Sanitizer\b|SUMMARY: [A-Za-z]*Sanitizer\b|WARNING: ThreadSanitizer\b")

CLEAN, TRACER, REPORTED = "clean", "tracer", "reported"


def classify(output):
    """What a test's output shows: REPORTED (with the report's first line), TRACER when the leak
    tracer died and nothing else was reported, or CLEAN."""
    for line in output.splitlines():
        if REPORT.search(line):
            return REPORTED, line.strip()
    if TRACER_FATAL.search(output) and TRACER_CAUGHT.search(output):
        return TRACER, ""
    return CLEAN, ""


def outputs(log_text):
    """Each test's output in a ctest log of a run, by test name. A test's section runs from its
    "n/m Test: NAME" line to its '"NAME" end time:' line; its output lies between the "Output:"
    rule and the last "<end of output>" line of the section."""
    found = {}
    name, lines = None, []
    for line in log_text.splitlines():
        start = re.match(r"^\d+/\d+ Test: (.*)$", line)
        if start and name is None:
            name, lines = start.group(1), []
            continue
        if name is not None and line.startswith(f'"{name}" end time:'):
            found[name] = section_output(lines)
            name = None
            continue
        if name is not None:
            lines.append(line)
    return found


def section_output(lines):
    try:
        begin = lines.index("Output:") + 2  # the rule under it
    except ValueError:
        return ""
    end = len(lines)
    for i in range(len(lines) - 1, begin - 1, -1):
        if lines[i] == "<end of output>":
            end = i
            break
    return "\n".join(lines[begin:end])


def failed_names(failed_text):
    """The names in ctest's list of failed tests ("NUMBER:NAME" lines)."""
    return [line.split(":", 1)[1] for line in failed_text.splitlines() if ":" in line]


def verdict(test_outputs, failed):
    """(faults, reruns): a line per fault that ends the run failed, and the failed tests to run
    again because their leak tracer died."""
    faults, reruns = [], []
    for name, output in sorted(test_outputs.items()):
        kind, line = classify(output)
        if kind == REPORTED:
            state = "failed" if name in failed else "passed"
            faults.append(f"{name} ({state}) printed a sanitizer report: {line}")
    for name in failed:
        kind, _ = classify(test_outputs.get(name, ""))
        if kind == TRACER:
            reruns.append(name)
        elif kind == CLEAN:
            faults.append(f"{name} failed")
    return faults, reruns


def exact_names(names):
    """A ctest regular expression that matches these test names and no other (ctest's expressions
    know no "(?:", and a backslash makes any character plain)."""
    special = set("^$.[]()|*+?\\")
    escaped = ["".join("\\" + c if c in special else c for c in name) for name in names]
    return "^(" + "|".join(escaped) + ")$"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build, ctest_arguments = sys.argv[1], sys.argv[2:]
    temporary = os.path.join(build, "Testing", "Temporary")
    log, failed_log = os.path.join(temporary, "LastTest.log"), os.path.join(temporary, "LastTestsFailed.log")
    selection = []
    for attempt in range(1, ATTEMPTS + 1):
        if os.path.exists(failed_log):
            os.remove(failed_log)
        rc = subprocess.run(["ctest", "--test-dir", build, "--output-on-failure"] + ctest_arguments + selection).returncode
        with open(log, encoding="utf-8", errors="replace") as f:
            test_outputs = outputs(f.read())
        failed = []
        if os.path.exists(failed_log):
            with open(failed_log, encoding="utf-8", errors="replace") as f:
                failed = failed_names(f.read())
        faults, reruns = verdict(test_outputs, failed)
        if rc != 0 and not failed:
            faults.append(f"ctest ended with {rc} without naming a failed test")
        if faults:
            for fault in faults:
                print(f"sanitized-ctest: {fault}")
            # ctest showed what the failed tests printed; a report of a test that passed is shown here.
            for name, output in sorted(test_outputs.items()):
                if name not in failed and classify(output)[0] == REPORTED:
                    lines = output.splitlines()
                    first = next(i for i, line in enumerate(lines) if REPORT.search(line))
                    print(f"--- {name} printed:")
                    print("\n".join(lines[max(0, first - 5):first + 40]))
            print(f"sanitized-ctest: attempt {attempt} failed")
            return 1
        if not reruns:
            if attempt > 1:
                print(f"sanitized-ctest: every test passed by attempt {attempt}")
            return 0
        for name in reruns:
            print(f"sanitized-ctest: the leak checker's tracer died at the exit of {name}")
        if attempt < ATTEMPTS:
            print(f"sanitized-ctest: running {len(reruns)} test(s) again")
        selection = ["-R", exact_names(reruns)]
    print(f"sanitized-ctest: the leak checker's tracer died in each of {ATTEMPTS} attempts")
    return 1


if __name__ == "__main__":
    sys.exit(main())
