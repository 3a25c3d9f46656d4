#pragma once

#include <QString>

namespace qorx::db {

class Connection;

// An application is a target-ERP one when it has a target-ERP dictionary (a zqddi100 row with
// extn 1); it is a legacy one when it has none but is known as a legacy application (a zqddi100
// row of another kind, or tables in zqlgy140). Application codes are compared without their
// padding blanks.
bool isTargetErpApplication(Connection& db, const QString& appl);
bool isLegacyApplication(Connection& db, const QString& appl);

// The profile's sources are legacy tables and files: its source application is a legacy one, or
// the profile names a lookup application (which only legacy conversions use) and its source is
// no target-ERP application. False for a profile that does not exist.
bool hasLegacySource(Connection& db, int profile);

} // namespace qorx::db
