#pragma once

#include <QString>

namespace qorx {

// Whether Qt's SQL driver `driver` ("QSQLITE", "QPSQL") can be had, made ready for
// QSqlDatabase::addDatabase. The drivers the repository uses are loaded from their own plugin
// file, the first one in Qt's plugin folders, instead of by Qt's discovery, which opens and reads
// every plugin of the folder: a command that reads one row pays for no other driver. Any other
// driver, or one whose file is not where Qt installs it, is left to Qt's discovery.
bool sqlDriverAvailable(const QString& driver);

} // namespace qorx
