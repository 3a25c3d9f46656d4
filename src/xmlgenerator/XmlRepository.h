#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace qorx::xmlgen {

// One row as the generator sees it: lower-case column names to values; a NULL column holds a
// null QVariant and a missing column reads as NULL.
using Record = QHash<QString, QVariant>;

QString text(const Record& r, const char* column); // NULL gives ""
bool isNull(const Record& r, const char* column);

// A mapping object's key: profile, VRC and target table.
struct ObjectKey
{
    qint64 mprf = 0;
    QString vers, rele, cust; // as the rows hold them
    QString pac, mod, tbl;
    QString code() const { return pac + mod + tbl; }
};

// Table-range bounds of a run, already cut to their widths.
struct TableRange
{
    QString fromPac, toPac, fromMod, toMod, fromTbl, toTbl;
};

// What the generator reads from the repository. The statements behind it bind every value; the
// dictionary reads are served from rows fetched once per table or application and kept for the
// life of the object, so a document costs a fixed number of statements whatever its field count.
// Every method throws QorxError when the data access fails.
class XmlRepository
{
public:
    virtual ~XmlRepository() = default;

    // zqmap100 / zqmap105
    virtual std::optional<Record> profile(qint64 mprf) = 0;
    virtual std::optional<Record> profileByVrc(const QString& vers, const QString& rele, const QString& cust) = 0;
    virtual std::optional<Record> developmentVrc(qint64 mprf) = 0;

    // zqddi140 rows (cpac, cmod, flno) of the application: by code list, or inside the range box.
    virtual std::vector<Record> targetTables(const QString& appl, const QStringList& codes) = 0;
    virtual std::vector<Record> targetTables(const QString& appl, const TableRange& range) = 0;

    // zqmap120 header of the key; with `statuses` empty no status filter applies.
    virtual std::optional<Record> header(const ObjectKey& key, const QStringList& statuses) = 0;
    // zqmap140 rules of the key by dnum; zqmap130 parts by source table; zqmap160 functions.
    virtual std::vector<Record> rules(const ObjectKey& key) = 0;
    virtual std::vector<Record> queryParts(const ObjectKey& key) = 0;
    virtual std::optional<Record> functions(const ObjectKey& key) = 0;
    // zqmap170: the base of a child table, and the child codes of a base.
    virtual std::optional<Record> mscriptBase(const ObjectKey& child) = 0;
    virtual QStringList mscriptChildren(const ObjectKey& base) = 0;
    // zqmap300
    virtual bool hasSplitDefinition(const QString& targetCode) = 0;
    virtual std::optional<Record> splitDefinition(const QString& targetCode, const QString& sourceCode) = 0;

    // Dictionary (zqddi150 by fdno, zqddi160 by sern, zqddi200 by indn, zqddi220, zqddi230).
    virtual const std::vector<Record>& fields(const QString& appl, const QString& tableCode) = 0;
    virtual std::vector<Record> childFields(const QString& appl, const QString& tableCode, const QString& field) = 0;
    virtual const std::vector<Record>& indexes(const QString& appl, const QString& tableCode) = 0;
    // A domain by its code as fields carry it (package + domain name).
    virtual std::optional<Record> domain(const QString& appl, const QString& domainCode) = 0;
    // The value of an enumeration constant "domaincode.constant"; nullopt when not found.
    virtual std::optional<QVariant> enumConstant(const QString& appl, const QString& key) = 0;

    // The field row of a "tablecode.field" reference, when the dictionary has it.
    std::optional<Record> fieldByReference(const QString& appl, const QString& reference);
    std::optional<Record> field(const QString& appl, const QString& tableCode, const QString& name);
};

// Splits an 8-character table code into its three columns, blanks trimmed as the rows hold them.
struct CodeParts
{
    QString pac, mod, tbl;
};
CodeParts splitCode(const QString& code);

} // namespace qorx::xmlgen
