#pragma once

#include <QString>

namespace qorx::scriptgen {

// Splits one select statement of the legacy rule language into its parts: the text before it,
// the clauses, the row count of "as set with N rows", the bodies after "selectdo", "selecteos",
// "selectempty" and "selecterror", and the text after the closing "endselect". Nested
// select ... endselect blocks stay inside the body that holds them.
//
// Its spacing rules are its own and differ from the mapping objects' query parser: the
// operators include "(", ")" and ":", an apostrophe ends a line even inside a literal, and the
// parts come back compacted. The legacy script generator relies on exactly this text.
class ScriptQueryParser
{
public:
    // False for an empty statement (no message) or after error 111, 112, 113 or a run-time error
    // (ErrorMessage set). The parts are cleared first; ErrorMessage keeps the last error.
    bool ParseQuery(const QString& query);

    // Each get tidies its stored part (comments, white space) and keeps the tidied text, so a
    // second read gives the same result.
    QString SelectPart();
    QString SelectFROMPart();
    QString SelectWHEREPart();
    QString SelectORDERPart();
    QString SelectHAVINGPart();
    QString SelectGROUPPart();
    QString StringBeforeSelect();
    QString SelectASSETPart();
    QString SelectDoPart();
    QString SelectEOSPart();
    QString SelectERRPart();
    QString SelectEMPPart();
    QString SelectENDPart();
    // The first 8 characters of every table that follows a "from", each once, joined by ";".
    QString AllTables();
    const QString& ErrorMessage() const { return m_error; }

    // The statement as words separated by single blanks, every line break a word " CR LF ".
    static QString FormatQueryText(const QString& text);
    static bool IsQueryOperator(QChar c);
    // Drops "|" comments up to their line ends and trims blanks.
    bool StripComments(QString& part);
    // Without CR, LF, TAB, blank and NUL at both ends.
    static QString TrimWhitespace(const QString& text);
    // Runs of blanks shrink to one, blanks after "({:;!#?" and before ");}" go; literals and
    // "|" comments stay as they are.
    static QString CompactPartText(const QString& text);

private:
    enum Part {
        Before,
        SelectList,
        From,
        Where,
        Group,
        Having,
        Order,
        AsSet,
        Do,
        EndOfSet,
        OnError,
        OnEmpty,
        After,
        PartCount
    };
    static Part partOfState(int state);

    // What a clause's text gets once its comments are stripped and it is trimmed: compacted
    // (select list, where, having, group, text before), its blanks removed (from) or nothing
    // more (order).
    enum class Finish { Compact, NoBlanks, TrimOnly };
    QString tidied(Part part, Finish finish = Finish::Compact);
    QString rowCount();               // as set
    QString body(Part part);          // bodies and the text after
    bool stripOrFail(Part part);
    bool CollectUsedTables();

    QString m_parts[PartCount];
    QString m_tables;
    QString m_error;
    QString m_formatted;
};

} // namespace qorx::scriptgen
