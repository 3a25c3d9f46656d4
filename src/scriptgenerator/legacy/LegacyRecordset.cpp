/*
 * Turns a rule's select statement into script text that builds the SQL, opens an ADO connection
 * and recordset, binds the fields and enters the record loop. The statement first passes through
 * ParserText, which puts numbered marks in place of its SQL literals; a ParserInstance then splits
 * it into its parts, and the literals come back once the SQL text is assembled. Connection texts,
 * object lists and the nesting level live in the shared LegacyState, so the order of calls
 * matters: the first statement on a from part writes its connection, later ones reuse it, and each
 * opened loop leaves the level three higher for the code that closes it.
 */
#include "LegacyRecordset.h"

#include "ClsParseQuery.h"
#include "ComponentRegistry.h"
#include "LegacyFragments.h"
#include "QorxError.h"
#include "RuleLexer.h"
#include "Vb.h"

#include <charconv>

namespace qorx::scriptgen::legacy {

namespace {

const QString ScriptGeneration = QStringLiteral("Script Generation");

// Raised both when the parser refuses the statement and when the select part it returns lacks the
// word "select".
QorxError noSelect()
{
    return QorxError(218, ScriptGeneration,
                     QStringLiteral("XML File Corrupt. No Select query in the Select part."));
}

// The reader's escapes of select statements: "~" between two double quotes stands for one
// double quote.
QString withQuotes(const QString& text)
{
    // The three characters shrink to one: a"~"b becomes a"b.
    return QString(text).replace(QStringLiteral("\"~\""), QStringLiteral("\""));
}

// The extension may stand anywhere in the name, in any letter case. Callers pass the result of
// sourceName, because a file written as [orders#csv] matches only after its "#" has become a dot.
bool isFlatFile(const QString& source)
{
    const QString l = source.toLower();
    return l.contains(QLatin1String(".txt")) || l.contains(QLatin1String(".csv"));
}

// A source of a from part as the document's SRC_INFO names it.
QString sourceName(QString source)
{
    return vb::Trim(
        source.remove(QLatin1Char('[')).remove(QLatin1Char(']')).replace(QLatin1Char('#'), QLatin1Char('.')));
}

// A rule literal of a select statement ("@@@" marks around it) as an SQL literal with its
// apostrophes doubled; every literal stands in the script's text of the SQL with its double
// quotes doubled.
QString sqlLiteral(const QString& literal)
{
    // @@@O'Neil@@@ becomes 'O''Neil'. The size test keeps a text shorter than two marks, such as a
    // lone "@@@", from giving mid a negative length.
    static const QString RuleLiteralMark = QStringLiteral("@@@");
    QString sql = literal;
    if (sql.startsWith(RuleLiteralMark) && sql.size() >= 2 * RuleLiteralMark.size())
        sql = QLatin1Char('\'') +
              sql.mid(RuleLiteralMark.size(), sql.size() - 2 * RuleLiteralMark.size())
                  .replace(QLatin1Char('\''), QStringLiteral("''")) +
              QLatin1Char('\'');
    // This applies to literals of both forms, since the whole SQL text stands between double
    // quotes in the script: '5" pipe' becomes '5"" pipe'.
    return sql.replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

// The text without the blanks at either end, as vb::Trim cuts them, without a copy.
QStringView blankTrimmed(QStringView text)
{
    // Only spaces are cut; tabs and line breaks stay. The result points into the caller's text and
    // must not outlive it.
    while (!text.isEmpty() && text.front() == QLatin1Char(' '))
        text = text.mid(1);
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

// The element name under SRC_INFO for a source: orders.csv is looked up as ORDERS_CSV.
QString sourceKey(const QString& name)
{
    return QString(name).replace(QLatin1Char('.'), QLatin1Char('_')).toUpper();
}

// Gives an empty node when SRC_INFO has no such element, so callers test the result before they
// rely on it.
pugi::xml_node sourceInfo(const LegacyState& s, const QString& key)
{
    return childElement(childElement(s.ObjInfoNode, QStringLiteral("SRC_INFO")), key);
}

QorxError missingElement(const QString& what)
{
    return QorxError(err::ObjectNotSet, ScriptGeneration,
                     runtimeErrorText(err::ObjectNotSet) + QStringLiteral(": the document has no ") + what);
}

// Only an absent element is refused here; one that is present passes with whatever text it holds.
QString elementTextOf(const pugi::xml_node& parent, const QString& name, const QString& key)
{
    const pugi::xml_node node = childElement(parent, name);
    if (!node)
        throw missingElement(QStringLiteral("SRC_INFO/") + key + QLatin1Char('/') + name +
                             QStringLiteral(" element"));
    return elementText(node);
}

} // namespace

// Copies the text token by token and puts a mark in place of each hidden one: the character
// U+0002, the token's index in m_hidden, and U+0002 again. A literal that occurs twice gets two
// marks, so each place is restored by itself.
ParserText::ParserText(const QString& text, Hide hide)
{
    const lex::Tokens tokens = lex::tokenize(text, lex::LegacyDocumentSyntax);
    m_text.reserve(text.size());
    for (qsizetype k = 0; k < qsizetype(tokens.size()); ++k) {
        const lex::Token& token = tokens[size_t(k)];
        // A literal token flagged as open is not hidden and reaches the parser as written.
        const bool literal = lex::isLiteral(token.kind) && !token.open;
        // Under Hide::Sql tokens of kind String stay in the text, which lets withQuotes still find
        // its "~" escapes in the parts that the parser returns.
        const bool hidden = hide == Hide::Sql
                                ? literal && token.kind != lex::TokenKind::String
                                : literal || (lex::isWord(text, token, QLatin1StringView("select")) &&
                                              !lex::opensSqlSelect(text, tokens, k));
        if (!hidden) {
            m_text += token.in(text);
            continue;
        }
        // The index is taken before the token is appended, so mark k always belongs to
        // m_hidden[k]; restored relies on this order.
        m_text += QChar(2) + QString::number(m_hidden.size()) + QChar(2);
        m_hidden << token.in(text).toString();
    }
}

QString ParserText::restored(const QString& part) const
{
    return restored(part, [](const QString& literal) { return literal; });
}

ParserInstance::ParserInstance()
    : m_object(ComponentRegistry::instance().create(QStringLiteral("Qorx20ScriptGenerator.ClsParseQuery")))
{
    // The cast gives null for a missing object as well as for one of another class, and both end
    // in the same error.
    auto* component = qobject_cast<ClsParseQuery*>(m_object.get());
    if (!component)
        throw QorxError(err::CannotCreateObject, ScriptGeneration, runtimeErrorText(err::CannotCreateObject));
    // The parser belongs to the component, so m_parser is valid only as long as m_object lives.
    m_parser = &component->parser();
}

ParserInstance::~ParserInstance() = default;

// A question with a side effect: the first call for a name gives false and records it, and every
// later call gives true. Ask once per statement and keep the answer.
bool LegacyRecordset::IsConnectionOpened(const QString& connection)
{
    const QString key = connection.toUpper();
    if (m_state.openedConnections.contains(key))
        return true;
    m_state.openedConnections.insert(key);
    return false;
}

QString LegacyRecordset::ModifyWhere(const QString& where)
{
    if (vb::Trim(where).isEmpty())
        return where;
    QString w = where;
    // Words are recognised by their first six characters, so parentheses are set off with blanks
    // first; otherwise "(varstrName)" would be one word that begins with "(" and would stay plain
    // text.
    w.replace(QLatin1Char('('), QStringLiteral(" ( ")).replace(QLatin1Char(')'), QStringLiteral(" ) "));
    QString out;
    for (const QString& token : w.split(QLatin1Char(' '))) {
        // The pieces close the script string that the caller opened, splice in the variable and
        // open the string again. "ID = varintId" gives ID =" & varintId & " and "NAME =
        // varstrName" gives NAME ='" & replace(varstrName,"'","''") & "'. Other words get one
        // blank in front, so an empty word from a double blank still yields a blank.
        const QString head = token.left(6).toLower();
        if (head == QLatin1String("varstr"))
            out += QStringLiteral("'\" & replace(") + token + QStringLiteral(",\"'\",\"''\") & \"'");
        else if (head == QLatin1String("varint"))
            out += QStringLiteral("\" & ") + token + QStringLiteral(" & \"");
        else
            out += QLatin1Char(' ') + token;
    }
    return out;
}

// A select of all fields reads a flat file's columns as the document lists them; a database
// table has no such list.
QStringList LegacyRecordset::selectAllColumns(const QString& from) const
{
    QStringList columns;
    // With several files the columns follow each other in the order of the from part. That order
    // counts, because the caller binds each column by its position.
    for (const QString& entry : from.split(QLatin1Char(','))) {
        const QString name = sourceName(entry);
        if (name.isEmpty())
            continue;
        if (!isFlatFile(name))
            throw QorxError(218, ScriptGeneration, QStringLiteral("select * needs the field list"));
        const pugi::xml_node fields =
            childElement(sourceInfo(m_state, sourceKey(name)), QStringLiteral("SFLD"));
        if (!fields)
            throw QorxError(217, QStringLiteral("SCRIPT GENERATION"),
                            QStringLiteral("XML File corrupt. No Source  ") + sourceKey(name) +
                                QStringLiteral("  Information. Cannot Proceed."));
        // The list is separated by "|" and blank entries are dropped: "ID|NAME|" gives ID and
        // NAME.
        for (const QString& field : elementText(fields).split(QLatin1Char('|')))
            if (!vb::Trim(field).isEmpty())
                columns << vb::Trim(field);
    }
    return columns;
}

// A file source without a skip count skips nothing.
qint16 LegacyRecordset::skipCount(const pugi::xml_node& source) const
{
    const QString text = vb::Trim(elementText(childElement(source, QStringLiteral("NSKP"))));
    if (text.isEmpty())
        return 0;
    // Text that is no number stops the generation instead of passing for "no records to skip".
    if (!vb::IsNumeric(text))
        throw QorxError(err::TypeMismatch, ScriptGeneration,
                        runtimeErrorText(err::TypeMismatch) + QStringLiteral(": the skip count ") + text);
    return vb::CInt(vb::Val(text));
}

// Rewrites code but only appends to nullCheck, so the caller can collect the checks of several
// statements. The statement is parsed, each column adds its part to the select list, the bindings,
// the value reads and the null checks, then the connection texts go to the state and the recordset
// code is put together. The generated "With", "If" and "Do while" stay open; closeLoop, given the
// name returned in loop, writes their ends.
bool LegacyRecordset::Construct_code_to_open_recordset(const QString& statement, const QString& kind,
                                                       QString& code, QString& loop, QString& nullCheck)
{
    LegacyState& s = m_state;
    return s.handled(
        [&] {
            code.clear();
            ParserInstance parser;
            // With the literals behind marks, a comma, parenthesis or blank inside one can neither
            // split a column nor be changed by ModifyWhere.
            const ParserText hidden(statement, ParserText::Hide::Sql);
            if (!parser->ParseQuery(hidden.text()))
                throw noSelect();
            const QString selectPart = parser->SelectPart();
            const qsizetype selectAt = selectPart.indexOf(QLatin1String("select"), 0, Qt::CaseInsensitive);
            if (selectAt < 0)
                throw noSelect();
            const QString from = parser->SelectFROMPart();
            // Skips the six letters of "select": "Select A, B" leaves " A, B".
            const QString columnText = selectPart.mid(selectAt + 6);
            // The columns are views of the select list (or of the flat file's field list), split at
            // the commas as vb::Split splits them: nothing for an empty list.
            QStringList allColumns;
            // The views point into columnText or allColumns, so both must stay alive and unchanged
            // until the column loop is done.
            QList<QStringView> columns;
            if (blankTrimmed(columnText) == QLatin1String("*")) {
                allColumns = selectAllColumns(from);
                for (const QString& column : std::as_const(allColumns))
                    columns.append(column);
            } else if (!columnText.isEmpty()) {
                columns = QStringView(columnText).split(QLatin1Char(','));
            }

            const qint32 l0 = s.LngIndentLevel;
            // The column lines are indented for the loop body: with l0 = 1, l1 is 2, tabs2 stands
            // for level 4 and tabs3 for level 5.
            const qint32 l1 = l0 + 1;
            // The indents of the column lines, made once for all columns.
            const QString tabs2 = Tabs(l1 + 2);
            const QString tabs3 = Tabs(l1 + 3);
            // Ends the script string, continues the statement on the next line and opens a new
            // string there.
            const QString listBreak = QUOTE + QStringLiteral(" & _ ") + CRLF + Tabs(l1) + QUOTE;
            QString list;
            QString binding;
            QString values;
            // Room for the lines of every column at once (a column's variable is at most its
            // text): the texts grow by a line per column.
            const qsizetype lines = columns.size() * (tabs3.size() + 48) + 2 * columnText.size();
            list.reserve(columnText.size() + columns.size() * (listBreak.size() + 4));
            binding.reserve(lines);
            values.reserve(lines);
            nullCheck.reserve(nullCheck.size() + 2 * lines);
            // One text for the variable of every column, written over in place.
            QString variable;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QStringView c = blankTrimmed(columns[i]);
                QStringView name;
                const QString* levelTabs = &tabs3;
                // In "CUST.ID:varCust" the part before the colon goes into the SQL and the part
                // after it names the script variable.
                const qsizetype colon = c.indexOf(QLatin1Char(':'));
                if (colon >= 0) {
                    list += c.left(colon);
                    list += QLatin1String(" , ");
                    name = c.mid(colon + 1);
                    levelTabs = &tabs2;
                } else {
                    list += c;
                    list += QLatin1String(" , ");
                    // Every other column the SQL text goes on in a new line of the script.
                    if (i % 2 == 0)
                        list += listBreak;
                    // Without a colon the alias names the variable, or else the column itself
                    // does; the dots replaced below turn CUST.ID into CUST_ID, which is a valid
                    // script name.
                    const qsizetype as = c.indexOf(QLatin1String(" as "));
                    name = as >= 0 ? blankTrimmed(c.mid(as + 4)) : c;
                }
                variable.resize(0);
                variable += name;
                variable.replace(QLatin1Char('.'), QLatin1Char('_'));
                // 24 characters hold any 64-bit index. number is a view of this buffer and is used
                // up within the same pass.
                char digits[24];
                const QLatin1String number(digits, std::to_chars(digits, digits + sizeof digits, i).ptr - digits);
                nullCheck += CRLF + tabs2 + QStringLiteral("If IsNull(") + variable + QStringLiteral(")") +
                             TAB + QStringLiteral("Then") + CRLF + tabs3 + variable +
                             QStringLiteral(" = \"\"") + CRLF + tabs2 + QStringLiteral("End if");
                // Fields are bound by position, so the index must match the column's place in the
                // select list. The binding runs once in front of the loop; the field object
                // follows the current record, and the loop only has to read its value.
                binding += CRLF + *levelTabs + QStringLiteral("Set fld") + variable +
                           QStringLiteral(" = .Fields(") + number + QStringLiteral(")");
                values += CRLF + *levelTabs + variable + QStringLiteral(" = fld") + variable +
                          QStringLiteral(".value");
            }
            // Cuts the separator after the last column and, with it, a line break that may follow:
            // for a single column the list ends as "A , ", a break and an opened string, and only
            // "A " remains.
            const qsizetype lastComma = list.lastIndexOf(QLatin1Char(','));
            if (lastComma >= 0)
                list.truncate(lastComma);

            // Each clause closes its own string, so next can join any of them: it continues the
            // statement and opens the string of the following clause.
            const QString next = QStringLiteral(" & _ ") + CRLF + Tabs(l0) + TAB + QUOTE;
            QString sql = QUOTE + QStringLiteral(" Select ") + list + QUOTE + next +
                          QStringLiteral(" From ") + withQuotes(from) + QUOTE;
            const QString where = withQuotes(parser->SelectWHEREPart());
            if (!where.isEmpty())
                sql += next + QStringLiteral(" Where ") + ModifyWhere(where) + QUOTE;
            const QString group = withQuotes(parser->SelectGROUPPart());
            if (!vb::Trim(group).isEmpty())
                sql += next + QStringLiteral(" Group by ") + group + QUOTE;
            const QString order = withQuotes(parser->SelectORDERPart());
            if (!vb::Trim(order).isEmpty())
                sql += next + QStringLiteral(" Order by ") + order + QUOTE;
            // Done only after all splitting and after ModifyWhere, so a word inside a literal that
            // begins with "varstr" is not taken for a variable.
            sql = hidden.restored(sql, sqlLiteral);
            // Has to follow the restoring, as sqlLiteral knows a rule literal by these marks; any
            // mark still left becomes an apostrophe.
            sql.replace(QStringLiteral("@@@"), QStringLiteral("'"));

            // The whole from part becomes one script name: "[orders#csv], dbo.cust" gives
            // orders_csv_dbo_cust. Statements with the same from part therefore share a
            // connection.
            QString name = from;
            name.remove(QLatin1Char('['))
                .remove(QLatin1Char(']'))
                .remove(QLatin1Char('\r'))
                .remove(QLatin1Char('\n'));
            name.replace(QLatin1Char('.'), QLatin1Char('_'))
                .replace(QLatin1Char(','), QLatin1Char('_'))
                .replace(QLatin1Char('#'), QLatin1Char('_'))
                .remove(QLatin1Char(' '));
            // Only the first source of the from part decides between file and database and
            // supplies the login or the skip count.
            const QString firstSource = sourceName(from.section(QLatin1Char(','), 0, 0));
            const QString key = sourceKey(firstSource);
            const pugi::xml_node source = sourceInfo(s, key);

            // Asked once, since the call itself records the name; the answer also governs the
            // ".open" texts further down.
            const bool fresh = !IsConnectionOpened(name);
            if (fresh) {
                // VBScript ignores letter case, so Objcn_ and ObjCn_ name the same variable.
                s.connectionDeclarations += CRLF + TAB + QStringLiteral("dim Objcn_") + name;
                s.connectionOpening += CRLF + TAB + QStringLiteral("Set ObjCn_") + name +
                                       QStringLiteral(" =  CreateObject(") + QUOTE +
                                       QStringLiteral("ADODB.Connection") + QUOTE + QStringLiteral(")");
                s.connectionClosing += CRLF + TAB + QStringLiteral("ObjCn_") + name +
                                       QStringLiteral(".Close") + CRLF + TAB + QStringLiteral("Set ObjCn_") +
                                       name + QStringLiteral(" = Nothing");
                s.connectionObjects += QStringLiteral("ObjCn_") + name + QLatin1Char('|');
            }
            qint16 skip = 0;
            if (isFlatFile(firstSource)) {
                if (fresh) {
                    const QString folder = quotedValue(s.legacy.DataFileFullPath);
                    s.connectionOpening +=
                        CRLF + TAB + QStringLiteral("ObjCn_") + name + QStringLiteral(".open ") + QUOTE +
                        QStringLiteral("Driver={Microsoft Text Driver (*.txt; *.csv)};") + QUOTE;
                    // The text driver treats a folder as the database and the files in it as
                    // tables, hence the folder without a file name.
                    for (const QString& piece :
                         {QString(QStringLiteral("Dbq=") + folder + QLatin1Char(';')),
                          QString(QStringLiteral("DefaultDir=") + folder + QLatin1Char(';')),
                          QStringLiteral("Uid=Admin;Pwd=;"), QStringLiteral("Extensions=asc,csv,tab,txt;"),
                          QStringLiteral("Persist Security Info=False")})
                        s.connectionOpening += next + piece + QUOTE;
                }
                // Checked for a reused connection too, because every loop over the file needs its
                // own skip count.
                if (!source)
                    throw missingElement(QStringLiteral("SRC_INFO/") + key + QStringLiteral(" element"));
                skip = skipCount(source);
            } else {
                if (!source)
                    throw missingElement(QStringLiteral("SRC_INFO/") + key + QStringLiteral(" element"));
                // All three are read even when the connection is already open, so an absent
                // element is refused for each statement.
                const QString dsn = elementTextOf(source, QStringLiteral("DSN"), key);
                const QString login = elementTextOf(source, QStringLiteral("LOGN"), key);
                const QString password = elementTextOf(source, QStringLiteral("PSWD"), key);
                if (fresh)
                    s.connectionOpening += CRLF + TAB + QStringLiteral("ObjCn_") + name +
                                           QStringLiteral(".Open ") + QUOTE + quotedValue(XmlUnescape(dsn)) +
                                           QUOTE + QStringLiteral(" , ") + QUOTE +
                                           quotedValue(XmlUnescape(login)) + QUOTE + QStringLiteral(" , ") +
                                           QUOTE + quotedValue(XmlUnescape(password)) + QUOTE;
            }

            // The parts below are written in place, in room made for them at once.
            code.reserve(sql.size() + binding.size() + values.size() + 4 * name.size() + 1024);
            code += errorCheckCode(s, kind);
            code += CRLF + Tabs(l0) + QStringLiteral("SQLQuery = ") + sql + CRLF;
            // Added for each opened recordset, not just for a new connection, so a name can occur
            // more than once in this list.
            s.recordsetObjects += QStringLiteral("VarRs_") + name + QLatin1Char('|');
            code += CRLF + Tabs(l0) + QStringLiteral("Set VarRs_") + name + QStringLiteral(" = ObjCn_") +
                    name + QStringLiteral(".Execute( SQLQuery )") + CRLF;
            code += errorCheckCode(s, kind);
            code += CRLF + Tabs(l0) + QStringLiteral("With VarRs_") + name;
            s.LngIndentLevel = l1;
            // An empty recordset has both .BOF and .EOF set, so the script then passes over the
            // bindings and the loop.
            code += CRLF + CRLF + Tabs(l1) + QStringLiteral("If Not .BOF and Not .EOF then ");
            s.LngIndentLevel = l1 + 1;
            code += CRLF + Tabs(l1 + 1);
            code += binding;
            qint32 loopLevel = l1 + 1;
            // A skip count of 2 writes a For loop from 1 to 2 with .MoveNext ahead of the record
            // loop. It moves only the "Do while" line one level deeper; the level kept in the
            // state is the same either way.
            if (skip != 0) {
                const QString t = Tabs(l1 + 2);
                code += CRLF + t + QStringLiteral("For IntRecCount = 1 to ") + QString::number(skip) + CRLF +
                        t + TAB + QStringLiteral(".MoveNext") + CRLF + t + QStringLiteral("Next");
                loopLevel = l1 + 2;
            }
            code += CRLF + Tabs(loopLevel) + QStringLiteral("Do while Not .EOF ");
            // Must be set before the next errorCheckCode, which indents by the state's level. With
            // l0 = 1 the level is now 4, the three steps that closeLoop counts on.
            s.LngIndentLevel = l1 + 2;
            code += CRLF + tabs2;
            code += values;
            code += errorCheckCode(s, kind);
            // Set as the last step, so a statement that fails leaves the caller's loop name as it
            // was.
            loop = name;
            return true;
        },
        [&](const QorxError& e) -> QString {
            // The hint shows the statement as the caller passed it, not the marked text given to
            // the parser.
            return errorText(QStringLiteral("ERROR in Construct_code_to_open_recordset :"), e) + CRLF +
                   QStringLiteral("Hint : Query : ") + statement;
        });
}

} // namespace qorx::scriptgen::legacy
