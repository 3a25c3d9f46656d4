#pragma once

// The revision delta of a component's field rules (CheckinZqmap140) and main-query parts
// (CheckinZqmap130): three passes that bring the standard rows in line with the development copy
// and write a revision row for every part, "C" when it was added, changed or removed and "U" when
// it is unchanged.

#include "RevisionRows.h"

namespace qorx::scm {

// One pass: "A" the parts only in the development copy, "D" those only in the standard rows, any
// other mode (compared exactly) those in both. True when the pass added, changed or removed a
// part. Reads each copy once; failures are thrown.
bool checkinParts(db::Connection& db, const PartTable& table, const Component& component, qint16 revision,
                  const QString& user, const QString& mode);

} // namespace qorx::scm
