#pragma once

// The repository reads of the rule printer. Every value is bound; key columns are compared one
// by one. The VRC is bound right-trimmed, standard table codes lower-cased (callers give them
// padded and in any case; codes are stored in lower case),
// legacy names as they stand. Reads only, outside any transaction.

#include "ListingMarkup.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace qorx::db {
class Connection;
class Rows;
}

namespace qorx::printrules {

// One mapping object: profile, VRC and target table code, as the host set them.
struct ObjectKey
{
    qint32 profile = 0;
    QString version;
    QString release;
    QString customer;
    QString package;
    QString module;
    QString table;
};

struct TableCode
{
    QString package;
    QString module;
    QString table;
    QString joined() const { return package + module + table; }
};

struct ProfileRow
{
    QString targetApplication;
    QString scme;
};

struct Vrc
{
    QString version;
    QString release;
    QString customer;
};

struct HeaderTexts
{
    QString vari;
    QString stbl;
    QString prtx;
    QString txtn;
};

struct QueryPart
{
    QString icod;  // as stored; empty for a NULL
    QVariant qury; // may be NULL
    QString txtn;
};

struct DumpRow
{
    TableCode table;
    QVariant dnum;
};

struct RuleRow
{
    TableCode table;
    QString mrul;
    QString txtn;
};

struct FieldRow
{
    QString name;
    qint64 depth = 0;
};

class PrinterQueries
{
public:
    // With `markStoredText` the texts of the object's rows come marked (ListingMarkup::marked).
    PrinterQueries(db::Connection& connection, Flavour flavour, ObjectKey key, bool revisionMode,
                   qint32 revisionNumber, bool markStoredText = false);

    // tapp and scme of the profile; throws 94 for a NULL tapp.
    std::optional<ProfileRow> profile();
    // The first development VRC of the profile; throws 94 for a NULL part.
    std::optional<Vrc> developmentVrc();
    // The M-script base table of the object's table (the first by code); revision mode looks at
    // the structure of every revision.
    std::optional<TableCode> parentTable();
    // The child tables of the object's table as base, by code, each once.
    std::vector<TableCode> childTables();

    // Header row of the object (current or revision): comt, empty when there is none.
    QString objectComment();
    HeaderTexts variables();
    // prtx and txtn of the header, nothing without a header row.
    std::optional<HeaderTexts> precondition();
    // The main-query parts of one source table, by icod.
    std::vector<QueryPart> mainQueryParts(const QString& sourceToken);
    // func of the object's function row (NULL read as empty).
    std::optional<QString> functions();

    // The first rule row of dump `number` (a number) in the object's table, or in the given
    // child tables for an M-script; by table code and field name.
    std::optional<DumpRow> dump(const QVariant& number, const std::vector<TableCode>* childTables);
    // Every rule of one dump of one table, by field name; the first row per name counts.
    QHash<QString, RuleRow> rules(const TableCode& table, const QVariant& dnum);
    // The fields of a dictionary table that are not combined, by field number and depth.
    std::vector<FieldRow> fields(const QString& application, const TableCode& table);

private:
    struct Statement;
    Statement objectStatement(const char* currentTable, const char* revisionTable) const;
    Statement vrcStatement(const char* currentTable, const char* revisionTable) const;
    QVariant code(const QString& part) const;
    QString stored(const db::Rows& rows, int column) const;
    QString orderBy(const QStringList& columns) const;

    db::Connection& m_connection;
    Flavour m_flavour;
    ObjectKey m_key;
    bool m_revisionMode;
    qint32 m_revisionNumber;
    bool m_mark;
};

} // namespace qorx::printrules
