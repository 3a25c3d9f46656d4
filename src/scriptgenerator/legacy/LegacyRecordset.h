#pragma once

#include "LegacyState.h"
#include "ScriptQueryParser.h"

#include <QObject>

#include <memory>

namespace qorx::scriptgen::legacy {

// The code that opens a source's connection and recordset and enters its record loop.
class LegacyRecordset
{
public:
    explicit LegacyRecordset(LegacyState& state) : m_state(state) {}

    // Construct_code_to_open_recordset: `code` receives the script text that builds the SQL,
    // opens the recordset, binds its fields and opens the loop (the nesting level is then three
    // higher); `loop` the name X of VarRs_X and ObjCn_X; `nullCheck` gets the null checks of
    // the fields appended. A new connection is declared, opened and closed through the
    // generator's connection texts.
    bool Construct_code_to_open_recordset(const QString& statement, const QString& kind, QString& code,
                                          QString& loop, QString& nullCheck);

    // The where part as a script expression that builds the SQL text at run time: a word that
    // begins with "varstr" is spliced in as a quoted text with its apostrophes doubled, one that
    // begins with "varint" as it stands.
    static QString ModifyWhere(const QString& where);
    // True when the connection is known (any letter case); otherwise it is recorded.
    bool IsConnectionOpened(const QString& connection);

private:
    QStringList selectAllColumns(const QString& from) const;
    qint16 skipCount(const pugi::xml_node& source) const;

    LegacyState& m_state;
};

// A statement's text as the query parser gets it. The parser reads an apostrophe as a comment
// even inside a literal, spaces the operators and blanks of SQL literals and takes the "Select"
// of "Select Case" for a statement: the tokens it would read otherwise than the rule language
// does stand behind marks of their own in its text, and come back as written in its parts.
class ParserText
{
public:
    enum class Hide {
        RuleText, // every literal, and each "select" that opens no SQL statement
        Sql,      // the SQL literals and the rule literals written between "@@@" marks
    };
    ParserText(const QString& text, Hide hide);

    const QString& text() const { return m_text; }
    // `part` with every mark back as the literal it stands for was written.
    QString restored(const QString& part) const;
    // `part` with every mark replaced by what `write` makes of its literal.
    template <class Write> QString restored(const QString& part, Write write) const;

private:
    QString m_text;
    QStringList m_hidden;
};

// The generator's query parser, created by its class name for each statement.
class ParserInstance
{
public:
    ParserInstance();
    ~ParserInstance();
    ScriptQueryParser& operator*() const { return *m_parser; }
    ScriptQueryParser* operator->() const { return m_parser; }

private:
    std::unique_ptr<QObject> m_object;
    ScriptQueryParser* m_parser = nullptr;
};

template <class Write> QString ParserText::restored(const QString& part, Write write) const
{
    const QChar mark(2);
    if (m_hidden.isEmpty() || !part.contains(mark))
        return part;
    QString out;
    out.reserve(part.size() + 64);
    qsizetype i = 0;
    while (i < part.size()) {
        const qsizetype open = part.indexOf(mark, i);
        const qsizetype close = open < 0 ? -1 : part.indexOf(mark, open + 1);
        if (close < 0)
            break;
        bool number = false;
        const qsizetype k = QStringView(part).mid(open + 1, close - open - 1).toLongLong(&number);
        out += QStringView(part).mid(i, open - i);
        if (number && k >= 0 && k < m_hidden.size()) {
            out += write(m_hidden[k]);
            i = close + 1;
        } else {
            out += mark;
            i = open + 1;
        }
    }
    out += QStringView(part).mid(i);
    return out;
}

} // namespace qorx::scriptgen::legacy
