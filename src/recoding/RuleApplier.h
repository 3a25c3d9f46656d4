#pragma once

// "Apply" of the field mapping window: writes the proposed rule of every row marked "yes" into its
// field rule (zqmap140, under every VRC of the profile that holds the rule the proposal was made
// from), and for a profile under revision control first records each changed object as a new
// revision (an M-script with its whole group) and then the new rules in that revision.

#include "RecodingSession.h"
#include "RuleGrid.h"

#include <QHash>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace qorx::db {
class Connection;
}

namespace qorx::recoding {

// The number of an apply refused for what the repository holds (no internal failure).
inline constexpr long ApplyRefused = 1;

// The grid cells an apply reads: columns 1, 2, 4 and 5.
struct ApplyRow
{
    QString fieldKey;
    QString dumpNo;
    QString proposedRule;
    QString applyText;
    // The rule the proposal was made from: only the rows that hold it take the proposal. Without
    // it every row of the field key and dump number does.
    std::optional<StoredRule> from = {};
};

class RuleApplier
{
public:
    explicit RuleApplier(const RecodingSession& session);

    // Every row of the grid, the empty last one included.
    static std::vector<ApplyRow> rowsOf(const RuleGrid& grid);

    // One apply on a connection of its own (RepositoryConnString), as one write transaction:
    // whatever fails, nothing of it stays. Throws QorxError with the reason.
    void UpdateRules(const std::vector<ApplyRow>& rows);
    // The same on an open connection; joins a transaction that is open on it.
    void UpdateRules(db::Connection& db, const std::vector<ApplyRow>& rows);

    // True when the profile's first header of the table (in VRC order) marks an M-script.
    static bool IsMScriptObject(db::Connection& db, const QString& profile, const QString& tableCode);
    // The child tables ("tdsls400,tdsls401") of the M-script group in which the table is a child,
    // each once, with `base` set to the group's base table; nothing, and `base` unchanged, when the
    // table is nowhere a child. The structure rows of a checked-out M-script stand under two VRCs
    // and name one group; a table that is a child of two different base tables is refused
    // (ApplyRefused).
    static QString GetMScriptChildTables(db::Connection& db, qint16 profile, const QString& tableCode,
                                         QString& base);

private:
    // The object revision the applied rows are recorded in: its rule rows at that revision, each
    // key (dump number and field name) with the VRC of its first row, read once and kept up to
    // date by the rule steps.
    struct ObjectRevision
    {
        QString tableCode;
        qint16 revision = 0;
        QHash<QString, QVariantList> firstVrc;
    };
    bool keepsRevisions() const;
    void lockObjects(db::Connection& db, const std::vector<ApplyRow>& rows) const;
    qint16 revisionStep(db::Connection& db, const QString& tableCode, QString& handledGroups) const;
    std::optional<qint16> maxRevision(db::Connection& db, const QString& tableCode) const;
    void copyToRevision(db::Connection& db, const QString& tableCode, qint16 revision) const;
    ObjectRevision readRevision(db::Connection& db, const QString& tableCode, qint16 revision) const;
    void ruleStep(db::Connection& db, const QString& tableCode, const QString& fieldName, qint16 dump,
                  const QString& rule, const std::optional<StoredRule>& from, ObjectRevision* recorded) const;
    void completionStep(db::Connection& db, const ObjectRevision& recorded) const;

    const RecodingSession& m_session;
};

} // namespace qorx::recoding
