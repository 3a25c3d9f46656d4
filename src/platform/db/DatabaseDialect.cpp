/*
 * Builds the SQL fragments whose spelling depends on the engine; jsonTexts leaves one placeholder,
 * which takes a JSON array text such as jsonArray returns.
 */
#include "Database.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// Dialect

QString Dialect::concat(Engine, const QStringList& parts)
{
    // The parentheses keep the whole concatenation one operand inside a larger expression.
    return QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
}

QString Dialect::orderByText(Engine e, const QString& column)
{
    // Collation "C" compares bytes, as SQLite does by default, so both engines sort alike.
    return e == Engine::PostgreSQL ? column + QStringLiteral(" COLLATE \"C\"") : column;
}

QString Dialect::jsonTexts(Engine e, const QString& alias)
{
    // SQLite's json_each already names its column value; PostgreSQL's alias must name it.
    return e == Engine::PostgreSQL
               ? QStringLiteral("json_array_elements_text(cast(? as json)) ") + alias + QStringLiteral("(value)")
               : QStringLiteral("json_each(?) ") + alias;
}

QString Dialect::jsonArray(const QStringList& values)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

QString Dialect::upsertIgnore(Engine)
{
    return QStringLiteral("ON CONFLICT DO NOTHING");
}

} // namespace qorx::db
