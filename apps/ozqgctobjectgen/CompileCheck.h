#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qorx::objectgen {

// What the stand-in compile program checks of one target-ERP library script: the shape the script
// generator writes (the asterisk line first, one function head that matches the file name and its
// prefix, braces, balanced select/endselect, if/endif and on case/endcase blocks, the end-of-library
// banner last). The result is empty when the script passes, else "line N: reason".
std::optional<QString> checkScript(const QString& fileName, const QString& text);

// The side files: "ListOfScripts" (LOCAL|TARGET lines, the local file must exist), "mscripts"
// ("Parent:" lines before their children) and "splitinfo" (third field "2"). Empty when the text
// passes, else "line N: reason".
std::optional<QString> checkScriptList(const QStringList& lines);
std::optional<QString> checkMScripts(const QStringList& lines);
std::optional<QString> checkSplitInfo(const QStringList& lines);

// A path of the target server ("D:\conv\7", "/u/conv/7") as a folder below the server folder
// ("D/conv/7", "u/conv/7"); empty when the path is empty or leaves the folder ("..").
QString serverRelative(const QString& targetPath);

} // namespace qorx::objectgen
