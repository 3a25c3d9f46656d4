#pragma once

// What the comparison tests share: the fixed clock and its texts, the bulk-copy login of a test
// repository, and reading result files and result rows back.

#include "QtPrinters.h"

#include "WorkerSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qorx::db {
class Connection;
}

namespace qorx::test::ddc {

// 7 March 2024, 9:05 PM: the workers' progress lines end in "3/7/2024 9:05:00 PM", the run
// headers read "03/07/2024 09:05:00 PM".
QDateTime fixedTime();
inline const QString kProgressTime = QStringLiteral("3/7/2024 9:05:00 PM");
inline const QString kTimeStamp = QStringLiteral("03/07/2024 09:05:00 PM");

qorx::ddc::BulkCopySettings bulkCopyFor(const QString& repo);

// The lines of a file, without their CR LF.
QStringList fileLines(const QString& path);
// The lines of a log text, without their CR LF.
QStringList textLines(const QString& text);

// The rows of a result table for one run without their run number, each joined by "|" (nulls
// empty), sorted.
QStringList resultRows(db::Connection& c, const QString& table, double run);

// A line joined by "|".
inline QString bar(const QStringList& fields)
{
    return fields.join(QLatin1Char('|'));
}

} // namespace qorx::test::ddc
