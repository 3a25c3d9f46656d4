#include "ProfileExporter.h"

#include "Clock.h"
#include "ExportFile.h"
#include "ExportFormat.h"
#include "ExportState.h"
#include "FileSystem.h"
#include "MultiProfileExport.h"
#include "ProfileChain.h"
#include "QorxError.h"
#include "RepositoryKeys.h"
#include "SingleProfileExport.h"
#include "StagedFolder.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>

namespace qorx::impexp {

namespace {

qint16 profileNumber(qint64 value, const char* property)
{
    if (value < -32768 || value > 32767)
        throw QorxError(err::Overflow, QLatin1String(property),
                        QStringLiteral("Overflow: %1 %2 is not a 16-bit profile number")
                            .arg(QLatin1String(property))
                            .arg(value));
    return qint16(value);
}

// The export's reads share one snapshot, so that a profile saved or checked in while it is
// exported travels as it was before or after, never half changed. A host that has a transaction of
// its own open keeps it, and its isolation, for the export.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(db::Connection& connection) : m_connection(connection)
    {
        if (!connection.inTransaction()) {
            connection.beginSnapshot();
            m_own = true;
        }
    }
    ~ReadSnapshot()
    {
        if (!m_own)
            return;
        try {
            m_connection.rollback(); // nothing was written
        } catch (const QorxError&) {
            // The files are written; a read transaction that cannot end is dropped with the session.
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    db::Connection& m_connection;
    bool m_own = false;
};

} // namespace

ExportOutcome exportProfile(db::Connection& connection, const ExportRequest& request)
{
    ExportOutcome out;
    out.path = request.root;
    auto fail = [&](qint16 number, const QString& description) {
        out.errorNumber = number;
        out.errorDescription = description;
        out.success = false;
        return out;
    };
    std::unique_ptr<ExportFile> log;
    std::unique_ptr<ExportState> state;
    try {
        ExportOptions options;
        options.profile = profileNumber(request.profile, "MigrationProfileTobeExported");
        options.newProfileNumber = profileNumber(request.newProfileNumber, "NewProfileNumber");
        options.traverseParent = request.traverseParent;
        options.exportRevisionInformation = request.exportRevisionInformation;
        options.exportToSingleProfile = request.exportToSingleProfile;
        options.overWrite = request.overWrite;
        const QString number = QString::number(options.profile);

        if (out.path.isEmpty()) {
            out.path = paths::exportRoot();
            if (!fs::folderExists(out.path))
                fs::createFolder(out.path);
        }
        if (!fs::folderExists(out.path))
            return fail(1, QStringLiteral("Error : Path Not Found ") + out.path);

        const ReadSnapshot snapshot(connection);
        const std::optional<Profile> profile = readProfile(connection, options.profile);
        if (!profile)
            return fail(2, QStringLiteral("Error : Migration Profile Not found PROFILE NUMBER = ") + number);
        const bool revisionControl = schema::underRevisionControl(profile->scme());
        // The applications name the folder: nothing may be made from a code that leaves it.
        checkNamePart(profile->sapp());
        checkNamePart(profile->tapp());

        const QString rules = paths::join(out.path, format::RulesFolder);
        const QString folder = paths::join(
            rules, number + QLatin1Char('-') + profile->sapp() + QLatin1Char('-') + profile->tapp() +
                       (options.exportToSingleProfile ? format::SingleSuffix : format::MultiSuffix));
        if (!fs::folderExists(rules))
            fs::createFolder(rules);
        // Before the folder is looked at: a killed export may have left the old one aside.
        StagedFolder::clearLeftovers(folder);
        if (fs::exists(folder) && !options.overWrite)
            return fail(
                3, QStringLiteral("Error : Migration Profile Already Exported\r\nSuggession : Set Overwrite "
                                  "Option to True"));
        if (fs::exists(folder) && !fs::folderExists(folder))
            throw QorxError(err::PathFileAccess, folder,
                            runtimeErrorText(err::PathFileAccess) + QStringLiteral(": ") + folder);
        // Written beside the folder and put in its place once ExportMR.log is complete, so that
        // an export that is killed leaves the folder it replaces whole.
        const bool replaces = fs::exists(folder);
        StagedFolder staged(folder);
        log = std::make_unique<ExportFile>(staged.path(), format::LogName);

        state = std::make_unique<ExportState>(connection, options, staged.path());
        state->revisionControl = revisionControl;
        const QString started =
            format::ExportToNewProfile +
            QString::number(options.exportToSingleProfile ? options.newProfileNumber : 0) + format::LineEnd +
            QStringLiteral("Exporting Migration Profile ") + number + QStringLiteral(" Started at ") +
            logTime() + format::LineEnd;
        out.path = folder;

        const bool exported = options.exportToSingleProfile ? SingleProfileExport(*state).run()
                                                            : MultiProfileExport(*state).run();

        const QString head =
            format::TestFiles + format::LineEnd + state->dictionaryFiles() + state->profileFiles() +
            format::EndTestFiles + format::LineEnd + format::Appls + format::LineEnd + state->applications() +
            format::EndAppls + format::LineEnd + format::ExportRevisions +
            (state->withRevisions() ? QStringLiteral("1") : QStringLiteral("0")) + format::LineEnd + started;
        QString tail;
        if (exported) {
            log->write(format::Success + format::LineEnd + head);
            tail = QStringLiteral("Exporting Migration Profile ") + number +
                   QStringLiteral(" completed Successfully at ") + logTime();
            out.success = true;
        } else {
            out.errorNumber = state->errorNumber();
            out.errorDescription = state->errorDescription();
            log->write(format::Errors + format::LineEnd + head);
            tail = QStringLiteral("Exporting Migration Profile Ended with Errors") + format::LineEnd +
                   QStringLiteral("Error Number      : ") + QString::number(out.errorNumber) +
                   format::LineEnd + QStringLiteral("Error Description : ") + out.errorDescription;
        }
        state->copyProgressTo(*log);
        if (exported)
            log->write(state->recordCounts());
        log->write(tail);
        log->close();
        state.reset();
        // A failed export takes the place of no earlier one: the last good export stays whole,
        // and the failure is told through the error properties. Where there was none, its
        // folder stays with the log that says ERRORS.
        if (exported || !replaces)
            staged.putInPlace();
        return out;
    } catch (const QorxError& e) {
        return fail(999, QStringLiteral("UnSpecified Error: --ExportMigrationProfiles-- ") +
                             QString::number(e.number()) + QStringLiteral("   ") + e.description());
    }
}

} // namespace qorx::impexp
