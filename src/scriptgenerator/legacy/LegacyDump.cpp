#include "LegacyDump.h"

#include "LegacyFragments.h"
#include "LegacyStatements.h"
#include "LookupRule.h"
#include "QorxError.h"
#include "RuleLexer.h"
#include "Vb.h"

#include <algorithm>


namespace qorx::scriptgen::legacy {

namespace {

const QString ScriptGeneration = QStringLiteral("Script Generation");
const QString RecordTail = QStringLiteral(" Str_Record_Value = Str_Record_Value & ");

QString cancelCheck(const QString& i)
{
    return CRLF + i + QStringLiteral("nCancelCheck=nCancelCheck + 1") + CRLF + i +
           QStringLiteral("If nCancelCheck > 100 Then") + CRLF + i + TAB +
           QStringLiteral("if CheckForCancel()= false then") + CRLF + i + TAB + TAB +
           QStringLiteral("nCancelCheck = 0") + CRLF + i + TAB + QStringLiteral("End If") + CRLF + i +
           QStringLiteral("End if");
}

// The field a DUMP-n child stands for: an array element NAME-i is the field name(i).
QString fieldOfElement(const QString& element)
{
    // The text after the last dash, when it is digits only, is the index. Element names are
    // single-byte text, whose only digits are 0 to 9.
    const qsizetype dash = element.lastIndexOf(QLatin1Char('-'));
    if (dash < 0 || dash + 1 == element.size())
        return element;
    for (qsizetype i = dash + 1; i < element.size(); ++i)
        if (element[i] < QLatin1Char('0') || element[i] > QLatin1Char('9'))
            return element;
    return QStringView(element).left(dash) + QLatin1Char('(') + QStringView(element).mid(dash + 1) +
           QLatin1Char(')');
}

// An expression rule as one line: without its line ends and tabs, a literal's tabs excepted
// (they are data), and without its comments, which end with their lines and would otherwise
// take the rest of the joined line with them; a continuation joins nothing any more and goes.
QString expressionLine(const QString& text)
{
    bool plain = true;
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
            c == QLatin1Char('\''))
            plain = false;
    if (plain)
        return text;
    const lex::Tokens tokens = lex::tokenize(text, lex::LegacyDocumentSyntax);
    QString out;
    out.reserve(text.size());
    for (const lex::Token& token : tokens) {
        switch (token.kind) {
        case lex::TokenKind::LineEnd:
        case lex::TokenKind::Comment:
        case lex::TokenKind::Continuation:
            break;
        case lex::TokenKind::Blank:
            for (const QChar c : token.in(text))
                if (c != QLatin1Char('\t'))
                    out += c;
            break;
        default:
            out += token.in(text);
            break;
        }
    }
    return out;
}

// A statement rule gives its value to the field's variable; that of an element of an array field
// is an element of an array, which the script must declare before anything can be given to it
// (the variable of a plain field needs no declaration). The highest element of each is kept.
void noteFieldArray(LegacyState& s, const QString& table, const QString& field)
{
    const QString variable = fieldVariable(table, field);
    const qsizetype open = variable.indexOf(QLatin1Char('('));
    if (open < 0 || !variable.endsWith(QLatin1Char(')')))
        return;
    bool number = false;
    const qint32 element = variable.mid(open + 1, variable.size() - open - 2).toInt(&number);
    if (!number || element < 0)
        return;
    qint32& highest = s.fieldArrays[variable.left(open)];
    highest = std::max(highest, element);
}

} // namespace

// The hash fields are keyed by table and field name joined; those of the table are the keys that
// begin with its name. Sorted and searched by halves: cheaper than hashing a name for every field.
LegacyDump::KeyFields LegacyDump::keyFieldsOf(const QString& tableUpper) const
{
    KeyFields keyFields;
    for (auto entry = m_state.DictHashFields.constBegin(); entry != m_state.DictHashFields.constEnd(); ++entry)
        if (entry.key().startsWith(tableUpper))
            keyFields.emplace_back(entry.key().mid(tableUpper.size()), entry->StrMkStr);
    // Keys are unique, so are the field names of one table's keys.
    std::sort(keyFields.begin(), keyFields.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return keyFields;
}

QString LegacyDump::hashCode(const QString& table, const FieldIndex& fields, const KeyFields& keyFields,
                             const QString& field, const QString& value, const QString& indent)
{
    // Most fields are part of no key, and most tables have few key fields.
    if (keyFields.empty())
        return {};
    const QString fieldUpper = upperCase(field);
    const auto entry = std::lower_bound(keyFields.begin(), keyFields.end(), fieldUpper,
                                        [](const auto& e, const QString& name) { return e.first < name; });
    if (entry == keyFields.end() || entry->first != fieldUpper)
        return {};
    const QString& mkStr = entry->second;
    const pugi::xml_node definition = fields.value(fieldUpper);
    if (!definition)
        throw QorxError(err::ObjectNotSet, ScriptGeneration,
                        runtimeErrorText(err::ObjectNotSet) + QStringLiteral(": the INFO section has no ") +
                            table.toUpper() + QStringLiteral("/TFLD/") + field.toUpper() +
                            QStringLiteral(" element"));
    const QString type = GetAttribute(definition, QStringLiteral("TYPE"));
    const QString length = GetAttribute(definition, QStringLiteral("LENG"));
    QString code;
    // The comment line and one call line with the value and up to three numbers.
    code.reserve(2 * indent.size() + field.size() + mkStr.size() + value.size() + 96);
    code += CRLF + indent + QStringLiteral("' FOR FIELD *** ") + field + QStringLiteral(" ****") + CRLF + indent;
    auto call = [&](const char* function, const QString& arguments) -> QString {
        return mkStr + QStringLiteral(" = ") + QLatin1String(function) + QLatin1Char('(') +
               arguments + QLatin1Char(')');
    };
    if (type == QLatin1String("B") || type == QLatin1String("E"))
        code += call("ObjHash.Get_Hash_Byte", value);
    else if (type == QLatin1String("I"))
        code += call("ObjHash.Get_Hash_Short", value);
    else if (type == QLatin1String("L") || type == QLatin1String("P"))
        code += call("ObjHash.Get_Hash_Long", value);
    else if (type == QLatin1String("F") || type == QLatin1String("D"))
        code += call("ObjHash.Get_Hash_Double",
                     value + QLatin1Char(',') + GetAttribute(definition, QStringLiteral("BDEC")) +
                         QLatin1Char(',') + GetAttribute(definition, QStringLiteral("ADEC")));
    else if (type == QLatin1String("S"))
        code += call("ObjHash.Get_Hash_String", value + QLatin1Char(',') + length);
    else if (type == QLatin1String("T"))
        code += call("ObjHash.Get_Hash_Date", value);
    else if (type == QLatin1String("K"))
        code += call("ObjHash.Get_Hash_Utc", value);
    else if (type == QLatin1String("M"))
        code += call("ObjHash.Get_Hash_m", value + QLatin1Char(',') + length);
    return code;
}

// The composed keys of the table's indexes, each a column of the line: an inactive index (no
// key) gives an empty column rather than two joining " & " with nothing between them.
QString LegacyDump::keyList(const QString& table, const QString& separator, const QString& indent) const
{
    QString list;
    for (const IndexInfo& index : m_state.ArrIndexInfo) {
        if (index.StrTableName.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        const QString key =
            index.StrKeyExpression.isEmpty() ? QStringLiteral("\"\"") : index.StrKeyExpression;
        if (!list.isEmpty())
            list += QStringLiteral(" & _ ") + CRLF + indent + TAB + TAB;
        list += key + separator;
    }
    return list;
}

bool LegacyDump::ProcessDump(qint32 number, const QString& kind, QString& out)
{
    LegacyState& s = m_state;
    out.clear();
    return s.handled(
        [&] {
            const pugi::xml_node dump =
                childElement(s.ObjRootNode, QStringLiteral("DUMP-") + QString::number(number));
            if (!dump)
                throw QorxError(216, ScriptGeneration,
                                QStringLiteral("XML file Corrupt.Dump node DUMP-") + QString::number(number) +
                                    QStringLiteral(" is missing. Cannot Proceed."));
            const QString table = GetAttribute(dump, QStringLiteral("TARGET"));
            const QString table_ = QString(table).replace(QLatin1Char('.'), QLatin1Char('_'));
            const QString i = s.indent();
            const QString quotedSeparator = quotedValue(s.legacy.Column_Separator);
            const QString separator = QStringLiteral(" & ") + QUOTE + quotedSeparator + QUOTE;
            const qint32 driver = s.driver();
            // The table's name in upper case and its target fields, found once for all its fields.
            // The field index is held by value: a rule of a field may index another table, and
            // the index of tables may then move its entries.
            const QString tableUpper = upperCase(table);
            FieldIndex fields;
            bool fieldsFound = false;
            auto tableFields = [&]() -> const FieldIndex& {
                if (!fieldsFound) {
                    fields = s.tableFields(tableUpper).fields;
                    fieldsFound = true;
                }
                return fields;
            };

            // The key fields of the table: the hash fields, which the INFO step made, do not
            // change while a dump is written.
            const KeyFields keyFields = isL1Driver(driver) ? keyFieldsOf(tableUpper) : KeyFields();

            QString fieldCode, record, hash;
            // Room for a record column per field at once: the record grows by one per field.
            qsizetype fieldCount = 0;
            for (pugi::xml_node field = dump.first_child(); field; field = field.next_sibling())
                fieldCount += field.type() == pugi::node_element ? 1 : 0;
            record.reserve(fieldCount * (2 * table.size() + i.size() + 160));
            for (pugi::xml_node field = dump.first_child(); field; field = field.next_sibling()) {
                if (field.type() != pugi::node_element)
                    continue;
                const QString name = elementName(field);
                const QString type = GetAttribute(field, QStringLiteral("TYPE"));
                const bool expression = type == QLatin1String("0");
                const bool statement = type == QLatin1String("1");
                QString value;
                if (expression)
                    value = expressionLine(XmlUnescape(elementText(field)));
                else if (statement)
                    value = GetAttribute(field, QStringLiteral("TVAR"));
                QString converted = value;
                // A value whose conversion cannot be known would leave a hole in the record.
                if (driver != DIRECTTARVO &&
                    !ConvertToTargetType(s, table, tableFields(), name, value, converted))
                    return false;
                // A value that holds the separator would shift the later columns of its line:
                // the record is refused, naming the column, before anything of it is written.
                if (expression || statement) {
                    record += QStringLiteral("RecordColumnValue(") + converted + QStringLiteral(", ") +
                              QUOTE + quotedSeparator + QUOTE + QStringLiteral(", ") + QUOTE + table +
                              QLatin1Char('.');
                    appendLowerCase(record, fieldOfElement(name));
                    record += QUOTE + QLatin1Char(')') + separator + CRLF + i + TAB + TAB + RecordTail;
                }
                if (statement) {
                    noteFieldArray(s, table, fieldOfElement(name));
                    fieldCode += CRLF + CRLF + i + QStringLiteral("'For Field - ") + name;
                    QString rule = XmlUnescape(elementText(field));
                    if (rule.contains(QLatin1String("get_code"))) {
                        QString code;
                        if (!LookupRule(s, table, fieldOfElement(name)).translate(rule, kind, code))
                            return false;
                        rule = code;
                    } else {
                        QString translated;
                        if (!LegacyStatements(s).Process_Migrate_Dump_keywords(rule, kind, translated))
                            return false;
                        rule = translated;
                    }
                    fieldCode += CRLF + QString(CRLF + rule + CRLF).replace(CRLF, CRLF + i);
                }
                if (isL1Driver(driver))
                    hash += hashCode(table, tableFields(), keyFields, name,
                                     expression || statement ? converted : QString(), i);
            }

            if (driver == DIRECTTARVO) {
                if (!vb::Trim(record).isEmpty())
                    record.truncate(record.lastIndexOf(QLatin1String("Str_Record_Value =")));
                out = fieldCode + CRLF;
                out += CRLF + CRLF + i + QStringLiteral("Str_Record_Value = ");
                out += record;
                out += CRLF + CRLF + i + QStringLiteral("IntRetValue = Obj") + table_ +
                       QStringLiteral("Tarvo.AddRecord(Str_Record_Value, Asc(") + QUOTE +
                       quotedValue(s.legacy.Column_Separator) + QUOTE + QStringLiteral("))");
                out += CRLF + CRLF + i + QStringLiteral("If IntRetValue <> 0 then ");
                out += CRLF + i + TAB + QStringLiteral("ObjLog.WriteLine (") + QUOTE +
                       QStringLiteral("ERROR: ") + QUOTE + QStringLiteral(" & IntRetValue & ") + QUOTE +
                       QStringLiteral(" - ") + QUOTE + QStringLiteral(" & ") + QUOTE +
                       QStringLiteral(" Tarvo KVD Error.") + QUOTE + QStringLiteral(")");
                out += CRLF + i + TAB + QStringLiteral("ObjBadFile.WriteLine (Str_Record_Value)");
                out += CRLF + i + QStringLiteral("End If ");
                out += CRLF + CRLF + i + table_ + QStringLiteral("IntRecordCount =  ") + table_ +
                       QStringLiteral("IntRecordCount + 1 ");
                out += CRLF + CRLF + i + CodeToCommitRecords(toInt16(s.legacy.CommitRate, ScriptGeneration));
                out += recordErrorBlock(i, QStringLiteral("If ERR then "));
            } else if (isL2Driver(driver)) {
                // Neither DB2 driver's record passes through a loop that removes every pair of
                // characters 255 from it: the pairs it would find are a source's texts (a text of
                // such characters would be written empty), and the only pair the conversions write
                // is in the frame of 255, which the loader reads as it reads any byte's frame.
                out = fieldCode;
                out += CRLF + CRLF + i + QStringLiteral(" Str_Record_Value = ");
                out += record;
                out += QStringLiteral("0") + separator + QStringLiteral(" & ") + QStringLiteral("0");
                if (driver != SQLL2)
                    out += separator;
                out += CRLF + CRLF + i + QStringLiteral("Obj") + table_ +
                       QStringLiteral("DatFile.WriteLine(Str_Record_Value)");
            } else {
                const QString keys = keyList(table, separator, i);
                out.clear();
                out.reserve(fieldCode.size() + hash.size() + record.size() + keys.size() + 1024);
                out += fieldCode;
                out += CRLF + CRLF + i;
                out += hash;
                out += CRLF + CRLF + i + QStringLiteral(" Str_Record_Value = ");
                out += record;
                out +=
                    QStringLiteral("0") + separator + QStringLiteral(" & ") + QStringLiteral("0") + separator;
                // No index, no key columns: a trailing " & " would not run.
                if (!keys.isEmpty()) {
                    out += QStringLiteral(" & ");
                    out += keys;
                }
                out += CRLF + CRLF + i + QStringLiteral("Obj") + table_ +
                       QStringLiteral("DatFile.WriteLine(Str_Record_Value)");
            }
            out += cancelCheck(i);
            return true;
        },
        [&](const QorxError& e) -> QString {
            return errorText(QStringLiteral("ERROR in ProcessDump :"), e) + CRLF +
                   QStringLiteral(" Hint : Dump Number : ") + QString::number(number);
        });
}

} // namespace qorx::scriptgen::legacy
