// The QUERY, DUMP and FUNCTIONS elements of a save: their rows in zqmap130, zqmap140 and zqmap160.

#include "MappingObjectSaver.h"

#include "ComponentRegistry.h"
#include "MappingObjectReader.h"
#include "MappingObjectSaverInternal.h"
#include "MoXml.h"
#include "Vb.h"
#include "XmlBuilder.h"
#include "db/Database.h"

#include <QRegularExpression>

namespace qorx::mo {

using detail::rowKey;
using detail::storedText;
using detail::storedTextNumber;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The thirteen values must follow this column order: objectKey() gives the first seven, and
// insertMainQuery appends the source table's three parts, the block letter (icod), the text and
// the text number.
const QString kQueryInsertSql = QStringLiteral("insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, "
                                               "tflno, scpac, scmod, sflno, icod, qury, txtn) "
                                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// insertDumpField builds its value list in exactly this order: seven key values, then dump number,
// field name, rule, type, status and text number. A column added or moved here needs the same
// change there.
const QStringList kRuleColumns = {"mprf", "vers", "rele", "cust", "tcpac", "tcmod", "tflno",
                                  "dnum", "fdnm", "mrul", "type", "stat",  "txtn"};
const QString kFunctionInsertSql = QStringLiteral("insert into zqmap160 (mprf, vers, rele, cust, tcpac, "
                                                  "tcmod, tflno, func) values (?, ?, ?, ?, ?, ?, ?, ?)");

// Val reads the leading digits of a text and ignores the rest, so without the numeric test a dump
// number such as "3x" would pass as 3. The test turns such a text into a type mismatch, which
// stops the save.
qint16 toWhole16(const QString& text)
{
    if (!vb::IsNumeric(text))
        throw QorxError::runtime(err::TypeMismatch);
    return vb::CInt(vb::Val(text));
}

} // namespace

// Reads a member of the parser by name, so a misspelt name shows up only at run time. The value
// belongs to the last ParseQuery call, and m_parser must be set, which saveQuery checks before its
// first use.
QString MappingObjectSaver::parserPart(const char* member)
{
    return late::property(m_parser.get(), QString::fromLatin1(member)).toString();
}

// Hands each QUERY child of the root to saveQuery in document order. The first failure ends the
// loop and is thrown on, so later queries are not tried.
void MappingObjectSaver::saveMainQueries(db::Connection& connection)
{
    // Declared outside the try so that the catch can name the table whose query failed. It is
    // still empty if the failure comes before the first query is read.
    QString sourceTable;
    try {
        if (!m_document)
            return;
        const pugi::xml_node top = m_document->document_element();
        // A root that does not carry the object's name gives no rows and no error here. The test
        // for an empty m_name is needed because a missing root has an empty name too, and the two
        // would match.
        if (xml::name(top) != m_name || m_name.isEmpty())
            return;
        for (pugi::xml_node query = top.child("QUERY"); query; query = query.next_sibling("QUERY")) {
            sourceTable = getAttributeFromNode(query, QStringLiteral("ST"));
            const QString text = xml::text(query);
            const QString txtn = getText(query);
            saveQuery(sourceTable, text, txtn, connection);
        }
    } catch (const QorxError& e) {
        // Each level adds its own words and records the error again, so the record runs from the
        // failing insert outwards while the number stays that of the innermost error.
        const QString description =
            e.description() + QStringLiteral(" While saving Main Query for table ") + sourceTable;
        setError(e.number(), description, QStringLiteral("Save Main Queries"));
        throw QorxError(e.number(), QStringLiteral("Save Main Queries"), description);
    }
}

// Turns one query into zqmap130 rows: one S row for the select statement and one row for each
// block that is present. ParseQuery has to run first, because both ways of splitting the text, the
// reader's layout and the parser's parts, read what that call left in the parser.
void MappingObjectSaver::saveQuery(const QString& sourceTable, const QString& query, const QString& txtn,
                                   db::Connection& connection)
{
    try {
        if (!m_parser)
            throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("Save Query"));
        const bool parsed = late::call(m_parser.get(), QStringLiteral("ParseQuery"), {query}).toBool();
        // A failed parse of an empty text is let through: there is no user text to lose, and a
        // query element may be empty.
        if (!parsed && !query.isEmpty()) {
            // A query the parser cannot split is refused: saving the clauses found before the
            // error would silently drop the rest of the user's text.
            const QString message =
                late::property(m_parser.get(), QStringLiteral("ErrorMessages")).toString();
            // Takes the number and the text out of the parser's message: "ParseQuery: 12-Bad
            // clause" gives error 12 with the text "Bad clause". The dot also matches line breaks,
            // so a message of several lines is kept whole.
            static const QRegularExpression numbered(QStringLiteral("^\\s*ParseQuery:\\s*(-?[0-9]+)-(.*)$"),
                                                     QRegularExpression::DotMatchesEverythingOption);
            const QRegularExpressionMatch m = numbered.match(message);
            if (m.hasMatch())
                throw QorxError(m.captured(1).toLong(), QStringLiteral("Query Parser"), m.captured(2));
            // A message without that prefix and number is passed on whole under a general error
            // number.
            throw QorxError(err::InvalidCall, QStringLiteral("Query Parser"), message);
        }
        // False means that nothing has been inserted yet, so the code below can write the rows
        // without doubling any.
        if (saveQueryAsWritten(sourceTable, query, txtn, connection))
            return;
        // Every member is read twice, to test it and then for the value: a read stores its
        // cleaned text back, and the second read gives the text without the blanks a dropped
        // line break left behind.
        if (!parserPart("SelectPart").isEmpty()) {
            QString statement = parserPart("SelectPart");
            // The parser gives the clauses without their keywords, so these are put back, in the
            // order the clauses have in a statement. A from part "a" and a where part "a.x = 1"
            // add the lines "from a" and "where a.x = 1"; an empty clause adds no line.
            const std::pair<const char*, const char*> clauses[] = {
                {"SelectFROMPart", "from "},      {"SelectWHEREPart", "where "},
                {"SelectGROUPPart", "group by "}, {"SelectHAVINGPart", "having "},
                {"SelectORDERPart", "order by "},
            };
            for (const auto& [member, keyword] : clauses)
                if (!parserPart(member).isEmpty())
                    statement += kCrLf + QString::fromLatin1(keyword) + parserPart(member);
            // This part is only the middle of its clause: "10" becomes "as set with 10 rows".
            if (!parserPart("SelectASSETPart").isEmpty())
                statement += kCrLf + QStringLiteral("as set with ") + parserPart("SelectASSETPart") +
                             QStringLiteral(" rows");
            insertMainQuery(sourceTable, statement, QStringLiteral("S"), txtn, connection);
        }
        // The letter is stored in icod and tells the rows of one source table apart, so each block
        // needs a letter of its own, and none may be S, the select row's.
        const std::pair<const char*, const char*> blocks[] = {
            {"SelectDOPart", "D"},  {"SelectEMPPart", "E"}, {"SelectERRPart", "O"},
            {"SelectEOSPart", "F"}, {"SelectENDPart", "X"},
        };
        for (const auto& [member, letter] : blocks)
            if (!parserPart(member).isEmpty())
                insertMainQuery(sourceTable, parserPart(member), QString::fromLatin1(letter),
                                QStringLiteral(""), connection);
    } catch (const QorxError& e) {
        const QString description =
            e.description() + QStringLiteral(" in saving Main Query for ") + sourceTable;
        setError(e.number(), description, QStringLiteral("Save Query"));
        throw QorxError(e.number(), QStringLiteral("Save Query"), description);
    }
}

// A query in the very layout the reader joins its parts in (its block words and "endselect" on
// lines of their own, in the reader's order) is split back into exactly those parts, so that
// reading and saving an object leaves its rows as they were: the parser's re-spacing of operators
// is not a fixed point ("a = -1" gains a blank at every save), and its end part of two blanks
// would add an X row to a query that had none. Any other text is split by the parser.
bool MappingObjectSaver::saveQueryAsWritten(const QString& sourceTable, const QString& query,
                                            const QString& txtn, db::Connection& connection)
{
    QList<QueryParts::Keyword> keywords;
    try {
        // Answers for the query that saveQuery has just parsed. Calling this method without that
        // parse would pair the text with another query's keywords.
        const QVariant placed = late::call(m_parser.get(), QStringLiteral("TopLevelKeywords"));
        if (!placed.isValid())
            return false;
        for (const QVariant& item : placed.toList()) {
            const QVariantList k = item.toList();
            // One item of another shape gives up the whole attempt, since a split based on part of
            // the keywords could cut the text in the wrong place.
            if (k.size() != 3)
                return false;
            keywords << QueryParts::Keyword{k[0].toString(), k[1].toLongLong(), k[2].toLongLong()};
        }
    } catch (const QorxError&) {
        return false; // a parser component without the member: split by the parser
    }
    const std::optional<QueryParts> parts = QueryParts::split(query, keywords);
    if (!parts)
        return false;
    if (parts->s)
        insertMainQuery(sourceTable, *parts->s, QStringLiteral("S"), txtn, connection);
    // Each part has three states: no value means no row, a null text means a row with an empty
    // text, and anything else is stored as it is. The table holds pointers into parts, so the
    // texts are not copied.
    const std::pair<const std::optional<QString>*, const char*> blocks[] = {
        {&parts->d, "D"}, {&parts->e, "E"}, {&parts->o, "O"}, {&parts->f, "F"}, {&parts->x, "X"},
    };
    // A block the reader showed with an empty body came from a row with an empty text.
    for (const auto& [part, letter] : blocks)
        if (*part)
            insertMainQuery(sourceTable, (*part)->isNull() ? QStringLiteral("") : **part,
                            QString::fromLatin1(letter), QStringLiteral(""), connection, true);
    return true;
}

// Writes one zqmap130 row. The source table code is cut into the three key parts, and the keys of
// the deleted rows decide whether an empty text goes back as NULL or as an empty text.
void MappingObjectSaver::insertMainQuery(const QString& sourceTable, const QString& text,
                                         const QString& letter, const QString& txtn,
                                         db::Connection& connection, bool evenEmpty)
{
    // The parser path leaves evenEmpty off, so an empty part adds no row. Only blocks split from
    // the reader's layout set it, because there an empty body stands for a row that existed.
    if (text.isEmpty() && !evenEmpty)
        return;
    try {
        // "abcde123" is cut into "ab", "cde" and "123". With names of any length the last part
        // takes all that remains, so "abcde12345" ends in "12345" rather than "123".
        const QString sflno = m_options.anyLengthNames ? sourceTable.mid(5) : sourceTable.mid(5, 3);
        // Must be joined from the same parts, in the same order, as the keys held in m_replaced.
        // Otherwise the lookups miss, and a value that was NULL comes back as an empty text.
        const QString key = rowKey({sourceTable.mid(0, 2), sourceTable.mid(2, 3), sflno, letter});
        // Only the select row carries the element's text number; the block rows an empty one.
        const QVariant number = letter == QLatin1String("S")
                                    ? storedTextNumber(txtn, m_replaced.queryNumberNull.contains(key))
                                    : storedText(QString(), m_replaced.queryNumberNull.contains(key));
        connection.exec(kQueryInsertSql,
                        objectKey() +
                            QVariantList{sourceTable.mid(0, 2), sourceTable.mid(2, 3), sflno, letter,
                                         storedText(text, m_replaced.queryTextNull.contains(key)), number});
    } catch (const QorxError& e) {
        // The record gets a fixed text here, while the engine's own words travel in the thrown
        // error, which saveQuery then records.
        setError(2007, QStringLiteral("Error Inserting Record into the Main Queries Table"),
                 QStringLiteral("InsertRecordinzqmap130"));
        throw QorxError(2007, QStringLiteral("InsertRecordinzqmap130"),
                        e.description() + QStringLiteral(" In Procedure ") +
                            QStringLiteral("InsertRecordinZqMap130"));
    }
}

// Sends the rules of all dumps through one batch. A row may reach the engine during a later add or
// only at the final flush, so a refusal can surface well after the field that caused it was read.
void MappingObjectSaver::saveDumps(db::Connection& connection)
{
    try {
        if (!m_document || m_name.isEmpty())
            return;
        const pugi::xml_node top = m_document->document_element();
        if (xml::name(top) != m_name)
            return;
        // Built once for all rows; insertDumpField changes only its own copy.
        const QVariantList key = objectKey();
        // PostgreSQL takes the rule rows in one COPY instead of a round trip per row; SQLite runs
        // one prepared insert per row.
        RuleRows rules{db::BatchInsert(connection, QStringLiteral("zqmap140"), kRuleColumns), {}};
        for (pugi::xml_node dump = top.child("DUMP"); dump; dump = dump.next_sibling("DUMP")) {
            // A number that is not numeric throws here, and the outer catch reports it as 2006.
            const qint16 number = toWhole16(getAttributeFromNode(dump, QStringLiteral("No")));
            // Only an mscript object takes the target table from the dump itself; for others the
            // table in the object's key stands, and the empty text is not used.
            const QString table =
                m_mscript ? storedCase(getAttributeFromNode(dump, QStringLiteral("TT"))) : QString();
            saveDumpFields(dump, number, table, key, rules);
        }
        // refusedRule always throws, and the middle catch adds 2010 before the outer one adds
        // 2006. A row refused at the flush thus leaves the same chain of errors as one refused
        // while its dump was being read.
        try {
            try {
                rules.insert.flush();
            } catch (const QorxError& e) {
                refusedRule(e, rules);
            }
        } catch (const QorxError&) {
            setError(2010, QStringLiteral("Error Saving Dumps"), QStringLiteral("SaveDumps"));
            throw QorxError(2010, QStringLiteral("SaveDumps"), QStringLiteral("Error Saving Dumps"));
        }
    } catch (const QorxError&) {
        setError(2006, QStringLiteral("Error Saving Dumps"), QStringLiteral("SaveDumps"));
        throw QorxError(2006, QStringLiteral("SaveDumps"), QStringLiteral("Error Saving Dumps"));
    }
}

void MappingObjectSaver::saveDumpFields(const pugi::xml_node& dump, qint16 dumpNumber,
                                        const QString& targetTable, const QVariantList& objectKey,
                                        RuleRows& rules)
{
    try {
        for (pugi::xml_node field = dump.first_child(); field; field = field.next_sibling()) {
            // Comments and loose text between the field elements are nodes too and would otherwise
            // be taken for fields.
            if (field.type() != pugi::node_element)
                continue;
            const QString type = getAttributeFromNode(field, QStringLiteral("TYPE"));
            const QString txtn = getText(field);
            insertDumpField(dumpNumber, xml::name(field), xml::text(field), type, txtn, targetTable,
                            objectKey, rules);
        }
    } catch (const QorxError&) {
        // insertDumpField has already recorded the engine's words and the field's name, so this
        // level adds only its own general error.
        setError(2010, QStringLiteral("Error Saving Dumps"), QStringLiteral("SaveDumps"));
        throw QorxError(2010, QStringLiteral("SaveDumps"), QStringLiteral("Error Saving Dumps"));
    }
}

// Builds the thirteen values of one rule row and adds them to the batch. The key is settled first,
// because the field's spelling, the NULL lookups and the list of dropped dumps all depend on the
// table code in it.
void MappingObjectSaver::insertDumpField(qint16 dumpNumber, const QString& fieldElement, const QString& rule,
                                         const QString& type, const QString& txtn, const QString& targetTable,
                                         const QVariantList& objectKey, RuleRows& rules)
{
    // Tells the catch where a failure arose: while this row was being prepared, or in the batch,
    // where an earlier row may be the one refused.
    bool sending = false;
    try {
        QVariantList key = objectKey;
        if (m_mscript) {
            const auto parts = splitCode(targetTable);
            if (!parts)
                return;
            // Positions 4 to 6 are tcpac, tcmod and tflno, so the rule is filed under the dump's
            // own target table instead of the object's.
            key[4] = parts->package;
            key[5] = parts->module;
            key[6] = parts->table;
        }
        double typeValue = 0;
        // A type that is not a number is stored as 1.
        const qint16 ruleType = numericValue(type, typeValue) ? vb::CInt(typeValue) : qint16(1);
        // The order matters: case first, then the array index, then the dictionary's spelling,
        // which is looked up by the stored name. In the standard build "RATE__2" becomes "rate__2"
        // and then "rate(2)".
        const QString fieldName = dictionarySpelling(key, originalFieldName(storedCase(fieldElement)));
        // Most saves replace no NULL rule texts: then no row key is needed.
        bool textWasNull = false, numberWasNull = false;
        if (!m_replaced.ruleTextNull.isEmpty() || !m_replaced.ruleNumberNull.isEmpty()) {
            // Uses the name as it will be stored, not the element's name, since the sets hold the
            // keys of rows from the table: "rate(2)" would be found there, "rate__2" would not.
            const QString replaced = rowKey({key[4].toString(), key[5].toString(), key[6].toString(),
                                             QString::number(dumpNumber), fieldName});
            textWasNull = m_replaced.ruleTextNull.contains(replaced);
            numberWasNull = m_replaced.ruleNumberNull.contains(replaced);
        }
        key.reserve(13);
        key << dumpNumber << fieldName << storedText(rule, textWasNull) << ruleType << QStringLiteral("A")
            << storedTextNumber(txtn, numberWasNull);
        // One rule is enough to take its dump off the list. The dumps left at the end are those
        // that lost all their rules.
        if (!m_replaced.dumpsNotWritten.isEmpty())
            m_replaced.dumpsNotWritten.remove(
                rowKey({key[4].toString(), key[5].toString(), key[6].toString(), QString::number(dumpNumber)}));
        // Noted before the add, because the add itself may send the batch and fail, and the row
        // must then already be listed to be named.
        rules.held.push_back({dumpNumber, fieldElement});
        sending = true;
        rules.insert.add(key);
        // Nothing pending after an add means that the batch has gone out. The names go with it, so
        // that position n in held stays row n of the next batch.
        if (rules.insert.pending() == 0)
            rules.held.clear(); // sent
    } catch (const QorxError& e) {
        if (sending)
            refusedRule(e, rules);
        recordRefusedRule(e, dumpNumber, fieldElement);
    }
}

void MappingObjectSaver::refusedRule(const QorxError& e, RuleRows& rules)
{
    // The row the engine refused when it is known; else the last one added.
    if (rules.held.empty())
        recordRefusedRule(e, 0, QString());
    // The number counts from 0 within the rows not yet sent. With three rows held, 1 names the
    // second; a number outside the list, such as -1, falls back to the third.
    const int refused = rules.insert.refusedRow();
    const auto& [dumpNumber, fieldElement] =
        refused >= 0 && size_t(refused) < rules.held.size() ? rules.held[size_t(refused)] : rules.held.back();
    recordRefusedRule(e, dumpNumber, fieldElement);
}

// Records and throws the same error under the engine's own number, so the dump and field are named
// before the callers add their general errors.
void MappingObjectSaver::recordRefusedRule(const QorxError& e, qint16 dumpNumber, const QString& fieldElement)
{
    const QString description = e.description() + QStringLiteral(": while saving ") +
                                QString::number(dumpNumber) + QLatin1Char(',') + fieldElement +
                                QStringLiteral("into zqmap140");
    setError(e.number(), description, QStringLiteral("Insertinotzqmap140"));
    throw QorxError(e.number(), QStringLiteral("Insertinotzqmap140"), description);
}

// Stores the functions as a single row for the object, with the text exactly as getFunctions gives
// it.
void MappingObjectSaver::saveFunction(db::Connection& connection)
{
    try {
        const QString text = getFunctions();
        // The trimmed text serves only for this test: a text of blanks adds no row, while any
        // other keeps its leading and trailing blanks.
        if (vb::Trim(text).isEmpty())
            return;
        connection.exec(kFunctionInsertSql, objectKey() + QVariantList{text});
    } catch (const QorxError& e) {
        const QString description = e.description() + QStringLiteral(" in saving Functions");
        setError(e.number(), description, QStringLiteral("SaveFunction"));
        throw QorxError(e.number(), QStringLiteral("SaveFunction"), description);
    }
}

} // namespace qorx::mo
