#include "ImportLog.h"

#include "ExportFormat.h"
#include "FileSystem.h"
#include "ImportErrors.h"
#include "ImportFile.h"
#include "ProfileKeys.h"
#include "Vb.h"

namespace qorx::impexp {

namespace {

ImportStop corrupted()
{
    return ImportStop(4, QStringLiteral("ValidateAndImport - Incorrect Log File or Log File Corrupted"));
}

} // namespace

ImportLog readImportLog(const QString& folder)
{
    if (folderFile(folder, format::LogName).isEmpty())
        throw ImportStop(2, QStringLiteral("ValidateAndImport - Log File Missing ExportMR.log"));
    ImportFile log(folder, format::LogName);
    ImportLog out;

    const QString first = vb::UCase(log.next());
    if (first == format::Errors)
        throw ImportStop(3, QStringLiteral("Importing Can not Continue -- Objects Exported are incorrect"));
    // Only a log that begins with "SUCCESS" lists the data files; any other first line is passed
    // over, as the export's own older logs had none.
    if (first == format::Success) {
        if (log.next() != format::TestFiles)
            throw corrupted();
        for (QString line = log.next(); line != format::EndTestFiles; line = log.next()) {
            // A listed name must stay inside the folder.
            if (!fs::isSafeNamePart(line) || line.contains(QLatin1String("..")))
                throw corrupted();
            if (folderFile(folder, line).isEmpty())
                throw ImportStop(5, QStringLiteral("ValidateAndImport - At least one or more Data Files are "
                                                   "missing ") +
                                        line);
        }
    }
    if (log.next() != format::Appls)
        throw corrupted();
    for (QString line = log.next(); line != format::EndAppls; line = log.next()) {
        // An application code becomes part of file names.
        if (!fs::isSafeNamePart(line) || line.contains(QLatin1String("..")))
            throw corrupted();
        out.applications << line;
    }

    const QString revisions = log.next();
    if (revisions == format::ExportRevisions + QLatin1Char('0'))
        out.revisions = false;
    else if (revisions == format::ExportRevisions + QLatin1Char('1'))
        out.revisions = true;
    else
        throw corrupted();

    // "ExportToNewProfile=N": the character after the word is not looked at.
    const QString newProfile = log.next();
    const QString word = QString(format::ExportToNewProfile).chopped(1);
    if (newProfile == format::ExportToNewProfile + QLatin1Char('0'))
        out.newProfile.reset();
    else if (newProfile.startsWith(word))
        out.newProfile = int16Value(newProfile.mid(word.size() + 1), QStringLiteral("ExportToNewProfile"));
    else
        throw corrupted();
    return out;
}

} // namespace qorx::impexp
