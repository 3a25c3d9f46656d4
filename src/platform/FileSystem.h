#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace qorx {

// The fixed Windows folders that stored settings and generated scripts name, mapped to settings.
namespace paths {
// "C:\temp": $QORX_TEMP, default the system temporary folder + "/qorx-<user id>", which is created
// readable by its user alone and refused (QorxError 70) when it is a link, another user's folder
// or open to others. Created on first use; throws QorxError when it cannot be.
QString tempFolder();
// "C:\ImpExpMR": $QORX_EXPORT_ROOT, default ~/ImpExpMR.
QString exportRoot();
// Maps a Windows path as stored files give it ("C:\temp\x.log", "C:\ImpExpMR\P1") onto the settings above
// and turns "\" into "/"; other paths only get their separators turned.
QString mapWindowsPath(const QString& path);
// Joins a folder and a name with one native separator, nothing trimmed, as stored paths expect.
QString join(const QString& folder, const QString& name);
} // namespace paths

namespace fs {
bool exists(const QString& path);
bool fileExists(const QString& path);
bool folderExists(const QString& path);

// Creates a folder with its missing parents; throws QorxError 76 when that fails.
void createFolder(const QString& path);

// True when a value read from the repository (an application code ...) can stand as one part of a
// folder or file name: not empty, not "." or "..", and without "/", "\" or NUL, so that a name
// built from it stays inside the folder it is meant for.
bool isSafeNamePart(const QString& part);

// Deletes a folder and everything under it, without following symbolic links. Refuses (QorxError 5)
// an empty path, "/", the home folder, a path that is not inside `within` when that is given or
// that is reached from `within` through a link, and `within` itself is never deleted by a call
// that names it as the path. Returns false when the folder did not exist.
bool deleteTree(const QString& path, const QString& within = {});

// Deletes what a folder holds but keeps the folder; same refusals as deleteTree.
void clearFolder(const QString& path);

// Throws QorxError 5 when deleting or clearing `folder` would take `kept` (a file or folder that
// must stay, described by `what`: "the repository") with it: `kept` is that folder or lies below
// it, links resolved. An empty `kept` is no concern.
void refuseToRemoveWith(const QString& folder, const QString& kept, const QString& what);
// Throws QorxError 5 when writing `file` would overwrite a database: an SQLite database file, or
// `kept` itself (the same file, through links or hard links).
void refuseToOverwrite(const QString& file, const QString& kept, const QString& what);

// Throws QorxError 75 naming the path and what stands there when `path` (links followed) is not a
// regular file: a FIFO, a device, a socket or a folder. Reading one of those blocks (FIFO) or never
// ends (/dev/zero), so a command refuses it before it opens it. A missing path gives 53.
void refuseIfNotRegularFile(const QString& path);

// Copies a file, replacing the target when asked; throws QorxError 53 or 58 or 70.
void copyFile(const QString& from, const QString& to, bool overwrite = true);
void deleteFile(const QString& path);

// The path of the entry of `folder` whose name equals `name` without regard to case, or an empty
// string. An exact match wins over one in other letters.
QString findNoCase(const QString& folder, const QString& name);

// Writes a whole file through a temporary file in its folder that takes the file's place only when
// it is complete, so that a failed write leaves an existing file as it was. An existing file that
// may not be written is refused (QorxError 70), a missing folder gives 76. With `ownerOnly` the
// file is readable and writable by its owner alone (files that carry plain passwords). The
// temporary file ("NAME.~PID.N") is removed by a failure and by SIGINT, SIGTERM and SIGHUP. A
// symbolic link stays a link: the file it names (through every link in a row) is the one replaced,
// with the temporary file beside it, as editors write through a link.
void writeFileReplacing(const QString& path, const QByteArray& bytes, bool ownerOnly = false);
// The same replacement without waiting for the disk: readers see the old file or the whole new
// one, but a power loss shortly after may lose the write. For files that a rerun makes again
// (generated documents and scripts and their copies), where one flush per file costs more than
// the work.
void writeFileReplacingNoSync(const QString& path, const QByteArray& bytes, bool ownerOnly = false);

// The folders of a run's output and the whole files the run writes into them, each folder looked
// at or made once per run rather than once per file. A folder that the run made itself held
// nothing when it was made, so a file the run writes into it under a new name needs no look for a
// link or an earlier file first: it is written as a file without a name and takes its name once
// whole (one open, one write, one link, one close), and a kill leaves nothing behind at any
// moment. A name taken by then (written twice, or put there by another program meanwhile) and
// every file of a folder that was there before the run are replaced as writeFileReplacingNoSync
// replaces them, links followed and an earlier file's permissions kept. Files are not flushed to
// disk one by one: a rerun makes them again. An object serves one thread at a time; a run clears it
// when it starts.
class RunFolders
{
public:
    RunFolders();
    // Makes the folder (one level: its parent must exist) unless it is a folder already, once per
    // run; false when it is not there and cannot be made.
    bool make(const QString& folder);
    // Writes `bytes` as the whole file `path` of `folder`, as writeFileReplacingNoSync does. The
    // folder is made first when the run has not made or found it yet, and made again when it went
    // away since; throws QorxError 76 when it cannot be, and what writeFileReplacingNoSync throws.
    void write(const QString& folder, const QString& path, const QByteArray& bytes, bool ownerOnly = false);
    // Forgets every folder: the next run looks again.
    void clear();

private:
    struct Folder
    {
        bool made = false;       // made by this run
        bool exactModes = false; // its files need their permissions set after they are created
    };
    bool writeUnnamed(const Folder& state, const QString& folder, const QString& path, const QByteArray& bytes,
                      bool ownerOnly);

    QHash<QString, Folder> m_folders;
    int m_creationMask = -1; // the process's file-creation mask when the object was made; -1 unknown
};

// A new file that only its owner may read and write, in the temporary folder, named from the
// prefix; returns its path.
QString createPrivateTempFile(const QString& prefix, const QString& suffix = QStringLiteral(".txt"));
} // namespace fs

} // namespace qorx
