#!/usr/bin/python3
"""The check of output writes finds each way the programs' code can open a file for writing in
place, copy a file or give a file a name, and leaves comments and the replace-whole helper's
callers alone.

    /usr/bin/python3 tests/platform/check_output_writes_test.py CHECK_SCRIPT

Each row is one line of code, put into a source file of its own under a folder laid out as the
project is; the row holds when the check finds exactly the expected ways in it. Exit 0 when every
row holds.
"""

import os
import runpy
import sys
import tempfile

# name, a line of code, the ways the check must find in it
ROWS = [
    ("QFileTruncated", "if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))", ["open flags"]),
    ("QFileAppended", "log.open(QFile::Append);", ["open flags"]),
    ("QFileReadWrite", "f.open(QIODeviceBase::ReadWrite);", ["open flags"]),
    ("SaveFile", "QSaveFile file(path);", ["QSaveFile"]),
    ("SaveFileIncluded", "#include <QSaveFile>", ["QSaveFile"]),
    ("TemporaryFile", "QTemporaryFile out(name);", ["QTemporaryFile"]),
    ("StdStream", "std::ofstream out(path);", ["C++ file stream"]),
    ("CFile", "FILE* f = fopen(path, \"w\");", ["C file"]),
    ("SystemOpen", "const int fd = ::open(p, O_WRONLY | O_CREAT, 0600);", ["system open flags"]),
    ("TextStreamWrite", "auto out = TextStream::open(path, TextStream::Mode::Write);", ["text stream for writing"]),
    ("TextStreamAppend", "auto out = TextStream::open(path, TextStream::Mode::Append);", ["text stream for writing"]),
    ("PrivateTextStream", "m_tables = TextStream::createPrivate(file);", ["text stream for writing"]),
    ("ProcessOutput", "p.setStandardOutputFile(path);", ["process output to a file"]),
    ("Settings", "QSettings settings(path, QSettings::IniFormat);", ["Qt file writer"]),
    ("Picture", "window.grab().save(path, \"PNG\");", ["picture saved to a path"]),
    ("Xml", "document.save_file(path);", ["XML saved to a path"]),
    # A copy into an output's place, and a name given to a file: renamed or linked there.
    ("QFileCopy", "if (!QFile::copy(from, to))", ["file copy"]),
    ("CopyHelper", "fs::copyFile(old.filePath(name), to, false);", ["file copy"]),
    ("StdFilesystemCopy", "std::filesystem::copy_file(from, to);", ["file copy"]),
    ("SystemRename", "if (::rename(temporary.constData(), target.constData()) != 0)", ["rename"]),
    ("StdRename", "std::rename(from, to);", ["rename"]),
    ("QFileRename", "QFile::rename(temporary, path);", ["rename"]),
    ("MemberRename", "file.rename(path);", ["rename"]),
    ("RenameExchange", "::renameat2(AT_FDCWD, staged, AT_FDCWD, folder, RENAME_EXCHANGE);", ["rename"]),
    ("HardLink", "if (::link(from.constData(), to.constData()) != 0)", ["link"]),
    ("LinkAt", "::linkat(AT_FDCWD, self, AT_FDCWD, target, AT_SYMLINK_FOLLOW);", ["link"]),
    ("SymbolicLink", "QFile::link(target, path);", ["link"]),
    # What writes whole, reads, or only talks about files.
    ("ReplaceWhole", "fs::writeFileReplacing(path, bytes);", []),
    ("ReadOnly", "if (!f.open(QIODevice::ReadOnly))", []),
    ("TextStreamRead", "auto in = TextStream::open(path, TextStream::Mode::Read);", []),
    ("MemoryBuffer", "buffer.open(QBuffer::WriteOnly);", []),
    ("PictureIntoABuffer", "window.grab().save(&picture, \"PNG\");", []),
    ("Unlink", "::unlink(temporary.constData());", []),
    ("ReadLink", "const ssize_t n = ::readlink(current, named.data(), size);", []),
    ("CopyOfValues", "w = std::copy(text.cbegin(), text.cend(), w);", []),
    ("CommentOnARename", "// renamed over the old one by rename(2), as QFile::copy would not", []),
    ("Comment", "// QSaveFile would keep the old file, as QIODevice::Truncate would not", []),
    ("CommentAfterCode", "return true; // unlike fopen(path, \"w\")", []),
    ("CommentBlockLine", " * a QTemporaryFile beside it", []),
]


def main():
    places = runpy.run_path(sys.argv[1])["places"]
    failures = 0
    for name, line, expected in ROWS:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src", "part"))
            os.makedirs(os.path.join(root, "apps"))
            with open(os.path.join(root, "src", "part", "Row.cpp"), "w", encoding="utf-8") as f:
                f.write("#include \"Row.h\"\n\nvoid row()\n{\n    " + line + "\n}\n")
            found = [way for (_, _, way, _) in places(root)]
        if sorted(found) != sorted(expected):
            print(f"{name}: found {found}, expected {expected}")
            failures += 1
    print(f"{len(ROWS) - failures} of {len(ROWS)} rows hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
