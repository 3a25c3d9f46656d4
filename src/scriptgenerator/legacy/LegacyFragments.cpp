/*
 * Produces fragments of the generated script as text: error checks and handlers, the commit
 * routine, loop endings, type conversions and the object prefixes of listed function names. Most
 * fragments take their indentation and driver from the shared LegacyState, and some change it:
 * closing a loop lowers the indent level, and building the commit routine refills the counter
 * declarations. The prefixing works on finished script text and needs no state. The fragments
 * refer to each other by name in the script, so the error check needs the HandleErrors routine and
 * the commit calls need CheckAndCommit.
 */
#include "LegacyFragments.h"

#include "AsciiText.h"
#include "QorxError.h"
#include "Vb.h"


#include <algorithm>
#include <array>
#include <vector>

namespace qorx::scriptgen::legacy {

// `kind` is the word written after Exit, so it must name the kind of procedure the block stands
// in. The text ends with an indent and no line end: the next statement is appended directly to it.
QString errorCheckCode(const LegacyState& s, const QString& kind)
{
    const QString t = s.indent();
    // The bad-record file is the runner's object of the record hand-over, which only
    // DIRECTTARVO has. The block is written in one piece: every statement has three.
    const QString badFile =
        s.driver() == DIRECTTARVO ? CRLF + t + TAB + QStringLiteral("ObjBadFile.close") : QString();
    return CRLF + CRLF + t + QStringLiteral("If Err Then ") + badFile + CRLF + t + TAB +
           QStringLiteral("Call HandleErrors") + CRLF + t + TAB + QStringLiteral("Exit ") + kind + CRLF + t +
           QStringLiteral("End If ") + CRLF + CRLF + t;
}

QString handleErrorsCode(const LegacyState& s)
{
    // One level less than the statements, because the Sub and End Sub lines stand outside the
    // body.
    const QString j = Tabs(s.LngIndentLevel - 1);
    // The fixed lines (about 200 characters) and two or three lines per connection and recordset.
    QString code;
    code.reserve(256 + 8 * j.size() +
                 4 * (s.connectionObjects.size() + s.recordsetObjects.size()) * (j.size() + 12));
    code += CRLF + j + QStringLiteral("Sub HandleErrors()") + CRLF;
    code += j + TAB + QStringLiteral("Objerr.ErrorMessage = Err.Description") + CRLF;
    code += j + TAB + QStringLiteral("ObjLog.WriteLine (") + QUOTE + QStringLiteral("ERROR: ") + QUOTE +
            QStringLiteral(" & CStr(Err.Number) & ") + QUOTE + QStringLiteral(" - ") + QUOTE +
            QStringLiteral(" & Err.Description)") + CRLF;
    // The error is cleared after the lines that store and log it; clearing first would leave them
    // an empty description and number 0.
    code += j + TAB + QStringLiteral("Err.Clear   ' Clear the error.");
    // The names are separated by bars, and empty parts are skipped, so "|A||B" gives A and B.
    // Connections are closed and released, while recordsets below are just released.
    for (const QStringView connection : qTokenize(s.connectionObjects, QLatin1Char('|'))) {
        if (connection.isEmpty())
            continue;
        code += CRLF + j + TAB + QStringLiteral(" ") + connection + QStringLiteral(".Close ");
        code += CRLF + j + TAB + QStringLiteral(" Set ") + connection + QStringLiteral(" = Nothing ");
    }
    for (const QStringView recordset : qTokenize(s.recordsetObjects, QLatin1Char('|'))) {
        if (!recordset.isEmpty())
            code += CRLF + j + TAB + QStringLiteral(" Set ") + recordset + QStringLiteral(" = Nothing ");
    }
    code += CRLF + j + QStringLiteral("End Sub") + CRLF;
    return code;
}

// The number is a threshold, not a count to commit: CheckAndCommit acts on a table when its
// counter is greater. With 500 it acts from the 501st record on, with 0 as soon as one record is
// pending.
QString CodeToCommitRecords(qint16 records)
{
    return QStringLiteral("Call CheckAndCommit(") + QString::number(records) + QStringLiteral(")") + CRLF;
}

// Writes one If block per target table and, as a side effect, the matching counter declarations
// into the state. Those must be placed at script level, outside this Sub, because the dump code
// raises the counters and this Sub resets them between calls.
QString CheckAndCommit(LegacyState& s)
{
    const QString t = s.indent();
    // Started afresh so that a second call does not declare the same counters twice.
    s.counterDeclarations.clear();
    // About 120 characters, four indents and four names per table.
    QString code;
    code.reserve(64 + (4 * s.TargetTableList.size() + 1) * (4 * t.size() + 128));
    code += QStringLiteral("Sub CheckAndCommit(intNrRec)");
    for (const QString& table : vb::Split(s.TargetTableList, QStringLiteral(","))) {
        // The dump code builds its counter and object names with the same replacement, and the two
        // must stay alike: table A.B gives A_BIntRecordCount and ObjA_BTarvo.
        const QString u = QString(table).replace(QLatin1Char('.'), QLatin1Char('_'));
        s.counterDeclarations += CRLF + TAB + QStringLiteral("dim ") + u + QStringLiteral("IntRecordCount");
        code += CRLF + t + QStringLiteral("If ") + u + QStringLiteral("IntRecordCount > intNrRec Then");
        code +=
            CRLF + t + TAB + QStringLiteral("IntRetValue = Obj") + u + QStringLiteral("Tarvo.ExecDbCmd(1)");
        // Without the reset the counter would stay above the threshold and each later call would
        // run the command again.
        code +=
            CRLF + t + TAB + u + QStringLiteral("IntRecordCount = 0 ") + CRLF + t + QStringLiteral("End If");
    }
    code += CRLF + Tabs(s.LngIndentLevel - 1) + QStringLiteral("End Sub");
    return code;
}

// The three fixed functions every script ends with are made once for all scripts.
QString LogErrorFunction()
{
    static const QString text = CRLF + QStringLiteral("Function LogError(StrErrMessage)") + CRLF + TAB +
                                QStringLiteral("ObjLog.writeline(StrErrMessage)") + CRLF +
                                QStringLiteral("End Function");
    return text;
}

// The generated function returns the value unchanged or raises error 999. Appending an empty
// string turns Null into text, so that InStr gives a number to compare. With separator "|", the
// value "a|b" gives position 2 and is refused, while "ab" gives 0 and passes.
QString RecordColumnValueFunction()
{
    static const QString text =
        CRLF + QStringLiteral("Function RecordColumnValue(varValue, strSeparator, strColumn)") + CRLF + TAB +
        QStringLiteral("If InStr(1, varValue & \"\", strSeparator) > 0 Then") + CRLF + TAB + TAB +
        QStringLiteral("Err.Raise 999,, \"The value of \" & strColumn & \" holds the column separator \" & "
                       "strSeparator & \": \" & varValue") +
        CRLF + TAB + QStringLiteral("End If") + CRLF + TAB + QStringLiteral("RecordColumnValue = varValue") + CRLF +
        QStringLiteral("End Function");
    return text;
}

// The generated function returns False when the cancel file is absent and raises error 665 when it
// exists. The Exit Function line is reached just when the script resumes after errors. The dump
// code calls it once its own counter passes 100, so a cancel request can wait for that many
// records.
QString CheckForCancel()
{
    static const QString text =
        CRLF + QStringLiteral("function CheckForCancel()") + CRLF + TAB + QStringLiteral("CheckForCancel = False") +
        CRLF + TAB + QStringLiteral("if fso.fileexists(strCancelFileName) then") + CRLF + TAB + TAB +
        QStringLiteral("Err.Raise 665,,") + QUOTE + QStringLiteral("Execution of Batch Cancelled") + QUOTE +
        CRLF + TAB + TAB + QStringLiteral("Exit Function") + CRLF + TAB + QStringLiteral("End If") + CRLF +
        QStringLiteral("End function");
    return text;
}

// The caller gives the whole If line, because the places that use the block spell it differently;
// the script language ignores letter case, so the effect is the same.
QString recordErrorBlock(const QString& indent, const QString& ifLine)
{
    return CRLF + CRLF + indent + ifLine + CRLF + CRLF + indent +
           QStringLiteral("Objerr.ErrorMessage = Err.Description") + CRLF + indent + TAB +
           QStringLiteral("ObjLog.WriteLine (") + QUOTE + QStringLiteral("ERROR: ") + QUOTE +
           QStringLiteral(" & IntRetValue & ") + QUOTE + QStringLiteral(" - ") + QUOTE +
           QStringLiteral(" & ") + QStringLiteral("err.Description") + QStringLiteral(")") + CRLF + indent +
           QStringLiteral("End If ");
}

// Closes three nested levels, the loop, the If around it and the With, and leaves the state's
// indent level three lower. The code that opened them must have raised it by three: from level 5,
// .MoveNext is at 5, Loop at 4, End If and .Close at 3, End With at 2.
QString closeLoop(LegacyState& s, const QString& loop, LoopKind kind)
{
    // The lines below, at most about 400 characters beside their indents and the loop's name.
    QString code;
    code.reserve(512 + 12 * s.LngIndentLevel + loop.size());
    code += CRLF + s.indent() + QStringLiteral(".MoveNext ");
    --s.LngIndentLevel;
    code += CRLF + s.indent() + QStringLiteral("Loop ");
    if (s.driver() == DIRECTTARVO) {
        // Threshold 0 takes in the records left over since the last full batch, which the
        // per-record check with its higher threshold would leave pending.
        if (kind == LoopKind::Migrate)
            code += CRLF + CRLF + s.indent() + CodeToCommitRecords(0);
        code +=
            recordErrorBlock(s.indent(), kind == LoopKind::KeywordSelect ? QStringLiteral("If Err then ")
                                                                         : QStringLiteral("If ERR then "));
    }
    --s.LngIndentLevel;
    // .Close comes after End If, so it runs whether or not the If was entered, and before End
    // With, because its leading dot needs the With object.
    code += CRLF + s.indent() + QStringLiteral("End If") + CRLF + s.indent() + QStringLiteral(".Close");
    --s.LngIndentLevel;
    code += CRLF + s.indent() + QStringLiteral("End With ") + CRLF + s.indent() +
            QStringLiteral("Set VarRs_") + loop + QStringLiteral(" =  Nothing ");
    return code;
}

// Finds the table's fields on each call. A caller that converts many fields of one table should
// find them once and use the overload below, as the dump does.
bool ConvertToTargetType(LegacyState& s, const QString& table, const QString& field, const QString& value,
                         QString& result)
{
    return ConvertToTargetType(s, table, s.tableFields(upperCase(table)).fields, field, value, result);
}

// Wraps the script expression `value` in a conversion call, as text: x of type M becomes
// ObjCnv.to_native(x). When the field has no definition, `result` is left as it was, so callers
// must stop on false.
bool ConvertToTargetType(LegacyState& s, const QString& table, const FieldIndex& fields,
                         const QString& field, const QString& value, QString& result)
{
    // Array elements share the definition of their field, so the name is cut at its first dash: "
    // addr-2" is looked up as ADDR.
    QString name = upperCase(vb::Trim(field));
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        name = name.left(dash);
    return s.handled(
        [&] {
            const pugi::xml_node definition = fields.value(name);
            if (!definition)
                throw QorxError(err::ObjectNotSet, LibrarySource,
                                runtimeErrorText(err::ObjectNotSet) +
                                    QStringLiteral(": the INFO section has no ") + table.toUpper() +
                                    QStringLiteral("/TFLD/") + name + QStringLiteral(" element"));
            const QString type = GetAttribute(definition, QStringLiteral("TYPE"));
            const qint32 d = s.driver();
            auto call = [&](const char* function) -> QString {
                return QLatin1String(function) + QLatin1Char('(') + value + QLatin1Char(')');
            };
            // Type M is converted for all drivers, B and E for DB2L1 and SQLL1 alone. Other
            // combinations pass through unchanged, so a new driver gets no B or E conversion until
            // it is added here.
            if (type == QLatin1String("M"))
                result = call("ObjCnv.to_native");
            else if (type == QLatin1String("B") && d == DB2L1)
                result = call("ObjCnv.to_Byte_Db2");
            else if (type == QLatin1String("B") && d == SQLL1)
                result = call("ObjCnv.to_Byte_MsSql");
            else if (type == QLatin1String("E") && d == SQLL1)
                result = call("ObjCnv.to_Enum_MsSql");
            else if (type == QLatin1String("E") && d == DB2L1)
                result = call("ObjCnv.to_Enum_Db2");
            else
                result = value;
            return true;
        },
        [&](const QorxError& e) -> QString {
            return errorText(QStringLiteral("ERROR:"), e) + CRLF + QStringLiteral("Hint : Field ") + table +
                   name;
        });
}

namespace {

// Judges one UTF-16 unit at a time. Half of a surrogate pair is no letter, so a character outside
// the basic plane ends a word.
inline bool isNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    return c.isLetterOrNumber();
}

enum class CharacterClass : unsigned char { Other, Name, Quote, Apostrophe };

// Filled at compile time. The braces set all entries to the enumerator with value 0, so Other must
// stay first in the enumeration. The name characters repeat the ASCII test of isNameCharacter, and
// the two have to be changed together.
constexpr std::array<CharacterClass, 0x80> asciiClasses = [] {
    std::array<CharacterClass, 0x80> classes{};
    for (char16_t u = 0; u < 0x80; ++u)
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_')
            classes[u] = CharacterClass::Name;
    classes[u'"'] = CharacterClass::Quote;
    classes[u'\''] = CharacterClass::Apostrophe;
    return classes;
}();

inline CharacterClass classOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return asciiClasses[u];
    return isNameCharacter(c) ? CharacterClass::Name : CharacterClass::Other;
}

// The character before position `at` that is not a blank or a tab; a null character when none.
QChar previousVisible(const QString& text, qsizetype at)
{
    // Line ends are not skipped, so a dot at the end of the line before does not count as standing
    // before the word.
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return c;
    }
    return QChar();
}

} // namespace

QString AddFunctions(const QString& script, const QString& functionList, const QString& objectName)
{
    return addObjectPrefixes(script, {{functionList, objectName}});
}

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

} // namespace

// Prepares the look-ups that apply() uses: the lengths of the names, their lower-case forms with
// the replacements, and the characters at which the scan has to stop. Names are taken exactly as
// they stand between commas, so a blank after a comma becomes part of the name and keeps it from
// matching a word.
ObjectPrefixes::ObjectPrefixes(const QList<std::pair<QString, QString>>& listsAndObjects)
{
    // A name listed twice takes the object of its last list.
    for (const auto& [list, object] : listsAndObjects) {
        for (const QString& name : list.split(QLatin1Char(','))) {
            if (name.isEmpty())
                continue;
            if (std::find(m_lengths.begin(), m_lengths.end(), name.size()) == m_lengths.end())
                m_lengths.push_back(name.size());
            const QString lower = name.toLower();
            // The replacement keeps the list's spelling: with getDate listed for Obj, the script's
            // GETDATE becomes Obj.getDate.
            const QString replacement = object + QLatin1Char('.') + name;
            const auto known = std::find_if(m_names.begin(), m_names.end(),
                                            [&](const ListedName& n) { return n.lower == lower; });
            // Overwritten rather than added, because the search returns the first match and a
            // second entry would not be reached.
            if (known != m_names.end())
                known->replacement = replacement;
            else
                m_names.push_back({lower, replacement});
            // A word is a listed name only if its first letter, in either case, begins one.
            const char16_t first = lower.at(0).unicode();
            // Both cases are marked, 'a' (97) and 'A' (65) for example. First letters beyond ASCII
            // need no mark, since the scan stops at such characters anyway.
            if (first < 0x80) {
                m_stops[first] = true;
                if (first >= u'a' && first <= u'z')
                    m_stops[first - (u'a' - u'A')] = true;
            }
        }
    }
    // Without these two marks the scan would run past the start of literals and comments and
    // prefix names inside them.
    m_stops[u'"'] = true;
    m_stops[u'\''] = true;
}

// The listed name a word of the script is, in any letter case; null when none. Words are looked
// at one letter at a time, without a lower-case copy of each: a script has thousands of them and
// few are listed.
const ObjectPrefixes::ListedName* ObjectPrefixes::listedName(QStringView word) const
{
    // Cheapest test first: a word whose length no listed name has is dropped without comparing
    // letters. The pointer returned otherwise refers into m_names and holds while that list is
    // unchanged.
    if (std::find(m_lengths.begin(), m_lengths.end(), word.size()) == m_lengths.end())
        return nullptr;
    const bool ascii = isAsciiText(word);
    QString lower;
    if (!ascii)
        lower = word.toString().toLower();
    for (const ListedName& name : m_names) {
        if (!ascii) {
            if (name.lower == lower)
                return &name;
            continue;
        }
        if (name.lower.size() != word.size())
            continue;
        bool same = true;
        for (qsizetype k = 0; k < word.size() && same; ++k)
            same = asciiLower(word[k].unicode()) == name.lower[k].unicode();
        if (same)
            return &name;
    }
    return nullptr;
}

// Walks the script once and puts the object before each listed name outside literals and comments:
// with Foo listed for Obj, x = Foo(1) becomes x = Obj.Foo(1). It changes no member, so one
// prepared object can serve many scripts.
QString ObjectPrefixes::apply(const QString& script) const
{
    if (m_names.empty())
        return script;

    // The text between two prefixed names is copied in one piece: a script is mostly such text.
    QString out;
    // Up to this position the input is already in `out`, with its replacements made; the text from
    // here to the current word is still to be copied.
    qsizetype copied = 0;
    bool inLiteral = false;
    bool inComment = false;
    const QChar* text = script.constData();
    const qsizetype n = script.size();
    qsizetype i = 0;
    while (i < n) {
        // The rest of a comment, and a literal up to its closing quote, hold no name to prefix;
        // literals and comments of the script language end with their line.
        if (inComment) {
            while (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
                ++i;
            inComment = false;
            // Steps over the line end. At the end of the script this leaves i at n + 1, which the
            // loop condition allows and the final copy does not use.
            ++i;
            continue;
        }
        if (inLiteral) {
            // A doubled quote inside a literal needs no case of its own: the first closes the
            // literal and the second opens it again at once. An unclosed literal ends with its
            // line.
            while (i < n && text[i] != QLatin1Char('"') && text[i] != QLatin1Char('\r') &&
                   text[i] != QLatin1Char('\n'))
                ++i;
            inLiteral = false;
            ++i;
            continue;
        }
        // Outside literals and comments only a quote, an apostrophe, a letter that begins a listed
        // name or a character beyond ASCII can change anything: the rest is passed over with one
        // look-up per character.
        while (i < n && text[i].unicode() < 0x80 && !m_stops[text[i].unicode()])
            ++i;
        if (i == n)
            break;
        const CharacterClass kind = classOf(text[i]);
        if (kind == CharacterClass::Quote) {
            inLiteral = true;
            ++i;
            continue;
        }
        if (kind == CharacterClass::Apostrophe) {
            inComment = true;
            ++i;
            continue;
        }
        if (kind != CharacterClass::Name) {
            ++i;
            continue;
        }
        // A word is looked at from its first character only: the letter met inside a longer word
        // passes over the rest of that word.
        const bool wordStart = i == 0 || classOf(text[i - 1]) != CharacterClass::Name;
        qsizetype j = i + 1;
        while (j < n && classOf(text[j]) == CharacterClass::Name)
            ++j;
        const ListedName* found = wordStart ? listedName(QStringView(text + i, j - i)) : nullptr;
        // A name after a dot is already a member of some object, as in Obj.Foo or Obj . Foo, and a
        // second prefix would break it.
        if (found && previousVisible(script, i) != QLatin1Char('.')) {
            if (out.isEmpty())
                out.reserve(script.size() + script.size() / 8);
            out += QStringView(text + copied, i - copied);
            out += found->replacement;
            copied = j;
        }
        i = j;
    }
    // A replaced word ends at position 1 or later, so 0 means that nothing was replaced and `out`
    // is still empty.
    if (copied == 0)
        return script;
    out += QStringView(text + copied, n - copied);
    return out;
}

// Handles all lists in one pass, so text inserted for one list is not scanned again for another.
// The look-ups are rebuilt on each call; for many scripts with the same lists, keep one
// ObjectPrefixes instead.
QString addObjectPrefixes(const QString& script, const QList<std::pair<QString, QString>>& listsAndObjects)
{
    return ObjectPrefixes(listsAndObjects).apply(script);
}

} // namespace qorx::scriptgen::legacy
