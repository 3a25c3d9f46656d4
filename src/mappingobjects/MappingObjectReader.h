#pragma once

#include "OrderedDictionary.h"
#include "QorxError.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace qorx::db {
class Connection;
class Rows;
} // namespace qorx::db

namespace qorx::mo {

class XmlBuilder;

// Reads one mapping object of a migration profile into the mapping-object XML. One read uses
// one connection for all its queries, opened at the first query and closed when the read ends.
//
// A legacy build reuses this class: Options name its builder class (a CreateXML built around an
// XmlBuilder subclass with its own table operation), table codes of any length and names kept in
// their case; it overrides getTargetFields/getSourceFields, where the field lists of target and
// source tables come from, and reaches its builder through builder().
class MappingObjectReader
{
public:
    struct Options
    {
        QString builderClass = QStringLiteral("ZelkMappingObjects.CreateXML");
        // Else a table code is cut into fields of 2, 3 and 3 characters, padded with blanks.
        bool anyLengthTableCodes = false;
        // Else table codes are looked up in lower case, the case in which they are stored.
        bool keepCase = false;
    };

    MappingObjectReader();
    explicit MappingObjectReader(Options options);
    virtual ~MappingObjectReader();

    void setConnectionString(const QString& s) { m_connectionString = s; }
    void setEditMode(int mode) { m_editMode = mode; }
    int editMode() const { return m_editMode; }
    void setName(const QString& name);
    QString name() const { return m_name; }
    void setProfile(int profile) { m_profile = profile; }
    int profile() const { return m_profile; }
    void setMScript(bool on) { m_mscript = on; }
    bool mscript() const { return m_mscript; }
    void setScmEnabled(bool on) { m_scm = on; }
    bool scmEnabled() const { return m_scm; }
    void setUser(const QString& user);
    QString user() const { return m_user; }

    QString sourceApplication() const { return m_sapp; }
    QString targetApplication() const { return m_tapp; }
    QString version() const { return m_version; }
    QString release() const { return m_release; }
    QString customer() const { return m_customer; }

    // The document as text; empty while there is none.
    QString xml() const;
    // Empty when nothing is recorded, else "Error N : description".
    QString errorText() const;
    const ErrorRecord& errors() const { return m_errors; }
    void setError(long number, const QString& description, const QString& source = {});

    bool getMOXML();

    // The builder, once the document step has created it.
    XmlBuilder* builder() const { return m_builder; }

protected:
    // The field steps: overridden by a build that reads its fields elsewhere. True on success;
    // a table without fields adds nothing and is no failure.
    virtual bool getTargetFields(const QString& tableCode);
    virtual bool getSourceFields(const QString& tableCode);
    bool getTableFields(const QString& application, const QString& tableCode, bool source);

    // Runs a query on the read's connection; a failure records 1999 and gives no result.
    std::optional<db::Rows> executeQuery(const QString& sql, const QVariantList& params);
    // Fixed-width values go to the database without their padding blanks: callers pass them padded
    // or not, and both engines compare exactly.
    static QVariant bound(const QString& fixedWidth);
    QVariant codeBound(const QString& part) const;

    struct TableCode
    {
        QString package, module, table;
        QString joined() const { return package + module + table; }
    };
    TableCode cut(const QString& code) const;

    Options m_options;
    QString m_connectionString;
    std::shared_ptr<db::Connection> m_connection;
    int m_editMode = 0;
    QString m_name;
    TableCode m_code;
    int m_profile = 0;
    QString m_user;
    bool m_scm = false;
    bool m_mscript = false;
    QString m_sapp, m_tapp;
    QString m_version, m_release, m_customer;
    QString m_sourceTables;
    QString m_targetTables;
    std::unique_ptr<QObject> m_builderObject;
    XmlBuilder* m_builder = nullptr;
    ErrorRecord m_errors;

private:
    bool getMigrationProfile();
    bool getPreCondition(bool scm, const QString& user);
    bool getDevelopmentVRC();
    bool createXMLDocument(const QString& preCondition, const QString& sourceTables, const QString& variables,
                           const QString& txtn);
    void getTargetTables();
    bool getMainQueries();
    bool readDumpRules();
    bool getFunctions();
    void raiseRecorded(const QString& description) const;
};

// "~^~"-joined key of the dump dictionary.
QString dumpKey(const QString& dnum, const QString& fdnm, const QString& type, const QString& txtn,
                const QString& table);

// The text of a QUERY element from the stored parts of one source table.
struct QueryParts
{
    std::optional<QString> s, d, e, o, f, x;
    QString joined() const;

    // The inverse of joined(): the parts a text in exactly that layout was joined from, given the
    // top-level select, block words and closing "endselect" that the query parser found in it
    // (QueryParser::topLevelKeywords). A text without a select is an end part alone. None when
    // the text is not in that layout (written or edited otherwise).
    struct Keyword
    {
        QString word;
        qsizetype start = 0, end = 0;
    };
    static std::optional<QueryParts> split(const QString& text, const QList<Keyword>& keywords);
};

} // namespace qorx::mo
