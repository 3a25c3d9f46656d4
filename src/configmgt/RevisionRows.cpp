/*
 * Builds the SQL that reads and writes revision numbers, the parts of a component and the revision
 * copies of those parts. Two PartTable descriptions supply table and column names, so one set of
 * functions serves both field rules and main-query parts. Column lists and value lists are put
 * together separately and matched only by position: object key first, then part key, then content,
 * then the revision columns. Single rows go through insertStatement, lists of rows through
 * insertRows, which splits them into batches.
 */
#include "RevisionRows.h"

#include "db/Database.h"

#include <algorithm>

namespace qorx::scm {

namespace {

// Same order as the values of objectParams: profile, the three VRC parts, the three code parts.
// Every insert here pairs the two by position, so a change to one needs the same change in the
// other.
const QStringList kObjectColumns = {QStringLiteral("mprf"), QStringLiteral("vers"),  QStringLiteral("rele"),
                                    QStringLiteral("cust"), QStringLiteral("tcpac"), QStringLiteral("tcmod"),
                                    QStringLiteral("tflno")};

QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

QString insertStatement(const QString& table, const QStringList& columns)
{
    return QStringLiteral("insert into ") + table + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QStringLiteral(") values (") + marks(columns.size()) +
           QLatin1Char(')');
}

} // namespace

std::optional<qint16> highestRevision(db::Connection& db, qint16 profile, const Vrc& standard,
                                      const TableCode& code)
{
    // max() over no rows still returns one row, holding NULL. The null test below therefore is
    // what tells a component without revisions from one whose highest number is 0.
    const QVariant max = db.scalar(QStringLiteral("select max(revi) from zqmap110") + kObjectWhere,
                                   objectParams(profile, standard, code));
    if (!max.isValid() || max.isNull())
        return std::nullopt;
    return static_cast<qint16>(max.toInt());
}

void insertRevisionInfo(db::Connection& db, qint16 profile, const Vrc& standard, const TableCode& code,
                        qint16 revision, const QString& rinf, const QString& isid, const QString& user,
                        const QDateTime& now)
{
    // The six added columns line up one by one with the six values after objectParams; the 0 is
    // pexp.
    db.exec(insertStatement(QStringLiteral("zqmap110"),
                            kObjectColumns + QStringList{QStringLiteral("revi"), QStringLiteral("rinf"),
                                                         QStringLiteral("isid"), QStringLiteral("sdat"),
                                                         QStringLiteral("pexp"), QStringLiteral("logn")}),
            objectParams(profile, standard, code) +
                QVariantList{revision, rinf, isid, dateText(now), 0, user.toLower()});
}

// Built once on first use and shared by reference afterwards. The emptied list has three values
// for four content columns because txtn, the last, is left out; whoever builds a full row from it
// has to add a txtn value, or the insert has fewer values than columns.
const PartTable& ruleTable()
{
    static const PartTable t{
        QStringLiteral("zqmap140"),
        QStringLiteral("zqmap145"),
        {QStringLiteral("dnum"), QStringLiteral("fdnm")},
        {QStringLiteral("mrul"), QStringLiteral("type"), QStringLiteral("stat"), QStringLiteral("txtn")},
        {QStringLiteral(""), 0, QStringLiteral("")},
        false};
    return t;
}

// Four key columns here against two in ruleTable, and a single emptied value, since qury is the
// only content column besides txtn.
const PartTable& queryTable()
{
    static const PartTable t{
        QStringLiteral("zqmap130"),
        QStringLiteral("zqmap135"),
        {QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"), QStringLiteral("icod")},
        {QStringLiteral("qury"), QStringLiteral("txtn")},
        {QStringLiteral("")},
        true};
    return t;
}

std::vector<PartRow> readParts(db::Connection& db, const PartTable& table, const QVariantList& objectKey)
{
    // Keys come before contents in the select, so the column index alone decides where a value
    // goes. For ruleTable, indexes 0 and 1 fill the key and 2 to 5 the content.
    const QStringList columns = table.keys + table.contents;
    db::Rows rows = db.query(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
                                 QStringLiteral(" from ") + table.table + kObjectWhere +
                                 QStringLiteral(" order by ") + table.keys.join(QStringLiteral(", ")),
                             objectKey);
    std::vector<PartRow> parts;
    const int keys = int(table.keys.size());
    while (rows.next()) {
        PartRow row;
        for (int i = 0; i < int(columns.size()); ++i)
            (i < keys ? row.key : row.content) << rows.value(i);
        parts.push_back(std::move(row));
    }
    return parts;
}

// Joins the key values with the control character U+0001, so that ("a", "bc") and ("ab", "c") give
// different texts. A NULL becomes U+0002, which keeps it apart from an empty string.
QString partKeyText(const PartRow& row)
{
    QStringList parts;
    for (const QVariant& v : row.key)
        parts << (v.isNull() ? QStringLiteral("\x02") : v.toString());
    return parts.join(QChar(1));
}

void insertPart(db::Connection& db, const PartTable& table, const QVariantList& objectKey, const PartRow& row)
{
    db.exec(insertStatement(table.table, kObjectColumns + table.keys + table.contents),
            objectKey + row.key + row.content);
}

// Writes the same columns as insertPart, but in batches. Each row is flattened to one list in
// column order before it is handed on.
void insertParts(db::Connection& db, const PartTable& table, const QVariantList& objectKey,
                 const std::vector<PartRow>& rows)
{
    QList<QVariantList> values;
    for (const PartRow& row : rows)
        values << objectKey + row.key + row.content;
    insertRows(db, table.table, kObjectColumns + table.keys + table.contents, values);
}

void insertPartRevision(db::Connection& db, const PartTable& table, const QVariantList& standardKey,
                        const PartRow& row, qint16 revision, const QString& logn, const QString& csta)
{
    insertPartRevisions(db, table, standardKey, {row}, revision, logn, csta);
}

// Goes to the revision table under the standard key, whichever VRC the rows were read from. All
// rows get the same revision, logn and csta, appended in the order of the three extra column
// names.
void insertPartRevisions(db::Connection& db, const PartTable& table, const QVariantList& standardKey,
                         const std::vector<PartRow>& rows, qint16 revision, const QString& logn,
                         const QString& csta)
{
    QList<QVariantList> values;
    for (const PartRow& row : rows)
        values << standardKey + row.key + row.content + QVariantList{revision, logn, csta};
    insertRows(db, table.revisionTable,
               kObjectColumns + table.keys + table.contents +
                   QStringList{QStringLiteral("revi"), QStringLiteral("logn"), QStringLiteral("csta")},
               values);
}

// Each row must hold exactly as many values as there are columns, because the placeholders are
// counted from the columns alone. With no rows, no statement is run.
void insertRows(db::Connection& db, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows)
{
    // A few hundred values to a statement: the SQLite driver looks each parameter up among all of
    // the statement's, so much longer statements get slower per row.
    const qsizetype perStatement = std::max<qsizetype>(1, 256 / std::max<qsizetype>(1, columns.size()));
    const QString tuple = QLatin1Char('(') + marks(columns.size()) + QLatin1Char(')');
    for (qsizetype from = 0; from < rows.size(); from += perStatement) {
        const qsizetype n = std::min(perStatement, rows.size() - from);
        QStringList tuples;
        QVariantList params;
        for (qsizetype r = 0; r < n; ++r) {
            tuples << tuple;
            // Appends the row's values one after another, not the row as a nested list, so params
            // stays flat and matches the question marks from left to right.
            params << rows[from + r];
        }
        db.exec(QStringLiteral("insert into ") + table + QStringLiteral(" (") +
                    columns.join(QStringLiteral(", ")) + QStringLiteral(") values ") +
                    tuples.join(QStringLiteral(", ")),
                params);
    }
}

} // namespace qorx::scm
