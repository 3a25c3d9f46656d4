#pragma once

#include "RecordWriters.h"

#include <QList>
#include <QString>

#include <functional>

namespace qorx::impexp {

class ExportState;

enum class CheckedOutCopies { Leave, Take };

// Creates and lists `fileName`, then writes one record per row of the layout's table that belongs
// to one of `profiles`, in key order, each with its own number and VRC; checked-out copies (rows
// under a development VRC of one of the profiles) are left out unless asked for. `onRow` sees
// every row written. Returns the number of rows.
qint64 writeProfileSetRows(ExportState& state, const format::RecordLayout& layout, const QString& fileName,
                           const QList<qint16>& profiles, CheckedOutCopies copies,
                           const std::function<void(const TextRow&)>& onRow = {});

// The profile numbers as bound values.
QVariantList boundProfiles(const QList<qint16>& profiles);

} // namespace qorx::impexp
