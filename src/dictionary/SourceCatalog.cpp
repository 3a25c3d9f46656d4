/*
 * Reads the tables and columns of a source database from the engine's own catalogue and translates
 * declared types into numeric codes and one-letter types. columns() passes each declared type
 * through dataTypeCode(), and on SQLite through declaredLength() as well, because there the length
 * exists only inside the type text. The numeric code can then go to importColumnTypeLetter().
 * tables() and columns() treat SQLite as the special case and read other engines through
 * information_schema. splitItem() and tableCodePart() start from the same "schema.name" text: one
 * gives the names to look up, the other the code to store. Nothing is remembered between calls.
 */
#include "SourceCatalog.h"

#include "Vb.h"
#include "db/Database.h"

#include <QRegularExpression>

namespace qorx::dict::catalog {

namespace {
// The stored data type codes that the legacy dictionary distinguishes.
enum Ado : int {
    SmallInt = 2, Integer = 3, Single = 4, Double = 5, Currency = 6, Date = 7, Boolean = 11,
    UnsignedTinyInt = 17, BigInt = 20, Binary = 128, Char = 129, WChar = 130, Numeric = 131,
    DBDate = 133, DBTime = 134, DBTimeStamp = 135, VarNumeric = 139, VarChar = 200, LongVarChar = 201,
    VarWChar = 202, VarBinary = 204, LongVarBinary = 205
};
} // namespace

std::vector<CatalogTable> tables(db::Connection& source)
{
    std::vector<CatalogTable> out;
    if (source.engine() == db::Engine::SQLite) {
        db::Rows rows = source.query(QStringLiteral("select name from sqlite_master where type = ? and name not like ? "
                                                    "order by name"),
                                     {QStringLiteral("table"), QStringLiteral("sqlite_%")});
        // The empty schema matches what splitItem() gives for a bare name, so such a table is
        // later looked up without a schema.
        while (rows.next())
            out.push_back({QString(), rows.value(0).toString()});
    } else {
        db::Rows rows = source.query(
            QStringLiteral("select table_schema, table_name from information_schema.tables where table_type = ? "
                           "and table_schema <> ? and table_schema <> ? order by table_schema, table_name"),
            {QStringLiteral("BASE TABLE"), QStringLiteral("pg_catalog"), QStringLiteral("information_schema")});
        while (rows.next())
            out.push_back({rows.value(0).toString(), rows.value(1).toString()});
    }
    return out;
}

std::vector<CatalogColumn> columns(db::Connection& source, const QString& schema, const QString& table)
{
    std::vector<CatalogColumn> out;
    if (source.engine() == db::Engine::SQLite) {
        // An unknown schema is a table that is not there, as on the other engine.
        if (!schema.isEmpty() &&
            source.scalar(QStringLiteral("select count(*) from pragma_database_list where name = ?"), {schema})
                    .toLongLong() == 0)
            return out;
        // The two-argument form limits the lookup to one attached database. cid is the column's
        // position in the declaration.
        db::Rows rows = schema.isEmpty()
                            ? source.query(QStringLiteral("select name, type from pragma_table_info(?) order by cid"),
                                           {table})
                            : source.query(
                                  QStringLiteral("select name, type from pragma_table_info(?, ?) order by cid"),
                                  {table, schema});
        while (rows.next()) {
            const QString type = rows.value(1).toString();
            out.push_back({rows.value(0).toString(), dataTypeCode(db::Engine::SQLite, type), declaredLength(type)});
        }
    } else {
        // The text and the parameters must agree: without a schema only the table is bound, with
        // one a second placeholder appears, so the schema is appended after the table.
        const QString sql =
            QStringLiteral("select column_name, data_type, character_maximum_length from information_schema.columns "
                           "where table_name = ? and table_schema = ") +
            (schema.isEmpty() ? QStringLiteral("current_schema()") : QStringLiteral("?")) +
            QStringLiteral(" order by ordinal_position");
        QVariantList params{table};
        if (!schema.isEmpty())
            params << schema;
        db::Rows rows = source.query(sql, params);
        while (rows.next()) {
            CatalogColumn c{rows.value(0).toString(), dataTypeCode(db::Engine::PostgreSQL, rows.value(1).toString()),
                            QVariant()};
            // The length is NULL for types such as integer and for unbounded text; maxLength then
            // stays invalid instead of turning into 0.
            if (!rows.isNull(2))
                c.maxLength = rows.value(2).toLongLong();
            out.push_back(c);
        }
    }
    return out;
}

// PostgreSQL reports fixed names, so they are compared whole. SQLite text is free-form and is
// searched for words, so there the order of the tests decides the result. A type that no test
// recognises gives 0, which importColumnTypeLetter() turns into "U".
int dataTypeCode(db::Engine engine, const QString& declaredType)
{
    const QString t = declaredType.trimmed().toLower();
    if (engine == db::Engine::PostgreSQL) {
        static const QList<QPair<QString, int>> exact = {
            {"smallint", SmallInt}, {"integer", Integer}, {"bigint", BigInt}, {"real", Single},
            {"double precision", Double}, {"money", Currency}, {"boolean", Boolean}, {"character", Char},
            {"character varying", VarChar}, {"text", LongVarChar}, {"numeric", Numeric}, {"date", DBDate},
            {"bytea", LongVarBinary}};
        for (const auto& [name, code] : exact)
            if (t == name)
                return code;
        // The full names have endings, as in "timestamp without time zone", hence the prefix test.
        // "timestamp" also starts with "time", so it has to be tested first.
        if (t.startsWith(QLatin1String("timestamp")))
            return DBTimeStamp;
        if (t.startsWith(QLatin1String("time")))
            return DBTime;
        return 0;
    }
    // SQLite keeps the declared type as written; read it the way its type affinity rules do,
    // the more specific names first.
    const QString base = t.section(QLatin1Char('('), 0, 0).trimmed();
    // base has lost its parenthesised part: "decimal(10,2)" is searched as "decimal".
    const auto has = [&](const char* word) { return base.contains(QLatin1String(word)); };
    // SQLite gives a column declared without a type BLOB affinity, so an empty text counts as
    // binary data.
    if (base.isEmpty() || has("blob"))
        return LongVarBinary;
    if (has("bigint"))
        return BigInt;
    if (has("smallint"))
        return SmallInt;
    if (has("tinyint"))
        return UnsignedTinyInt;
    // Takes what the narrower names above left over, such as "int" or "mediumint". Placed earlier
    // it would also swallow "bigint".
    if (has("int"))
        return Integer;
    if (has("bool") || base == QLatin1String("bit"))
        return Boolean;
    // "nvarchar" contains "varchar" and "nchar" contains "char", so the national names come before
    // the plain ones, just as "varbinary" comes before "binary".
    if (has("nvarchar") || has("national character varying"))
        return VarWChar;
    if (has("nchar") || has("national char"))
        return WChar;
    if (has("varbinary"))
        return VarBinary;
    if (has("binary"))
        return Binary;
    if (has("varchar") || has("varying"))
        return VarChar;
    if (has("char"))
        return Char;
    if (has("text") || has("clob"))
        return LongVarChar;
    // Both names contain "time", and "datetime" also "date", so they must precede those two tests.
    if (has("timestamp") || has("datetime"))
        return DBTimeStamp;
    if (has("date"))
        return DBDate;
    if (has("time"))
        return DBTime;
    if (has("numeric") || has("decimal"))
        return Numeric;
    if (has("double") || has("float"))
        return Double;
    if (has("real"))
        return Single;
    if (has("money") || has("currency"))
        return Currency;
    return 0;
}

QVariant declaredLength(const QString& declaredType)
{
    // Group 2 holds the digits in the parentheses after a char or binary name: "VARCHAR(30)" gives
    // 30, while "DECIMAL(10,2)" does not match and gives an invalid variant.
    static const QRegularExpression re(QStringLiteral("^\\s*([a-z ]*char[a-z ]*|[a-z ]*binary[a-z ]*)\\(\\s*(\\d+)\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(declaredType);
    if (!m.hasMatch())
        return {};
    return m.captured(2).toLongLong();
}

// Several codes share a letter, so the code cannot be recovered from it. Currency, LongVarBinary
// and the unknown code 0 have no case and become "U".
QString importColumnTypeLetter(int dataType)
{
    switch (dataType) {
    case BigInt: case Integer: case SmallInt: return QStringLiteral("I");
    case Binary: case VarBinary: case UnsignedTinyInt: return QStringLiteral("N");
    case Boolean: return QStringLiteral("B");
    case Char: case VarChar: case LongVarChar: return QStringLiteral("S");
    case WChar: case VarWChar: return QStringLiteral("M");
    case DBTimeStamp: case Date: case DBDate: case DBTime: return QStringLiteral("T");
    case Numeric: case VarNumeric: return QStringLiteral("F");
    case Double: case Single: return QStringLiteral("D");
    default: return QStringLiteral("U");
    }
}

QString fieldTypeCaption(const QString& letter)
{
    static const QList<QPair<QString, QString>> captions = {
        {"L", "Long/Int"}, {"D", "Double/Float"}, {"U", "Text/String"}, {"T", "Date"}, {"A", "Memo"},
        {"M", "Bit"},      {"S", "Single"},       {"C", "Currency"},    {"I", "Short"}, {"B", "Byte"}};
    for (const auto& [l, caption] : captions)
        if (l == letter)
            return caption;
    return {};
}

QString tableCodePart(const QString& item, const QString& legacyType)
{
    if (legacyType == QLatin1String("L"))
        return item;
    // "dbo.orders" becomes "dbo.ord123". The lower bound of 0 matters for items under three
    // characters: left() returns the whole string for a negative count, whereas here "ab" becomes
    // plain "123".
    if (legacyType == QLatin1String("B"))
        return item.left(std::max<qsizetype>(0, item.size() - 3)) + QStringLiteral("123");
    return {};
}

void splitItem(const QString& item, QString& schema, QString& name)
{
    // "a.b.c" gives schema "a" and name "b.c"; ".b" stays whole, dot included, as the name.
    const qsizetype dot = item.indexOf(QLatin1Char('.'));
    if (dot <= 0) {
        schema.clear();
        name = item;
    } else {
        schema = item.left(dot);
        name = item.mid(dot + 1);
    }
}

} // namespace qorx::dict::catalog
