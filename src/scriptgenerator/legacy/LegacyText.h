#pragma once

#include "LegacyState.h"

#include <vector>

namespace qorx::scriptgen::legacy {

// A word of normalised rule text as the statement translation reads it. A literal is one word,
// blanks and all, and a "select" is known to open an SQL statement or not ("Select Case" and
// "End Select" open none) from the tokens around it, whatever blanks, tabs or continued lines
// stand between the two words.
struct RuleWord
{
    QString text;
    bool opensSelect = false;
};
using RuleWords = std::vector<RuleWord>;

// Normalisation of rule text into words and the translation of the FUNCTION section.
class LegacyText
{
public:
    explicit LegacyText(LegacyState& state) : m_state(state) {}

    // Format_String: comments gone, every line break a word " CR LF ", blanks around operator
    // runs. Literals are tokens of their own that no step changes: a "|", an operator, a tab or
    // an apostrophe inside one stays as written.
    bool Format_String(const QString& text, QString& normalised);
    // ProcessFunctionTag: the subs and functions of the FUNCTION element, those whose bodies
    // hold a rule statement translated.
    bool ProcessFunctionTag(const pugi::xml_node& function, QString& script);

    // The steps of Format_String, which cannot fail.
    static QString normalise(const QString& text);
    static bool isOperator(QChar c);

    // The words of a normalised text: split at every blank outside literals.
    static RuleWords words(const QString& normalised);
    // Whether the text names a rule statement: "migrate", "dump" or "select" as a word of its
    // own (a "select" of "Select Case" too), in any letter case.
    static bool namesStatement(const QString& text);
    // Whether the text holds a "select" that opens an SQL statement.
    static bool opensSelect(const QString& text);

private:
    LegacyState& m_state;
};

} // namespace qorx::scriptgen::legacy
