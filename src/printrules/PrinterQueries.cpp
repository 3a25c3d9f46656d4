/*
 * Reads from the repository what a rule listing needs for one object key. Lookups that can address
 * a revision build a Statement, which picks the current or the revision table and collects
 * conditions together with their bound values; the rest use fixed SQL. Key, flavour and revision
 * settings are fixed at construction and shape the statements. Descriptive texts pass through
 * stored(), which marks their special characters on request, while codes and field names are
 * returned unmarked because they serve as keys for further lookups.
 */
#include "PrinterQueries.h"

#include "QorxError.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::printrules {

namespace {

QString textOf(const db::Rows& rows, int column)
{
    return rows.isNull(column) ? QString() : rows.value(column).toString();
}

QString requiredText(const db::Rows& rows, int column, const char* source)
{
    // For columns the listing cannot do without: NULL raises a runtime error that carries the
    // given source name, where textOf would give an empty text.
    if (rows.isNull(column))
        throw QorxError::runtime(err::InvalidUseOfNull, QString::fromLatin1(source));
    return rows.value(column).toString();
}

} // namespace

// A select on one table: column names and conditions are our own constants, values are bound.
struct PrinterQueries::Statement
{
    QString table;
    QStringList conditions;
    QVariantList params;

    void where(const char* column, const QVariant& value)
    {
        // Condition and value are added together because placeholders are bound by position; code
        // that appends to either list directly must keep the two in step.
        conditions << QString::fromLatin1(column) + QStringLiteral(" = ?");
        params << value;
    }
    QString select(const QString& columns, const QString& tail = {}) const
    {
        // Needs at least one condition, as "where" is written regardless. Statements from
        // vrcStatement start with four.
        return QStringLiteral("select ") + columns + QStringLiteral(" from ") + table +
               QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")) + tail;
    }
};

PrinterQueries::PrinterQueries(db::Connection& connection, Flavour flavour, ObjectKey key, bool revisionMode,
                               qint32 revisionNumber, bool markStoredText)
    : m_connection(connection), m_flavour(flavour), m_key(std::move(key)), m_revisionMode(revisionMode),
      m_revisionNumber(revisionNumber), m_mark(markStoredText)
{
}

QString PrinterQueries::stored(const db::Rows& rows, int column) const
{
    const QString text = textOf(rows, column);
    return m_mark ? ListingMarkup::marked(text) : text;
}

QVariant PrinterQueries::code(const QString& part) const
{
    // A part "TC " is bound as "tc" for the standard flavour and as "TC" for the legacy one, whose
    // codes keep their case.
    const QString value = vb::RTrim(part);
    return m_flavour == Flavour::Legacy ? value : value.toLower();
}

QString PrinterQueries::orderBy(const QStringList& columns) const
{
    QStringList keys;
    // Text columns are ordered through the dialect, since the sort expression depends on the
    // engine.
    for (const QString& c : columns)
        keys << db::Dialect::orderByText(m_connection.engine(), c);
    return QStringLiteral(" order by ") + keys.join(QStringLiteral(", "));
}

PrinterQueries::Statement PrinterQueries::vrcStatement(const char* currentTable,
                                                       const char* revisionTable) const
{
    Statement s;
    // Selects the revision table but adds no revision number. A caller that wants a single
    // revision must add "revi" itself, as objectStatement, dump and rules do.
    s.table = QString::fromLatin1(m_revisionMode ? revisionTable : currentTable);
    s.where("mprf", m_key.profile);
    s.where("vers", vb::RTrim(m_key.version));
    s.where("rele", vb::RTrim(m_key.release));
    s.where("cust", vb::RTrim(m_key.customer));
    return s;
}

PrinterQueries::Statement PrinterQueries::objectStatement(const char* currentTable,
                                                          const char* revisionTable) const
{
    Statement s = vrcStatement(currentTable, revisionTable);
    s.where("tcpac", code(m_key.package));
    s.where("tcmod", code(m_key.module));
    s.where("tflno", code(m_key.table));
    // The condition is added in revision mode only; without it the revision table would return a
    // row for every saved revision of the object.
    if (m_revisionMode)
        s.where("revi", m_revisionNumber);
    return s;
}

std::optional<ProfileRow> PrinterQueries::profile()
{
    db::Rows rows =
        m_connection.query(QStringLiteral("select tapp, scme from zqmap100 where mprf = ?"), {m_key.profile});
    // No row gives nullopt, so the caller can handle an unknown profile; a row whose tapp is NULL
    // throws instead, and a NULL scme reads as empty.
    if (!rows.next())
        return std::nullopt;
    return ProfileRow{requiredText(rows, 0, "GenerateScript"), textOf(rows, 1)};
}

std::optional<Vrc> PrinterQueries::developmentVrc()
{
    db::Rows rows =
        m_connection.query(QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ?") +
                               orderBy({"vers", "rele", "cust"}),
                           {m_key.profile});
    // A profile may have several rows; the first by vers, rele and cust decides and the others are
    // ignored.
    if (!rows.next())
        return std::nullopt;
    return Vrc{requiredText(rows, 0, "GenerateScript"), requiredText(rows, 1, "GenerateScript"),
               requiredText(rows, 2, "GenerateScript")};
}

std::optional<TableCode> PrinterQueries::parentTable()
{
    // The M-script structure of every revision counts: there is no revision condition.
    Statement s = vrcStatement("zqmap170", "zqmap175");
    // The object is looked up in the child columns and its parent is read from the b columns. If
    // several parents match, the first in code order is returned.
    s.where("cpac", code(m_key.package));
    s.where("cmod", code(m_key.module));
    s.where("cflno", code(m_key.table));
    db::Rows rows = m_connection.query(
        s.select(QStringLiteral("bpac, bmod, bflno"), orderBy({"bpac", "bmod", "bflno"})), s.params);
    if (!rows.next())
        return std::nullopt;
    return TableCode{textOf(rows, 0), textOf(rows, 1), textOf(rows, 2)};
}

std::vector<TableCode> PrinterQueries::childTables()
{
    Statement s = vrcStatement("zqmap170", "zqmap175");
    // The reverse of parentTable: the object is the parent here and the c columns are read.
    s.where("bpac", code(m_key.package));
    s.where("bmod", code(m_key.module));
    s.where("bflno", code(m_key.table));
    db::Rows rows = m_connection.query(
        s.select(QStringLiteral("cpac, cmod, cflno"), orderBy({"cpac", "cmod", "cflno"})), s.params);
    std::vector<TableCode> children;
    while (rows.next()) {
        TableCode child{textOf(rows, 0), textOf(rows, 1), textOf(rows, 2)};
        // Revision rows repeat a child once per revision.
        if (!children.empty() && children.back().package == child.package &&
            children.back().module == child.module && children.back().table == child.table)
            continue;
        children.push_back(std::move(child));
    }
    return children;
}

QString PrinterQueries::objectComment()
{
    const Statement s = objectStatement("zqmap120", "zqmap125");
    db::Rows rows = m_connection.query(s.select(QStringLiteral("comt")), s.params);
    // A missing row and a NULL comment both give an empty text.
    return rows.next() ? stored(rows, 0) : QString();
}

HeaderTexts PrinterQueries::variables()
{
    const Statement s = objectStatement("zqmap120", "zqmap125");
    db::Rows rows = m_connection.query(s.select(QStringLiteral("vari, stbl")), s.params);
    HeaderTexts header;
    // Without a row both texts stay empty, so the caller cannot tell a missing object from one
    // with no variables.
    if (rows.next()) {
        header.vari = stored(rows, 0);
        header.stbl = stored(rows, 1);
    }
    return header;
}

std::optional<HeaderTexts> PrinterQueries::precondition()
{
    const Statement s = objectStatement("zqmap120", "zqmap125");
    db::Rows rows = m_connection.query(s.select(QStringLiteral("prtx, txtn")), s.params);
    // Unlike variables(), a missing row is reported as nullopt and stays distinct from a row with
    // empty texts.
    if (!rows.next())
        return std::nullopt;
    HeaderTexts header;
    header.prtx = stored(rows, 0);
    header.txtn = stored(rows, 1);
    return header;
}

std::vector<QueryPart> PrinterQueries::mainQueryParts(const QString& markedToken)
{
    // The token comes from a stored precondition; it is bound as stored.
    const QString sourceToken = m_mark ? ListingMarkup::unmarked(markedToken) : markedToken;
    Statement s = objectStatement("zqmap130", "zqmap135");
    if (m_flavour == Flavour::Legacy) {
        // A legacy source table is keyed by its name alone.
        s.where("sflno", sourceToken);
    } else {
        // The token is cut as 2 + 3 + 3 characters: "tcmcs001" becomes "tc", "mcs" and "001". A
        // shorter token gives short or empty parts, which are bound as they are.
        s.where("scpac", code(sourceToken.mid(0, 2)));
        s.where("scmod", code(sourceToken.mid(2, 3)));
        s.where("sflno", code(sourceToken.mid(5, 3)));
    }
    db::Rows rows =
        m_connection.query(s.select(QStringLiteral("icod, qury, txtn"), orderBy({"icod"})), s.params);
    std::vector<QueryPart> parts;
    while (rows.next())
        parts.push_back(
            QueryPart{textOf(rows, 0), rows.isNull(1) ? QVariant() : QVariant(stored(rows, 1)), stored(rows, 2)});
    return parts;
}

std::optional<QString> PrinterQueries::functions()
{
    const Statement s = objectStatement("zqmap160", "zqmap165");
    db::Rows rows = m_connection.query(s.select(QStringLiteral("func")), s.params);
    if (!rows.next())
        return std::nullopt;
    // A NULL text (older saves, other tools) lists as an empty one.
    return stored(rows, 0);
}

std::optional<DumpRow> PrinterQueries::dump(const QVariant& number, const std::vector<TableCode>* childTables)
{
    Statement s = vrcStatement("zqmap140", "zqmap145");
    // With a list, the dump is searched among those tables instead of the key's own. The list must
    // not be empty, or the condition would be a bare pair of parentheses.
    if (childTables) {
        QStringList any;
        for (const TableCode& child : *childTables) {
            any << QStringLiteral("(tcpac = ? and tcmod = ? and tflno = ?)");
            // Child codes are bound as given, without code(), because childTables() returns them
            // as stored.
            s.params << child.package << child.module << child.table;
        }
        // The outer parentheses keep "or" from breaking out of the surrounding "and" conditions.
        // With two children the values run 4 for the profile and version, 6 for the children, then
        // the dump number and, in revision mode, the revision.
        s.conditions << QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
    } else {
        s.where("tcpac", code(m_key.package));
        s.where("tcmod", code(m_key.module));
        s.where("tflno", code(m_key.table));
    }
    s.where("dnum", number);
    if (m_revisionMode)
        s.where("revi", m_revisionNumber);
    db::Rows rows = m_connection.query(
        s.select(QStringLiteral("tcpac, tcmod, tflno, dnum"), orderBy({"tcpac", "tcmod", "tflno", "fdnm"})),
        s.params);
    // One row is enough to identify the dump: the first in table order gives the table that owns
    // it, and its fields are left to rules().
    if (!rows.next())
        return std::nullopt;
    return DumpRow{TableCode{textOf(rows, 0), textOf(rows, 1), textOf(rows, 2)}, rows.value(3)};
}

QHash<QString, RuleRow> PrinterQueries::rules(const TableCode& table, const QVariant& dnum)
{
    Statement s = vrcStatement("zqmap140", "zqmap145");
    // The codes are bound unchanged, so they must be spelled as stored, as those in a DumpRow are.
    s.where("tcpac", table.package);
    s.where("tcmod", table.module);
    s.where("tflno", table.table);
    s.where("dnum", dnum);
    if (m_revisionMode)
        s.where("revi", m_revisionNumber);
    db::Rows rows = m_connection.query(
        s.select(QStringLiteral("fdnm, mrul, txtn, tcpac, tcmod, tflno"), orderBy({"fdnm"})), s.params);
    QHash<QString, RuleRow> rules;
    while (rows.next()) {
        const QString name = textOf(rows, 0);
        // The first row read for a field name wins; insert() alone would replace it with a later
        // one. Names are compared with regard to case.
        if (rules.contains(name))
            continue;
        // Each rule carries the table codes of its own row, in their stored spelling, next to its
        // texts.
        rules.insert(name, RuleRow{TableCode{textOf(rows, 3), textOf(rows, 4), textOf(rows, 5)},
                                   stored(rows, 1), stored(rows, 2)});
    }
    return rules;
}

std::vector<FieldRow> PrinterQueries::fields(const QString& application, const TableCode& table)
{
    // Fields are found by application and table code alone, so neither the profile's version nor
    // the revision mode affects them. They come back in field number order, then by depth.
    db::Rows rows = m_connection.query(
        QStringLiteral(
            "select fdnm, dept from zqddi150 where appl = ? and cpac = ? and cmod = ? and flno = ? "
            "and comb = ? order by fdno, dept"),
        {application, table.package, table.module, table.table, QStringLiteral("N")});
    std::vector<FieldRow> fields;
    while (rows.next()) {
        const QString name = requiredText(rows, 0, "RetrieveAndFormatDumps");
        // A NULL depth is no array, as the mapping-object reader takes it: the listing shows the
        // fields the editor shows.
        fields.push_back(FieldRow{name, rows.isNull(1) ? 0 : rows.value(1).toLongLong()});
    }
    return fields;
}

} // namespace qorx::printrules
