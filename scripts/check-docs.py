#!/usr/bin/python3
"""Checks README.md and docs/*.md against the programs as built.

    /usr/bin/python3 scripts/check-docs.py [--root DIR] [--bin DIR]

- every relative link of README.md and docs/*.md names an existing file (and, for a "#part" of a
  page, one of its headings); every page under docs/ is linked from README.md;
- the README's table names every command that `qorx --help` lists;
- every `qorx COMMAND` shown as code (an indented line or a `...` span) names a command that
  `qorx --help` lists, and `qorx COMMAND --help` exits 0;
- in a command line shown as code, every option (--name) and the action word after COMMAND
  (`qorx mo read`, `qorx scm checkout|checkin|undo`) occur in that command's --help; so do the
  options of the `qorx-editor` lines;
- no page points to texts or programs its readers cannot open (UNREADABLE_SOURCES): a page says
  what the programs do.

It starts `qorx` once per command named, nothing else, and reads no repository: fast and the same
on every run. Exit 0 when all holds, else 1 with one line per fault.
"""

import argparse
import os
import re
import subprocess
import sys

faults = []


def fault(where, text):
    faults.append(f"{where}: {text}")


def run_help(program, args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    # No repository or registry of the caller's may change what help says.
    for name in ("QORX_REPO", "QORX_REGISTRY"):
        env.pop(name, None)
    p = subprocess.run([program] + args, capture_output=True, text=True, env=env, timeout=60)
    return p.returncode, p.stdout + p.stderr


def slug(heading):
    s = heading.strip().lower()
    s = re.sub(r"[^\w\- ]", "", s)
    return s.replace(" ", "-")


def headings(path):
    with open(path, encoding="utf-8") as f:
        return {slug(l.lstrip("#")) for l in f if l.startswith("#")}


def code_pieces(lines):
    """Yields (line number, text) of every command shown as code: indented lines joined with the
    lines that continue them (a trailing backslash, or deeper indentation), and `...` spans."""
    i = 0
    in_fence = False
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            in_fence = not in_fence
            i += 1
            continue
        # A list item's text is indented by two; code by four or more.
        if in_fence or (line.startswith("    ") and line.strip()):
            depth = len(line) - len(line.lstrip())
            text = line.strip()
            start = i
            while i + 1 < len(lines) and lines[i + 1].strip() and (
                text.endswith("\\") or len(lines[i + 1]) - len(lines[i + 1].lstrip()) > depth
            ):
                i += 1
                text = text.rstrip("\\") + " " + lines[i].strip()
            yield start + 1, text
        else:
            for span in re.findall(r"`([^`]+)`", line):
                yield i + 1, span
        i += 1


# Names of texts and programs outside the manual that its readers do not have. A capital "Part"
# only, so that "table parts" and "query parts" stay plain words; "the original" only as a program
# or on its own, so that "the original file" does too; a name broken over two lines is found too.
UNREADABLE_SOURCES = [
    re.compile(r"\bspec(?:ification)?s?\b", re.IGNORECASE),
    re.compile(r"\bpieces?[- ]?\d", re.IGNORECASE),
    re.compile(r"\bParts?\s+\d"),
    re.compile(r"(?<=[a-z,;(])\s+Parts?\b"),
    re.compile(r"\bthe\s+original(?:'s|\s+(?:system|program|implementation|product|application|tool|"
               r"component|code|version|screen|software)s?\b|(?=\s*(?:[.,;:)]|$)))", re.IGNORECASE),
]


def unreadable_sources(lines):
    """Yields (line number, name) of every UNREADABLE_SOURCES match in a page's lines."""
    text = "\n".join(lines)
    found = {}
    for pattern in UNREADABLE_SOURCES:
        for m in pattern.finditer(text):
            name = m.group(0).lstrip()
            found.setdefault(m.end() - len(name), " ".join(name.split()))
    for start, name in sorted(found.items()):
        yield text.count("\n", 0, start) + 1, name


COMMAND = re.compile(r"(?:^|[\s;(])(?:[A-Z_]+=\S+\s+)*(?:build/bin/)?(qorx(?:-editor)?)(?=\s|$)((?:\s+\S+)*)")


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--root", default=os.path.dirname(here))
    ap.add_argument("--bin", default=None)
    a = ap.parse_args()
    root = a.root
    bindir = a.bin or os.path.join(root, "build", "bin")
    qorx = os.path.join(bindir, "qorx")
    editor = os.path.join(bindir, "qorx-editor")

    readme = os.path.join(root, "README.md")
    docsdir = os.path.join(root, "docs")
    if not os.path.isdir(docsdir):
        fault("docs", "no such folder")
    pages = sorted(os.path.join(docsdir, f) for f in os.listdir(docsdir) if f.endswith(".md")) if os.path.isdir(docsdir) else []
    texts = {}
    for p in [readme] + pages:
        with open(p, encoding="utf-8") as f:
            texts[p] = f.read().split("\n")

    # The commands as the program lists them: the lines under "Commands:" that name one.
    rc, top = run_help(qorx, ["--help"])
    if rc != 0:
        fault("qorx --help", f"exit {rc}")
    commands = []
    in_commands = False
    for l in top.split("\n"):
        if l == "Commands:":
            in_commands = True
        elif not l.strip():
            in_commands = False
        elif in_commands and l.startswith("    "):
            commands.append(l.split()[0])
    if not commands:
        fault("qorx --help", "lists no commands")

    # Links, and every page reachable from the front page.
    linked = set()
    for p, lines in texts.items():
        rel = os.path.relpath(p, root)
        for n, l in enumerate(lines, 1):
            for target in re.findall(r"\]\(([^)\s]+)\)", l):
                if re.match(r"[a-z]+:", target):
                    continue
                path, _, part = target.partition("#")
                full = os.path.normpath(os.path.join(os.path.dirname(p), path)) if path else p
                if not os.path.exists(full):
                    fault(f"{rel}:{n}", f"link to a missing file: {target}")
                    continue
                if p == readme:
                    linked.add(full)
                if part and full.endswith(".md") and part not in headings(full):
                    fault(f"{rel}:{n}", f"link to a missing heading: {target}")
    for p in pages:
        if p not in linked:
            fault(os.path.relpath(p, root), "not linked from README.md")

    # The front page's table names every command.
    rows = [l for l in texts[readme] if l.startswith("|")]
    for c in commands:
        if not any(f"`qorx {c}`" in r for r in rows):
            fault("README.md", f"the table of commands lacks `qorx {c}`")

    # Commands and options shown as code.
    helps = {}

    def help_of(program, command):
        key = (program, command)
        if key not in helps:
            args = [command, "--help"] if command else ["--help"]
            helps[key] = run_help(qorx if program == "qorx" else editor, args)
        return helps[key]

    for p, lines in texts.items():
        rel = os.path.relpath(p, root)
        for n, piece in code_pieces(lines):
            for m in COMMAND.finditer(piece):
                program, rest = m.group(1), m.group(2).split()
                # Cut at a comment or the end of the command (a pipe, a second command).
                for stop in ("#", "|", "&&", ";"):
                    if stop in rest:
                        rest = rest[: rest.index(stop)]
                command = ""
                if program == "qorx":
                    if not rest or rest[0].startswith("-"):
                        if rest and rest[0] not in ("--help", "--version", "-h"):
                            fault(f"{rel}:{n}", f"qorx takes no option {rest[0]} before a command")
                        continue
                    command = rest[0]
                    if command.isupper():  # a placeholder: qorx COMMAND --help
                        continue
                    if command not in commands:
                        fault(f"{rel}:{n}", f"no such command: qorx {command}")
                        continue
                    rest = rest[1:]
                rc, text = help_of(program, command)
                if rc != 0:
                    fault(f"{rel}:{n}", f"{program} {command} --help exits {rc}")
                    continue
                if command == "invoke":
                    rest = [w for w in rest if w.startswith("--")]
                # The action word(s) right after the command.
                if rest and re.fullmatch(r"[a-z][a-z0-9-]*(\|[a-z][a-z0-9-]*)*", rest[0]):
                    for word in rest[0].split("|"):
                        if not re.search(rf"(?<![\w-]){re.escape(word)}(?![\w-])", text):
                            fault(f"{rel}:{n}", f"'{program} {command} --help' does not know '{word}'")
                for opt in re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*)", " ".join(rest)):
                    if opt == "--help":  # every command takes it; its own help need not list it
                        continue
                    if not re.search(rf"(?<![\w-]){re.escape(opt)}(?![\w-])", text):
                        fault(f"{rel}:{n}", f"'{program} {command} --help' does not know {opt}")

    for p, lines in texts.items():
        rel = os.path.relpath(p, root)
        for n, name in unreadable_sources(lines):
            fault(f"{rel}:{n}", f"points to a text readers do not have: '{name}'")

    for f in faults:
        print(f)
    print(f"check-docs: {len(texts)} pages, {len(commands)} commands, "
          f"{len(helps)} help texts read, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
