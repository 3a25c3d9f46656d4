#pragma once

#include "RuleLexer.h"

#include <QString>
#include <QStringList>

namespace qorx::mo {

// Splits one main query of a mapping object ("select ... from ... where ... selectdo ...
// endselect ...") into its clauses and blocks. Pure text work: no repository, no files.
//
// The exact spacing of the results is part of the contract: the saver writes the parts into the
// repository as they come out of here, and stored queries are compared as text.
class QueryParser
{
public:
    // `syntax` tells the literals of the query text, which every step keeps as they stand.
    explicit QueryParser(const lex::Syntax& syntax = lex::QueryTextSyntax) : m_syntax(&syntax) {}

    enum class Part {
        // In the order of the scan states 10 to 20, then the text after the closing "endselect".
        Select,
        From,
        Where,
        Group,
        Having,
        Order,
        AsSet,
        Do,
        Eos,
        Empty,
        Err,
        End,
        Count
    };

    // False for an empty text (nothing else changes) or a failed parse (errorMessages() says why;
    // parts stored before the failure keep their text).
    bool parseQuery(const QString& query);

    // A clause or block, cleaned of surrounding blanks and line breaks. Reading stores the cleaned
    // text back, so a second read can differ from the first (see cleanPart).
    QString part(Part p);
    QString stringBeforeSelect();
    // The row count of "as set with N rows": the text before the first "rows", blanks included.
    QString asSetPart() const;
    // Table codes of every from list of the last parsed text, joined by ";".
    QString allTables();
    const QString& errorMessages() const { return m_errorMessages; }

    // The select, a block word ("selectdo", "selecteos", "selectempty", "selecterror") or the
    // closing "endselect" that the last parse took at the top level, placed in the parsed text.
    struct Keyword
    {
        QString word; // as written
        qsizetype start = 0;
        qsizetype end = 0; // one past its last character
    };
    // In text order; empty when the parse found no top-level select.
    const QList<Keyword>& topLevelKeywords() const { return m_keywords; }
    // False after a failed parse, or when the words could not be placed back in the text as
    // written (topLevelKeywords is then empty).
    bool keywordsPlaced() const { return m_keywordsPlaced; }

    // The normalisation every parse starts with: each clause word stands alone between spaces,
    // operators get a space before them and, where no operator follows, after them; line breaks
    // become " CR LF ". Literals (`syntax`) are copied as they stand, wherever they stand. Throws
    // QorxError on an internal failure.
    static QString normalise(const QString& text, const lex::Syntax& syntax = lex::QueryTextSyntax);
    static bool isOperatorChar(QChar c);
    // Blanks at both ends, then leading and trailing CR, LF and NUL; blank gives empty.
    static QString trimLineBreaks(const QString& text);

private:
    static lex::Runs normalisedRuns(const QString& text, const lex::Syntax& syntax);
    void resetParts();
    void scanTokens();
    QString& partRef(int state);
    void collectTables();
    void placeKeywords(const QString& query);

    QString m_parts[static_cast<int>(Part::Count)];
    QString m_beforeSelect;
    QString m_tables;
    QString m_errorMessages;
    const lex::Syntax* m_syntax;
    QString m_normalised;
    lex::Runs m_runs; // m_normalised cut at its literals
    QStringList m_tokens;
    QList<qsizetype> m_keywordTokens; // token indexes of the top-level block words and endselect
    QList<Keyword> m_keywords;
    bool m_keywordsPlaced = false;
};

} // namespace qorx::mo
