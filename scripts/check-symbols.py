#!/usr/bin/python3
"""Lists every symbol that two of our shared libraries both define.

    /usr/bin/python3 scripts/check-symbols.py LIBRARY_OR_FOLDER... [--modules MODULE...]

A function or variable defined by two libraries exists twice in a process that loads both: two
copies of its code and of its state, and which one a caller reaches depends on the load order.
A folder stands for every *.so in it (the build's lib/ folder holds ours alone). Counted are the
strong definitions (`nm -D --defined-only`'s T, D, B and R); weak ones (inline functions, template
instances and their static data), which the compiler puts into every library that uses them and
the loader merges, are not, nor the markers the linker puts into every library. The command
libraries (--modules) export the same entry points by design, each looked up through its own
handle: one of them is at fault only where it defines what one of the other libraries defines.

Exit 0 when no symbol is defined twice, else 1 with one line per symbol and the libraries that
define it.
"""

import argparse
import os
import subprocess
import sys

LINKER_MARKERS = {"_edata", "_end", "__bss_start", "_init", "_fini"}


def defined(path):
    """The names a library defines strongly: `nm -D --defined-only`'s T, D, B and R lines, read from
    readelf's table, which is several times faster to print."""
    out = subprocess.run(["readelf", "--dyn-syms", "--wide", path], capture_output=True, text=True,
                         check=True).stdout
    names = set()
    for line in out.splitlines():
        # Num: Value Size Type Bind Vis Ndx Name
        fields = line.split()
        if len(fields) >= 8 and fields[0].endswith(":") and fields[4] == "GLOBAL" \
                and fields[6] not in ("UND", "ABS") and fields[7] not in LINKER_MARKERS:
            names.add(fields[7].split("@")[0])
    return names


def files(paths):
    found = []
    for p in paths:
        if os.path.isdir(p):
            found += sorted(os.path.join(p, f) for f in os.listdir(p) if f.endswith(".so"))
        else:
            found.append(p)
    return found


def demangled(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.splitlines()
    return out if len(out) == len(names) else names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("libraries", nargs="+")
    ap.add_argument("--modules", nargs="*", default=[])
    a = ap.parse_args()
    modules = set(files(a.modules))
    libraries = [f for f in files(a.libraries) if f not in modules]

    owners = {}
    for path in libraries:
        for name in defined(path):
            owners.setdefault(name, []).append(os.path.basename(path))
    module_owners = {}
    for path in sorted(modules):
        for name in defined(path):
            if name in owners:
                module_owners.setdefault(name, []).append(os.path.basename(path))

    twice = sorted(n for n in owners if len(owners[n]) > 1 or n in module_owners)
    for name, shown in zip(twice, demangled(twice)):
        print(f"{shown}: {' '.join(owners[name] + module_owners.get(name, []))}")
    print(f"check-symbols: {len(libraries)} libraries, {len(modules)} command libraries, "
          f"{len(twice)} symbols defined twice")
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main())
