/*
 * Reads the profile list of an export folder into lines of text values and refuses a line that
 * later steps could not use. The number of values is checked before a key or an application code
 * is taken from them, since both are reached by position. Keys and parent texts are built on
 * demand from the stored values.
 */
#include "ProfileFile.h"

#include "ExportFormat.h"
#include "FileSystem.h"
#include "ImportErrors.h"
#include "ImportFile.h"

namespace qorx::impexp {

ProfileKey ProfileLine::key() const
{
    ProfileKey k;
    k.number = profileNumberValue(values[Mprf], QStringLiteral("Zqmap100.dat line %1: mprf").arg(line));
    k.vers = values[Vers];
    k.rele = values[Rele];
    k.cust = values[Cust];
    return k;
}

QString ProfileLine::parentVrcText() const
{
    return values[Verf] + QLatin1Char('_') + values[Relf] + QLatin1Char('_') + values[Cusf];
}

std::vector<ProfileLine> readProfileFile(const QString& folder)
{
    ImportFile file(folder, format::Zqmap100File);
    std::vector<ProfileLine> lines;
    constexpr qsizetype columns = std::size(format::FlatProfileColumns);
    while (!file.atEnd()) {
        ProfileLine p;
        p.values = file.next().split(format::FieldSeparator);
        p.line = file.line();
        if (p.values.size() != columns)
            throw QorxError(InvalidFileFormat, file.name(),
                            QStringLiteral("Invalid file format: %1 line %2 has %3 values where %4 are due")
                                .arg(file.name())
                                .arg(p.line)
                                .arg(p.values.size())
                                .arg(columns));
        // The key is thrown away: the call is made for its error, so that a bad profile number
        // stops the reading here with its line number in the text.
        p.key();
        // The applications become parts of file names and of the dictionary the import loads.
        for (const ProfileLine::Column c : {ProfileLine::Sapp, ProfileLine::Tapp}) {
            const QString& code = p.values[c];
            if (!fs::isSafeNamePart(code) || code.contains(QLatin1String("..")))
                throw QorxError(
                    err::InvalidCall, file.name(),
                    QStringLiteral("Invalid procedure call or argument: %1 line %2: the application "
                                   "code \"%3\" cannot be part of a file name")
                        .arg(file.name())
                        .arg(p.line)
                        .arg(code));
        }
        lines.push_back(std::move(p));
    }
    // Stands after the loop because the count can be judged only once the last line has been read.
    file.checkRecordCount();
    return lines;
}

} // namespace qorx::impexp
