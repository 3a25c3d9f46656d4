/*
 * Registers the panel with the component registry and builds Describe's text, such as "Items
 * (QWidget)", from its meta-object.
 */
#include "TestPanel.h"

#include "ComponentRegistry.h"

namespace qorx::test {

QORX_REGISTER_COMPONENT("QorxTestWidgets.Panel", TestPanel);

QString TestPanel::Describe() const
{
    return m_caption + QStringLiteral(" (") + QString::fromLatin1(metaObject()->superClass()->className()) +
           QLatin1Char(')');
}

} // namespace qorx::test
