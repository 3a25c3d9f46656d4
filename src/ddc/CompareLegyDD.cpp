/*
 * Offers the legacy comparison as a registered component; setting the database type also updates
 * the line terminator in the comparison's settings.
 */
#include "CompareLegyDD.h"

#include "ComponentRegistry.h"
#include "ResultLine.h"

namespace qorx::ddc {

QORX_REGISTER_COMPONENT("Qorx20DDC.CompareLegyDD", CompareLegyDD);

CompareLegyDD::CompareLegyDD(QObject* parent) : QObject(parent) {}

CompareLegyDD::~CompareLegyDD() = default;

void CompareLegyDD::setDatabaseType(const QString& v)
{
    m_databaseType = v;
    s().terminator = lineTerminatorAfter(v, s().terminator);
}

bool CompareLegyDD::CompareTables()
{
    return m_comparison.compareTables();
}

} // namespace qorx::ddc
