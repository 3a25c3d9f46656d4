#pragma once

#include "QorxError.h"
#include "ScriptGenTypes.h"
#include "ScriptText.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <new>

// The legacy script generator's procedures: plain classes over one shared state, each named
// after the part of the script it writes.
namespace qorx::scriptgen::legacy {

// The target database drivers of a legacy script (enumeration DriverDatabase). The L1 drivers
// write data-file lines with composed index keys, the L2 drivers plain data-file lines, and
// DIRECTTARVO hands every record to the runner's record object of the table.
enum DriverDatabase : qint32 {
    DIRECTTARVO = 0,
    OracleL1 = 1,
    OracleL2 = 2,
    InformixL1 = 3,
    InformixL2 = 4,
    DB2L1 = 5,
    DB2L2 = 6,
    SQLL1 = 7,
    SQLL2 = 8
};

inline bool isL1Driver(qint32 d)
{
    return d == OracleL1 || d == InformixL1 || d == DB2L1 || d == SQLL1;
}
inline bool isL2Driver(qint32 d)
{
    return d == OracleL2 || d == InformixL2 || d == DB2L2 || d == SQLL2;
}

// The enclosing procedure kinds that error blocks write after "Exit".
inline const QString SubKind = QStringLiteral(" Sub ");
inline const QString FunctionKind = QStringLiteral(" Function ");

// The values the host sets before a run.
struct LegacySettings
{
    QString XMLFileFullPath;
    QString BadFileFullPath;
    QString DataFileFullPath;
    QString ConversionCodeXMLPath;
    qint32 Database = DIRECTTARVO;
    QString Column_Separator;
    QString OutPutDatFileName;
    qint32 CommitRate = 0;
};

// The legacy generator's state: the document and index state it shares with the target-ERP
// generator (root, INFO, nesting level, index records, hash fields, per-table field index,
// error text, log) and its own connection texts, which every run starts afresh.
struct LegacyState : GeneratorState
{
    LegacySettings legacy;
    QString TargetTableList;
    // The conversion-code document's root; kept for every later run.
    pugi::xml_node conversionRoot;

    QSet<QString> openedConnections; // upper case
    QString connectionDeclarations;
    QString connectionOpening;
    QString connectionClosing;
    QString connectionObjects; // "ObjCn_X|" per connection, closed by HandleErrors
    QString recordsetObjects;  // "VarRs_X|" per recordset
    QString counterDeclarations;

    // The lookup functions of the script, one per conversion code that a rule looks up: the
    // function's name by code, the names taken in the script (lower case: the script language
    // ignores letter case) and the functions' text in the order the codes were first used.
    QHash<QString, QString> lookupFunctionNames;
    QSet<QString> takenNames;
    QString lookupFunctions;
    // The arrays whose elements are fields' variables (lower case), with the highest element used.
    QMap<QString, qint32> fieldArrays;

    qint32 driver() const { return legacy.Database; }
    QString indent() const { return Tabs(LngIndentLevel); }

    // Runs a procedure under its own error handler: a raised error sets ErrorMessage to the
    // procedure's text for it, writes that text as one log line and gives false. A template, as
    // it runs for every field of every dump: the procedure is called in place.
    template <typename Body, typename Message>
    bool handled(Body&& body, Message&& message)
    {
        try {
            return body();
        } catch (const QorxError& e) {
            return failed(message(e));
        } catch (const std::bad_alloc&) {
            return failed(message(QorxError::runtime(7, LibrarySource)));
        }
    }
    // Sets ErrorMessage, writes it as one log line and gives false.
    bool failed(const QString& message);
};

// "ERROR in <procedure> :<number> - <description>", the form most handlers write.
QString errorText(const QString& heading, const QorxError& e);

// A value placed between double quotes of the script: every double quote doubled, so that a
// DSN, a password or a separator can neither end the literal nor bring code of its own.
QString quotedValue(const QString& value);

} // namespace qorx::scriptgen::legacy
