/*
 * Cuts table codes and field keys at fixed character positions, without checking their length.
 */
#include "TableParts.h"

#include "RepositoryKeys.h"

namespace qorx::recoding {

TableParts TableParts::cut(const QString& tableCode)
{
    return {tableCode.mid(0, 2), tableCode.mid(2, 3), tableCode.mid(5, 3)};
}

QVariantList TableParts::bound() const
{
    return {schema::boundCode(pac), schema::boundCode(mod), schema::boundCode(flno)};
}

QString tableCodeOfKey(const QString& fieldKey)
{
    return fieldKey.left(8);
}

QString fieldNameOfKey(const QString& fieldKey)
{
    // Skips the separator at index 8; a key without a name gives an empty string.
    return fieldKey.mid(9);
}

} // namespace qorx::recoding
