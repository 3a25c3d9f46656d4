/*
 * Registers the query parser under its component name and passes each query to the parser object
 * it holds.
 */
#include "ClsParseQuery.h"

#include "ComponentRegistry.h"

namespace qorx::scriptgen {

QORX_REGISTER_COMPONENT("Qorx20ScriptGenerator.ClsParseQuery", ClsParseQuery);

ClsParseQuery::ClsParseQuery(QObject* parent) : QObject(parent) {}

ClsParseQuery::~ClsParseQuery() = default;

bool ClsParseQuery::ParseQuery(const QString& sQueryString)
{
    return m_parser.ParseQuery(sQueryString);
}

} // namespace qorx::scriptgen
