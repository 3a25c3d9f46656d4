#pragma once

#include <QString>

#include <vector>

namespace qorx::xmlgen {

class XmlRepository;
class Record;

// RowSizeofTable: the sum of the field sizes of a dictionary table by domain type and length;
// 1 when no field has a domain row. Fields of a type letter outside the code set add nothing.
// Throws QorxError (94 for a NULL size column, 6 for a size beyond its width).
qint32 rowSizeOfTable(XmlRepository& repository, const QString& appl, const QString& tableCode);
// The same for the table's field rows as read already.
qint32 rowSizeOfTable(XmlRepository& repository, const QString& appl, const std::vector<Record>& fields);

} // namespace qorx::xmlgen
