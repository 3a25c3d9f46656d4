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

} // namespace qorx::scriptgen::legacy
