#pragma once

#include <QString>
#include <QStringList>

// Texts of the record-counting variant of a library script. Each function is a pure function of
// its arguments; the spacing differs between them on purpose, the target ERP reads them as
// they stand.
namespace qorx::scriptgen::counting {

// Declaration of the counter of target table t (built once per target table by the INFO step).
QString targetCounterDeclaration(const QString& t);
// Statements that report and reset the pending count of target table t.
QString targetCounterFlush(const QString& t);
// Declaration of the row counter of source table s at indentation level.
QString sourceCounterDeclaration(const QString& s, qint32 level);
// The code of a main query of source table s, wrapped in its counting statements.
QString wrapMainQuery(const QString& code, const QString& s, const QStringList& targets, const QString& flush,
                      qint32 level);
// The pre-condition code followed by the final reports of every target table.
QString appendPreconditionReports(const QString& code, const QStringList& targets, qint32 level);

// The block that counts one dumped record and updates the display; with withCounter the
// simulation counter of target table t is raised first. Lines joined by CR LF, none at the end.
QString countingBlock(qint32 level, const QString& displayCall, bool withCounter, const QString& t);

inline const QString SimulationDisplayCall =
    QStringLiteral("update.simulation.interface(var.str.current.table,var.lng.dumped.rec)");
inline const QString DumpDisplayCall =
    QStringLiteral("update.interface.dumped(var.str.current.table,var.lng.dumped.rec)");

} // namespace qorx::scriptgen::counting
