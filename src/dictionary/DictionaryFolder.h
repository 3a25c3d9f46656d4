#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace qorx::dict {

class TableDefinitionReader;

// How the loader sees a run-time dictionary folder: its immediate sub-folders are domain folders
// (path ending ".pd") or package-module folders holding table-definition files.
namespace folder {

// "DOMAIN" or "PACKAGEMODULE".
QString classify(const QString& path);
// "TABLE" for a name of exactly 9 characters not ending ".old" (any case), "UNKNOWN" otherwise.
QString classifyFile(const QString& name);
// The immediate sub-folders, by name in byte order so that a load is repeatable.
QStringList subFolders(const QString& path);
// The package code of a domain folder: the second and third characters of its own name.
QString domainPackage(const QString& path);

// The table-definition files one load has read, by table code.
using TablesRead = QHash<QString, QString>;

// Reads every table-definition file directly in a package-module folder, by name; stops at the
// first failure. `error` receives the reader's text, or the folder error text when the folder
// itself cannot be read. With `tablesRead`, a table that an earlier folder of the load defined
// already (the same file in a second sub-folder) is refused with error 457 naming both files
// before anything of it is written: its fields and indexes would otherwise be stored twice.
bool readPackageModuleFolder(const QString& path, TableDefinitionReader& reader, QString& error,
                             TablesRead* tablesRead = nullptr);

} // namespace folder
} // namespace qorx::dict
