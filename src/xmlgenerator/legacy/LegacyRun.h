#pragma once

#include "XmlRepository.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// The properties a run reads. The run rewrites the table bounds of a target-ERP target (padded to
// three digits) and the list of selected objects (to its quoted form), as the host sees after.
struct LegacyRunSettings
{
    qint64 migrationProfile = 0;
    QString packageFrom, moduleFrom, tableFrom, packageTo, moduleTo, tableTo;
    QString selectedObjects;
    bool traverse = false;
    // Told of each table as the run takes it (table counter, table code).
    std::function<void(qint64, const QString&)> progress;
};

// Outcome counters of a run; they go on past 32,767.
struct LegacyRunCounts
{
    qint64 tables = 0;
    qint64 generated = 0;
    qint64 withoutMappings = 0;
    qint64 errors = 0;
    // Error lines the run logged for its objects (an object may log several).
    qint64 errorsLogged = 0;
};

// GenerateXMLFile of the legacy generator: selects the target tables, looks each mapping object up
// through the development VRC and the parent profiles, applies the skip rules, writes the
// documents and the summary, then the conversion codes, Schema.ini, the lookup file and, on
// request, the split information.
class LegacyRun
{
public:
    LegacyRun(LegacyContext& ctx, LegacyRunSettings& settings) : m_ctx(ctx), m_settings(settings) {}

    bool run();
    const LegacyRunCounts& counts() const { return m_counts; }
    // False when writing splitinfo.xml failed (the run itself still succeeds).
    bool splitInfoWritten() const { return m_splitInfoWritten; }

    // The summary block (seven lines).
    static QStringList summaryLines(const LegacyRunCounts& counts);

    struct Vrc
    {
        QString vers, rele, cust; // at their widths (4, 2, 4)
        bool isBlank() const;
        bool operator==(const Vrc& other) const = default;
    };

private:
    struct Profile
    {
        qint64 mprf = 0;
        QString sapp, tapp, lookupAppl;
        Vrc vrc, parent, dev;
        qint64 depth = 0;
        bool revisionControl = false;
    };
    struct Found
    {
        Record header;
        ObjectKey key;
    };

    Profile readProfile(const Record& row);
    Vrc developmentVrc(qint64 mprf);
    TableCodeList selectTables(const Profile& profile);
    std::optional<Found> lookUp(const Profile& profile, const QString& pac, const QString& mod,
                                const QString& tbl);
    void handleTable(const Profile& profile, const TableCode& row);
    void handleObject(const Profile& profile, const QString& code, const Found& found);
    bool writeSideFiles(const Profile& profile);
    bool listedAsComponent(const QString& code) const;

    LegacyContext& m_ctx;
    LegacyRunSettings& m_settings;
    LegacyRunCounts m_counts;
    QStringList m_statuses;
    bool m_splitInfoWritten = true;
};

} // namespace qorx::xmlgen::legacy
