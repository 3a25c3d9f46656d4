#include "LegacyStatements.h"

#include "LegacyDump.h"
#include "LegacyFragments.h"
#include "LegacyRecordset.h"
#include "LegacyText.h"
#include "LookupRule.h"
#include "QorxError.h"
#include "RuleLexer.h"
#include "ScriptQueryParser.h"
#include "Vb.h"

#include <QStringList>

#include <vector>

namespace qorx::scriptgen::legacy {

namespace {

const QString ScriptGeneration = QStringLiteral("Script Generation");

// The next word that carries something: empty words (and, where asked, tab words) are passed.
qsizetype nextWord(const RuleWords& words, qsizetype i, bool passTabs)
{
    for (++i; i < qsizetype(words.size()); ++i) {
        const QString w = vb::Trim(words[size_t(i)].text);
        if (!w.isEmpty() && !(passTabs && w == QLatin1String("\t")))
            break;
    }
    return i;
}

// A dump word as a number; anything else fails with error 13 (type mismatch) naming the word.
double dumpNumber(const QString& word)
{
    if (!vb::IsNumeric(word))
        throw QorxError(err::TypeMismatch, ScriptGeneration,
                        runtimeErrorText(err::TypeMismatch) + QStringLiteral(": dump ") + word);
    return vb::Val(word);
}

// The text of an element as the document holds it, white space included.
QString rawText(const pugi::xml_node& node)
{
    QString text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += QString::fromUtf8(child.value());
    return text;
}

QString logCall(const QString& what)
{
    return QStringLiteral("ObjLog.WriteLine(") + QUOTE + what + QUOTE + QStringLiteral(" & VbTab & Now()) ");
}

// True when a word other than blanks follows word `i` before the end of its line.
bool lineGoesOn(const RuleWords& words, qsizetype i)
{
    for (qsizetype k = i + 1; k < qsizetype(words.size()); ++k) {
        if (words[size_t(k)].text == CRLF)
            return false;
        if (!words[size_t(k)].text.isEmpty())
            return true;
    }
    return false;
}

bool isFilled(const QString& word)
{
    for (const QChar c : word)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return true;
    return false;
}

RuleWord plainWord(const QString& text)
{
    return RuleWord{text, false};
}

// A one-line If ("If c Then dump 1", "If c Then x = 1 Else dump 2") cannot stay on one line once
// a rule statement after its "Then" becomes a loop or a dump's code, which take lines of their
// own: it is written as a block instead, with a line break after "Then" and around "Else" and an
// "End If" after it. A line that ends with "End If" itself is left as it stands. An If that the
// block form brings to a line of its own is looked at in turn.
RuleWords withBlockIfs(RuleWords words)
{
    qsizetype start = 0;
    auto size = [&] { return qsizetype(words.size()); };
    while (start < size()) {
        qsizetype end = start;
        while (end < size() && words[size_t(end)].text != CRLF)
            ++end;
        std::vector<qsizetype> filled;
        for (qsizetype k = start; k < end; ++k)
            if (isFilled(words[size_t(k)].text))
                filled.push_back(k);
        auto lower = [&](size_t f) { return words[size_t(filled[f])].text.toLower(); };
        size_t then = 0;
        while (then < filled.size() && lower(then) != QLatin1String("then"))
            ++then;
        bool statement = false;
        for (size_t f = then + 1; f < filled.size(); ++f) {
            const QString w = lower(f);
            statement = statement || w == QLatin1String("dump") || w == QLatin1String("migrate") ||
                        words[size_t(filled[f])].opensSelect;
        }
        const size_t n = filled.size();
        const bool endsWithEndIf =
            n >= 2 && lower(n - 2) == QLatin1String("end") && lower(n - 1) == QLatin1String("if");
        if (n == 0 || lower(0) != QLatin1String("if") || then + 1 >= n || !statement || endsWithEndIf) {
            start = end + 1;
            continue;
        }
        RuleWords block(words.begin() + start, words.begin() + filled[then] + 1);
        block.push_back(plainWord(CRLF));
        for (qsizetype k = filled[then] + 1; k < end; ++k) {
            if (words[size_t(k)].text.toLower() == QLatin1String("else")) {
                block.push_back(plainWord(CRLF));
                block.push_back(words[size_t(k)]);
                block.push_back(plainWord(CRLF));
            } else {
                block.push_back(words[size_t(k)]);
            }
        }
        block.push_back(plainWord(CRLF));
        block.push_back(plainWord(QStringLiteral("End")));
        block.push_back(plainWord(QStringLiteral("If")));
        words.erase(words.begin() + start, words.begin() + end);
        words.insert(words.begin() + start, block.begin(), block.end());
        start += filled[then] - start + 2;
    }
    return words;
}

} // namespace

bool LegacyStatements::ProcessPreconditionTag(const pugi::xml_node& preconditions, QString& code)
{
    LegacyState& s = m_state;
    return s.handled(
        [&] {
            code.clear();
            s.LngIndentLevel = 1;
            const QString i = Tabs(1);
            code += CRLF + i + logCall(QStringLiteral("Start Execution ")) + CRLF + i;
            const QString text = QLatin1Char(' ') +
                                 withLookupCalls(s, XmlUnescape(elementText(preconditions))) +
                                 QLatin1Char(' ');
            if (vb::Trim(text).isEmpty())
                throw QorxError(214, QStringLiteral("ScriptGeneration"),
                                QStringLiteral("XML File Corrupt. Precondition text for the table ") +
                                    elementName(s.ObjRootNode).toUpper() +
                                    QStringLiteral(" is empty. Cannot Proceed further."));
            QString translated;
            if (!Process_Migrate_Dump_keywords(text, SubKind, translated))
                return false;
            code += translated;
            if (s.driver() == DIRECTTARVO)
                code += recordErrorBlock(i, QStringLiteral("If Err then "));
            code += CRLF + i + logCall(QStringLiteral("END Execution ")) + CRLF + i;
            return true;
        },
        [&](const QorxError& e) -> QString {
            return errorText(QStringLiteral("ERROR in ProcessPreconditionTag :"), e) + CRLF +
                   QStringLiteral("Hint : Precondition text : ") + rawText(preconditions);
        });
}

bool LegacyStatements::Process_Migrate_Dump_keywords(const QString& text, const QString& kind, QString& out)
{
    LegacyState& s = m_state;
    QString normalised;
    if (!LegacyText(s).Format_String(QStringLiteral("  ") + text + QStringLiteral("  "), normalised))
        return false;
    return s.handled(
        [&] {
            const QString i0 = s.indent();
            const RuleWords words = withBlockIfs(LegacyText::words(normalised));
            const qsizetype last = qsizetype(words.size()) - 1;
            for (qsizetype i = 0; i <= last; ++i) {
                const QString& word = words[size_t(i)].text;
                const QString w = word.toLower();
                if (w == QLatin1String("migrate")) {
                    i = nextWord(words, i, true);
                    if (i > last)
                        return true;
                    QString loop;
                    if (!ProcessMigrateTag(words[size_t(i)].text, kind, loop))
                        return false;
                    out += loop;
                    // The loop, like a dump (below), ends its last line without a break.
                    if (lineGoesOn(words, i))
                        out += CRLF + i0;
                } else if (w == QLatin1String("dump")) {
                    i = nextWord(words, i, true);
                    if (i > last)
                        return true;
                    const qint16 number = vb::CInt(dumpNumber(words[size_t(i)].text));
                    QString dump;
                    ++s.LngIndentLevel;
                    const bool ok = LegacyDump(s).ProcessDump(number, kind, dump);
                    --s.LngIndentLevel;
                    if (!ok)
                        return false;
                    out += dump;
                    // The generated block ends its last line without a break: words that followed
                    // the keyword on its line ("dump 1 end if") start a line of their own.
                    if (lineGoesOn(words, i))
                        out += CRLF + i0;
                } else if (words[size_t(i)].opensSelect) {
                    if (!selectBlock(words, i, kind, i0, out))
                        return false;
                } else if (word == CRLF) {
                    out += CRLF + i0;
                } else {
                    out += word + QLatin1Char(' ');
                }
            }
            return true;
        },
        [&](const QorxError& e) -> QString {
            return errorText(QStringLiteral("ERROR in Process_Migrate_Dump_keywords :"), e) + CRLF +
                   QStringLiteral("Hint : ") + text;
        });
}

// A select block among keywords: the query up to its block keyword, the loop, the body up to the
// matching "endselect". On return `i` is the last word the block took.
bool LegacyStatements::selectBlock(const RuleWords& words, qsizetype& i, const QString& kind,
                                   const QString& indent, QString& out)
{
    LegacyState& s = m_state;
    const qsizetype last = qsizetype(words.size()) - 1;
    auto word = [&words](qsizetype k) -> const QString& { return words[size_t(k)].text; };
    QString query;
    qsizetype k = i;
    while (k <= last && !lex::isSelectBlockKeyword(word(k))) {
        query += word(k) + QLatin1Char(' ');
        ++k;
    }
    // A query that no block keyword follows would open a loop that nothing closes.
    if (k > last)
        throw QorxError(
            218, ScriptGeneration,
            QStringLiteral("XML File Corrupt. The select query has no selectdo, selecteos, selectempty, "
                           "selecterror or endselect: ") +
                query.trimmed());
    QString opening, loop, nullCheck;
    if (!LegacyRecordset(s).Construct_code_to_open_recordset(query, kind, opening, loop, nullCheck))
        return false;
    out += opening;

    qsizetype e = k;
    // "select ... endselect" has no body; otherwise the body runs to the matching "endselect".
    if (word(k).toLower() != QLatin1String("endselect")) {
        int depth = 0;
        for (e = k + 1; e <= last; ++e) {
            if (words[size_t(e)].opensSelect) {
                ++depth;
            } else if (word(e).toLower() == QLatin1String("endselect") && --depth == -1) {
                break;
            }
        }
    }
    QString body;
    for (qsizetype b = k + 1; b < e && b <= last; ++b)
        body += word(b) + QLatin1Char(' ');
    if (!vb::Trim(body).isEmpty()) {
        if (LegacyText::namesStatement(body)) {
            QString translated, inner;
            if (!ProcessSelectStatement(body, kind, nullCheck, translated, inner))
                return false;
            body = translated;
        } else {
            body.replace(CRLF, CRLF + indent);
        }
        out += CRLF + indent + body;
    }
    out += closeLoop(s, loop, LoopKind::KeywordSelect);
    // The word after "endselect" is passed over only when it is empty (the end of its line); a
    // word on the same line is translated.
    i = e;
    if (e + 1 <= last && word(e + 1).isEmpty())
        i = e + 1;
    return true;
}

bool LegacyStatements::ProcessMigrateTag(const QString& table, const QString& kind, QString& out)
{
    LegacyState& s = m_state;
    const QString name = QString(table).replace(QLatin1Char('#'), QLatin1Char('.'));
    out.clear();
    return s.handled(
        [&] {
            const QString upper = name.toUpper();
            const pugi::xml_node source = childElement(s.ObjRootNode, upper);
            if (!source)
                throw QorxError(215, ScriptGeneration,
                                QStringLiteral("XML File Corrupt. Source tag ") + upper +
                                    QStringLiteral(" is missing. Cannot Proceed. "));
            auto part = [&](const char* letter) {
                const pugi::xml_node node = source.child(letter);
                if (!node)
                    throw QorxError(err::ObjectNotSet, ScriptGeneration,
                                    runtimeErrorText(err::ObjectNotSet) +
                                        QStringLiteral(": the source element ") + upper +
                                        QStringLiteral(" has no ") + QLatin1String(letter) +
                                        QStringLiteral(" element"));
                return XmlUnescape(elementText(node));
            };
            const QString query = part("S");
            QString loop, nullCheck;
            if (!LegacyRecordset(s).Construct_code_to_open_recordset(query, kind, out, loop, nullCheck))
                return false;
            QString body, inner;
            if (!ProcessSelectStatement(withLookupCalls(s, part("D")), kind, nullCheck, body, inner))
                return false;
            out += CRLF;
            out += body;
            out += closeLoop(s, loop, LoopKind::Migrate);
            return true;
        },
        [&](const QorxError& e) -> QString {
            return errorText(QStringLiteral("ERROR in ProcessMigrateTag :"), e) + CRLF +
                   QStringLiteral("Hint : Table ") + name;
        });
}

bool LegacyStatements::ProcessSelectStatement(const QString& text, const QString& kind, QString nullCheck,
                                              QString& out, QString& loop)
{
    LegacyState& s = m_state;
    return s.handled(
        [&] {
            ParserInstance parser;
            const ParserText hidden(text, ParserText::Hide::RuleText);
            if (!parser->ParseQuery(hidden.text())) {
                // The parser names its own error; the host gets it too, with the text.
                const QString line =
                    QStringLiteral("ERROR: ") + (parser->ErrorMessage().isEmpty()
                                                     ? QStringLiteral("the text to translate is empty")
                                                     : parser->ErrorMessage());
                s.logLine(line);
                s.ErrorMessage = line + CRLF + QStringLiteral("Hint : Query : ") + text;
                return false;
            }
            const QString before = hidden.restored(parser->StringBeforeSelect());
            const QString after = hidden.restored(parser->SelectENDPart());
            const QString select = hidden.restored(parser->SelectPart());
            const QString from = hidden.restored(parser->SelectFROMPart());
            const QString doBody = hidden.restored(parser->SelectDoPart());
            QString clauses;
            const QString where = hidden.restored(parser->SelectWHEREPart());
            if (!vb::Trim(where).isEmpty())
                clauses = QStringLiteral(" Where ") + where + CRLF;
            const QString order = hidden.restored(parser->SelectORDERPart());
            if (!vb::Trim(order).isEmpty())
                clauses += QStringLiteral(" Order by ") + order + CRLF;
            const QString group = hidden.restored(parser->SelectGROUPPart());
            if (!vb::Trim(group).isEmpty())
                clauses += QStringLiteral(" Group by ") + group + CRLF;
            const QString rows = hidden.restored(parser->SelectASSETPart());
            if (!vb::Trim(rows).isEmpty())
                clauses += QStringLiteral(" as set with ") + rows + QStringLiteral(" rows ") + CRLF;

            QString indent;
            LegacyText textSteps(s);
            if (!vb::Trim(before).isEmpty()) {
                QString normalised;
                if (!textSteps.Format_String(before, normalised))
                    return false;
                indent = s.indent();
                out += CRLF + indent;
                if (!translateWords(normalised, kind, nullCheck, indent, out))
                    return false;
                out += CRLF + indent;
            }
            const bool hasSelect = !vb::Trim(select).isEmpty();
            if (hasSelect) {
                const QString query = select + QStringLiteral(" From  ") + from + clauses;
                QString opening, innerNullCheck;
                if (!LegacyRecordset(s).Construct_code_to_open_recordset(query, kind, opening, loop,
                                                                         innerNullCheck))
                    return false;
                out += opening;
                const QString body = XmlUnescape(doBody);
                QString translated;
                if (!body.isEmpty()) {
                    QString innerLoop;
                    if (!ProcessSelectStatement(body, kind, innerNullCheck, translated, innerLoop))
                        return false;
                }
                out += CRLF + indent + translated;
                out += closeLoop(s, loop, LoopKind::Select);
            }
            out += CRLF + indent;
            if (!vb::Trim(after).isEmpty()) {
                QString normalised;
                if (!textSteps.Format_String(after, normalised))
                    return false;
                // Only text that follows a statement can hold another one; text in which the
                // parser found none goes through the word loop, or "select " inside a longer
                // word would have it parsed again without end.
                if (hasSelect && LegacyText::opensSelect(normalised)) {
                    if (!ProcessSelectStatement(normalised, kind, nullCheck, out, loop))
                        return false;
                    out += CRLF + indent;
                } else {
                    indent = s.indent();
                    if (!translateWords(normalised, kind, nullCheck, indent, out))
                        return false;
                    out += CRLF + indent;
                }
            }
            return true;
        },
        [&](const QorxError& e) -> QString {
            return errorText(QStringLiteral("ERROR:"), e) + CRLF + QStringLiteral("Hint : Query : ") + text;
        });
}

// The word loop of a select statement's surrounding text: "migrate" and "dump" become their
// code, the first dump of the text getting the null checks of the enclosing loop.
bool LegacyStatements::translateWords(const QString& text, const QString& kind, QString& nullCheck,
                                      const QString& indent, QString& out)
{
    LegacyState& s = m_state;
    const RuleWords words = withBlockIfs(LegacyText::words(text));
    const qsizetype last = qsizetype(words.size()) - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const QString& word = words[size_t(i)].text;
        const QString w = word.toLower();
        if (w == QLatin1String("migrate") || w == QLatin1String("dump")) {
            i = nextWord(words, i, false);
            if (i > last)
                return true;
            QString code;
            ++s.LngIndentLevel;
            const bool ok =
                w == QLatin1String("migrate")
                    ? ProcessMigrateTag(words[size_t(i)].text, kind, code)
                    : LegacyDump(s).ProcessDump(vb::CLng(dumpNumber(words[size_t(i)].text)), kind, code);
            --s.LngIndentLevel;
            if (!ok)
                return false;
            if (w == QLatin1String("migrate")) {
                out += CRLF + indent;
                out += code;
            } else {
                // Piece by piece: the dump's code can be long, and a joined temporary would copy it
                // once more.
                out += CRLF + indent + nullCheck + CRLF + indent;
                out += code;
                nullCheck.clear();
            }
            // The generated code ends its last line without a break: words that followed the
            // keyword on its line ("dump 1 end if") start a line of their own.
            if (lineGoesOn(words, i))
                out += CRLF + indent;
        } else if (word == CRLF) {
            out += CRLF + indent;
        } else {
            out += word + QLatin1Char(' ');
        }
    }
    return true;
}

} // namespace qorx::scriptgen::legacy
