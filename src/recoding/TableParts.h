#pragma once

// The key values of the rows the recoding utility reads and writes.

#include <QString>
#include <QVariantList>

namespace qorx::recoding {

// A table code cut as the utility cuts it: package = characters 1-2, module = 3-5, table
// number = 6-8.
struct TableParts
{
    QString pac, mod, flno;

    static TableParts cut(const QString& tableCode);
    QString joined() const { return pac + mod + flno; }
    // The three values to bind, as the mapping-object rows store them.
    QVariantList bound() const;
};

// A field key ("tcibd001.dsca"): its table code (characters 1-8) and field name (from
// character 10).
QString tableCodeOfKey(const QString& fieldKey);
QString fieldNameOfKey(const QString& fieldKey);

} // namespace qorx::recoding
