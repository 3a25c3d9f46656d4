#pragma once

#include "LegacyState.h"
#include "SelectLiterals.h"

namespace qorx::scriptgen::legacy {

// Normalisation of rule text into words and the translation of the FUNCTION section.
class LegacyText
{
public:
    explicit LegacyText(LegacyState& state) : m_state(state) {}

    // Format_String: comments gone, every line break a word " CR LF ", blanks around operator
    // runs. Literals are left as they are: a "|" inside one is not padded and an apostrophe
    // inside one starts no comment.
    bool Format_String(const QString& text, QString& normalised);
    // ProcessFunctionTag: the subs and functions of the FUNCTION element, those whose bodies
    // hold a rule statement translated.
    bool ProcessFunctionTag(const pugi::xml_node& function, QString& script);

    // The steps of Format_String, which cannot fail. The string literals of select statements
    // come out hidden, each one word (SelectLiterals.h).
    static QString normalise(const QString& text);
    static bool isOperator(QChar c);
    // How the script generator tells the words of rule text apart.
    static const RuleTextSyntax Syntax;

private:
    LegacyState& m_state;
};

} // namespace qorx::scriptgen::legacy
