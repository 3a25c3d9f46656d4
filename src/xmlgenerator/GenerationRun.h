#pragma once

#include "XmlRepository.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace qorx::xmlgen {

struct GeneratorContext;

// The settings a run reads; the run changes the selected-objects text (to its quoted form) and
// the status list (",'C'" for checked-out versions), as the host sees afterwards.
struct RunSettings
{
    qint64 migrationProfile = 0;
    TableRange range;                 // fixed-width bounds
    QString selectedObjects;
    QString statusList = QStringLiteral("'V','G','E'");
    qint32 generationOption = 0;
    bool traverse = true;
    bool considerCheckedOut = false;
    // Told of each table as the run takes it (table counter, table code); for hosts that show
    // progress.
    std::function<void(qint64, const QString&)> progress;
};

// Outcome counters of a run; they go on past 32,767.
struct RunCounts
{
    qint64 objects = 0; // headers found (NoOfXMLGenerated)
    qint64 tables = 0;
    qint64 written = 0;
    qint64 mscriptParts = 0;
    qint64 withoutMappings = 0;
    qint64 errors = 0;
    // Error lines the run logged for its objects (an object may log several, or none when it is
    // skipped for its status).
    qint64 errorsLogged = 0;
    // The codes of the objects whose documents the run wrote, each followed by ",": unlike
    // ListOfXMLGenerated, without the members an M-script's writer lists before its document is
    // made, whether or not it is.
    QString writtenList;
};

// GenerateXMLFile: takes the target tables of the range or list, finds each header through the
// development VRC and the parent profiles, decides by status and writes the documents, logging
// each step and a summary.
class GenerationRun
{
public:
    GenerationRun(GeneratorContext& ctx, RunSettings& settings) : m_ctx(ctx), m_settings(settings) {}

    bool run();
    const RunCounts& counts() const { return m_counts; }

    // The summary block (eight lines).
    static QStringList summaryLines(const RunCounts& counts);
    // Status letters of a quoted status list ("'V','G'" gives V and G).
    static QStringList statusLetters(const QString& statusList);

private:
    struct Profile
    {
        qint64 mprf = 0;
        QString sapp, tapp, vers, rele, cust, verf, relf, cusf, dver, drel, dcus;
        qint64 deph = 0;
        bool scme = false;
    };
    struct Found
    {
        Record header;
        ObjectKey key; // where found
    };

    Profile readProfile(const Record& row);
    void readDevelopmentVrc(Profile& p);
    std::optional<Found> searchHeader(const Profile& start, const QString& pac, const QString& mod, const QString& tbl);
    void handleTable(const Profile& profile, const TableCode& row);
    void decide(const Profile& profile, const Found& found);
    QString now() const;

    GeneratorContext& m_ctx;
    RunSettings& m_settings;
    RunCounts m_counts;
    QStringList m_statuses;
};

} // namespace qorx::xmlgen
