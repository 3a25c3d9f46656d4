/*
 * Reads the fields of a mapping object's tables when either side may be legacy. The two flags
 * choose, for target and source separately, between the inherited getTableFields and
 * getLegacyTableFields, so they must be set before the reading starts. The legacy path queries
 * zqlgy150, collects the rows and hands them to an LgyXmlBuilder, either field by field or as a
 * dictionary of joined items.
 */
#include "LgyMappingObjectReader.h"

#include "LgyXmlBuilder.h"
#include "Vb.h"
#include "db/Database.h"

#include <QSet>

namespace qorx::mo {

namespace {

// The column order matters: the row loop picks the values by index, and seqn settles the order in
// which fields reach the builder.
const QString kLegacyFieldsSql =
    QStringLiteral("select seqn, flna, dsca, dtyp, nrdl, spos, epos from zqlgy150 "
                   "where appl = ? and cpac = ? and cmod = ? and flno = ? order by seqn");

QString textOf(const db::Rows& rows, int column, const QString& nullText)
{
    return rows.isNull(column) ? nullText : rows.value(column).toString();
}

} // namespace

namespace {

MappingObjectReader::Options legacyOptions()
{
    MappingObjectReader::Options o;
    // getLegacyTableFields casts m_builder to LgyXmlBuilder and fails with any other builder, so
    // this name has to lead to a component that holds one.
    o.builderClass = QStringLiteral("ZelkLGYMappingObjects.CreateXML");
    o.anyLengthTableCodes = true;
    o.keepCase = true;
    return o;
}

} // namespace

LgyMappingObjectReader::LgyMappingObjectReader() : MappingObjectReader(legacyOptions()) {}

bool LgyMappingObjectReader::isFlatFile(const QString& name)
{
    // Compared in upper case, so orders.Csv counts as a flat file too.
    const QString upper = name.toUpper();
    return upper.endsWith(QLatin1String(".CSV")) || upper.endsWith(QLatin1String(".TXT"));
}

bool LgyMappingObjectReader::getTargetFields(const QString& tableCode)
{
    if (m_legacyTarget)
        return getLegacyTableFields(m_tapp, tableCode, false);
    return getTableFields(m_tapp, tableCode, false);
}

bool LgyMappingObjectReader::getSourceFields(const QString& tableCode)
{
    if (m_legacySource) {
        // The prefix tells files from tables: orders.csv becomes zqfilorders.csv, cust becomes
        // zqtblcust. A legacy target code gets no prefix.
        const QString code = QStringLiteral("zq") +
                             (isFlatFile(tableCode) ? QStringLiteral("fil") : QStringLiteral("tbl")) +
                             tableCode;
        return getLegacyTableFields(m_sapp, code, true);
    }
    // A standard source table of a legacy object is still cut at character 8.
    return getTableFields(m_sapp, tableCode.left(8), true);
}

bool LgyMappingObjectReader::getLegacyTableFields(const QString& application, const QString& tableCode,
                                                  bool source)
{
    try {
        const TableCode t = cut(tableCode);
        auto rows = executeQuery(
            kLegacyFieldsSql, {application, codeBound(t.package), codeBound(t.module), codeBound(t.table)});
        if (!rows)
            throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("GetLegacyTableFields"));
        // The fields go to the builder as read. Joined into one item each they would be split
        // again at every comma; that way is kept when a value other than the description holds
        // one, or a name comes twice (which the dictionary refuses).
        std::vector<LgyXmlBuilder::LegacyField> read;
        QSet<QString> names;
        bool joinedWay = false;
        static const QString dashes = QStringLiteral("---"), dash = QStringLiteral("-"),
                             zero = QStringLiteral("0");
        while (rows->next()) {
            LgyXmlBuilder::LegacyField field{textOf(*rows, 1, dashes),
                                             {textOf(*rows, 0, dashes), textOf(*rows, 2, dash),
                                              textOf(*rows, 3, QString()), textOf(*rows, 4, zero),
                                              textOf(*rows, 5, zero), textOf(*rows, 6, zero)}};
            // Index 1 is the description, the one value whose commas do not force the joined way.
            for (size_t n = 0; n < field.values.size() && !joinedWay; ++n)
                joinedWay = n != 1 && field.values[n].contains(QLatin1Char(','));
            if (!joinedWay) {
                // A set that does not grow has met the name before. Two null names count as a
                // repeat as well, since both read as "---".
                const qsizetype before = names.size();
                names.insert(field.name);
                joinedWay = names.size() == before;
            }
            read.push_back(std::move(field));
        }
        // A table without legacy fields is no error: the call succeeds and the builder is not
        // called.
        if (read.empty())
            return true;
        OrderedDictionary fields;
        if (joinedWay) {
            // Values 3, Amount, N, 8, 10, 17 become the item "3,Amount,N,8,10,17" under the
            // field's name. A repeated name is refused here, not silently merged.
            for (const LgyXmlBuilder::LegacyField& field : read)
                fields.add(field.name,
                           QStringList(field.values.begin(), field.values.end()).join(QLatin1Char(',')));
        }
        auto* builder = dynamic_cast<LgyXmlBuilder*>(m_builder);
        if (!builder)
            throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("GetLegacyTableFields"));
        // A false from the builder is passed on without setting an error here; only exceptions are
        // recorded below.
        if (joinedWay ? !builder->createLegacyTableNode(fields, t.joined(), source)
                      : !builder->createLegacyTableNode(read, t.joined(), source))
            return false;
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetTableFields"));
        return false;
    }
}

} // namespace qorx::mo
