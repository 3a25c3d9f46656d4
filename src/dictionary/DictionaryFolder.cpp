/*
 * Sorts the sub-folders and files of a run-time dictionary folder by name alone, and hands the
 * table-definition files of a package-module folder to a reader one at a time. Files whose names
 * do not fit are passed over silently, while an unreadable folder, a repeated table or a failed
 * read ends the folder with false and a text in `error`.
 */
#include "DictionaryFolder.h"

#include "QorxError.h"
#include "TableDefinitionReader.h"
#include "Vb.h"

#include <QDir>
#include <QFileInfo>

namespace qorx::dict::folder {

QString classify(const QString& path)
{
    return path.endsWith(QLatin1String(".pd"), Qt::CaseInsensitive) ? QStringLiteral("DOMAIN")
                                                                      : QStringLiteral("PACKAGEMODULE");
}

QString classifyFile(const QString& name)
{
    // The length alone is not enough: "abcde.old" has nine characters as well.
    if (name.size() == 9 && !name.endsWith(QLatin1String(".old"), Qt::CaseInsensitive))
        return QStringLiteral("TABLE");
    return QStringLiteral("UNKNOWN");
}

QStringList subFolders(const QString& path)
{
    const QFileInfoList infos =
        QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    QStringList out;
    for (const QFileInfo& fi : infos)
        out << fi.filePath();
    return out;
}

QString domainPackage(const QString& path)
{
    // vb::Mid counts from 1, so "xab.pd" gives "ab".
    return vb::Mid(QFileInfo(path).fileName(), 2, 2);
}

bool readPackageModuleFolder(const QString& path, TableDefinitionReader& reader, QString& error,
                             TablesRead* tablesRead)
{
    const QDir dir(path);
    if (!dir.isReadable()) {
        error = QStringLiteral("Error : --Loading to zqddi140, zqddi150, zqddi160, zqddi200--\r\n") +
                QString::number(err::PermissionDenied) + QStringLiteral("  ") +
                runtimeErrorText(err::PermissionDenied);
        return false;
    }
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& fi : files) {
        if (classifyFile(fi.fileName()) != QLatin1String("TABLE"))
            continue;
        if (tablesRead) {
            // The key drops the first of the nine characters: "tabcde100" and "xabcde100" both
            // stand for table "abcde100".
            const QString code = vb::Right(fi.fileName(), 8);
            if (const auto first = tablesRead->constFind(code); first != tablesRead->cend()) {
                error = TableDefinitionReader::failureText(
                    code, 457,
                    QStringLiteral("The table ") + code + QStringLiteral(" is defined twice: in ") + *first +
                        QStringLiteral(" and in ") + fi.filePath());
                return false;
            }
            // The path is kept to name the first file if the code turns up again. The hash belongs
            // to the caller, so the check can span several folders.
            tablesRead->insert(code, fi.filePath());
        }
        if (!reader.readFile(fi.filePath())) {
            error = reader.error();
            return false;
        }
    }
    return true;
}

} // namespace qorx::dict::folder
