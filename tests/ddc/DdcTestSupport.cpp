/*
 * Gives the comparison tests a fixed clock value, bulk copy settings taken from a repository
 * string, and result files and tables as lists of lines that can be compared directly.
 */
#include "DdcTestSupport.h"

#include "TextStream.h"
#include "db/BulkCopy.h"
#include "db/Database.h"

namespace qorx::test::ddc {

QDateTime fixedTime()
{
    return QDateTime(QDate(2024, 3, 7), QTime(21, 5, 0));
}

qorx::ddc::BulkCopySettings bulkCopyFor(const QString& repo)
{
    const db::BcpTarget t = db::bcpTargetFor(repo, QStringLiteral("|"));
    return {t.database, t.server, t.user, t.password};
}

QStringList textLines(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Text that ends with a line break splits into one empty item too many: "a\r\n" gives "a" and
    // "". Only that one is dropped, so blank lines before it stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList fileLines(const QString& path)
{
    return textLines(readLatin1File(path));
}

QStringList resultRows(db::Connection& c, const QString& table, double run)
{
    QStringList out;
    db::Rows rows =
        c.query(QStringLiteral("select * from ") + table + QStringLiteral(" where runn = ?"), {run});
    while (rows.next()) {
        QStringList values;
        // From the change type on: the engines give the run number back in different forms.
        for (int i = 1; i < rows.columnCount(); ++i)
            values << (rows.isNull(i) ? QString() : rows.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    // The query asks for no order, so sorting makes the result the same on both engines.
    out.sort();
    return out;
}

} // namespace qorx::test::ddc
