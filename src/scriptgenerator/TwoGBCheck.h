#pragma once

#include <QString>

namespace qorx::scriptgen {

// The block that closes the data file of table `table` (variable `filePointer`) before it
// reaches 2 GB and opens the next continuation file. Starts with CR LF, ends with "endif".
QString TwoGBCheck_code(const QString& table, const QString& filePointer);

} // namespace qorx::scriptgen
