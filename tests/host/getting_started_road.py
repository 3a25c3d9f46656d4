#!/usr/bin/python3
"""Runs the shell blocks of docs/getting-started.md one after the other, as a newcomer would.

    /usr/bin/python3 getting_started_road.py PAGE BIN_DIR SAMPLES_DIR [--engine sqlite|postgresql]

A block fenced as "```sh" runs on both engines; one fenced as "```sh sqlite" or "```sh postgresql"
is its engine's twin of a step and runs on that engine only. The blocks run in one bash (errexit,
pipefail) in a fresh folder that holds the project's layout the page expects: build/bin and
samples.

On PostgreSQL the run gets a database of its own on the server $QORX_TEST_PG names, dropped at the
end: its address takes the place of the example address of the page's PostgreSQL block, and its
password reaches qorx and psql through PGPASSWORD, as the page tells a reader to give it. Without
$QORX_TEST_PG the PostgreSQL run is skipped (exit 77).

Exit 0 when every block ran, the legacy runs wrote the items the sample database holds with the
prices the page's lookup finds, into a data file and into the target database, and the
profiles the page moved into its second repository read there as in the first and export from it
again; else the failing output and 1.
"""

import argparse
import os
import random
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import urllib.parse

SKIPPED = 77
ENGINES = ("sqlite", "postgresql")


def shell_blocks(text):
    """The page's shell blocks in page order, each as (engine or None for both, text)."""
    blocks, current, tag = [], None, None
    for line in text.splitlines():
        words = line.strip().split()
        if current is None and words[:1] == ["```sh"]:
            current, tag = [], (words[1] if len(words) > 1 else None)
        elif current is not None and line.strip() == "```":
            blocks.append((tag, "\n".join(current)))
            current = None
        elif current is not None:
            current.append(line)
    return blocks


class PostgresDatabase:
    """A database of the run's own on the test server, made with psql and dropped again."""

    def __init__(self, connection_string):
        keys = {}
        for part in connection_string.split(";"):
            if "=" in part:
                k, _, v = part.partition("=")
                keys[k.strip().lower()] = v.strip()
        host, _, port = keys.get("data source", "").partition(":")
        self.host = host or "localhost"
        self.port = port or "5432"
        self.user = keys.get("user id", "")
        self.password = keys.get("password", "")
        self.admin_db = keys.get("initial catalog", "postgres")
        self.name = f"qorx_gs_{os.getpid()}_{random.randrange(1000000)}"

    def passwordEnv(self):
        return {"PGPASSWORD": self.password} if self.password else {}

    def admin(self, statement):
        args = ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", self.host, "-p", self.port,
                "-d", self.admin_db, "-c", statement]
        if self.user:
            args[1:1] = ["-U", self.user]
        env = {k: v for k, v in os.environ.items() if not k.startswith("PG")}
        env.update(self.passwordEnv())
        p = subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)
        if p.returncode != 0:
            raise RuntimeError(f"{statement}: {p.stderr.strip()}")

    def address(self):
        user = urllib.parse.quote(self.user, safe="")
        host = f"[{self.host}]" if ":" in self.host else self.host
        return f"postgresql://{user}@{host}:{self.port}/{self.name}"

    def __enter__(self):
        self.admin(f"CREATE DATABASE {self.name}")
        return self

    def __exit__(self, *exc):
        self.admin(f"DROP DATABASE IF EXISTS {self.name} WITH (FORCE)")


# LeakSanitizer's own tracer now and then dies at a process's exit on a loaded machine, which
# says nothing of the page: such a run is tried once more from the start (on SQLite, where the
# start is an empty folder), unless a program also reported a fault of its own.
TRACER_CRASH = "LeakSanitizer has encountered a fatal error"
SANITIZER_REPORT = re.compile(r"ERROR: [A-Za-z]*Sanitizer\b|SUMMARY: [A-Za-z]*Sanitizer\b")


def run_page(blocks, top, env, tries=2):
    script = ("set -euo pipefail\n"
              "trap 'echo \"the page stopped at: $BASH_COMMAND\" >&2' ERR\n"
              + "\n".join(blocks) + "\n")
    p = subprocess.run(["bash", "-c", script], cwd=top, env=env, capture_output=True, text=True,
                       timeout=600)
    if p.returncode != 0:
        if (tries > 1 and TRACER_CRASH in p.stderr and "Tracer caught signal" in p.stderr
                and not SANITIZER_REPORT.search(p.stderr)):
            print("the leak checker's tracer died at a program's exit; the page runs again")
            shutil.rmtree(os.path.join(top, "work"), ignore_errors=True)
            return run_page(blocks, top, env, tries - 1)
        # The end of what the page printed says where it stopped; a whole log would be cut.
        print("\n".join(p.stdout.splitlines()[-25:]))
        print("\n".join(p.stderr.splitlines()[-40:]))
        print(f"the page's blocks stopped with exit {p.returncode}")
        return False
    return True


# The items of the sample database with the highest price each was sold at, which the page's rule
# looks up in the order lines.
ITEM_PRICES = {"BOLT-M8-40": 0.18, "DRILL-HSS-8": 3.95, "NUT-M8": 0.05}


def check_results(top):
    with open(os.path.join(top, "work", "run", "tcibd001.dat"), encoding="latin-1") as f:
        lines = [line.split("|") for line in f.read().splitlines()]
    # The fields of tcibd001 in order: item, dsca, cuni, wght, stat, cdat, cprc.
    written = {fields[0].strip(): float(fields[6]) for fields in lines if len(fields) > 6}
    if written != ITEM_PRICES or len(lines) != len(ITEM_PRICES):
        print(f"the legacy run wrote {lines}")
        return False
    target_file = os.path.join(top, "work", "target.db")
    if not os.path.exists(target_file):
        print("the page made no target database")
        return False
    target = sqlite3.connect(target_file)
    try:
        loaded = {item.strip(): price for item, price in target.execute("select item, cprc from tcibd001")}
    finally:
        target.close()
    if loaded != ITEM_PRICES:
        print(f"the target loader stored {loaded}")
        return False
    if not os.path.exists(os.path.join(top, "work", "servers", "erp1", "u", "conv", "1", "pdllftcibd0010")):
        print("the compiled script is not on the target server")
        return False
    return True


def check_imported(top, bin_dir, first_repo, env):
    """The profiles the page moved into second.db hold what the first repository holds, and their
    owners, enciphered again by the import, let the second repository export them too."""
    work = os.path.join(top, "work")
    qorx = os.path.join(os.path.abspath(bin_dir), "qorx")

    def run(*args):
        return subprocess.run([qorx, *args], cwd=work, env=env, capture_output=True, text=True, timeout=120)

    second = os.path.join(work, "second.db")
    for profile in ("1", "2"):
        read = ["mo", "read", "--profile", profile, "--object", "tcibd001", "--user", "jane"]
        first, imported = run(*read, "--repo", first_repo), run(*read, "--repo", second)
        if first.returncode != 0 or imported.returncode != 0 or first.stdout != imported.stdout:
            print(f"profile {profile} in the second repository differs from the first:")
            print(first.stdout, first.stderr, imported.stdout, imported.stderr)
            return False
        root = os.path.join(work, "second-exports")
        os.makedirs(root, exist_ok=True)
        again = run("export-profile", "--repo", second, "--profile", profile, "--root", root)
        if again.returncode != 0:
            print(f"profile {profile} does not export from the second repository:")
            print(again.stdout, again.stderr)
            return False
    return True


def road(page_text, bin_dir, samples, engine, database=None):
    blocks = [(tag, b) for tag, b in shell_blocks(page_text) if tag in (None, engine)]
    if len(blocks) < 5:
        print(f"only {len(blocks)} shell blocks found for {engine}")
        return 1
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QORX_", "PG"))}
    env["QT_QPA_PLATFORM"] = "offscreen"
    if database is not None:
        # The page's example address stands for the reader's own database: the run's takes its place.
        example = re.compile(r"postgresql://[^\s\"']+")
        if not any(example.search(b) for tag, b in blocks if tag == engine):
            print("the page's PostgreSQL blocks name no postgresql:// address")
            return 1
        blocks = [(tag, example.sub(database.address(), b) if tag == engine else b) for tag, b in blocks]
        env.update(database.passwordEnv())
    with tempfile.TemporaryDirectory(prefix="qorx-getting-started.") as top:
        os.makedirs(os.path.join(top, "build"))
        os.symlink(os.path.abspath(bin_dir), os.path.join(top, "build", "bin"))
        os.symlink(os.path.abspath(samples), os.path.join(top, "samples"))
        first_repo = database.address() if database else os.path.join(top, "work", "qorx.db")
        tries = 2 if database is None else 1
        if (not run_page([b for _, b in blocks], top, env, tries) or not check_results(top)
                or not check_imported(top, bin_dir, first_repo, env)):
            return 1
    print(f"getting started on {engine}: every block ran")
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("page")
    ap.add_argument("bin_dir")
    ap.add_argument("samples")
    ap.add_argument("--engine", choices=ENGINES, default="sqlite")
    a = ap.parse_args()
    with open(a.page, encoding="utf-8") as f:
        text = f.read()
    if a.engine == "sqlite":
        return road(text, a.bin_dir, a.samples, "sqlite")
    server = os.environ.get("QORX_TEST_PG", "").strip()
    if not server:
        print("QORX_TEST_PG is not set: the PostgreSQL run is skipped")
        return SKIPPED
    if shutil.which("psql") is None:
        print("psql is missing (Debian package postgresql-client)")
        return 1 if os.environ.get("QORX_REQUIRE_TOOLS") == "1" else SKIPPED
    with PostgresDatabase(server) as database:
        return road(text, a.bin_dir, a.samples, "postgresql", database)


if __name__ == "__main__":
    sys.exit(main())
