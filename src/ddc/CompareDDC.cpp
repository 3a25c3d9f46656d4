#include "CompareDDC.h"

#include "ComponentRegistry.h"
#include "db/ConnectionProperty.h"

namespace qorx::ddc {

QORX_REGISTER_COMPONENT("Qorx20DDC.CompareDDC", CompareDDC);

CompareDDC::CompareDDC(QObject* parent) : QObject(parent) {}

CompareDDC::~CompareDDC() = default;

void CompareDDC::setActiveConnection(const QVariant& connection)
{
    s().connection = db::connectionFromProperty(connection, QStringLiteral("ActiveConnection"));
}

bool CompareDDC::CompareDD(const QString& OverWrite)
{
    return m_run.compareDD(OverWrite);
}

bool CompareDDC::CompareLgcyDD(const QString& OverWrite)
{
    return m_run.compareLgcyDD(OverWrite);
}

} // namespace qorx::ddc
