#!/usr/bin/python3
"""Runs the shell blocks of docs/getting-started.md one after the other, as a newcomer would.

    /usr/bin/python3 getting_started_road.py PAGE BIN_DIR SAMPLES_DIR

The blocks run in one bash (errexit, pipefail) in a fresh folder that holds the project's layout
the page expects: build/bin and samples. Exit 0 when every block ran and the legacy run wrote the
items the sample database holds; else the failing output and 1.
"""

import os
import subprocess
import sys
import tempfile


def shell_blocks(text):
    blocks, current = [], None
    for line in text.splitlines():
        if current is None and line.strip() == "```sh":
            current = []
        elif current is not None and line.strip() == "```":
            blocks.append("\n".join(current))
            current = None
        elif current is not None:
            current.append(line)
    return blocks


def main():
    page, bin_dir, samples = sys.argv[1:4]
    with open(page, encoding="utf-8") as f:
        blocks = shell_blocks(f.read())
    if len(blocks) < 5:
        print(f"{page}: only {len(blocks)} shell blocks found")
        return 1
    with tempfile.TemporaryDirectory(prefix="qorx-getting-started.") as top:
        os.makedirs(os.path.join(top, "build"))
        os.symlink(os.path.abspath(bin_dir), os.path.join(top, "build", "bin"))
        os.symlink(os.path.abspath(samples), os.path.join(top, "samples"))
        env = {k: v for k, v in os.environ.items() if not k.startswith("QORX_")}
        env["QT_QPA_PLATFORM"] = "offscreen"
        script = "set -euo pipefail\n" + "\n".join(blocks) + "\n"
        p = subprocess.run(["bash", "-c", script], cwd=top, env=env, capture_output=True, text=True,
                           timeout=300)
        if p.returncode != 0:
            print(p.stdout)
            print(p.stderr)
            print(f"the page's blocks stopped with exit {p.returncode}")
            return 1
        with open(os.path.join(top, "work", "run", "tcibd001.dat"), encoding="latin-1") as f:
            items = [line.split("|")[0].strip() for line in f.read().splitlines()]
        if sorted(items) != ["BOLT-M8-40", "DRILL-HSS-8", "NUT-M8"]:
            print(f"the legacy run wrote {items}")
            return 1
        if not os.path.exists(os.path.join(top, "work", "servers", "erp1", "u", "conv", "1", "pdllftcibd0010")):
            print("the compiled script is not on the target server")
            return 1
    print("getting started: every block ran")
    return 0


if __name__ == "__main__":
    sys.exit(main())
