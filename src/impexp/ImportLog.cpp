#include "ImportLog.h"

#include "ExportFormat.h"
#include "FileSystem.h"
#include "ImportErrors.h"
#include "ImportFile.h"
#include "ProfileKeys.h"
#include "Vb.h"

#include <QFile>

#include <algorithm>

namespace qorx::impexp {

namespace {

ImportStop corrupted()
{
    return ImportStop(4, QStringLiteral("ValidateAndImport - Incorrect Log File or Log File Corrupted"));
}

// Every data file of the folder, read by the import or not, is a regular file whose last line
// ends with CR LF, as the export writes it: one that lacks it was cut.
void checkDataFile(const QString& path, const QString& name)
{
    fs::refuseIfNotRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QorxError(err::PathFileAccess, name,
                        runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") + path);
    const qint64 size = file.size();
    if (size == 0)
        return;
    file.seek(std::max<qint64>(0, size - 2));
    if (file.read(2) == "\r\n")
        return;
    file.seek(0);
    qint64 lines = 1;
    while (!file.atEnd())
        lines += file.readLine().endsWith("\r\n") ? 1 : 0;
    throw QorxError(
        62, name,
        QStringLiteral("Input past end of file: %1 line %2 has no line end: the file is cut short")
            .arg(name)
            .arg(lines));
}

// A count line whose count is no whole number would leave its file unchecked.
void refuseBadCount(const QString& line, qsizetype headSize, qint64 at)
{
    const qsizetype of = line.lastIndexOf(format::RecordsOf);
    const QString file = of < headSize ? QString() : line.mid(headSize, of - headSize);
    const QString count = of < headSize ? QString() : line.mid(of + format::RecordsOf.size());
    bool digits = !count.isEmpty() && count.size() <= 18;
    for (const QChar c : count)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digits && !file.isEmpty())
        return;
    if (file.isEmpty())
        throw QorxError(InvalidFileFormat, QString(format::LogName),
                        QStringLiteral("Invalid file format: %1 line %2 is \"%3\" where \"Records in FILE : "
                                       "N\" is due")
                            .arg(format::LogName)
                            .arg(at)
                            .arg(line.mid(format::Tab3.size()).left(60)));
    throw QorxError(InvalidFileFormat, QString(format::LogName),
                    QStringLiteral("Invalid file format: %1 line %2 gives the record count \"%3\" for %4, "
                                   "where a whole number is due")
                        .arg(format::LogName)
                        .arg(at)
                        .arg(count.left(40), file));
}

} // namespace

ImportLog readImportLog(const QString& folder)
{
    if (folderFile(folder, format::LogName).isEmpty())
        throw ImportStop(2, QStringLiteral("ValidateAndImport - Log File Missing ExportMR.log"));
    ImportFile log(folder, format::LogName, ImportFile::Kind::Log);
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
            const QString path = folderFile(folder, line);
            if (path.isEmpty())
                throw ImportStop(5, QStringLiteral("ValidateAndImport - At least one or more Data Files are "
                                                   "missing ") +
                                        line);
            checkDataFile(path, line);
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
        out.newProfile =
            profileNumberValue(newProfile.mid(word.size() + 1), QStringLiteral("ExportToNewProfile"));
    else
        throw corrupted();

    // A log that counts its files' records ends with its success line: one cut short may have
    // lost the counts of the last files.
    const QString countHead = QString(format::Tab3) + format::RecordsIn;
    bool counted = false;
    QString last;
    while (!log.atEnd()) {
        last = log.next();
        if (last.startsWith(countHead)) {
            refuseBadCount(last, countHead.size(), log.line());
            counted = true;
        }
    }
    if (counted && !(last.startsWith(QLatin1String("Exporting Migration Profile ")) &&
                     last.contains(QLatin1String(" completed Successfully at "))))
        throw corrupted();
    return out;
}

} // namespace qorx::impexp
