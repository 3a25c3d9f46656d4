#pragma once

#include "DroppedDumps.h"
#include "QorxError.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "db/Database.h"

namespace qorx::mo {

// Writes an edited mapping-object XML back into the rows of one mapping object. A save opens
// its own connection and runs every change in one transaction on it: the main-query, rule and
// function rows are deleted, the header rows updated or added and the new rows added; any
// failure rolls the whole save back.
//
// A legacy build reuses this class with names of any length, names kept in their case and its
// own query parser class.
class MappingObjectSaver
{
public:
    struct Options
    {
        QString parserClass = QStringLiteral("Qorx20QueryParser.clsQueryParser");
        bool anyLengthNames = false; // else a name is exactly 8 characters, cut 2/3/3
        bool keepCase = false;       // else stored table codes and field names are lower-cased
    };

    MappingObjectSaver();
    explicit MappingObjectSaver(Options options);
    virtual ~MappingObjectSaver();

    void setConnectionString(const QString& s) { m_connectionString = s; }
    // Parses the text; a text that does not load is kept in a private temporary file and error
    // 2000 is recorded.
    void setMappingObject(const QString& xmlText);
    // Ignored unless the name fits (8 characters in the standard build).
    void setMappingObjectName(const QString& name);
    void setMigrationProfile(qint16 profile) { m_profile = profile; }
    void setUser(const QString& user) { m_user = user; }
    QString user() const { return m_user; }

    // Empty when nothing is recorded, else "number:sources:descriptions".
    QString errorText() const;
    const ErrorRecord& errors() const { return m_errors; }
    void setError(long number, const QString& description, const QString& source = {});

    bool saveMappingObject();

    // Refuse a rule for a field the object's target table lacks, where the dictionary of the
    // profile's target application lists that table's fields. Off unless a host asks: rows saved
    // by other means may name fields the dictionary does not list. In the legacy build, which keeps
    // the case of names, a field element in other letters is stored under the dictionary's
    // spelling of its field, and one that two fields answer to is refused.
    void setCheckRuleFields(bool check) { m_checkRuleFields = check; }

    // Where the last text that did not load was kept.
    QString badXmlPath() const { return m_badXmlPath; }
    // Where the parser stopped in that text ("line 3, column 7"), or why a well-formed text was
    // refused.
    QString badXmlWhere() const { return m_badXmlWhere; }

    // After a save: the rules it dropped with whole dumps (dumps whose rules the repository held
    // and the document holds none of), as droppedDumpsText words them; empty when none.
    QString droppedRules() const;

    // rate__2 -> rate(2): only a final "__" followed by digits is an array index.
    static QString originalFieldName(const QString& name);

protected:
    struct TableCode
    {
        QString package, module, table;
    };
    // The parts of a table code, or none when the code does not fit the build's rule.
    std::optional<TableCode> splitCode(const QString& code) const;
    QString storedCase(const QString& s) const;

private:
    // Element readers: they record a failure and give an empty text; the save goes on.
    pugi::xml_node getNode(const QString& child);
    QString getPreCondition();
    QString getVariables();
    QString getSourceTables();
    QString getFunctions();
    QString getElementText(const QString& child, long number, const QString& missing, const QString& source);
    QString getAttributeFromNode(const pugi::xml_node& element, const QString& name);
    QString getText(const pugi::xml_node& element);
    QString getPreConditionText();

    // Refuses (2000, recorded and thrown) a document whose root element does not name the object
    // exactly as the reader writes it, or that holds none of a mapping object's elements.
    void checkDocumentNamesObject();
    // Refuses (2007, recorded and thrown) before anything is written a main query the rows of
    // zqmap130 cannot hold: one without a source table, with a code too short for its three parts,
    // or a second one for the same source table. The user is told which query, in plain words,
    // instead of the engine's refusal of a row.
    void checkMainQuerySources();
    bool checkUser(db::Connection& connection);
    void getWorkingVRC(db::Connection& connection);
    void getDevelopmentVRC(db::Connection& connection);
    void checkCheckedOut(db::Connection& connection);
    bool checkMscripts();
    void checkRuleFields(db::Connection& connection);
    void checkLegacyRuleFields(db::Connection& connection);
    // The fields of a target table as the profile's target application spells them: its target-ERP
    // dictionary's, else the legacy table's own; none when neither lists the table.
    QStringList targetFields(db::Connection& connection, const QString& application, const TableCode& table);
    // The name a rule row takes for a field element's stored name: the dictionary's spelling where
    // the legacy build's check found one in other letters, else the name itself.
    QString dictionarySpelling(const QVariantList& key, const QString& fieldName) const;
    [[noreturn]] void refuseRuleField(const QString& description);
    void clearMappingObject(db::Connection& connection);
    void rememberNulls(const QVariantList& key, const QString& ruleWhere, const QVariantList& ruleParams,
                       db::Connection& connection);
    void savePreCondition(const QString& tableCode, db::Connection& connection);
    db::Rows executeQuery(const QString& sql, const QVariantList& params, db::Connection& connection);

    void saveMainQueries(db::Connection& connection);
    void saveQuery(const QString& sourceTable, const QString& query, const QString& txtn,
                   db::Connection& connection);
    void insertMainQuery(const QString& sourceTable, const QString& text, const QString& letter,
                         const QString& txtn, db::Connection& connection, bool evenEmpty = false);
    bool saveQueryAsWritten(const QString& sourceTable, const QString& query, const QString& txtn,
                            db::Connection& connection);
    void saveDumps(db::Connection& connection);
    // The rule rows of a save on their way to zqmap140, with the dump number and element name of
    // each row not yet sent, to name a row the engine refuses.
    struct RuleRows
    {
        db::BatchInsert insert;
        std::vector<std::pair<qint16, QString>> held;
    };
    void saveDumpFields(const pugi::xml_node& dump, qint16 dumpNumber, const QString& targetTable,
                        const QVariantList& objectKey, RuleRows& rules);
    void insertDumpField(qint16 dumpNumber, const QString& fieldElement, const QString& rule,
                         const QString& type, const QString& txtn, const QString& targetTable,
                         const QVariantList& objectKey, RuleRows& rules);
    // Records the failure of a rule row's insert, naming the row, and throws it.
    [[noreturn]] void refusedRule(const QorxError& e, RuleRows& rules);
    [[noreturn]] void recordRefusedRule(const QorxError& e, qint16 dumpNumber, const QString& fieldElement);
    void saveFunction(db::Connection& connection);
    QString parserPart(const char* member);

    QVariantList objectKey() const;

    // Keys of the main-query rows (source table, letter) and rule rows (table code, dump, field)
    // that the save deletes, whose text or text number was NULL.
    struct Replaced
    {
        QSet<QString> queryTextNull, queryNumberNull, ruleTextNull, ruleNumberNull;
        // The dumps (table code and number) that held rules and have no rule written yet.
        QHash<QString, DroppedDump> dumpsNotWritten;
    };

    Options m_options;
    ErrorRecord m_errors;
    QString m_connectionString;
    QString m_user;
    qint16 m_profile = 0;
    QString m_name;
    QString m_package, m_module, m_table;
    QString m_version, m_release, m_customer;
    bool m_mscript = false;
    bool m_revisionControl = false;
    QString m_targetTables;
    std::unique_ptr<pugi::xml_document> m_document;
    std::unique_ptr<QObject> m_parser;
    QString m_badXmlPath;
    QString m_badXmlWhere;
    bool m_checkRuleFields = false;
    // Legacy build: per table code (package, module and table part joined by rowKey), the stored
    // names of field elements written in other letters than their field, with that field's
    // spelling.
    QHash<QString, QHash<QString, QString>> m_spellings;
    Replaced m_replaced;
    std::vector<DroppedDump> m_dropped;
};

} // namespace qorx::mo
