#pragma once

#include <QString>

#include <memory>

namespace qorx {
class TextStream;
}
namespace qorx::db {
class Connection;
}

namespace qorx::serverinfo {

// Writes the script list "ListOfScripts" (LOCAL|TARGET lines) for the compile program. Local paths
// are native; target paths use the target system's separator ("/" for IntOs 0, else "\"). Each
// written line raises the listed-script counter, a 16-bit counter: the line
// past 32,767 fails with error 6 instead of wrapping.
class ScriptListWriter
{
public:
    ScriptListWriter(TextStream& stream, bool recCounting, qint16& counter)
        : m_stream(stream), m_recCounting(recCounting), m_counter(counter)
    {
    }

    // The scripts of a comma-separated code list, or (list blank) the scan of the script folder.
    void writeList(qint16 intOs, const QString& scriptDirectory, const QString& targetDirectory,
                   const QString& from, const QString& to, const QString& codes);
    // The scripts of `folder` and its in-range subfolders (symbolic links to folders not followed).
    void scanFolder(qint16 intOs, const QString& folder, const QString& targetFolder, const QString& from,
                    const QString& to);

private:
    void writeLine(const QString& local, const QString& target);
    TextStream& m_stream;
    bool m_recCounting;
    qint16& m_counter;
};

// Writes "mscripts": for the profile and its parents, the children of each M-script base table
// under a "Parent:" line. Returns false (file left empty) when the profile has no row. The file is
// replaced whole once every line is known: a run that fails leaves the earlier file as it was.
bool writeMScripts(db::Connection& connection, qint64 mprf, const QString& path);
// The lines of "mscripts" written to `out`; false when the profile has no row.
bool writeMScriptLines(db::Connection& connection, qint64 mprf, TextStream& out);

// Replaces a list file for the compile program whole by what was written to a memory stream, also
// one marked read-only.
void replaceListFile(const QString& path, const TextStream& lines);

} // namespace qorx::serverinfo
