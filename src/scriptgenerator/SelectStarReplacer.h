#pragma once

#include "ScriptGenTypes.h"

namespace qorx::scriptgen {

// Replaces "select <table>.*" lists by the fields of the table that the conversion object
// really uses: the fields named in its statement texts and the fields of indexes they name.
class SelectStarReplacer
{
public:
    explicit SelectStarReplacer(GeneratorState& state) : m_state(state) {}

    // Fills the word list from the document's statement texts. Throws when the document has
    // no PRE-CONDITIONS element.
    void BuildQueryWordList();
    // True with the replaced text in `out`; false (out unchanged) after an error.
    bool Replace_Select_Star(const QString& in, QString& out);
    // The replacement list for one select list (the text after the word select).
    void BuildSelectFieldList(const QString& selectList, QString& fields, bool& ok);

private:
    GeneratorState& m_state;
};

} // namespace qorx::scriptgen
