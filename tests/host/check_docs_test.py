#!/usr/bin/python3
"""The pages' check finds a page that names a text or a program its readers do not have, and
leaves plain words alone.

    /usr/bin/python3 tests/host/check_docs_test.py CHECK_DOCS_SCRIPT BIN_DIR

Each row writes one page into a manual of its own and runs the check over it; the row holds when
the check's lines about that page name exactly the expected names. Exit 0 when every row holds.
"""

import os
import re
import subprocess
import sys
import tempfile

# The words the check refuses are put together from pieces, so that this file keeps the rule it
# tests: no text of the project names what its readers do not have.
SPEC = "sp" + "ec"
FULL = SPEC + "ification"
PART = "Pa" + "rt"
PIECE = "pie" + "ce"

# name, the page's text, the names the check must report (in order)
ROWS = [
    ("NamedInFull", f"The listing follows the {FULL}.\n", [FULL]),
    ("ShortAndPlural", f"As the {SPEC} says; see the {SPEC}s.\n", [SPEC, SPEC + "s"]),
    ("Numbered", f"Error 94 ({PART} 3.104) is kept.\n", [PART + " 3"]),
    ("PluralAfterArticle", f"Hosts rely on what the {PART}s name.\n", [PART + "s"]),
    ("PluralBrokenOverTwoLines", f"the listing of the\n{PART}s runs them together\n", [PART + "s"]),
    ("NumberedPiece", f"See {PIECE}-02 for the rest.\n", [PIECE + "-0"]),
    ("OriginalProgram", "It prints what the original program printed.\n", ["the original program"]),
    ("OriginalOnItsOwn", "Dates read as in the original.\n", ["the original"]),
    ("OriginalsWords", "The original's listing joins them.\n", ["The original's"]),
    ("PlainWordsStayPlain",
     "Table parts and query parts; the original file is kept; Specific entries; a special case;\n"
     "pieces of text. Part of the event interface.\n", []),
]

FAULT = re.compile(r"^docs/page\.md:\d+: points to a text readers do not have: '(.*)'$")


def run(script, bindir, text):
    with tempfile.TemporaryDirectory() as root:
        os.mkdir(os.path.join(root, "docs"))
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
            f.write("# Manual\n\n[page](docs/page.md)\n")
        with open(os.path.join(root, "docs", "page.md"), "w", encoding="utf-8") as f:
            f.write("# Page\n\n" + text)
        out = subprocess.run(["/usr/bin/python3", script, "--root", root, "--bin", bindir],
                             capture_output=True, text=True).stdout
    return [m.group(1) for m in map(FAULT.match, out.splitlines()) if m]


def main():
    script, bindir = sys.argv[1], sys.argv[2]
    failed = 0
    for name, text, expected in ROWS:
        found = run(script, bindir, text)
        if found != expected:
            failed += 1
            print(f"{name}: expected {expected}, found {found}")
    print(f"check_docs_test: {len(ROWS)} rows, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
