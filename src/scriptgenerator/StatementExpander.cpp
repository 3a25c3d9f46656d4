/*
 * Turns the statement texts of a conversion document into script code by replacing their "migrate"
 * and "dump" lines with generated code. Preconditions, functions and main queries each unescape
 * their text, optionally replace select-star lists, and pass it to ExpandMigrateDumpKeywords,
 * which runs a migrate pass and then a dump pass over the result. A migrate line leads back into
 * ProcessMainQuery, so expansion is recursive, and the list of active main queries in the shared
 * GeneratorState stops cycles. QorxError is caught at each level, logged and reported as ok =
 * false, with the output left unset.
 */
#include "StatementExpander.h"

#include "DumpCodeGenerator.h"
#include "QorxError.h"
#include "RecordCounting.h"
#include "RuleLexer.h"
#include "ScriptText.h"
#include "SelectStarReplacer.h"
#include "Vb.h"

namespace qorx::scriptgen {

namespace {

// The line of a keyword as the keyword test sees it: the text before its comment, without line
// breaks, tabs and blanks. A "|" inside a literal starts no comment.
QString cleanLine(const QString& line)
{
    // Joining the remaining tokens gives one fixed form to test: "\n\tMigrate ab12cd34 | note"
    // becomes "Migrateab12cd34". A line that starts with a comment gives "", so a commented-out
    // keyword is not expanded.
    QString out;
    out.reserve(line.size());
    for (const lex::Token& token : lex::tokenize(line, lex::TargetRuleSyntax)) {
        if (token.kind == lex::TokenKind::Comment)
            break;
        if (token.kind == lex::TokenKind::Blank || token.kind == lex::TokenKind::LineEnd)
            continue;
        out += token.in(line);
    }
    return out;
}

// The end of the keyword's line as the expansion replaces it: the line feed after `p`, or the
// first comment sign from `p` on, outside literals; `a` is where the line begins.
qsizetype lineEnd(const QString& text, qsizetype a, qsizetype p)
{
    qsizetype lf = text.indexOf(QLatin1Char('\n'), p);
    if (lf < 0)
        lf = text.size();
    // Most lines have no "|" and can skip the tokenizer. The view starts at `a`, not at `p`, so
    // that a literal opened before the keyword is recognised; token positions are therefore
    // relative to `a`.
    const QStringView line = QStringView(text).mid(a, lf - a);
    if (!line.contains(QLatin1Char('|')))
        return lf;
    // A comment that begins before `p` is passed over here; the keyword then lies inside it, and
    // cleanLine cuts it off.
    for (const lex::Token& token : lex::tokenize(line, lex::TargetRuleSyntax))
        if (token.kind == lex::TokenKind::Comment && a + token.start >= p)
            return a + token.start;
    return lf;
}

} // namespace

// Falls back to the text as given when the replacement is switched off or fails, so a failure here
// does not stop the expansion.
QString StatementExpander::replaceSelectStarIfWanted(const QString& text)
{
    if (!m_state.settings.ReplaceSelectStar)
        return text;
    QString replaced;
    if (SelectStarReplacer(m_state).Replace_Select_Star(text, replaced))
        return replaced;
    return text;
}

// Sets the indent level to 1 before anything is expanded. Unlike a function, a precondition may
// not be empty: blank text raises error 214, which is caught below, logged and returned as ok =
// false.
void StatementExpander::ProcessPreconditionTag(const pugi::xml_node& node, QString& code, bool& ok)
{
    m_state.LngIndentLevel = 1;
    try {
        QString text = QStringLiteral(" ") + XmlUnescape(elementText(node)) + QStringLiteral(" ");
        if (vb::Trim(text).isEmpty())
            throw QorxError(214, QStringLiteral("ScriptGeneration"),
                            QStringLiteral("XML File Corrupt. Precondition text for the table ") +
                                elementName(m_state.ObjRootNode).toUpper() +
                                QStringLiteral(" is empty. Cannot Proceed further."));
        text = indentLines(replaceSelectStarIfWanted(text));
        QString result;
        bool expanded = true;
        ExpandMigrateDumpKeywords(text, result, expanded);
        if (!expanded) {
            ok = false;
            return;
        }
        if (m_state.settings.RecCounting) {
            // Split after the expansion, so that the reports use StrTargetTables as it stands once
            // the keywords have been processed.
            m_state.ArrTargetTables = vb::Split(m_state.StrTargetTables, QStringLiteral(","));
            result =
                counting::appendPreconditionReports(result, m_state.ArrTargetTables, m_state.LngIndentLevel);
        }
        code = result;
        ok = true;
    } catch (const QorxError& e) {
        ok = false;
        m_state.logLine(QStringLiteral(" ERROR: ") + QString::number(e.number()) + QStringLiteral(" - ") +
                        e.description());
    }
}

// Blank text is valid here and yields empty code with ok = true. The text is not put through
// indentLines, so its first line has no line feed in front; expandPass then takes the start of the
// text as the start of the line.
void StatementExpander::ProcessFunctionTag(const pugi::xml_node& node, QString& code, bool& ok)
{
    try {
        const QString text = QStringLiteral(" ") + XmlUnescape(elementText(node)) + QStringLiteral(" ");
        if (vb::Trim(text).isEmpty()) {
            code.clear();
            ok = true;
            return;
        }
        QString result;
        bool expanded = true;
        ExpandMigrateDumpKeywords(replaceSelectStarIfWanted(text), result, expanded);
        if (!expanded) {
            ok = false;
            return;
        }
        code = result;
        ok = true;
    } catch (const QorxError& e) {
        ok = false;
        m_state.logLine(QStringLiteral(" ERROR: ") + e.description() +
                        QStringLiteral(" OCCURED while processing the Function NODE: ") + CRLF);
    }
}

// Called for each migrate line with the name found there. Errors thrown inside are caught at the
// end of this method: the caller sees ok = false, while ErrorMessage keeps the reason for a
// missing node or a cycle.
void StatementExpander::ProcessMainQuery(const QString& name, QString& code, bool& ok)
{
    try {
        const pugi::xml_node node = childElement(m_state.ObjRootNode, name);
        if (!node) {
            m_state.ErrorMessage = QStringLiteral(" XML FILE contains NO INFORMATION  about  ") + name +
                                   QStringLiteral(" node.");
            m_state.logLine(m_state.StrXMLFileName + m_state.ErrorMessage + CRLF);
            throw QorxError(err::ObjectNotSet, LibrarySource, m_state.ErrorMessage);
        }
        // A main query that migrates itself, directly or through others, would expand forever.
        if (m_state.activeMainQueries.contains(name)) {
            m_state.ErrorMessage =
                QStringLiteral(" The main query of ") + name + QStringLiteral(" migrates itself through ") +
                m_state.activeMainQueries.join(QStringLiteral(" > ")) + QStringLiteral(".");
            m_state.logLine(m_state.StrXMLFileName + m_state.ErrorMessage + CRLF);
            throw QorxError(err::InvalidCall, LibrarySource, m_state.ErrorMessage);
        }
        const QString text = replaceSelectStarIfWanted(indentLines(XmlUnescape(elementText(node))));
        QString result;
        bool expanded = true;
        m_state.activeMainQueries.append(name);
        ExpandMigrateDumpKeywords(text, result, expanded);
        // ExpandMigrateDumpKeywords catches QorxError itself, so the name is also removed after
        // such an error. This must come before the early return below, or a later migrate of the
        // same query would be taken for a cycle.
        m_state.activeMainQueries.removeLast();
        if (!expanded) {
            ok = false;
            return;
        }
        if (m_state.settings.RecCounting) {
            const qint32 level = m_state.LngIndentLevel;
            // Declarations are collected in the shared state across all main queries, whereas the
            // counting code itself is wrapped around this query's result.
            m_state.StrCounterDeclarations += counting::sourceCounterDeclaration(name, level);
            m_state.ArrTargetTables = vb::Split(m_state.StrTargetTables, QStringLiteral(","));
            result = counting::wrapMainQuery(result, name, m_state.ArrTargetTables,
                                             m_state.StrTargetCounterFlush, level);
        }
        code = result;
        ok = true;
    } catch (const QorxError&) {
        ok = false;
        m_state.logLine(QStringLiteral(" Error Encountered while processing the Migrate Node:") + name);
    }
}

// The dump pass reads the output of the migrate pass, not the original text. `result` is assigned
// only when both passes succeed.
void StatementExpander::ExpandMigrateDumpKeywords(const QString& text, QString& result, bool& ok)
{
    try {
        QString afterMigrate;
        if (!expandPass(text, Keyword::Migrate, afterMigrate)) {
            ok = false;
            return;
        }
        QString afterDump;
        if (!expandPass(afterMigrate, Keyword::Dump, afterDump)) {
            ok = false;
            return;
        }
        result = afterDump;
        ok = true;
    } catch (const QorxError& e) {
        ok = false;
        m_state.logLine(QStringLiteral(" ERROR: ") + QString::number(e.number()) + QStringLiteral(" - ") +
                        e.description());
    }
}

// The result is built as the text goes by: each keyword line is replaced by CR LF, its code and
// CR LF, and the search goes on after the keyword line in the text as given, so inserted code
// is never searched again and no keyword is skipped or expanded twice.
bool StatementExpander::expandPass(const QString& text, Keyword keyword, QString& result)
{
    const QString word = keyword == Keyword::Migrate ? QStringLiteral("migrate") : QStringLiteral("dump");
    QString out;
    qsizetype done = 0; // text before this position is in out already
    qsizetype p = text.indexOf(word, 0, Qt::CaseInsensitive);
    while (p >= 0) {
        // Starts at the line feed before the keyword, or at `done` if that comes first. In "dump 1
        // | dump 2" the second search stops at the "|", sees a comment and leaves it alone.
        qsizetype a = p;
        // Back to the line feed that starts the line; never into text already replaced.
        while (a > done && text.at(a) != QLatin1Char('\n'))
            --a;
        const qsizetype e = lineEnd(text, a, p);
        const QString line = cleanLine(text.mid(a, e - a));
        QString code;
        bool isKeyword = false;
        bool ok = true;
        if (keyword == Keyword::Migrate) {
            // 15 is the 7 letters of "migrate" plus a name of exactly 8 characters. The keyword
            // matches in any letter case, but the name is passed on as written and childElement
            // compares it with regard to case.
            if (line.size() == 15 && line.startsWith(word, Qt::CaseInsensitive)) {
                isKeyword = true;
                ProcessMainQuery(line.right(8), code, ok);
            }
        } else if (line.startsWith(word, Qt::CaseInsensitive) && readsAsNumber(line.mid(4))) {
            isKeyword = true;
            ok = DumpCodeGenerator(m_state).ProcessDump(vb::CLng(line.mid(4).toDouble()), code);
        }
        // One failed keyword ends the whole pass, and `result` is left untouched.
        if (!ok)
            return false;
        if (isKeyword) {
            // The line feed at `a` is dropped with the keyword line, while whatever stands at `e`
            // is kept: "x\n\tdump 3\ny" becomes "x", CR LF, the code, CR LF, "\ny". A comment
            // behind the keyword thus ends up after the inserted code.
            out += QStringView(text).mid(done, a - done);
            out += CRLF;
            out += code;
            out += CRLF;
            done = e;
        }
        // Continues from the end of the line even when it held no keyword, so each line is tested
        // once. `done` stays behind in that case, and the skipped text is copied later.
        p = text.indexOf(word, e, Qt::CaseInsensitive);
    }
    // Copies what follows the last keyword line; without any keyword this is the whole text,
    // unchanged.
    out += QStringView(text).mid(done);
    result = out;
    return true;
}

} // namespace qorx::scriptgen
