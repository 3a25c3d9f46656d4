/*
 * Sums a table's field sizes, each derived from the type letter of the field's domain row. The
 * overload taking a table code reads the field rows and passes them to the other, which does one
 * domain lookup per field that names a domain.
 */
#include "RowSize.h"

#include "QorxError.h"
#include "XmlRepository.h"

namespace qorx::xmlgen {

namespace {
qint64 number(const Record& r, const char* column)
{
    if (isNull(r, column))
        throw QorxError(94, QStringLiteral("RowSizeofTable"), QStringLiteral("Invalid use of Null"));
    bool ok = false;
    // Only whole numbers parse: an empty text or "12.5" ends in the type mismatch below.
    const qint64 n = r.value(QLatin1String(column)).toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw QorxError::runtime(err::TypeMismatch, QStringLiteral("RowSizeofTable"));
    return n;
}
} // namespace

qint32 rowSizeOfTable(XmlRepository& repository, const QString& appl, const QString& tableCode)
{
    return rowSizeOfTable(repository, appl, repository.fields(appl, tableCode));
}

qint32 rowSizeOfTable(XmlRepository& repository, const QString& appl, const std::vector<Record>& fields)
{
    bool any = false;
    qint32 sum = 0;
    for (const Record& field : fields) {
        if (isNull(field, "cdom"))
            continue;
        const std::optional<Record> domain = repository.domain(appl, text(field, "cdom"));
        if (!domain)
            continue;
        // Set before the type is looked at, so a table whose domains all have unlisted types gives
        // 0, not 1.
        any = true;
        const QString type = text(*domain, "type");
        qint64 size = 0;
        if (type == QLatin1String("B") || type == QLatin1String("U"))
            size = 1;
        else if (type == QLatin1String("D") || type == QLatin1String("F") || type == QLatin1String("I") ||
                 type == QLatin1String("L"))
            size = number(*domain, "digb") + number(*domain, "diga");
        else if (type == QLatin1String("E") || type == QLatin1String("P"))
            size = 3;
        else if (type == QLatin1String("K") || type == QLatin1String("T"))
            size = 22;
        else if (type == QLatin1String("M"))
            size = number(*domain, "leng") * 4;
        else if (type == QLatin1String("S"))
            size = number(*domain, "leng");
        // Each size must fit 16 bits: type M with leng 8191 gives 32764 and fits, 8192 gives 32768
        // and does not. Adding in 64 bits keeps the sum from wrapping before toInt32 checks it.
        sum = toInt32(qint64(sum) + toInt16(size, QStringLiteral("RowSizeofTable")), QStringLiteral("RowSizeofTable"));
    }
    return any ? sum : 1;
}

} // namespace qorx::xmlgen
