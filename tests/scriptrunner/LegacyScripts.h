#pragma once

// Legacy conversion scripts assembled the way the legacy script generator writes them, piece by
// piece from its fixed texts: the layout of the script, the recordset code of one source, the
// loop around it, the dump of one record for the DIRECTTARVO and L2 drivers, the cancel check and
// the error, commit, cancel and split procedures. Blanks, TABs and CR LF stand where the
// generator puts them.

#include <QString>
#include <QStringList>

#include <vector>

namespace qorx::script::test {

struct LegacySource
{
    QString fromPart;          // "customers", or "[item_prices#csv]" for a flat file
    QStringList columns;       // the select list: "customers.name as customers_name" or "item_prices_price"
    QString where;             // the where part as the generator splices it (may be empty)
    // A database source: the DSN, login and password of its connection.
    QString dsn, login, password;
    // A flat file: the text driver's folder and the lines to skip.
    bool flatFile = false;
    QString dataFolder;
    int skip = 0;
};

struct LegacyScriptSpec
{
    QString table = QStringLiteral("tccom010"); // TARGETTABLES and the root element, lower case
    int driver = 8;                             // 0 DIRECTTARVO, 2/4/6/8 the L2 drivers
    QString separator = QStringLiteral("|");
    int commitRate = 999;
    LegacySource source;
    QStringList fieldRules;   // the value expression of each target field (rule type 0)
    QString beforeMigrate;    // code in front of the migrate statement (the split range block)
    QString functions;        // the FUNCTION text
};

QString buildLegacyScript(const LegacyScriptSpec& spec);

// The split range block that stands in front of "migrate" for a source table with one split
// field of text class.
QString splitRangeBlock(const QString& sourceTable, const QString& field);
// The where part of that table's main query with its split condition, as spliced at run time.
QString splitWherePart(const QString& sourceTable, const QString& field);
// The subs GetFromToRange and RaiseError of the function part of a split conversion.
QString splitFunctions();

} // namespace qorx::script::test
