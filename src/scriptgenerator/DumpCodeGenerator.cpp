/*
 * Turns one DUMP-n node into the script text that writes a record to the target table's data file.
 * ProcessDump reads the field elements, passes each value through DriverConversion and gathers
 * statements, hash key calls and output fields in separate strings, which it joins at the end so
 * that the values are ready before the write uses them. It relies on the index records and hash
 * fields in the shared GeneratorState, which InfoStep fills and which must be there first. In
 * return it leaves the data file variables and the hash function declarations in that state, where
 * LibraryScriptWriter picks them up.
 */
#include "DumpCodeGenerator.h"

#include "DriverConversion.h"
#include "QorxError.h"
#include "RecordCounting.h"
#include "RuleLexer.h"
#include "ScriptText.h"
#include "TwoGBCheck.h"
#include "Vb.h"

#include <algorithm>

namespace qorx::scriptgen {

namespace {

// Fields per concat$ group: the target ERP limits the arguments of one call.
constexpr int FieldsPerGroup = 250;

// One row serves several data types: a type belongs to it when its letter occurs in letters, so
// "LP" covers both L and P.
struct HashFunction
{
    const char* letters;
    // Script variable that holds the function's handle; rows may share it, as B and E do.
    const char* handle;
    const char* function;
};

// Hash functions of the hash library by data type letter.
constexpr HashFunction HashFunctions[] = {
    {"B", "var.lng.func.byte", "mk_hash_byte"},     {"I", "var.lng.func.short", "mk_hash_short"},
    {"LP", "var.lng.func.long", "mk_hash_long"},    {"FD", "var.lng.func.double", "mk_hash_double"},
    {"S", "var.lng.func.string", "mk_hash_string"}, {"E", "var.lng.func.byte", "mk_hash_byte"},
    {"T", "var.lng.func.date", "mk_hash_date"},     {"M", "var.lng.func.m", "mk_hash_m"},
    {"K", "var.lng.func.utc", "mk_hash_utc"},
};

// The entities of a rule's text turned back into characters, in the order XmlUnescape takes them,
// outside its literals only. The document holds a rule escaped once, which its reader has undone:
// an entity left outside a literal is the generator's own (the "&quot;" of an empty-value test),
// one inside a literal is what the user typed ("a&lt;b" stays "a&lt;b").
QString unescapedOutsideLiterals(const QString& text)
{
    // Without an ampersand there is no entity to replace, so the text need not be split into runs.
    if (!text.contains(QLatin1Char('&')))
        return text;
    // The runs are fixed while the entities are still in place, so a quote that comes out of
    // "&quot;" below does not change which parts count as literals.
    lex::Runs runs = lex::literalRuns(text, lex::TargetRuleSyntax);
    lex::replaceInCode(runs, u"&lt;", u"<");
    lex::replaceInCode(runs, u"&gt;", u">");
    lex::replaceInCode(runs, u"&quot;", u"\"");
    // Has to come last: "&amp;lt;" becomes "&lt;" here and stays that way, whereas an earlier turn
    // would let the "&lt;" step reduce it again to "<".
    lex::replaceInCode(runs, u"&amp;", u"&");
    return lex::joined(runs);
}

// A value's line breaks and TABs go, where they stand outside its literals: a literal keeps its
// bytes.
QString withoutBreaksAndTabs(const QString& value)
{
    const auto layout = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t');
    };
    if (std::none_of(value.begin(), value.end(), layout))
        return value;
    QString out;
    out.reserve(value.size());
    // The result is put together from the tokens alone, so the tokenizer has to cover blanks and
    // comments too; text outside a token would be lost.
    for (const lex::Token& token : lex::tokenize(value, lex::TargetRuleSyntax)) {
        const QStringView piece = token.in(value);
        if (lex::isLiteral(token.kind)) {
            out += piece;
            continue;
        }
        for (const QChar c : piece)
            if (!layout(c))
                out += c;
    }
    return out;
}

// Where the value's comment begins: its first "|" outside a literal; -1 when it has none.
qsizetype commentSign(const QString& value)
{
    if (!value.contains(QLatin1Char('|')))
        return -1;
    // The tokenizer tells a "|" inside a literal from one that opens a comment. The start it gives
    // is an offset into value, which ProcessDump uses to cut the string.
    for (const lex::Token& token : lex::tokenize(value, lex::TargetRuleSyntax))
        if (token.kind == lex::TokenKind::Comment)
            return token.start;
    return -1;
}

// Gives the table row for a data type, or nullptr for an unknown one. The match is case-sensitive,
// and the row is static, so the caller does not own it.
const HashFunction* hashFunctionFor(const QString& type)
{
    // Only the first character is compared below, so without this test "LX" would pass as L; an
    // empty type also ends here.
    if (type.size() != 1)
        return nullptr;
    for (const HashFunction& f : HashFunctions)
        if (QString::fromLatin1(f.letters).contains(type[0]))
            return &f;
    return nullptr;
}

} // namespace

// Gives the script variable that holds the target's file handle and registers the target on first
// use. Later dumps into the same target get the same variable, so they write to one open file.
QString DumpCodeGenerator::dataFileVariable(const QString& target)
{
    if (m_state.DictDataFiles.contains(target))
        return vb::Split(m_state.DictDataFiles.value(target), QStringLiteral("|")).value(1);
    // Numbered by order of registration: the first target gets var.lng.fp1, the second
    // var.lng.fp2. The numbers stay unique as long as entries are not removed.
    const QString variable =
        QStringLiteral("var.lng.fp") + QString::number(m_state.DictDataFiles.count() + 1);
    // The entry holds target and variable joined by "|", since buildBlocks in LibraryScriptWriter
    // splits it to get both; the lookup above needs just the second part.
    m_state.DictDataFiles.add(target, target + QStringLiteral("|") + variable);
    return variable;
}

// Adds to keyCalls the call that passes a field's value to its mk_str key variable, and registers
// the hash function it needs. The exceptions thrown here end the dump in ProcessDump's handler.
void DumpCodeGenerator::appendHashKeyCall(const QString& target, const QString& name, const QString& value,
                                          qint32 level, QString& keyCalls)
{
    // InfoStep stores key fields under table and field name joined without a separator, so the
    // lookup builds the same form. A field that is in no active index has no entry and needs no
    // call.
    const auto found = m_state.DictHashFields.constFind((target + name).toUpper());
    if (found == m_state.DictHashFields.constEnd())
        return;
    const QString& key = found->StrMkStr;
    const GeneratorState::TableFields& table = m_state.tableFields(target.toUpper());
    if (!table.table)
        throw QorxError(err::ObjectNotSet, LibrarySource,
                        QStringLiteral("The INFO node has no element for the target table ") +
                            target.toUpper());
    if (!table.tfld)
        throw QorxError(err::ObjectNotSet, LibrarySource,
                        QStringLiteral("The INFO node of the target table ") + target.toUpper() +
                            QStringLiteral(" has no TFLD element"));
    const pugi::xml_node fieldNode = table.fields.value(name.toUpper());
    const QString type = GetAttribute(fieldNode, QStringLiteral("TYPE"));
    // An unknown type would leave an unfinished call in the script; the target ERP could not
    // compile it, so the dump fails here instead.
    const HashFunction* function = hashFunctionFor(type);
    if (!function) {
        m_state.ErrorMessage = QStringLiteral("The key field ") + name.toUpper() +
                               QStringLiteral(" of table ") + target.toUpper() +
                               QStringLiteral(" has the unknown data type \"") + type + QStringLiteral("\"");
        throw QorxError(err::InvalidCall, LibrarySource, m_state.ErrorMessage);
    }
    const QString handle = QString::fromLatin1(function->handle);
    QString extra;
    // The extra arguments are positional: F and D pass BDEC and then ADEC, S and M pass LENG, and
    // the other types end with the value.
    if (type == QStringLiteral("F") || type == QStringLiteral("D"))
        extra = QStringLiteral(",") + GetAttribute(fieldNode, QStringLiteral("BDEC")) + QStringLiteral(",") +
                GetAttribute(fieldNode, QStringLiteral("ADEC"));
    else if (type == QStringLiteral("S") || type == QStringLiteral("M"))
        extra = QStringLiteral(",") + GetAttribute(fieldNode, QStringLiteral("LENG"));
    // For a type S field with key mk_str1, value v and LENG 30 this gives
    // exec_function(dll.id,var.lng.func.string,mk_str1,v,30), below a comment line with the
    // field's name.
    keyCalls += CRLF + Tabs(level) + QStringLiteral(" |* ") + name.toUpper() + CRLF + Tabs(level) +
                QStringLiteral("exec_function(dll.id,") + handle + QStringLiteral(",") + key +
                QStringLiteral(",") + value + extra + QStringLiteral(")");
    // Each handle is declared and fetched once for the whole script, so a type E field adds
    // nothing after a type B one. The test looks for a substring: a new handle must not be
    // contained in a longer one, or its declaration would be left out.
    if (!m_state.StrHashFuncDeclarations.contains(handle, Qt::CaseInsensitive)) {
        m_state.StrHashFuncDeclarations += TAB + QStringLiteral("        long    ") + handle +
                                           (type == QStringLiteral("E") ? QString() : QStringLiteral(" ")) +
                                           CRLF;
        m_state.StrHashFuncInits += TAB + handle + QStringLiteral(" = get_function(dll.id,") + QUOTE +
                                    QString::fromLatin1(function->function) + QUOTE + QStringLiteral(")") +
                                    CRLF;
    }
}

// Collects the key expressions of the target's indexes in record order, separated by commas, as
// the last arguments of the generated concat$.
QString DumpCodeGenerator::keyList(const QString& target, qint32 level) const
{
    QString list;
    for (const IndexInfo& record : m_state.ArrIndexInfo) {
        if (record.StrTableName.compare(target, Qt::CaseInsensitive) != 0)
            continue;
        // Until the list holds a key variable, an expression replaces it instead of being
        // appended, so an index without an expression at the front puts no comma before the first
        // key.
        if (!list.contains(QStringLiteral("mk_str"), Qt::CaseInsensitive))
            list = record.StrKeyExpression;
        else
            list += QStringLiteral(",") + CRLF + Tabs(level) + record.StrKeyExpression;
    }
    return list;
}

// Failures are logged here and come back as false. Only QorxError is caught; other exceptions pass
// through to the caller.
bool DumpCodeGenerator::ProcessDump(qint32 number, QString& text)
{
    const QString n = QString::number(number);
    const pugi::xml_node dump = childElement(m_state.ObjRootNode, QStringLiteral("DUMP-") + n);
    if (!dump) {
        m_state.logLine(QStringLiteral(" No Mappings maintained for the dump number: ") + n + CRLF);
        return false;
    }
    const QString target = GetAttribute(dump, QStringLiteral("TARGET"));
    const qint32 level = m_state.LngIndentLevel;
    // A counting run writes no records, so it leaves before a data file variable is registered or
    // a field converted.
    if (m_state.settings.RecCounting) {
        text = counting::countingBlock(level, counting::SimulationDisplayCall, true, target);
        return true;
    }
    try {
        const QString fp = dataFileVariable(target);
        // The write is wrapped in a test of the file handle, so the generated code passes over a
        // table whose data file was not opened.
        const QString header = Tabs(level) + QStringLiteral("|***********") + TAB +
                               QStringLiteral("DUMP  No.-") + n + TAB + QStringLiteral("**************") +
                               CRLF + Tabs(level) + QStringLiteral("if (") + fp +
                               QStringLiteral(" > 1 ) then") + CRLF + Tabs(level + 1) +
                               QStringLiteral("var.lng.result.output = seq.puts(concat$(SEPARATOR,");
        // A result other than zero from the first seq.puts leads to a second one, whose record
        // starts with the table code so that its origin can be told in the shared error file.
        QString errorHead = Tabs(level + 1) + QStringLiteral("if (var.lng.result.output) then") + CRLF;
        m_state.LngIndentLevel = level + 1;
        errorHead += Tabs(level + 1) + QStringLiteral("seq.puts(concat$(SEPARATOR,") + QUOTE +
                     m_state.StrTableCode + QUOTE + QStringLiteral(",");
        m_state.LngIndentLevel = level + 2;

        DriverConversion conversion(m_state);
        QString statements;
        QString keyCalls;
        QString fields;
        int fieldCounter = 0;
        bool split = false;
        // Comments and white space between the elements are nodes as well; they are skipped before
        // the counter, so they take no place in a group.
        for (pugi::xml_node field = dump.first_child(); field; field = field.next_sibling()) {
            if (field.type() != pugi::node_element)
                continue;
            ++fieldCounter;
            const QString elementName = QString::fromUtf8(field.name());
            const QString name = elementName.toUpper();
            const QString ruleType = GetAttribute(field, QStringLiteral("TYPE"));
            QString value;
            // Type 0 carries the expression as the element's text. Type 1 names a variable in
            // TVAR, which the statements in its VALUE child have to set before the write.
            if (ruleType == QStringLiteral("0")) {
                // Entities go first: x = &quot;&quot; has to become x = "" before the tokenizer
                // can see the literal and keep its content from the removal of breaks.
                value = withoutBreaksAndTabs(unescapedOutsideLiterals(elementText(field)));
            } else if (ruleType == QStringLiteral("1")) {
                value = GetAttribute(field, QStringLiteral("TVAR"));
            }
            QString expression = value;
            QString comment;
            bool hasComment = false;
            const qsizetype bar = commentSign(value);
            // The comment has to be cut off because a comma follows the expression; behind a "|"
            // it would belong to the comment and the argument list would break. From "a + b |
            // note" the expression is "a + b" and the comment " note", which is set again after
            // the field name.
            if (bar >= 0) {
                expression = vb::Trim(value.left(bar));
                comment = value.mid(bar + 1);
                hasComment = true;
            }
            QString converted;
            bool ok = true;
            conversion.ApplyConversion(target, elementName, expression, converted, ok);
            if (!ok)
                throw QorxError(err::InvalidCall, LibrarySource,
                                QStringLiteral("The conversion of field ") + name +
                                    QStringLiteral(" failed"));
            // The last field of a full group gets no comma, since the text that closes the group
            // brings its own.
            const bool closesGroup = fieldCounter == FieldsPerGroup;
            QString line = converted + (closesGroup ? QString() : QStringLiteral(",")) + TAB +
                           QStringLiteral(" |*  ") + name +
                           (hasComment ? QStringLiteral(" ") + comment : QString()) + CRLF;
            // Ends the inner concat$ and opens the next one. With 600 fields the groups hold 250,
            // 250 and 100; with exactly 250 the second group holds just the reference variables
            // and the keys.
            if (closesGroup) {
                line += Tabs(level + 2) + QStringLiteral("),concat$(SEPARATOR,");
                fieldCounter = 0;
                split = true;
            }
            // The type is tested again because an unknown one has left value empty so far; it ends
            // the dump in the last branch.
            if (ruleType == QStringLiteral("0")) {
                fields += Tabs(level + 2) + line;
            } else if (ruleType == QStringLiteral("1")) {
                fields += Tabs(level + 2) + line;
                const pugi::xml_node valueNode = childElement(field, QStringLiteral("VALUE"));
                if (!valueNode)
                    throw QorxError(err::ObjectNotSet, LibrarySource,
                                    QStringLiteral("The statement rule of field ") + name +
                                        QStringLiteral(" has no VALUE element"));
                // Line breaks stay in these statements, unlike in a type 0 value, because they
                // stand on lines of their own in front of the write.
                statements += CRLF + Tabs(level) + QStringLiteral("|* For field - ") + name + CRLF +
                              Tabs(level) + unescapedOutsideLiterals(elementText(valueNode));
            } else {
                m_state.ErrorMessage = QStringLiteral(" The Field type of the Field : ") +
                                       elementName.toLower() + QStringLiteral(" Is unknown");
                m_state.logLine(m_state.ErrorMessage + CRLF);
                return false;
            }
            // The key is built from the converted value, the same text that goes into the data
            // file, so that key and column agree. The calls stand before the "if", hence the lower
            // indent level while they are made.
            if (m_state.settings.L1Driver) {
                m_state.LngIndentLevel = level;
                appendHashKeyCall(target, elementName, converted, level, keyCalls);
                m_state.LngIndentLevel = level + 2;
            }
        }

        // Once split, the groups become arguments of the outer concat$ from the header, so one
        // more call is opened here and one more parenthesis closed at the end.
        const QString groupOpen = split ? QStringLiteral("concat$(SEPARATOR,") : QString();
        const QString groupClose = split ? QStringLiteral(")),") : QStringLiteral("),");
        // REF.VARIABLES follows the trailing comma of the last field. The closing comma leads to
        // the second argument of seq.puts, the file variable: without keys or a split the end
        // reads REF.VARIABLES),var.lng.fp1).
        const QString referenceClose = m_state.settings.L1Driver
                                           ? QStringLiteral("REF.VARIABLES,") + CRLF + Tabs(level + 2) +
                                                 keyList(target, level + 2) + groupClose
                                           : QStringLiteral("REF.VARIABLES") + groupClose;
        // The order matters to the generated code: statements set the TVAR variables, the key
        // calls use them, and the write outputs both.
        QString result = statements + CRLF;
        if (m_state.settings.L1Driver)
            result += keyCalls + CRLF + CRLF;
        result += header + groupOpen + CRLF + fields + CRLF;
        result += Tabs(level + 2) + referenceClose;
        result += fp + QStringLiteral(")") + CRLF + CRLF;
        // The error record repeats the same fields and keys and differs only in its head and in
        // the file it goes to.
        result += errorHead + groupOpen + CRLF + fields + CRLF;
        result += Tabs(level + 2) + referenceClose;
        result += QStringLiteral("var.lng.fp.err") + QStringLiteral(")") + CRLF + Tabs(level + 1) +
                  QStringLiteral("endif") + CRLF + Tabs(level) + QStringLiteral("endif");
        // The shared indent level goes back to the caller's before the blocks after the final
        // endif are made.
        m_state.LngIndentLevel = level;
        result += CRLF + counting::countingBlock(level, counting::DumpDisplayCall, false, target);
        if (m_state.settings.Include2GBCheck)
            result += CRLF + TwoGBCheck_code(target, fp);
        text = result;
        return true;
    } catch (const QorxError& e) {
        m_state.logLine(QStringLiteral("ERROR:") + QStringLiteral(" No.") + QString::number(e.number()) +
                        QStringLiteral(" Description:") + e.description());
        return false;
    }
}

} // namespace qorx::scriptgen
