#!/usr/bin/python3
"""Lists every place in the programs' code that opens a file for writing, copies a file or gives a
file a name (a rename, a link) other than through the one helper that replaces a file whole.

    /usr/bin/python3 scripts/check-output-writes.py [--root DIR]

An output (a document, a script, a list, a configuration, a listing) is written to a temporary file
beside its place and renamed over the old one when whole (fs::writeFileReplacing and
fs::writeFileReplacingNoSync in src/platform/FileSystem, and writeLatin1File over them), so that a
run that fails or is killed leaves the old file as it was. A file opened at its own name and
written there is cut by a kill. The check reads the C++ sources under src/ and apps/ and finds the
ways to open a file for writing, and the ways to copy a file or to give one a name, which put a
file in an output's place as surely as writing it does (a copy cut short by a kill is a cut file;
a rename over an output replaces it whether or not what takes its place is whole); each place
that may do so is named below with the reason. A place
the list does not name fails the check, and so does an entry of the list that no longer matches,
so that the list stays as short as the code allows.

Exit 0 when every place is named, else 1 with one line per place ("FILE:LINE: WHAT") and per
entry left over.
"""

import argparse
import os
import re
import sys

# Ways to open a file for writing, by name.
WAYS = {
    "open flags": re.compile(r"\bQ(?:IODevice|IODeviceBase|File|FileDevice)::(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b"),
    "QSaveFile": re.compile(r"\bQSaveFile\b"),
    "QTemporaryFile": re.compile(r"\bQTemporaryFile\b"),
    "C++ file stream": re.compile(r"\b(?:std::)?(?:basic_)?o?fstream\b"),
    "C file": re.compile(r"\b(?:fopen|freopen|fdopen|creat)\s*\("),
    "system open flags": re.compile(r"\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND|TMPFILE)\b"),
    "text stream for writing": re.compile(r"\bTextStream::(?:Mode::(?:Write|Append)|createPrivate)\b"),
    "process output to a file": re.compile(r"\bsetStandard(?:Output|Error)File\b"),
    "Qt file writer": re.compile(r"\b(?:QImageWriter|QTextDocumentWriter|QSettings)\b"),
    "picture saved to a path": re.compile(r"\.save\(\s*\w+\s*,\s*\"(?:PNG|JPG|JPEG|BMP)\""),
    "XML saved to a path": re.compile(r"\bsave_file\b"),
    "file copy": re.compile(r"\bQFile::copy\s*\(|\bfs::copyFile\s*\(|\bstd::filesystem::copy(?:_file)?\s*\(|"
                            r"\b(?:sendfile|copy_file_range)\s*\("),
    # std::rename, ::rename, QFile::rename, QDir::rename, a file's or folder's rename(), renameat(2)
    "rename": re.compile(r"\brename(?:at2?)?\s*\("),
    # A hard or symbolic link gives a file a second name, an output's among them.
    "link": re.compile(r"\b(?:link|linkat|symlink|symlinkat)\s*\("),
}

# The places that may open a file for writing, by reason: (file under the root, way).
ALLOWED = {
    # The helper that replaces a file whole, and the private temporary files it makes.
    "the replace-whole helper itself": [
        ("src/platform/FileSystem.cpp", "system open flags"),
        ("src/platform/FileSystem.cpp", "QTemporaryFile"),
        ("src/platform/FileSystem.cpp", "rename"),
        ("src/platform/FileSystem.cpp", "link"),
    ],
    # The copy helper (fs::copyFile); the places that call it are named by their own use of it.
    "the copy helper itself": [
        ("src/platform/FileSystem.cpp", "file copy"),
    ],
    # A signal puts back, under its own name, a file that a run kept aside (SecretFiles).
    "files put back at a signal": [
        ("src/platform/SecretFiles.cpp", "rename"),
    ],
    # The one text stream: logs written line by line as a run goes (they must show how far a run
    # that dies came) and bulk-load files of any size that a loader reads right after; in-memory
    # streams for texts that are then written whole.
    "the streaming text writer": [
        ("src/platform/TextStream.cpp", "open flags"),
        ("src/platform/TextStream.cpp", "text stream for writing"),
    ],
    # Logs written as the run goes, and logs that append (the user's log file keeps the runs before).
    "run logs": [
        ("apps/qorx/GenerateXmlCommand.cpp", "text stream for writing"),
        ("apps/qorx/GenerateLegacyXmlCommand.cpp", "text stream for writing"),
        ("apps/qorx/GenerateScriptsCommand.cpp", "text stream for writing"),
        ("apps/qorx/GenerateLegacyScriptsCommand.cpp", "text stream for writing"),
        ("apps/qorx/InvokeCommand.cpp", "text stream for writing"),
        ("src/configmgt/ScmLog.cpp", "text stream for writing"),
    ],
    # Bulk-load files, streamed row by row and loaded into the repository right after, and the log
    # of the run folder they lie in; the folder belongs to the run.
    "bulk-load files and their run's log": [
        ("src/dictionary/DictionaryLoader.cpp", "text stream for writing"),
        ("src/dictionary/SourceDatabaseImporter.cpp", "text stream for writing"),
        ("src/ddc/ComparisonRun.cpp", "text stream for writing"),
        ("src/ddc/DictionaryPhases.cpp", "text stream for writing"),
        ("src/ddc/LegacyComparison.cpp", "text stream for writing"),
        ("src/mpc/ActionSummary.cpp", "text stream for writing"),
        ("src/mpc/ProfileComparison.cpp", "text stream for writing"),
        # The rows a load rejects, written as it meets them.
        ("src/platform/db/BulkLoader.cpp", "open flags"),
    ],
    # A conversion run's data files and logs, written record by record as the script runs, as the
    # outside script runner writes them.
    "data files of a conversion run": [
        ("src/scriptrunner/RunnerObjects.cpp", "text stream for writing"),
    ],
    # An export folder is written into a staged folder beside it that takes its place whole
    # (StagedFolder); its files are streamed, the progress notes kept in a scratch file meanwhile.
    "files of a staged export folder": [
        ("src/impexp/ExportFile.cpp", "open flags"),
        ("src/impexp/StagedFolder.cpp", "file copy"),
        ("src/impexp/StagedFolder.cpp", "rename"),
        ("src/impexp/ExportState.cpp", "QTemporaryFile"),
        ("src/impexp/ExportState.h", "QTemporaryFile"),
    ],
    # A download is streamed into a temporary file beside the local file and renamed over it whole.
    "FTP downloads": [
        ("src/serverinfo/FtpSession.cpp", "QTemporaryFile"),
        ("src/serverinfo/FtpSession.cpp", "rename"),
    ],
    # A copy of a local folder goes into a folder made for it (one that is there is refused or
    # deleted first); QFile::copy writes each file under a temporary name and names it when whole,
    # and never replaces a file.
    "copies of a local folder": [
        ("src/serverinfo/FtpTree.cpp", "file copy"),
    ],
    # The target client's configuration file is kept aside under a second name (a hard link, or a
    # copy where there are none) while a command rewrites it, and renamed back when the command
    # fails or was killed.
    "the target client's configuration kept aside": [
        ("src/serverinfo/TarvoServerFyloInfo.cpp", "link"),
        ("src/serverinfo/TarvoServerFyloInfo.cpp", "file copy"),
        ("src/serverinfo/TarvoServerFyloInfo.cpp", "rename"),
    ],
    # A lock file is written whole under no name (or a private temporary one) and linked into its
    # place, which a link never takes from a file already there; a lock left behind is opened to
    # be locked and to name its new holder.
    "lock files": [
        ("src/platform/FileLock.cpp", "system open flags"),
        ("src/platform/FileLock.cpp", "link"),
    ],
    # Stand-ins of the target server's programs, which write as the outside programs do.
    "stand-ins of outside programs": [
        ("apps/ozqgctobjectgen/main.cpp", "open flags"),
        ("apps/rq/main.cpp", "open flags"),
    ],
}


def places(root):
    """Each (file, line number, way, text) of the sources that opens a file for writing."""
    found = []
    for top in ("src", "apps"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        code = line.split("//", 1)[0] if not line.lstrip().startswith("#include") else line
                        if code.lstrip().startswith("*"):
                            continue
                        for way, pattern in WAYS.items():
                            if pattern.search(code):
                                found.append((relative, number, way, line.strip()))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    root = os.path.abspath(parser.parse_args().root)

    allowed = {entry for entries in ALLOWED.values() for entry in entries}
    used = set()
    faults = []
    for relative, number, way, text in places(root):
        if (relative, way) in allowed:
            used.add((relative, way))
        else:
            faults.append(f"{relative}:{number}: {way} outside the replace-whole helper: {text}")
    for relative, way in sorted(allowed - used):
        faults.append(f"{relative}: allowed to use {way} but no longer does: take it off the list")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} place(s): write outputs with fs::writeFileReplacing (src/platform/FileSystem.h), "
              "or name the place in scripts/check-output-writes.py with the reason it must stream, copy or "
              "rename")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
